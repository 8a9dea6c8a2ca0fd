/*
 * Turns a call id into its printable name by using the id's number as an index into a fixed table.
 * The table and the CallId enumeration have to be changed together, entry for entry.
 * RecordedCall::ToString puts the result at the front of each logged call.
 */
#include "platform/d3d8/callid.h"

namespace d3d8 {

const char* CallName(CallId id) {
  // The order must match CallId, which counts up from 0: CreateDevice is the sixth enumerator, so
  // its value 5 picks the sixth name. Two swapped names would still compile and would mislabel
  // both calls in the log.
  static const char* const kNames[] = {"GetAdapterIdentifier",
                                       "GetAdapterDisplayMode",
                                       "GetDeviceCaps",
                                       "CheckDeviceFormat",
                                       "CheckDeviceMultiSampleType",
                                       "CreateDevice",
                                       "TestCooperativeLevel",
                                       "Reset",
                                       "Present",
                                       "BeginScene",
                                       "EndScene",
                                       "Clear",
                                       "SetViewport",
                                       "SetGammaRamp",
                                       "GetBackBuffer",
                                       "GetRenderTarget",
                                       "GetDepthStencilSurface",
                                       "SetRenderTarget",
                                       "CreateImageSurface",
                                       "GetFrontBuffer",
                                       "CreateVertexBuffer",
                                       "CreateIndexBuffer",
                                       "CreateTexture",
                                       "SetTexture",
                                       "SetTransform",
                                       "SetLight",
                                       "LightEnable",
                                       "SetMaterial",
                                       "SetRenderState",
                                       "SetTextureStageState",
                                       "SetStreamSource",
                                       "SetIndices",
                                       "CreateVertexShader",
                                       "DeleteVertexShader",
                                       "SetVertexShader",
                                       "SetVertexShaderConstant",
                                       "SetPixelShader",
                                       "DrawIndexedPrimitive",
                                       "DrawIndexedPrimitiveUP",
                                       "LockVertexBuffer",
                                       "UnlockVertexBuffer",
                                       "LockIndexBuffer",
                                       "UnlockIndexBuffer",
                                       "LockTextureRect",
                                       "UnlockTextureRect",
                                       "LockSurfaceRect",
                                       "UnlockSurfaceRect"};
  // Compares the number of names with Count, which stands last and so equals the number of calls,
  // 47. A call added without a name, or a name without a call, stops the build; a wrong order does
  // not.
  static_assert(sizeof kNames / sizeof kNames[0] == uint32_t(CallId::Count));
  uint32_t i = uint32_t(id);
  // Count itself, or a number cast from beyond it, gives "?" instead of a read past the table, so
  // callers get a printable string for whatever id they pass.
  return i < uint32_t(CallId::Count) ? kNames[i] : "?";
}

}  // namespace d3d8
