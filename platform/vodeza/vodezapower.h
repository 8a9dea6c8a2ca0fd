// The VodezaPower 3D sound kit as the program sees it: abstract objects (the main object, its
// buffers and its listener) and the C entry points of the kit library
// (libVodezaPowerImplementation.so), which the program loads at run time. The kit mixes its
// buffers in software into one audio device, 44,100 Hz stereo.
//
// Buffer and listener settings wait until that object's Commit or the main object's Flush; play,
// stop and play positions act at once. Pan is in hundredths of a decibel taken off the other side
// (-10000 .. 10000), volume linear 0 .. 1, distances and positions in the kit's units, cone angles
// in degrees with a linear level outside.
//
// Threads: create and release on one thread; a main object's buffers and listener are used by one
// thread at a time; the kit mixes on its own.
#pragma once

#include <cstdint>

// The versions of this header; the kit answers its own and the program refuses another.
constexpr int VodezaPowerHeaderInterfaceVersion = 3;
constexpr int VodezaPowerHeaderLevelVersion = 1;

// The last values a buffer was given (committed or not), and how often it was committed.
struct VPBufferState {
  float position[3];
  float minDistance;
  float maxDistance;
  float pan;
  float volume;
  float frequency;
  int commits;
};

class VPBuffer {
 public:
  // The buffer's bytes (its length as made); write the part not playing.
  virtual uint8_t* Data() = 0;
  // Bytes from the start to the play position.
  virtual uint32_t GetPlayPosition() = 0;
  virtual void SetPlayPosition(uint32_t bytes) = 0;
  virtual void Play(bool looping) = 0;
  virtual void Stop() = 0;
  // Frees the buffer; it is not used again.
  virtual void Release() = 0;
  // The settings made since the last commit take effect.
  virtual void Commit() = 0;
  virtual void SetPosition(float x, float y, float z) = 0;
  virtual void SetOrientation(float x, float y, float z, float upX, float upY, float upZ) = 0;
  virtual void SetDistances(float minimum, float maximum, float rolloff) = 0;
  virtual void SetCone(float insideAngle, float outsideAngle, float outsideLevel) = 0;
  virtual void SetVelocity(float x, float y, float z) = 0;
  virtual void SetPan(float pan) = 0;
  virtual void SetVolume(float volume) = 0;
  virtual void SetFrequency(float hertz) = 0;
  virtual VPBufferState GetState() = 0;

 protected:
  ~VPBuffer() = default;
};

class VPListener {
 public:
  virtual void SetPosition(float x, float y, float z) = 0;
  virtual void SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                              float topZ) = 0;
  virtual void Commit() = 0;
  // How often the listener was committed (by Commit or a flush).
  virtual int GetCommitCount() = 0;

 protected:
  ~VPListener() = default;
};

class VPMain {
 public:
  // Switches of the kit (any value; kept).
  virtual void SetSwitch(int which, int value) = 0;
  // Readies the kit after its switches; false when it cannot be.
  virtual bool Initialise() = 0;
  // A new silent buffer of the length, rate, sample bits (8 or 16) and channels (1, 2 or 6);
  // null when it cannot be made.
  virtual VPBuffer* CreateBuffer3D(uint32_t bytes, uint32_t rate, uint32_t bits, uint32_t channels) = 0;
  virtual VPBuffer* CreateBuffer2D(uint32_t bytes, uint32_t rate, uint32_t bits, uint32_t channels) = 0;
  virtual VPListener* GetListener() = 0;
  // Commits every buffer and the listener.
  virtual void Flush() = 0;
  virtual int GetFlushCount() = 0;
  // Mixes frames of stereo 16-bit output (kits made with manual output).
  virtual void Render(int16_t* out, int frames) = 0;

 protected:
  ~VPMain() = default;
};

extern "C" {
// A main object (1, 2, 3, 6.0, the window, true, null, null from the program); null, with the
// last error set, when the kit cannot start (no audio device, or a failure asked for).
VPMain* VodezaPowerCreate(int major, int minor, int build, float level, void* window, bool device,
                          void* reserved1, void* reserved2);
// Shuts the main object down at once (buffers it still has go with it).
void VodezaPowerRelease(VPMain* main);
int VodezaPowerLastErrorCode();
// The last error's text (valid until the next call of the kit).
const char* VodezaPowerLastErrorText();
int VodezaPowerInterfaceVersion();
int VodezaPowerLevelVersion();
// For tests: creates fail with the code and text from now on (code 0: they no longer fail); main
// objects made from now on render only when asked (manual) or through the audio device.
void VodezaPowerFailCreate(int code, const char* text);
void VodezaPowerSetManualOutput(bool manual);
}

using VodezaPowerCreateFunction = decltype(&VodezaPowerCreate);
using VodezaPowerReleaseFunction = decltype(&VodezaPowerRelease);
using VodezaPowerErrorCodeFunction = decltype(&VodezaPowerLastErrorCode);
using VodezaPowerErrorTextFunction = decltype(&VodezaPowerLastErrorText);
using VodezaPowerVersionFunction = decltype(&VodezaPowerInterfaceVersion);
using VodezaPowerFailCreateFunction = decltype(&VodezaPowerFailCreate);
using VodezaPowerSetManualOutputFunction = decltype(&VodezaPowerSetManualOutput);
