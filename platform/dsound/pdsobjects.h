// The objects behind the device interfaces of pdsound.h: the device (mixer, output, listener and
// EAX listener state, the buffers to commit), buffers (primary, or a mixer voice with its 3D and
// EAX state) and the small interface objects that reach them. Internal to the stand-in.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/dsound/pdsound.h"
#include "platform/dsound/pmixer.h"
#include "platform/dsound/psdlaudioout.h"

// AddRef and Release for an interface; the object goes at the last Release.
template <class Interface>
class PDSRefCounted : public Interface {
 public:
  uint32_t AddRef() override { return ++m_references; }
  uint32_t Release() override {
    uint32_t left = --m_references;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<uint32_t> m_references{1};
};

class PDSBuffer;

class PDSDevice : public PDSRefCounted<PDirectSound8> {
 public:
  explicit PDSDevice(const PDSoundOptions& options) : m_options(options) {}

  PDSResult QueryInterface(const PGuid& iid, void** out) override;
  PDSResult SetCooperativeLevel(void* window, uint32_t level) override;
  PDSResult GetCaps(PDSCaps* caps) override;
  PDSResult CreateSoundBuffer(const PDSBufferDesc* desc, PDirectSoundBuffer** out, void* outer) override;
  void Render(int16_t* out, int frames) override { m_mixer.Render(out, frames); }
  int HardwareVoicesInUse() override { return m_hardwareInUse; }

  PMixer& Mixer() { return m_mixer; }
  const PDSoundOptions& Options() const { return m_options; }
  // The output of the primary buffer: opened when it is made, running while it plays.
  bool OpenOutput();
  void SetOutputRunning(bool running);
  void CloseOutput() { m_output.reset(); }
  void Forget(PDSBuffer* buffer);

  // The listener: set now or at the commit.
  void SetListener(const PDS3DListenerParams& params, bool deferred);
  // The EAX listener record (112 bytes) or its room alone.
  void SetEaxListener(const uint8_t* record, bool deferred);
  void SetEaxRoom(int32_t room, bool deferred);
  const uint8_t* EaxListener() const { return m_eaxListener; }
  // Applies every deferred setting of the device.
  void Commit();

 private:
  ~PDSDevice() override;
  void ApplyEaxListener();

  PDSoundOptions m_options;
  PMixer m_mixer;
  std::unique_ptr<PSdlAudioOut> m_output;
  std::vector<PDSBuffer*> m_buffers;
  int m_hardwareInUse = 0;
  PDS3DListenerParams m_listener{};
  bool m_listenerPending = false;
  uint8_t m_eaxListener[EaxListenerRecordSize] = {};
  uint8_t m_eaxListenerPending[EaxListenerRecordSize] = {};
  bool m_eaxListenerIsPending = false;
};

class PDSBuffer : public PDSRefCounted<PDirectSoundBuffer> {
 public:
  // The primary buffer (voice null) or a secondary one.
  PDSBuffer(PDSDevice* device, uint32_t flags, PMixer::Voice* voice);

  PDSResult QueryInterface(const PGuid& iid, void** out) override;
  PDSResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                 uint32_t* secondBytes, uint32_t flags) override;
  PDSResult Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) override;
  PDSResult Play(uint32_t reserved, uint32_t priority, uint32_t flags) override;
  PDSResult Stop() override;
  PDSResult SetCurrentPosition(uint32_t bytes) override;
  PDSResult GetCurrentPosition(uint32_t* play, uint32_t* write) override;
  PDSResult SetVolume(int32_t millibels) override;
  PDSResult SetFrequency(uint32_t hertz) override;
  PDSResult SetPan(int32_t pan) override;
  PDSResult SetFormat(const PWaveFormat* format) override;
  PDSResult GetStatus(uint32_t* status) override;

  bool IsHardware() const { return (m_flags & DSBCAPS_LOCHARDWARE) != 0; }
  // 3D values, now or at the commit.
  void Set3D(const PDS3DBufferParams& params, bool deferred);
  const PDS3DBufferParams& Get3D() const { return m_3d; }
  // The EAX buffer record (72 bytes), now or at the commit.
  void SetEaxBuffer(const uint8_t* record, bool deferred);
  const uint8_t* EaxBuffer() const { return m_eax; }
  void Commit();

 private:
  ~PDSBuffer() override;
  void Apply3D();
  void ApplyEax();

  PDSDevice* m_device;
  uint32_t m_flags;
  PMixer::Voice* m_voice;
  int32_t m_volume = 0;
  int32_t m_pan = 0;
  PDS3DBufferParams m_3d{};
  PDS3DBufferParams m_3dPending{};
  bool m_3dIsPending = false;
  uint8_t m_eax[EaxBufferRecordSize] = {};
  uint8_t m_eaxPending[EaxBufferRecordSize] = {};
  bool m_eaxIsPending = false;
  bool m_eaxSet = false;
};

// The 3D-buffer interface of a buffer.
class PDS3DBuffer : public PDSRefCounted<PDirectSound3DBuffer> {
 public:
  explicit PDS3DBuffer(PDSBuffer* buffer) : m_buffer(buffer) { m_buffer->AddRef(); }
  PDSResult QueryInterface(const PGuid& iid, void** out) override {
    return m_buffer->QueryInterface(iid, out);
  }
  PDSResult SetAllParameters(const PDS3DBufferParams* params, uint32_t apply) override;
  PDSResult GetAllParameters(PDS3DBufferParams* params) override;

 private:
  ~PDS3DBuffer() override { m_buffer->Release(); }
  PDSBuffer* m_buffer;
};

// The 3D listener of the device (reached through the primary buffer).
class PDSListener : public PDSRefCounted<PDirectSound3DListener> {
 public:
  explicit PDSListener(PDSDevice* device) : m_device(device) { m_device->AddRef(); }
  PDSResult QueryInterface(const PGuid&, void** out) override;
  PDSResult SetAllParameters(const PDS3DListenerParams* params, uint32_t apply) override;
  PDSResult CommitDeferredSettings() override;

 private:
  ~PDSListener() override { m_device->Release(); }
  PDSDevice* m_device;
};

// The EAX property sets, reached through a hardware 3D buffer.
class PDSPropertySet : public PDSRefCounted<PKsPropertySet> {
 public:
  PDSPropertySet(PDSDevice* device, PDSBuffer* buffer);
  PDSResult QueryInterface(const PGuid& iid, void** out) override {
    return m_buffer->QueryInterface(iid, out);
  }
  PDSResult Get(const PGuid& set, uint32_t id, void* instance, uint32_t instanceBytes, void* data,
                uint32_t dataBytes, uint32_t* returned) override;
  PDSResult Set(const PGuid& set, uint32_t id, void* instance, uint32_t instanceBytes, void* data,
                uint32_t dataBytes) override;
  PDSResult QuerySupport(const PGuid& set, uint32_t id, uint32_t* support) override;

 private:
  ~PDSPropertySet() override;
  PDSResult SetListener(uint32_t id, const void* data, uint32_t dataBytes);
  PDSResult SetBuffer(uint32_t id, const void* data, uint32_t dataBytes);

  PDSDevice* m_device;
  PDSBuffer* m_buffer;
};

// The mixer's filter for an EAX buffer record (occlusion, direct path, room send).
PMixerFilter PDSEaxFilter(const uint8_t* bufferRecord);
// The mixer's reverb for an EAX listener record.
PReverbParams PDSEaxReverb(const uint8_t* listenerRecord);
