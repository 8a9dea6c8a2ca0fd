// Steps of awake rigid bodies over a floor: the default back-end, which gathers the strips around
// each body into its buffer every step and casts its rays against them, against the collision-cache
// back-end ("OldCode"), which keeps the triangles around each body across steps. Four cases: 100 box
// bodies (8 vertices) and 20 mesh bodies (200 vertices), each over a floor of 2 and of 2,000
// triangles. The bodies fall onto the floor and then rest on it, woken again whenever they fall
// asleep, so most steps are resting contacts. The counters give steps per second.
//
// The strip casts and the cache take opposite windings as the front of a triangle, so each back-end
// is given the floor facing up in its own convention (the same floor mirrored in z).
#include <cmath>
#include <memory>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zstripcolitreecompiled.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/dynamics/crigidbody.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

constexpr float Step = 0.02f;
constexpr float FloorHalf = 1000.0f;
constexpr u32 MaxStripVertices = 17;
constexpr u32 MeshPrimitive = 1;

// A floor of triangle strips in world space, handed out as the scene's collision object does: the
// strips whose bounds meet the box, in the box's frame. Mesh primitives answer with a point cloud.
class FloorCollision : public ZCollisionBase {
 public:
  FloorCollision(int triangles, u32 floorNode, bool mirrored) : m_node(floorNode) {
    // Rows of strips across the floor, each strip 15 triangles (17 vertices) or what is left.
    int cells = int(std::ceil(std::sqrt(double(triangles) / 2.0)));
    float size = 2.0f * FloorHalf / float(cells);
    int left = triangles;
    for (int row = 0; row < cells && left > 0; ++row) {
      float z0 = -FloorHalf + size * float(row), z1 = z0 + size;
      for (int column = 0; column < cells && left > 0;) {
        std::vector<ZVec3> strip;
        while (column < cells && strip.size() + 2 <= MaxStripVertices && left > 0) {
          float x = -FloorHalf + size * float(column);
          if (strip.empty()) strip.push_back({x, 0, z0});
          strip.push_back({x, 0, z1});
          strip.push_back({x + size, 0, z0});
          left -= strip.size() > 3 ? 2 : 1;
          ++column;
        }
        if (mirrored) {
          for (ZVec3& v : strip) v.z = -v.z;
        }
        m_strips.push_back(strip);
      }
    }
  }

  bool GatherStripsInBox(s32* count, void* buffer, u32 bytes, const ZMat3& orientation, const ZVec3& centre,
                         const ZVec3& halfSizes, u32, int) override {
    ZVec3 reach = halfSizes;
    Mat3AbsTransform(orientation, reach);
    u8* at = static_cast<u8*>(buffer);
    u8* end = at + bytes;
    *count = 0;
    for (const std::vector<ZVec3>& strip : m_strips) {
      if (!MeetsBox(strip, centre - reach, centre + reach)) continue;
      size_t size = sizeof(ZGatheredStrip) + strip.size() * sizeof(ZVec3);
      if (size_t(end - at) < size) return false;
      ZGatheredStrip head = {u32(strip.size()), 0, 0, 0, m_node, 0};
      memcpy(at, &head, sizeof head);
      at += sizeof head;
      for (const ZVec3& v : strip) {
        ZVec3 local = orientation.ParentToLocal(v - centre);
        memcpy(at, &local, sizeof local);
        at += sizeof local;
      }
      ++*count;
    }
    return true;
  }

  int CollectFlaggedNodesInBox(ZBaseGeom**, int, const ZMat3&, const ZVec3&, const ZVec3&, u32) override {
    return 0;
  }

  ZStripRefSet* GetPrimitiveStrips(u32 primitive) override {
    if (primitive != MeshPrimitive) return nullptr;
    constexpr u32 n = 200;
    auto* set = static_cast<ZStripRefSet*>(EngineAlloc(sizeof(ZStripRefSet)));
    *set = {nullptr,
            n,
            1,
            static_cast<ZVec3*>(EngineAlloc(sizeof(ZVec3) * n)),
            static_cast<u32*>(EngineAlloc(sizeof(u32))),
            static_cast<ZStripRef*>(EngineAlloc(sizeof(ZStripRef) * n)),
            0};
    set->lengths[0] = n;
    // Points on a sphere of radius 20 (a spiral from pole to pole).
    for (u32 i = 0; i < n; ++i) {
      float y = 1.0f - 2.0f * (float(i) + 0.5f) / float(n);
      float r = std::sqrt(1.0f - y * y), a = 2.3999632f * float(i);
      set->positions[i] = ZVec3{r * std::cos(a), y, r * std::sin(a)} * 20.0f;
    }
    return set;
  }

 private:
  static bool MeetsBox(const std::vector<ZVec3>& strip, const ZVec3& low, const ZVec3& high) {
    ZVec3 a = strip[0], b = strip[0];
    for (const ZVec3& v : strip) {
      Vec3Min(a, v);
      Vec3Max(b, v);
    }
    return a.x <= high.x && b.x >= low.x && a.y <= high.y && b.y >= low.y && a.z <= high.z && b.z >= low.z;
  }

  u32 m_node;
  std::vector<std::vector<ZVec3>> m_strips;
};

// Bodies spread over the floor in a running scene.
class Scene {
 public:
  Scene(int bodies, bool mesh, int floorTriangles, bool oldCode) : m_nodes(u32(bodies) + 4) {
    m_system = std::make_unique<BenchSystem>();
    m_system->ResetInputState();
    m_database = new ZEngineDataBase("bench");
    m_store = new GeomBuffer(m_nodes * GeomBuffer::NodeStride, 1 << 20, GeomBuffer::MemberListBytes, 8192);
    m_database->SetGeomStore(m_store);
    m_system->SetEngine(m_database);
    ZEngineDataBase::ResolveClassInfos();
    ZBaseGeom* root = m_store->CreateGeomByClassName("ROOT", "ZROOM", nullptr, nullptr);
    m_database->SetRootGroup(static_cast<ZROOM*>(root->GetOwner()));
    ZBaseGeom* floor = Make("Floor", root);
    m_collision = new FloorCollision(floorTriangles, m_database->RefFromNode(floor), !oldCode);
    m_renderer.SetCollisionObject(m_collision);
    m_system->InstallRenderer(&m_renderer, Step);
    int columns = int(std::ceil(std::sqrt(double(bodies))));
    float spacing = 1.6f * FloorHalf / float(columns);
    for (int i = 0; i < bodies; ++i) {
      ZBaseGeom* node = Make("Body", root);
      node->SetBoundCenter({0, 0, 0});
      node->SetBoundSize({20, 20, 20});
      if (mesh) node->SetPrimitive(MeshPrimitive);
      ZMat3 identity;
      identity.SetIdentity();
      float x = -0.8f * FloorHalf + spacing * (float(i % columns) + 0.5f);
      float z = -0.8f * FloorHalf + spacing * (float(i / columns) + 0.5f);
      node->GetOwner()->SetMatPos(identity, {x, 40.0f, z});
      auto* body = static_cast<CRigidBody*>(node->GetOwner()->CreateEvent("ZGEOM_QRigidBody", -1));
      body->CallTimed(EVENT_INIT, 0, 0);
      body->CallTimed(EVENT_START, 0, 0);
      if (oldCode) body->OnMessage(m_database->RegisterMessageName("OldCode", 0, ZSRC), 0);
      body->Wake();
      m_bodies.push_back(body);
    }
  }

  ~Scene() {
    m_system->ClearBusyFlag();
    while (ZEventBase* object = m_database->GetFirstUpdateObject()) m_database->DeleteEvent(nullptr, object);
    for (u32 i = 1; i <= m_nodes; ++i) {
      ZBaseGeom* node = m_store->NodeFromIndex(i);
      if (!node->Has(ZBaseGeom::Free) && node->GetOwner()) node->Delete();
    }
    m_database->SetRootGroup(nullptr);
    m_system->InstallRenderer(nullptr);
    m_system->SetEngine(nullptr);
  }

  // One step of every body; one woken again when it fell asleep.
  void StepAll() {
    for (CRigidBody* body : m_bodies) {
      if (!body->IsActive()) body->Wake();
      benchmark::DoNotOptimize(body->Step(Step));
    }
  }
  size_t Count() const { return m_bodies.size(); }

 private:
  ZBaseGeom* Make(const char* name, ZBaseGeom* parent) {
    ZBaseGeom* node = m_store->CreateGeomByClassName(name, "ZSTDOBJ", nullptr, nullptr);
    static_cast<ZGROUP*>(parent->GetOwner())->AddChild(node);
    return node;
  }

  u32 m_nodes;
  std::unique_ptr<BenchSystem> m_system;
  ZEngineDataBase* m_database;
  GeomBuffer* m_store;
  ZRenderD3DDll m_renderer;
  FloorCollision* m_collision;  // the renderer module owns it
  std::vector<CRigidBody*> m_bodies;
};

template <int Bodies, bool Mesh, int Triangles, bool OldCode>
void Steps(benchmark::State& state) {
  Scene scene(Bodies, Mesh, Triangles, OldCode);
  // Let the bodies land first: the measured steps are mostly resting contacts.
  for (int i = 0; i < 50; ++i) scene.StepAll();
  for (auto _ : state) scene.StepAll();
  state.counters["steps/s"] =
      benchmark::Counter(double(state.iterations()) * double(scene.Count()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(Steps<100, false, 2, false>)->Name("Boxes100Floor2/engine");
BENCHMARK(Steps<100, false, 2, true>)->Name("Boxes100Floor2/reference");
BENCHMARK(Steps<100, false, 2000, false>)->Name("Boxes100Floor2000/engine");
BENCHMARK(Steps<100, false, 2000, true>)->Name("Boxes100Floor2000/reference");
BENCHMARK(Steps<20, true, 2, false>)->Name("Meshes20Floor2/engine");
BENCHMARK(Steps<20, true, 2, true>)->Name("Meshes20Floor2/reference");
BENCHMARK(Steps<20, true, 2000, false>)->Name("Meshes20Floor2000/engine");
BENCHMARK(Steps<20, true, 2000, true>)->Name("Meshes20Floor2000/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv);
}
