// The sweep's contact search over a gathered buffer of many small floor tiles: with the per-strip
// bounding spheres that reject a tile before its triangles are looked at, against the plain search
// that tests every triangle of every strip.
#include <cstring>
#include <vector>

#include "bench/benchratio.h"
#include "engine/drawing/zcollisionbox.h"

namespace {

constexpr int Tiles = 32;  // a grid of Tiles x Tiles strips, 20 units each
constexpr float TileSize = 20.0f;

struct Scene {
  Scene() : buffer(Tiles * Tiles * (24 + 4 * 12) + Tiles * Tiles * 24 + 64) {
    ZMat3 axes;
    axes.SetIdentity();
    box.SetBox(axes, {0, 0, 0}, {400, 400, 400});
    size_t at = 0;
    for (int i = 0; i < Tiles; ++i) {
      for (int j = 0; j < Tiles; ++j) {
        float x = -320.0f + TileSize * float(i), z = -320.0f + TileSize * float(j);
        ZGatheredStrip head = {4, 0, 0, 0, 0, 0};
        memcpy(buffer.data() + at, &head, sizeof head);
        at += sizeof head;
        const ZVec3 corners[4] = {
            {x, 0, z}, {x + TileSize, 0, z}, {x, 0, z + TileSize}, {x + TileSize, 0, z + TileSize}};
        memcpy(buffer.data() + at, corners, sizeof corners);
        at += sizeof corners;
      }
    }
    box.SetStripBuffer(buffer.data(), s32(buffer.size()));
    *box.StripCountField() = Tiles * Tiles;
    box.GatherStripsWithBounds();
  }

  std::vector<u8> buffer;
  ZCollisionBox box;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// A sphere of radius 30 standing 20 units deep in the floor, in unit-sphere space.
const ZVec3 Scale = {1.0f / 30.0f, 1.0f / 30.0f, 1.0f / 30.0f};
const ZVec3 Centre = {5.0f / 30.0f, 10.0f / 30.0f, 5.0f / 30.0f};

void SphereContacts_engine(benchmark::State& state) {
  Scene& scene = TheScene();
  static ZSweepContact contacts[ZCollisionBox::MaxContacts];
  for (auto _ : state) {
    ZCollisionBoxGround ground;
    benchmark::DoNotOptimize(scene.box.CollectSphereContacts(contacts, Centre, Scale, &ground));
  }
}

void SphereContacts_reference(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    int found = 0;
    const u8* at = scene.buffer.data();
    for (int s = 0; s < Tiles * Tiles; ++s) {
      ZVec3 v[4];
      memcpy(v, at + 24, sizeof v);
      at += 24 + sizeof v;
      for (int t = 0; t < 2; ++t) {
        ZVec3 m;
        float depth;
        found +=
            ZCollisionBox::SphereTriangleContact(Centre, 1.25f, {v[t].x * Scale.x, 0, v[t].z * Scale.z},
                                                 {v[t + 1].x * Scale.x, 0, v[t + 1].z * Scale.z},
                                                 {v[t + 2].x * Scale.x, 0, v[t + 2].z * Scale.z}, &m, &depth);
      }
    }
    benchmark::DoNotOptimize(found);
  }
}

BENCHMARK(SphereContacts_engine)->Name("SphereContacts/engine");
BENCHMARK(SphereContacts_reference)->Name("SphereContacts/reference");

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
