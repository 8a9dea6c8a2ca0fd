/*
 * Moves the level forward by chains of flags that messages start and frames continue. A message
 * plays a voice at once or plans a hint or voice for later, and sets a pending flag for the squad
 * order or event awaited next; the answer clears that flag and sets the following one.
 * OnFrameUpdate shows and plays what has come due and watches the squad, the enemies and the
 * vantage point. One hint and one voice can be planned at a time, so a newer plan replaces an
 * older one.
 */
#include "LWBackground/zlwcaretaker_c02a.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwcaretakeraids.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zsndobjsoundextend.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zsndobj.h"
#include "engine/geomsextend/zactor.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

using ZGROUP_ZLWCareTaker_C02A = ZLWCareTaker_C02A;
ZROUT_CLASSINFO(ZGROUP_ZLWCareTaker_C02A, "ZLWCareTaker_C02A", "ZGROUP", 0,
                EVENT_INIT | EVENT_START | EVENT_FRAME | EVENT_MESSAGE);

namespace {

bool IsDue(ZTime when) { return ZTimeSub(EngineNow(), when) >= 0; }

// Keeps every entry at its place in the table, even one that resolves to nothing, because
// PlayVoiceOver uses the voice number as an index into its list. Without a reader the list is
// empty.
std::vector<u32> ReadRefList(DBREAD* reader) {
  std::vector<u32> refs;
  if (!reader) return refs;
  REFTAB table(16, 0);
  reader->GetRefTab(&table);
  for (int i = 0; i < table.GetCount(); i++) refs.push_back(u32(table.GetAt(i)));
  return refs;
}

// Null without game data or without a controller in it; the callers then go on as if no mission
// variable were set.
ZLWLevelController* Controller() {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->levelController : nullptr;
}

// Enough to find the nearest place, since squares sort like the distances themselves.
float SquaredDistance(const ZVec3& a, const ZVec3& b) {
  const ZVec3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The move is relative, so calls add up: a height of 250 becomes 150 after -100 and 250 again
// after +100.
void MoveUp(ZGEOM* geom, float height) {
  ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  if (!node) return;
  ZVec3 pos = node->GetPos();
  pos.y += height;
  node->SetPos(pos);
}

void SetActive(ZGEOM* geom, bool active) {
  if (!geom) return;
  if (active)
    geom->Activate();
  else
    geom->Deactivate();
}

}  // namespace

ZLWCareTaker_C02A::ZLWCareTaker_C02A() {
  using LevelObjects::Message;
  // Filled by position, so the names must stand in the order of the fields in Messages. All fields
  // are u16, and a swapped pair would compile without complaint.
  m_msg = {Message("EnterFuelStation"),  Message("EnterBriefingRoom"),     Message("VoiceOverAttack"),
           Message("VoiceOverFallBack"), Message("VoiceOverVantagePoint"), Message("VoiceOverMap"),
           Message("OpenedMap"),         Message("HeroHasRecruits"),       Message("Friendly_Attack"),
           Message("Friendly_Form"),     Message("Friendly_Check"),        Message("HideAllHints"),
           Message("HeroHasC4"),         Message("LeftVantagePoint"),      Message("ActivateSoldier")};
}

void ZLWCareTaker_C02A::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // The reader moves on with each read, so the unused references are read too; leaving one out
  // would shift everything behind it.
  for (int r = R1; r <= R7; r++) m_refs[r] = CareTakers::ReadRef(reader);
  m_lists[L1] = ReadRefList(reader);
  m_lists[L2] = ReadRefList(reader);
  m_refs[R8] = CareTakers::ReadRef(reader);
  m_lists[L3] = ReadRefList(reader);
  m_refs[R9] = CareTakers::ReadRef(reader);
  m_refs[R10] = CareTakers::ReadRef(reader);
  m_lists[L4] = ReadRefList(reader);
}

void ZLWCareTaker_C02A::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZLWCareTaker_C02A*>(other);
  // Only the data block's references and lists are taken over. Progress flags, plans and the hero
  // stay this object's own.
  if (!source || source == this) return;
  std::copy(std::begin(source->m_refs), std::end(source->m_refs), std::begin(m_refs));
  for (int l = 0; l < ListCount; l++) m_lists[l] = source->m_lists[l];
}

ZLWHERO* ZLWCareTaker_C02A::Hero() const { return dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(m_hero)); }

ZGameOSD* ZLWCareTaker_C02A::HeroOSD() const {
  ZLWHERO* hero = Hero();
  return hero ? hero->GetGameOSD() : nullptr;
}

void ZLWCareTaker_C02A::Tell(u32 ref, u16 message) { CareTakers::Tell(GetAttachedGeom(), ref, message); }

bool ZLWCareTaker_C02A::HeroCarriesC4() const {
  ZLWHERO* hero = Hero();
  return hero && hero->FindInventoryItem(C4Kind);
}

// Second initialisation -----------------------------------------------------------------------------

void ZLWCareTaker_C02A::OnStart() {
  m_hero = ZGEOM::RefOf(ZLWGameData::FindNamed("ObjectHero"));
  ZLWLevelController* controller = Controller();
  // Both the flag and the sewer entrance are needed to place the contact. In that case the
  // soldiers are not marked for activation.
  if (controller && controller->GetMissionVar("C02B_Flag") && controller->GetSewerController())
    PlaceContactAtSewer();
  else
    m_soldiersPending = 1;
  SetBarriers(false);
  // Published as a reference in a long, not as a pointer, so a reader has to resolve it.
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->SetLongTyped(PublishedName, s32(ZGEOM::RefOf(GetAttachedGeom())), COMTYPE_LONG);
}

void ZLWCareTaker_C02A::PlaceContactAtSewer() {
  ZLWLevelController* controller = Controller();
  ZGEOM* entrance = controller ? controller->GetSewerController() : nullptr;
  auto* contact = dynamic_cast<ZActor*>(ZGEOM::GeomOf(m_refs[R8]));
  if (!entrance || !contact) return;
  const ZVec3 at = WorldPositionOf(entrance);
  ZGEOM* nearest = nullptr;
  float best = 0.0f;
  for (u32 ref : m_lists[L4]) {
    ZGEOM* place = ZGEOM::GeomOf(ref);
    if (!place) continue;
    const float distance = SquaredDistance(WorldPositionOf(place), at);
    // The first place that resolves is taken whatever its distance, so best needs no large start
    // value. A tie keeps the earlier place: squared distances of 900, 400 and 400 choose the
    // second. If none resolves, the contact stays where it is.
    if (!nearest || distance < best) nearest = place, best = distance;
  }
  if (!nearest) return;
  ZMat3 mat;
  ZVec3 pos;
  nearest->GetWorldMatPos(&mat, &pos);
  contact->PlaceAt(mat, pos);
  contact->SetInitialPosDir(pos, mat.ZAxis());
}

// The barrier pair and the lowered object: closed and down while the squad is small.
void ZLWCareTaker_C02A::SetBarriers(bool squadReady) {
  SetActive(ZGEOM::GeomOf(m_refs[R3]), squadReady);
  SetActive(ZGEOM::GeomOf(m_refs[R4]), !squadReady);
  // Each call shifts the object again, so the two states must alternate: OnStart lowers it once
  // and WatchSquad raises it once, back to where the level put it.
  MoveUp(ZGEOM::GeomOf(m_refs[R7]), squadReady ? RaisedHeight : -RaisedHeight);
}

// Voices and hints ----------------------------------------------------------------------------------

void ZLWCareTaker_C02A::PlayVoiceOver(s32 voice, s32 text) {
  if (voice < 0 || voice >= VoiceCount || m_played[size_t(voice)]) return;
  // The running voice is cut off before the new one is looked up, so it ends even when the new
  // sound turns out to be missing.
  if (auto* current = dynamic_cast<ZSNDOBJ*>(ZGEOM::GeomOf(m_currentVoice))) current->Stop();
  const std::vector<u32>& voices = m_lists[L2];
  auto* sound =
      size_t(voice) < voices.size() ? dynamic_cast<ZSNDOBJ*>(ZGEOM::GeomOf(voices[size_t(voice)])) : nullptr;
  // Leaving here does not mark the voice as played, so a later call may try it again.
  if (!sound) {
    ZLOG("WARNING: ZLWCareTaker_C02A::PlayVoiceOver -> m_pMarisolVoice is null!");
    return;
  }
  m_currentVoice = ZGEOM::RefOf(sound);
  // The sound's extended settings are applied before the start, so that it begins with them.
  if (auto* extend = SoundSibling<ZSNDOBJ_SoundExtend>(sound, "SoundExtend")) extend->ApplyAll();
  sound->Start();
  // Starting may end a source that cannot play: it is looked up again.
  sound = dynamic_cast<ZSNDOBJ*>(ZGEOM::GeomOf(m_currentVoice));
  ZSoundObject* record = sound ? sound->GetRecord() : nullptr;
  ZSoundDllBase* module = EngineSoundModule();
  // Zero seconds when the sound has no record or there is no sound module; the text is still
  // shown.
  const float seconds = record && module ? module->GetDuration(record->sound) : 0.0f;
  char key[64];
  // Text 19 gives C02A/LevelSpecific/C02A_19_Marisol. The width of two pads with a space and not a
  // zero, so a number below 10 would put a blank into the key.
  std::snprintf(key, sizeof key, "C02A/LevelSpecific/C02A_%2i_Marisol", int(text));
  if (ZGameOSD* hud = HeroOSD())
    hud->ShowDialogText(CareTakers::TextOrMissing("Names/Marisol"), CareTakers::TextOrMissing(key), seconds);
  m_played[size_t(voice)] = 1;
}

// Replaces whatever hint was planned, shown or not.
void ZLWCareTaker_C02A::PlanHint(s32 number, float seconds) {
  m_hint = {ZTimeAddSeconds(EngineNow(), seconds), 1, number};
}

void ZLWCareTaker_C02A::PlanVoice(s32 voice, s32 text, float seconds) {
  m_voice = {ZTimeAddSeconds(EngineNow(), seconds), 1, voice, text};
}

// Takes away the hint on screen and the planned one together. Resetting the number to 0 also stops
// WatchVantageHint, which acts only on hint 31.
void ZLWCareTaker_C02A::CancelHint() {
  if (ZGameOSD* hud = HeroOSD()) hud->HideHint();
  m_hint = {};
}

// Messages ------------------------------------------------------------------------------------------

int ZLWCareTaker_C02A::OnMessage(u16 message, uword) {
  // Both answers see each message. A table entry may set a pending flag just before the squad
  // orders are looked at; its own message is no squad order, so it cannot answer itself.
  AnswerTable(message);
  AnswerSquadOrders(message);
  return 0;
}

bool ZLWCareTaker_C02A::AnswerTable(u16 message) {
  if (message == m_msg.enterFuelStation) {
    EnterFuelStation();
  } else if (message == m_msg.voiceOverAttack) {
    // The attack lesson needs a squad to command, so the message is ignored until WatchSquad has
    // counted enough followers.
    if (!m_recruitsDone) return true;
    PlayVoiceOver(0, 19);
    m_attackPending = 1;
    PlanHint(21, 5.0f);
  } else if (message == m_msg.voiceOverFallBack) {
    PlayVoiceOver(2, 21);
  } else if (message == m_msg.voiceOverVantagePoint) {
    if (!m_vantageVoiceDone) {
      PlayVoiceOver(4, 23);
      m_vantagePending = 1;
      PlanHint(31, 7.0f);
      m_vantageVoiceDone = 1;
    }
    // Set on every arrival and not just the first, because voice 9 and the hiding of hint 31
    // depend on where the hero is now.
    m_atVantagePoint = 1;
  } else if (message == m_msg.leftVantagePoint) {
    m_atVantagePoint = 0;
  } else if (message == m_msg.enterBriefingRoom) {
    SetActive(ZGEOM::GeomOf(m_refs[R6]), true);
  } else if (message == m_msg.friendlyForm) {
    // The form order counts only after WatchEnemies has found the enemies beaten; given earlier,
    // it changes nothing.
    if (!m_formPending) return true;
    PlanVoice(3, 22, 1.0f);
    m_formPending = 0;
    CancelHint();
    m_formDone = 1;
    m_voice5At = ZTimeAddSeconds(EngineNow(), 8.0f);
  } else if (message == m_msg.hideAllHints) {
    CancelHint();
  } else if (message == m_msg.voiceOverMap) {
    // Once voice 7 has played, the message does nothing more, so the map lesson does not start
    // again.
    if (m_played[7]) return true;
    PlayVoiceOver(7, 27);
    PlanHint(33, 3.0f);
    m_mapPending = 1;
    // The map lesson ends the attack, form and vantage steps still open, so a late squad order or
    // dead enemy no longer continues them.
    m_attackPending = m_formPending = m_vantagePending = m_attackDone = m_formDone = 0;
  } else if (message == m_msg.openedMap) {
    if (!m_mapPending) return true;
    CancelHint();
    m_mapPending = 0;
    PlayVoiceOver(8, 28);
  } else {
    return false;
  }
  return true;
}

void ZLWCareTaker_C02A::EnterFuelStation() {
  ZLWLevelController* controller = Controller();
  if (m_fuelHintShown || (controller && controller->GetMissionVar("C02A_FuelDepot"))) return;
  // Hint 28 is for a hero who already carries the C4, 27 for one who does not. The flag below is
  // set even without a HUD, so the choice is made once.
  if (ZGameOSD* hud = HeroOSD()) hud->ShowHint(HeroCarriesC4() ? 28 : 27, 0);
  m_fuelHintShown = 1;
}

void ZLWCareTaker_C02A::AnswerSquadOrders(u16 message) {
  const bool check = message == m_msg.friendlyCheck;
  // An open attack step takes the order first. With the attack and vantage steps both open, one
  // check order answers the attack and a second one the vantage point.
  if (m_attackPending) {
    if (!check && message != m_msg.friendlyAttack) return;
    PlanVoice(1, 20, 1.0f);
    m_attackPending = 0;
    // Clears only the hint's slot; the voice planned just above stays.
    CancelHint();
    m_attackDone = 1;
  } else if (m_vantagePending && check) {
    PlanVoice(6, 25, 1.0f);
    m_vantagePending = 0;
    CancelHint();
    m_voice9Pending = 1;
    // The earliest time for voice 9. WatchVantageVoice also wants the hero at the vantage point,
    // so it may come later.
    m_voice9At = ZTimeAddSeconds(EngineNow(), 10.0f);
  }
}

// The frame -----------------------------------------------------------------------------------------

void ZLWCareTaker_C02A::OnFrameUpdate() {
  // The due hint and voice are handled before the watches that follow, so a hint planned by
  // WatchEnemies is shown on a later frame at the earliest.
  ActivateSoldiers();
  WatchSquad();
  ShowDueHint();
  PlayDueVoice();
  WatchEnemies();
  WatchForm();
  WatchC4();
  WatchVantageVoice();
  WatchVantageHint();
}

void ZLWCareTaker_C02A::ActivateSoldiers() {
  if (!m_soldiersPending) return;
  m_soldiersPending = 0;
  // Runs over a copy, so the loop stays valid even if a soldier's answer changes the list.
  for (u32 ref : std::vector<u32>(m_lists[L1])) Tell(ref, m_msg.activateSoldier);
}

void ZLWCareTaker_C02A::WatchSquad() {
  ZGameOSD* hud = HeroOSD();
  if (m_recruitsDone || !hud || hud->GetFollowerCount() < SquadForBarrier) return;
  SetBarriers(true);
  // Set before anyone is told, and never cleared during play, so the barriers switch and the
  // object rises only once.
  m_recruitsDone = 1;
  Tell(m_refs[R8], m_msg.heroHasRecruits);
  // The contact's answer may have changed the hero's HUD: it is looked up again.
  if (ZGameOSD* again = HeroOSD()) again->SetMapReceiver(ZGEOM::RefOf(GetAttachedGeom()));
  Tell(m_refs[R10], m_msg.heroHasRecruits);
}

void ZLWCareTaker_C02A::ShowDueHint() {
  if (!m_hint.pending || !IsDue(m_hint.due)) return;
  // Only the pending mark goes; number and due time stay, because WatchVantageHint reads them
  // after the hint is on screen.
  m_hint.pending = 0;
  if (ZGameOSD* hud = HeroOSD()) hud->ShowHint(m_hint.number, 0);
}

void ZLWCareTaker_C02A::PlayDueVoice() {
  if (!m_voice.pending || !IsDue(m_voice.due)) return;
  m_voice.pending = 0;
  PlayVoiceOver(m_voice.voice, m_voice.text);
}

void ZLWCareTaker_C02A::WatchEnemies() {
  if (!m_attackDone) return;
  for (u32 ref : m_lists[L3]) {
    // An enemy that is gone from the scene counts as beaten.
    auto* enemy = dynamic_cast<ZCTRLIKLNKOBJ*>(ZGEOM::GeomOf(ref));
    // One living enemy is enough to wait. An empty list counts as beaten on the first frame after
    // the attack order.
    if (enemy && !enemy->IsDead()) return;
  }
  m_formPending = 1;
  PlanHint(30, 0.5f);
  m_attackDone = 0;
}

void ZLWCareTaker_C02A::WatchForm() {
  // Voice 5 is left out once the vantage voice has been reached, even when its eight seconds are
  // over.
  if (m_vantageVoiceDone || !m_formDone || !IsDue(m_voice5At)) return;
  PlayVoiceOver(5, 24);
  m_formDone = 0;
}

void ZLWCareTaker_C02A::WatchC4() {
  if (m_countdown < 0) return;
  // The countdown starts at 2, so the first two frames only count down and the third makes the
  // single check. It then rests at -1 and the step is over.
  if (m_countdown == 0 && HeroCarriesC4()) Tell(m_refs[R9], m_msg.heroHasC4);
  m_countdown--;
}

void ZLWCareTaker_C02A::WatchVantageVoice() {
  // Leaving the vantage point does not drop the voice; it waits for the hero to return.
  if (!m_voice9Pending || !m_atVantagePoint || !IsDue(m_voice9At)) return;
  m_voice9Pending = 0;
  PlayVoiceOver(9, 39);
}

void ZLWCareTaker_C02A::WatchVantageHint() {
  if (m_hint.number != 31 || m_atVantagePoint) return;
  // Measured from the moment the hint came due: planned 7 seconds ahead, it goes after more than
  // 12 seconds in all if the hero is away, and stays while the hero remains. Giving up the hint
  // also closes the vantage step, so a check order no longer brings voice 6.
  if (ZTimeSub(EngineNow(), m_hint.due) <= ZTimeSecondsToTicks(5.0f)) return;
  // Hidden once: the number is let go, so no later hint is hidden by this watch.
  if (ZGameOSD* hud = HeroOSD()) hud->HideHint();
  m_hint = {};
  m_vantagePending = 0;
}

// Saving --------------------------------------------------------------------------------------------

bool ZLWCareTaker_C02A::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_recruitsDone)->Write(m_soldiersPending)->Write(m_playedCount);
  // The count precedes the bytes, so the reader knows how many follow.
  for (s32 v = 0; v < m_playedCount; v++) writer->Write(m_played[size_t(v)]);
  writer->Write(m_formPending)->Write(m_attackPending)->Write(m_vantagePending);
  writer->Write(m_attackDone)->Write(m_vantageVoiceDone)->Write(m_formDone);
  return true;
}

bool ZLWCareTaker_C02A::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  s32 count = 0;
  reader->Read(&m_recruitsDone);
  reader->Read(&m_soldiersPending);
  reader->Read(&count);
  // The table holds VoiceCount voices: a larger count is a damaged record, not more voices.
  if (reader->HasFailed() || count < 0 || count > VoiceCount) return false;
  m_playedCount = count;
  // Cleared first, so voices beyond a shorter saved count are unplayed and keep nothing from
  // before the load.
  m_played = {};
  for (s32 v = 0; v < count; v++) reader->Read(&m_played[size_t(v)]);
  // The order is that of SaveState. All six are single bytes, so a swapped pair would load without
  // an error but exchange two steps.
  for (u8* flag :
       {&m_formPending, &m_attackPending, &m_vantagePending, &m_attackDone, &m_vantageVoiceDone, &m_formDone})
    reader->Read(flag);
  m_hero = ZGEOM::RefOf(ZLWGameData::FindNamed("ObjectHero"));
  return !reader->HasFailed();
}
