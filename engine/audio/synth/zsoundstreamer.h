// What the synth asks of the streamer that feeds its streamed waves from the scene's stream file:
// open that file, give every stream slot back at a scene reset, and close down. The streamer is
// the synth's own (made when the synth opens, deleted when it closes); it is used on the sound
// thread, and made and closed on the main thread while no sound thread runs.
#pragma once

class ZSoundStreamer {
 public:
  ZSoundStreamer() = default;
  ZSoundStreamer(const ZSoundStreamer&) = delete;
  ZSoundStreamer& operator=(const ZSoundStreamer&) = delete;
  virtual ~ZSoundStreamer() = default;

  // Opens the stream file of the scene (closing the one before); false when it cannot be opened.
  virtual bool OpenFile(const char* path) = 0;
  // Every stream slot is free again.
  virtual void ReleaseAll() = 0;
  // Stops reading and closes the file.
  virtual void Close() = 0;
};
