/*
 * Brings the kit up and down for the synth and passes the listener on to it. InitDriver asks the
 * client for the main object, which the client owns and m_main merely points to; Shutdown releases
 * it and clears that pointer. Voices and listener reach the kit through GetKit, which is null
 * outside that span, and read their commit switches from the shared g_info.
 */
#include "engine/audio/synth/_wintel/vodezapower/zsynthdp.h"

#include <cstdio>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/audio/synth/_wintel/vodezapower/zsoundbufferdp.h"
#include "engine/system/zsyscom.h"

namespace {

// Fifteen (every switch) until the sound module sets them from Dp_Flush.
SynthInfo g_info = [] {
  SynthInfo info{};
  info.hardwareVoices = 15;
  return info;
}();

const bool g_registered = [] {
  SetSynthFactory(SYNTHDRIVER_VODEZAPOWER, MakeSynthDP);
  return true;
}();

}  // namespace

ZSynthWintel* MakeSynthDP() { return new ZSynthDP(); }

SynthInfo* ZSynthDP::GetInfo() { return &g_info; }

ZSoundBuffer* ZSynthDP::CreateVoice() { return new ZSoundBufferDP(this); }

bool ZSynthDP::CreateListener() {
  SetListener(new ZSynthListenerDP(this));
  return true;
}

void ZSynthDP::LogKitError() {
  // The client keeps its error after unloading the library, so this still works once Create has
  // failed.
  SysCom->SetSource(ZSRC)->Printf("Code %d: %s", m_client.LastErrorCode(), m_client.LastErrorText());
}

bool ZSynthDP::InitDriver() {
  m_main = m_client.Create(1, 2, 3, 6.0f, GetWindowHandle(), true);
  if (!m_main) {
    LogKitError();
    return false;
  }
  m_main->SetSwitch(0, 1);
  m_main->SetSwitch(1, 1);
  if (m_main->Initialise()) return true;
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZSynthDP - the kit could not be initialised");
  // The main object already exists at this point, so it has to be released before reporting
  // failure.
  Shutdown();
  return false;
}

void ZSynthDP::Shutdown() {
  m_client.Release();
  m_main = nullptr;
}

void ZSynthDP::Close() {
  ZSynthWintel::Close();
  Shutdown();
}

bool ZSynthDP::Probe() {
  // The names are filled in before the kit is tried, so they stand even when Probe returns false.
  snprintf(g_info.id, sizeof g_info.id, "%s", "VodezaPower");
  snprintf(g_info.displayName, sizeof g_info.displayName, "%s", "AM:3D VodezaPower");
  if (!InitDriver()) return false;
  g_info.eaxSupport = 0;
  // A fixed figure; unlike the OpenAL driver's probe, this makes no test voices.
  g_info.voices3D = Voices3D;
  Shutdown();
  return true;
}

void ZSynthListenerDP::Update(const SynthCmdUpdateListener& record) {
  ZSynthListener::Update(record);
  VPMain* kit = m_synth->GetKit();
  if (!kit) return;
  VPListener* listener = kit->GetListener();
  const float* r = record.orientation;
  listener->SetPosition(record.position[0] * 0.01f, record.position[1] * 0.01f, record.position[2] * 0.01f);
  listener->SetOrientation(r[0], r[1], r[2], r[3], r[4], r[5]);
  u8 switches = m_synth->GetFlushSwitches();
  // The listener's commit comes before the kit's flush when both switches are set, as with the
  // initial 15; a value of 8 gives the commit alone.
  if (switches & DPFLUSH_LISTENERCOMMIT) listener->Commit();
  if (switches & DPFLUSH_LISTENERFLUSH) kit->Flush();
}
