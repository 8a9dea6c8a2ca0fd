// Projected shadows and reflection maps of the Direct3D render window: drawing into the shadow
// texture and projecting it on the recording backend, and a shadow cast onto a floor on the headless
// OpenGL backend.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"
#include "engine/drawing/_wintel/zpriminstdrawentryx86.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/zstdlib/zmalloc.h"
#include "platform/d3d8/d3dxmath.h"
#include "platform/d3d8/surface.h"
#include "platform/d3d8/texture.h"
#include "tests/renderd3d/d3drendertest.h"

using d3d8::CallId;
using d3d8::RenderState;
using d3d8::TextureStageState;

namespace {

// A light above the origin a little off the vertical, a caster 20 units up and the window of a
// 40-unit square there as the light sees it.
const ZVec3 LightAt{10.0f, 100.0f, 5.0f};
const ZVec3 TargetAt{0.0f, 20.0f, 0.0f};
// Half the side of the caster square. The light stands about 80.8 units from the target, so 20
// units there are a slope of about 0.25 from the light's axis, which fits inside the 0.3 of the
// window below.
constexpr float CasterHalf = 20.0f;
constexpr float CasterWindow[4] = {-0.3f, 0.3f, -0.3f, 0.3f};

// LightViewOf has to run before Aim: it returns the light's view matrix and also fills the
// orientation, and Aim takes both. The caster window is the same for every call; just the range
// can differ.
void AimAtTarget(ZShadowRenderTexture& shadow, float range = 1000.0f) {
  ZMat3 orientation;
  d3d8::Matrix view = ZShadowRenderTexture::LightViewOf(LightAt, TargetAt, &orientation);
  shadow.Aim(LightAt, TargetAt, range, orientation, view, CasterWindow);
}

// (x, y, z, 1) x m, divided by the third output as the projected texture coordinates are.
std::pair<float, float> ProjectedCoordinates(const d3d8::Matrix& m, const ZVec3& p) {
  // Three outputs are enough, since the projected lookup divides the first two by the third. There
  // is no guard for a third output of 0, so callers pass points away from the plane where it
  // vanishes.
  float out[3];
  for (int c = 0; c < 3; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
  return {out[0] / out[2], out[1] / out[2]};
}

// Works on the recording backend and shadow texture 0. Shadow() goes through the window, so Open()
// has to come first. Light0() asks the device for the light it holds now instead of searching the
// call log.
class RenderD3DShadowTest : public D3DRenderTest {
 protected:
  ZShadowRenderTexture& Shadow() { return d3d->ShadowTexture(0); }
  d3d8::Light Light0() const {
    d3d8::Light light{};
    Device()->GetLight(0, &light);
    return light;
  }
};

TEST_F(RenderD3DShadowTest, TheShadowTextureIsClearedWithItsOuterTexelRingLeftAtColourZero) {
  ASSERT_TRUE(Open()->BeginFrame());
  AimAtTarget(Shadow());
  // Emptied after aiming, so that the calls examined below come from BeginShadowTexture alone.
  Log().Clear();
  ASSERT_TRUE(d3d->BeginShadowTexture(Shadow(), 0xFF404040));
  EXPECT_TRUE(d3d->IsDrawingShadow());

  const d3d8::RecordedCall* target = Log().Last(CallId::SetRenderTarget);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->object, Shadow().GetTexture()->LevelSurface(0)) << "level 0 of the shadow texture";
  EXPECT_EQ(target->Arg(0), 0u) << "without a depth surface";
  // The whole texture is cleared to 0, then drawing is kept one texel inside its edge.
  std::vector<const d3d8::RecordedCall*> order;
  // Keeps viewport changes and clears in the order they were made. The order is the point: a
  // Direct3D clear reaches no further than the current viewport, so clearing after the viewport
  // was narrowed would leave old texels in the outer ring.
  for (const d3d8::RecordedCall& call : Log().Calls())
    if (call.id == CallId::SetViewport || call.id == CallId::Clear) order.push_back(&call);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0]->args, (std::vector<u32>{0, 0, 128, 128, d3d8::FloatBits(0), d3d8::FloatBits(1)}));
  EXPECT_EQ(order[1]->id, CallId::Clear);
  EXPECT_EQ(order[1]->Arg(0), d3d8::Clear::Target);
  EXPECT_EQ(order[1]->Arg(1), 0u);
  // Start 1 and size 126 cover texels 1 to 126 of 0 to 127, so drawing cannot touch the first and
  // last row and column, and they keep the 0 of the clear.
  EXPECT_EQ(order[2]->args, (std::vector<u32>{1, 1, 126, 126, d3d8::FloatBits(0), d3d8::FloatBits(1)}));
  EXPECT_EQ(RenderStateOf(RenderState::ZEnable), 0u);
  EXPECT_EQ(RenderStateOf(RenderState::TextureFactor), 0xFF404040u);
  EXPECT_EQ(StageStateOf(0, TextureStageState::ColorArg1), u32(d3d8::TextureArg::TFactor));
  EXPECT_TRUE(TransformOf(d3d8::TransformState::Projection) ==
              Shadow().matrices[ZShadowRenderTexture::LightProjection]);

  // Emptied again so that the count below covers the material call alone. The state set up by
  // BeginShadowTexture would otherwise be counted with it.
  Log().Clear();
  d3d->SetMaterialState(0x1, 0x11223344, 0);
  EXPECT_EQ(Log().Count(CallId::SetRenderState), 0u) << "materials are left alone while drawing a shadow";

  d3d->EndShadowTexture();
  EXPECT_FALSE(d3d->IsDrawingShadow());
  ASSERT_NE(Log().Last(CallId::SetRenderTarget), nullptr);
  // The target must have moved off the shadow texture before that texture can be sampled by the
  // receivers.
  EXPECT_NE(Log().Last(CallId::SetRenderTarget)->object, Shadow().GetTexture()->LevelSurface(0));
  EXPECT_EQ(Log().Last(CallId::SetRenderTarget)->Arg(0), 1u) << "the kept depth surface comes back";
  EXPECT_EQ(RenderStateOf(RenderState::ZEnable), 1u);
  EXPECT_TRUE(TransformOf(d3d8::TransformState::View) == D3DIdentityMatrix);
  d3d->EndFrame();
}

// The same bad index is tried under two kinds of hook: one that throws out of the failed check,
// and one that counts it and lets the call go on to its fallback answer.
TEST_F(RenderD3DShadowTest, AShadowTextureNumberOutsideTheTexturesIsAFailedCheckThatDrawsNothing) {
  ASSERT_TRUE(Open()->BeginFrame());
  ASSERT_NE(d3d->ShadowTexture(ZRenderD3D::ShadowTextureCount - 1).GetTexture(), nullptr);
  {
    // The inner block ends this hook's life before the counting one is installed.
    ScopedFatalHook throwing;
    // These are the nearest values on either side of the valid range, which runs from 0 to
    // ShadowTextureCount - 1.
    for (int n : {-1, ZRenderD3D::ShadowTextureCount})
      EXPECT_CHECK_FAILS(d3d->ShadowTexture(n), "shadowTextureExists");
  }
  // Where the check returns, the answer is a texture that was never made.
  ScopedFatalHook counting(ScopedFatalHook::Count);
  ZShadowRenderTexture& none = d3d->ShadowTexture(ZRenderD3D::ShadowTextureCount);
  EXPECT_EQ(counting.calls(), 1);
  EXPECT_EQ(none.GetTexture(), nullptr);
  // The fallback can be handed on without a test by the caller, because BeginShadowTexture refuses
  // an entry that has no texture.
  EXPECT_FALSE(d3d->BeginShadowTexture(none, 0xFF000000));
  d3d->EndFrame();
}

TEST_F(RenderD3DShadowTest, AShadowTextureThatCouldNotBeMadeBeginsNothing) {
  ASSERT_TRUE(Open()->BeginFrame());
  // A default-constructed entry has no texture, like one whose creation failed. Both entry points
  // must turn it down before their first device call, which the empty log proves.
  ZShadowRenderTexture missing;
  Log().Clear();
  EXPECT_FALSE(d3d->BeginShadowTexture(missing, 0xFF000000));
  d3d->SetShadowProjection(true, &missing);
  EXPECT_TRUE(Log().Calls().empty());
  EXPECT_FALSE(d3d->IsDrawingShadow());
  d3d->EndFrame();
}

TEST_F(RenderD3DShadowTest, TheProjectionPutsTheTargetAtTheTextureCentreAndTheClipEdgeThroughIt) {
  ASSERT_TRUE(Open()->BeginFrame());
  AimAtTarget(Shadow());
  // A camera 150 above the origin looking down.
  const d3d8::Matrix view = d3d8::MatrixLookAtLH({0, 150, 0}, {0, 0, 0}, {0, 0, 1});
  // The texture coordinates are generated from camera-space positions, so the shadow matrices
  // depend on the camera. It is therefore set before the projection is switched on.
  d3d->SetCameraTransform(&view);
  d3d->SetShadowProjection(true, &Shadow());
  EXPECT_EQ(StageStateOf(0, TextureStageState::TexCoordIndex), d3d8::TexCoord::CameraSpacePosition);
  EXPECT_EQ(StageStateOf(0, TextureStageState::TextureTransformFlags),
            d3d8::TextureTransform::Count3 | d3d8::TextureTransform::Projected);
  EXPECT_EQ(StageStateOf(1, TextureStageState::TexCoordIndex), d3d8::TexCoord::CameraSpacePosition | 1);
  EXPECT_EQ(StageStateOf(1, TextureStageState::ColorOp), u32(d3d8::TextureOp::Modulate));
  EXPECT_EQ(StageStateOf(0, TextureStageState::ColorOp), u32(d3d8::TextureOp::Modulate));
  EXPECT_EQ(RenderStateOf(RenderState::Lighting), 1u);
  EXPECT_EQ(RenderStateOf(RenderState::ColorVertex), 0u);

  // Camera-space positions go through the texture matrices.
  auto seen = [&](const ZVec3& world) {
    // Applies the camera's view by hand, with the point as a row vector and the translation in row
    // 3. A view matrix leaves the fourth component at 1, so it is not computed.
    return ZVec3{world.x * view.m[0][0] + world.y * view.m[1][0] + world.z * view.m[2][0] + view.m[3][0],
                 world.x * view.m[0][1] + world.y * view.m[1][1] + world.z * view.m[2][1] + view.m[3][1],
                 world.x * view.m[0][2] + world.y * view.m[1][2] + world.z * view.m[2][2] + view.m[3][2]};
  };
  auto [u, v] = ProjectedCoordinates(TransformOf(d3d8::TransformState::Texture0), seen(TargetAt));
  // Half a texel of 128 is 0.5 / 128, about 0.0039, so the expected point is about (0.5039,
  // 0.4961). The tolerance of 0.001 is smaller than that shift, so a matrix without it would fail
  // here.
  EXPECT_NEAR(u, 0.5f + 0.5f / 128.0f, 1e-3f);
  EXPECT_NEAR(v, 0.5f - 0.5f / 128.0f, 1e-3f) << "the target sits at the centre, half a texel off";
  // The clip texture's edge (u = 0.5) lies between the light and the target: the target and what
  // lies beyond it, seen from the light, take the shadow; what lies nearer the light does not.
  const d3d8::Matrix clip = TransformOf(d3d8::TransformState::Texture1);
  EXPECT_GT(ProjectedCoordinates(clip, seen(TargetAt)).first, 0.5f);
  EXPECT_GT(ProjectedCoordinates(clip, seen({0, 0, 0})).first, 0.5f) << "the floor below the caster";
  // The point tested is the middle of the line from light to target, (5, 60, 2.5).
  EXPECT_LT(ProjectedCoordinates(clip, seen(LightAt * 0.5f + TargetAt * 0.5f)).first, 0.5f)
      << "between the light and the caster";

  // Switching off needs no texture. It must undo the lighting, the second stage and the texture
  // matrices, or later ordinary drawing would still be projected.
  d3d->SetShadowProjection(false, nullptr);
  EXPECT_EQ(RenderStateOf(RenderState::Lighting), 0u);
  EXPECT_EQ(RenderStateOf(RenderState::ColorVertex), 1u);
  EXPECT_EQ(StageStateOf(1, TextureStageState::ColorOp), u32(d3d8::TextureOp::Disable));
  EXPECT_EQ(StageStateOf(0, TextureStageState::TexCoordIndex), 0u);
  EXPECT_TRUE(TransformOf(d3d8::TransformState::Texture0) == D3DIdentityMatrix);
  d3d->EndFrame();
}

// The strength follows (1000 - distance) / 300 and is held at 0 from below but not at 1 from
// above: 100 gives 3.0, 850 gives 0.5 and 1300 gives 0. With full shadows on, the case at 1300
// gives 1.0 instead of fading out.
TEST_F(RenderD3DShadowTest, ShadowsFadeOutBetween700And1000UnitsFromTheCamera) {
  struct Case {
    float distance;
    bool fullShadow;
    float strength;
  } cases[] = {{100, false, 3.0f},  {700, false, 1.0f},  {850, false, 0.5f},
               {1000, false, 0.0f}, {1300, false, 0.0f}, {1300, true, 1.0f}};
  ASSERT_TRUE(Open()->BeginFrame());
  for (const Case& c : cases) {
    d3d->SetFullShadow(c.fullShadow);
    ZMat3 orientation;
    // The target lies on the z axis and the camera is reset to the identity below, so z is itself
    // the distance from the camera.
    const ZVec3 target{0, 0, c.distance};
    const d3d8::Matrix lightView = ZShadowRenderTexture::LightViewOf(LightAt, target, &orientation);
    // The range of 400 differs from the fade distances, so the check on the light's range shows
    // that it comes from Aim and not from the fade.
    Shadow().Aim(LightAt, target, 400.0f, orientation, lightView, CasterWindow);
    d3d->SetCameraTransform(nullptr);
    d3d->SetShadowProjection(true, &Shadow());
    const d3d8::Light light = Light0();
    EXPECT_EQ(light.type, d3d8::LightType::Point);
    // The strength reaches the device as the diffuse colour of light 0, which is why the
    // projection turns lighting on.
    EXPECT_NEAR(light.diffuse.r, c.strength, 1e-4f) << c.distance << (c.fullShadow ? " full" : "");
    EXPECT_FLOAT_EQ(light.range, 400.0f);
    EXPECT_FLOAT_EQ(light.position.y, LightAt.y) << "the light in camera space";
  }
  d3d->EndFrame();
}

TEST_F(RenderD3DShadowTest, ReflectionMapsNeedTheMaterialBitOfTheDrawModeMask) {
  ASSERT_TRUE(Open()->BeginFrame());
  // 2 leaves the lowest bit clear, and both reflection calls must then return without touching the
  // device. The 3 set further down adds that bit and keeps the other.
  d3d->DrawModeMask() = 2;
  Log().Clear();
  d3d->SetReflectionMap(true, 5, 0, 0.5f);
  d3d->SetBumpReflectionMap(true, 5, 6, 0.5f, 2.0f, 1.0f, 0.0f, 0, 0);
  EXPECT_TRUE(Log().Calls().empty());

  d3d->DrawModeMask() = 3;
  d3d->SetReflectionMap(true, 5, 0, 0.5f);
  EXPECT_EQ(StageStateOf(0, TextureStageState::TexCoordIndex), d3d8::TexCoord::CameraSpaceReflectionVector);
  // A strength of 0.5 becomes 0.5 * 255 = 127.5, cut to 127 or 0x7F in the top byte. The colour
  // bytes stay at full.
  EXPECT_EQ(RenderStateOf(RenderState::TextureFactor), 0x7FFFFFFFu) << "strength in the alpha";
  EXPECT_EQ(StageStateOf(0, TextureStageState::AlphaOp), u32(d3d8::TextureOp::Modulate2x));
  const d3d8::Matrix m = TransformOf(d3d8::TransformState::Texture0);
  // The matrix turns a direction's components from -1..1 into texture coordinates from 0..1: u =
  // 0.5x + 0.5 and v = 0.5 - 0.5y. A vector pointing straight up (y = 1) thus reads the top edge,
  // v = 0.
  EXPECT_FLOAT_EQ(m.m[0][0], 0.5f);
  EXPECT_FLOAT_EQ(m.m[1][1], -0.5f);
  EXPECT_FLOAT_EQ(m.m[3][0], 0.5f);
  EXPECT_FLOAT_EQ(m.m[3][1], 0.5f);

  // The white texture's id (2048) is tested as 0: no reflection.
  d3d->SetReflectionMap(true, ZRenderD3D::WhiteTextureId, 0, 0.5f);
  // The previous call left the reflection set up, so these checks show that a refused texture also
  // resets the stage to plain two-component coordinates.
  EXPECT_EQ(StageStateOf(0, TextureStageState::TexCoordIndex), 0u);
  EXPECT_EQ(StageStateOf(0, TextureStageState::TextureTransformFlags), d3d8::TextureTransform::Count2);

  d3d->SetBumpReflectionMap(true, 5, 6, 0.5f, 2.0f, 1.0f, 0.25f, 0, 0);
  EXPECT_EQ(StageStateOf(1, TextureStageState::TexCoordIndex), d3d8::TexCoord::CameraSpaceNormal | 1);
  EXPECT_EQ(StageStateOf(1, TextureStageState::AddressU), u32(d3d8::TextureAddress::Clamp));
  // The arguments after the flag are zero because they are not needed to switch off. The filter
  // and anisotropy of stage 1 are put back too, not just its colour operation.
  d3d->SetBumpReflectionMap(false, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(StageStateOf(1, TextureStageState::ColorOp), u32(d3d8::TextureOp::Disable));
  EXPECT_EQ(StageStateOf(1, TextureStageState::MinFilter), u32(d3d8::TextureFilter::Point));
  EXPECT_EQ(StageStateOf(1, TextureStageState::MaxAnisotropy), 1u);
  d3d->EndFrame();
}

// OpenGL ----------------------------------------------------------------------------------------------

// A square of half-size h at height y, facing up, in one colour.
std::vector<ZUserVertex> Square(float h, float y, u32 colour) {
  // The corners go round the square in ring order, so the indices 0, 1, 2 and 0, 2, 3 split it
  // along one diagonal into two triangles.
  std::vector<ZUserVertex> square;
  for (auto [x, z] : {std::pair{-h, -h}, {h, -h}, {h, h}, {-h, h}})
    square.push_back({x, y, z, {0, 1, 0}, colour, 0, 0});
  return square;
}

// Copies the front buffer into an image surface and reads one pixel, so the frame must have been
// presented. The point must lie inside the given size, as it is not checked. A failure returns 0,
// which is not the white the corner check expects.
u32 PixelOf(d3d8::Device* device, int width, int height, int x, int y) {
  d3d8::Surface* image = nullptr;
  if (device->CreateImageSurface(u32(width), u32(height), d3d8::Format::A8R8G8B8, &image) != d3d8::Result::Ok)
    return 0;
  u32 pixel = 0;
  d3d8::LockedRect locked{};
  if (device->GetFrontBuffer(image) == d3d8::Result::Ok &&
      image->LockRect(&locked, nullptr, d3d8::Lock::ReadOnly) == d3d8::Result::Ok) {
    // Rows are stepped by the pitch, which is in bytes and may be larger than width * 4; a pixel
    // takes 4 bytes.
    memcpy(&pixel, static_cast<u8*>(locked.bits) + y * locked.pitch + x * 4, 4);
    image->UnlockRect();
  }
  // The surface was created for this call, so it is released whether or not the copy and the lock
  // worked.
  image->Release();
  return pixel;
}

TEST_F(RenderWindowTest, ACastersShadowDarkensTheFloorBelowItOnOpenGl) {
  constexpr int Size = 64;
  system->SetResolution(Size, Size, false);
  renderer.Init();
  std::unique_ptr<ZRenderD3D> d3d(static_cast<ZRenderD3D*>(renderer.CreateRenderWindow(MainWindow())));
  ASSERT_TRUE(d3d->IsDeviceReady());
  ZShadowRenderTexture& shadow = d3d->ShadowTexture(0);
  ASSERT_NE(shadow.GetTexture(), nullptr);
  ASSERT_TRUE(d3d->BeginFrame());
  // The floor is not drawn in colours of its own. The white clear serves as its lit picture, and
  // the receiver pass further down darkens that.
  d3d->Clear(3, 0xFFFFFFFF);
  const u16 quad[6] = {0, 1, 2, 0, 2, 3};

  // The caster's silhouette, as the light sees it, half dark.
  AimAtTarget(shadow);
  ASSERT_TRUE(d3d->BeginShadowTexture(shadow, 0xFF808080));
  // BeginShadowTexture has set the light's projection, and the light's view goes in through the
  // world matrix, so the square can be given in world coordinates.
  d3d->SetWorld(&shadow.matrices[ZShadowRenderTexture::LightView]);
  std::vector<ZUserVertex> caster = Square(CasterHalf, TargetAt.y, 0xFFFFFFFF);
  d3d->DrawUserPrimitive(USERPRIM_TRIANGLE_LIST, caster.data(), 4, quad, 6);
  // Ending here gives the window its own target back, so that the texture can be read by the
  // floor's pass instead of being drawn into.
  d3d->EndShadowTexture();

  // The floor seen from 150 above, drawn again as a receiver the way the drawers draw: the identity
  // view and the camera folded into the world.
  const d3d8::Matrix view = d3d8::MatrixLookAtLH({0, 150, 0}, {0, 0, 0}, {0, 0, 1});
  // The half-width of 0.5 at distance 1 grows to 75 units at the floor, 150 away. The 64 pixels
  // then span 150 units, about 0.43 pixels a unit, so 25 units come to about 11 pixels.
  const d3d8::Matrix projection = D3DPerspectiveOffCenter(-0.5f, 0.5f, -0.5f, 0.5f, 1.0f, 1000.0f);
  d3d->SetWorld(&view);
  d3d->SetView(nullptr);
  // The device's view is the identity, so the window cannot learn the camera from it.
  // SetShadowProjection needs this separate copy to lead camera-space positions back to the light.
  d3d->SetCameraTransform(&view);
  d3d->SetProjection(&projection);
  d3d->SetViewport(0, 0, Size, Size);
  ZD3DStateCache& cache = D3DStateCache();
  d3d8::Device* device = d3d->GetDevice();
  cache.SetRenderState(device, RenderState::AlphaBlendEnable, 1);
  cache.SetRenderState(device, RenderState::SrcBlend, u32(d3d8::Blend::Zero));
  // With the source factor at zero the result is floor * (1 - shadow). A shadow of 0x80 takes
  // white from 255 to 127, and a shadow of 0 leaves the floor as it was.
  cache.SetRenderState(device, RenderState::DestBlend, u32(d3d8::Blend::InvSrcColor));
  // The pass only darkens what is already on the screen and so leaves the depth buffer unchanged.
  cache.SetRenderState(device, RenderState::ZWriteEnable, 0);
  cache.SetRenderState(device, RenderState::FogEnable, 0);
  // Without culling the result does not hang on which way round the two triangles are wound.
  cache.SetRenderState(device, RenderState::CullMode, u32(d3d8::CullMode::None));
  d3d->SetShadowProjection(true, &shadow);
  std::vector<ZUserVertex> floor = Square(50.0f, 0.0f, 0xFFFFFFFF);
  d3d->DrawUserPrimitive(USERPRIM_TRIANGLE_LIST, floor.data(), 4, quad, 6);
  d3d->SetShadowProjection(false, nullptr);
  d3d->EndFrame();
  // PixelOf reads the front buffer, so the frame has to be presented before the two pixels are
  // taken.
  d3d->Present();

  // The shadow on the floor reaches about 25 units (11 pixels) around the centre.
  const u32 centre = PixelOf(device, Size, Size, Size / 2, Size / 2);
  const u32 corner = PixelOf(device, Size, Size, 4, 4);
  EXPECT_LT(centre & 0xFF, 0xE0u) << std::hex << centre;
  EXPECT_EQ(corner & 0xFFFFFF, 0xFFFFFFu) << std::hex << corner << ": no shadow outside the caster's";
}

}  // namespace

// The Direct3D view's receiver pass ------------------------------------------------------------------

namespace {

// An instance draw entry that notes its draws.
class NotingDrawEntry : public ZPrimInstDrawEntryX86 {
 public:
  // The list is borrowed and must outlive the entry. Several entries write to the same list, so it
  // also shows the order of draws across different nodes.
  NotingDrawEntry(std::vector<std::string>* notes, std::string name)
      : m_notes(notes), m_name(std::move(name)) {}
  void Draw(ZRenderWintel*) override { m_notes->push_back(m_name); }
  bool Relight(ZDrawBaseX86*, const ZVertexLight*, int) override { return false; }

 private:
  std::vector<std::string>* m_notes;
  std::string m_name;
};

// A node the view holds a geom record of, with instances of the given primitives.
struct ReceiverFixture {
  // The members point at one another once Receiver() has linked them, so a fixture must stay at
  // its address for as long as the view knows its record. The arrays allow at most two primitives.
  ZBaseGeom node;
  ZGeomEntryD3D shared;
  ZViewGeom record;
  ZPrimEntry prims[2];
  ZPrimInstEntry instances[2];
  ZViewPrimInst views[2];
  std::unique_ptr<NotingDrawEntry> drawers[2];
};

class ViewD3DShadowReceiverTest : public RenderD3DShadowTest {
 protected:
  // Primitives are named by their byte offset in the primitive buffer, so these two are places
  // inside the 1024 bytes that SetUp allocates.
  static constexpr u32 ReceivingMesh = 64, PlainMesh = 256;

  void SetUp() override {
    ASSERT_TRUE(Open()->BeginFrame());
    // Two mesh records, one taking shadows.
    u8* buffer = static_cast<u8*>(EngineAlloc(1024));
    // Zeroing gives the plain mesh flags of 0, so it takes no shadows. The next line sets the
    // receiving bit in the other record alone.
    memset(buffer, 0, 1024);
    ZPrimRecord::Put<u32>(buffer + ReceivingMesh, ZPrimRecord::MeshFlagsAt, ZViewD3D::ReceivesShadow);
    renderer.SetPrimBuffer(buffer, 1024);
    ZDrawBase* drawBase = d3d->GetDrawBase();
    // The draw base may be running already. Its memory size is set just before Init, and both are
    // skipped when it is active.
    if (!drawBase->IsActive()) {
      drawBase->SetMemorySize(1 << 20);
      drawBase->Init();
    }
    view = dynamic_cast<ZViewD3D*>(drawBase->CreateView(d3d.get(), 0));
    ASSERT_NE(view, nullptr);
    view->Begin();
    caster.SetDrawId(10);
    // The caster needs a record in this view as well, because DrawShadowReceivers does nothing for
    // a caster the view does not hold.
    view->SetDrawEntry(10, &casterRecord);
  }
  void TearDown() override {
    // The view is null when SetUp stopped early, since TearDown runs even then.
    if (view) {
      view->SetDrawEntry(caster.GetDrawId(), nullptr);
      // The view holds plain pointers to records that the fixture owns. They are taken out here,
      // before the members holding those records are destroyed.
      for (auto& r : receivers) view->SetDrawEntry(r->node.GetDrawId(), nullptr);
      view->End();
    }
    d3d->EndFrame();
  }

  // Builds a node with one instance per primitive and registers it in the view under the given id.
  // The shadow record is borrowed and may be null, and the list may hold no more than two
  // primitives.
  ReceiverFixture* Receiver(const char* name, u16 id, const ZShadowRecord* shadow,
                            std::vector<u32> primitives) {
    // The vector holds pointers to the fixtures, so when it grows the fixtures themselves stay in
    // place and the links into them remain valid.
    auto& r = *receivers.emplace_back(std::make_unique<ReceiverFixture>());
    r.node.SetDrawId(id);
    r.shared.shadow = shadow;
    r.record.shared = &r.shared;
    for (size_t i = 0; i < primitives.size(); ++i) {
      r.prims[i].primitive = primitives[i];
      r.instances[i].prim = &r.prims[i];
      // The note is the receiver's name and the primitive's index, such as "a 0", which is what
      // the tests compare.
      r.drawers[i] = std::make_unique<NotingDrawEntry>(&draws, std::string(name) + " " + std::to_string(i));
      r.instances[i].device = r.drawers[i].get();
      r.views[i].shared = &r.instances[i];
      // Each instance goes in at the head of the list, so the view meets the last primitive first.
      r.views[i].geomLink = r.record.insts;
      r.record.insts = &r.views[i];
    }
    view->SetDrawEntry(id, &r.record);
    return &r;
  }
  // Setting the second texture matrix marks a change of the projection: it is written when a
  // shadow is switched on and again when it is reset. Counting these calls shows how often the
  // projection was set up.
  size_t TextureOneSets() const {
    size_t count = 0;
    for (const d3d8::RecordedCall& call : Log().Of(CallId::SetTransform))
      count += call.Arg(0) == u32(d3d8::TransformState::Texture1);
    return count;
  }

  ZViewD3D* view = nullptr;
  ZBaseGeom caster;
  ZViewGeom casterRecord;
  std::vector<std::unique_ptr<ReceiverFixture>> receivers;
  std::vector<std::string> draws;
};

TEST_F(ViewD3DShadowReceiverTest, ReceivingMeshesAreDrawnAgainAndASharedRecordSetsTheProjectionOnce) {
  ZShadowRecord first, second;
  // A range of its own makes the second record's fade differ from the first's, so the fog values
  // below tell the two apart.
  second.range = 500.0f;
  AimAtTarget(Shadow());
  ZBaseGeom unknown;
  unknown.SetDrawId(20);                  // no record in this view
  d3d->SetFog(100.0f, 900.0f, 0x336699);  // the camera's fog
  // The receivers are made in the order written. The first two share a record and stand next to
  // each other, which lets one projection serve both, and the unknown node sits before the last to
  // show that it is passed over.
  const uword geoms[] = {uword(&Receiver("a", 11, &first, {ReceivingMesh, PlainMesh})->node),
                         uword(&Receiver("b", 12, &first, {ReceivingMesh})->node), uword(&unknown),
                         uword(&Receiver("c", 13, &second, {ReceivingMesh})->node)};
  // Emptied after the camera's fog was set, so the fog starts gathered below belong to the
  // receiver pass.
  Log().Clear();
  view->DrawShadowReceivers(geoms, 4, &caster, nullptr, 0);
  EXPECT_EQ(draws, (std::vector<std::string>{"a 0", "b 0", "c 0"})) << "only meshes that take shadows";
  EXPECT_EQ(TextureOneSets(), 3u) << "once for a and b, once for c, and the reset";
  EXPECT_EQ(RenderStateOf(RenderState::SrcBlend), u32(d3d8::Blend::Zero));
  EXPECT_EQ(RenderStateOf(RenderState::DestBlend), u32(d3d8::Blend::InvSrcColor));
  EXPECT_EQ(RenderStateOf(RenderState::ZWriteEnable), 0u);
  std::vector<float> fogStarts;
  for (const d3d8::RecordedCall& call : Log().Of(CallId::SetRenderState))
    if (call.Arg(0) == u32(RenderState::FogStart)) fogStarts.push_back(call.FloatArg(1));
  // The 350 is 0.7 of the second record's range of 500. The closing 100 is the start given to
  // SetFog, so the camera's fog is back for whatever is drawn next.
  EXPECT_EQ(fogStarts, (std::vector<float>{700.0f, 350.0f, 100.0f}))
      << "each record's fade, then the camera's";
  EXPECT_FLOAT_EQ(d3d8::BitsFloat(RenderStateOf(RenderState::FogEnd)), 900.0f);
  // SetFog was given 0x336699 without an alpha; the device and the cache both hold it with the
  // alpha filled to 0xFF.
  EXPECT_EQ(RenderStateOf(RenderState::FogColor), 0xFF336699u);
  EXPECT_EQ(D3DStateCache().sceneFogColour, 0xFF336699u);
  EXPECT_FALSE(d3d->IsDrawingShadow());
  EXPECT_EQ(d3d->GetCurrentShadowTexture(), -1);
  EXPECT_EQ(RenderStateOf(RenderState::Lighting), 0u) << "the projection is switched off again";
}

TEST_F(ViewD3DShadowReceiverTest, ACasterThisViewDoesNotHoldDrawsNothing) {
  ZShadowRecord record;
  const uword geoms[] = {uword(&Receiver("a", 11, &record, {ReceivingMesh})->node)};
  ZBaseGeom stranger;
  // Nothing was registered in the view under 30. The receiver is valid, so the missing caster
  // alone must stop the pass, and before any device call.
  stranger.SetDrawId(30);
  Log().Clear();
  view->DrawShadowReceivers(geoms, 1, &stranger, nullptr, 0);
  EXPECT_TRUE(draws.empty());
  EXPECT_TRUE(Log().Calls().empty());
}

// A character's shadow drawn by the Direct3D draw base ------------------------------------------------

// An instance draw entry that notes, when it draws, how far the device log had come, the world
// transform and the window's draw-mode mask.
class CasterDrawEntry : public ZPrimInstDrawEntryX86 {
 public:
  CasterDrawEntry(ZRenderD3D* d3d, d3d8::CallLog* log) : m_d3d(d3d), m_log(log) {}
  void Draw(ZRenderWintel*) override {
    // What is noted here holds only during the draw: the mask and the render target are put back
    // before RenderShadowTexture returns. The length of the log marks which calls came before this
    // draw.
    callsBefore = m_log->Calls().size();
    m_d3d->GetDevice()->GetTransform(d3d8::TransformState::World, &world);
    drawMode = m_d3d->DrawModeMask();
    ++draws;
  }
  bool Relight(ZDrawBaseX86*, const ZVertexLight*, int) override { return false; }

  size_t callsBefore = 0;
  d3d8::Matrix world = {};
  u32 drawMode = 0;
  int draws = 0;

 private:
  ZRenderD3D* m_d3d;
  d3d8::CallLog* m_log;
};

// Adds what the draw base needs to make a shadow from start to finish: a lamp with a light record,
// a character tied to the caster node, and draw ids handed out by the draw base instead of fixed
// ones.
class DrawD3DShadowTextureTest : public ViewD3DShadowReceiverTest {
 protected:
  // Another offset in the same 1024-byte buffer, beyond both mesh records.
  static constexpr u32 LampRecord = 512;

  void SetUp() override {
    // Runs first because everything below uses the window, the primitive buffer and the view that
    // it sets up.
    ViewD3DShadowReceiverTest::SetUp();
    drawBase = static_cast<ZDrawD3D*>(d3d->GetDrawBase());
    // A point light of range 1000 above the character.
    ZLightRecord lampRecord;
    lampRecord.kind = LIGHTKIND_POINT;
    lampRecord.colour = 0xFFFFFF;
    lampRecord.multiplier = 1.0f;
    // The lamp is about 80.8 units from the caster, well within this range; the test for a light
    // out of reach moves it beyond.
    lampRecord.farRange = 1000.0f;
    memcpy(renderer.GetPrimControl()->GetPrimPointer(LampRecord), &lampRecord, sizeof lampRecord);
    lamp.SetPos(LightAt);
    lamp.SetPrimitive(LampRecord);
    // The character stands at the target, drawn by one instance; the draw base keeps its world.
    view->SetDrawEntry(caster.GetDrawId(), nullptr);
    hero = std::make_unique<ZLNKOBJ>(&characterClass, "hero", &caster);
    caster.SetPos(TargetAt);
    caster.SetBoundCenter({0, 0, 0});
    caster.SetBoundSize({5, 10, 5});
    caster.SetDrawId(drawBase->AllocDrawId(&casterEntry));
    view->SetDrawEntry(caster.GetDrawId(), &casterRecord);
    casterEntry.node = &caster;
    // The entry's matrix must agree with the node's position. With row vectors the translation
    // goes in row 3.
    casterEntry.world = d3d8::MatrixIdentity();
    casterEntry.world.m[3][0] = TargetAt.x;
    casterEntry.world.m[3][1] = TargetAt.y;
    casterEntry.world.m[3][2] = TargetAt.z;
    casterDrawer = std::make_unique<CasterDrawEntry>(d3d.get(), &Log());
    casterInstance.device = casterDrawer.get();
    casterPair.instance = &casterInstance;
    casterEntry.pairs = &casterPair;
    casterEntry.primCount = 1;
  }
  void TearDown() override {
    // An entry gets a node only when it is set up, so floorEntry is passed over in tests that did
    // not call Floor().
    for (ZGeomEntryD3D* entry : {&casterEntry, &floorEntry})
      if (entry->node) drawBase->FreeDrawId(entry->node->GetDrawId());
    ViewD3DShadowReceiverTest::TearDown();
    // The node is the test's: the character must not delete it.
    caster.ModifyFlags(ZBaseGeom::Deleting, 0);
    hero.reset();
  }
  // A receiver the draw base knows, so that it takes the shadow's record.
  ZBaseGeom* Floor() {
    // The id 0 is provisional, as Receiver() needs one to register the record. It is taken out
    // again at once, and the record is registered anew under the id from the draw base.
    ReceiverFixture* floor = Receiver("floor", 0, nullptr, {ReceivingMesh});
    view->SetDrawEntry(0, nullptr);
    floorEntry.node = &floor->node;
    floor->node.SetDrawId(drawBase->AllocDrawId(&floorEntry));
    // The record now points to the entry the draw base knows, so the shadow record that
    // RenderShadowTexture hands out reaches the view through floorEntry.
    floor->record.shared = &floorEntry;
    view->SetDrawEntry(floor->node.GetDrawId(), &floor->record);
    return &floor->node;
  }

  ZDrawD3D* drawBase = nullptr;
  ZGEOMCLASSINFO characterClass{
      "ShadowTestCharacter",         sizeof(ZLNKOBJ), nullptr, ZLNKOBJ::TypeId, 0, nullptr,
      ZGEOMCLASSINFO::Role::StandsIn};
  std::unique_ptr<ZLNKOBJ> hero;
  ZBaseGeom lamp;
  ZGeomEntryD3D casterEntry, floorEntry;
  ZPrimInstEntry casterInstance;
  ZPrimPair casterPair{};
  std::unique_ptr<CasterDrawEntry> casterDrawer;
};

TEST_F(DrawD3DShadowTextureTest, TheCharacterIsDrawnIntoTheShadowTextureAndItsReceiversTakeIt) {
  const uword receivers[] = {uword(Floor())};
  // Any value other than 0 would do, as long as the draw sees 0 and the old value returns
  // afterwards.
  d3d->DrawModeMask() = 5;
  Log().Clear();
  drawBase->RenderShadowTexture(uword(&lamp), uword(&caster), receivers, 1);

  ASSERT_EQ(casterDrawer->draws, 1);
  EXPECT_EQ(casterDrawer->drawMode, 0u) << "no material passes while drawing the silhouette";
  EXPECT_EQ(d3d->DrawModeMask(), 5u) << "the mask comes back";
  // Drawn into level 0 of the shadow texture.
  const d3d8::RecordedCall* target = nullptr;
  // Looks for the last target set before the caster was drawn. The last one in the whole log would
  // be the window's own, set when the shadow texture was finished.
  for (size_t i = 0; i < casterDrawer->callsBefore; ++i)
    if (Log().Calls()[i].id == CallId::SetRenderTarget) target = &Log().Calls()[i];
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->object, Shadow().GetTexture()->LevelSurface(0));
  // The world puts the character's origin on the light's axis, as far from the light as it stands.
  const d3d8::Matrix& w = casterDrawer->world;
  // The offset (10, 80, 5) has a length of about 80.8. The world holds the light's view as well,
  // so the caster's origin ends at about (0, 0, 80.8).
  const float distance = (LightAt - TargetAt).Length();
  EXPECT_NEAR(w.m[3][0], 0.0f, 1e-3f);
  EXPECT_NEAR(w.m[3][1], 0.0f, 1e-3f);
  EXPECT_NEAR(w.m[3][2], distance, 1e-3f);
  // The views drew the receiver with the shadow projected.
  EXPECT_EQ(draws, std::vector<std::string>{"floor 0"});
  EXPECT_NE(floorEntry.shadow, nullptr);
  EXPECT_EQ(d3d->GetCurrentShadowTexture(), -1);
}

TEST_F(DrawD3DShadowTextureTest, ALightOutOfReachOrAnotherCasterThanACharacterDrawsNothing) {
  const uword receivers[] = {uword(Floor())};
  // The caster stands at a height of 20, so the lamp is now 1980 units away, beyond its range of
  // 1000.
  lamp.SetPos({0, 2000, 0});
  drawBase->RenderShadowTexture(uword(&lamp), uword(&caster), receivers, 1);
  lamp.SetPos(LightAt);
  // The lamp is back in reach, so the second call can fail only on the caster: no character object
  // is tied to this node.
  ZBaseGeom plain;
  drawBase->RenderShadowTexture(uword(&lamp), uword(&plain), receivers, 1);
  EXPECT_EQ(casterDrawer->draws, 0);
  EXPECT_TRUE(draws.empty());
}

}  // namespace
