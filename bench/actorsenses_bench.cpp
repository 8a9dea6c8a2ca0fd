// The characters' senses of each other, each against the plain way of doing the same work:
// - actor collision of 60 actors crowded into a small square (every frame they stand where they
//   stood) against testing every pair and pushing apart the ones that overlap, with the same two
//   line queries a push;
// - one visibility frame of 200 seers watching 200 objects against testing every pair for range,
//   cone and line of sight.
// The room answers line queries with a floor at height 0 and a few walls, the same for both sides.
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/ScriptInterfaces/zgeomif.h"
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
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/zstdlib/zcoliline.h"

namespace {

constexpr int Actors = 60;
// The crowd's coordinates run from 0 to this side, whereas SightSide below is half an extent: the
// sight scene spans -6000 to 6000 on both ground axes.
constexpr float CrowdSide = 400.0f;
constexpr int Seers = 200;
constexpr int Objects = 200;
constexpr float SightSide = 6000.0f;
constexpr int Walls = 8;

// A floor at height 0 and upright walls, as boxes a line enters.
class BenchSenseRoom : public ZROOM {
 public:
  using ZROOM::ZROOM;
  // Tests every box without stopping at the first hit, because each hit shortens the query's
  // hitFraction and a later box may still be nearer. The arguments after the query are ignored, so
  // both sides of a benchmark get the same answer whatever they pass.
  bool CollideQueryWithRenderer(ZColiLine* query, uword, uword, uword, uword, uword) override {
    bool hit = false;
    for (const Box& box : boxes) hit |= Enter(query, box);
    return hit;
  }
  // Axis-aligned; low must not exceed high on any axis, or a line with no movement along that axis
  // could never be inside.
  struct Box {
    ZVec3 low, high;
  };
  std::vector<Box> boxes;

 private:
  // Clips the line against the box's three pairs of faces, keeping the stretch of fractions that
  // lies inside all of them. A line from y 10 with delta y -20 against the floor (-10 to 0) gets 1
  // and 0.5, swapped to 0.5 and 1, so it enters at 0.5, at height 0. The query is written only on
  // a hit.
  bool Enter(ZColiLine* query, const Box& box) {
    float enter = 0.0f, leave = query->hitFraction;
    for (int a = 0; a < 3; ++a) {
      const float start = query->start[a], delta = query->delta[a];
      // Without movement along this axis there is nothing to divide by: the line is either between
      // the two faces all the way or misses the box.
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
    // A box entered no sooner than the nearest hit so far changes nothing. A line starting inside
    // a box has enter 0 and hits at its own start.
    if (enter >= query->hitFraction) return false;
    query->hitFraction = enter;
    query->hitPoint = query->start + query->delta * enter;
    query->hitObject = this;
    return true;
  }
};

class BenchActor : public ZActor {
 public:
  using ZActor::ZActor;
};

}  // namespace

ZGEOM_CLASSINFO(BenchSenseRoom, "ZROOM", 0x107FA1, 0);
ZGEOM_CLASSINFO(BenchActor, "ZActor", 0x2F7FA2, 0);

namespace {

// The engine set-up both benchmarks share: a room as root, a list under it to carry the routine
// being measured, and all geoms made through NewGeom. The store has to be in the database, and the
// database in the system, before the first geom is created.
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
    // The floor's top face is at height 0; it has some thickness so that lines can enter it.
    room->boxes.push_back({{-1e6f, -10.0f, -1e6f}, {1e6f, 0.0f, 1e6f}});
    list = NewGeom("TrackLinkObjects", "ZLIST", room);
    GameData = &m_data;
  }
  ~Scene() {
    GameData = nullptr;
    // Routines come off the list while it still exists; the geoms then go in reverse order of
    // creation, so children are deleted before their parents.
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
  // The name must be that of an event of type T, since the cast is unchecked. The routine is
  // remembered so that the destructor can remove it from the list.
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
  // Each actor takes two nodes, its group and itself; the 8 spare ones cover the room and the
  // list.
  Crowd() : m_scene(2 * Actors + 8) {
    m_routine = m_scene.Routine<ZLIST_ActorCollision>("ActorCollision");
    // A fixed seed gives the engine run and the reference run, which each build their own Crowd,
    // the same starting places.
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
      // The radius is restored along with the place, so nothing a frame does to it carries over to
      // the next.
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
    // A working copy of the places, which Move keeps in step with the actors, so later pairs see
    // the pushes already made.
    std::vector<ZVec3> at(m_actors.size());
    for (size_t i = 0; i < m_actors.size(); ++i) m_actors[i]->GetTransform(&mat, &at[i]);
    for (size_t i = 0; i < at.size(); ++i) {
      for (size_t j = i + 1; j < at.size(); ++j) {
        ZVec3 d = at[j] - at[i];
        // Overlap is judged and resolved on the ground plane only; heights stay as they are.
        d.y = 0.0f;
        const float reach = 2.0f * ZLIST_ActorCollision::FullRadius;
        const float length = d.Length();
        // Two actors on the same spot give no direction to push in and would divide by zero, so
        // they are left alone.
        if (length >= reach || length == 0.0f) continue;
        // Each takes half the overlap. With a reach of 60 and a distance of 40 the factor is 20 *
        // 0.5 / 40 = 0.25, so each moves 10 and they end exactly 60 apart, if both moves are
        // allowed.
        const ZVec3 push = d * ((reach - length) * 0.5f / length);
        Move(i, &at[i], at[i] - push);
        Move(j, &at[j], at[j] + push);
      }
    }
  }

 private:
  void Move(size_t index, ZVec3* at, const ZVec3& to) {
    // The engine routine's own check decides, which gives the reference the same line queries. A
    // refused move leaves both the actor and its copied place untouched.
    if (!m_routine->IsValidMove(m_actors[index], *at, to)) return;
    ZMat3 identity;
    identity.SetIdentity();
    m_actors[index]->SetTransform(identity, to);
    *at = to;
  }

  // Declared first so that it is built before, and destroyed after, the members that point into
  // it.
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
      // Each wall is 800 wide, 40 deep and 300 high, so it rises above the sight lines, which run
      // level at 170. The floor never blocks those.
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
      // Every seer is given every object, 40,000 pairs, all before the timed frames.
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
        // Comparing the dot product with the cone times the distance saves a division, the cone
        // being a cosine. An offset of (300, 0, 400) has length 500 and dot 400, a cosine of 0.8.
        // An object at the eye itself passes, as both sides are 0.
        if (dist > CCheckVisible::DefaultRange || Vec3Dot(d, look) < CCheckVisible::DefaultCone * dist)
          continue;
        ZColiLine line;
        line.start = eye;
        line.delta = d;
        // The line ends at the object, so only a wall in between counts; an unblocked line adds
        // one.
        seen += !m_scene.room->CollideQueryWithRenderer(&line, 0, 16, uword(-1), 1, 1);
      }
    }
    // Keeps the compiler from dropping the loops, whose result is otherwise unused.
    benchmark::DoNotOptimize(seen);
  }

 private:
  Scene m_scene;
  CCheckVisible* m_checker;
  std::vector<ZGEOM*> m_seers;
  std::vector<ZGEOM*> m_objects;
};

void Collision_engine(benchmark::State& state) {
  // Built outside the loop, so the scene's set-up is not timed.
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

BENCHMARK(Collision_engine)->Name("ActorCollision60/engine");
BENCHMARK(Collision_reference)->Name("ActorCollision60/reference");
BENCHMARK(Visibility_engine)->Name("Visibility200x200/engine");
BENCHMARK(Visibility_reference)->Name("Visibility200x200/reference");

int main(int argc, char** argv) {
  // These two stand before any benchmark builds its scene and outlast them all.
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  // The visibility frame is bounded, so its ratio is far below what two decimals show.
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    // The names must match those registered above exactly. A median of 0 prints nothing rather
    // than dividing by it.
    const double reference = reporter.Median("Visibility200x200/reference");
    if (reference > 0.0)
      printf("Visibility200x200 engine / reference = %.6f\n",
             reporter.Median("Visibility200x200/engine") / reference);
  });
}
