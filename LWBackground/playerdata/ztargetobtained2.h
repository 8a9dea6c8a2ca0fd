// A target of the level's own book-keeping (the level controller's target kind 2): each routine
// takes the next bit of that kind as the level starts, so the same level data gives the same bits
// on every visit. Its trigger message sets the bit; the level's own logic reacts to the same
// trigger. Entering a level whose bit is set already sends the target message to the target (to
// every member of a target list) in the first frame.
//
// Without a level controller it takes no bit and stops its frame updates. Its saved record is the
// bit index (int32): a restored level does not hand out its bits again.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZTargetObtained2 : public ZRoutineBase {
 public:
  // The level controller's target kind of these targets.
  static constexpr int TargetKind = 2;

  // The data block: trigger message, target, target message.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // Takes the next bit of the kind.
  void OnStart() override;
  // The first frame only: a set bit shows the target obtained again.
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  s32 GetBitIndex() const { return m_bit; }
  u16 GetTrigger() const { return m_trigger; }
  u32 GetTarget() const { return m_target; }
  u16 GetTargetMessage() const { return m_targetMessage; }

 private:
  u16 m_trigger = 0;
  u32 m_target = 0;
  u16 m_targetMessage = 0;
  s32 m_bit = 0;
};
