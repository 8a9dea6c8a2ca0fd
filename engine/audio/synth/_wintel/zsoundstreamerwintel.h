// The streamer of this platform: the scene's stream file opened once per scene and read with
// pread at absolute offsets by a reader thread of its own. The sound thread hands one read over
// (RequestRead stores it and sets the manual-reset request event); the reader polls that event
// every period, performs the read, marks the slot's blocks read and resets the event, so the
// sound thread sees every byte of a read once it finds the event clear. A failed or short read is
// logged with the path and the system's reason and ends that stream; nothing here calls the
// fatal-error hook. The auto-reset quit event ends the reader; Close joins it before the file goes.
#pragma once

#include <string>

#include "engine/audio/synth/zsoundstreamer.h"
#include "platform/win/pwinevent.h"
#include "platform/win/pwinthread.h"

struct PFile;

class ZSoundStreamerWintel : public ZSoundStreamer {
 public:
  static constexpr unsigned ReaderPeriod = 15;  // milliseconds between polls
  static constexpr unsigned JoinTime = 5000;

  ZSoundStreamerWintel() = default;
  // Closes what is still open.
  ~ZSoundStreamerWintel() override;

  // Makes the events and, unless told otherwise, the reader thread; the slots start free.
  bool Start();
  // Waits for a read under way, then opens the file in place of the one before.
  bool OpenFile(const char* path) override;
  u64 GetFileSize() override { return m_fileSize; }
  void Close() override;
  void RequestRead(ZSoundStream* stream, u32 filePosition, u32 ringOffset, u32 bytes, int firstBlock,
                   int blocks) override;
  bool IsReadPending() override;

  // One pass of the reader: performs the read handed over, if any; true when there was one. The
  // reader thread calls it every period; without a reader thread the caller does.
  bool ServeRead();
  // Before Start: whether Start makes the reader thread (tests serve reads themselves).
  void SetRunReader(bool run) { m_runReader = run; }
  // Before Start: the reader's sleep between polls.
  void SetReaderPeriod(unsigned milliseconds) { m_period = milliseconds; }
  const std::string& GetPath() const { return m_path; }

 private:
  struct PendingRead {
    ZSoundStream* stream = nullptr;
    u32 generation = 0;
    u32 filePosition = 0;
    u32 ringOffset = 0;
    u32 bytes = 0;
    int firstBlock = 0;
    int blocks = 0;
  };

  static unsigned ReaderMain(void* self);
  bool ReadAt(const PendingRead& read);
  void CloseFile();
  void WaitForReader();

  std::string m_path;
  PThread m_thread;
  PEvent m_request{PEvent::ManualReset, false};
  PEvent m_quit{PEvent::AutoReset, false};
  PFile* m_file = nullptr;
  u64 m_fileSize = 0;
  PendingRead m_pending;
  bool m_runReader = true;
  unsigned m_period = ReaderPeriod;
};
