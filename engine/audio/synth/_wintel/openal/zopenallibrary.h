// The OpenAL library of the OpenAL driver, loaded at run time ("libopenal.so.1") and reached
// through one process-wide table of its entry points, looked up by name. A library that lacks any
// of them (alHint aside) is not loaded: the load fails naming the first one missing, so nothing ever calls
// through a null entry. The EAX functions "EAXSet" and "EAXGet" are looked up when the library
// says it has EAX; tests may stand in their own.
//
// Threads: load and unload on the main thread while no sound thread runs.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include "engine/zstdlib/ztypes.h"

struct PGuid;
using EaxSetFunction = ALenum (*)(const PGuid* set, ALuint property, ALuint source, ALvoid* value,
                                  ALuint size);
using EaxGetFunction = ALenum (*)(const PGuid* set, ALuint property, ALuint source, ALvoid* value,
                                  ALuint size);

// clang-format off
#define LW_OPENAL_ENTRY_POINTS(X) \
  X(alcGetString) X(alcGetIntegerv) X(alcOpenDevice) X(alcCloseDevice) X(alcCreateContext) \
  X(alcMakeContextCurrent) X(alcProcessContext) X(alcGetCurrentContext) X(alcGetContextsDevice) \
  X(alcSuspendContext) X(alcDestroyContext) X(alcGetError) X(alcIsExtensionPresent) \
  X(alcGetProcAddress) X(alcGetEnumValue) X(alEnable) X(alDisable) X(alIsEnabled) X(alGetBoolean) \
  X(alGetInteger) X(alGetFloat) X(alGetDouble) X(alGetBooleanv) X(alGetIntegerv) X(alGetFloatv) \
  X(alGetDoublev) X(alGetString) X(alGetError) X(alIsExtensionPresent) X(alGetProcAddress) \
  X(alGetEnumValue) X(alListeneri) X(alListenerf) X(alListener3f) X(alListenerfv) X(alGetListeneri) \
  X(alGetListenerf) X(alGetListener3f) X(alGetListenerfv) X(alGenSources) X(alDeleteSources) \
  X(alIsSource) X(alSourcei) X(alSourcef) X(alSource3f) X(alSourcefv) X(alGetSourcei) \
  X(alGetSourcef) X(alGetSource3f) X(alGetSourcefv) X(alSourcePlayv) X(alSourcePausev) \
  X(alSourceStopv) X(alSourceRewindv) X(alSourcePlay) X(alSourcePause) X(alSourceStop) \
  X(alSourceRewind) X(alGenBuffers) X(alDeleteBuffers) X(alIsBuffer) X(alBufferData) \
  X(alGetBufferi) X(alGetBufferf) X(alSourceQueueBuffers) X(alSourceUnqueueBuffers) \
  X(alDistanceModel) X(alDopplerFactor) X(alDopplerVelocity)
// clang-format on

// The entry points, each named as the library names it.
struct OpenALFunctions {
#define LW_OPENAL_MEMBER(name) decltype(&::name) name = nullptr;
  LW_OPENAL_ENTRY_POINTS(LW_OPENAL_MEMBER)
#undef LW_OPENAL_MEMBER
  // Gone from OpenAL 1.1 libraries and called by nobody: looked up, not required.
  void (*alHint)(ALenum target, ALenum mode) = nullptr;
  EaxSetFunction eaxSet = nullptr;
  EaxGetFunction eaxGet = nullptr;
};

// The table of the loaded library (all null while none is loaded).
const OpenALFunctions& OpenAL();
// Loads the library and every entry point; false, with a log line naming what is missing, when it
// cannot (nothing stays loaded then). True when already loaded.
bool LoadOpenAL();
// Takes the EAX functions when the library offers them; false, with a log line, when it says it
// has EAX yet gives no functions. Needs the current context.
bool LoadOpenALEax();
// Whether the library reports EAX (3.0, emulated 3.0 or 2.0), or stand-in functions are set.
bool OpenALHasEax();
// Unloads the library; the table is cleared.
void UnloadOpenAL();
// The name of the library file (tests point it elsewhere); restores the default for null.
void SetOpenALLibraryName(const char* name);
// Stand-in EAX functions used in place of the library's (null for both: the library's again).
void SetOpenALEaxFunctions(EaxSetFunction set, EaxGetFunction get);
