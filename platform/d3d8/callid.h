// Names of the calls a device and its object can receive, for the recording backend's log and for
// injected failures.
#pragma once

#include <cstdint>

namespace d3d8 {

enum class CallId : uint32_t {
  // Object
  GetAdapterIdentifier,
  GetAdapterDisplayMode,
  GetDeviceCaps,
  CheckDeviceFormat,
  CheckDeviceMultiSampleType,
  CreateDevice,
  // Device: frame and presentation
  TestCooperativeLevel,
  Reset,
  Present,
  BeginScene,
  EndScene,
  Clear,
  SetViewport,
  SetGammaRamp,
  // Device: surfaces and targets
  GetBackBuffer,
  GetRenderTarget,
  GetDepthStencilSurface,
  SetRenderTarget,
  CreateImageSurface,
  GetFrontBuffer,
  // Device: resources
  CreateVertexBuffer,
  CreateIndexBuffer,
  CreateTexture,
  // Device: states
  SetTexture,
  SetTransform,
  SetLight,
  LightEnable,
  SetMaterial,
  SetRenderState,
  SetTextureStageState,
  SetStreamSource,
  SetIndices,
  CreateVertexShader,
  DeleteVertexShader,
  SetVertexShader,
  SetVertexShaderConstant,
  SetPixelShader,
  // Device: drawing
  DrawIndexedPrimitive,
  DrawIndexedPrimitiveUP,
  // Resources
  LockVertexBuffer,
  UnlockVertexBuffer,
  LockIndexBuffer,
  UnlockIndexBuffer,
  LockTextureRect,
  UnlockTextureRect,
  LockSurfaceRect,
  UnlockSurfaceRect,
  Count
};

const char* CallName(CallId id);

}  // namespace d3d8
