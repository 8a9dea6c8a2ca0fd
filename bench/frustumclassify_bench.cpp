// A room table of 512 boxes classified against a frustum and two portals: the batch classification,
// which carries the planes into the room once, against the plain way of carrying every box into the
// camera's frame and testing it there.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/benchratio.h"
#include "engine/drawing/zfrustumclassify.h"

namespace {

// A multiple of 32, because the codes are packed 32 to a 64-bit word and the word arrays hold
// Records / 32 entries.
constexpr u32 Records = 512;

// Unit normals point out of the volume, so a point is inside where dot(n, p) + w <= 0. The fifth
// plane gives -z + 1 <= 0, a near limit of z = 1, and the sixth a far limit of z = 5000.
const ZPlane Frustum[6] = {
    {{0.8f, 0, -0.6f}, 0},  {{-0.8f, 0, -0.6f}, 0}, {{0, 0.8f, -0.6f}, 0},
    {{0, -0.8f, -0.6f}, 0}, {{0, 0, -1}, 1},        {{0, 0, 1}, -5000},
};

struct Scene {
  Scene() {
    room.mat.SetIdentity();
    Mat3FromAxisAngle(room.mat, {0, 1, 0}, 0.3f);
    room.pos = {50, -20, 300};
    for (u32 i = 0; i < Records; ++i) {
      ZRoomTableRecord& record = records[i];
      // The casts to int matter, since the unsigned differences would wrap below zero. Record 33
      // gets x = 60 - 960 = -900, y = 40 - 320 = -280 and z = 5 * 200 = 1000.
      record.centre = {float(int(i % 32) * 60 - 960), float(int(i / 32) * 40 - 320), float(int(i % 7) * 200)};
      record.halfSize = {10, 20, 5};
      record.radius = record.halfSize.Length();
      Mat3FromAxisAngle(record.axes, {0, 1, 0}, 0.1f * float(i % 11));
    }
    for (int p = 0; p < 2; ++p) {
      float cx = p ? 0.2f : -0.2f;
      ZVec3 corners[4] = {
          {cx - 0.3f, -0.3f, 1}, {cx - 0.3f, 0.3f, 1}, {cx + 0.3f, 0.3f, 1}, {cx + 0.3f, -0.3f, 1}};
      for (int i = 0; i < 4; ++i) {
        // Each side plane runs through the camera's origin and two neighbouring corners, so it
        // needs no offset. The corner order makes the normals point outwards, as the frustum's do.
        ZVec3 n = Vec3Cross(corners[i], corners[(i + 1) % 4]);
        portals[p].normals[i] = n.Scale(1.0f / n.Length());
      }
    }
    portals[0].next = &portals[1];
    portals[1].next = nullptr;
  }

  ZRoomInCamera room;
  ZRoomTableRecord records[Records];
  ZPortalVolume portals[2];
};

// The same codes the plain way: each box carried into the camera's frame and tested there.
bool Inside(const ZVec3& normal, float w, const ZVec3& centre, float reach) {
  // Touching counts as inside: a centre 10 beyond a plane passes with a reach of 10 or more.
  return Vec3Dot(normal, centre) + w <= reach;
}

u32 PlainCode(const Scene& scene, const ZRoomTableRecord& record) {
  ZVec3 centre = scene.room.mat.LocalToParent(record.centre) + scene.room.pos;
  ZMat3 axes;
  Mat3MultiplyTo(axes, record.axes, scene.room.mat);
  // Half the box's width along n. For an unturned 10 x 20 x 5 box and n = (0.8, 0, -0.6) it is 8 +
  // 0 + 3 = 11, against a sphere radius of about 22.9.
  auto extent = [&](const ZVec3& n) {
    return record.halfSize.x * std::fabs(Vec3Dot(n, axes.XAxis())) +
           record.halfSize.y * std::fabs(Vec3Dot(n, axes.YAxis())) +
           record.halfSize.z * std::fabs(Vec3Dot(n, axes.ZAxis()));
  };
  // The box is tested only once its sphere has passed every plane. Each call overwrites *sphere,
  // so the frustum's result must be used before the portals are tested.
  auto test = [&](const ZVec3* normals, const float* offsets, int count, bool* sphere) {
    *sphere = true;
    for (int i = 0; i < count; ++i) *sphere &= Inside(normals[i], offsets[i], centre, record.radius);
    bool box = *sphere;
    for (int i = 0; box && i < count; ++i) box &= Inside(normals[i], offsets[i], centre, extent(normals[i]));
    return box;
  };
  ZVec3 normals[6];
  float offsets[6];
  for (int i = 0; i < 6; ++i) normals[i] = Frustum[i].n, offsets[i] = Frustum[i].w;
  bool sphere;
  bool box = test(normals, offsets, 6, &sphere);
  if (!sphere) return CLASSIFY_OUTSIDE_SPHERE;
  u32 code = box ? CLASSIFY_VISIBLE : CLASSIFY_OUTSIDE_BOX;
  const float zero[4] = {};
  bool anySphere = false;
  for (const ZPortalVolume* portal = &scene.portals[0]; portal; portal = portal->next) {
    bool portalBox = test(portal->normals, zero, 4, &sphere);
    anySphere |= sphere;
    // A box outside the frustum can't become visible, so the first portal its sphere reaches
    // settles the code. If no portal's sphere test passes, the result drops to
    // CLASSIFY_OUTSIDE_SPHERE.
    if (sphere && code == CLASSIFY_OUTSIDE_BOX) return code;
    if (portalBox && code == CLASSIFY_VISIBLE) return code;
  }
  return anySphere ? CLASSIFY_OUTSIDE_BOX : CLASSIFY_OUTSIDE_SPHERE;
}

void BM_Classify(benchmark::State& state) {
  static Scene scene;
  u64 words[Records / 32];
  for (auto _ : state) {
    ClassifyRecords(scene.records, Records, Frustum, scene.portals, 2, words, scene.room);
    benchmark::DoNotOptimize(words);
  }
}
BENCHMARK(BM_Classify)->Name("ClassifyRoomTable/engine");

void BM_Classify_Reference(benchmark::State& state) {
  static Scene scene;
  u64 words[Records / 32];
  for (auto _ : state) {
    for (u64& word : words) word = 0;
    // Two bits a record: record 33 goes into word 1 at bit 2. The words are cleared first because
    // the codes are or-ed in.
    for (u32 k = 0; k < Records; ++k)
      words[k / 32] |= u64(PlainCode(scene, scene.records[k])) << (2 * (k % 32));
    benchmark::DoNotOptimize(words);
  }
}
BENCHMARK(BM_Classify_Reference)->Name("ClassifyRoomTable/reference");

// The reference must give the engine's codes, or the comparison means nothing.
bool SameCodes() {
  static Scene scene;
  u64 words[Records / 32];
  ClassifyRecords(scene.records, Records, Frustum, scene.portals, 2, words, scene.room);
  int visible = 0;
  for (u32 k = 0; k < Records; ++k) {
    u32 code = ClassifiedCode(words, k);
    if (code != PlainCode(scene, scene.records[k])) return false;
    visible += code == CLASSIFY_VISIBLE;
  }
  // A scene with all or no records visible would leave part of the classification uncompared.
  return visible > 0 && visible < int(Records);
}

}  // namespace

int main(int argc, char** argv) {
  if (!SameCodes()) {
    fprintf(stderr, "the reference classifies differently\n");
    return 1;
  }
  return RunWithRatios(argc, argv);
}
