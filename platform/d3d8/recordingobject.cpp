/*
 * Backs the Object interface with profiles held in memory and a call log instead of a graphics
 * system. Intercept logs a call before asking the log for its result, so a call made to fail is
 * recorded as well. Devices made here share that log, and the last one is remembered by a plain
 * pointer that its destructor clears.
 */
#include "platform/d3d8/recordingobject.h"

#include "platform/d3d8/recordingdevice.h"

namespace d3d8 {

RecordingObject* RecordingObject::Create() { return new RecordingObject(); }

RecordingObject::RecordingObject() { m_adapters.push_back(FullProfile()); }

AdapterProfile RecordingObject::FullProfile() {
  AdapterProfile p;
  Caps& c = p.caps;
  c.hardwareTransformAndLight = true;
  c.nPatches = true;
  c.zBias = true;
  c.anisotropy = true;
  c.dither = true;
  c.mipFilterLinear = true;
  c.borderAddress = true;
  c.destBlendSrcAlpha = true;
  c.maxAnisotropy = 16;
  c.vertexShaderVersion = {1, 1};
  c.pixelShaderVersion = {1, 1};
  c.maxSimultaneousTextures = 4;
  c.maxTextureBlendStages = 8;
  c.maxTextureWidth = c.maxTextureHeight = 2048;
  c.maxVertexBlendMatrixIndex = 0;
  c.maxVertexIndex = 0xFFFFFF;
  c.maxStreams = 16;
  c.maxActiveLights = 8;
  c.maxVertexShaderConst = kVertexShaderConstants;
  p.identifier.driver = "recording";
  p.identifier.description = "Recording device";
  p.textureFormats = {Format::Dxt1,     Format::Dxt2,     Format::Dxt3,     Format::Dxt4,
                      Format::Dxt5,     Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5,
                      Format::X1R5G5B5, Format::A1R5G5B5, Format::A4R4G4B4, Format::P8,
                      Format::X8L8V8U8, Format::L6V5U5,   Format::V8U8};
  p.renderTargetFormats = {Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5, Format::X1R5G5B5};
  p.depthFormats = {Format::D32, Format::D24X8, Format::D24S8, Format::D16};
  p.backBufferFormats = {Format::X8R8G8B8, Format::A8R8G8B8, Format::R5G6B5, Format::X1R5G5B5};
  // Bit n stands for n samples, so 2 and 4 samples are available and 3 or 8 are not.
  p.multiSampleMask = (1u << 2) | (1u << 4);
  return p;
}

void RecordingObject::SetAdapterCount(uint32_t count) {
  // The first adapter must stay, as it is the pattern for added ones.
  if (count == 0) return;
  // Added adapters copy the first as it is now, with changes made through Profile; existing ones
  // keep theirs.
  m_adapters.resize(count, m_adapters[0]);
}

Result RecordingObject::Intercept(CallId id, std::span<const uint32_t> args) {
  m_log.Add(id, args, this);
  return m_log.TakeFailure(id);
}

Result RecordingObject::MakeDevice(uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour,
                                   const PresentParameters& params, Device** out) {
  RecordingDevice* device = new RecordingDevice(this, adapter, focusWindow, behaviour);
  if (Result r = device->Initialize(params); Failed(r)) {
    // A new device starts with one public reference, and this gives it up; neither m_lastDevice
    // nor *out has been set yet.
    device->Release();
    return r;
  }
  m_lastDevice = device;
  *out = device;
  return Result::Ok;
}

}  // namespace d3d8
