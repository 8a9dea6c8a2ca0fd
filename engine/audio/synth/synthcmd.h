// The records the sound module and the synth trade: once per engine frame the module writes a
// command frame (a packed run of records) and the sound thread executes it; the sound thread answers
// with a reply frame. Every record starts with an 8-byte head (type, size including the head; the
// next record starts size bytes further on) and every frame ends with the end record (type
// SYNTHCMD_END, size 8, whose size word nobody reads). A frame that holds nothing is one end
// record; a reader that consumed a frame writes SYNTHCMD_END over its first type.
//
// Records hold ids, offsets and values, never pointers. The structs below are their exact byte
// layouts (little-endian u32, s32 and float fields, no padding, pinned by static_asserts); records are
// copied in and out of the frames with memcpy, so a record may sit at any offset.
#pragma once

#include <bit>
#include <cstddef>

#include "engine/zstdlib/ztypes.h"

static_assert(std::endian::native == std::endian::little, "frames are read and written in place");
static_assert(sizeof(float) == 4, "frame floats are 32-bit IEEE");

// Buffer sizes of the two shared frames, end record included.
constexpr u32 SynthCmdFrameSize = 65536;
constexpr u32 SynthReplyFrameSize = 8192;

// Command record types. Types the module never sends (STOPSOUND, UPDATEBUFFER, STARTSOUND3DPAN,
// FILTEREXCLUSION, FILTERREVERBMORPH, the other platform's IOPINFO) are unknown to the synth; the
// filter and chain records are known only inside a chain block.
enum : u32 {
  SYNTHCMD_STARTSOUND2D = 1,
  SYNTHCMD_STARTSOUND3D = 2,
  SYNTHCMD_STOPSOUND = 3,
  SYNTHCMD_REMOVESOUND = 4,
  SYNTHCMD_REMOVEALL = 5,
  SYNTHCMD_UPDATEBUFFER = 6,
  SYNTHCMD_STARTSOUND3DPAN = 8,
  SYNTHCMD_UPDATELISTENER = 32,
  SYNTHCMD_STARTCHAINS = 48,
  SYNTHCMD_FILTERCHAINSEND = 49,
  SYNTHCMD_REMOVECHAINS = 50,
  SYNTHCMD_CHAINEND = 64,
  SYNTHCMD_CHAINBEGIN = 65,
  SYNTHCMD_FILTEROCCL = 66,
  SYNTHCMD_FILTEREXCLUSION = 67,
  SYNTHCMD_FILTEROBSTRUCTION = 68,
  SYNTHCMD_PAUSESOUND = 80,
  SYNTHCMD_FILTERREVERB = 112,
  SYNTHCMD_FILTERDEFAULTREVERB = 113,
  SYNTHCMD_FILTERREVERBMORPH = 114,
  SYNTHCMD_PUSHSCENE = 128,
  SYNTHCMD_POPSCENE = 129,
  SYNTHCMD_LOADWAVEBANK = 256,
  SYNTHCMD_LOADWAVEHEADERS = 257,
  SYNTHCMD_SETSTREAMFILENAME = 258,
  SYNTHCMD_MUTEALL = 512,
  SYNTHCMD_TERMINATE = 4096,
  SYNTHCMD_DVDERROR = 4352,
  SYNTHCMD_PAUSEALLBUFFERS = 4608,
  SYNTHCMDPS2_IOPINFO = 8193,
};

// Reply record types (SYNTHCMD_DVDERROR is both a reply and the command that clears it).
enum : u32 {
  SYNTHCMD_SOURCESTARTED = 0x1001,
  SYNTHCMD_SOURCESTOPPED = 0x1002,
  SYNTHCMD_STREAMPENDING = 0x1003,
};

// The type of the record that ends every frame.
constexpr u32 SYNTHCMD_END = 0x10000;

// Voice modes of the start records.
enum : u32 { SYNTHVOICE_3D = 1, SYNTHVOICE_2D = 3, SYNTHVOICE_3DPANNED = 10 };

struct SynthCmdHead {
  u32 type;
  u32 size;  // bytes, head included
};

// A record of a head alone: SYNTHCMD_REMOVEALL, STARTCHAINS, FILTERCHAINSEND, CHAINEND, PUSHSCENE,
// POPSCENE, TERMINATE, DVDERROR, PAUSEALLBUFFERS and the end record.
struct SynthCmdPlain {
  SynthCmdHead head;
};

// The 0x70 bytes that SYNTHCMD_STARTSOUND2D and SYNTHCMD_STARTSOUND3D share.
struct SynthCmdStartSound {
  SynthCmdHead head;
  u32 startRequest;  // 1 starts (or restarts) the sound now, 0 updates a playing one
  u32 zero;
  s32 chain;          // filter chain of the latest chain block, -1 none
  u32 priority;       // the larger wins a voice (unsigned)
  u32 looping;        // non-zero loops the wave
  u32 soundId;        // replies carry it back
  u32 waveHeader;     // offset of the WaveHeader in the wave header file; 0 no wave
  u32 voiceMode;      // SYNTHVOICE_*
  s32 pitch;          // 1/1200 octave steps
  u32 parameters[6];  // taken into the voice unchanged
  u8 reserved1[8];
  float volume;  // percent of full scale, 0 to 100, all volumes applied
  u8 reserved2[32];
};

struct SynthCmdStartSound2D {
  SynthCmdStartSound common;
  s32 pan;  // hundredths of a decibel, -10000 left to 10000 right
};

struct SynthCmdStartSound3D {
  SynthCmdStartSound common;
  float cone[3];  // cone orientation
  u8 reserved[24];
  float position[3];  // world units
  float velocity[3];
  float minDistance;
  float maxDistance;
  float coneInside;         // degrees
  float coneOutside;        // degrees
  float coneOutsideVolume;  // mode 1: hundredths of a decibel
};

// SYNTHCMD_REMOVESOUND.
struct SynthCmdRemoveSound {
  SynthCmdHead head;
  u32 soundId;
  u32 zero;
};

// SYNTHCMD_PAUSESOUND, SYNTHCMD_MUTEALL (the word is the mute argument) and the three replies that
// carry a sound id.
struct SynthCmdWord {
  SynthCmdHead head;
  u32 value;
};

struct SynthCmdUpdateListener {
  SynthCmdHead head;
  float orientation[9];  // rows: facing, up, side
  float position[3];
  float velocity[3];
};

struct SynthCmdChainBegin {
  SynthCmdHead head;
  u32 flag;  // the sound graph chain's flag byte
  u32 word;  // a second word of the chain; kept, read by no driver
};

// SYNTHCMD_FILTEROCCL (value: openness of the exit, 0 closed to 1 open) and
// SYNTHCMD_FILTEROBSTRUCTION (value: the sound graph's obstruction).
struct SynthCmdFilterValue {
  SynthCmdHead head;
  u32 reserved;
  float value;
  u32 zero;
};

// The EAX 3.0 listener values from the environment to the reflections delay.
struct ReverbEarlyValues {
  u32 environment;
  float environmentSize;
  float environmentDiffusion;
  s32 room;
  s32 roomHF;
  s32 roomLF;
  float decayTime;
  float decayHFRatio;
  float decayLFRatio;
  s32 reflections;
  float reflectionsDelay;
};

// The EAX 3.0 listener values from the echo time to the flags.
struct ReverbTailValues {
  float echoTime;
  float echoDepth;
  float modulationTime;
  float modulationDepth;
  float airAbsorptionHF;
  float hfReference;
  float lfReference;
  float roomRolloffFactor;
  u32 flags;
};

// The room reverb of SYNTHCMD_FILTERREVERB: two words of the bank's room record, then the EAX 3.0
// listener values without their two pan vectors.
struct SynthReverbRecord {
  u32 bankWords[2];
  ReverbEarlyValues early;
  s32 reverb;
  float reverbDelay;
  ReverbTailValues tail;
};

struct SynthCmdFilterReverb {
  SynthCmdHead head;
  u32 reserved;
  SynthReverbRecord reverb;
};

struct SynthCmdFilterDefaultReverb {
  SynthCmdHead head;
  u32 reserved;
};

// SYNTHCMD_REMOVECHAINS: count, then count u32 chain indices (size 12 + 4 x count).
struct SynthCmdRemoveChains {
  SynthCmdHead head;
  u32 count;
};

// The three file commands. Frames never leave the program, so the path is as long as the system's
// paths (a cut path would open another file); it ends with a NUL inside the field.
constexpr u32 SynthCmdPathSize = 4096;
struct SynthCmdFile {
  SynthCmdHead head;
  u32 fileSize;  // bytes to read (ignored for the stream file)
  char path[SynthCmdPathSize];
};

static_assert(sizeof(SynthCmdHead) == 8 && sizeof(SynthCmdPlain) == 8);
static_assert(offsetof(SynthCmdStartSound, chain) == 0x10 && offsetof(SynthCmdStartSound, soundId) == 0x1c);
static_assert(offsetof(SynthCmdStartSound, waveHeader) == 0x20 &&
              offsetof(SynthCmdStartSound, pitch) == 0x28);
static_assert(offsetof(SynthCmdStartSound, parameters) == 0x2c &&
              offsetof(SynthCmdStartSound, volume) == 0x4c);
static_assert(sizeof(SynthCmdStartSound) == 0x70);
static_assert(offsetof(SynthCmdStartSound2D, pan) == 0x70 && sizeof(SynthCmdStartSound2D) == 116);
static_assert(offsetof(SynthCmdStartSound3D, cone) == 0x70 &&
              offsetof(SynthCmdStartSound3D, position) == 0x94);
static_assert(offsetof(SynthCmdStartSound3D, minDistance) == 0xac);
static_assert(offsetof(SynthCmdStartSound3D, coneOutsideVolume) == 0xbc &&
              sizeof(SynthCmdStartSound3D) == 192);
static_assert(sizeof(SynthCmdRemoveSound) == 16 && sizeof(SynthCmdWord) == 12);
static_assert(offsetof(SynthCmdUpdateListener, position) == 0x2c && sizeof(SynthCmdUpdateListener) == 68);
static_assert(sizeof(SynthCmdChainBegin) == 16 && sizeof(SynthCmdFilterValue) == 20);
static_assert(offsetof(SynthCmdFilterValue, value) == 0x0c);
static_assert(sizeof(ReverbEarlyValues) == 44 && sizeof(ReverbTailValues) == 36);
static_assert(sizeof(SynthReverbRecord) == 96 && offsetof(SynthReverbRecord, early) == 8);
static_assert(offsetof(SynthReverbRecord, reverb) == 52 && offsetof(SynthReverbRecord, tail) == 60);
static_assert(offsetof(SynthCmdFilterReverb, reverb) == 0x0c && sizeof(SynthCmdFilterReverb) == 108);
static_assert(sizeof(SynthCmdFilterDefaultReverb) == 12 && sizeof(SynthCmdRemoveChains) == 12);
static_assert(offsetof(SynthCmdFile, path) == 0x0c && sizeof(SynthCmdFile) == 4108);
