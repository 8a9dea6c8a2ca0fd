#include "LWInterfaces/herospawn.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "LWBackground/entitytracker.h"
#include "LWBackground/mp_gamecontroller.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zaimsource.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zrand.h"
#include "engine/zstdlib/zvec3.h"

namespace {

// A random point of a box primitive's horizontal extent; any other object's own position.
ZVec3 DestinationIn(ZGEOM* target, const ZMat3& mat, const ZVec3& pos) {
  auto* box = dynamic_cast<ZBoxPrimitive*>(target);
  if (!box) return pos;
  const ZVec3 half = box->HalfSize();
  const float u1 = EngineRandomUnit();
  const float u2 = EngineRandomUnit();
  const ZVec3 forward{mat.r[0][0], mat.r[0][1], mat.r[0][2]};
  const ZVec3 side{mat.r[2][0], mat.r[2][1], mat.r[2][2]};
  return pos + side * ((u1 - 0.5f) * 2.0f * half.x) + forward * ((u2 - 0.5f) * 2.0f * half.z);
}

// A proper turn of half a circle about the vertical: forward and side axes both reversed, so the
// frame is not mirrored.
void TurnAround(ZMat3* mat) {
  for (int row : {0, 2})
    for (int col = 0; col < 3; ++col) mat->r[row][col] = -mat->r[row][col];
}

// The shuffled order of n indices, drawn as the C library's rand() would.
std::vector<int> ShuffledOrder(int n) {
  std::vector<int> order(size_t(std::max(n, 0)));
  std::iota(order.begin(), order.end(), 0);
  for (int j = 0; j + 1 < n; ++j) std::swap(order[size_t(j)], order[size_t(j + CRand() % (n - j))]);
  return order;
}

ZLIST* ListOf(u32 ref) { return dynamic_cast<ZLIST*>(ZGEOM::GeomOf(ref)); }

}  // namespace

void HeroSpawn::WarnNoTarget() const {
  ZLOG("WARNING: Error in BeamToRef() for %s: Target geom is NULL", m_hero->GetShownName());
}

void HeroSpawn::WarnNoList() const { ZLOG("WARNING: %s has no spawnpoint list", m_hero->GetShownName()); }

void HeroSpawn::BeamToRef(u32 target) {
  ZGEOM* geom = ZGEOM::GeomOf(target);
  if (!geom) {
    WarnNoTarget();
    return;
  }
  PlaceOn(geom, true);
}

void HeroSpawn::PlaceOn(ZGEOM* target, bool turnAround) {
  ZMat3 mat;
  ZVec3 pos{};
  target->GetWorldMatPos(&mat, &pos);
  const ZVec3 destination = DestinationIn(target, mat, pos);
  if (turnAround) TurnAround(&mat);
  m_hero->PlaceAt(mat, destination);
  // The view the player had before the beam would put his camera anywhere, often against a wall
  // behind him at the new place: it turns to look the way he now faces, the camera behind him.
  if (ZAimSource* view = m_hero->GetAimSource()) view->ResetView();
}

void HeroSpawn::BeamToSpawnpoint() {
  ZLIST* own = ListOf(m_hero->GetSpawnPointList());
  if (!own) {
    WarnNoList();
    return;
  }
  for (const Candidate& candidate : Candidates(own))
    if (TryList(candidate.list)) return;
  // An empty own list has no entry to fall back on: the hero stays.
  const int count = own->GetMemberCount();
  if (count <= 0) {
    WarnNoList();
    return;
  }
  ZGEOM* fallback = ZGEOM::GeomOf(own->GetMember(CRand() % count));
  if (!fallback) {
    WarnNoTarget();
    return;
  }
  PlaceOn(fallback, false);
}

std::vector<HeroSpawn::Candidate> HeroSpawn::Candidates(ZLIST* own) const {
  std::vector<Candidate> candidates{{OwnListKey, own}};
  AddBunkerLists(&candidates);
  return candidates;
}

void HeroSpawn::AddBunkerLists(std::vector<Candidate>* candidates) const {
  ZLWGameData* data = ZLWGameData::Get();
  MP_GameController* controller = data ? data->multiplayerController : nullptr;
  REFTAB* bunkers = controller ? controller->GetTeamSpawnList(m_hero->GetTeamId()) : nullptr;
  if (!bunkers) return;
  const ZVec3 heroPosition = WorldPositionOf(m_hero);
  const u16 getPosition = EngineMessageId("Msg_GetBunkerPos");
  const u16 getList = EngineMessageId("Msg_GetSpawnpointList");
  // A bunker's answer may change the table: the references are copied first.
  std::vector<u32> refs;
  for (int i = 0; i < bunkers->GetCount(); ++i) refs.push_back(u32(bunkers->GetAt(i)));
  for (u32 ref : refs) {
    ZGEOM* bunker = ZGEOM::GeomOf(ref);
    if (!bunker) continue;
    ZVec3 position{};
    u32 list = 0;
    {
      ZMsgRecord<ZVec3> record(&position);
      bunker->ReceiveMessage(getPosition, record.Data(), m_hero);
    }
    {
      ZMsgRecord<u32> record(&list);
      if (ZGEOM::GeomOf(ref)) bunker->ReceiveMessage(getList, record.Data(), m_hero);
    }
    ZLIST* spawns = ListOf(list);
    if (!spawns) continue;
    const ZVec3 d = position - heroPosition;
    const float key = d.x * d.x + d.y * d.y + d.z * d.z;
    auto at =
        std::find_if(candidates->begin(), candidates->end(), [&](const Candidate& c) { return c.key > key; });
    candidates->insert(at, {key, spawns});
  }
}

bool HeroSpawn::TryList(ZLIST* list) {
  const int count = list->GetMemberCount();
  std::vector<u32> members;
  for (int i = 0; i < count; ++i) members.push_back(list->GetMember(i));
  for (int index : ShuffledOrder(count)) {
    ZGEOM* point = ZGEOM::GeomOf(members[size_t(index)]);
    if (!point || !IsSafe(point)) continue;
    PlaceOn(point, false);
    ZLWGameData* data = ZLWGameData::Get();
    if (EntityTracker* tracker = data ? data->entityTracker : nullptr) tracker->Refresh(m_hero);
    return true;
  }
  return false;
}

bool HeroSpawn::IsSafe(ZGEOM* point) const {
  ZLWGameData* data = ZLWGameData::Get();
  EntityTracker* tracker = data ? data->entityTracker : nullptr;
  TeamMember* team = m_hero->GetTeam();
  if (!tracker || !team) return true;
  const ZVec3 at = WorldPositionOf(point);
  int iterator = -1;
  if (tracker->FindNearFlat(at, HostileRadius, HostileHeight, &iterator, true, team->GetHostileMask()))
    return false;
  iterator = -1;
  while (ZLNKOBJ* other =
             tracker->FindNearFlat(at, FriendRadius, FriendHeight, &iterator, true, team->GetOwnTeamMask()))
    if (static_cast<ZGEOM*>(other) != m_hero) return false;
  return true;
}
