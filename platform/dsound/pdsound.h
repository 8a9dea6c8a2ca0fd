// The sound device the DirectSound driver plays through: a device object, a primary buffer (the
// output: one SDL audio device, 44,100 Hz stereo 16-bit), secondary buffers (PCM voices of the
// software mixer, optionally "hardware" ones up to a voice limit), their 3D-buffer interfaces, the
// 3D listener, and property sets keeping the EAX 3.0 listener and buffer records. Settings marked
// deferred take effect when the listener commits. The mixer applies occlusion (attenuation and a
// one-pole low-pass) and a small reverb from the listener record's room, decay time and
// reflections delay; the other EAX values are kept only.
//
// The objects are reference counted (Release frees at zero; a buffer keeps its device). A device
// and its buffers are used by one thread at a time; the mixer renders on its own.
#pragma once

#include <cstdint>

struct PGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
  bool operator==(const PGuid& other) const;
};

// Result codes: DS_OK and the two success notes are not negative, errors are.
using PDSResult = int32_t;
constexpr PDSResult PDSError(uint32_t code) { return int32_t(0x88780000u | code); }
constexpr PDSResult DS_OK = 0;
constexpr PDSResult DS_NO_VIRTUALIZATION = 0x0878000A;
constexpr PDSResult DS_INCOMPLETE = 0x08780014;
constexpr PDSResult DSERR_ALLOCATED = PDSError(10);
constexpr PDSResult DSERR_CONTROLUNAVAIL = PDSError(30);
constexpr PDSResult DSERR_INVALIDPARAM = PDSError(0x57);
constexpr PDSResult DSERR_INVALIDCALL = PDSError(50);
constexpr PDSResult DSERR_GENERIC = PDSError(0x4005);
constexpr PDSResult DSERR_PRIOLEVELNEEDED = PDSError(70);
constexpr PDSResult DSERR_OUTOFMEMORY = PDSError(0xE);
constexpr PDSResult DSERR_BADFORMAT = PDSError(100);
constexpr PDSResult DSERR_UNSUPPORTED = PDSError(0x4001);
constexpr PDSResult DSERR_NODRIVER = PDSError(120);
constexpr PDSResult DSERR_ALREADYINITIALIZED = PDSError(130);
constexpr PDSResult DSERR_NOAGGREGATION = PDSError(0x110);
constexpr PDSResult DSERR_BUFFERLOST = PDSError(150);
constexpr PDSResult DSERR_OTHERAPPHASPRIO = PDSError(160);
constexpr PDSResult DSERR_UNINITIALIZED = PDSError(170);
constexpr PDSResult DSERR_NOINTERFACE = PDSError(0x4002);
constexpr PDSResult DSERR_ACCESSDENIED = PDSError(0x5);
constexpr PDSResult DSERR_BUFFERTOOSMALL = PDSError(180);
constexpr PDSResult DSERR_DS8_REQUIRED = PDSError(190);
constexpr PDSResult DSERR_SENDLOOP = PDSError(200);
constexpr PDSResult DSERR_BADSENDBUFFERGUID = PDSError(210);
constexpr PDSResult DSERR_OBJECTNOTFOUND = PDSError(0x1161);

// Buffer flags.
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_LOCHARDWARE = 0x4;
constexpr uint32_t DSBCAPS_CTRL3D = 0x10;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr uint32_t DSBCAPS_MUTE3DATMAXDISTANCE = 0x20000;
constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint32_t DSSCL_PRIORITY = 2;
constexpr uint32_t DS3D_IMMEDIATE = 0;
constexpr uint32_t DS3D_DEFERRED = 1;
constexpr uint32_t DS3DMODE_NORMAL = 0;
constexpr uint32_t DS3DMODE_HEADRELATIVE = 1;
constexpr uint32_t DS3DMODE_DISABLE = 2;
constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 100000;
// Property support bits of PKsPropertySet::QuerySupport.
constexpr uint32_t KSPROPERTY_SUPPORT_GET = 1;
constexpr uint32_t KSPROPERTY_SUPPORT_SET = 2;

// Interface ids for QueryInterface.
extern const PGuid IID_PDirectSound3DBuffer;
extern const PGuid IID_PDirectSound3DListener;
extern const PGuid IID_IKsPropertySet;  // {31EFAC30-515C-11D0-A9AA-00AA0061BE93}
// The EAX 3.0 property sets and their property ids (a set id may carry the deferred flag).
extern const PGuid DSPROPSETID_EAX30_ListenerProperties;  // {A8FA6882-B476-11D3-BDB9-00C0F02DDF87}
extern const PGuid DSPROPSETID_EAX30_BufferProperties;    // {A8FA6881-B476-11D3-BDB9-00C0F02DDF87}
constexpr uint32_t DSPROPERTY_EAX_NONE = 0;               // commits the deferred settings
constexpr uint32_t DSPROPERTY_EAX_ALLPARAMETERS = 1;
constexpr uint32_t DSPROPERTY_EAXLISTENER_ROOM = 5;
constexpr uint32_t DSPROPERTY_EAX_DEFERRED = 0x80000000u;
constexpr uint32_t EaxListenerRecordSize = 112;
constexpr uint32_t EaxBufferRecordSize = 72;

struct PWaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
};

struct PDSBufferDesc {
  uint32_t flags;
  uint32_t bufferBytes;
  const PWaveFormat* format;  // null for the primary buffer
};

// The device's capabilities (96 bytes).
struct PDSCaps {
  uint32_t size;
  uint32_t flags;
  uint32_t minSecondaryRate;
  uint32_t maxSecondaryRate;
  uint32_t primaryBuffers;
  uint32_t maxHwMixingAllBuffers;
  uint32_t maxHw3DAllBuffers;
  uint32_t freeHw3DAllBuffers;
  uint32_t reserved[16];
};
static_assert(sizeof(PDSCaps) == 96);

struct PDSVector {
  float x;
  float y;
  float z;
};

struct PDS3DBufferParams {
  PDSVector position;
  PDSVector velocity;
  uint32_t insideConeAngle;  // degrees
  uint32_t outsideConeAngle;
  PDSVector coneOrientation;
  int32_t coneOutsideVolume;  // millibels
  float minDistance;
  float maxDistance;
  uint32_t mode;  // DS3DMODE_*
};

struct PDS3DListenerParams {
  PDSVector position;
  PDSVector velocity;
  PDSVector orientFront;
  PDSVector orientTop;
  float distanceFactor;
  float rolloffFactor;
  float dopplerFactor;
};

class PDSUnknown {
 public:
  // A further interface of the object (AddRef'd into *out); DSERR_NOINTERFACE when it has none.
  virtual PDSResult QueryInterface(const PGuid& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  // Frees the object at the last reference; the count left.
  virtual uint32_t Release() = 0;

 protected:
  virtual ~PDSUnknown() = default;
};

class PDirectSoundBuffer : public PDSUnknown {
 public:
  // The bytes [offset, offset + bytes), wrapping at the end: one or two regions.
  virtual PDSResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                         uint32_t* secondBytes, uint32_t flags) = 0;
  virtual PDSResult Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) = 0;
  virtual PDSResult Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
  virtual PDSResult Stop() = 0;
  virtual PDSResult SetCurrentPosition(uint32_t bytes) = 0;
  virtual PDSResult GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
  // Millibels, DSBVOLUME_MIN .. 0.
  virtual PDSResult SetVolume(int32_t millibels) = 0;
  // Hertz, DSBFREQUENCY_MIN .. DSBFREQUENCY_MAX (0: the data's own rate).
  virtual PDSResult SetFrequency(uint32_t hertz) = 0;
  // Hundredths of a decibel taken off the other side, -10000 .. 10000.
  virtual PDSResult SetPan(int32_t pan) = 0;
  // Primary buffer only: the output format.
  virtual PDSResult SetFormat(const PWaveFormat* format) = 0;
  // Whether it plays (bit 0) and loops (bit 2).
  virtual PDSResult GetStatus(uint32_t* status) = 0;
};

class PDirectSound3DBuffer : public PDSUnknown {
 public:
  virtual PDSResult SetAllParameters(const PDS3DBufferParams* params, uint32_t apply) = 0;
  virtual PDSResult GetAllParameters(PDS3DBufferParams* params) = 0;
};

class PDirectSound3DListener : public PDSUnknown {
 public:
  virtual PDSResult SetAllParameters(const PDS3DListenerParams* params, uint32_t apply) = 0;
  // Every deferred 3D and EAX setting of the device takes effect.
  virtual PDSResult CommitDeferredSettings() = 0;
};

class PKsPropertySet : public PDSUnknown {
 public:
  virtual PDSResult Get(const PGuid& set, uint32_t id, void* instance, uint32_t instanceBytes, void* data,
                        uint32_t dataBytes, uint32_t* returned) = 0;
  virtual PDSResult Set(const PGuid& set, uint32_t id, void* instance, uint32_t instanceBytes, void* data,
                        uint32_t dataBytes) = 0;
  virtual PDSResult QuerySupport(const PGuid& set, uint32_t id, uint32_t* support) = 0;
};

class PDirectSound8 : public PDSUnknown {
 public:
  // The window is not needed here.
  virtual PDSResult SetCooperativeLevel(void* window, uint32_t level) = 0;
  virtual PDSResult GetCaps(PDSCaps* caps) = 0;
  virtual PDSResult CreateSoundBuffer(const PDSBufferDesc* desc, PDirectSoundBuffer** out, void* outer) = 0;
  // Our own: mixes frames of stereo 16-bit output into out (devices made with manual output;
  // otherwise the audio device's callback does it).
  virtual void Render(int16_t* out, int frames) = 0;
  // Secondary buffers that hold a hardware voice.
  virtual int HardwareVoicesInUse() = 0;
};

// What a device made from now on is like (tests change them; the defaults are a card's).
struct PDSoundOptions {
  int hardwareVoices = 64;    // hardware voices; 0 allowed
  bool eaxSetOnly = false;    // the EAX listener set cannot be read back (no EAX 3)
  bool manualOutput = false;  // no audio device: the caller renders
};
PDSoundOptions& PDSoundSettings();

using PDSEnumCallback = int (*)(const PGuid* device, const char* description, const char* module,
                                void* context);
// Calls the callback for the one output device there is (none without audio); DS_OK.
PDSResult PDirectSoundEnumerate(PDSEnumCallback callback, void* context);
// The device creation of the EAX library: a device object for the default device (device null);
// DSERR_NODRIVER without audio output, DSERR_NOAGGREGATION with an outer object.
PDSResult PEaxDirectSoundCreate8(const PGuid* device, PDirectSound8** out, void* outer);

// Millibels as a linear gain (0 at DSBVOLUME_MIN and below).
float PMillibelsToGain(int32_t millibels);
