/*
 * Supplies the surroundings that a cover list needs, without loading a scene from files. Collision
 * is answered from a plain list of boxes, walkability from another, and a routine on each
 * character records what the list tells it. The fixture installs these first, then adds the
 * pathfinder, the level and the floor. A test places its walls, markers and characters next and
 * calls Generate last, which starts the list on the level.
 */
#include "tests/lwbackground/covertestsupport.h"

#include <strings.h>

#include <algorithm>

#include "LWBackground/zlwgamedata.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/drawing/zcollisionbox.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zshape.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/lwbackground/gamedatatestsupport.h"
#include "tools/scenewriter/primbufferwriter.h"

ZGEOM_CLASSINFO(CoverPathfinder, "ZPathfinder3", CoverPathfinder::TypeId, 0);
ZROUT_CLASSINFO(CoverHolder, "CoverHolder", "ZGEOM", 10, EVENT_MESSAGE);

// These are shared by all holders, so messages to several characters land in one log in order of
// arrival. They outlive a test, which is why the fixture's constructor resets them.
std::vector<std::string> CoverHolder::heard;
bool CoverHolder::answers = false;
u32 CoverHolder::listOwner = 0;

namespace {

bool Inside(const ZVec3& point, const ZVec3& low, const ZVec3& high) {
  for (int a = 0; a < 3; ++a) {
    if (point[a] < low[a] || point[a] > high[a]) return false;
  }
  return true;
}

}  // namespace

// Finds the nearest wall along the segment, with t running from 0 at the start to 1 at the end.
// For a drop from y 100 by -200 onto the floor (-20 to 0), y gives 0.6 and 0.5, swapped to enter
// at 0.5 and leave at 0.6, so the hit is at y 0. The caller must set hit->t beforehand, as only a
// smaller value replaces it. The mask is recorded even when the query is then turned down.
bool WallCollision::CollideSegment(ZCollisionBoxHit* hit, int, const ZVec3& start, const ZVec3& delta,
                                   u32 classMask, s32, bool testStatic, bool) {
  masks.push_back(classMask);
  if (!classMask || !testStatic) return false;
  bool found = false;
  for (const Wall& wall : walls) {
    // The slabs: the segment is inside the box between the largest entry and the smallest exit.
    float enter = 0.0f, leave = 1.0f;
    bool misses = false;
    for (int a = 0; a < 3 && !misses; ++a) {
      // A segment that does not move along this axis would divide by zero. Its start alone decides
      // whether it can meet the box.
      if (delta[a] == 0.0f) {
        misses = start[a] < wall.low[a] || start[a] > wall.high[a];
        continue;
      }
      float t0 = (wall.low[a] - start[a]) / delta[a], t1 = (wall.high[a] - start[a]) / delta[a];
      if (t0 > t1) std::swap(t0, t1);
      enter = std::max(enter, t0);
      leave = std::min(leave, t1);
      misses = enter > leave;
    }
    // On a tie the wall added earlier stays. A segment that starts inside a box enters at 0.
    if (misses || enter >= hit->t) continue;
    hit->t = enter;
    hit->point = start + delta * enter;
    hit->node = wall.node;
    found = true;
  }
  return found;
}

// The faces of a blocked box count as blocked, and with no boxes everything is walkable.
bool CoverPathfinder::IsWalkable(const ZVec3& position) {
  return std::none_of(blocked.begin(), blocked.end(),
                      [&](const auto& box) { return Inside(position, box.first, box.second); });
}

// Without a preset point the search fails and the caller's position is left as it was.
bool CoverPathfinder::FindNearestWalkable(ZVec3* position, float, float, float) {
  if (!nearest) return false;
  *position = *nearest;
  return true;
}

int CoverHolder::OnMessage(u16 message, uword data) {
  ZEngineDataBase* database = EngineDataBase();
  const char* name = database ? database->GetMessageName(message) : nullptr;
  if (!name) return 0;
  ZGEOM* geom = GetAttachedGeom();
  const ScriptEventRecord* record = ZMsgRecord<ScriptEventRecord>::From(data);
  if (strcasecmp(name, "CoverNoGood") == 0)
    heard.push_back(std::string(geom->GetShownName()) + ":CoverNoGood");
  if (strcasecmp(name, "RenewCover") != 0) return 0;
  // The spot's index is the second word of the record; -1 is logged when the message came without
  // data.
  const s32 index = record ? s32(record->words[1]) : -1;
  heard.push_back(std::string(geom->GetShownName()) + ":RenewCover:" + std::to_string(index));
  // The answer goes to the list's geom with the character's own reference and the same index,
  // which asks to keep that spot.
  if (answers) {
    ZScriptEventSender("Msg_TakeCover", {ZGEOM::RefOf(geom), index}, ZScriptEventSender::Name::Own)
        .SendTo(ZGEOM::GeomOf(listOwner), geom);
  }
  return 0;
}

CoverTest::CoverTest(u32 nodes, u32 objectBytes) : GeomTest(nodes, objectBytes) {
  renderer->SetPrimControl(prims);
  system->InstallRenderer(renderer);
  PrimBufferWriter().Install(renderer, 0x10000);
  renderer->SetCollisionObject(collision);
  ZLWGameData::Create();
  CoverHolder::heard.clear();
  CoverHolder::answers = false;
  pathfinder = static_cast<CoverPathfinder*>(Add("Pathfinder", "CoverPathfinder"));
  level = Add("Level", "ZSTDOBJ");
  CoverHolder::listOwner = Ref(level);
  Wall({-10000.0f, -20.0f, -10000.0f}, {10000.0f, 0.0f, 10000.0f});  // the floor
  system->SetEngineTime(10 * 1024);
}

// Team records are detached while the characters still exist, since the characters hold plain
// pointers to them. The geoms go before the game data and the renderer.
CoverTest::~CoverTest() {
  database->GetSceneCom()->SetLongTyped("VanguardGround", 0, COMTYPE_LONG);
  // The test's records go with the test, not with their characters.
  for (auto& [ref, member] : m_teams) {
    if (auto* character = dynamic_cast<ZLNKOBJ*>(ZGEOM::GeomOf(ref)))
      if (character->GetTeamMember() == member.get()) character->SetTeamMember(nullptr);
  }
  DeleteGeoms();
  ZLWGameData::Destroy();
  system->InstallRenderer(nullptr);
  delete renderer;
}

// The geom only provides the node that a hit reports. The extent lives in the collision list, so
// moving the geom does not move the wall.
ZGEOM* CoverTest::Wall(const ZVec3& low, const ZVec3& high) {
  ZGEOM* wall = Add("Wall", "ZSTDOBJ");
  collision->walls.push_back({wall->GetNode(), low, high});
  return wall;
}

// The base is the middle of the underside: with half.y 50 and base y 0 the centre lies at 50.
ZGEOM* CoverTest::Box(const char* name, const ZVec3& base, const ZVec3& half, const ZMat3* turn,
                      ZGEOM* parent) {
  ZGEOM* box = Add(name, "ZSTDOBJ", parent);
  ZMat3 mat;
  mat.SetIdentity();
  box->SetMatPos(turn ? *turn : mat, base + ZVec3{0.0f, half.y, 0.0f});
  box->GetNode()->SetBox({0.0f, 0.0f, 0.0f}, half);
  return box;
}

ZGEOM* CoverTest::Arrow(const char* name, const ZVec3& at, const ZVec3& direction) {
  ZGEOM* arrow = Add(name, "ZSTDOBJ");
  ZMat3 mat;
  Mat3FromDirection(mat, &direction, nullptr);
  arrow->SetMatPos(mat, at);
  return arrow;
}

ZGEOM* CoverTest::Spline(const char* name, std::initializer_list<ZVec3> points) {
  std::vector<ZVec3> at(points);
  std::vector<ZShapeKey> keys(at.size());
  for (size_t i = 0; i < at.size(); ++i) {
    // Control points at a third and two thirds of the way keep each piece straight: from 0 to 30
    // they lie at 10 and 20. The last point has no successor, so its controls fall on the point
    // itself.
    ZVec3 third = ((i + 1 < at.size() ? at[i + 1] : at[i]) - at[i]) * (1.0f / 3.0f);
    keys[i] = {at[i], at[i] + third, at[i] + third * 2.0f};
  }
  auto* shape = static_cast<ZSHAPE*>(Add(name, "ZSHAPE"));
  shape->GetNode()->SetPrimitive(AppendShape(prims, keys.data(), int(keys.size())));
  DBLKWriter properties(nullptr, 0);
  properties.WriteGroup();
  DBLK block(properties.GetBlock());
  shape->ReadProperties(&block);
  EngineFree(properties.GetBlock());
  return shape;
}

ZGEOM* CoverTest::Character(const char* name, const ZVec3& at) {
  ZGEOM* character = Add(name, "SquadActor");
  character->SetPos(at);
  character->CreateEvent("CoverHolder", -1);
  return character;
}

// Creating the routine is not enough; the init event makes the spots, so markers have to be in
// place before this call.
LWCoverList* CoverTest::Generate() {
  list = static_cast<LWCoverList*>(level->CreateEvent("ZGEOM_LWCoverList", -1));
  list->CallTimed(EVENT_INIT, 0, 0);
  return list;
}

void CoverTest::SetPlayer(ZGEOM* player) {
  database->GetSceneCom()->SetLongTyped("VanguardGround", s32(Ref(player)), COMTYPE_REF);
}

void CoverTest::SetTeam(ZGEOM* character, s32 team) {
  auto* linked = dynamic_cast<ZLNKOBJ*>(character);
  ASSERT_NE(linked, nullptr);
  if (TeamMember* member = linked->GetTeamMember()) return member->SetTeam(team);
  // The records are held by pointer, so the address given to a character stays valid when the
  // vector grows.
  m_teams.emplace_back(Ref(character), std::make_unique<TeamMember>(linked, team));
  linked->SetTeamMember(m_teams.back().second.get());
}

// Needs Generate to have run, as it reads the list set there.
std::vector<ZVec3> CoverTest::SpotPositions() const {
  std::vector<ZVec3> positions;
  for (const CoverSpot& spot : list->GetSpots()) positions.push_back(spot.position);
  return positions;
}
