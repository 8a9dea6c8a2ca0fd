// The voice tests' fixture: a memory synth with the scene's three wave files written to a
// temporary folder and loaded as the synth would load them, start commands written into the
// shared command frame, and a player that collects what a voice writes half a buffer at a time,
// moving its play position as a device would. Also a small IMA ADPCM encoder for the fixtures.
#pragma once

#include <string>
#include <vector>

#include "engine/system/_wintel/zsysfilewintel.h"
#include "tests/audio/audiotestsupport.h"
#include "tests/audio/memorysynth.h"

class VoiceTest : public AudioTest {
 protected:
  VoiceTest();
  ~VoiceTest() override;

  // Appends a header record to the header file (its name is the empty text at offset 0); its offset.
  u32 AddHeader(const WaveHeader& header);
  // Writes the three files and has the synth open and load them; headerSize and bankSize, when not
  // 0, are the sizes the commands give (a size past the file's end fails the read).
  void LoadFiles(u32 headerSize = 0, u32 bankSize = 0);
  // Executes a start record for the header (2D, or 3D in mode 10 when panned).
  void Start(u32 soundId, u32 header, bool looping = false);
  MemoryVoice* VoiceOf(u32 soundId);
  // Pumps until the voice is ready, then collects `halves` halves of its output as 16-bit samples.
  std::vector<s16> Play(MemoryVoice* voice, int halves);

  TempDir dir;
  ZSysFileWintel files;
  MemorySynth synth;
  std::string headers = std::string(16, '\0');
  std::string bank = std::string(16, '\0');
  std::string stream;
};

// A streamed or static header of the coding with the usual fields filled.
WaveHeader MakeWaveHeader(u32 format, u32 channels, u32 rate, u32 dataOffset, u32 storedSize);

// IMA ADPCM mono blocks of blockSize bytes for the samples, and what a decoder gives back for them
// (the samples the encoder reconstructs, block padding included).
struct ImaAdpcmCoded {
  std::string bytes;
  std::vector<s16> decoded;
};
ImaAdpcmCoded EncodeImaAdpcm(const std::vector<s16>& samples, u32 blockSize);
