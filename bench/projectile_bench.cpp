// A frame of 1, 10 and 100 bullets in flight (each launched and flown one frame of 1/16 s, 3,750
// units) over a room of 200 moving boxes, against the same segments cast by the room's
// CollideSegment in a plain loop. The room answers the scene's line query through its own tree, so
// both sides meet the same boxes; the ratio is what the projectile routine adds to the query.
#include <memory>
#include <random>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zgeomprojectile.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/zstdlib/zcoliline.h"

namespace {

constexpr int Boxes = 200;
constexpr float Side = 20000.0f;
constexpr float HalfBox = 60.0f;
constexpr float Velocity = 60000.0f;  // 600 m/s
constexpr ZTime FrameTicks = 64;
// The class of the boxes a bullet stops at.
constexpr u32 SolidClass = ZGEOM_Projectile::SolidClass;

// A box that answers a line by its node's box.
class BenchBox : public ZSTDOBJ {
 public:
  BenchBox(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  bool CollideLine(ZColiLine* query, uword) override {
    float entry = 0.0f;
    if (!GetNode()->SegmentEntersBox(query->start, query->delta, &entry) || entry >= query->hitFraction)
      return false;
    query->hitFraction = entry;
    query->hitPoint = query->start + query->delta * entry;
    query->hitObject = this;
    return true;
  }
};

// The scene's line query through the room's own tree of moving geoms.
class BenchRoom : public ZROOM {
 public:
  using ZROOM::ZROOM;
  bool CollideQueryWithRenderer(ZColiLine* query, uword, uword classMask, uword, uword, uword) override {
    return CollideSegment(query, 0, query->start, query->delta, 0, u32(classMask), 0);
  }
};

}  // namespace

ZGEOM_CLASSINFO(BenchBox, "ZSTDOBJ", 0x207F91, 0);
ZGEOM_CLASSINFO(BenchRoom, "ZROOM", 0x107F92, 0);

namespace {

struct Shot {
  ZVec3 start, aim;
};

class Scene {
 public:
  explicit Scene(int bullets) {
    m_system = std::make_unique<BenchSystem>();
    m_system->ResetInputState();
    m_database = new ZEngineDataBase("bench");
    const u32 nodes = u32(Boxes + bullets + 4);
    m_store =
        new GeomBuffer(nodes * GeomBuffer::NodeStride, 64 * 1024, GeomBuffer::MemberListBytes, 64 * 1024);
    m_database->SetGeomStore(m_store);
    m_system->SetEngine(m_database);
    m_room = static_cast<BenchRoom*>(NewGeom("Yard", "BenchRoom", nullptr));
    m_database->SetRootGroup(m_room);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-Side, Side), unit(-1.0f, 1.0f);
    for (int i = 0; i < Boxes; ++i) {
      ZGEOM* box = NewGeom("Box", "BenchBox", m_room);
      box->GetNode()->SetBox({0, 0, 0}, {HalfBox, HalfBox, HalfBox});
      box->GetNode()->ModifyFlags(SolidClass, 0);
      box->GetNode()->SetDynamic(true);
      box->SetPos({across(random), 0.0f, across(random)});
    }
    m_room->BuildTree();
    for (int i = 0; i < bullets; ++i) {
      ZGEOM* bullet = NewGeom("Bullet", "ZSTDOBJ", m_room);
      auto* projectile = static_cast<ZGEOM_Projectile*>(bullet->CreateEvent("Projectile", 0));
      projectile->SetUpWithoutProperties();
      m_bullets.push_back(projectile);
      ZVec3 start{across(random), 0.0f, across(random)};
      ZVec3 direction{unit(random), 0.0f, unit(random)};
      direction.NormalizeUnlessZero();
      m_shots.push_back({start, start + direction * 100000.0f});
    }
    m_system->Advance(1024);
  }

  ~Scene() {
    for (ZGEOM_Projectile* projectile : m_bullets) projectile->GetAttachedGeom()->RemoveEvent(projectile);
    for (auto it = m_geoms.rbegin(); it != m_geoms.rend(); ++it) (*it)->GetNode()->Delete();
    m_system->SetEngine(nullptr);
  }

  // Every bullet launched from its place: the launch flies the first frame.
  void EngineFrame() {
    m_system->Advance(FrameTicks);
    ZShotRecord shot;
    shot.velocity = Velocity;
    shot.range = 1e9f;
    for (size_t i = 0; i < m_bullets.size(); ++i) {
      m_bullets[i]->GetAttachedGeom()->SetPos(m_shots[i].start);
      shot.aimTarget = m_shots[i].aim;
      m_bullets[i]->Launch(shot);
    }
  }

  // The same segments (a frame's flight from each place) through CollideSegment.
  void ReferenceFrame() {
    const float distance = Velocity * float(FrameTicks) / 1024.0f;
    int hits = 0;
    for (const Shot& shot : m_shots) {
      ZVec3 direction = shot.aim - shot.start;
      direction.NormalizeUnlessZero();
      ZColiLine line;
      line.start = shot.start;
      line.delta = direction * distance;
      hits += m_room->CollideSegment(&line, 0, line.start, line.delta, 0, SolidClass, 0);
    }
    benchmark::DoNotOptimize(hits);
  }

 private:
  ZGEOM* NewGeom(const char* name, const char* className, ZGEOM* parent) {
    ZGEOM* geom =
        m_store->CreateGeomByClassName(name, className, parent ? parent->GetNode() : nullptr, nullptr)
            ->GetOwner();
    geom->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
    m_geoms.push_back(geom);
    return geom;
  }

  std::unique_ptr<BenchSystem> m_system;
  ZEngineDataBase* m_database;
  GeomBuffer* m_store;
  BenchRoom* m_room;
  std::vector<ZGEOM*> m_geoms;
  std::vector<ZGEOM_Projectile*> m_bullets;
  std::vector<Shot> m_shots;
};

template <int Bullets>
void Frame_engine(benchmark::State& state) {
  Scene scene(Bullets);
  for (auto _ : state) scene.EngineFrame();
}

template <int Bullets>
void Frame_reference(benchmark::State& state) {
  Scene scene(Bullets);
  for (auto _ : state) scene.ReferenceFrame();
}

}  // namespace

BENCHMARK(Frame_engine<1>)->Name("Bullets1/engine");
BENCHMARK(Frame_reference<1>)->Name("Bullets1/reference");
BENCHMARK(Frame_engine<10>)->Name("Bullets10/engine");
BENCHMARK(Frame_reference<10>)->Name("Bullets10/reference");
BENCHMARK(Frame_engine<100>)->Name("Bullets100/engine");
BENCHMARK(Frame_reference<100>)->Name("Bullets100/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv);
}
