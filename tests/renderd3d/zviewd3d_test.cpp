// The Direct3D view's primitive-instance records: the world, view and projection matrices and the
// transform record their drawers draw with.
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"

#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/zstdlib/zmalloc.h"
#include "platform/d3d8/callid.h"
#include "tests/renderd3d/d3drendertest.h"

namespace {

class ViewD3DDrawItemTest : public D3DRenderTest {
 protected:
  static constexpr u32 FarMesh = 64, EndlessMesh = 256;
  static constexpr u16 FarMeshId = 40, EndlessMeshId = 41;

  void SetUp() override {
    ASSERT_TRUE(Open()->BeginFrame());
    u8* buffer = static_cast<u8*>(EngineAlloc(1024));
    memset(buffer, 0, 1024);
    ZPrimRecord::Put<u16>(buffer + EndlessMesh, 0, ZViewD3D::NoFarPlane);
    // The view holds both primitives already, so adding an instance makes no record of its own.
    ZPrimRecord::Put<u16>(buffer + FarMesh, ZPrimRecord::DrawIdAt, FarMeshId);
    ZPrimRecord::Put<u16>(buffer + EndlessMesh, ZPrimRecord::DrawIdAt, EndlessMeshId);
    renderer.SetPrimBuffer(buffer, 1024);
    ZDrawBase* drawBase = d3d->GetDrawBase();
    if (!drawBase->IsActive()) {
      drawBase->SetMemorySize(1 << 20);
      drawBase->Init();
    }
    view = dynamic_cast<ZViewD3D*>(drawBase->CreateView(d3d.get(), 0));
    ASSERT_NE(view, nullptr);
    view->Begin();
    view->SetDrawEntry(FarMeshId, &heldPrim);
    view->SetDrawEntry(EndlessMeshId, &heldPrim);
    geom.shared = &shared;
    geom.camera = &camera;
    geom.matrix = &geomMatrix;
  }
  void TearDown() override {
    if (view) {
      view->SetDrawEntry(FarMeshId, nullptr);
      view->SetDrawEntry(EndlessMeshId, nullptr);
      view->End();
    }
    d3d->EndFrame();
  }

  ZViewD3D* view = nullptr;
  ZViewPrim heldPrim;
  ZGeomEntryD3D shared;
  ZViewD3DCamera camera;
  ZMatPos geomMatrix, ownMatrix;
  ZViewGeom geom;
};

struct DrawItemCase {
  u32 primitive;
  bool ownMatrix;
  bool withoutFarPlane;
};

TEST_F(ViewD3DDrawItemTest, AnInstanceDrawsWithItsGeomsWorldItsCamerasMatricesAndItsTransform) {
  const DrawItemCase cases[] = {
      {FarMesh, false, false}, {EndlessMesh, false, true}, {FarMesh, true, false}, {EndlessMesh, true, true}};
  for (const DrawItemCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "primitive " << c.primitive << (c.ownMatrix ? " with" : " without")
                                    << " its own matrix");
    ZPrimEntry prim;
    prim.primitive = c.primitive;
    ZPrimInstEntry instance;
    instance.prim = &prim;
    ZViewD3DPrimInst inst;
    inst.shared = &instance;
    inst.geom = &geom;
    inst.matrix = c.ownMatrix ? &ownMatrix : nullptr;
    view->AddDrawItem(&inst);
    EXPECT_EQ(inst.world, &ZDrawD3D::WorldOf(&shared));
    EXPECT_EQ(inst.view, &camera.view);
    EXPECT_EQ(inst.projection, c.withoutFarPlane ? &camera.projectionNoFar : &camera.projection);
    EXPECT_EQ(inst.matrixRecord, c.ownMatrix ? static_cast<const void*>(&ownMatrix) : &geomMatrix);
  }
}

// The camera's projection without a far plane keeps what lies far beyond the far distance in front
// of the far clip plane (depth below 1), where the other projection puts it behind.
TEST_F(ViewD3DDrawItemTest, TheProjectionWithoutFarPlaneKeepsDistantPoints) {
  const ZD3DCameraLens lens{1.0f, 100.0f, 1.0f, false, 1.0f, 1.0f, 1.0f};
  const d3d8::Matrix bounded = d3d->BuildCameraProjection(lens, 0, 0, 640, 480, false);
  const d3d8::Matrix endless = d3d->BuildCameraProjection(lens, 0, 0, 640, 480, true);
  auto depthAt = [](const d3d8::Matrix& m, float z) {
    return (z * m.m[2][2] + m.m[3][2]) / (z * m.m[2][3] + m.m[3][3]);
  };
  EXPECT_GT(depthAt(bounded, 1000.0f), 1.0f);
  EXPECT_LE(depthAt(endless, 1000.0f), 1.0f);
  EXPECT_LE(depthAt(endless, 1e6f), 1.0f);
}

// Debug shapes are kept as lines for the camera being drawn and drawn after the passes through that
// camera's view and projection, in one line list: a box its twelve edges, a line itself. Nothing is
// kept before a camera was captured, and the list empties with the frame.
TEST_F(ViewD3DDrawItemTest, DebugShapesAreDrawnAsOneLineListThroughTheCamerasMatrices) {
  view->DrawDebugLine({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0);
  EXPECT_EQ(view->GetDebugLineCount(), 0u) << "no camera yet";
  ZMat3 identity;
  identity.SetIdentity();
  camera.viewPos = {5.0f, 6.0f, 7.0f};
  camera.viewMat = identity;
  view->CaptureCamera(&camera);
  camera.projection.m[0][0] = 3.0f;
  view->DrawDebugBox(identity, {10.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
  view->DrawDebugLine({0.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0x8);
  EXPECT_EQ(view->GetDebugLineCount(), 13u);

  Log().Clear();
  view->AfterPasses();
  EXPECT_EQ(view->GetDebugLineCount(), 0u);
  const auto draws = Log().Of(d3d8::CallId::DrawIndexedPrimitive);
  ASSERT_EQ(draws.size(), 1u) << Log().ToString();
  EXPECT_EQ(draws[0].Arg(0), u32(d3d8::PrimitiveType::LineList));
  EXPECT_EQ(draws[0].Arg(2), 26u) << "vertices";
  EXPECT_EQ(draws[0].Arg(4), 13u) << "lines";
  // The transforms in force at the draw: the camera's view and projection, the depth drawn toward
  // the eye (clip z less the lead times clip w).
  d3d8::Matrix inForce[2] = {};
  for (const d3d8::RecordedCall& call : Log().Calls()) {
    if (call.id == d3d8::CallId::DrawIndexedPrimitive) break;
    if (call.id != d3d8::CallId::SetTransform || call.Arg(0) > u32(d3d8::TransformState::Projection))
      continue;
    for (int i = 0; i < 16; ++i) inForce[call.Arg(0)].m[i / 4][i % 4] = call.FloatArg(size_t(i) + 1);
  }
  EXPECT_EQ(memcmp(&inForce[0], &camera.view, sizeof(d3d8::Matrix)), 0) << "the view";
  d3d8::Matrix leading = camera.projection;
  for (auto& row : leading.m) row[2] -= ZRenderD3D::DebugLineDepthLead * row[3];
  EXPECT_EQ(memcmp(&inForce[1], &leading, sizeof(d3d8::Matrix)), 0) << "the projection";

  Log().Clear();
  view->AfterPasses();
  EXPECT_EQ(Log().Count(d3d8::CallId::DrawIndexedPrimitive), 0u) << "the lines went with the frame";
}

}  // namespace
