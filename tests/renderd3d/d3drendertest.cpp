/*
 * Swaps the recording factory in for the life of one test and reads state back from the device
 * last made. Open must come before any of the queries, as they go through the newest entry of
 * g_objects.
 */
#include "tests/renderd3d/d3drendertest.h"

D3DRenderTest::D3DRenderTest() { m_previousFactory = d3d8::SetObjectFactory(MakeRecordingObject); }

D3DRenderTest::~D3DRenderTest() {
  // The window goes first, while the objects it still uses are alive; the list's references are
  // dropped last.
  d3d.reset();
  d3d8::SetObjectFactory(m_previousFactory);
  ReleaseRecordingObjects();
}

ZRenderD3D* D3DRenderTest::Open(int width, int height, bool fullScreen) {
  system->SetResolution(width, height, fullScreen);
  renderer.Init();
  d3d.reset(static_cast<ZRenderD3D*>(renderer.CreateRenderWindow(MainWindow())));
  return d3d.get();
}

u32 D3DRenderTest::RenderStateOf(d3d8::RenderState state) const {
  u32 value = 0;
  Device()->GetRenderState(state, &value);
  return value;
}

u32 D3DRenderTest::StageStateOf(u32 stage, d3d8::TextureStageState state) const {
  u32 value = 0;
  Device()->GetTextureStageState(stage, state, &value);
  return value;
}

size_t D3DRenderTest::SetsOf(d3d8::RenderState state) const {
  size_t count = 0;
  for (const d3d8::RecordedCall& call : Log().Of(d3d8::CallId::SetRenderState))
    count += call.Arg(0) == u32(state);
  return count;
}

d3d8::Matrix D3DRenderTest::TransformOf(d3d8::TransformState state) const {
  d3d8::Matrix matrix{};
  Device()->GetTransform(state, &matrix);
  return matrix;
}
