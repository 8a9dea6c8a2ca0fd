// The actors, each against the plain way of doing the same work:
// - one frame of 16, 64 and 256 actors walking long zigzag paths, in view and out of view, against
//   the plain walk: moving the same points along the same polylines at the same speeds, placing the
//   actors there facing along their segments, and advancing and posing their walk cycles;
// - actor collision of 60 actors crowded into a small square (every frame they stand where they
//   stood) against testing every pair and pushing apart the ones that overlap, with the same two
//   line queries a push;
// - one visibility frame of 200 seers watching 200 objects against testing every pair for range,
//   cone and line of sight.
// The room answers line queries with a floor at height 0 and a few walls, the same for both sides.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/drawing/zmovetyperecord.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/eventsbase/actorcollision.h"
#include "engine/eventsbase/checkvisible.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zcoliline.h"

namespace {

constexpr int Actors = 60;
constexpr float CrowdSide = 400.0f;
constexpr int Seers = 200;
constexpr int Objects = 200;
constexpr float SightSide = 6000.0f;
constexpr int Walls = 8;

// A floor at height 0 and upright walls, as boxes a line enters.
class BenchSenseRoom : public ZROOM {
 public:
  using ZROOM::ZROOM;
  bool CollideQueryWithRenderer(ZColiLine* query, uword, uword, uword, uword, uword) override {
    bool hit = false;
    for (const Box& box : boxes) hit |= Enter(query, box);
    return hit;
  }
  struct Box {
    ZVec3 low, high;
  };
  std::vector<Box> boxes;

 private:
  bool Enter(ZColiLine* query, const Box& box) {
    float enter = 0.0f, leave = query->hitFraction;
    for (int a = 0; a < 3; ++a) {
      const float start = query->start[a], delta = query->delta[a];
      if (delta == 0.0f) {
        if (start < box.low[a] || start > box.high[a]) return false;
        continue;
      }
      float t0 = (box.low[a] - start) / delta, t1 = (box.high[a] - start) / delta;
      if (t0 > t1) std::swap(t0, t1);
      enter = std::max(enter, t0);
      leave = std::min(leave, t1);
      if (enter > leave) return false;
    }
    if (enter >= query->hitFraction) return false;
    query->hitFraction = enter;
    query->hitPoint = query->start + query->delta * enter;
    query->hitObject = this;
    return true;
  }
};

// A walk cycle of 30 frames at 30 a second, 100 units long; the actor's move types name it 1.
struct WalkCycle {
  WalkCycle() {
    const float travel[3] = {0.0f, 0.0f, 100.0f};
    memcpy(bytes + ZAnimRecord::WordsAt, travel, sizeof travel);
    const s32 words[] = {0, 29, 0, 30};
    memcpy(bytes + ZAnimRecord::FirstFrameAt, &words[0], 4);
    memcpy(bytes + ZAnimRecord::LastFrameAt, &words[1], 4);
    memcpy(bytes + ZAnimRecord::FramesPerSecondAt, &words[3], 4);
  }
  alignas(4) u8 bytes[ZAnimRecord::Size] = {};
};
WalkCycle g_walkCycle;

class BenchActor : public ZActor {
 public:
  using ZActor::ZActor;
  const ZAnimRecord* OffsetToAnim(s32 offset) override {
    return offset == 1 ? reinterpret_cast<const ZAnimRecord*>(g_walkCycle.bytes) : nullptr;
  }
};

}  // namespace

ZGEOM_CLASSINFO(BenchSenseRoom, "ZROOM", 0x107FA1, 0);
ZGEOM_CLASSINFO(BenchActor, "ZActor", 0x2F7FA2, 0);

namespace {

class Scene {
 public:
  explicit Scene(u32 nodes) {
    m_system = std::make_unique<BenchSystem>();
    m_system->ResetInputState();
    m_system->InstallRenderer(nullptr, 1.0f / 30.0f);
    m_database = new ZEngineDataBase("bench");
    m_store =
        new GeomBuffer(nodes * GeomBuffer::NodeStride, 32u << 20, GeomBuffer::MemberListBytes, 64 * 1024);
    m_database->SetGeomStore(m_store);
    m_system->SetEngine(m_database);
    room = static_cast<BenchSenseRoom*>(NewGeom("Yard", "BenchSenseRoom", nullptr));
    m_database->SetRootGroup(room);
    room->boxes.push_back({{-1e6f, -10.0f, -1e6f}, {1e6f, 0.0f, 1e6f}});
    list = NewGeom("TrackLinkObjects", "ZLIST", room);
    GameData = &m_data;
  }
  ~Scene() {
    GameData = nullptr;
    for (ZEventBase* routine : m_routines) list->RemoveEvent(routine);
    for (auto it = m_geoms.rbegin(); it != m_geoms.rend(); ++it) (*it)->GetNode()->Delete();
    m_system->SetEngine(nullptr);
  }

  ZGEOM* NewGeom(const char* name, const char* className, ZGEOM* parent) {
    ZGEOM* geom =
        m_store->CreateGeomByClassName(name, className, parent ? parent->GetNode() : nullptr, nullptr)
            ->GetOwner();
    geom->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
    m_geoms.push_back(geom);
    return geom;
  }
  template <class T>
  T* Routine(const char* name) {
    auto* routine = static_cast<T*>(list->CreateEvent(name, 0));
    routine->SetUpWithoutProperties();
    m_routines.push_back(routine);
    return routine;
  }
  BenchSystem& System() { return *m_system; }

  BenchSenseRoom* room;
  ZGEOM* list;
  ZGameData m_data;

 private:
  std::unique_ptr<BenchSystem> m_system;
  ZEngineDataBase* m_database;
  GeomBuffer* m_store;
  std::vector<ZGEOM*> m_geoms;
  std::vector<ZEventBase*> m_routines;
};

// Actor collision --------------------------------------------------------------------------------------

class Crowd {
 public:
  Crowd() : m_scene(2 * Actors + 8) {
    m_routine = m_scene.Routine<ZLIST_ActorCollision>("ActorCollision");
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(0.0f, CrowdSide);
    ZMat3 identity;
    identity.SetIdentity();
    for (int i = 0; i < Actors; ++i) {
      // Under a group of its own, which carries its placement; it enters the actor list as it is made.
      ZGEOM* group = m_scene.NewGeom("Character", "ZGROUP", m_scene.room);
      auto* actor = static_cast<ZActor*>(m_scene.NewGeom("Actor", "BenchActor", group));
      actor->GetNode()->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
      m_actors.push_back(actor);
      m_start.push_back({across(random), 0.0f, across(random)});
      actor->SetTransform(identity, m_start.back());
    }
  }

  // Every frame starts from the same crowd.
  void Reset() {
    ZMat3 identity;
    identity.SetIdentity();
    for (size_t i = 0; i < m_actors.size(); ++i) {
      m_actors[i]->SetTransform(identity, m_start[i]);
      m_actors[i]->SetCollisionRadius(ZLIST_ActorCollision::FullRadius);
    }
  }
  void EngineFrame() {
    Reset();
    m_routine->FrameUpdate();
  }
  // Every pair tested, the overlapping ones pushed apart by halves where the line queries allow.
  void ReferenceFrame() {
    Reset();
    ZMat3 mat;
    std::vector<ZVec3> at(m_actors.size());
    for (size_t i = 0; i < m_actors.size(); ++i) m_actors[i]->GetTransform(&mat, &at[i]);
    for (size_t i = 0; i < at.size(); ++i) {
      for (size_t j = i + 1; j < at.size(); ++j) {
        ZVec3 d = at[j] - at[i];
        d.y = 0.0f;
        const float reach = 2.0f * ZLIST_ActorCollision::FullRadius;
        const float length = d.Length();
        if (length >= reach || length == 0.0f) continue;
        const ZVec3 push = d * ((reach - length) * 0.5f / length);
        Move(i, &at[i], at[i] - push);
        Move(j, &at[j], at[j] + push);
      }
    }
  }

 private:
  void Move(size_t index, ZVec3* at, const ZVec3& to) {
    if (!m_routine->IsValidMove(m_actors[index], *at, to)) return;
    ZMat3 identity;
    identity.SetIdentity();
    m_actors[index]->SetTransform(identity, to);
    *at = to;
  }

  Scene m_scene;
  ZLIST_ActorCollision* m_routine;
  std::vector<ZActor*> m_actors;
  std::vector<ZVec3> m_start;
};

// Visibility ----------------------------------------------------------------------------------------

class Sight {
 public:
  Sight() : m_scene(Seers + Objects + Walls + 8) {
    m_checker = m_scene.Routine<CCheckVisible>("CheckVisible");
    m_checker->CallTimed(EVENT_INIT, 0, 0);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> across(-SightSide, SightSide);
    for (int i = 0; i < Walls; ++i) {
      const ZVec3 centre{across(random), 0.0f, across(random)};
      m_scene.room->boxes.push_back({centre - ZVec3{400, 0, 20}, centre + ZVec3{400, 300, 20}});
    }
    ZMat3 identity;
    identity.SetIdentity();
    auto place = [&](const char* name) {
      ZGEOM* geom = m_scene.NewGeom(name, "ZSTDOBJ", m_scene.room);
      geom->SetRootTM(identity, {across(random), 170.0f, across(random)});
      return geom;
    };
    for (int i = 0; i < Objects; ++i) m_objects.push_back(place("Object"));
    for (int i = 0; i < Seers; ++i) m_seers.push_back(place("Seer"));
    const u16 add = EngineMessageId("Msg_SeerObjectAdd");
    for (ZGEOM* seer : m_seers) {
      for (ZGEOM* object : m_objects) {
        ScriptMessageRecord record;
        record.words[0] = ZGEOM::RefOf(seer);
        record.words[1] = ZGEOM::RefOf(object);
        ZMsgRecord<ScriptMessageRecord> sent(&record);
        m_checker->OnMessage(add, sent.Data());
      }
    }
  }

  void EngineFrame() {
    m_scene.System().Advance(20);
    m_checker->OnFrameUpdate();
  }
  // Range, cone and a line of sight for every pair.
  void ReferenceFrame() {
    int seen = 0;
    for (ZGEOM* seer : m_seers) {
      const ZVec3 eye = seer->LocalToWorldPoint({});
      const ZVec3 look = seer->LocalToWorldDir({0, 0, 1});
      for (ZGEOM* object : m_objects) {
        const ZVec3 d = object->LocalToWorldPoint({}) - eye;
        const float dist = d.Length();
        if (dist > CCheckVisible::DefaultRange || Vec3Dot(d, look) < CCheckVisible::DefaultCone * dist)
          continue;
        ZColiLine line;
        line.start = eye;
        line.delta = d;
        seen += !m_scene.room->CollideQueryWithRenderer(&line, 0, 16, uword(-1), 1, 1);
      }
    }
    benchmark::DoNotOptimize(seen);
  }

 private:
  Scene m_scene;
  CCheckVisible* m_checker;
  std::vector<ZGEOM*> m_seers;
  std::vector<ZGEOM*> m_objects;
};

// Walking ---------------------------------------------------------------------------------------------

constexpr int PathVertices = 400;
constexpr s32 WalkFrameTicks = 34;  // about 1/30 s

// A zigzag of PathVertices vertices starting at the point.
ZPfPath* Zigzag(const ZVec3& start) {
  ZPfPath* path = ZPfPath::Create(PathVertices);
  for (int i = 0; i < PathVertices; ++i) {
    const ZVec3 at = start + ZVec3{(i & 1) ? 60.0f : 0.0f, 0.0f, float(i) * 80.0f};
    const float length =
        i ? path->vertices[i - 1].length + (at - path->vertices[i - 1].position).Length() : 0.0f;
    path->vertices[i] = {length, at};
  }
  path->totalLength = path->vertices[PathVertices - 1].length;
  return path;
}

class Walkers {
 public:
  Walkers(int count, bool inView) : m_scene(u32(2 * count + 8)) {
    m_walk.moveType = ZActor::MOVE_WALK;
    m_walk.columns[8] = {1, 0};
    ZMat3 identity;
    identity.SetIdentity();
    for (int i = 0; i < count; ++i) {
      ZGEOM* group = m_scene.NewGeom("Character", "ZGROUP", m_scene.room);
      auto* actor = static_cast<BenchActor*>(m_scene.NewGeom("Actor", "BenchActor", group));
      actor->SetMoveTypeEntry(&m_walk);
      actor->PreInit();
      actor->PostInit();
      m_starts.push_back({float(i) * 200.0f, 0.0f, 0.0f});
      actor->SetTransform(identity, m_starts.back());
      actor->SetSpeedFactor(1.0f);
      actor->FollowPath(Zigzag(m_starts.back()), false);
      // Out of view the actor takes every other frame, as the update thins it.
      if (!inView) actor->ReceiveMessage(EngineMessageId("CAM_LEAVECAMERA"), 0, nullptr);
      m_actors.push_back(actor);
      m_paths.push_back(Zigzag(m_starts.back()));
      m_distances.push_back(0.0f);
      m_phases.push_back(0.0f);
    }
  }
  ~Walkers() {
    for (ZPfPath* path : m_paths) ZPfPath::Release(path);
  }

  void EngineFrame() {
    Advance();
    for (size_t i = 0; i < m_actors.size(); ++i) {
      BenchActor* actor = m_actors[i];
      actor->FrameUpdate();
      // A walk at its end starts again.
      if (!actor->IsFollowing()) actor->FollowPath(Zigzag(m_starts[i]), false);
    }
  }
  // The plain walk: the same points moved along the same polylines at the actors' speed, each actor
  // placed there facing along its segment, and its walk cycle advanced and posed.
  void ReferenceFrame() {
    Advance();
    const float dt = float(WalkFrameTicks) / 1024.0f;
    const float step = m_actors.empty() ? 0.0f : m_actors[0]->GetForwardSpeed() * dt;
    const ZAnimRecord* cycle = reinterpret_cast<const ZAnimRecord*>(g_walkCycle.bytes);
    const float cycleSeconds =
        float(cycle->LastFrame() + 1 - cycle->FirstFrame()) / float(cycle->FramesPerSecond());
    for (size_t i = 0; i < m_actors.size(); ++i) {
      ZPfPath* path = m_paths[i];
      m_distances[i] += step;
      if (m_distances[i] > path->totalLength) m_distances[i] = 0.0f;
      // The segment's level unit direction is the frame's z axis; its quarter turn, the x axis.
      const ZVec3 way = path->SegmentDirection(path->FindSegment(m_distances[i]));
      ZMat3 facing;
      facing.ZAxis() = way;
      facing.XAxis() = {way.z, 0.0f, -way.x};
      facing.YAxis() = Vec3Cross(way, facing.XAxis());
      m_actors[i]->SetTransform(facing, path->PointAt(m_distances[i]));
      m_phases[i] += dt / cycleSeconds;
      m_phases[i] -= std::floor(m_phases[i]);
      m_actors[i]->AddPoseFrame(cycle, m_phases[i], 0.0f, false, nullptr);
    }
  }

 private:
  void Advance() {
    m_clock += WalkFrameTicks;
    m_scene.System().SetClock(m_clock);
  }

  Scene m_scene;
  ZMoveTypeRecord m_walk{};
  std::vector<BenchActor*> m_actors;
  std::vector<ZVec3> m_starts;
  std::vector<ZPfPath*> m_paths;
  std::vector<float> m_distances;
  std::vector<float> m_phases;
  s32 m_clock = 1024;
};

template <int Count, bool InView>
void Walk_engine(benchmark::State& state) {
  Walkers walkers(Count, InView);
  for (auto _ : state) walkers.EngineFrame();
}
template <int Count, bool InView>
void Walk_reference(benchmark::State& state) {
  Walkers walkers(Count, InView);
  for (auto _ : state) walkers.ReferenceFrame();
}

void Collision_engine(benchmark::State& state) {
  Crowd crowd;
  for (auto _ : state) crowd.EngineFrame();
}
void Collision_reference(benchmark::State& state) {
  Crowd crowd;
  for (auto _ : state) crowd.ReferenceFrame();
}
void Visibility_engine(benchmark::State& state) {
  Sight sight;
  for (auto _ : state) sight.EngineFrame();
}
void Visibility_reference(benchmark::State& state) {
  Sight sight;
  for (auto _ : state) sight.ReferenceFrame();
}

}  // namespace

BENCHMARK(Walk_engine<16, true>)->Name("WalkInView16/engine");
BENCHMARK(Walk_reference<16, true>)->Name("WalkInView16/reference");
BENCHMARK(Walk_engine<64, true>)->Name("WalkInView64/engine");
BENCHMARK(Walk_reference<64, true>)->Name("WalkInView64/reference");
BENCHMARK(Walk_engine<256, true>)->Name("WalkInView256/engine");
BENCHMARK(Walk_reference<256, true>)->Name("WalkInView256/reference");
BENCHMARK(Walk_engine<16, false>)->Name("WalkOutOfView16/engine");
BENCHMARK(Walk_reference<16, false>)->Name("WalkOutOfView16/reference");
BENCHMARK(Walk_engine<64, false>)->Name("WalkOutOfView64/engine");
BENCHMARK(Walk_reference<64, false>)->Name("WalkOutOfView64/reference");
BENCHMARK(Walk_engine<256, false>)->Name("WalkOutOfView256/engine");
BENCHMARK(Walk_reference<256, false>)->Name("WalkOutOfView256/reference");
BENCHMARK(Collision_engine)->Name("ActorCollision60/engine");
BENCHMARK(Collision_reference)->Name("ActorCollision60/reference");
BENCHMARK(Visibility_engine)->Name("Visibility200x200/engine");
BENCHMARK(Visibility_reference)->Name("Visibility200x200/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    // The visibility frame is bounded, so its ratio is far below what two decimals show.
    const double reference = reporter.Median("Visibility200x200/reference");
    if (reference > 0.0)
      printf("Visibility200x200 engine / reference = %.6f\n",
             reporter.Median("Visibility200x200/engine") / reference);
    // How a walking frame grows with the number of actors: the time per actor at 64 and 256 over
    // the time per actor at 16.
    for (const char* view : {"WalkInView", "WalkOutOfView"}) {
      const double at16 = reporter.Median(std::string(view) + "16/engine") / 16.0;
      if (at16 <= 0.0) continue;
      printf("%s per-actor time at 64 / at 16 = %.2f, at 256 / at 16 = %.2f\n", view,
             reporter.Median(std::string(view) + "64/engine") / 64.0 / at16,
             reporter.Median(std::string(view) + "256/engine") / 256.0 / at16);
    }
  });
}
