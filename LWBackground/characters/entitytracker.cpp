// The level's character tracker.
#include "LWBackground/entitytracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zstring.h"

ZROUT_CLASSINFO(ZLIST_EntityTracker, "EntityTracker", "ZLIST", 0, 0x17);

namespace {

// The distances of the view test (squared where compared squared), by team.
struct ViewRule {
  // Closer than this a character is near, whichever way the camera looks.
  float nearAlways;
  // Up to this distance a character is near if it also stands inside the cone given by inFrontCos.
  float nearInFront;
  // Cosine of the angle between the view direction and the line to the character: 0.5 allows 60
  // degrees to either side, 0.707 about 45.
  float inFrontCos;
};
// The neutral team stays awake farther out and over a wider angle. At 6000 units straight ahead
// this rule keeps a neutral character near, while OtherRule, ending at 5000, does not.
constexpr ViewRule NeutralRule = {3500.0f, 8000.0f, 0.5f};
constexpr ViewRule OtherRule = {2500.0f, 5000.0f, 0.707f};
// A character seen this frame counts as near within this distance.
constexpr float VisibleReach = 15000.0f;
// Records refreshed a frame: one per this many, plus one.
constexpr int RefreshShare = 25;

// A geom without a node has none of the flags, so the Inactive test lets it through.
bool NodeHas(ZGEOM* geom, u32 flag) {
  ZBaseGeom* node = geom->GetNode();
  return node && (node->GetFlags() & flag) != 0;
}

// Resolves the GeomRef anew on each call. Null covers a deleted geom, another kind of geom and a
// character without a team record, so callers may use GetTeamMember on the result without a test
// of their own.
ZLNKOBJ* TrackedCharacter(u32 ref) {
  auto* character = dynamic_cast<ZLNKOBJ*>(ZGEOM::GeomOf(ref));
  return character && character->GetTeamMember() ? character : nullptr;
}

// A game character's script may take it out of every answer for a while; its record stays.
bool SwitchedOff(ZLNKOBJ* character) {
  // A tracked character that is no ZLWActor has no such switch and counts as switched on.
  auto* actor = dynamic_cast<ZLWActor*>(character);
  return actor && !actor->IsTracked();
}

// Characters far from the heroes sleep unless "sleep 0" is given; given alone it stays on.
const ZOptionNumber SleepOption("sleep", SwitchRange);

bool SleepOptionOff() {
  bool on = true;
  SleepOption.ReadPresenceSwitch(&on);
  return !on;
}

}  // namespace

// Set-up ----------------------------------------------------------------------------------------

EntityTracker::EntityTracker() {
  m_msgHibernate = EngineMessageId("msg_Hibernate");
  m_msgWakeUp = EngineMessageId("msg_WakeUp");
  m_sleepEnabled = !SleepOptionOff();
  RegisterInGameData();
}

EntityTracker::~EntityTracker() {
  ZLWGameData* data = ZLWGameData::Get();
  // Cleared just when the entry still names this tracker, so that destroying an old one does not
  // unregister its successor.
  if (data && data->entityTracker == this) data->entityTracker = nullptr;
}

void EntityTracker::RegisterInGameData() {
  if (ZLWGameData* data = ZLWGameData::Get()) data->entityTracker = this;
}

// Null in multiplayer leaves UpdateSleep without a camera, and so without any change of state.
ZGEOM* EntityTracker::FindViewHero() {
  ZGEOM* hero = VanguardGround();
  auto* lwHero = dynamic_cast<ZLWHERO*>(hero);
  if (lwHero && lwHero->IsMultiplayer()) return nullptr;
  return hero;
}

void EntityTracker::OnInit() {
  RegisterInGameData();
  m_viewHero = ZGEOM::RefOf(FindViewHero());
  Build(GetOwnerAs<ZLIST>());
}

// Starts from empty arrays, so indices and iterators from before the call mean nothing afterwards.
void EntityTracker::Build(ZLIST* list) {
  m_records.clear();
  m_order.clear();
  m_cursor = 0;
  const int members = list ? list->GetMemberCount() : 0;
  const ZTime now = EngineNow();
  bool warned = false;
  for (int i = 0; i < members; i++) {
    const u32 ref = list->GetMember(i);
    // Members that are no tracked characters are passed over before the limit is tested, so they
    // use up no room.
    if (!TrackedCharacter(ref)) continue;
    if (GetCount() >= MaxRecords) {
      if (!warned)
        SysCom->SetSource(ZSRC)->Printf(
            "Warning: EntityTracker: more than %d characters, the rest stay untracked\n", MaxRecords);
      warned = true;
      continue;
    }
    Record record;
    record.character = ref;
    // Backdated by 5120 ticks, more than SleepDelay's 4096, so a character far from the view may
    // sleep at the first check instead of waiting out the delay.
    record.lastNear = ZTimeSub(now, 5 * 1024);
    record.position = WorldPositionOf(ZGEOM::GeomOf(ref));
    m_records.push_back(record);
  }
  // Integer division plus one: 100 characters give 5 a frame and a full round in 20 frames, while
  // 10 characters still give 1.
  m_perFrame = GetCount() / RefreshShare + 1;
  SortOrder();
}

void EntityTracker::SortOrder() {
  m_order.resize(m_records.size());
  for (size_t i = 0; i < m_order.size(); i++) m_order[i] = u16(i);
  // Only the indices are sorted; the records keep their storage places, which NextTracked and the
  // refresh cursor count by.
  std::stable_sort(m_order.begin(), m_order.end(),
                   [&](u16 a, u16 b) { return m_records[a].position.x < m_records[b].position.x; });
  // Writes the inverse of m_order, so that a record finds its own place without a search.
  for (size_t i = 0; i < m_order.size(); i++) m_records[m_order[i]].orderIndex = u16(i);
}

// Queries ---------------------------------------------------------------------------------------

int EntityTracker::LowerBound(float x) const {
  // The binary search relies on m_order being sorted by the stored x, which RefreshRecord restores
  // after each move.
  const auto at = std::partition_point(m_order.begin(), m_order.end(),
                                       [&](u16 index) { return m_records[index].position.x < x; });
  return int(at - m_order.begin());
}

// Tests team, activity and distance against the stored position, not the character's present one.
// The output is written only when all tests pass.
bool EntityTracker::Qualifies(const Query& query, const Record& record, ZLNKOBJ** out) const {
  ZLNKOBJ* character = TrackedCharacter(record.character);
  if (!character || !(TeamMember::TeamBit(character->GetTeamMember()->GetTeamId()) & query.teamMask))
    return false;
  if (NodeHas(character, ZBaseGeom::Inactive) || SwitchedOff(character)) return false;
  ZVec3 d = record.position - query.point;
  if (query.maxHeight >= 0.0f) {
    // Written as a negated less-than, so a NaN difference fails too. With a height limit the y
    // part is then cleared, which turns the reach into a horizontal distance.
    if (!(std::fabs(d.y) < query.maxHeight)) return false;
    d.y = 0.0f;
  }
  if (!(d.LengthSq() < query.reach * query.reach)) return false;
  *out = character;
  return true;
}

// The iterator is a place in m_order. It keeps its meaning only while no record is refreshed or
// dropped between two calls, so a walk should end within the frame that began it.
ZLNKOBJ* EntityTracker::Find(const Query& query, int* iterator) {
  const int count = int(m_order.size());
  int at = *iterator;
  if (at < 0) {
    // For a point at x 1000 and a reach of 600 the scan begins at the first record with x of at
    // least 400 and stops at the first beyond 1600.
    at = LowerBound(query.point.x - query.reach);
  } else {
    at++;
  }
  for (; at >= 0 && at < count; at++) {
    const Record& record = m_records[m_order[size_t(at)]];
    // The order is sorted by x, so all later records lie beyond the reach as well.
    if (record.position.x > query.point.x + query.reach) break;
    ZLNKOBJ* found = nullptr;
    if (Qualifies(query, record, &found)) {
      *iterator = at;
      return found;
    }
  }
  *iterator = -1;
  return nullptr;
}

ZLNKOBJ* EntityTracker::FindNear(const ZVec3& point, float radius, int* iterator, u32 teamMask) {
  // Stored positions can be as old as one refresh round; the margin widens the search to take in
  // characters that have moved since. A caller that needs the bare radius has to measure the
  // result again.
  return Find({point, radius + m_margin, -1.0f, teamMask}, iterator);
}

ZLNKOBJ* EntityTracker::FindNearFlat(const ZVec3& point, float radius, float maxHeight, int* iterator,
                                     bool exact, u32 teamMask) {
  // A negative limit would read as "no limit": nothing passes it.
  if (!(maxHeight > 0.0f)) {
    *iterator = -1;
    return nullptr;
  }
  return Find({point, exact ? radius : radius + m_margin, maxHeight, teamMask}, iterator);
}

// Here the iterator is a record index, not a place in m_order, so it must not be mixed with one
// from FindNear or FindNearFlat.
ZLNKOBJ* EntityTracker::NextTracked(int* iterator, u32 teamMask) {
  for (int at = *iterator < 0 ? 0 : *iterator + 1; at < GetCount(); at++) {
    ZLNKOBJ* character = TrackedCharacter(m_records[size_t(at)].character);
    if (!character || NodeHas(character, ZBaseGeom::Inactive) || SwitchedOff(character)) continue;
    if (!(TeamMember::TeamBit(character->GetTeamMember()->GetTeamId()) & teamMask)) continue;
    *iterator = at;
    return character;
  }
  *iterator = -1;
  return nullptr;
}

// Refreshing ------------------------------------------------------------------------------------

void EntityTracker::Refresh(ZGEOM* character) {
  const u32 ref = ZGEOM::RefOf(character);
  if (!ref) return;
  // A linear search, since nothing maps a GeomRef to its record.
  for (Record& record : m_records)
    if (record.character == ref) return RefreshRecord(&record);
}

void EntityTracker::RefreshAt(int index) {
  if (index >= 0 && index < GetCount()) RefreshRecord(&m_records[size_t(index)]);
}

// The record must lie inside m_records, because its index comes from pointer arithmetic. When the
// character is gone the record is dropped, and the pointer then names the next record or the end.
void EntityTracker::RefreshRecord(Record* record) {
  const int index = int(record - m_records.data());
  ZLNKOBJ* character = TrackedCharacter(record->character);
  if (!character) return DropRecord(index);
  record->position = WorldPositionOf(character);
  size_t at = record->orderIndex;
  const float x = record->position.x;
  // Only this record's x has changed, so swapping it past its neighbours is enough to sort the
  // order again. With x values 10, 20, 30, a move of the first to 25 takes one swap and gives 20,
  // 25, 30. Both orderIndex fields follow each swap.
  auto swapWith = [&](size_t other) {
    std::swap(m_order[at], m_order[other]);
    m_records[m_order[at]].orderIndex = u16(at);
    m_records[m_order[other]].orderIndex = u16(other);
    at = other;
  };
  while (at > 0 && x < m_records[m_order[at - 1]].position.x) swapWith(at - 1);
  while (at + 1 < m_order.size() && x > m_records[m_order[at + 1]].position.x) swapWith(at + 1);
}

// A character that no longer resolves leaves both arrays; the later records move down by one.
void EntityTracker::DropRecord(int index) {
  m_records.erase(m_records.begin() + index);
  // The dropped index must go before the others are lowered; the other way round, the following
  // record would take the same number and be removed with it. Dropping 2 from the order 3, 2, 0, 1
  // leaves 3, 0, 1 and then 2, 0, 1.
  m_order.erase(std::remove(m_order.begin(), m_order.end(), u16(index)), m_order.end());
  for (u16& entry : m_order)
    if (entry > index) entry--;
  for (size_t i = 0; i < m_order.size(); i++) m_records[m_order[i]].orderIndex = u16(i);
  // A cursor beyond the dropped record moves down with the record it names; one standing on it now
  // names the next record.
  if (m_cursor > index) m_cursor--;
  m_perFrame = GetCount() / RefreshShare + 1;
}

void EntityTracker::RefreshSlice() {
  // Both limits are read again on each pass, because a drop lowers the count and may lower
  // m_perFrame.
  for (int n = 0; n < m_perFrame && GetCount() > 0; n++) {
    if (m_cursor >= GetCount()) m_cursor = 0;
    const int before = GetCount();
    RefreshAt(m_cursor);
    // After a drop the next record has moved to the cursor's index, so advancing would skip it.
    if (GetCount() == before) m_cursor++;
  }
}

// Sleeping --------------------------------------------------------------------------------------

void EntityTracker::OnFrameUpdate() {
  // Runs with sleeping switched off too, since the queries depend on the stored positions. It
  // comes first so that the sleep test sees this frame's slice.
  RefreshSlice();
  if (!m_sleepEnabled) return;
  UpdateSleep();
}

void EntityTracker::UpdateSleep() {
  // A hero published after the tracker started is taken up at its first frame.
  if (!ZGEOM::GeomOf(m_viewHero)) m_viewHero = ZGEOM::RefOf(FindViewHero());
  auto* hero = dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(m_viewHero));
  ZGEOM* camera = hero ? hero->GetCameraGeom() : nullptr;
  if (!camera) return;
  ZMat3 mat;
  ZVec3 cameraPos{};
  camera->GetWorldMatPos(&mat, &cameraPos);
  const ZVec3 view = mat.r[0];
  const ZTime now = EngineNow();
  // Goes by x order and returns at the first change, so the characters after that one are judged
  // in a later frame. Returning also means that the loop does not go on over the arrays after a
  // message handler has run.
  for (u16 index : m_order) {
    Record& record = m_records[index];
    ZLNKOBJ* character = TrackedCharacter(record.character);
    if (!character) continue;
    if (IsNear(record, character, cameraPos, view)) {
      record.lastNear = now;
      if (!record.awake) return Wake(&record, character);
    } else if (record.awake && ZTimeSub(now, record.lastNear) > SleepDelay) {
      return Sleep(&record, character);
    }
  }
}

bool EntityTracker::IsNear(const Record& record, ZLNKOBJ* character, const ZVec3& camera,
                           const ZVec3& view) const {
  const TeamMember* member = character->GetTeamMember();
  // The exemptions come before the distance: a hero, a character that may not sleep, a dead one
  // and one with an active ragdoll count as near wherever they are, so they stay awake or are
  // woken.
  if (member->GetRole() == HeroRole) return true;
  auto* actor = dynamic_cast<ZLWActor*>(character);
  // Only the game's actors can be put to sleep; they tell whether they may.
  if (!actor || !actor->IsSleepAllowed()) return true;
  if (auto* controlled = dynamic_cast<ZCTRLIKLNKOBJ*>(character); controlled && controlled->IsDead())
    return true;
  if (ZBoneModifyBase* bones = character->GetBoneModifier(); bones && bones->IsRagdollActive()) return true;
  const ZVec3 toward = record.position - camera;
  const float d = toward.Length();
  // The dot product divided by the distance is the cosine, as the view has unit length. A
  // character exactly at the camera counts as straight ahead, which avoids dividing by zero.
  const float facing = d > 0.0f ? Vec3Dot(toward, view) / d : 1.0f;
  const ViewRule& rule = member->GetTeamId() == NeutralTeam ? NeutralRule : OtherRule;
  if (d < rule.nearAlways || (d < rule.nearInFront && facing > rule.inFrontCos)) return true;
  // Beyond the team's distances the draw flag still keeps a character near: at 10000 units it is
  // near with the flag and far without it.
  return d < VisibleReach && NodeHas(character, ZBaseGeom::HasDrawEntry);
}

void EntityTracker::Wake(Record* record, ZLNKOBJ* character) {
  // Copied before the message goes out. Afterwards neither the record nor the character pointer is
  // used; the actor is looked up again by this reference.
  const u32 ref = record->character;
  record->awake = 1;
  character->AddClassCall(EVENT_FRAME, 0);
  ZGEOM* self = GetAttachedGeom();
  character->ReceiveMessage(m_msgWakeUp, 0, self);
  if (auto* actor = dynamic_cast<ZActor*>(ZGEOM::GeomOf(ref))) actor->SetGameFlag(true);
}

void EntityTracker::Sleep(Record* record, ZLNKOBJ* character) {
  const u32 ref = record->character;
  // State and frame calls change before the message, so its handler already finds the character
  // asleep.
  record->awake = 0;
  character->DisableClassCall(EVENT_FRAME);
  character->ReceiveMessage(m_msgHibernate, 0, GetAttachedGeom());
  // The message's handler may have deleted the character.
  if (auto* actor = dynamic_cast<ZActor*>(ZGEOM::GeomOf(ref))) actor->SetGameFlag(false);
}

// Saved state -----------------------------------------------------------------------------------

bool EntityTracker::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(u8(m_sleepEnabled ? 1 : 0));
  writer->Write(m_viewHero);
  writer->Write(s32(GetCount()));
  writer->Write(s32(m_cursor));
  writer->Write(s32(m_perFrame));
  writer->Write(m_margin);
  // Two arrays of equal length share one loop: m_order[i] is the order entry at place i and need
  // not concern record i.
  for (size_t i = 0; i < m_records.size(); i++) {
    const Record& record = m_records[i];
    writer->Write(record.character);
    writer->Write(record.position);
    writer->Write(record.awake);
    writer->Write(s32(record.lastNear));
    writer->Write(record.orderIndex);
    writer->Write(m_order[i]);
  }
  return true;
}

bool EntityTracker::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  u8 sleep = 1;
  u32 hero = 0;
  s32 count = 0, cursor = 0, perFrame = 1;
  float margin = Margin;
  reader->Read(&sleep);
  reader->Read(&hero);
  reader->Read(&count);
  reader->Read(&cursor);
  reader->Read(&perFrame);
  reader->Read(&margin);
  // The count is checked before anything is allocated for it.
  if (reader->HasFailed() || count < 0 || count > MaxRecords) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: EntityTracker: saved record count %d is not within 0 to %d\n",
                                    count, MaxRecords);
    reader->SetFailed();
    return false;
  }
  // Everything is read into local arrays; this class's members change only after all checks have
  // passed.
  std::vector<Record> records(static_cast<size_t>(count));
  std::vector<u16> order(static_cast<size_t>(count));
  std::vector<u8> placed(static_cast<size_t>(count), 0);
  for (size_t i = 0; i < records.size(); i++) {
    Record& record = records[i];
    s32 lastNear = 0;
    u16 entry = 0;
    reader->Read(&record.character);
    reader->Read(&record.position);
    reader->Read(&record.awake);
    reader->Read(&lastNear);
    reader->Read(&record.orderIndex);
    reader->Read(&entry);
    record.lastNear = lastNear;
    // Both indices are bounded here, before the check below uses the entries to index the records.
    if (reader->HasFailed() || record.orderIndex >= count || entry >= count) break;
    order[i] = entry;
  }
  bool valid = !reader->HasFailed() && std::isfinite(margin);
  for (int i = 0; valid && i < count; i++) {
    const u16 entry = order[size_t(i)];
    // Each entry must be new and its record must point back to place i. Together over all places
    // this proves that order and orderIndex are inverse permutations.
    valid = entry < count && !placed[entry] && records[entry].orderIndex == i;
    if (!valid) break;
    placed[entry] = 1;
    const ZVec3& at = records[entry].position;
    // Finite values matter because a NaN compares false with everything and would break the sorted
    // order that LowerBound needs.
    valid = std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) &&
            (i == 0 || records[order[size_t(i - 1)]].position.x <= at.x);
  }
  if (!valid) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: EntityTracker: the saved state is damaged or ends inside its %d records\n", count);
    reader->SetFailed();
    return false;
  }
  m_sleepEnabled = sleep != 0;
  m_viewHero = hero;
  m_records.swap(records);
  m_order.swap(order);
  // A cursor at the count stood past the last record between frames: the next refresh starts over.
  m_cursor = cursor >= 0 && cursor <= count ? cursor : 0;
  // Kept between 1 and the share that Build would choose for this count, so the refresh neither
  // stops nor takes on too many records.
  m_perFrame = std::clamp(perFrame, 1, count / RefreshShare + 1);
  m_margin = margin;
  RegisterInGameData();
  return true;
}
