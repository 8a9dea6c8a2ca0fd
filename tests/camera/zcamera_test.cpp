// The camera object: its plane set, projection and clip planes, screen conversions, properties and
// aspect modes, render windows, rooms, picking, debug frustum and saved record.
#include "engine/camera/zcamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/camera/cameratestsupport.h"
#include "tests/common/savedrecord.h"

namespace {

// An absolute bound, suited to values around 1. Larger or much smaller quantities in the tests
// below are given a bound of their own.
constexpr float Tolerance = 1e-5f;
// In radians, as SetupProjection takes it. SetFov and the fov property take degrees instead.
const float Fov70 = 70.0f * ZCAMERA::DegreesToRadians;

// The camera's properties as a scene file gives them; the optional entries from Aspect on are left
// out of older files.
struct CameraProperties {
  double nearDistance = 0.1, farDistance = 3000.0;
  s32 rgb[3] = {1, 2, 3};
  double targetLength = 400.0, fov = 70.0;
  s32 subWindow = 0, windowListPriority = 1000;
  bool optional = true;
  s32 aspect = CAMASPECT_NORMAL;
  s32 fogEnabled = 1;
  float fogNear = 0.0f, fogFar = 0.0f;
  s32 disableGates = 0;
  float winpos[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  s32 renderShadows = 0;
};

// Writes the entries in the order the camera reads them, lets the camera read them, and checks
// that it stopped exactly at the end. An entry added or dropped on one side shifts those behind
// it, so both sides must change together.
void ReadProperties(ZCAMERA* camera, const CameraProperties& p) {
  DBLKWriter writer(nullptr, 0);
  writer.WriteDouble(p.nearDistance);
  writer.WriteDouble(p.farDistance);
  for (s32 c : p.rgb) writer.WriteLong(c);
  writer.WriteDouble(p.targetLength);
  writer.WriteDouble(p.fov);
  // A fixed entry between the field of view and the sub-window; no test varies it, but it has to
  // hold its place.
  writer.WriteLong(0);
  writer.WriteLong(p.subWindow);
  writer.WriteLong(p.windowListPriority);
  // The optional entries are left out as one run at the tail, so the entries before them read the
  // same in both forms.
  if (p.optional) {
    writer.WriteLong(p.aspect);
    writer.WriteLong(p.fogEnabled);
    writer.WriteFloat(p.fogNear);
    writer.WriteFloat(p.fogFar);
    writer.WriteString("ignored");
    writer.WriteLong(p.disableGates);
    for (float f : p.winpos) writer.WriteFloat(f);
    writer.WriteLong(p.renderShadows);
  }
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  camera->ReadProperties(&block);
  EXPECT_EQ(block.GetType(), DBLK_END) << "the reader ends past the camera's group";
  // The writer's memory is released by hand, after the last use of the block that was built on it.
  EngineFree(writer.GetBlock());
}

void ExpectRect(const ZViewRect& rect, float x, float y, float w, float h) {
  EXPECT_NEAR(rect.x, x, Tolerance);
  EXPECT_NEAR(rect.y, y, Tolerance);
  EXPECT_NEAR(rect.w, w, Tolerance);
  EXPECT_NEAR(rect.h, h, Tolerance);
}

// The plane's normal is unit length and points along (x, y, z); w as given.
void ExpectPlane(const ZPlane& plane, float x, float y, float z, float w) {
  // The expected normal is normalised here, so callers can pass a plain slope such as (-1, 0,
  // 0.7002075). The distance w is compared as given and has to be the one that belongs to the unit
  // normal.
  ZVec3 n = {x, y, z};
  n.NormalizeUnlessZero();
  EXPECT_VEC3_NEAR(plane.n, n.x, n.y, n.z, Tolerance);
  EXPECT_NEAR(plane.w, w, 1e-3f);
}

// Checks each row's length and the three pairs of rows for right angles. Which way the rows point
// is left to the caller.
void ExpectOrthonormal(const ZMat3& m) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(m.r[i].Length(), 1.0f, Tolerance) << "row " << i;
    for (int j = i + 1; j < 3; ++j) EXPECT_NEAR(Vec3Dot(m.r[i], m.r[j]), 0.0f, Tolerance) << i << "," << j;
  }
}

// A view that records the camera's debug drawing.
class RecordingView : public ZViewBase {
 public:
  void DrawDebugFrustum(const ZMat3&, const ZVec3&, float halfWidth, float halfHeight, float depth,
                        u32 debugBit) override {
    // The two half sizes and the depth share one vector, so a single EXPECT_VEC3_NEAR covers them.
    frustum = {halfWidth, halfHeight, depth};
    frustumBit = debugBit;
    // The count tells a frustum that was not drawn from one drawn with zero sizes.
    ++frustums;
  }
  void DrawDebugLine(const ZVec3& from, const ZVec3& to, u32) override {
    lineFrom = from;
    lineTo = to;
  }
  ZVec3 frustum = {};
  u32 frustumBit = 0;
  int frustums = 0;
  ZVec3 lineFrom = {}, lineTo = {};
};

TEST_F(CameraTest, ANewCameraRendersWithTheDefaultProjectionInTheDefaultRoom) {
  ZCAMERA* camera = AddCamera("cam");
  EXPECT_EQ(camera->GetTypeId(), 0x400003u);
  EXPECT_TRUE(camera->IsRendering());
  EXPECT_TRUE(camera->IsExcludedFromBounds());
  EXPECT_EQ(camera->GetCameraFlags(), u32(CAMFLAG_RENDERING));
  EXPECT_FLOAT_EQ(camera->GetFov(), ZCAMERA::DefaultFov);
  EXPECT_FLOAT_EQ(camera->GetNear(), 5.0f);
  EXPECT_FLOAT_EQ(camera->GetFar(), 20000.0f);
  EXPECT_FLOAT_EQ(camera->GetTargetLength(), 400.0f);
  ExpectRect(camera->GetViewRect(), 0, 0, 1, 1);
  EXPECT_EQ(camera->GetRoom(), root);
  EXPECT_EQ(camera->GetDrawRoom(), root);
  // The planes come with SetupProjection; until it has run there is nothing to enable or disable.
  EXPECT_EQ(camera->GetPlaneSet()->GetStoredCount(), 0);
}

TEST_F(CameraTest, PlaneSetNormalisesPlanesAndKeepsActiveIndicesAscending) {
  ZCameraPlaneSet set;
  // The stored w is the given one times the normal's length: 3 * 2 = 6 here, and 1 * 5 = 5 for the
  // normal (3, 4, 0).
  set.AddPlane({{0.0f, 0.0f, 2.0f}, 3.0f}, 0);
  set.AddPlane({{0.0f, 0.0f, 0.0f}, 5.0f}, 1);
  set.AddPlane({{3.0f, 4.0f, 0.0f}, 1.0f}, 2);
  // The distance is scaled with the normal, so the plane stays where it was.
  ExpectPlane(set.GetPlane(0), 0, 0, 1, 6.0f);
  EXPECT_EQ(set.GetPlane(1).w, 0.0f) << "a zero normal has no distance";
  ExpectPlane(set.GetPlane(2), 0.6f, 0.8f, 0, 5.0f);

  ZPlane out[ZCameraPlaneSet::MaxPlanes];
  // Disabled twice on purpose: the second call must find nothing to do and not take another index
  // out of the active list.
  set.DisablePlane(1);
  set.DisablePlane(1);
  ASSERT_EQ(set.GetActivePlanes(out), 2);
  // With plane 1 out, the active planes are packed, so plane 2 moves up to out[1].
  EXPECT_EQ(out[1].w, set.GetPlane(2).w);
  set.EnablePlane(1);
  set.EnablePlane(1);
  ASSERT_EQ(set.GetActivePlanes(out), 3);
  EXPECT_EQ(out[1].w, 0.0f) << "plane 1 is back between 0 and 2";

  ScopedFatalHook hook;
  // Planes have to be added in index order without gaps. Three are stored, so 3 is the one index
  // accepted next and 5 fails the first half of the check.
  EXPECT_CHECK_FAILS(set.AddPlane({{1.0f, 0.0f, 0.0f}, 0.0f}, 5),
                     "index == m_storedCount && m_storedCount < MaxPlanes");
  set.Reset();
  EXPECT_EQ(set.GetActivePlanes(out), 0);
}

TEST_F(CameraTest, SettersClampNearAndMarkTheProjectionChanged) {
  ZCAMERA* camera = AddCamera("cam");
  // The default near distance is 5, so this is a real change even though 0.5 is raised to 1.
  camera->SetNear(0.5f);
  EXPECT_FLOAT_EQ(camera->GetNear(), 1.0f);
  EXPECT_TRUE(camera->GetCameraFlags() & CAMFLAG_PROJECTIONCHANGED);
  camera->SetupProjection(Fov70, 1.0f, 100.0f, 640, 480, 1.0f);
  EXPECT_FALSE(camera->GetCameraFlags() & CAMFLAG_PROJECTIONCHANGED);
  // An unchanged value leaves the flag alone.
  camera->SetNear(1.0f);
  // The set-up above was given a far distance of 100, yet 20000 still counts as unchanged:
  // SetupProjection leaves the camera's own far distance alone.
  camera->SetFar(20000.0f);
  camera->SetTargetLength(400.0f);
  EXPECT_FALSE(camera->GetCameraFlags() & CAMFLAG_PROJECTIONCHANGED);
  // Given in degrees and kept in radians: 90 degrees is pi / 2 = 1.5707963.
  camera->SetFov(90.0f);
  EXPECT_NEAR(camera->GetFov(), 1.5707963f, Tolerance);
  EXPECT_TRUE(camera->GetCameraFlags() & CAMFLAG_PROJECTIONCHANGED);
  // The wide switch puts one of two fixed angles in place of the field of view, so the 90 degrees
  // set above do not come back when it is turned off.
  camera->SetWideFov(true);
  EXPECT_FLOAT_EQ(camera->GetFov(), ZCAMERA::WideFov);
  camera->SetWideFov(false);
  EXPECT_FLOAT_EQ(camera->GetFov(), ZCAMERA::NarrowFov);
}

TEST_F(CameraTest, PerspectiveProjectionAtSeventyDegrees) {
  ZCAMERA* camera = AddCamera("cam");
  camera->SetupProjection(Fov70, 10.0f, 5000.0f, 640, 480, 1.0f);
  // Half the view angle gives tan(35 degrees) = 0.7002075, and the focal factor is 0.5 / 0.7002075
  // = 0.7140740. The 0.75 below is the viewport's 480 / 640.
  EXPECT_NEAR(camera->GetFocalFactor(), 0.7140740f, Tolerance);
  EXPECT_FLOAT_EQ(camera->GetScaleX(), 1.0f);
  EXPECT_NEAR(camera->GetScaleY(), 1.0f / 0.75f, Tolerance);
  EXPECT_FLOAT_EQ(camera->GetProjectionValid(), 1.0f);
  EXPECT_FLOAT_EQ(camera->GetViewportWidth(), 640.0f);
  EXPECT_FLOAT_EQ(camera->GetViewportHeight(), 480.0f);
  const ZCameraPlaneSet* planes = camera->GetPlaneSet();
  ASSERT_EQ(planes->GetStoredCount(), 6);
  ASSERT_EQ(planes->GetActiveCount(), 6);
  // The normals point into the view, so a visible point has n . p + w >= 0. The near plane gives z
  // - 10 >= 0 and the far plane 5000 - z >= 0.
  ExpectPlane(planes->GetPlane(0), 0, 0, 1, -10.0f);
  ExpectPlane(planes->GetPlane(1), 0, 0, -1, 5000.0f);
  // The four side planes pass through the eye, hence w = 0. Planes 2 and 3 bound x by 0.7002075 *
  // z, and planes 4 and 5 bound y by 0.75 of that, about 0.5252 * z.
  ExpectPlane(planes->GetPlane(2), -1, 0, 0.7002075f, 0);
  ExpectPlane(planes->GetPlane(3), 1, 0, 0.7002075f, 0);
  ExpectPlane(planes->GetPlane(4), 0, -1, 0.7002075f * 0.75f, 0);
  ExpectPlane(planes->GetPlane(5), 0, 1, 0.7002075f * 0.75f, 0);
  // A point on the edge of the view lies on the side plane.
  const ZPlane& right = planes->GetPlane(2);
  // At depth 100 the half width is 70.02075, so the two terms cancel: -70.02075 + 0.7002075 * 100
  // = 0.
  ZVec3 edge = {0.7002075f * 100.0f, 0.0f, 100.0f};
  EXPECT_NEAR(Vec3Dot(right.n, edge) + right.w, 0.0f, 1e-3f);

  // A wide first window widens the view; the rectangle aspect narrows it vertically.
  AddWindow()->SetWideFlag(true);
  // A rectangle of width 1 and height 0.5 has the aspect 0.5 / 1 = 0.5, which scales the vertical
  // slope below. The wide factor goes into the horizontal slope alone.
  camera->SetViewRect(0.0f, 0.25f, 1.0f, 0.5f);
  camera->SetupProjection(Fov70, 10.0f, 5000.0f, 640, 480, 1.0f);
  ExpectPlane(planes->GetPlane(3), 1, 0, 0.7002075f * ZCAMERA::WideScreenFactor, 0);
  ExpectPlane(planes->GetPlane(5), 0, 1, 0.7002075f * 0.5f * 0.75f, 0);
}

TEST_F(CameraTest, OrthographicProjectionScalesByTheTargetLength) {
  ZCAMERA* camera = AddCamera("cam");
  camera->SetCameraFlags(CAMFLAG_ORTHOGRAPHIC, CAMFLAG_ORTHOGRAPHIC);
  camera->SetupProjection(Fov70, 10.0f, 5000.0f, 640, 480, 1.0f);
  // Four times the half width at the default target length: 0.7002075 * 400 * 4 is about 1120.3,
  // so the scale is about 0.00089. The usual tolerance would be over one percent of that, hence
  // 1e-8 in the next checks.
  float scaleX = 1.0f / (0.7002075f * 400.0f * 4.0f);
  EXPECT_NEAR(camera->GetScaleX(), scaleX, 1e-8f);
  EXPECT_NEAR(camera->GetScaleY(), scaleX / 0.75f, 1e-8f);
  EXPECT_FLOAT_EQ(camera->GetFocalFactor(), ZCAMERA::OrthographicFocal);
  const ZCameraPlaneSet* planes = camera->GetPlaneSet();
  // The side planes run parallel to the view axis, so their normals have no z part and w holds the
  // half extent: 0.5 / scaleX is about 560 across, and 0.75 of that, about 420, vertically.
  ExpectPlane(planes->GetPlane(2), -1, 0, 0, 0.5f / scaleX);
  ExpectPlane(planes->GetPlane(5), 0, 1, 0, 0.5f / (scaleX / 0.75f));
  // The scale is kept once set: a second set-up with another field of view keeps it.
  camera->SetupProjection(1.0f, 10.0f, 5000.0f, 640, 480, 1.0f);
  EXPECT_NEAR(camera->GetScaleX(), scaleX, 1e-8f);
}

TEST_F(CameraTest, ScreenAndViewPointsRoundTrip) {
  // The last point lies at depth 2, in front of the near plane at 10: the conversions do not clip.
  const ZVec3 points[] = {{10.0f, -20.0f, 300.0f}, {-250.0f, 120.0f, 1000.0f}, {0.5f, 0.25f, 2.0f}};
  for (bool orthographic : {false, true}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    ZCAMERA* camera = AddCamera("cam");
    if (orthographic) camera->SetCameraFlags(CAMFLAG_ORTHOGRAPHIC, CAMFLAG_ORTHOGRAPHIC);
    camera->SetupProjection(Fov70, 10.0f, 5000.0f, 640, 480, 1.0f);
    for (const ZVec3& point : points) {
      ZVec3 screen;
      camera->ProjectToScreen(&screen, point);
      // The third screen component carries the view depth through unchanged in both projections.
      EXPECT_FLOAT_EQ(screen.z, point.z);
      // The vector goes in holding the depth at which the point is wanted, since a screen position
      // alone fits a whole line of points.
      ZVec3 back = {0.0f, 0.0f, point.z};
      camera->ScreenToView(&back, screen);
      EXPECT_VEC3_NEAR(back, point.x, point.y, point.z, 1e-3f);
    }
  }
  ZCAMERA* camera = AddCamera("persp");
  camera->SetupProjection(Fov70, 10.0f, 5000.0f, 640, 480, 1.0f);
  ZVec3 screen;
  camera->ProjectToScreen(&screen, {100.0f, 100.0f, 100.0f});
  EXPECT_GT(screen.x, 0.0f);
  EXPECT_LT(screen.y, 0.0f) << "screen y runs down";
  // A point at the eye is projected as if it lay at depth 0.001.
  camera->ProjectToScreen(&screen, {1.0f, 0.0f, 0.0f});
  // The divisor is held at 0.001, so x = 1 comes out as about 714 where a plain division by the
  // depth would divide by zero.
  EXPECT_NEAR(screen.x, 0.7140740f / 0.001f, 0.1f);
}

TEST_F(CameraTest, ScreenRaysAndTheAspectForm) {
  ZCAMERA* camera = AddCamera("cam");
  camera->SetupProjection(Fov70, 10.0f, 5000.0f, 640, 480, 1.0f);
  // Set after the projection, so the focal factor and scales are still those of the full
  // rectangle. The 0.5 aspect should show in ScreenToViewAspect and not in the ray.
  camera->SetViewRect(0.0f, 0.0f, 1.0f, 0.5f);
  ZVec3 point = {0.2f, 0.1f, 0.0f}, direction;
  camera->ScreenToRay(&point, &direction);
  EXPECT_VEC3_NEAR(point, 0, 0, 0, 0);
  // The direction is not unit length: it is the step per unit of depth, 0.2 / 0.7140740 = 0.280
  // across and 0.1 * 0.75 / 0.7140740 = 0.105 vertically. Scaling it by a depth gives the point
  // there.
  EXPECT_VEC3_NEAR(direction, 0.2f / 0.7140740f, 0.1f / (0.7140740f / 0.75f), 1.0f, Tolerance);
  // Both vectors start out the same because the conversions take them as input as well as output.
  ZVec3 plain = {0.0f, 0.0f, 50.0f}, aspect = plain;
  camera->ScreenToView(&plain, {0.2f, 0.1f, 0.0f});
  camera->ScreenToViewAspect(&aspect, {0.2f, 0.1f, 0.0f});
  EXPECT_FLOAT_EQ(aspect.x, plain.x);
  EXPECT_FLOAT_EQ(aspect.y, plain.y * 0.5f);

  camera->SetCameraFlags(CAMFLAG_ORTHOGRAPHIC, CAMFLAG_ORTHOGRAPHIC);
  camera->SetupProjection(Fov70, 10.0f, 5000.0f, 640, 480, 1.0f);
  // Parallel rays differ in where they start, not in direction. The z of 7 has to be replaced by
  // 0, so that the ray begins in the camera's own plane.
  point = {0.2f, 0.1f, 7.0f};
  camera->ScreenToRay(&point, &direction);
  // The expectation uses the camera's own scales, so it holds whichever scale the second set-up
  // left in place.
  EXPECT_VEC3_NEAR(point, 0.2f / camera->GetScaleX(), 0.1f / camera->GetScaleY(), 0, 1e-2f);
  EXPECT_VEC3_NEAR(direction, 0, 0, 1, 0);
}

TEST_F(CameraTest, PropertiesAreReadInOrder) {
  ZCAMERA* camera = AddCamera("cam");
  CameraProperties p;
  p.farDistance = 8000.0;
  p.rgb[0] = 0x1FF;  // masked to a byte
  p.targetLength = 250.0;
  p.fov = 90.0;
  p.windowListPriority = 7;
  p.fogEnabled = 0;
  p.fogNear = 100.0f;
  p.fogFar = 900.0f;
  p.disableGates = 1;
  p.winpos[0] = 0.5f;
  p.winpos[2] = 0.5f;
  p.renderShadows = 1;
  ReadProperties(camera, p);
  EXPECT_FLOAT_EQ(camera->GetNear(), 1.0f) << "a near distance of 0.1 is read as 1.0";
  EXPECT_FLOAT_EQ(camera->GetFar(), 8000.0f);
  // Red takes the highest byte: 0x1FF & 0xFF = 0xFF, followed by 2 and 3.
  EXPECT_EQ(camera->GetBackColor(), 0xFF0203u);
  EXPECT_FLOAT_EQ(camera->GetTargetLength(), 250.0f);
  EXPECT_NEAR(camera->GetFov(), 1.5707963f, Tolerance);
  EXPECT_EQ(camera->GetWindowListPriority(), 7);
  // The whole word is compared, so this also shows that reading new distances and a new angle
  // leaves CAMFLAG_PROJECTIONCHANGED clear. The two file entries have opposite senses: fogEnabled
  // 0 and disableGates 1 each set a flag.
  EXPECT_EQ(camera->GetCameraFlags(), u32(CAMFLAG_RENDERING | CAMFLAG_FOGDISABLED | CAMFLAG_GATESDISABLED));
  EXPECT_FLOAT_EQ(camera->GetFogNear(), 100.0f);
  EXPECT_FLOAT_EQ(camera->GetFogFar(), 900.0f);
  ExpectRect(camera->GetViewRect(), 0.5f, 0, 0.5f, 1);
  // Height over width: 1 / 0.5 = 2.
  EXPECT_FLOAT_EQ(camera->GetRectAspect(), 2.0f);
  EXPECT_TRUE(camera->GetRenderShadows());

  // An older file ends after the window entries: the rest keeps its defaults.
  ZCAMERA* older = AddCamera("older");
  CameraProperties old;
  old.optional = false;
  ReadProperties(older, old);
  // With the entries missing, the fog and gate flags stay clear, as they do for a new camera.
  EXPECT_EQ(older->GetCameraFlags(), u32(CAMFLAG_RENDERING));
  ExpectRect(older->GetViewRect(), 0, 0, 1, 1);
  EXPECT_FALSE(older->GetRenderShadows());
}

TEST_F(CameraTest, AspectModesCutTheViewRectangle) {
  // One row holds the aspect property, the three switches that can alter its effect, and the
  // rectangle and letterbox mode expected from them.
  struct Case {
    s32 aspect;
    bool wide, split, wideScreen;
    ZViewRect rect;
    s32 letterbox;
  };
  // Each cut is centred, so two margins and the picture make 1: 2 * 0.216 + 0.568 = 1. The
  // window's wide flag and the WideScreen variable have the same effect, and either is enough.
  // Letterbox mode 4 goes with cuts at top and bottom; a full-height picture has 0.
  const Case cases[] = {
      {CAMASPECT_NORMAL, true, true, true, {0, 0, 1, 1}, 0},
      // Not full screen: the fixed cut.
      {CAMASPECT_WIDESCREEN, false, false, false, {0, 0.125f, 1, 0.75f}, 4},
      {CAMASPECT_PANAVISION, false, false, false, {0, 0.216f, 1, 0.568f}, 4},
      {CAMASPECT_PANAVISION, true, false, false, {0, 0.122f, 1, 0.756f}, 4},
      {CAMASPECT_PANAVISION, false, false, true, {0, 0.122f, 1, 0.756f}, 4},
      {CAMASPECT_PANAVISION, false, true, false, {0.206f, 0, 0.588f, 1}, 0},
      {CAMASPECT_FORCE43, false, false, false, {0, 0, 1, 1}, 0},
      {CAMASPECT_FORCE43, true, false, false, {0.125f, 0, 0.75f, 1}, 0},
      {CAMASPECT_FORCE43, false, false, true, {0.125f, 0, 0.75f, 1}, 0},
      {CAMASPECT_FORCE43, false, true, false, {0.333f, 0, 0.334f, 1}, 0},
  };
  ZRenderDraw* window = AddWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "aspect " << c.aspect << " wide " << c.wide << " split " << c.split
                                    << " WideScreen " << c.wideScreen);
    // One window serves all the cases, so both flags are written every time and nothing carries
    // over from the row before.
    window->SetWideFlag(c.wide);
    window->SetSplitFlag(c.split);
    // The variable is global and outlives the loop; the last row leaves it at 0.
    GlobalCom.SetBoolTyped("WideScreen", c.wideScreen ? 1 : 0, COMTYPE_BOOL);
    ZCAMERA* camera = AddCamera("cam");
    CameraProperties p;
    p.aspect = c.aspect;
    // The mode is applied while the properties are read, so the window flags and the variable must
    // be in place by now. The full winpos rectangle in the same properties does not undo the cut.
    ReadProperties(camera, p);
    ExpectRect(camera->GetViewRect(), c.rect.x, c.rect.y, c.rect.w, c.rect.h);
    EXPECT_EQ(camera->GetLetterboxMode(), c.letterbox);
    delete camera;
  }
}

TEST_F(CameraTest, TargetSubWindowAttachesTheCameraToThatWindow) {
  // Named for their place in the list, not for the order they are made in: a new window goes to
  // the head, so the second one has to be created first.
  ZRenderDraw* second = AddWindow();
  ZRenderDraw* first = AddWindow();
  EXPECT_EQ(ZRenderDraw::GetRenderWindow(1), first) << "the newest window heads the list";
  EXPECT_EQ(ZRenderDraw::GetRenderWindow(2), second);
  EXPECT_EQ(ZRenderDraw::GetRenderWindow(3), nullptr);

  ZCAMERA* camera = AddCamera("cam");
  CameraProperties p;
  // Sub-windows count from 1 at the head of the list, so 2 means the older window.
  p.subWindow = 2;
  p.windowListPriority = 12;
  p.rgb[0] = 0x10;
  p.rgb[1] = 0x20;
  p.rgb[2] = 0x30;
  ReadProperties(camera, p);
  EXPECT_TRUE(second->ContainsRootGeom(camera));
  EXPECT_FALSE(first->ContainsRootGeom(camera));
  // The room keeps its colour with red and blue exchanged.
  EXPECT_EQ(root->GetColour(), 0x302010u);

  ZCAMERA* beyond = AddCamera("beyond");
  // One past the last window: the camera is still read, but ends up in no window.
  p.subWindow = 3;
  ReadProperties(beyond, p);
  EXPECT_FALSE(first->ContainsRootGeom(beyond));
  EXPECT_FALSE(second->ContainsRootGeom(beyond));
}

TEST_F(CameraTest, RenderingSwitchAndPriorityReachTheWindows) {
  ZRenderDraw* other = AddWindow();
  ZRenderDraw* window = AddWindow(800, 600);
  ZCAMERA* a = AddCamera("a");
  ZCAMERA* b = AddCamera("b");
  window->AddRootGeom(a, 5);
  window->AddRootGeom(b, 10);
  // The second camera stands in two windows, so a change to its priority has to reach both.
  other->AddRootGeom(b, 1);

  // Four calls come but two changes: the repeated disable changes nothing and is not reported,
  // which gives the count of 2 below.
  a->DisableRendering();
  a->DisableRendering();
  EXPECT_FALSE(a->IsRendering());
  a->EnableRendering();
  EXPECT_TRUE(a->IsRendering());
  EXPECT_EQ(window->GetCameraSetChanges(), 2u) << "only changes are told, to the first window";
  EXPECT_EQ(other->GetCameraSetChanges(), 0u);

  // The fraction is dropped, giving 20. The list runs from low to high priority, so a moves behind
  // b, which stands at 10.
  a->SetWindowListPriority(20.7f);
  EXPECT_EQ(a->GetWindowListPriority(), 20);
  EXPECT_EQ(window->GetRootGeoms(), (std::vector<ZGEOM*>{b, a}));
  // Now 30 against 20, so the order turns round again.
  b->SetWindowListPriority(30.0f);
  EXPECT_EQ(window->GetRootGeoms(), (std::vector<ZGEOM*>{a, b}));
  EXPECT_EQ(other->GetRootGeoms(), (std::vector<ZGEOM*>{b}));
  EXPECT_FALSE(other->ContainsRootGeom(a)) << "a window without the camera is not given it";

  a->SetViewportFromWindow(window);
  EXPECT_FLOAT_EQ(a->GetViewportWidth(), 800.0f);
  EXPECT_FLOAT_EQ(a->GetViewportHeight(), 600.0f);
  // A deleted camera drops out of the window.
  delete a;
  EXPECT_EQ(window->GetRootGeoms(), (std::vector<ZGEOM*>{b}));
}

TEST_F(CameraTest, LookAtKeepsTheMatrixOrthonormal) {
  ZCAMERA* camera = AddCamera("cam");
  camera->SetPos({0.0f, 0.0f, 0.0f});
  // Row 0 takes the unit direction to the target, here (1, 0, 0).
  camera->LookAt({10.0f, 0.0f, 0.0f});
  // A reference into the node, so it shows the matrix as it is after the latest LookAt.
  const ZMat3& mat = camera->GetNode()->GetMat();
  EXPECT_VEC3_NEAR(mat.r[0], 1, 0, 0, Tolerance);
  EXPECT_VEC3_NEAR(mat.r[1], 0, 1, 0, Tolerance);
  ExpectOrthonormal(mat);
  // A target off all the axes and not at unit distance, so no row can come out right without being
  // normalised.
  camera->LookAt({3.0f, 4.0f, 5.0f});
  ExpectOrthonormal(camera->GetNode()->GetMat());
  // Straight up, along the parent's up row.
  camera->LookAt({0.0f, 10.0f, 0.0f});
  EXPECT_VEC3_NEAR(camera->GetNode()->GetMat().r[0], 0, 1, 0, Tolerance);
  // Here the direction and the up row are parallel and their cross product is zero, so the
  // remaining rows need another source to stay unit length.
  ExpectOrthonormal(camera->GetNode()->GetMat());
}

TEST_F(CameraTest, PickAlongViewReportsTheHitOrTheEndOfTheLine) {
  PickRoom* room = UsePickRoom();
  ZCAMERA* camera = AddCamera("cam");
  ZGEOM* wall = Add("wall");
  camera->SetPos({0.0f, 0.0f, 100.0f});
  room->hitGeom = wall;
  room->hitPoint = {0.0f, 0.0f, 500.0f};
  ZCameraPick pick = {};
  EXPECT_TRUE(camera->PickAlongView(&pick, 0, 7, 2.0f));
  EXPECT_VEC3_NEAR(pick.point, 0, 0, 500, 0);
  EXPECT_EQ(pick.ref, Ref(wall));
  // The line starts 7 in front of the camera at 100 and is 20000 long, the default far distance.
  EXPECT_VEC3_NEAR(room->askedStart, 0, 0, 107, Tolerance);
  EXPECT_VEC3_NEAR(room->askedDelta, 0, 0, 20000, Tolerance);
  // The first two values are the integers passed to PickAlongView; the camera supplies the other
  // three itself.
  EXPECT_EQ(room->askedValues, (std::vector<uword>{0, 7, uword(-1), 1, 1}));

  room->hitGeom = nullptr;
  EXPECT_FALSE(camera->PickAlongView(&pick, 0, 7, 2.0f));
  // With no hit, the point is the end of the line: 107 + 20000 = 20107. Floats of that size lie
  // about 0.002 apart, hence the wider tolerance.
  EXPECT_VEC3_NEAR(pick.point, 0, 0, 20107, 1e-2f);
  // The same pick structure is used again, so the wall's reference from the first pick must be
  // cleared by a miss.
  EXPECT_EQ(pick.ref, 0u);
}

TEST_F(CameraTest, AttachedNodesHoldTwo) {
  ZCAMERA* camera = AddCamera("cam");
  ZBaseGeom* a = Add("a")->GetNode();
  ZBaseGeom* b = Add("b")->GetNode();
  camera->AddAttachedNode(a);
  camera->AddAttachedNode(b);
  ScopedFatalHook hook;
  // Both places are taken, and a third node fails the check instead of being dropped quietly.
  EXPECT_CHECK_FAILS(camera->AddAttachedNode(a), "m_attachedCount < MaxAttachedNodes");
  // Removing a node that was not attached returns false and leaves the count at 2.
  EXPECT_FALSE(camera->RemoveAttachedNode(root->GetNode()));
  EXPECT_EQ(camera->GetAttachedCount(), 2);
  EXPECT_TRUE(camera->RemoveAttachedNode(a));
  ASSERT_EQ(camera->GetAttachedCount(), 1);
  EXPECT_EQ(camera->GetAttachedNode(0), b) << "the last node takes the removed one's place";
}

TEST_F(CameraTest, SelectRoomPrefersThePreferredThenTheCurrentRoom) {
  ZCAMERA* camera = AddCamera("cam");
  ZROOM* r1 = static_cast<ZROOM*>(Add("r1", "ZROOM"));
  ZROOM* r2 = static_cast<ZROOM*>(Add("r2", "ZROOM"));
  ZROOM* r3 = static_cast<ZROOM*>(Add("r3", "ZROOM"));
  ZROOM* one[] = {r1};
  camera->SelectRoom(one, 1);
  EXPECT_EQ(camera->GetRoom(), r1);
  ZROOM* two[] = {r2, r3};
  // The preferred room is second in the list, so picking it cannot be confused with taking the
  // first entry.
  camera->SetPreferredRoom(r3);
  camera->SelectRoom(two, 2);
  EXPECT_EQ(camera->GetRoom(), r3);
  camera->SetPreferredRoom(nullptr);
  ZROOM* again[] = {r2, r3};
  // With no preferred room set, being the current room is the one thing that speaks for r3 over
  // r2.
  camera->SelectRoom(again, 2);
  EXPECT_EQ(camera->GetRoom(), r3) << "the current room stays while it is among them";
  ZROOM* others[] = {r1, r2};
  camera->SelectRoom(others, 2);
  // The current room r3 is not on offer, so the first entry is taken.
  EXPECT_EQ(camera->GetRoom(), r1);
  // An empty list keeps the current room, so the camera is not left without one.
  camera->SelectRoom(others, 0);
  EXPECT_EQ(camera->GetRoom(), r1);

  camera->SetDrawRoomRef(Ref(r2));
  EXPECT_EQ(camera->GetDrawRoom(), r2);
  delete r2;
  // The draw room is held by reference, which stops resolving once the room is deleted. The
  // fallback is the scene's root room, not the camera's current room, which is r1 at this point.
  EXPECT_EQ(camera->GetDrawRoom(), root);
}

TEST_F(CameraTest, TheDebugFrustumGivesBoundsAndIsDrawn) {
  ZCAMERA* camera = AddCamera("cam");
  camera->SetFov(70.0f);
  RecordingView view;
  // Without the debug display the camera has no bounds and draws nothing, so these checks come
  // before it is switched on.
  EXPECT_FALSE(camera->GetBounds());
  EXPECT_EQ(camera->GetNode()->GetExtent(), 0.0f);
  camera->Draw(&view, nullptr, camera->GetNode()->GetMat(), camera->GetNode()->GetPos());
  EXPECT_EQ(view.frustums, 0);

  camera->SetDebugDisplay(true);
  EXPECT_TRUE(camera->GetBounds());
  // The frustum's half width at the target: tan(35 degrees) * 400 is about 280.08.
  float b = 0.7002075f * 400.0f;
  // Read as half sizes, centre 160 and size 240 span depths from -80 to 400, so the box takes in
  // the target and some space behind the eye.
  EXPECT_VEC3_NEAR(camera->GetNode()->GetBoundCenter(), 0, 0, 160, 1e-3f);
  EXPECT_VEC3_NEAR(camera->GetNode()->GetBoundSize(), b, b, 240, 1e-2f);
  camera->SetDebugBit8(true);
  camera->Draw(&view, nullptr, camera->GetNode()->GetMat(), {1.0f, 2.0f, 3.0f});
  // The frustum is drawn to half the target length: depth 200 with half sizes of about 140.04. No
  // viewport has been set up, so width and height are equal.
  EXPECT_VEC3_NEAR(view.frustum, 0.7002075f * 200.0f, 0.7002075f * 200.0f, 200.0f, 1e-2f);
  EXPECT_EQ(view.frustumBit, u32(GEOMDEBUG_BIT8));
  EXPECT_VEC3_NEAR(view.lineFrom, 1, 2, 3, 0);
  // The line runs the full target length from the position passed to Draw: 3 + 400 = 403.
  EXPECT_VEC3_NEAR(view.lineTo, 1, 2, 403, Tolerance);
}

// A camera with every saved field away from its default.
void SetUpSavedCamera(ZCAMERA* camera, ZBaseGeom* attached, ZROOM* room, ZROOM* preferred, u32 drawRoom) {
  camera->AddAttachedNode(attached);
  camera->SetRoom(room);
  camera->SetPreferredRoom(preferred);
  camera->SetDrawRoomRef(drawRoom);
  camera->SetLetterboxMode(4);
  // NOCLIPPLANES does not stop the set-up below from storing its planes; the load test still
  // counts them.
  camera->SetCameraFlags(CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES,
                         CAMFLAG_GATESDISABLED | CAMFLAG_NOCLIPPLANES);
  camera->SetWindowListPriority(33.0f);
  camera->SetNear(12.0f);
  camera->SetFar(7000.0f);
  camera->SetTargetLength(90.0f);
  camera->SetBackColor(0x123456);
  camera->SetFog(40.0f, 400.0f);
  camera->SetupProjection(Fov70, 12.0f, 7000.0f, 320, 200, 1.0f);
  // Has to follow SetupProjection, which stores the planes. One disabled plane out of six lets the
  // load test see that the active list is saved too.
  camera->GetPlaneSet()->DisablePlane(3);
  camera->SetRenderShadows(true);
  camera->SetViewRect(0.1f, 0.2f, 0.5f, 0.25f);
  camera->SetAuxScale(2.5f);
  camera->SetCutFlag(1);
  camera->SetAuxValue(77);
  camera->SetWideFov(true);
}

TEST_F(CameraTest, SaveAndLoadRestoreTheCamera) {
  ZROOM* room = static_cast<ZROOM*>(Add("room", "ZROOM"));
  ZROOM* preferred = static_cast<ZROOM*>(Add("preferred", "ZROOM"));
  ZGEOM* attached = Add("attached");
  ZCAMERA* saved = AddCamera("saved");
  SetUpSavedCamera(saved, attached->GetNode(), room, preferred, Ref(room));
  // The rooms and the attached node stay alive in the same scene, so the references in the record
  // can be resolved again on loading.
  const std::vector<u8> bytes = SavedRecord(saved, SAVEBUFFER_EVENTSDATA);

  ZCAMERA* loaded = AddCamera("loaded");
  ASSERT_TRUE(LoadRecord(loaded, bytes, SAVEBUFFER_EVENTSDATA));
  EXPECT_EQ(loaded->GetAttachedCount(), 1);
  EXPECT_EQ(loaded->GetAttachedNode(0), attached->GetNode());
  EXPECT_EQ(loaded->GetRoom(), room);
  EXPECT_EQ(loaded->GetPreferredRoom(), preferred);
  EXPECT_EQ(loaded->GetDrawRoomRef(), Ref(room));
  EXPECT_EQ(loaded->GetLetterboxMode(), 4);
  EXPECT_EQ(loaded->GetCameraFlags(), saved->GetCameraFlags());
  EXPECT_EQ(loaded->GetWindowListPriority(), 33);
  // The getters share one signature, so a single loop can call them through member pointers. The
  // values are compared exactly: a save and load must not round them.
  for (auto get :
       {&ZCAMERA::GetNear, &ZCAMERA::GetFar, &ZCAMERA::GetFov, &ZCAMERA::GetTargetLength,
        &ZCAMERA::GetFocalFactor, &ZCAMERA::GetScaleX, &ZCAMERA::GetScaleY, &ZCAMERA::GetViewportWidth,
        &ZCAMERA::GetViewportHeight, &ZCAMERA::GetFogNear, &ZCAMERA::GetFogFar, &ZCAMERA::GetAuxScale})
    EXPECT_EQ((loaded->*get)(), (saved->*get)());
  EXPECT_EQ(loaded->GetBackColor(), 0x123456u);
  EXPECT_TRUE(loaded->GetRenderShadows());
  ExpectRect(loaded->GetViewRect(), 0.1f, 0.2f, 0.5f, 0.25f);
  // Height over width again: 0.25 / 0.5.
  EXPECT_FLOAT_EQ(loaded->GetRectAspect(), 0.5f);
  EXPECT_EQ(loaded->GetCutFlag(), 1);
  EXPECT_EQ(loaded->GetAuxValue(), 77u);
  EXPECT_TRUE(loaded->GetWideFov());
  EXPECT_EQ(loaded->GetLoadMarker(), -1.0f);
  ZPlane savedPlanes[ZCameraPlaneSet::MaxPlanes], loadedPlanes[ZCameraPlaneSet::MaxPlanes];
  int count = saved->GetPlaneSet()->GetActivePlanes(savedPlanes);
  // The counts must agree before the loop, which would otherwise compare entries that were not
  // filled in.
  ASSERT_EQ(loaded->GetPlaneSet()->GetActivePlanes(loadedPlanes), count);
  // Six planes from the set-up, less plane 3.
  EXPECT_EQ(count, 5);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(loadedPlanes[i].n, savedPlanes[i].n);
    EXPECT_EQ(loadedPlanes[i].w, savedPlanes[i].w);
  }
}

TEST_F(CameraTest, ADamagedSaveRecordIsRefused) {
  ZCAMERA* saved = AddCamera("saved");
  // The camera has no attached nodes, so its count in the record is 0 until the test overwrites
  // it. The two words before it take 8 bytes, which puts the count at offset 8.
  std::vector<u8> bytes = SavedRecord(saved, SAVEBUFFER_EVENTSDATA);
  // The attached count follows the geom's two words.
  bytes[8] = 7;
  // A camera has room for two nodes, so a count of 7 must be refused before it is used to fill
  // them.
  EXPECT_FALSE(LoadRecord(AddCamera("loaded"), bytes, SAVEBUFFER_EVENTSDATA));
  EXPECT_TRUE(log.Contains("has 7 attached nodes"));
  // A record cut short.
  bytes[8] = 0;
  // The count is back at 0, so this refusal comes from the missing bytes alone.
  bytes.resize(40);
  EXPECT_FALSE(LoadRecord(AddCamera("cut"), bytes, SAVEBUFFER_EVENTSDATA));
}

TEST_F(CameraTest, CopyFromTakesTheViewSettings) {
  ZCAMERA* source = AddCamera("source");
  source->SetViewRect(0.25f, 0.0f, 0.5f, 1.0f);
  source->SetFov(45.0f);
  // Above the lower limit of 1, so the value is kept as given.
  source->SetNear(3.0f);
  source->SetFar(900.0f);
  source->SetFog(1.0f, 2.0f);
  source->SetBackColor(0xABCDEF);
  source->SetWindowListPriority(8.0f);
  source->SetDrawRoomRef(Ref(root));
  source->SetCameraFlags(CAMFLAG_FOGDISABLED, CAMFLAG_FOGDISABLED);
  ZCAMERA* copy = AddCamera("copy");
  copy->CopyFrom(source);
  ExpectRect(copy->GetViewRect(), 0.25f, 0, 0.5f, 1);
  // A width of 0.5 and a height of 1 give 1 / 0.5 = 2, so the aspect arrives along with the
  // rectangle.
  EXPECT_FLOAT_EQ(copy->GetRectAspect(), 2.0f);
  EXPECT_FLOAT_EQ(copy->GetFov(), source->GetFov());
  EXPECT_FLOAT_EQ(copy->GetNear(), 3.0f);
  EXPECT_FLOAT_EQ(copy->GetFar(), 900.0f);
  EXPECT_FLOAT_EQ(copy->GetFogFar(), 2.0f);
  EXPECT_EQ(copy->GetBackColor(), 0xABCDEFu);
  EXPECT_EQ(copy->GetWindowListPriority(), 8);
  EXPECT_EQ(copy->GetDrawRoomRef(), Ref(root));
  // The whole word is taken over, including the mark that the projection has changed, which the
  // setters left on the source.
  EXPECT_EQ(copy->GetCameraFlags(), source->GetCameraFlags());
}

}  // namespace
