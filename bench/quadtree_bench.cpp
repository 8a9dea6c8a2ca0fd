// The loose quadtree against the simplest correct index, a flat array scanned in full: box and
// segment queries over a few thousand objects, and small moves (which keep most objects in their
// cells) against taking the object out and inserting it again.
#include <random>
#include <vector>

#include "bench/benchratio.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zquadtree.h"

namespace {

constexpr int Objects = 4000;
// One reference pass tests every query against every object, 64 x 4000 = 256,000 tests, while the
// engine side makes 64 calls.
constexpr int Queries = 64;

// The fixed seed gives every run the same layout. boxes[i] and objects[i] describe the same object
// when built; the move benchmarks change only the tree's side.
struct Scene {
  Scene() : tree(10240) {
    std::mt19937 random(3);
    for (int i = 0; i < Objects; ++i) {
      s32 size = 2 + s32(random() % 64);
      // Subtracting the size keeps the far corner within u16: with size 10 the largest x is 65525,
      // which ends at 65534.
      s32 x = s32(random() % (0x10000 - size)), y = s32(random() % 0x100),
          z = s32(random() % (0x10000 - size));
      // Both corners belong to the box, hence the - 1: x = 100 with size 10 is stored as 100 to
      // 109.
      boxes.push_back({u16(x), u16(y), u16(z), u16(x + size - 1), u16(y + 16), u16(z + size - 1)});
      objects.push_back(tree.InsertFixed(x, y, z, x + size - 1, y + 16, z + size - 1, uword(i)));
    }
    for (int i = 0; i < Queries; ++i) {
      float x = float(random() % 0xF000), z = float(random() % 0xF000);
      queryBoxes.push_back({x - 0x8000, -1000.0f, z - 0x8000, x - 0x7000, 1000.0f, z - 0x7000});
      segments.push_back({float(random() % 0x10000), 8.0f, float(random() % 0x10000),
                          float(random() % 0x10000), 64.0f, float(random() % 0x10000)});
    }
    tree.SetScale(1.0f);
  }
  ~Scene() {
    // The scene owns what InsertFixed returned, so this list has to hold the current pointer of
    // every object.
    for (ZQuadTreeObject* object : objects) EngineFree(object);
  }

  ZQuadTree tree;
  std::vector<ZQuadTreeObject*> objects;
  std::vector<std::vector<u16>> boxes;
  std::vector<std::vector<float>> queryBoxes;  // world minimum and maximum
  std::vector<std::vector<float>> segments;    // fixed start and end
};

// Built on the first call and shared by all six benchmarks, so building stays outside the timed
// loops, but moves made by one benchmark remain for the next.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

struct CountQuery : ZTreeQuery {
  CountQuery() { callback = Count; }
  static bool Count(ZTreeItem*, ZTreeQuery* query) {
    // The cast holds because only CountQuery's constructor installs this callback.
    ++static_cast<CountQuery*>(query)->found;
    return false;
  }
  int found = 0;
};

void BoxQuery_engine(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    // A new query for each pass starts the count at zero; it then adds up over all 64 boxes.
    CountQuery query;
    for (const auto& b : scene.queryBoxes)
      scene.tree.QueryBox(&query, {b[0], b[1], b[2]}, {b[3], b[4], b[5]});
    benchmark::DoNotOptimize(query.found);
  }
}

void BoxQuery_reference(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    int found = 0;
    for (const auto& q : scene.queryBoxes) {
      // World to fixed is a shift by 0x8000, widened by one below and two above for the strict
      // comparisons. A query from x = 0x100 gives lo 0xFF and hi 0x1102.
      s32 lo[3] = {s32(q[0]) + 0x7FFF, s32(q[1]) + 0x7FFF, s32(q[2]) + 0x7FFF};
      s32 hi[3] = {s32(q[3]) + 0x8002, s32(q[4]) + 0x8002, s32(q[5]) + 0x8002};
      for (const auto& b : scene.boxes)
        found += lo[0] < b[3] && b[0] < hi[0] && lo[1] < b[4] && b[1] < hi[1] && lo[2] < b[5] && b[2] < hi[2];
    }
    benchmark::DoNotOptimize(found);
  }
}

void SegmentQuery_engine(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    CountQuery query;
    for (const auto& s : scene.segments)
      scene.tree.QuerySegment(&query, {s[0] - 0x8000, s[1] - 0x8000, s[2] - 0x8000},
                              {s[3] - 0x8000, s[4] - 0x8000, s[5] - 0x8000});
    benchmark::DoNotOptimize(query.found);
  }
}

void SegmentQuery_reference(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    int found = 0;
    for (const auto& s : scene.segments)
      for (const auto& b : scene.boxes) {
        float t;
        // The ray is given as start and delta in the fixed units of the stored boxes, so nothing
        // is shifted here; t is required by the call but unused.
        found += RayBoxIntersect(b[0], b[1], b[2], b[3], b[4], b[5], s[0], s[1], s[2], s[3] - s[0],
                                 s[4] - s[1], s[5] - s[2], t);
      }
    benchmark::DoNotOptimize(found);
  }
}

// Every object moves by one unit back and forth.
void SmallMoves_engine(benchmark::State& state) {
  Scene& scene = TheScene();
  s32 step = 1;
  for (auto _ : state) {
    for (ZQuadTreeObject* object : scene.objects) {
      const u16* b = object->item.box;
      // The x and z passed are the box's middle, the y its lower side. For x from 100 to 109 and
      // step 1 that is 100 + 10 / 2 + 1 = 106.
      scene.tree.MoveObjectFixed(object, b[0] + (b[3] - b[0] + 1) / 2 + step, b[1],
                                 b[2] + (b[5] - b[2] + 1) / 2);
    }
    step = -step;
  }
}

void SmallMoves_reference(benchmark::State& state) {
  Scene& scene = TheScene();
  s32 step = 1;
  for (auto _ : state) {
    // Taken by reference so that the new pointer replaces the freed one in the scene's list, which
    // the next pass and the destructor read.
    for (ZQuadTreeObject*& object : scene.objects) {
      u16 b[6];
      // The box and node are copied out first because the object is freed before they are last
      // needed.
      for (int k = 0; k < 6; ++k) b[k] = object->item.box[k];
      int node = object->node;
      scene.tree.UnlinkObject(object);
      // Comes after the unlink, since the node still counts this object until then.
      scene.tree.ReleaseEmptyNode(node);
      EngineFree(object);
      object = scene.tree.InsertFixed(b[0] + step, b[1], b[2], b[3] + step, b[4], b[5], 0);
    }
    step = -step;
  }
}

}  // namespace

BENCHMARK(BoxQuery_engine)->Name("BoxQuery/engine");
BENCHMARK(BoxQuery_reference)->Name("BoxQuery/reference");
BENCHMARK(SegmentQuery_engine)->Name("SegmentQuery/engine");
BENCHMARK(SegmentQuery_reference)->Name("SegmentQuery/reference");
// The moves are registered last, so in registration order the queries run on the tree as it was
// built.
BENCHMARK(SmallMoves_engine)->Name("SmallMoves/engine");
BENCHMARK(SmallMoves_reference)->Name("SmallMoves/reference");

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
