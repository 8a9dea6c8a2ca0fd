/*
 * Owns the DirectSound device and its primary buffer and makes the voices and listener that use
 * them. InitDriver creates the device first and the primary buffer from it; voices need the former
 * and the listener the latter, so both come after it. Probe goes through the same start, creates
 * throwaway voices to find out what the device can do, leaves the answer in a process-wide
 * SynthInfo and shuts down again. Shutdown serves Probe, Close and the destructor alike and can be
 * repeated.
 */
#include "engine/audio/synth/_wintel/directsound/zsynthds.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/audio/synth/_wintel/directsound/zdserror.h"
#include "engine/audio/synth/_wintel/directsound/zeaxobject.h"
#include "engine/audio/synth/_wintel/directsound/zsoundbufferds.h"
#include "engine/audio/synth/_wintel/directsound/zsynthlistenerds.h"
#include "engine/system/zsyscom.h"

namespace {

// A nonzero return keeps the enumeration going. CreateDevice looks at its result, not at the
// devices listed.
int AcceptEveryDevice(const PGuid*, const char*, const char*, void*) { return 1; }

// The built-in 3D wave: 22,050 Hz mono 16-bit PCM, 32 bytes.
constexpr WaveHeader TestHeader = {0, 0, WAVECODING_PCM, 22050, 16, 32, 32, 1, 1, 16, 0, 0};

// Outlives the driver object that probed, so the findings can still be read from a later one.
// Probe reads eaxAllowed from it and fills in the rest.
SynthInfo g_info = {};

// Registered before main: the sound module finds the driver among its makers.
const bool g_registered = [] {
  SetSynthFactory(SYNTHDRIVER_DIRECTSOUND, MakeSynthDS);
  return true;
}();

}  // namespace

ZSynthWintel* MakeSynthDS() { return new ZSynthDS(); }

ZSynthDS::ZSynthDS() = default;

// A virtual call in a destructor reaches this class's own Shutdown, not an override's.
ZSynthDS::~ZSynthDS() { Shutdown(); }

const WaveHeader* ZSynthDS::TestVoiceHeader() { return &TestHeader; }

SynthInfo* ZSynthDS::GetInfo() { return &g_info; }

ZSoundBuffer* ZSynthDS::CreateVoice() { return new ZSoundBufferDS(this); }

// Initialising ------------------------------------------------------------------------------------

bool ZSynthDS::InitDriver() {
  if (!CreateDevice()) return false;
  return CreatePrimaryBuffer();
}

bool ZSynthDS::CreateDevice() {
  PDSResult result = PDirectSoundEnumerate(AcceptEveryDevice, nullptr);
  if (result != DS_OK) {
    ReportDSError("dsEnumerate failed", result);
    return false;
  }
  result = PEaxDirectSoundCreate8(nullptr, &m_device, nullptr);
  if (result != DS_OK) {
    ReportDSError("ZSynthDS::Initialize - Create DS-Object failed", result);
    return false;
  }
  // DirectSound lets the primary buffer's format be set from the priority level up, so this must
  // precede CreatePrimaryBuffer.
  result = m_device->SetCooperativeLevel(GetWindowHandle(), DSSCL_PRIORITY);
  if (result != DS_OK) {
    ReportDSError("Set coop level failed", result);
    return false;
  }
  PDSCaps caps{};
  // GetCaps checks the size field and fails if it is not set. The caps themselves are not read:
  // the call's success is the test.
  caps.size = sizeof caps;
  result = m_device->GetCaps(&caps);
  if (result != DS_OK) {
    ReportDSError("Get caps failed", result);
    return false;
  }
  return true;
}

bool ZSynthDS::CreatePrimaryBuffer() {
  // A primary buffer must be described with length 0 and no format; the format follows through
  // SetFormat.
  PDSBufferDesc desc{DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, 0, nullptr};
  PDSResult result = m_device->CreateSoundBuffer(&desc, &m_primary, nullptr);
  if (result != DS_OK) {
    ReportDSError("create primary buffer failed", result);
    SysCom->SetSource(ZSRC)->Printf("Now trying DSBCAPS_CTRL3D|DSBCAPS_PRIMARYBUFFER");
    // The second try gives up volume control but keeps CTRL3D, which the 3D listener interface
    // depends on.
    desc.flags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    result = m_device->CreateSoundBuffer(&desc, &m_primary, nullptr);
    if (result != DS_OK) {
      ReportDSError("create primary buffer failed", result);
      return false;
    }
  }
  PWaveFormat format{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16};
  result = m_primary->SetFormat(&format);
  if (result != DS_OK) {
    ReportDSError("Set format failed", result);
    return false;
  }
  // DirectSound requires the looping flag for a primary buffer.
  result = m_primary->Play(0, 0, DSBPLAY_LOOPING);
  if (result != DS_OK) {
    ReportDSError("ZSynthDS::CreatePrimaryBuffer() - play failed", result);
    return false;
  }
  return true;
}

bool ZSynthDS::CreateListener() {
  auto* listener = new ZSynthListenerDS(this, m_primary);
  // Handed to the base before Init, so the base already holds the listener if Init fails.
  SetListener(listener);
  return listener->Init();
}

void ZSynthDS::Shutdown() {
  if (m_primary) {
    m_primary->Stop();
    m_primary->Release();
    m_primary = nullptr;
  }
  if (m_device) m_device->Release();
  m_device = nullptr;
}

void ZSynthDS::Close() {
  // The base closes while the device still exists.
  ZSynthWintel::Close();
  Shutdown();
  SysCom->SetSource(ZSRC)->Printf("ds free ok");
}

// Probing -----------------------------------------------------------------------------------------

bool ZSynthDS::Probe() {
  snprintf(g_info.id, sizeof g_info.id, "%s", "DirectSound");
  snprintf(g_info.displayName, sizeof g_info.displayName, "%s", "Direct Sound");
  if (!InitDriver()) {
    // InitDriver can fail with the device or the primary buffer already made.
    Shutdown();
    return false;
  }
  // The test voices read this flag when they choose their buffer's location, so it is set before
  // each count.
  m_hardware = true;
  int voices = CountTestVoices(MaxHardwareTestVoices);
  if (voices == 0) {
    strncat(g_info.displayName, " (SW)", sizeof g_info.displayName - strlen(g_info.displayName) - 1);
    m_hardware = false;
    voices = CountTestVoices(MaxSoftwareTestVoices);
  }
  g_info.voices3D = voices;
  g_info.hardwareVoices = m_hardware;
  // ProbeEax needs one more hardware voice; CountTestVoices has freed its own by now.
  g_info.eaxSupport = m_hardware && g_info.eaxAllowed && ProbeEax();
  Shutdown();
  return true;
}

int ZSynthDS::CountTestVoices(int most) {
  // The voices are held until the count ends, since one freed at once could be made again and
  // counted twice. With room for 30, the 31st Create fails and the result is 30.
  std::vector<std::unique_ptr<ZSoundBufferDS>> made;
  {
    struct CountingScope {
      bool& flag;
      explicit CountingScope(bool& counting) : flag(counting) { flag = true; }
      ~CountingScope() { flag = false; }
    } counting(m_countingVoices);
    while (int(made.size()) < most) {
      auto voice = std::make_unique<ZSoundBufferDS>(this);
      if (!voice->Create(&TestHeader, SYNTHVOICE_3D)) break;
      made.push_back(std::move(voice));
    }
  }
  for (auto& voice : made) voice->Free();
  return int(made.size());
}

bool ZSynthDS::ProbeEax() {
  ZSoundBufferDS voice(this);
  if (!voice.Create(&TestHeader, SYNTHVOICE_3D)) return false;
  bool supported = false;
  {
    // The inner block makes the source let go of the property set before the voice's buffer is
    // released.
    ZEaxSource source;
    if (source.Attach(voice.GetDeviceBuffer(), false)) supported = source.CheckEax3();
  }
  voice.Free();
  return supported;
}
