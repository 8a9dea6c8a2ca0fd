// The sound device stand-in on its own, rendering by hand: deferred 3D values wait for the commit,
// EAX occlusion takes the highs more than the lows, the listener's room leaves a reverb tail, and
// buffers made and released while the mixer renders on another thread.
#include "platform/dsound/pdsound.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/audio/synth/_wintel/zeaxproperties.h"
#include "tests/audio/drivertestsupport.h"

namespace {

// Holds one device, its primary buffer and the listener for each test, and pulls the output
// through Render. Interfaces obtained by the helpers go into m_objects and are released by the
// destructor; one that a test queries itself is the test's to release.
class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest() : m_saved(PDSoundSettings()) {
    // Set before the device is created, so it is already in force when the device starts. The
    // settings are global, which is why the destructor puts the old ones back.
    PDSoundSettings().manualOutput = true;
    EXPECT_EQ(PEaxDirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
    PDSBufferDesc primaryDesc{DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, nullptr};
    EXPECT_EQ(device->CreateSoundBuffer(&primaryDesc, &primary, nullptr), DS_OK);
    void* found = nullptr;
    // The listener is an interface of the primary buffer, which must have been made with
    // DSBCAPS_CTRL3D to offer it.
    EXPECT_EQ(primary->QueryInterface(IID_PDirectSound3DListener, &found), DS_OK);
    listener = static_cast<PDirectSound3DListener*>(found);
  }
  ~DeviceTest() override {
    for (PDSUnknown* object : m_objects) object->Release();
    listener->Release();
    primary->Release();
    device->Release();
    PDSoundSettings() = m_saved;
  }

  // A looping mono 44,100 Hz 3D hardware voice of a sine, 1 m ahead of the listener, playing.
  PDirectSoundBuffer* Voice(double hertz) {
    // One second of sound: 44,100 frames of 2 bytes are the 88,200 bytes of the rate, the buffer
    // and the lock. A tone of a whole number of hertz ends on a full cycle and so loops without a
    // jump.
    PWaveFormat format{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16};
    PDSBufferDesc desc{DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE | DSBCAPS_CTRLVOLUME, 88200, &format};
    PDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(device->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    void* data = nullptr;
    u32 bytes = 0;
    EXPECT_EQ(buffer->Lock(0, 88200, &data, &bytes, nullptr, nullptr, 0), DS_OK);
    auto* samples = static_cast<s16*>(data);
    for (u32 i = 0; i < bytes / 2; ++i)
      samples[i] = s16(16000.0 * std::sin(2.0 * M_PI * hertz * i / 44100.0));
    buffer->Unlock(data, bytes, nullptr, 0);
    void* threeD = nullptr;
    EXPECT_EQ(buffer->QueryInterface(IID_PDirectSound3DBuffer, &threeD), DS_OK);
    // Cones of 360 degrees leave the voice without a direction, and 1 m is its minimum distance,
    // so it plays unattenuated.
    PDS3DBufferParams params{{0, 0, 1}, {}, 360, 360, {0, 0, 1}, 0, 1.0f, 100.0f, DS3DMODE_NORMAL};
    static_cast<PDirectSound3DBuffer*>(threeD)->SetAllParameters(&params, DS3D_IMMEDIATE);
    m_objects.push_back(static_cast<PDirectSound3DBuffer*>(threeD));
    m_objects.push_back(buffer);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    return buffer;
  }
  PKsPropertySet* PropertySet(PDirectSoundBuffer* buffer) {
    void* found = nullptr;
    EXPECT_EQ(buffer->QueryInterface(IID_IKsPropertySet, &found), DS_OK);
    m_objects.push_back(static_cast<PKsPropertySet*>(found));
    return static_cast<PKsPropertySet*>(found);
  }
  std::vector<s16> Render(int frames) {
    std::vector<s16> out(size_t(frames) * 2);
    device->Render(out.data(), frames);
    return out;
  }

  PDirectSound8* device = nullptr;
  PDirectSoundBuffer* primary = nullptr;
  PDirectSound3DListener* listener = nullptr;

 private:
  PDSoundOptions m_saved;
  std::vector<PDSUnknown*> m_objects;
};

TEST_F(DeviceTest, Deferred3DValuesWaitForTheCommit) {
  PDirectSoundBuffer* buffer = Voice(441.0);
  void* found = nullptr;
  // A second reference to the interface Voice already keeps, hence the Release at the end of the
  // test.
  buffer->QueryInterface(IID_PDirectSound3DBuffer, &found);
  auto* threeD = static_cast<PDirectSound3DBuffer*>(found);
  std::vector<s16> near = Render(4410);
  // Four times the minimum distance quarters the amplitude: 20 * log10(1/4) = -12.04 dB.
  PDS3DBufferParams far{{0, 0, 4}, {}, 360, 360, {0, 0, 1}, 0, 1.0f, 100.0f, DS3DMODE_NORMAL};
  threeD->SetAllParameters(&far, DS3D_DEFERRED);
  EXPECT_NEAR(DecibelsOf(Render(4410), near), 0.0, 0.1);
  listener->CommitDeferredSettings();
  EXPECT_NEAR(DecibelsOf(Render(4410), near), -12.04, 0.1);
  threeD->Release();
}

TEST_F(DeviceTest, EaxOcclusionTakesTheHighsMoreThanTheLows) {
  std::vector<double> losses;
  for (double hertz : {110.0, 4410.0}) {
    PDirectSoundBuffer* buffer = Voice(hertz);
    // 8,820 frames hold 22 whole cycles at 110 Hz and 882 at 4,410 Hz, so the RMS does not depend
    // on the phase at which a measurement starts.
    std::vector<s16> open = Render(8820);
    Eax3BufferProperties record = EaxSourceDefaults();
    // Hundredths of a decibel: -45 dB for the highs, and through the ratio a quarter of that,
    // -11.25 dB, for the lows.
    record.occlusion = -4500;
    record.occlusionLFRatio = 0.25f;
    PropertySet(buffer)->Set(DSPROPSETID_EAX30_BufferProperties, EAXPROPERTY_ALLPARAMETERS | EaxDeferred,
                             nullptr, 0, &record, sizeof record);
    listener->CommitDeferredSettings();
    // Rendered and dropped, to keep the changeover to the new filter out of the measurement.
    Render(1024);
    losses.push_back(DecibelsOf(Render(8820), open));
    buffer->Stop();
  }
  EXPECT_LT(losses[0], -5.0);              // the lows lose at least their share
  EXPECT_LT(losses[1], losses[0] - 10.0);  // the highs far more
}

TEST_F(DeviceTest, TheListenersRoomLeavesAReverbTail) {
  // Room levels in hundredths of a decibel: 0 is full level, -10000 the bottom of the range, where
  // the tail must be exactly zero and not merely faint.
  for (s32 room : {0, -10000}) {
    PDirectSoundBuffer* buffer = Voice(441.0);
    Eax3ListenerProperties properties = EaxGenericListener();
    properties.early.room = room;
    // The listener's properties are set through a voice's property set. Without EaxDeferred they
    // need no commit.
    PropertySet(buffer)->Set(DSPROPSETID_EAX30_ListenerProperties, EAXPROPERTY_ALLPARAMETERS, nullptr, 0,
                             &properties, sizeof properties);
    Render(4410);
    // The dry voice ends here, so the next render can hold nothing but reverb.
    buffer->Stop();
    std::vector<s16> tail = Render(4410);
    if (room == 0) {
      EXPECT_GT(Rms(tail), 100.0);
    } else {
      EXPECT_EQ(Rms(tail), 0.0);
    }
    Render(44100);  // the tail of the first dies away
  }
}

// Nothing is expected of the sound itself: the test passes when creation succeeds each time and
// neither thread crashes or hangs.
TEST_F(DeviceTest, BuffersComeAndGoWhileTheMixerRenders) {
  std::atomic<bool> running{true};
  std::thread renderer([&] {
    std::vector<s16> out(2048);
    while (running) device->Render(out.data(), 1024);
  });
  PWaveFormat format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16};
  PDSBufferDesc desc{DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN, 4096, &format};
  for (int i = 0; i < 300; ++i) {
    PDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(device->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    buffer->SetPan(i % 2 ? 3000 : -3000);
    // Drops the sole reference while the buffer is still playing, so the mixer may be reading it
    // on the other thread at that moment.
    buffer->Release();
  }
  running = false;
  // Joined before the fixture's destructor releases the device that the thread renders from.
  renderer.join();
}

// NaN compares false with every bound, so a plain clamp could let it through; it becomes the
// field's default instead (7.5 and 5000 here). Infinity does have an order and ends at the upper
// limit, 0.25.
TEST(EaxClamp, BankValuesAreHeldToTheirRangesAndNaNBecomesTheDefault) {
  SynthReverbRecord record{};
  record.early.environment = 500;
  record.early.environmentSize = NAN;
  record.early.room = 5000;
  record.early.decayTime = 1e9f;
  record.early.reflectionsDelay = -3.0f;
  record.reverb = -20000;
  record.tail.hfReference = NAN;
  record.tail.echoTime = INFINITY;
  Eax3ListenerProperties listener = EaxListenerFromReverb(record);
  EXPECT_TRUE(IsValidEaxListener(listener));
  EXPECT_EQ(listener.early.environment, 26u);
  EXPECT_EQ(listener.early.environmentSize, 7.5f);
  EXPECT_EQ(listener.early.room, 0);
  EXPECT_EQ(listener.early.decayTime, 20.0f);
  EXPECT_EQ(listener.early.reflectionsDelay, 0.0f);
  EXPECT_EQ(listener.reverb, -10000);
  EXPECT_EQ(listener.tail.hfReference, 5000.0f);
  EXPECT_EQ(listener.tail.echoTime, 0.25f);
}

}  // namespace
