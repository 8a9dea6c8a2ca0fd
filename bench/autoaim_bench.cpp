// The aiming helper's weapon target with auto aim (GetAimTargetPos: the search over the game data's
// character registry, each candidate's team, range, cone and line-of-sight test, the best angle and
// its pelvis) over 10, 100 and 256 characters, against a plain loop over an array of the same
// characters' points doing the same team, range and angle tests and the same line queries through
// the same room. Half the characters are hostile, some stand outside the cone and a few behind a
// wall. The ratio is what the registry walk, the character look-ups and the bone transforms add.
#include <cmath>
#include <memory>
#include <vector>

#include "LWBackground/teammember.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactorrecord.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/zstdlib/zcoliline.h"

namespace {

constexpr u32 HostileToEnemies = 0x02;  // the player's side is hostile to team 1
constexpr u32 RegistryFlag = 0x1000;
constexpr float Range = 3000.0f;
constexpr float Cone = 0.31415927f;  // the default auto-aim angle
// Walls stand across the view this far ahead and this wide (from the view's axis outward).
constexpr float WallAhead = 700.0f, WallFrom = 120.0f, WallTo = 160.0f;

// A character whose head and pelvis are its bone 0, which stands at its origin.
class BenchActor : public ZLWActor {
 public:
  using ZLWActor::ZLWActor;
  int GetHeadBone() override { return 0; }
  int GetPelvisBone() override { return 0; }
  void GetBonePosition(int, ZVec3* pos) override { *pos = {}; }
};

// The scene's line query: two walls across the view, left and right of its axis.
class BenchRoom : public ZROOM {
 public:
  using ZROOM::ZROOM;
  bool CollideQueryWithRenderer(ZColiLine* query, uword, uword, uword, uword, uword) override {
    return Blocked(query->start, query->delta);
  }
  static bool Blocked(const ZVec3& start, const ZVec3& delta) {
    if (delta.z == 0.0f) return false;
    const float t = (WallAhead - start.z) / delta.z;
    if (t < 0.0f || t > 1.0f) return false;
    const float x = std::fabs(start.x + delta.x * t);
    return x >= WallFrom && x <= WallTo;
  }
};

// The helper on no hero: the view from the origin along +z, the player's side's hostile mask.
class BenchHelper : public ZCamHelper {
 protected:
  u32 HeroHostileMask() override { return HostileToEnemies; }
};

}  // namespace

ZGEOM_CLASSINFO(BenchActor, "ZLWActor", 0x2F7FA1, 0);
ZGEOM_CLASSINFO(BenchRoom, "ZROOM", 0x107FA2, 0);

namespace {

// What the reference loop knows of a character.
struct Point {
  ZVec3 head, chest, pelvis;
  s32 team;
};

class Crowd {
 public:
  explicit Crowd(int count) {
    m_system = std::make_unique<BenchSystem>();
    m_database = new ZEngineDataBase("bench");
    const u32 nodes = u32(count + 4);
    m_store =
        new GeomBuffer(nodes * GeomBuffer::NodeStride, 64 * 1024, GeomBuffer::MemberListBytes, 64 * 1024);
    m_database->SetGeomStore(m_store);
    m_system->SetEngine(m_database);
    ZLWGameData::Create();
    m_room = static_cast<BenchRoom*>(NewGeom("Yard", "BenchRoom"));
    m_database->SetRootGroup(m_room);
    for (int i = 0; i < count; i++) AddCharacter(i);
  }
  ~Crowd() {
    for (auto it = m_geoms.rbegin(); it != m_geoms.rend(); ++it) (*it)->GetNode()->Delete();
    ZLWGameData::Destroy();
    m_system->SetEngine(nullptr);
  }

  ZVec3 Engine() {
    ZVec3 target{};
    m_helper.GetAimTargetPos(&target);
    return target;
  }

  // The same tests in a plain loop over the points: team, range, cone and sight, the best angle.
  ZVec3 Reference() const {
    const ZVec3 aim{0.0f, 0.0f, Range + DefaultCameraDistance()};
    float best = 1e38f;
    const Point* chosen = nullptr;
    for (const Point& point : m_points) {
      if (!(TeamMember::TeamBit(point.team) & HostileToEnemies)) continue;
      if (point.head.LengthSq() > Range * Range) continue;
      if (Vec3Angle(point.head, aim) > Cone) continue;
      ZColiLine line;
      line.start = {};
      line.delta = point.head;
      if (m_room->CollideQueryWithRenderer(&line, 0, 16, 0x200000, 1, 0)) continue;
      const float angle = Vec3Angle(point.chest, aim);
      if (angle < best) best = angle, chosen = &point;
    }
    return chosen ? chosen->pelvis : aim;
  }

 private:
  static float DefaultCameraDistance() { return ZCamHelper::DefaultCameraDistance; }

  // Characters fan out ahead: every other one hostile, the outer ones outside the cone, those
  // between the walls' edges behind a wall.
  void AddCharacter(int i) {
    const float ahead = 900.0f + float((i * 37) % 1800);
    const float side = float((i * 53) % 1200) - 600.0f;
    const ZVec3 position{side, 0.0f, ahead};
    const s32 team = i % 2 ? 0 : 1;
    auto* actor = static_cast<BenchActor*>(NewGeom("Character", "BenchActor"));
    actor->SetPos(position);
    delete actor->GetTeamMember();
    actor->SetTeamMember(new TeamMember(actor, team));
    actor->GetNode()->ModifyFlags(RegistryFlag, 0);
    // The registry entry as a targetable actor's (these actors stand in no group of their own).
    auto record = std::make_unique<ZActorRecord>();
    record->ref = s32(i + 1);
    record->owner = actor;
    ZLWGameData::Get()->AddActorRecord(record.get());
    m_records.push_back(std::move(record));
    m_points.push_back(
        {position + ZVec3{0.0f, 10.0f, 0.0f}, position + ZVec3{0.0f, 150.0f, 0.0f}, position, team});
  }

  // A geom on a node of its own (the node argument names the node to build on, not a parent).
  ZGEOM* NewGeom(const char* name, const char* className) {
    ZGEOM* geom = m_store->CreateGeomByClassName(name, className, nullptr, nullptr)->GetOwner();
    geom->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
    m_geoms.push_back(geom);
    return geom;
  }

  std::unique_ptr<BenchSystem> m_system;
  ZEngineDataBase* m_database;
  GeomBuffer* m_store;
  BenchRoom* m_room;
  std::vector<ZGEOM*> m_geoms;
  std::vector<Point> m_points;
  std::vector<std::unique_ptr<ZActorRecord>> m_records;
  BenchHelper m_helper;
};

template <int Count>
void AutoAim_engine(benchmark::State& state) {
  Crowd crowd(Count);
  if (Vec3Distance(crowd.Engine(), crowd.Reference()) > 1e-2f)
    state.SkipWithError("the two sides chose apart");
  for (auto _ : state) benchmark::DoNotOptimize(crowd.Engine());
}

template <int Count>
void AutoAim_reference(benchmark::State& state) {
  Crowd crowd(Count);
  for (auto _ : state) benchmark::DoNotOptimize(crowd.Reference());
}

}  // namespace

BENCHMARK(AutoAim_engine<10>)->Name("AutoAim10/engine");
BENCHMARK(AutoAim_reference<10>)->Name("AutoAim10/reference");
BENCHMARK(AutoAim_engine<100>)->Name("AutoAim100/engine");
BENCHMARK(AutoAim_reference<100>)->Name("AutoAim100/reference");
BENCHMARK(AutoAim_engine<256>)->Name("AutoAim256/engine");
BENCHMARK(AutoAim_reference<256>)->Name("AutoAim256/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv);
}
