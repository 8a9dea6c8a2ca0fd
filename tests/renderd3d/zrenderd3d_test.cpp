// The Direct3D render window and module on the recording backend (device creation from the options
// and the adapter's profile, the frame and a lost device, resources, the state cache, materials,
// transforms and lights), and once on the headless OpenGL backend.
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/zstdlib/zconsole.h"
#include "platform/d3d8/recordingdevice.h"
#include "platform/d3d8/recordingobject.h"
#include "tests/renderd3d/d3drendertest.h"

using d3d8::CallId;
using d3d8::RenderState;

namespace {

// Device creation -----------------------------------------------------------------------------------

struct AdapterCase {
  const char* option;  // null: no Adapter option
  u32 expected;
};

class AdapterSelection : public D3DRenderTest, public testing::WithParamInterface<AdapterCase> {};

// With three adapters the valid numbers are 0 to 2. Numbers outside that range, -1 included, end
// at 2, while text that is no number gives 0.
TEST_P(AdapterSelection, TheAdapterOptionIsLimitedToTheAdaptersThereAre) {
  // The hook has to be set before Open, as it shapes the device object the window is created from.
  g_configure = [](d3d8::RecordingObject* object) { object->SetAdapterCount(3); };
  if (GetParam().option) system->SetOption("Adapter", GetParam().option);
  ASSERT_TRUE(Open()->IsDeviceReady());
  EXPECT_EQ(d3d->GetAdapter(), GetParam().expected);
  EXPECT_EQ(Log().Last(CallId::CreateDevice)->Arg(0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Options, AdapterSelection,
                         testing::Values(AdapterCase{nullptr, 0}, AdapterCase{"1", 1}, AdapterCase{"3", 2},
                                         AdapterCase{"70", 2}, AdapterCase{"-1", 2},
                                         AdapterCase{"second", 0}));

struct DepthCase {
  std::vector<d3d8::Format> offered;
  d3d8::Format chosen;
  // Whether the chosen format has stencil bits; the clear flags follow from it.
  bool stencil;
};

class DepthSelection : public D3DRenderTest, public testing::WithParamInterface<DepthCase> {};

TEST_P(DepthSelection, TheFirstDepthFormatTheAdapterTakesIsUsed) {
  g_configure = [](d3d8::RecordingObject* object) { object->Profile().depthFormats = GetParam().offered; };
  ASSERT_TRUE(Open()->IsDeviceReady());
  EXPECT_EQ(d3d->GetPresentParameters().autoDepthStencilFormat, GetParam().chosen);
  EXPECT_EQ(d3d->HasStencil(), GetParam().stencil);
  Log().Clear();
  // The same request clears the stencil too when the depth buffer has one, and must leave that
  // flag out when it has none.
  d3d->Clear(3, 0);
  u32 stencilBit = GetParam().stencil ? d3d8::Clear::Stencil : 0;
  EXPECT_EQ(Log().Last(CallId::Clear)->Arg(0), d3d8::Clear::Target | d3d8::Clear::ZBuffer | stencilBit);
}

// In the last case a format with stencil is offered as well, yet the window ends up without one
// because D24X8 is taken.
INSTANTIATE_TEST_SUITE_P(
    Formats, DepthSelection,
    testing::Values(DepthCase{{d3d8::Format::D16}, d3d8::Format::D16, false},
                    DepthCase{{d3d8::Format::D24S8, d3d8::Format::D16}, d3d8::Format::D24S8, true},
                    DepthCase{{d3d8::Format::D24X8, d3d8::Format::D24S8}, d3d8::Format::D24X8, false}));

// The failure comes while the window is being made. Afterwards no window may be left in the
// system's list, and the single remaining reference is the test's own.
TEST_F(D3DRenderTest, NoDepthFormatAtAllIsAFatalErrorSayingWhatToTry) {
  ScopedFatalHook hook;
  g_configure = [](d3d8::RecordingObject* object) { object->Profile().depthFormats.clear(); };
  EXPECT_CHECK_FAILS(Open(), "Direct3D: Unable to create device. Try changing resolution or color depth");
  EXPECT_EQ(FirstRenderWindow(), nullptr);
  EXPECT_EQ(g_objects.back()->PublicRefs(), 1u) << "the window let the object go";
}

TEST_F(D3DRenderTest, BreakOnVideoInitStopsAtTheFatalErrorHookFirst) {
  ScopedFatalHook hook;
  system->SetOption("BreakOnVideoInit", "");
  EXPECT_CHECK_FAILS(Open(), "BreakOnVideoInit");
  EXPECT_TRUE(g_objects.empty()) << "before anything was made";
  EXPECT_EQ(FirstRenderWindow(), nullptr);
}

// Lack of depth bias is only reported, whereas lack of hardware transform also switches vertex
// programs off and with them the weather buffer.
TEST_F(D3DRenderTest, MissingFeaturesAreLoggedAndSwitchedOff) {
  g_configure = [](d3d8::RecordingObject* object) {
    d3d8::Caps& caps = object->Profile().caps;
    caps.zBias = false;
    caps.hardwareTransformAndLight = false;
  };
  ASSERT_TRUE(Open()->IsDeviceReady());
  EXPECT_TRUE(log.Contains("No ZBias support - gfx may flicker somewhat"));
  EXPECT_TRUE(log.Contains("No Hardware T&L detected! Performance may be poor."));
  EXPECT_FALSE(d3d->UsesHardwareVertexProcessing());
  EXPECT_FALSE(d3d->CanUseVertexShaders());
  EXPECT_FALSE(d3d->WeatherVertices().IsCreated()) << "the weather buffer is only for vertex programs";
}

TEST_F(D3DRenderTest, DisablingHardwareTransformTurnsVertexProgramsOff) {
  system->SetOption("DisableHWTnL", "");
  ASSERT_TRUE(Open()->IsDeviceReady());
  EXPECT_TRUE(log.Contains("Disabling Hardware TnL"));
  EXPECT_FALSE(d3d->CanUseVertexShaders());
  // The adapter's profile is unchanged here, so the option alone brings about software vertex
  // processing.
  EXPECT_EQ(Log().Last(CallId::CreateDevice)->Arg(2), d3d8::Create::SoftwareVertexProcessing);
}

// Goes through the resources a window makes at start-up when the profile is left as it is, and so
// is the counterpart of the cases with features taken away.
TEST_F(D3DRenderTest, AFullFeaturedDeviceMakesEveryResourceAndProgram) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  EXPECT_TRUE(d3d->CanUseVertexShaders());
  EXPECT_TRUE(d3d->UserVertices().IsCreated());
  EXPECT_TRUE(d3d->WeatherVertices().IsCreated());
  EXPECT_TRUE(d3d->QuadIndexBuffer().IsCreated());
  EXPECT_EQ(d3d->QuadIndexBuffer().GetIndexDesc().usage,
            d3d8::Usage::Dynamic | d3d8::Usage::WriteOnly | d3d8::Usage::DoNotClip);
  EXPECT_TRUE(d3d->SkinVertexBuffer().IsCreated());
  EXPECT_EQ(d3d->StripIndexBuffer().GetCount(), ZRenderD3D::StripIndices);
  EXPECT_NE(d3d->ShadowTexture(1).GetTexture(), nullptr);
  EXPECT_NE(d3d->GetSkinningShader(), 0u);
  EXPECT_NE(ZRenderD3D::WhiteTexture()->texture, nullptr);
  EXPECT_STREQ(ZRenderD3D::FontTexture()->name, "Font8x8");
  // The font texture is 128 texels wide with cells of 8, which makes 16 to a row. 'A' is 65 = 4 *
  // 16 + 1, so it lies in column 1 of row 4, at (0.0625, 0.25).
  EXPECT_FLOAT_EQ(d3d->GlyphOrigins()[int('A')][0], 1.0f * 8 / 128);
  EXPECT_FLOAT_EQ(d3d->GlyphOrigins()[int('A')][1], 4.0f * 8 / 128);
  EXPECT_EQ(Log().Count(CallId::Present), 2u) << "two blank frames";
  // The current device is set between BeginFrame and EndFrame, so it is null after Open.
  EXPECT_EQ(ZRenderD3D::CurrentDevice(), nullptr);
  EXPECT_STREQ(d3d->GetDeviceName(), "Direct3D8");
}

// Releasing must leave each holder in its empty state; that is what lets a second release pass and
// a later recreation start afresh.
TEST_F(D3DRenderTest, ReleasingTheResourcesTwiceReleasesNothingTwice) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  d3d->ReleaseDeviceResources();
  EXPECT_FALSE(d3d->UserVertices().IsCreated());
  EXPECT_EQ(ZRenderD3D::FontTexture()->texture, nullptr);
  d3d->ReleaseDeviceResources();
  d3d->RecreateDeviceResources();
  EXPECT_TRUE(d3d->StripVertexBuffer().IsCreated());
}

// 3840 is three times 1280 at the same height, the shape that sets the flag; one screen of 1280
// leaves it at 0.
TEST_F(D3DRenderTest, AWideBackBufferOfThreeScreensSetsTheThirdPresentationFlag) {
  ASSERT_TRUE(Open(3840, 1024)->IsDeviceReady());
  EXPECT_EQ(d3d->GetSplitFlag(), 1);
  // The first window is destroyed before the second is opened, so the flag read below belongs to
  // the new window.
  d3d.reset();
  ASSERT_TRUE(Open(1280, 1024)->IsDeviceReady());
  EXPECT_EQ(d3d->GetSplitFlag(), 0);
}

struct AntialiasCase {
  bool fullScreen;
  const char* option;
  s32 expected;
};

class AntialiasSetting : public D3DRenderTest, public testing::WithParamInterface<AntialiasCase> {};

// Bit n of the profile's mask stands for n samples, so this adapter takes 4 and 16. A request of
// 17 is limited to 16; 3 lies in range but is not offered and gives 0, as does any request in a
// window.
TEST_P(AntialiasSetting, TheSampleCountIsLimitedAndOnlyUsedInFullScreen) {
  g_configure = [](d3d8::RecordingObject* object) { object->Profile().multiSampleMask = 1u << 4 | 1u << 16; };
  system->SetOption("Antialias", GetParam().option);
  // The colour depth is fixed before Open, since the check for sample counts is made while the
  // device is created.
  system->SetColorDepth(32);
  ASSERT_TRUE(Open(1024, 768, GetParam().fullScreen)->IsDeviceReady());
  EXPECT_EQ(renderer.GetAntialias(), GetParam().expected);
  EXPECT_EQ(u32(d3d->GetPresentParameters().multiSampleType), u32(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Options, AntialiasSetting,
                         testing::Values(AntialiasCase{true, "1", 0}, AntialiasCase{true, "17", 16},
                                         AntialiasCase{true, "4", 4}, AntialiasCase{true, "3", 0},
                                         AntialiasCase{false, "4", 0}));

// Changing the sample count needs a device reset, which gives up the dynamic resources. The option
// therefore only marks the reset as pending, and the next Present carries it out.
TEST_F(D3DRenderTest, AnAntialiasingChangeWaitsForTheNextPresent) {
  g_configure = [](d3d8::RecordingObject* object) { object->Profile().multiSampleMask = 1u << 4; };
  system->SetColorDepth(32);
  ASSERT_TRUE(Open(1024, 768, true)->IsDeviceReady());
  // The option is passed by pointer, so each value needs a variable. The first equals the current
  // setting and must do nothing, the second is refused with a warning, and the third is accepted.
  s32 same = 0, unsupported = 3, supported = 4;
  d3d->SetRenderOption(RENDEROPTION_ANTIALIAS, &same);
  d3d->SetRenderOption(RENDEROPTION_ANTIALIAS, &unsupported);
  EXPECT_TRUE(log.Contains("WARNING: Antialiasing not supported"));
  EXPECT_FALSE(d3d->IsResetPending());
  EXPECT_EQ(renderer.GetAntialias(), 0);
  d3d->SetRenderOption(RENDEROPTION_ANTIALIAS, &supported);
  EXPECT_TRUE(d3d->IsResetPending());
  Log().Clear();
  d3d->Present();
  EXPECT_EQ(Log().Count(CallId::Reset), 1u);
  EXPECT_EQ(u32(d3d->GetPresentParameters().multiSampleType), 4u);
  EXPECT_TRUE(d3d->UserVertices().IsCreated()) << "the resources were made again";
}

TEST_F(D3DRenderTest, CapabilitiesReportWhatTheDeviceOffers) {
  g_configure = [](d3d8::RecordingObject* object) { object->Profile().multiSampleMask = 1u << 2 | 1u << 4; };
  ASSERT_TRUE(Open()->IsDeviceReady());
  ZRenderCaps caps{};
  d3d->GetCaps(&caps);
  EXPECT_EQ(caps.flags, u32(RENDERCAP_ANISOTROPY | RENDERCAP_ANTIALIAS | RENDERCAP_EMBM | RENDERCAP_DXT |
                            RENDERCAP_TRILINEAR));
  // The reported mask is moved down by one bit: n samples are bit n - 1, so the profile's bits 2
  // and 4 appear as bits 1 and 3.
  EXPECT_EQ(caps.multisampleMask, 1u << 1 | 1u << 3);
}

// The list of objects holds a reference to each one made, so the old object can still be examined
// after its window has gone. A second entry proves that the new window did not take up the old
// object.
TEST_F(D3DRenderTest, AnEngineRestartMakesANewDeviceObject) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  d3d.reset();
  ASSERT_EQ(g_objects.size(), 1u);
  EXPECT_EQ(g_objects[0]->PublicRefs(), 1u) << "only the test's reference is left";
  ASSERT_TRUE(Open()->IsDeviceReady());
  EXPECT_EQ(g_objects.size(), 2u);
}

// Object and draw base are shared by the windows. Destroying one window must leave both in working
// order for the other, which the last frame tries out.
TEST_F(D3DRenderTest, TwoWindowsShareOneDeviceObjectAndOneDrawBase) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  std::unique_ptr<ZRenderD3D> second(static_cast<ZRenderD3D*>(renderer.CreateRenderWindow(MainWindow())));
  EXPECT_EQ(g_objects.size(), 1u);
  EXPECT_EQ(second->GetDrawBase(), d3d->GetDrawBase());
  second.reset();
  EXPECT_NE(d3d->GetDrawBase(), nullptr);
  d3d->BeginFrame();
  d3d->EndFrame();
}

TEST_F(D3DRenderTest, TheDrawBaseDrawsThroughTheWindowThatMadeItWhileThatLives) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  // Borrowed: the windows keep the draw base alive, and the test holds no share in it.
  auto* drawBase = static_cast<ZDrawD3D*>(d3d->GetDrawBase());
  std::unique_ptr<ZRenderD3D> second(static_cast<ZRenderD3D*>(renderer.CreateRenderWindow(MainWindow())));
  EXPECT_EQ(drawBase->GetRenderD3D(), d3d.get()) << "the newer window stands first in the system's list";
  // Nor does the system's list decide.
  SysInterface->UnlinkWindowObject(d3d.get());
  EXPECT_EQ(drawBase->GetRenderD3D(), d3d.get());
  // Linked again so that the list is complete before the window is destroyed.
  SysInterface->LinkWindowObject(d3d.get());
  d3d.reset();
  EXPECT_EQ(second->GetDrawBase(), drawBase);
  // With its first window gone, the same draw base passes to the one that is left instead of
  // keeping a pointer to the destroyed window.
  EXPECT_EQ(drawBase->GetRenderD3D(), second.get());
}

// Frame ---------------------------------------------------------------------------------------------

TEST_F(D3DRenderTest, ALostDeviceKeepsFramesFromBeginningUntilAResetSucceeds) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  // The loss is not noticed at once; the next Present finds it and sets the lost state that
  // BeginFrame looks at.
  Device()->LoseDevice();
  d3d->Present();
  EXPECT_TRUE(ZRenderD3D::IsDeviceLost());
  EXPECT_TRUE(log.Contains("Device lost"));
  EXPECT_FALSE(d3d->BeginFrame());
  d3d->Present();  // still lost: no reset can be tried
  EXPECT_FALSE(d3d->BeginFrame());
  Device()->MakeResettable();
  // Fails the next reset and no later one, so the Present after it succeeds without further
  // preparation.
  Log().FailNext(CallId::Reset, d3d8::Result::DeviceLost);
  d3d->Present();
  EXPECT_TRUE(log.Contains("Reset not ok"));
  EXPECT_FALSE(d3d->BeginFrame());
  d3d->Present();
  EXPECT_TRUE(log.Contains("Reset ok"));
  EXPECT_FALSE(ZRenderD3D::IsDeviceLost());
  EXPECT_TRUE(d3d->UserVertices().IsCreated());
  ASSERT_TRUE(d3d->BeginFrame());
  // The current device is valid only inside a frame; code that draws outside one finds null.
  EXPECT_EQ(ZRenderD3D::CurrentDevice(), d3d->GetDevice());
  d3d->EndFrame();
  EXPECT_EQ(ZRenderD3D::CurrentDevice(), nullptr);
}

// The size change takes effect within the call, without waiting for a Present, and the device
// resources exist again afterwards.
TEST_F(D3DRenderTest, AResizedWindowGetsABackBufferOfTheNewSize) {
  ASSERT_TRUE(Open(640, 480)->IsDeviceReady());
  d3d->OnResize(800, 600);
  EXPECT_EQ(d3d->GetPresentParameters().backBufferWidth, 800u);
  EXPECT_EQ(d3d->GetPresentParameters().backBufferHeight, 600u);
  EXPECT_EQ(d3d->GetWidth(), 800);
  EXPECT_TRUE(d3d->UserVertices().IsCreated());
}

TEST_F(D3DRenderTest, TheViewportAndGammaRampReachTheDevice) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  d3d->SetViewport(10.5f, 20.0f, 300.0f, 200.0f);
  d3d8::Viewport viewport{};
  Device()->GetViewport(&viewport);
  // The fraction is dropped, so 10.5 becomes 10.
  EXPECT_EQ(viewport.x, 10u);
  EXPECT_EQ(viewport.height, 200u);
  EXPECT_EQ(viewport.maxZ, 1.0f);
  d3d->SetGamma(2.0f);
  d3d8::GammaRamp ramp{};
  Device()->GetGammaRamp(&ramp);
  EXPECT_EQ(ramp.red[0], 0);
  // Entry 128 is half of 256, and 0.5 to the power 2 is 0.25; 0.25 * 65535 = 16383.75 is cut to
  // 16383.
  EXPECT_EQ(ramp.green[128], u16(0.25 * 65535));
  EXPECT_EQ(renderer.GetGammaValue(), 2.0f);
}

// Dynamic buffers -----------------------------------------------------------------------------------

TEST_F(D3DRenderTest, DynamicBuffersDiscardFirstAndWhenABatchReachesTheEnd) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  ZD3DDynamicBuffer buffer;
  ASSERT_TRUE(buffer.CreateIndices(d3d->GetDevice(), 100, 0));
  Log().Clear();
  // Locks n items and answers the flags, which are the last argument of the recorded call. A
  // failed lock gives 0, a value none of the expectations accepts.
  auto lockFlags = [&](u32 n) {
    u8* data = buffer.Lock(n);
    buffer.Unlock();
    const d3d8::RecordedCall* lock = Log().Last(CallId::LockIndexBuffer);
    return data && lock ? lock->Arg(lock->args.size() - 1) : 0u;
  };
  EXPECT_EQ(lockFlags(10) & d3d8::Lock::Discard, d3d8::Lock::Discard) << "the first lock";
  EXPECT_EQ(lockFlags(60), d3d8::Lock::NoOverwrite | d3d8::Lock::NoSysLock);
  EXPECT_EQ(buffer.GetBatchStart(), 10u);
  EXPECT_EQ(lockFlags(30), d3d8::Lock::Discard | d3d8::Lock::NoSysLock) << "exactly reaching the end";
  EXPECT_EQ(buffer.GetBatchStart(), 0u);
  EXPECT_EQ(buffer.GetDiscardCount(), 2u);
  EXPECT_EQ(buffer.Lock(101), nullptr) << "larger than the buffer";
}

// Two ways to get no memory: one vertex more than the buffer holds, and a lock the device refuses.
// In both cases nothing may be drawn, and the buffer must not stay marked as locked.
TEST_F(D3DRenderTest, AFailedOrOversizedLockDrawsNothing) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  std::vector<ZUserVertex> vertices(ZRenderD3D::DynamicVertices + 1);
  std::vector<u16> indices(vertices.size(), 0);
  Log().Clear();
  d3d->DrawUserPrimitive(USERPRIM_TRIANGLE_LIST, vertices.data(), int(vertices.size()), indices.data(), 3);
  // Set between the two calls, so that it meets the second one, whose three vertices would fit.
  Log().FailNext(CallId::LockVertexBuffer, d3d8::Result::InvalidCall);
  d3d->DrawUserPrimitive(USERPRIM_TRIANGLE_LIST, vertices.data(), 3, indices.data(), 3);
  EXPECT_EQ(Log().Count(CallId::DrawIndexedPrimitive), 0u);
  EXPECT_FALSE(d3d->UserVertices().IsLocked());
}

struct UserPrimitiveCase {
  UserPrimitiveKind kind;
  int indices;
  d3d8::PrimitiveType type;
  u32 primitives;
};

class UserPrimitives : public D3DRenderTest, public testing::WithParamInterface<UserPrimitiveCase> {};

// The batch before takes 6 vertices and 6 indices, so every start expected below is 6. With starts
// of 0 a forgotten offset would go unseen.
TEST_P(UserPrimitives, EachKindDrawsItsPrimitivesFromTheBatchStart) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  std::vector<ZUserVertex> vertices(6);
  std::vector<u16> indices = {0, 1, 2, 3, 4, 5};
  d3d->DrawUserPrimitive(USERPRIM_TRIANGLE_LIST, vertices.data(), 6, indices.data(), 6);  // moves the start
  Log().Clear();
  d3d->DrawUserPrimitive(GetParam().kind, vertices.data(), 6, indices.data(), GetParam().indices);
  const d3d8::RecordedCall* draw = Log().Last(CallId::DrawIndexedPrimitive);
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->Arg(0), u32(GetParam().type));
  EXPECT_EQ(draw->Arg(1), 6u) << "the minimum index is the batch's first vertex";
  EXPECT_EQ(draw->Arg(2), 6u);
  EXPECT_EQ(draw->Arg(3), 6u) << "the batch's first index";
  EXPECT_EQ(draw->Arg(4), GetParam().primitives);
}

// The count follows from the kind: strip and fan of 5 indices give 5 - 2 = 3, a list of 6 gives 6
// / 3 = 2, a line strip of 4 gives 3 and a line list of 6 gives 3.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UserPrimitives,
    testing::Values(UserPrimitiveCase{USERPRIM_TRIANGLE_STRIP, 5, d3d8::PrimitiveType::TriangleStrip, 3},
                    UserPrimitiveCase{USERPRIM_TRIANGLE_FAN, 5, d3d8::PrimitiveType::TriangleFan, 3},
                    UserPrimitiveCase{USERPRIM_TRIANGLE_LIST, 6, d3d8::PrimitiveType::TriangleList, 2},
                    UserPrimitiveCase{USERPRIM_LINE_STRIP, 4, d3d8::PrimitiveType::LineStrip, 3},
                    UserPrimitiveCase{USERPRIM_LINE_LIST, 6, d3d8::PrimitiveType::LineList, 3}));

// Three quads from vertex 8 use 12 vertices, up to the 20th, and become 6 triangles. Their indices
// are generated into the shared index buffer, behind the 3 the first call left there.
TEST_F(D3DRenderTest, QuadsAreDrawnAsTwoTrianglesEachFromTheirFirstVertex) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  std::vector<ZUserVertex> vertices(20);
  std::vector<u16> indices = {0, 1, 2};
  d3d->DrawUserPrimitive(USERPRIM_TRIANGLE_LIST, vertices.data(), 20, indices.data(), 3);  // binds stream 0
  Log().Clear();
  d3d->DrawQuads(3, 8);
  const d3d8::RecordedCall* draw = Log().Last(CallId::DrawIndexedPrimitive);
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->Arg(0), u32(d3d8::PrimitiveType::TriangleList));
  EXPECT_EQ(draw->Arg(1), 8u);
  EXPECT_EQ(draw->Arg(2), 12u);
  EXPECT_EQ(draw->Arg(3), 3u) << "behind the batch before";
  EXPECT_EQ(draw->Arg(4), 6u);
  EXPECT_EQ(d3d->GetFrameStats()[FRAMESTAT_TRIANGLES], 6);
}

// State cache and materials -------------------------------------------------------------------------

struct ZBiasCase {
  float value;
  u32 expected;
};

class ZBiasValues : public D3DRenderTest, public testing::WithParamInterface<ZBiasCase> {};

// Expects the number the device received rather than the float the caller gave, as the two are
// related by a scale and a limit.
TEST_P(ZBiasValues, TheBiasStateIsScaledAndLimited) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  d3d->SetZBias(0.9f);  // a value none of the cases gives, so the case's value is sent
  d3d->SetZBias(GetParam().value);
  EXPECT_EQ(RenderStateOf(RenderState::ZBias), GetParam().expected);
}

// Both ends, 0.0 and 1.0, stand for no bias at all; between them a value closer to 1 gives less,
// 0.999 ending at 6 and 0.99 at 16.
INSTANTIATE_TEST_SUITE_P(Values, ZBiasValues,
                         testing::Values(ZBiasCase{0.5f, 15}, ZBiasCase{0.999f, 6}, ZBiasCase{0.99f, 16},
                                         ZBiasCase{0.0f, 0}, ZBiasCase{1.0f, 0}));

TEST_F(D3DRenderTest, TheStateCacheSendsOnlyChanges) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  // Brings cache and device to the known defaults; without it the counts would depend on what
  // device creation had set.
  d3d->ResetStateCache();
  Log().Clear();
  d3d->SetZWrite(false);
  d3d->SetZWrite(false);
  // Equal to the cached value, so no call goes out even the first time.
  d3d->SetZTest(true);  // the default
  EXPECT_EQ(SetsOf(RenderState::ZWriteEnable), 1u);
  EXPECT_EQ(SetsOf(RenderState::ZFunc), 0u);
  Log().Clear();
  // The reset sends states whether or not they differ, since after a device reset the cache cannot
  // tell what the device holds. Depth writing returns to on.
  d3d->ResetStateCache();
  EXPECT_EQ(SetsOf(RenderState::ZWriteEnable), 1u) << "a reset sends every cached state";
  EXPECT_EQ(RenderStateOf(RenderState::ZWriteEnable), 1u);
}

// A repeated material is recognised from its arguments and skipped. The multiplying one is handled
// again each time, yet the cache still holds back its render states, which leaves the two
// addressing states.
TEST_F(D3DRenderTest, TheSameMaterialTwiceSendsNothingUnlessItMultiplies) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  d3d->ResetStateCache();
  d3d->SetMaterialState(0x1, 0, 0x80);
  Log().Clear();
  d3d->SetMaterialState(0x1, 0, 0x80);
  EXPECT_EQ(Log().Count(CallId::SetRenderState) + Log().Count(CallId::SetTextureStageState), 0u);
  d3d->SetMaterialState(0x2000, 0, 0);
  Log().Clear();
  d3d->SetMaterialState(0x2000, 0, 0);
  EXPECT_EQ(Log().Count(CallId::SetTextureStageState), 2u) << "the addressing states are sent again";
  EXPECT_EQ(RenderStateOf(RenderState::DestBlend), u32(d3d8::Blend::SrcColor));
  // Multiplying by white changes nothing, so distant parts of such an item fade out instead of
  // darkening the picture.
  EXPECT_EQ(RenderStateOf(RenderState::FogColor), ZD3DStateCache::WhiteFog);
}

struct MaterialCase {
  // The material flags, given as the first argument of SetMaterialState.
  u32 flags;
  d3d8::Blend source, destination;
  u32 fog;  // 1: the scene's colour
};

class MaterialBlending : public D3DRenderTest, public testing::WithParamInterface<MaterialCase> {};

TEST_P(MaterialBlending, BlendedItemsGetTheirBlendAndFogColour) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  d3d->ResetStateCache();
  // A scene colour unlike black, white and the marker 1, so the three fog choices can be told
  // apart. The device gets it with the top byte set to 0xFF.
  d3d->SetFog(10.0f, 100.0f, 0x123456);
  d3d->SetMaterialState(GetParam().flags, 0, 0);
  EXPECT_EQ(RenderStateOf(RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(RenderStateOf(RenderState::SrcBlend), u32(GetParam().source));
  EXPECT_EQ(RenderStateOf(RenderState::DestBlend), u32(GetParam().destination));
  EXPECT_EQ(RenderStateOf(RenderState::FogColor), GetParam().fog == 1 ? 0xFF123456 : GetParam().fog);
}

// Additive drawing takes black fog, because adding black leaves the picture as it is; ordinary
// blending keeps the scene's colour, and multiplying takes white.
INSTANTIATE_TEST_SUITE_P(
    Flags, MaterialBlending,
    testing::Values(
        MaterialCase{0x2, d3d8::Blend::SrcAlpha, d3d8::Blend::One, ZD3DStateCache::BlackFog},
        MaterialCase{0x402, d3d8::Blend::SrcAlpha, d3d8::Blend::InvSrcAlpha, ZD3DStateCache::BlackFog},
        MaterialCase{0x1, d3d8::Blend::SrcAlpha, d3d8::Blend::InvSrcAlpha, 1},
        MaterialCase{0x2000, d3d8::Blend::Zero, d3d8::Blend::SrcColor, ZD3DStateCache::WhiteFog}));

TEST_F(D3DRenderTest, MaterialFlagsSetDepthCullingAndAddressing) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  d3d->ResetStateCache();
  // Four flags at once: the expectations below show their joint effect on the depth test, depth
  // writing, culling and the addressing of u. None of them turns blending on, and v goes on
  // wrapping.
  d3d->SetMaterialState(0x20000 | 0x40000 | 0x80000 | 0x4000, 0, 0);
  EXPECT_EQ(RenderStateOf(RenderState::ZFunc), u32(d3d8::CmpFunc::Always));
  EXPECT_EQ(RenderStateOf(RenderState::ZWriteEnable), 0u);
  EXPECT_EQ(RenderStateOf(RenderState::CullMode), u32(d3d8::CullMode::None));
  EXPECT_EQ(RenderStateOf(RenderState::AlphaBlendEnable), 0u);
  u32 u = 0, v = 0;
  Device()->GetTextureStageState(0, d3d8::TextureStageState::AddressU, &u);
  Device()->GetTextureStageState(0, d3d8::TextureStageState::AddressV, &v);
  EXPECT_EQ(u, u32(d3d8::TextureAddress::Clamp));
  EXPECT_EQ(v, u32(d3d8::TextureAddress::Wrap));
  // The mask is answered by reference and can be assigned. It is cleared before the next material,
  // whose second argument is then expected as the texture factor.
  d3d->DrawModeMask() = 0;
  d3d->SetMaterialState(0, 0x11223344, 0);
  EXPECT_EQ(RenderStateOf(RenderState::TextureFactor), 0x11223344u) << "plain drawing takes the factor";
}

// Turning fog off outranks the materials until it is turned on again. The call answers the setting
// it replaces, so a caller can restore it: true at first, then false.
TEST_F(D3DRenderTest, FogHeldOffStaysOffWhateverTheMaterialAsks) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  d3d->ResetStateCache();
  EXPECT_TRUE(d3d->SetFog(false));
  d3d->SetMaterialState(0x1, 0, 0);
  EXPECT_EQ(RenderStateOf(RenderState::FogEnable), 0u);
  EXPECT_FALSE(d3d->SetFog(true));
  // The fog the material asked for in the meantime takes effect as soon as the hold ends, without
  // setting the material again.
  EXPECT_EQ(RenderStateOf(RenderState::FogEnable), 1u);
}

struct ScrollCase {
  float seconds;
  float expected;
};

class TextureScrolling : public D3DRenderTest, public testing::WithParamInterface<ScrollCase> {};

// The offset grows by speed times seconds and keeps its fraction: 0.75 + 0.5 * 1 = 1.25 becomes
// 0.25, and after two seconds 1.75 is back at 0.75.
TEST_P(TextureScrolling, ScrollingTexturesMoveByTheirSpeedInEngineTime) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  ZTextureEntry entry;
  entry.uOffset = 0.75f;
  entry.scroll[0] = 0.5f;
  entry.vOffset = 0.125f;
  // The time is set before the texture is applied, because the matrix is computed in that call.
  system->SetEngineTime(ZTimeSecondsToTicks(GetParam().seconds));
  d3d->ApplyMaterialTexture(&entry, false);
  d3d8::Matrix scroll = TransformOf(d3d8::TransformState::Texture0);
  // For two-dimensional coordinates the third row carries the offsets, u in column 0 and v in
  // column 1.
  EXPECT_FLOAT_EQ(scroll.m[2][0], GetParam().expected);
  EXPECT_FLOAT_EQ(scroll.m[2][1], 0.125f) << "a still coordinate keeps its offset";
}

INSTANTIATE_TEST_SUITE_P(Times, TextureScrolling,
                         testing::Values(ScrollCase{0.0f, 0.75f}, ScrollCase{1.0f, 0.25f},
                                         ScrollCase{2.0f, 0.75f}));

TEST_F(D3DRenderTest, TextureIdZeroBindsTheWhiteTexture) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  d3d->SetTexture(0, 0, true);
  d3d8::Texture* bound = nullptr;
  Device()->GetTexture(0, &bound);
  EXPECT_EQ(bound, ZRenderD3D::WhiteTexture()->texture);
  // GetTexture adds a reference for the caller, which has to be given back or the white texture
  // would outlive its owner.
  if (bound) bound->Release();
  u32 op = 0;
  Device()->GetTextureStageState(0, d3d8::TextureStageState::ColorOp, &op);
  EXPECT_EQ(op, u32(d3d8::TextureOp::Modulate2x));
}

// Transforms and lights -----------------------------------------------------------------------------

TEST_F(D3DRenderTest, TheWorldTransformPullsTowardTheEye) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  ZMat3 identity;
  identity.SetIdentity();
  ZVec3 position{0.0f, 0.0f, 10.0f};
  d3d->SetWorldTransform(&identity, &position, 4.0f);
  EXPECT_FLOAT_EQ(TransformOf(d3d8::TransformState::World).m[3][2], 6.0f);
  d3d->SetWorldTransform(&identity, &position, 10.0f);
  EXPECT_FLOAT_EQ(TransformOf(d3d8::TransformState::World).m[3][2], 0.0f) << "at the eye";
  EXPECT_EQ(TransformOf(d3d8::TransformState::View), D3DIdentityMatrix);
}

// Scaling about the eye makes an item nearer without moving it on the screen, which stands in for
// the depth bias the device lacks. Row 3 is scaled too, 3 * 0.99 = 2.97, but its last element must
// stay 1.
TEST_F(D3DRenderTest, WithoutHardwareBiasTheWorldIsScaledByTheBias) {
  g_configure = [](d3d8::RecordingObject* object) { object->Profile().caps.zBias = false; };
  ASSERT_TRUE(Open()->IsDeviceReady());
  ZMat3 identity;
  identity.SetIdentity();
  ZVec3 position{1.0f, 2.0f, 3.0f};
  // Set before the world transform, which takes the bias into its matrix when it is built.
  d3d->SetZBias(0.99f);
  d3d->SetWorldTransform(&identity, &position, 0.0f);
  d3d8::Matrix world = TransformOf(d3d8::TransformState::World);
  EXPECT_FLOAT_EQ(world.m[0][0], 0.99f);
  EXPECT_FLOAT_EQ(world.m[3][2], 3.0f * 0.99f);
  EXPECT_FLOAT_EQ(world.m[3][3], 1.0f);
}

// Lights without colour are left off, except light 2: the ambient colour travels with it, so
// switching it off would lose the scene's ambient light.
TEST_F(D3DRenderTest, TheThirdLightCarriesTheAmbientColourEvenWhenBlack) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  ZD3DLightSet lights{};
  lights.record[2][2] = 1.0f;  // light 2 shines from +z, black
  // The fourth record holds the ambient colour rather than a light, which is why light 3 stays
  // disabled.
  lights.record[3][0] = 0.25f;
  d3d->SetLights(lights);
  bool enabled[4] = {};
  for (u32 i = 0; i < 4; ++i) Device()->GetLightEnable(i, &enabled[i]);
  EXPECT_FALSE(enabled[0]);
  EXPECT_FALSE(enabled[1]);
  EXPECT_TRUE(enabled[2]);
  EXPECT_FALSE(enabled[3]);
  d3d8::Light light{};
  Device()->GetLight(2, &light);
  EXPECT_EQ(light.type, d3d8::LightType::Directional);
  EXPECT_EQ(light.ambient.r, 0.25f);
  EXPECT_EQ(light.direction.z, -1.0f) << "the direction points away from the light";
}

TEST_F(D3DRenderTest, ProjectionsKeepTheNearPlaneAndAnEmptyViewportUsable) {
  ASSERT_TRUE(Open(640, 480)->IsDeviceReady());
  // The near distance of 1 is below the limit and is raised to 5, so with far at 100 the term is
  // -5 * 100 / 95.
  ZD3DCameraLens lens{1.0f, 100.0f, 1.0f, false, 0, 0, 1.0f};
  d3d8::Matrix camera = d3d->BuildCameraProjection(lens, 0, 0, 640, 480, false);
  EXPECT_FLOAT_EQ(camera.m[3][2], -5.0f * 100.0f / 95.0f) << "near at least 5";
  // Left equals right and top equals bottom; the aspect ratio must not become a division by zero
  // and put infinities into the matrix.
  d3d8::Matrix empty = d3d->BuildCameraProjection(lens, 10, 10, 10, 10, true);
  EXPECT_TRUE(std::isfinite(empty.m[1][1]));
  EXPECT_EQ(empty.m[2][2], 1.0f);
  d3d->SetPerspectiveOffCenter(-1, 1, -1, 1, 1, 3, false);
  d3d8::Matrix projection = TransformOf(d3d8::TransformState::Projection);
  // Near 1 and far 3 give 3 / (3 - 1) = 1.5 for the depth scale, and the offset is -1 times that.
  EXPECT_FLOAT_EQ(projection.m[2][2], 1.5f);
  EXPECT_FLOAT_EQ(projection.m[3][2], -1.5f);
  {
    // The hook turns the fatal error into something the test can expect, and ends with this block.
    ScopedFatalHook hook;
    EXPECT_CHECK_FAILS(d3d->SetPerspectiveOffCenter(-1, 1, -1, 1, 1, 3, true), "!special");
  }
}

// Module --------------------------------------------------------------------------------------------

TEST_F(D3DRenderTest, ThePrimitiveControlIsMadeOnce) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  renderer.SetPrimBuffer(nullptr, 0);
  ZPrimControlBase* control = renderer.GetPrimControl();
  ASSERT_NE(control, nullptr);
  renderer.SetPrimBuffer(nullptr, 0);
  EXPECT_EQ(renderer.GetPrimControl(), control);
  EXPECT_TRUE(d3d->UserVertices().IsCreated());
}

// A new scene's primitives renew the device resources without making the large ones again: the
// buffers and the built-in textures keep their objects, while nothing the last scene left in them
// carries on: the dynamic buffers start over at their first item with a discard, and the strip
// buffer's open lock is closed.
TEST_F(D3DRenderTest, ANewScenesPrimitivesKeepTheBuffersButStartThemOver) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  renderer.SetPrimBuffer(nullptr, 0);
  d3d8::VertexBuffer* strips = d3d->StripVertexBuffer().GetVertexBuffer();
  d3d8::VertexBuffer* user = d3d->UserVertices().GetVertexBuffer();
  d3d8::Texture* font = ZRenderD3D::FontTexture()->texture;
  // Moves the place of the next batch to 16, so that a start of 0 further down can only come from
  // the renewal.
  ASSERT_NE(d3d->UserVertices().Lock(16), nullptr);
  d3d->UserVertices().Unlock();
  // Left locked on purpose; the renewal has to close it.
  ASSERT_NE(d3d->StripVertexBuffer().LockAll(), nullptr);
  Log().Clear();
  renderer.SetPrimBuffer(nullptr, 0);
  EXPECT_EQ(Log().Count(CallId::CreateVertexBuffer), 0u);
  EXPECT_EQ(Log().Count(CallId::CreateIndexBuffer), 0u);
  EXPECT_EQ(d3d->StripVertexBuffer().GetVertexBuffer(), strips);
  EXPECT_EQ(d3d->UserVertices().GetVertexBuffer(), user);
  EXPECT_EQ(ZRenderD3D::FontTexture()->texture, font);
  EXPECT_FALSE(d3d->StripVertexBuffer().IsLocked());
  ASSERT_NE(d3d->UserVertices().Lock(16), nullptr);
  d3d->UserVertices().Unlock();
  EXPECT_EQ(d3d->UserVertices().GetBatchStart(), 0u) << "the last scene's 16 vertices are not kept";
  // The counter starts over together with the buffer, so the single discard is that of the lock
  // just made.
  EXPECT_EQ(d3d->UserVertices().GetDiscardCount(), 1u);
  EXPECT_NE(d3d->ShadowTexture(0).GetTexture(), nullptr);
}

// The texel of a run-time texture as 0xAARRGGBB.
u32 TexelOf(ZTextureEntry* entry, int x, int y) {
  // Answers 0 if the texture cannot be locked. The pattern's texels are opaque, so this cannot be
  // mistaken for one of them.
  d3d8::LockedRect locked{};
  if (d3d8::Failed(entry->texture->LockRect(0, &locked, nullptr, 0))) return 0;
  u32 texel;
  // Rows are pitch bytes apart, which may be more than the width times 4; the copy avoids reading
  // a word through a byte pointer.
  memcpy(&texel, static_cast<u8*>(locked.bits) + y * locked.pitch + x * 4, 4);
  entry->texture->UnlockRect(0);
  return texel;
}

// The pattern is 256 rows of alternating red and green whose phase changes from row to row. A
// smaller texture spreads it over its height: at 64 rows each pattern row covers four, whereas at
// 256 each covers one.
TEST_F(D3DRenderTest, RunTimeTexturesStartAsRowsOfTheCheckerBoard) {
  ASSERT_TRUE(Open()->IsDeviceReady());
  s32 whole = renderer.CreateRuntimeTexture(256, 256);
  s32 small = renderer.CreateRuntimeTexture(64, 64);
  ASSERT_NE(whole, 0);
  ASSERT_NE(small, whole);
  ZTextureEntry* big = renderer.GetTexture(u32(whole));
  ZTextureEntry* little = renderer.GetTexture(u32(small));
  ASSERT_TRUE(big && big->texture && little && little->texture);
  EXPECT_STREQ(little->name, "runtime");
  EXPECT_EQ(TexelOf(big, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(TexelOf(big, 1, 0), 0xFF00FF00u);
  EXPECT_EQ(TexelOf(big, 1, 1), 0xFFFF0000u);
  // Four texture rows per pattern row: rows 0 to 3 alike, the phase flips at row 4.
  for (int row = 0; row < 4; ++row) EXPECT_EQ(TexelOf(little, 0, row), 0xFFFF0000u) << row;
  EXPECT_EQ(TexelOf(little, 0, 4), 0xFF00FF00u);
  // 0 is the answer for failure, which is why the identifiers above must differ from it.
  EXPECT_EQ(renderer.CreateRuntimeTexture(512, 512), 0) << "larger than the pattern";
}

// OpenGL ----------------------------------------------------------------------------------------------

TEST_F(RenderWindowTest, TheOpenGlDeviceComesUpHeadlessAndClearsToTheColour) {
  // Set before Init and the window, which take their size from it; the image surface below has to
  // match.
  system->SetResolution(64, 48, false);
  renderer.Init();
  std::unique_ptr<ZRenderD3D> d3d(static_cast<ZRenderD3D*>(renderer.CreateRenderWindow(MainWindow())));
  ASSERT_TRUE(d3d->IsDeviceReady());
  ASSERT_TRUE(d3d->BeginFrame());
  d3d->Clear(3, 0xFF3366CC);
  d3d->EndFrame();
  // The frame must be presented first, because the picture is read from the front buffer.
  d3d->Present();
  d3d8::Device* device = d3d->GetDevice();
  d3d8::Surface* image = nullptr;
  ASSERT_EQ(device->CreateImageSurface(64, 48, d3d8::Format::A8R8G8B8, &image), d3d8::Result::Ok);
  ASSERT_EQ(device->GetFrontBuffer(image), d3d8::Result::Ok);
  d3d8::LockedRect locked{};
  ASSERT_EQ(image->LockRect(&locked, nullptr, d3d8::Lock::ReadOnly), d3d8::Result::Ok);
  u32 centre;
  // The pixel in the middle of the 64 x 48 picture: row 24, column 32, four bytes a pixel.
  memcpy(&centre, static_cast<u8*>(locked.bits) + 24 * locked.pitch + 32 * 4, 4);
  image->UnlockRect();
  image->Release();
  EXPECT_EQ(centre, 0xFF3366CCu);
}

// The Direct3D view ---------------------------------------------------------------------------------

TEST_F(D3DRenderTest, WithTexturingAndLightingOffTheViewDrawsAWireframeInTheTextureFactorColour) {
  ZRenderD3D* window = Open();
  auto* view = dynamic_cast<ZViewD3D*>(window->GetDrawBase()->CreateView(window, 0));
  ASSERT_NE(view, nullptr) << "the Direct3D draw base makes Direct3D views";
  ASSERT_TRUE(window->BeginFrame());
  // The first pass has no switches set and gives the state to compare with: texturing on and no
  // wireframe.
  view->ApplyDebugDisplay();
  EXPECT_TRUE(window->IsTexturingOn());
  EXPECT_NE(RenderStateOf(RenderState::FillMode), u32(d3d8::FillMode::Wireframe));

  // Both bits are needed for the wireframe. The toggle alone changes nothing on the device until
  // ApplyDebugDisplay runs again.
  window->ToggleDebugDisplayBit(ZViewD3D::TexturingOff | ZViewD3D::LightingOff);
  view->ApplyDebugDisplay();
  EXPECT_FALSE(window->IsTexturingOn());
  EXPECT_FALSE(window->IsLightingOn());
  EXPECT_EQ(RenderStateOf(RenderState::FillMode), u32(d3d8::FillMode::Wireframe));
  u32 colourArg = 0;
  Device()->GetTextureStageState(0, d3d8::TextureStageState::ColorArg1, &colourArg);
  EXPECT_EQ(colourArg, u32(d3d8::TextureArg::TFactor));
  // The grid can be null, and then the text is not checked. It is one block of characters without
  // line ends, so the second row starts one row length in and its length is given explicitly.
  if (const char* grid = window->GetTextGrid()) {
    const std::string row(grid + window->GetTextColumns(), size_t(window->GetTextColumns()));
    EXPECT_NE(row.find("Textures Off - Light Off"), std::string::npos);
  }
  window->EndFrame();
}

// The console's draw modes are the view's two bits, which it reads as a word: any other number is
// refused, said, and the view goes on drawing as before.
TEST_F(D3DRenderTest, TheConsolesDrawModesAreTheTwoBitsOnly) {
  ZConsole console;
  system->SetConsole(&console);
  ZRenderD3D* window = Open();
  auto* view = dynamic_cast<ZViewD3D*>(window->GetDrawBase()->CreateView(window, 0));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(window->BeginFrame());
  // Values below and above the range, and one that is no number. 4294967296 is 2 to the power 32,
  // which would turn into an acceptable 0 if it were cut to 32 bits before the check.
  for (const char* value : {"-1", "-1e11", "4", "4294967296", "nan"}) {
    system->ExecuteConsoleLine((std::string("r_show_draw_modes ") + value).c_str());
    view->ApplyDebugDisplay();
    EXPECT_TRUE(window->IsTexturingOn()) << value;
    EXPECT_TRUE(window->IsLightingOn()) << value;
  }
  EXPECT_TRUE(log.Contains("ERROR: r_show_draw_modes needs a finite number from 0 to 3: '-1'; it stays 0"));
  // 3 is both bits together, the largest number accepted; it must still work after the refusals.
  system->ExecuteConsoleLine("r_show_draw_modes 3");
  view->ApplyDebugDisplay();
  EXPECT_FALSE(window->IsTexturingOn());
  EXPECT_FALSE(window->IsLightingOn());
  system->ExecuteConsoleLine("r_show_draw_modes 0");
  window->EndFrame();
  // The window goes while the console is still in place. After that the system's pointer is
  // cleared, as the console is a local variable and the system outlives it.
  d3d.reset();
  system->SetConsole(nullptr);
}

}  // namespace
