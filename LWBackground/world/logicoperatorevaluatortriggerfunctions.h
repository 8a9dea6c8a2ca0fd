// Triggers combined without a script: triggers report on and off by messages, counted in an OR
// and an AND counter (never below 0); once a frame the counters are combined with the operator
// (1: AND, else OR) and each change of the result sends the on or the off message (data 0) to the
// target, to every member when the target is a list. With a counted list the AND term holds only
// while the AND counter equals the list's member count, so that every member must have reported.
//
// Saved record: OR counter (int32), AND counter (int32), last result (byte). A load reads the data
// block and resolves the target and the counted list again before it.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class LogicOperatorEvaluatorTriggerFunctions : public ZRoutineBase {
 public:
  static constexpr s32 OperatorAnd = 1;

  // Registers the four counting messages under their default names.
  LogicOperatorEvaluatorTriggerFunctions();

  // Target, on message, off message, OR increment and decrement, counted list, AND increment and
  // decrement, operator.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // Resolves the target and the counted list.
  void OnInit() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  s32 GetOrCounter() const { return m_orCounter; }
  s32 GetAndCounter() const { return m_andCounter; }
  bool GetLastResult() const { return m_lastResult != 0; }
  bool TargetIsList() const { return m_targetIsList != 0; }
  bool CountedIsList() const { return m_countedIsList != 0; }

 private:
  void Resolve();
  bool Evaluate() const;
  static void Count(s32* counter, bool up);

  u32 m_target = 0;
  u16 m_onMessage = 0;
  u16 m_offMessage = 0;
  u16 m_orIncrement = 0;
  u16 m_orDecrement = 0;
  u32 m_counted = 0;
  u16 m_andIncrement = 0;
  u16 m_andDecrement = 0;
  s32 m_operator = 0;
  s32 m_orCounter = 0;
  s32 m_andCounter = 0;
  u8 m_lastResult = 0;
  u8 m_targetIsList = 0;
  u8 m_countedIsList = 0;
};
