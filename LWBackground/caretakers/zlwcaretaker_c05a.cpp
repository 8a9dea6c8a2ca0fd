/*
 * A sequence that runs once and is split over time: OnMessage lets the death through while m_done
 * is clear, LeaderDied takes the immediate steps and sets a deadline, and OnFrameUpdate calls
 * Announce when the engine clock reaches it. m_done blocks a second death message and m_pending a
 * second announcement; both are saved with the deadline, so a load can resume between the two
 * halves. Geoms are resolved from m_refs at the step that uses them, and a missing list, target or
 * HUD skips its own step without stopping the later ones.
 */
#include "LWBackground/zlwcaretaker_c05a.h"

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwcaretakeraids.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

using ZGROUP_ZLWCareTaker_C05A = ZLWCareTaker_C05A;
ZROUT_CLASSINFO(ZGROUP_ZLWCareTaker_C05A, "ZLWCareTaker_C05A", "ZGROUP", 0,
                EVENT_INIT | EVENT_START | EVENT_FRAME | EVENT_MESSAGE);

namespace {

// Looked up at each call and null when ground 0 is not a ZLWHERO, so callers must test the result.
ZGameOSD* HeroOSD() {
  auto* hero = dynamic_cast<ZLWHERO*>(VanguardGround(0));
  return hero ? hero->GetGameOSD() : nullptr;
}

}  // namespace

ZLWCareTaker_C05A::ZLWCareTaker_C05A() {
  m_msgDrozdovDead = LevelObjects::Message("DrozdovDead");
  LevelObjects::Message("CheckInsideEnter");
  LevelObjects::Message("HideInHouse");
}

void ZLWCareTaker_C05A::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // The unused slots are read too, since skipping an entry would shift every reference after it.
  for (u32& ref : m_refs) ref = CareTakers::ReadRef(reader);
}

int ZLWCareTaker_C05A::OnMessage(u16 message, uword) {
  if (message == m_msgDrozdovDead && !m_done) LeaderDied();
  return 0;
}

void ZLWCareTaker_C05A::LeaderDied() {
  // All three state fields are set before the first message is sent, so a death message arriving
  // again during the answers finds m_done set and is ignored.
  m_pending = 1;
  m_announceAt = ZTimeAdd(EngineNow(), AnnouncementDelay);
  m_done = 1;
  // The level's script hears of the death through the controller; it may change the scene, so
  // every later step looks its geoms up again.
  if (ZGEOM* controller = LevelObjects::LevelControllerGeom())
    GetAttachedGeom()->SendMessage(controller, m_msgDrozdovDead, 0);
  RefillList();
  if (ZGEOM* own = GetAttachedGeom())
    if (ZGEOM* hide = ZGEOM::GeomOf(m_refs[HideTarget]))
      own->SendMessage(hide, LevelObjects::Message("HideInHouse"), 0);
  AwardCharisma();
  LevelObjects::ShowNotice(CareTakers::TextOrMissing("C05RB/TargetsCompleted/C05A_Drozdov"));
}

void ZLWCareTaker_C05A::RefillList() {
  auto* target = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_refs[FillList]));
  if (!target) return;
  while (target->GetMemberCount() > 0) target->RemoveRef(target->GetMember(0));
  // The target is already empty here, so a missing source, or a source that is the target itself,
  // leaves an empty list.
  auto* source = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_refs[SourceList]));
  if (!source || source == target) return;
  for (int i = 0; i < source->GetMemberCount(); i++) target->AddRef(source->GetMember(i));
}

void ZLWCareTaker_C05A::AwardCharisma() {
  ZGEOM* award = ZGEOM::GeomOf(m_refs[AwardPosition]);
  ZGameOSD* hud = HeroOSD();
  // Without the award geom or the HUD the charisma is skipped for good, as LeaderDied does not run
  // again.
  if (!award || !hud) return;
  ZVec3 position = WorldPositionOf(award);
  position.y += AwardHeight;
  hud->CharismaAddExperience(CharismaEvent, position, 1, -1);
}

void ZLWCareTaker_C05A::OnFrameUpdate() {
  // The deadline itself counts as reached: a death at 1000 sets 1000 + 20480 = 21480, so 21479
  // gives -1 and waits, while 21480 gives 0 and announces.
  if (m_pending && ZTimeSub(EngineNow(), m_announceAt) >= 0) Announce();
}

void ZLWCareTaker_C05A::Announce() {
  // Cleared first, so the announcement is spent even if the speaker or the HUD is missing; the
  // next frame does not retry it.
  m_pending = 0;
  if (ZGEOM* own = GetAttachedGeom())
    if (ZGEOM* speaker = ZGEOM::GeomOf(m_refs[Loudspeaker]))
      own->SendMessage(speaker, LevelObjects::Message("MSG_SOUNDSEGMENTSTART"), 0);
  if (ZGameOSD* hud = HeroOSD())
    hud->ShowDialogText(CareTakers::TextOrMissing("Names/Loudspeaker"),
                        CareTakers::TextOrMissing("C05A/LevelSpecific/C05A_01_Loudspeaker"), DialogueSeconds);
}

bool ZLWCareTaker_C05A::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // The references are not part of the record; LoadState must read these four values in the same
  // order and widths.
  writer->Write(m_done)->Write(m_spare)->Write(m_pending)->Write(s32(m_announceAt));
  return true;
}

bool ZLWCareTaker_C05A::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  s32 time = 0;
  reader->Read(&m_done);
  reader->Read(&m_spare);
  reader->Read(&m_pending);
  reader->Read(&time);
  m_announceAt = ZTime(time);
  return !reader->HasFailed();
}
