// The Direct3D render window on the recording backend: every device object the renderer asks for
// is a new recording object that the test can configure first and read after the renderer let go.
#pragma once

#include <memory>

#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/recordingdevice.h"
#include "platform/d3d8/recordingobject.h"
#include "tests/renderd3d/d3ddevices.h"
#include "tests/renderd3d/renderwindowtest.h"

class D3DRenderTest : public RenderWindowTest {
 protected:
  D3DRenderTest();
  ~D3DRenderTest() override;

  // The render window with its device, as the module makes it.
  ZRenderD3D* Open(int width = 640, int height = 480, bool fullScreen = false);
  d3d8::RecordingObject* Object() const { return g_objects.back(); }
  d3d8::RecordingDevice* Device() const { return Object()->LastDevice(); }
  d3d8::CallLog& Log() const { return Object()->Log(); }
  u32 RenderStateOf(d3d8::RenderState state) const;
  u32 StageStateOf(u32 stage, d3d8::TextureStageState state) const;
  // The SetRenderState calls of one state since the log was cleared.
  size_t SetsOf(d3d8::RenderState state) const;
  d3d8::Matrix TransformOf(d3d8::TransformState state) const;

  std::unique_ptr<ZRenderD3D> d3d;
  d3d8::ObjectFactory m_previousFactory;
};
