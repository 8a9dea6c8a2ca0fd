// The search-light group and the light switch.
#include "LWBackground/zlwsearchlightgroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zmat3.h"

// The level data names the classes by their owner and short names.
using ZLIST_ZLWSearchLightGroup = ZLWSearchLightGroup;
ZROUT_CLASSINFO(ZLIST_ZLWSearchLightGroup, "ZLWSearchLightGroup", "ZLIST", 0, EVENT_INIT | EVENT_FRAME);
using ZGEOM_LWLightsOnOff = LWLightsOnOff;
ZROUT_CLASSINFO(ZGEOM_LWLightsOnOff, "LWLightsOnOff", "ZGEOM", 0, EVENT_INIT | EVENT_START | EVENT_KEEPDATA);

namespace {

// ZLIST's own type id: the switch takes lists of exactly this class.
constexpr u32 ListTypeId = 0x800001A;
// The line of sight: collision kind, class mask, surface kind, static only.
constexpr uword SightClassMask = 1;
constexpr uword SightSurfaces = 0x200000;

// A stored time has passed once its clock value lies below the engine clock.
bool HasPassed(float seconds) { return ZTimeSecondsToTicks(seconds) < EngineNow(); }

std::unique_ptr<REFTAB> EmptyTable() { return std::make_unique<REFTAB>(1, 0); }

// Keeps a reference from being entered twice, so sending the same actors again does not lengthen
// the table.
void AddOnce(REFTAB* table, u32 ref) {
  if (!table->Contains(ref)) table->Add(ref);
}

void RemoveIfThere(REFTAB* table, u32 ref) {
  if (table->Contains(ref)) table->Remove(ref);
}

// Null for a null geom, for a geom of another type, and for one the cast rejects.
ZLWActor* ActorOf(ZGEOM* geom) {
  return geom && geom->IsKindOf(ZLWActor::TypeId) ? dynamic_cast<ZLWActor*>(geom) : nullptr;
}

// Characters of the player's side: those with a team record of team 0.
bool IsPlayerSide(ZGEOM* geom) {
  auto* character = dynamic_cast<ZLNKOBJ*>(geom);
  return character && character->GetTeamMember() && character->GetTeamMember()->GetTeamId() == 0;
}

bool IsDeadCharacter(ZGEOM* geom) {
  auto* character = dynamic_cast<ZCTRLIKLNKOBJ*>(geom);
  return character && geom->IsKindOf(ZCTRLIKLNKOBJ::TypeId) && character->IsDead();
}

// The head bone's position in the world; the geom's own position for a character without one.
ZVec3 HeadOf(ZGEOM* geom) {
  // The zero start value matters: without a head bone, the local origin is converted, which is the
  // geom's own position.
  ZVec3 head{};
  if (auto* character = dynamic_cast<ZIKLNKOBJ*>(geom))
    character->GetBonePosition(character->GetHeadBone(), &head);
  return geom->LocalToWorldPoint(head);
}

ZROOM* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// Walks up the parents to the nearest ZGROUP; null when the chain ends without one.
ZGROUP* EnclosingGroup(ZGEOM* geom) {
  for (ZGEOM* parent = geom->GetParent(); parent; parent = parent->GetParent())
    if (auto* group = dynamic_cast<ZGROUP*>(parent)) return group;
  return nullptr;
}

}  // namespace

// The four tables are created with the record, so the rest of the class uses them without null
// tests.
SearchLightRecord::SearchLightRecord()
    : targets(EmptyTable()), operators(EmptyTable()), guards(EmptyTable()), animated(EmptyTable()) {}

// Properties and set-up ----------------------------------------------------------------------------

ZLWSearchLightGroup::ZLWSearchLightGroup() { RegisterMessages(); }

void ZLWSearchLightGroup::RegisterMessages() {
  using LevelObjects::Message;
  // The returned id is not kept; the other four are stored for comparing and sending.
  Message("ScriptEvent");
  m_msgAddOperators = Message("AddOperatorsToSL");
  m_msgAddGuards = Message("AddGuardsToSL");
  m_msgStopAnim = Message("StopAnim");
  m_msgContinueAnim = Message("ContinueAnim");
}

void ZLWSearchLightGroup::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  RegisterMessages();
  m_coneScale = float(reader->GetFloat());
  m_alarmSoundRef = reader->GetInt();
  m_alarmTime = float(reader->GetFloat());
}

void ZLWSearchLightGroup::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZLWSearchLightGroup*>(other);
  if (!source) return;
  RegisterMessages();
  m_coneScale = source->m_coneScale;
  m_alarmSoundRef = source->m_alarmSoundRef;
  m_alarmTime = source->m_alarmTime;
}

// The cone angle is the light's fall-off angle times the scale from the properties: 0.5 with a
// scale of 1.2 gives 0.6, the limit Sees compares with. A member that is not a spotlight keeps the
// record's default range and angle.
std::unique_ptr<SearchLightRecord> ZLWSearchLightGroup::MakeRecord(u32 lightRef) const {
  auto record = std::make_unique<SearchLightRecord>();
  record->light = lightRef;
  record->lightGeom = lightRef;
  if (auto* spot = dynamic_cast<ZSPOTLIGHT*>(ZGEOM::GeomOf(lightRef))) {
    record->range = spot->GetFarRange();
    record->coneAngle = spot->GetFallOffAngle() * m_coneScale;
  }
  return record;
}

void ZLWSearchLightGroup::OnInit() {
  ZLIST* list = GetOwnerAs<ZLIST>();
  if (!list) return;
  // The records are rebuilt from the list, one per member in list order. Operators and guards
  // entered earlier go with the old records.
  m_lights.clear();
  const int members = list->GetMemberCount();
  for (int i = 0; i < members; i++) {
    std::unique_ptr<SearchLightRecord> record = MakeRecord(list->GetMember(i));
    PutAnimatedGeomsIntoList(*record);
    m_lights.push_back(std::move(record));
  }
  // Examine walks this character list each time, so just its reference is kept, and a missing list
  // becomes a reference without a geom.
  ZROOM* root = RootGroup();
  m_characters = ZGEOM::RefOf(root ? root->FindChild(ZIKLNKOBJ::TrackListName) : nullptr);
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->SetLongTyped(PublishedName, s32(ZGEOM::RefOf(list)), COMTYPE_GEOMREF);
}

// Collects what has to move and stop together, the light and its housing, and stops both.
// SetSweeping later addresses the same table.
void ZLWSearchLightGroup::PutAnimatedGeomsIntoList(SearchLightRecord& record) {
  ZGEOM* light = ZGEOM::GeomOf(record.light);
  if (!light) return;
  // The light's fourth and fifth characters name its housing: SL_07... has SL_07_Housing. A name
  // too short to hold them names none.
  std::string housing = HousingPattern;
  const char* name = light->GetShownName();
  const bool named = std::strlen(name) >= 5;
  // Replaces two characters of the pattern from position 3 with the light's own: SL_07 supplies
  // "07".
  if (named) housing.replace(3, 2, name + 3, 2);
  ZGROUP* group = EnclosingGroup(light);
  ZGEOM* found = named && group ? group->FindChild(housing.c_str()) : nullptr;
  // A missing housing is logged, and the light is still entered alone and can sweep without it.
  if (found) {
    record.animated->Add(ZGEOM::RefOf(found));
    GetAttachedGeom()->SendMessage(found, m_msgStopAnim, 0);
  } else {
    SysCom->SetSource(ZSRC)->Printf("ZLWSearchLightGroup::PutAnimatedGeomsIntoList, Could not find %s",
                                    HousingPattern);
  }
  record.animated->Add(record.light);
  GetAttachedGeom()->SendMessage(light, m_msgStopAnim, 0);
}

// Null for an index outside the records, which also covers an empty group.
SearchLightRecord* ZLWSearchLightGroup::GetLight(int index) {
  return index >= 0 && index < GetLightCount() ? m_lights[size_t(index)].get() : nullptr;
}

// The sweep --------------------------------------------------------------------------------------

bool ZLWSearchLightGroup::IsManned(SearchLightRecord& record) {
  const int count = record.operators->GetCount();
  // A light that was given no operators counts as manned and works by itself. Once it has
  // operators, at least one of them must exist and be alive.
  if (count == 0) return true;
  for (int i = 0; i < count; i++) {
    ZLWActor* actor = ActorOf(ZGEOM::GeomOf(u32(record.operators->GetAt(i))));
    if (actor && !actor->IsDead()) return true;
  }
  return false;
}

// The engine clock plus the alarm time, in seconds: at 100 with an alarm time of 8 the result is
// 108. It serves both as the time the sound may stop and as the earliest time for the next alarm.
float ZLWSearchLightGroup::AlarmDeadline() const {
  return ZTimeToSeconds(ZTimeAddSeconds(EngineNow(), m_alarmTime));
}

void ZLWSearchLightGroup::SendToAnimated(SearchLightRecord& record, u16 message) {
  ZGEOM* geom = GetAttachedGeom();
  // A receiver may change the table: walk a copy.
  std::vector<u32> refs;
  for (int i = 0; i < record.animated->GetCount(); i++) refs.push_back(u32(record.animated->GetAt(i)));
  for (u32 ref : refs)
    if (ZGEOM* target = ZGEOM::GeomOf(ref)) geom->SendMessage(target, message, 0);
}

void ZLWSearchLightGroup::SetSweeping(SearchLightRecord& record, bool sweeping) {
  // Messages go out just when the state changes, so calling this on every turn does not restart
  // the animation.
  if ((record.sweeping != 0) == sweeping) return;
  SendToAnimated(record, sweeping ? m_msgContinueAnim : m_msgStopAnim);
  record.sweeping = sweeping ? 1 : 0;
}

void ZLWSearchLightGroup::StopAlarmSound(SearchLightRecord& record) {
  ZSoundDllBase* module = EngineSoundModule();
  // The sound is stopped before it is freed, and only if the engine still knows its id. The id is
  // forgotten in any case, so a later alarm can start a new sound.
  if (module && record.alarmSound && module->GetSoundObject(record.alarmSound)) {
    module->StopSoundObject(record.alarmSound);
    module->FreeSoundObjectById(record.alarmSound);
  }
  record.alarmSound = 0;
}

// Handles one light per call and moves on to the next, so with four active lights each is examined
// every fourth frame. A turn settles movement and sound from the targets found earlier, then looks
// again.
void ZLWSearchLightGroup::OnFrameUpdate() {
  for (REFTAB& table : m_spareTables) table.Clear();
  SearchLightRecord* record = GetLight(m_currentLight);
  if (!record) return;
  ZGEOM* light = ZGEOM::GeomOf(record->lightGeom);
  // An inactive light keeps its turn until it is active again.
  if (light && light->GetNode() && light->GetNode()->Has(ZBaseGeom::Inactive)) return;
  // The turn is passed on before the tests below, so a light that is gone or unmanned does not
  // keep the others waiting.
  m_currentLight = m_currentLight + 1 >= GetLightCount() ? 0 : m_currentLight + 1;
  if (!light) return;
  // With its operators dead the light stands still and silent, and it is no longer examined, so it
  // raises no new alarms.
  if (!IsManned(*record)) {
    SetSweeping(*record, false);
    StopAlarmSound(*record);
    return;
  }
  // While there is a target the light holds still and the quiet time is pushed ahead. Once the
  // targets are gone it sweeps again, but the sound goes on until the alarm time has run out.
  if (record->targets->GetCount() > 0) {
    SetSweeping(*record, false);
    record->quietTime = AlarmDeadline();
  } else {
    SetSweeping(*record, true);
    if (HasPassed(record->quietTime)) StopAlarmSound(*record);
  }
  // Looking comes last, so a target found now stops the light on its next turn.
  Examine(*record);
}

// Tests angle and range first and queries the scene's geometry just for heads that pass both. Here
// p is the light's position and d its normalized direction.
bool ZLWSearchLightGroup::Sees(const SearchLightRecord& record, const ZVec3& p, const ZVec3& d,
                               const ZVec3& head) const {
  ZVec3 v = head - p;
  const float distance = v.Length();
  v.NormalizeUnlessZero();
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives no
  // number; the clamp prevents that.
  const float angle = std::acos(std::clamp(Vec3Dot(d, v), -1.0f, 1.0f));
  // The angle is measured from the middle of the beam. With a cone angle of 0.6, a head at 0.5
  // passes and one at 0.7 does not. Values equal to a limit fail, and so does anything that is not
  // a number.
  if (!(angle < record.coneAngle) || !(distance < record.range)) return false;
  ZROOM* root = RootGroup();
  ZColiLine line;
  // The line starts a little way along the beam instead of at the light itself. The delta is taken
  // from that moved start, so the line still ends at the head.
  line.start = p + d * SightStart;
  line.delta = head - line.start;
  // A hit means something stands between them. Without a root group there is nothing to query, and
  // the line counts as clear.
  return !root || !root->CollideQueryWithRenderer(&line, 0, SightClassMask, SightSurfaces, 1, 0);
}

// Brings the record's target table up to date with what the light sees now. The alarm is raised
// from here when somebody new comes into the beam.
void ZLWSearchLightGroup::Examine(SearchLightRecord& record) {
  auto* characters = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_characters));
  ZGEOM* light = ZGEOM::GeomOf(record.lightGeom);
  if (!characters || !light) return;
  ZMat3 mat;
  ZVec3 p{};
  light->GetWorldMatPos(&mat, &p);
  // The first row of the world matrix is taken as the beam's direction.
  ZVec3 d = mat.r[0];
  d.NormalizeUnlessZero();
  const int count = characters->GetMemberCount();
  for (int i = 0; i < count; i++) {
    const u32 ref = characters->GetMember(i);
    ZGEOM* character = ZGEOM::GeomOf(ref);
    // This also drops references without a geom, because the cast of a null pointer stays null;
    // the calls below can then use the character directly.
    if (!IsPlayerSide(character)) continue;
    // The dead are taken off the targets, or a body in the beam would hold the light still for
    // good.
    if (IsDeadCharacter(character)) {
      RemoveIfThere(record.targets.get(), ref);
      continue;
    }
    const ZVec3 head = HeadOf(character);
    const bool seen = Sees(record, p, d, head);
    const bool known = record.targets->Contains(ref);
    // Only the change from unseen to seen can raise an alarm; somebody who stays in the beam
    // raises no second one.
    if (seen && !known) {
      record.targets->Add(ref);
      // The target is entered even when the alarm is held back. After an alarm at 100 with an
      // alarm time of 8, a character entering at 104 stops the light but alerts no guards.
      if (HasPassed(record.nextAlarm)) Alarm(head, record);
    } else if (!seen && known) {
      record.targets->Remove(ref);
    }
  }
}

// Starts the sound, sets both deadlines and tells the guards where the head was seen.
void ZLWSearchLightGroup::Alarm(const ZVec3& head, SearchLightRecord& record) {
  record.quietTime = AlarmDeadline();
  ZSoundDllBase* module = EngineSoundModule();
  // An id the sound engine no longer knows is dropped, since the test below starts a sound just
  // when the id is 0.
  if (record.alarmSound && !(module && module->GetSoundObject(record.alarmSound))) record.alarmSound = 0;
  ZGEOM* light = ZGEOM::GeomOf(record.lightGeom);
  ZGEOM* parent = light ? light->GetParent() : nullptr;
  // Keeps the light to one alarm sound at a time. The sound is attached to the light's parent at
  // the light's position.
  if (module && m_alarmSoundRef != 0 && record.alarmSound == 0 && parent && light->GetNode())
    record.alarmSound = parent->AddSound3D(nullptr, light->GetNode()->GetPos(), u32(m_alarmSoundRef),
                                           SOUNDKIND_BANKEVENT, 0, 0);
  record.nextAlarm = AlarmDeadline();
  // The references are copied before sending, so a guard's reaction may change the table without
  // disturbing the walk.
  std::vector<u32> guards;
  for (int i = 0; i < record.guards->GetCount(); i++) guards.push_back(u32(record.guards->GetAt(i)));
  for (u32 ref : guards) {
    ZGEOM* guard = ZGEOM::GeomOf(ref);
    if (!guard) continue;
    ZScriptEventSender("Msg_EnemySeenHere", {head.x, head.y, head.z}).SendTo(guard, GetAttachedGeom());
  }
}

// Operators and guards ---------------------------------------------------------------------------

int ZLWSearchLightGroup::OnMessage(u16 message, uword data) {
  if (!IsMessage(message, m_msgAddOperators) && !IsMessage(message, m_msgAddGuards)) return 0;
  const SearchLightActors* actors = ZMsgRecord<SearchLightActors>::From(data);
  // A message without a record is passed on as an empty pair, so no null pointer is read.
  AddActors(message, actors ? *actors : SearchLightActors{});
  return 0;
}

// Enters actors as operators or guards of the one light named in the pair. Each refusal is logged
// and leaves the tables unchanged.
void ZLWSearchLightGroup::AddActors(u16 message, const SearchLightActors& actors) {
  ZSysCom* log = SysCom->SetSource(ZSRC);
  if (actors.spot == 0) {
    log->Printf("ZLWSearchLightGroup::Command, Ref rSpot = 0");
    return;
  }
  if (actors.group == 0) {
    log->Printf("ZLWSearchLightGroup::Command, Ref rGroup = 0");
    return;
  }
  // The light must already have a record from OnInit or a loaded game; none is created here.
  auto found = std::find_if(m_lights.begin(), m_lights.end(),
                            [&](const auto& record) { return record->light == actors.spot; });
  if (found == m_lights.end()) {
    log->Printf("ZLWSearchLightGroup::Command, rSpot not found in list of spots, no actors added.");
    return;
  }
  REFTAB* table = IsMessage(message, m_msgAddOperators) ? (*found)->operators.get() : (*found)->guards.get();
  ZGEOM* group = ZGEOM::GeomOf(actors.group);
  // For a group, its direct children that are ZLWActors are entered; actors nested deeper are not
  // visited. Otherwise the reference itself must be an actor.
  if (group && group->IsKindOf(GEOMTYPE_ZGROUP)) {
    for (ZBaseGeom* child = group->GetNode()->GetFirstChild(); child; child = child->GetNextSibling())
      if (ZLWActor* actor = ActorOf(child->GetOwner())) AddOnce(table, ZGEOM::RefOf(actor));
  } else if (ActorOf(group)) {
    AddOnce(table, actors.group);
  } else {
    log->Printf(
        "ZLWSearchLightGroup::Command, rGroup was not a ref to a ZGROUP or a ZLWACTOR, so no actors was "
        "added.");
  }
}

// Saved games ------------------------------------------------------------------------------------

bool ZLWSearchLightGroup::SaveState(ZSaveGame* writer) {
  // The order here is the saved format shared with LoadState and LoadRecord: the group's own
  // fields, the number of lights, then the records.
  ZRoutineBase::SaveState(writer);
  writer->Write(m_characters)->Write(m_alarmSoundRef);
  for (REFTAB& table : m_spareTables) writer->WriteRefTabRecords(&table);
  writer->Write(m_currentLight)
      ->Write(m_spareByte)
      ->Write(m_spareFloat)
      ->Write(m_alarmTime)
      ->Write(m_coneScale);
  // The count precedes the records so that LoadState can check it before building any.
  writer->Write(s32(m_lights.size()));
  for (const auto& record : m_lights) {
    writer->Write(record->light);
    for (REFTAB* table :
         {record->targets.get(), record->operators.get(), record->guards.get(), record->animated.get()})
      writer->WriteRefTabRecords(table);
    writer->Write(record->coneAngle)
        ->Write(record->range)
        ->Write(record->lightGeom)
        ->Write(record->alarmSound);
    writer->Write(record->quietTime)->Write(record->nextAlarm)->Write(record->sweeping);
  }
  return true;
}

// Reads into locals, checks them, and changes the group's own members at the very end. The base
// class has already loaded its part by then.
bool ZLWSearchLightGroup::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // Read aside first: a damaged state leaves the group as it was.
  u32 characters = 0;
  s32 alarmSoundRef = 0, current = 0, count = 0;
  u8 spareByte = 0;
  float spareFloat = 0.0f, alarmTime = 0.0f, coneScale = 0.0f;
  REFTAB spareTables[3]{{1, 0}, {1, 0}, {1, 0}};
  reader->Read(&characters);
  reader->Read(&alarmSoundRef);
  // The spare tables are read to keep the reader at the right place; their contents are not taken
  // over.
  for (REFTAB& table : spareTables) reader->ReadRefTabRecords(&table);
  reader->Read(&current);
  reader->Read(&spareByte);
  reader->Read(&spareFloat);
  reader->Read(&alarmTime);
  reader->Read(&coneScale);
  reader->Read(&count);
  ZLIST* list = GetOwnerAs<ZLIST>();
  const int members = list ? list->GetMemberCount() : 0;
  ZSysCom* log = SysCom->SetSource(ZSRC);
  // There can be no more records than the list has members: a list of four accepts counts from 0
  // to 4. Without a list only 0 passes.
  if (reader->HasFailed() || count < 0 || count > members) {
    log->Printf("ERROR: ZLWSearchLightGroup: saved light count %d is not within 0 to %d", count, members);
    return LoadFailed(reader);
  }
  // The light examined next is one of the records (0 without any).
  if (current < 0 || current >= std::max(count, 1)) {
    log->Printf("ERROR: ZLWSearchLightGroup: saved light index %d is past the %d lights", current, count);
    return LoadFailed(reader);
  }
  std::vector<std::unique_ptr<SearchLightRecord>> lights;
  // Stops at the first failed read, so a cut-off save does not go on producing records.
  for (s32 i = 0; i < count && !reader->HasFailed(); i++) lights.push_back(LoadRecord(reader));
  if (reader->HasFailed()) {
    log->Printf("ERROR: ZLWSearchLightGroup: the %d saved lights run past the saved game", count);
    return LoadFailed(reader);
  }
  m_characters = characters;
  m_alarmSoundRef = alarmSoundRef;
  for (REFTAB& table : m_spareTables) table.Clear();
  m_currentLight = current;
  m_spareByte = spareByte;
  m_spareFloat = spareFloat;
  m_alarmTime = alarmTime;
  m_coneScale = coneScale;
  // The old records and their tables are released here, after every check has passed.
  m_lights = std::move(lights);
  return true;
}

// Does not check for failure itself; LoadState asks the reader after each record and discards them
// all if one failed.
std::unique_ptr<SearchLightRecord> ZLWSearchLightGroup::LoadRecord(ZLoadGame* reader) {
  auto record = std::make_unique<SearchLightRecord>();
  reader->Read(&record->light);
  for (REFTAB* table :
       {record->targets.get(), record->operators.get(), record->guards.get(), record->animated.get()})
    reader->ReadRefTabRecords(table);
  reader->Read(&record->coneAngle);
  reader->Read(&record->range);
  reader->Read(&record->lightGeom);
  reader->Read(&record->alarmSound);
  reader->Read(&record->quietTime);
  reader->Read(&record->nextAlarm);
  reader->Read(&record->sweeping);
  return record;
}

// Marks the reader as failed as well as returning false, so later checks of the reader see the
// failure too.
bool ZLWSearchLightGroup::LoadFailed(ZLoadGame* reader) {
  reader->SetFailed();
  return false;
}

// The light switch -------------------------------------------------------------------------------

void LWLightsOnOff::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  // Read in the order of the level data: the list to switch off, the list to switch on, then the
  // mission variable's name.
  m_lightsOff = u32(reader->GetInt());
  m_lightsOn = u32(reader->GetInt());
  const char* name = reader->GetString();
  // A null name becomes an empty string, because a std::string must not be assigned a null
  // pointer.
  m_missionVar = name ? name : "";
}

void LWLightsOnOff::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<LWLightsOnOff*>(other);
  if (!source) return;
  m_lightsOff = source->m_lightsOff;
  m_lightsOn = source->m_lightsOn;
  m_missionVar = source->m_missionVar;
}

// Activates or deactivates the members of a list. A reference without a geom is passed over
// silently, while a geom of another type is logged.
void LWLightsOnOff::SwitchList(u32 listRef, bool on) {
  ZGEOM* geom = ZGEOM::GeomOf(listRef);
  if (!geom) return;
  auto* list = dynamic_cast<ZLIST*>(geom);
  // The type id is compared exactly, so a class derived from ZLIST is refused even though the cast
  // would accept it.
  if (geom->GetTypeId() != ListTypeId || !list) {
    SysCom->SetSource(ZSRC)->Printf("Geom is not a ZLIST - %s", geom->GetShownName());
    return;
  }
  for (int i = 0; i < list->GetMemberCount(); i++) {
    ZGEOM* member = ZGEOM::GeomOf(list->GetMember(i));
    if (!member) continue;
    on ? member->Activate() : member->Deactivate();
  }
}

// Acts when the mission variable is non-zero at level start. Without a level controller, or with
// the variable at 0, the lights stay as the scene set them.
void LWLightsOnOff::OnStart() {
  ZGEOM* geom = GetAttachedGeom();
  if (!geom || !LevelObjects::LevelControllerGeom()) return;
  if (LevelObjects::GetMissionVar(geom, m_missionVar.c_str()) == 0) return;
  m_firstListOn = 0;
  // Switching off comes first, so a light that is in both lists ends up on.
  SwitchList(m_lightsOff, false);
  SwitchList(m_lightsOn, true);
  ZROOM* root = RootGroup();
  ZGEOM* characters = root ? root->FindChild(ZIKLNKOBJ::TrackListName) : nullptr;
  if (!characters) return;
  // Once the lights are switched, the character list is also sent a new view distance multiplier;
  // without that list the lights alone change.
  float multiplier = VisDistMultiplier;
  ZMsgRecord<float> record(&multiplier);
  geom->SendMessage(characters, LevelObjects::Message("Msg_SetVisDistMultiplier"), record.Data());
}

bool LWLightsOnOff::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // Just the switch state is saved; the lists and the variable name come from the scene's
  // properties.
  writer->Write(m_firstListOn);
  return true;
}

bool LWLightsOnOff::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_firstListOn);
  return !reader->HasFailed();
}
