// A mission target remembered in the player profile (a fuel depot to blow up, a helipad to take):
// the routine ties the target to a named mission variable. When its trigger message arrives the
// first time it sets the variable through the level controller, shows a localised notice, sends
// the target message to the target (to every member of a target list) and may give charisma. A
// level entered again with the variable set sends the target and the own messages in its first
// frame, so the level shows the target as the player left it.
//
// Without a level controller it can neither read nor set its variable: every trigger then counts
// as the first. It keeps nothing but its properties, which it reads again on a load.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class CTargetObtained : public ZRoutineBase {
 public:
  // Texts of the data block fit in 127 characters.
  static constexpr int TextSize = 128;
  // The charisma event type of an obtained target.
  static constexpr s32 CharismaEvent = 3;

  // The data block (ReadInput): variable name, notice key, trigger message, target message,
  // target, own message, charisma flag.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // The first frame only: an obtained target is shown so again.
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;

  const char* GetVariableName() const { return m_variable; }
  const char* GetNoticeKey() const { return m_noticeKey; }
  u16 GetTrigger() const { return m_trigger; }
  u16 GetTargetMessage() const { return m_targetMessage; }
  u32 GetTarget() const { return m_target; }
  u16 GetOwnMessage() const { return m_ownMessage; }
  bool GivesCharisma() const { return m_charisma != 0; }

 private:
  void ReadInput(DBREAD* reader);
  // A text entry into the buffer; one longer than TextSize - 1 characters is logged and leaves the
  // buffer as it was.
  static void ReadText(DBREAD* reader, char (&buffer)[TextSize]);
  void ShowObtained();
  void ShowNotice();
  static void GiveCharisma();

  char m_variable[TextSize] = {};
  char m_noticeKey[TextSize] = {};
  u16 m_trigger = 0;
  u16 m_targetMessage = 0;
  u32 m_target = 0;
  u16 m_ownMessage = 0;
  u8 m_charisma = 0;
};
