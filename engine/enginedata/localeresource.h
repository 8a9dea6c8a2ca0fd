// One looked-up entry of the scene's locale tree: where its content lies in the tree's block, the
// normalised path it was looked up by and the name of the sound file that goes with it. The record
// points into the tree's block and stays valid while that block is loaded.
//
// A leaf's content is a flags byte; bit 0: a terminated text follows; bit 1: a second terminated
// text follows (after the first one when both are set).
#pragma once

#include "engine/zstdlib/ztypes.h"

class LocaleResource {
 public:
  static constexpr int PathCapacity = 256;
  // Room is kept for the sound file's ".wav".
  static constexpr int MaxPathLength = 251;

  LocaleResource() = default;

  // The path without leading '/' and with every run of '/' made one, cut to MaxPathLength
  // characters; the sound file is that path followed by ".wav".
  void SetPath(const char* path);
  // The entry's content and the end of the block it lies in: texts never run past the end.
  void SetData(const u8* data, const u8* end);
  // The first text; the empty text when the leaf has none.
  const char* GetText() const;
  // The second text; null when the leaf has none.
  const char* GetSecondText() const;
  const char* GetSoundFile() const { return m_soundFile; }
  const char* GetPath() const { return m_path; }
  const u8* GetData() const { return m_data; }

  // The texts of a leaf that lies before end, as GetText and GetSecondText give them; a text that is
  // not terminated before end counts as missing.
  static const char* FirstText(const u8* leaf, const u8* end);
  static const char* SecondText(const u8* leaf, const u8* end);

 private:
  const u8* m_data = nullptr;
  const u8* m_end = nullptr;
  char m_path[PathCapacity] = {};
  char m_soundFile[PathCapacity] = {};
};
