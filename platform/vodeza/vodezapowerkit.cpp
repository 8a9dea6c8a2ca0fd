// The kit library: main objects on the software mixer of the sound device stand-in, each with its
// own audio device (or rendering when asked, for tests). Buffer and listener settings are kept as
// pending values and pushed to the mixer at a commit or flush.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dsound/pmixer.h"
#include "platform/dsound/psdlaudioout.h"
#include "platform/vodeza/vodezapower.h"

// Gives a function an unmangled C name and keeps it visible in the shared library, so that it can
// be looked up by name at run time.
#define VP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int ErrorNoDevice = 6;

// One record for the whole library, not for each main object. The mutex guards all the other
// fields.
struct KitState {
  std::mutex mutex;
  int errorCode = 0;
  std::string errorText;
  int failCode = 0;
  std::string failText;
  bool manualOutput = false;
};

KitState& Kit() {
  // Built on first use, which C++ makes safe when several threads arrive together.
  static KitState state;
  return state;
}

void SetError(int code, const std::string& text) {
  std::lock_guard<std::mutex> lock(Kit().mutex);
  Kit().errorCode = code;
  Kit().errorText = text;
}

// Hundredths of a decibel as a gain (0 at -10000 and below).
float Gain(float millibels) {
  // Written as a negated test so that a NaN also gives silence.
  if (!(millibels > -10000.0f)) return 0.0f;
  // 2000 units are a factor of ten in amplitude: -2000 gives 0.1 and -600 about 0.5. Values above
  // 0 are cut to 0, so the gain never exceeds 1.
  return std::pow(10.0f, std::min(millibels, 0.0f) / 2000.0f);
}

class KitMain;

// A buffer around one mixer voice. The setters only store: m_state holds what GetState reports,
// while m_placement holds the cone, orientation and velocity, which have no place in that record.
// Apply is the one step that hands them to the mixer.
class KitBuffer final : public VPBuffer {
 public:
  KitBuffer(KitMain* owner, PMixer* mixer, PMixer::Voice* voice, bool threeD)
      : m_owner(owner), m_mixer(mixer), m_voice(voice), m_threeD(threeD) {
    // The rest of m_state starts at zero, so these defaults are needed: a volume of 0 would be
    // silent, and a frequency of 0 would be raised by Apply to just 1 Hz.
    m_state.minDistance = 1.0f;
    m_state.maxDistance = 1e9f;
    m_state.volume = 1.0f;
    m_state.frequency = float(mixer->Format(voice).rate);
  }
  // Needs the mixer still alive, so a buffer must end before its main object's mixer does.
  ~KitBuffer() { m_mixer->DestroyVoice(m_voice); }

  uint8_t* Data() override { return m_mixer->Data(m_voice); }
  uint32_t GetPlayPosition() override { return m_mixer->GetPosition(m_voice); }
  void SetPlayPosition(uint32_t bytes) override { m_mixer->SetPosition(m_voice, bytes); }
  void Play(bool looping) override {
    m_mixer->Unlock();  // what was written so far is heard
    m_mixer->Play(m_voice, looping);
  }
  void Stop() override { m_mixer->Stop(m_voice); }
  void Release() override;
  void Commit() override {
    // Counted here and not in Apply, so the first Apply made by the main object leaves a new
    // buffer at 0 commits.
    ++m_state.commits;
    Apply();
  }
  // Pushes the pending values to the mixer.
  void Apply() {
    // The limits apply to what the mixer gets; m_state keeps the value as given, and GetState
    // returns it unclamped.
    m_mixer->SetVolume(m_voice, std::clamp(m_state.volume, 0.0f, 1.0f));
    m_mixer->SetFrequency(m_voice, int(std::lrint(std::clamp(m_state.frequency, 1.0f, 1e6f))));
    float pan = std::clamp(m_state.pan, -10000.0f, 10000.0f);
    // One gain is lowered and the other stays at 1: a pan of 2000 gives 0.1 and 1, a pan of -2000
    // gives 1 and 0.1.
    m_mixer->SetPan(m_voice, pan > 0.0f ? Gain(-pan) : 1.0f, pan < 0.0f ? Gain(pan) : 1.0f);
    // Position, distances, cone and velocity reach the mixer for 3D voices only.
    if (!m_threeD) return;
    m_placement.position = PVec3{m_state.position[0], m_state.position[1], m_state.position[2]};
    m_placement.minDistance = m_state.minDistance;
    m_placement.maxDistance = m_state.maxDistance;
    m_mixer->Set3D(m_voice, m_placement, false);
  }
  void SetPosition(float x, float y, float z) override {
    m_state.position[0] = x;
    m_state.position[1] = y;
    m_state.position[2] = z;
  }
  void SetOrientation(float x, float y, float z, float, float, float) override {
    m_placement.coneOrientation = PVec3{x, y, z};
  }
  void SetDistances(float minimum, float maximum, float) override {
    m_state.minDistance = minimum;
    m_state.maxDistance = maximum;
  }
  void SetCone(float insideAngle, float outsideAngle, float outsideLevel) override {
    m_placement.coneInside = insideAngle;
    m_placement.coneOutside = outsideAngle;
    m_placement.coneOutsideGain = outsideLevel;
  }
  void SetVelocity(float x, float y, float z) override { m_placement.velocity = PVec3{x, y, z}; }
  void SetPan(float pan) override { m_state.pan = pan; }
  void SetVolume(float volume) override { m_state.volume = volume; }
  void SetFrequency(float hertz) override { m_state.frequency = hertz; }
  // Returns a copy, so later setter calls do not change a state already taken.
  VPBufferState GetState() override { return m_state; }

 private:
  // The owner and mixer are borrowed pointers, valid while the main object lives.
  KitMain* m_owner;
  PMixer* m_mixer;
  PMixer::Voice* m_voice;
  bool m_threeD;
  PMixer3D m_placement;
  VPBufferState m_state{};
};

class KitListener final : public VPListener {
 public:
  explicit KitListener(PMixer* mixer) : m_mixer(mixer) {}
  void SetPosition(float x, float y, float z) override { m_pending.position = PVec3{x, y, z}; }
  void SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz) override {
    m_pending.front = PVec3{fx, fy, fz};
    m_pending.top = PVec3{tx, ty, tz};
  }
  void Commit() override {
    ++m_commits;
    // The whole record is sent each time, so values not set since the last commit go out again
    // unchanged.
    m_mixer->SetListener(m_pending);
  }
  int GetCommitCount() override { return m_commits; }

 private:
  PMixer* m_mixer;
  PMixerListener m_pending;
  int m_commits = 0;
};

// Owns the mixer, the audio device, the listener and the buffers not yet released. Buffers and
// listener point back into it.
class KitMain final : public VPMain {
 public:
  KitMain() : m_listener(&m_mixer) {}
  ~KitMain() {
    m_output.reset();  // the device's callback ends first
    // Deleted directly, because Release would call Forget and change the list while this loop
    // walks it.
    for (KitBuffer* buffer : m_buffers) delete buffer;
  }
  bool OpenOutput(bool manual) {
    // With manual output no device is opened and m_output stays null; sound is then mixed only
    // through Render.
    if (manual) return true;
    m_output = PSdlAudioOut::Open(&m_mixer);
    if (m_output) m_output->SetRunning(true);
    return m_output != nullptr;
  }

  void SetSwitch(int which, int value) override {
    // Numbers outside 0 to 7 are ignored, which keeps the write inside the array.
    if (which >= 0 && which < 8) m_switches[which] = value;
  }
  bool Initialise() override { return true; }
  VPBuffer* CreateBuffer3D(uint32_t bytes, uint32_t rate, uint32_t bits, uint32_t channels) override {
    return Make(bytes, rate, bits, channels, true);
  }
  VPBuffer* CreateBuffer2D(uint32_t bytes, uint32_t rate, uint32_t bits, uint32_t channels) override {
    return Make(bytes, rate, bits, channels, false);
  }
  VPListener* GetListener() override { return &m_listener; }
  void Flush() override {
    ++m_flushes;
    // Commit rather than Apply, so a flush also raises each buffer's commit count.
    for (KitBuffer* buffer : m_buffers) buffer->Commit();
    m_listener.Commit();
  }
  int GetFlushCount() override { return m_flushes; }
  void Render(int16_t* out, int frames) override { m_mixer.Render(out, frames); }

  void Forget(KitBuffer* buffer) {
    // Removes the pointer from the list without freeing the buffer; a pointer not in the list
    // changes nothing.
    m_buffers.erase(std::remove(m_buffers.begin(), m_buffers.end(), buffer), m_buffers.end());
  }

 private:
  VPBuffer* Make(uint32_t bytes, uint32_t rate, uint32_t bits, uint32_t channels, bool threeD) {
    PMixerFormat format{int(channels), int(bits), int(rate)};
    PMixer::Voice* voice = m_mixer.CreateVoice(format, bytes, threeD);
    if (!voice) return nullptr;
    auto* buffer = new KitBuffer(this, &m_mixer, voice, threeD);
    // Gives the new voice the buffer's starting values before the caller can play it.
    buffer->Apply();
    m_buffers.push_back(buffer);
    return buffer;
  }

  // Declared first and so destroyed last, after the output and the listener that hold its address.
  PMixer m_mixer;
  std::unique_ptr<PSdlAudioOut> m_output;
  KitListener m_listener;
  std::vector<KitBuffer*> m_buffers;
  int m_switches[8] = {};
  int m_flushes = 0;
};

void KitBuffer::Release() {
  // The buffer must leave the list before it is freed, or a later Flush or the main object's
  // destructor would use a dead pointer.
  m_owner->Forget(this);
  delete this;
}

}  // namespace

VP_EXPORT VPMain* VodezaPowerCreate(int, int, int, float, void*, bool, void*, void*) {
  bool manual;
  {
    // The lock covers only this block. SetError below takes the same mutex, which is not
    // recursive, so holding it longer would deadlock.
    std::lock_guard<std::mutex> lock(Kit().mutex);
    if (Kit().failCode != 0) {
      Kit().errorCode = Kit().failCode;
      Kit().errorText = Kit().failText;
      return nullptr;
    }
    manual = Kit().manualOutput;
  }
  auto main = std::make_unique<KitMain>();
  if (!main->OpenOutput(manual)) {
    // The unfinished main object is freed by its unique_ptr on this return.
    SetError(ErrorNoDevice, "No audio device could be opened.");
    return nullptr;
  }
  // A successful create wipes the error of an earlier one.
  SetError(0, "");
  return main.release();
}

// VPMain's destructor is protected and not virtual, so the pointer is cast to the real class
// before deletion. Null does nothing.
VP_EXPORT void VodezaPowerRelease(VPMain* main) { delete static_cast<KitMain*>(main); }

VP_EXPORT int VodezaPowerLastErrorCode() {
  std::lock_guard<std::mutex> lock(Kit().mutex);
  return Kit().errorCode;
}

VP_EXPORT const char* VodezaPowerLastErrorText() {
  std::lock_guard<std::mutex> lock(Kit().mutex);
  return Kit().errorText.c_str();
}

VP_EXPORT int VodezaPowerInterfaceVersion() { return VodezaPowerHeaderInterfaceVersion; }

VP_EXPORT int VodezaPowerLevelVersion() { return VodezaPowerHeaderLevelVersion; }

VP_EXPORT void VodezaPowerFailCreate(int code, const char* text) {
  std::lock_guard<std::mutex> lock(Kit().mutex);
  Kit().failCode = code;
  // A std::string cannot be assigned from a null pointer, so null becomes the empty text.
  Kit().failText = text ? text : "";
}

VP_EXPORT void VodezaPowerSetManualOutput(bool manual) {
  std::lock_guard<std::mutex> lock(Kit().mutex);
  Kit().manualOutput = manual;
}
