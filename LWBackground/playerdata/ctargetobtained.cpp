/*
 * Ties a level target to one mission variable, which decides which of two paths runs. On the
 * trigger message OnMessage sets the variable, shows the notice and sends the target message; on
 * the first frame OnFrameUpdate finds the variable already set from before and repeats the target
 * message, followed by the routine's own messages. Both paths send messages that may delete the
 * geom and the routine, so what is needed afterwards is taken or checked around each send.
 */
#include "LWBackground/ctargetobtained.h"

#include <cstring>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zplayerhud.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zvec3.h"

// The level data names the class by its owner and short name.
using ZGEOM_CTargetObtained = CTargetObtained;
// EVENT_FRAME brings the routine to OnFrameUpdate, which takes the flag away again itself.
ZROUT_CLASSINFO(ZGEOM_CTargetObtained, "CTargetObtained", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_KEEPDATA);

void CTargetObtained::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  ReadInput(reader);
}

void CTargetObtained::ReadInput(DBREAD* reader) {
  ReadText(reader, m_variable);
  ReadText(reader, m_noticeKey);
  m_trigger = reader->GetWord();
  m_targetMessage = reader->GetWord();
  m_target = u32(reader->GetInt());
  m_ownMessage = reader->GetWord();
  // Reduced to 0 or 1 before narrowing: a plain cast to u8 would turn 256 into 0.
  m_charisma = reader->GetInt() != 0 ? 1 : 0;
}

void CTargetObtained::ReadText(DBREAD* reader, char (&buffer)[TextSize]) {
  const char* text = reader->GetString();
  if (std::strlen(text) >= TextSize) {
    SysCom->SetSource(ZSRC)->Printf("CTargetObtained::ReadInput, String: %.127s to long to fit in buffer",
                                    text);
    return;
  }
  // The count includes the terminating zero, so 127 characters fill the 128 bytes exactly.
  std::memcpy(buffer, text, std::strlen(text) + 1);
}

void CTargetObtained::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<CTargetObtained*>(other);
  // A routine of another class passes on only its base part; the fields here stay as they were.
  if (!source) return;
  std::memcpy(m_variable, source->m_variable, sizeof m_variable);
  std::memcpy(m_noticeKey, source->m_noticeKey, sizeof m_noticeKey);
  m_trigger = source->m_trigger;
  m_targetMessage = source->m_targetMessage;
  m_target = source->m_target;
  m_ownMessage = source->m_ownMessage;
  m_charisma = source->m_charisma;
}

void CTargetObtained::OnFrameUpdate() {
  // It runs once: stopped first, so that nothing the messages start can bring it back here.
  LevelObjects::StopFrameUpdates(this);
  if (LevelObjects::GetMissionVar(GetAttachedGeom(), m_variable) != 0) ShowObtained();
}

void CTargetObtained::ShowObtained() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  // Taken while the geom is known to exist. After a send only the reference can tell whether the
  // owner pointer may still be used.
  const u32 ownerRef = ZGEOM::RefOf(owner);
  LevelObjects::SendToTarget(owner, m_target, m_targetMessage);
  // A target may take the routine's geom with it.
  if (!ZGEOM::GeomOf(ownerRef)) return;
  owner->ReceiveMessage(m_ownMessage, 0, owner);
  if (ZGEOM::GeomOf(ownerRef))
    owner->ReceiveMessage(LevelObjects::Message("DisableHitpointController"), 0, owner);
}

int CTargetObtained::OnMessage(u16 message, uword data) {
  (void)data;
  ZGEOM* owner = GetAttachedGeom();
  // Message 0 is turned away before the comparison, so a trigger left at 0 does not fire.
  if (message == 0 || message != m_trigger || !owner) return 0;
  if (LevelObjects::GetMissionVar(owner, m_variable) != 0) return 0;
  // Set before anything is sent: a trigger that comes back during the sends finds the variable set
  // and stops above.
  LevelObjects::SetMissionVar(owner, m_variable);
  ShowNotice();
  // The targets may delete the routine's geom and the routine with it: charisma is decided first.
  const bool charisma = m_charisma != 0;
  LevelObjects::SendToTarget(owner, m_target, m_targetMessage);
  if (charisma) GiveCharisma();
  return 0;
}

void CTargetObtained::ShowNotice() {
  const char* text = LevelObjects::LocaleTextOrNull(m_noticeKey);
  // A missing or empty text falls back to the key, so the player still sees something.
  LevelObjects::ShowNotice(text && *text ? text : m_noticeKey);
}

void CTargetObtained::GiveCharisma() {
  if (ZPlayerHud* hud = ZPlayerHud::OfPlayer(0)) hud->CharismaAddExperience(CharismaEvent, ZVec3{}, 0, -1);
}
