/*
 * Supplies the scene pieces the camera tests work against. Render windows are owned by the fixture
 * and handed out as raw pointers. The pick room records a line query's arguments before it looks
 * at hitGeom, so a miss can be checked as well as a hit.
 */
#include "tests/camera/cameratestsupport.h"

#include "engine/geomsbase/zclassinfo.h"

ZGEOM_CLASSINFO(PickRoom, "ZROOM", 0x107F41, 0);

bool PickRoom::CollideQueryWithRenderer(ZColiLine* query, uword a, uword b, uword c, uword d, uword e) {
  askedStart = query->start;
  askedDelta = query->delta;
  askedValues = {a, b, c, d, e};
  if (!hitGeom) return false;
  query->hitPoint = hitPoint;
  query->hitObject = hitGeom;
  query->hitFraction = 0.5f;
  return true;
}

CameraTest::~CameraTest() { windows.clear(); }

ZRenderDraw* CameraTest::AddWindow(int width, int height) {
  windows.push_back(std::make_unique<ZRenderDraw>());
  windows.back()->SetSize(width, height);
  // The unique_ptr keeps this address valid when later windows make the vector grow.
  return windows.back().get();
}

PickRoom* CameraTest::UsePickRoom() {
  auto* room = static_cast<PickRoom*>(Add("PickRoom", "PickRoom"));
  database->SetRootGroup(room);
  return room;
}

::testing::AssertionResult Vec3Near(const ZVec3& actual, float x, float y, float z, float tolerance) {
  // The bounds are inclusive, so a tolerance of 0 asks for exact equality.
  if (std::fabs(actual.x - x) <= tolerance && std::fabs(actual.y - y) <= tolerance &&
      std::fabs(actual.z - z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << x << ", " << y << ", "
         << z << ") within " << tolerance;
}
