/*
 * Runs the synth on OpenAL, from registering its factory at start-up to closing the device.
 * InitDriver loads the library, opens the default device and makes a context current; CloseOpenAL
 * undoes this for a failed InitDriver, Probe, Close and the destructor alike, with m_device
 * telling it whether there is anything to close. The listener sends its place to OpenAL and then
 * its reverb to EAX. AL calls act on the current context, so they need a successful InitDriver
 * first.
 */
#include "engine/audio/synth/_wintel/openal/zsynthopenal.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/audio/synth/_wintel/openal/zopenallibrary.h"
#include "engine/audio/synth/_wintel/openal/zsoundbufferopenal.h"
#include "engine/audio/synth/_wintel/zeaxproperties.h"
#include "engine/system/zsyscom.h"
#include "platform/dsound/pdsound.h"

namespace {

// The 22,050 Hz mono 16-bit 3D wave the probe makes its test voices of.
constexpr WaveHeader TestHeader = {0, 0, WAVECODING_PCM, 22050, 16, 32, 32, 1, 1, 16, 0, 0};
constexpr ALenum InverseDistanceClamped = 0xD002;

SynthInfo g_info = {};

const bool g_registered = [] {
  SetSynthFactory(SYNTHDRIVER_OPENAL, MakeSynthOpenAL);
  return true;
}();

}  // namespace

ZSynthWintel* MakeSynthOpenAL() { return new ZSynthOpenAL(); }

// alGetError hands back the stored error and clears it, so this belongs straight after the step it
// names; called later, it could blame that step for an earlier failure. Before alGetError is
// loaded it returns false, just as for no error.
bool ReportALError(const char* step) {
  const OpenALFunctions& al = OpenAL();
  if (!al.alGetError) return false;
  ALenum error = al.alGetError();
  if (error == AL_NO_ERROR) return false;
  const ALchar* text = al.alGetString(error);
  SysCom->SetSource(ZSRC)->Printf("%s %s", step, text ? text : "");
  return true;
}

// A straight line from 0 upwards and its reciprocal below: 1200 gives 2.0, 600 gives 1.5 and -1200
// gives 1 / 2 = 0.5. The division keeps the factor above 0 for low pitches, where 1 + pitch / 1200
// would reach 0 at -1200.
float OpenALPitchFactor(s32 pitch) {
  return pitch >= 0 ? 1.0f + float(pitch) / 1200.0f : 1.0f / (1.0f - float(pitch) / 1200.0f);
}

ZSynthOpenAL::~ZSynthOpenAL() { CloseOpenAL(); }

SynthInfo* ZSynthOpenAL::GetInfo() { return &g_info; }

ZSoundBuffer* ZSynthOpenAL::CreateVoice() { return new ZSoundBufferOpenAL(this); }

bool ZSynthOpenAL::CreateListener() {
  SetListener(new ZSynthListenerOpenAL(this));
  return true;
}

bool ZSynthOpenAL::InitDriver() {
  if (!LoadOpenAL()) return false;
  const OpenALFunctions& al = OpenAL();
  ALCdevice* device = al.alcOpenDevice(nullptr);
  if (!device) {
    printf("Failed to Initialize Open AL\n");
    // CloseOpenAL would return at once here, m_device still being null, so the library is unloaded
    // directly.
    UnloadOpenAL();
    return false;
  }
  // Stored before the context is made, because the failure paths below leave closing the device to
  // CloseOpenAL, which does nothing without m_device.
  m_device = device;
  ALCcontext* context = al.alcCreateContext(device, nullptr);
  m_context = context;
  if (!context || al.alcGetError(device) != ALC_NO_ERROR) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZSynthOpenAL - unable to create a context");
    CloseOpenAL();
    return false;
  }
  if (!al.alcMakeContextCurrent(context) || al.alcGetError(device) != ALC_NO_ERROR) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZSynthOpenAL - unable to make the context current");
    CloseOpenAL();
    return false;
  }
  m_eax = OpenALHasEax() && LoadOpenALEax();
  // The distance model is state of the current context, so it can only be set after
  // alcMakeContextCurrent.
  al.alDistanceModel(InverseDistanceClamped);
  ReportALError("alDistanceModel :");
  return true;
}

void ZSynthOpenAL::CloseOpenAL() {
  // Only the synth that opened the device closes the process-wide library.
  if (!m_device) return;
  const OpenALFunctions& al = OpenAL();
  {
    ALCcontext* current = al.alcGetCurrentContext();
    ALCdevice* device = current ? al.alcGetContextsDevice(current) : static_cast<ALCdevice*>(m_device);
    // A context has to stop being current before it can be destroyed. If InitDriver failed before
    // making one current, the fallbacks to m_device and m_context still release what was opened.
    al.alcMakeContextCurrent(nullptr);
    if (current) al.alcDestroyContext(current);
    if (m_context && m_context != current) al.alcDestroyContext(static_cast<ALCcontext*>(m_context));
    if (device) al.alcCloseDevice(device);
  }
  m_context = nullptr;
  m_device = nullptr;
  m_eax = false;
  UnloadOpenAL();
}

void ZSynthOpenAL::Close() {
  ZSynthWintel::Close();
  CloseOpenAL();
}

bool ZSynthOpenAL::Probe() {
  snprintf(g_info.id, sizeof g_info.id, "%s", "OpenAL");
  snprintf(g_info.displayName, sizeof g_info.displayName, "%s", "OpenAL");
  if (!InitDriver()) return false;
  g_info.eaxSupport = m_eax;
  std::vector<std::unique_ptr<ZSoundBufferOpenAL>> made;
  // The voices are held together, since freeing each before making the next would not show how
  // many can exist at once. If the 33rd Create fails, voices3D becomes 32; the count stops at
  // MaxTestVoices.
  while (int(made.size()) < MaxTestVoices) {
    auto voice = std::make_unique<ZSoundBufferOpenAL>(this);
    if (!voice->Create(&TestHeader, SYNTHVOICE_3D)) break;
    made.push_back(std::move(voice));
  }
  g_info.voices3D = s32(made.size());
  // The voices give up their sources and buffers while the context still exists, hence before
  // CloseOpenAL.
  for (auto& voice : made) voice->Free();
  made.clear();
  CloseOpenAL();
  return true;
}

// Listener ------------------------------------------------------------------------------------------

void ZSynthListenerOpenAL::Update(const SynthCmdUpdateListener& record) {
  const OpenALFunctions& al = OpenAL();
  if (al.alListenerfv) {
    const float* r = record.orientation;
    ALfloat position[3] = {record.position[0] * 0.01f, record.position[1] * 0.01f,
                           record.position[2] * 0.01f};
    // Facing and up, the up row turned over: the engine's space is left-handed, OpenAL's right-handed.
    ALfloat orientation[6] = {r[0], r[1], r[2], -r[3], -r[4], -r[5]};
    ALfloat velocity[3] = {0.0f, 0.0f, 0.0f};
    // Each property is sent only if the one before raised no error; the base update and the reverb
    // below run either way.
    al.alListenerfv(AL_POSITION, position);
    if (!ReportALError("alListenerfv POSITION : ")) {
      al.alListenerfv(AL_ORIENTATION, orientation);
      if (!ReportALError("alListenerfv ORIENTATION : ")) {
        al.alListenerfv(AL_VELOCITY, velocity);
        ReportALError("alListenerfv VELOCITY : ");
      }
    }
  }
  ZSynthListener::Update(record);
  UpdateReverb();
}

void ZSynthListenerOpenAL::UpdateReverb() {
  const OpenALFunctions& al = OpenAL();
  Eax3ListenerProperties listener{};
  if (!ChainZeroReverb(*m_synth, EaxMountainsListener(), &listener) || !al.eaxSet || !al.eaxGet) return;
  listener.tail.flags = 0x3f;
  // Deferred, so the new settings wait for the empty set below, which commits them together.
  al.eaxSet(&DSPROPSETID_EAX30_ListenerProperties, EAXPROPERTY_ALLPARAMETERS | EaxDeferred, 0, &listener,
            sizeof listener);
  al.eaxSet(&DSPROPSETID_EAX30_ListenerProperties, EAXPROPERTY_NONE, 0, nullptr, 0);
}
