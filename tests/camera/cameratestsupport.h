// Shared set-up of the camera suite: a running scene (the scene-object suite's), cameras, a room
// that answers line queries with a chosen hit, and render windows.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/zcoliline.h"
#include "tests/geomsbase/geomtestsupport.h"

// A room whose line queries hit the chosen geom at the chosen point, recording what it was asked.
class PickRoom : public ZROOM {
 public:
  using ZROOM::ZROOM;
  bool CollideQueryWithRenderer(ZColiLine* query, uword a, uword b, uword c, uword d, uword e) override;

  ZGEOM* hitGeom = nullptr;
  ZVec3 hitPoint = {0.0f, 0.0f, 0.0f};
  ZVec3 askedStart = {0.0f, 0.0f, 0.0f};
  ZVec3 askedDelta = {0.0f, 0.0f, 0.0f};
  std::vector<uword> askedValues;
};

class CameraTest : public GeomTest {
 protected:
  explicit CameraTest(u32 nodes = NodeCount, u32 objectBytes = ObjectBytes) : GeomTest(nodes, objectBytes) {}
  ~CameraTest() override;

  ZCAMERA* AddCamera(const char* name, const char* className = "ZCAMERA", ZGEOM* parent = nullptr) {
    return static_cast<ZCAMERA*>(Add(name, className, parent));
  }
  // A new render window at the head of the system's window list.
  ZRenderDraw* AddWindow(int width = ZRenderDraw::DefaultWidth, int height = ZRenderDraw::DefaultHeight);
  // A PickRoom made the scene's default room.
  PickRoom* UsePickRoom();

  std::vector<std::unique_ptr<ZRenderDraw>> windows;
};

// Whether each component lies within the tolerance of the expected value.
::testing::AssertionResult Vec3Near(const ZVec3& actual, float x, float y, float z, float tolerance);
#define EXPECT_VEC3_NEAR(actual, x, y, z, tolerance) \
  EXPECT_TRUE(Vec3Near((actual), (x), (y), (z), (tolerance)))
