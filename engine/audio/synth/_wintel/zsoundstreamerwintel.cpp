/*
 * Reads wave data from an open stream file into a stream's ring, one request at a time.
 * RequestRead stores a record, ServeRead copies it, ReadAt fills the ring, and CompleteRead tells
 * the stream how it went before the request event is cleared. No lock guards the record, the file
 * or the path, so the side that asks for reads must find IsReadPending false before it makes
 * another request; OpenFile waits for that itself.
 */
#include "engine/audio/synth/_wintel/zsoundstreamerwintel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/system/zsyscom.h"
#include "platform/win/pfile.h"

ZSoundStreamerWintel::~ZSoundStreamerWintel() { Close(); }

bool ZSoundStreamerWintel::Start() {
  m_request.Create(PEvent::ManualReset, false);
  m_quit.Create(PEvent::AutoReset, false);
  ReleaseAll();
  if (!m_runReader) return true;
  if (!m_thread.Start(ReaderMain, this)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZSoundStreamerWintel::Start - unable to start the reader thread");
    SetEnabled(false);
    return false;
  }
  m_thread.SetHighestPriority();
  return true;
}

unsigned ZSoundStreamerWintel::ReaderMain(void* self) {
  auto* streamer = static_cast<ZSoundStreamerWintel*>(self);
  while (!streamer->m_quit.TryWait()) {
    streamer->ServeRead();
    PThread::Sleep(streamer->m_period);
  }
  return 0;
}

bool ZSoundStreamerWintel::OpenFile(const char* path) {
  WaitForReader();
  CloseFile();
  // Changed only after the wait above, because ReadAt prints the path from the reader thread.
  m_path = path ? path : "";
  m_file = PlatformFileOpenRead(m_path.c_str());
  if (!m_file) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZSoundStreamerWintel::OpenFile - unable to open '%s': %s",
                                    m_path.c_str(), strerror(errno));
    return false;
  }
  struct stat info;
  m_fileSize = fstat(PlatformFileNumber(m_file), &info) == 0 ? u64(info.st_size) : 0;
  return true;
}

// HasEnded is tested too, since a thread that is gone would not clear the event and the wait would
// not end.
void ZSoundStreamerWintel::WaitForReader() {
  // A read under way still uses the file; the reader finishes it within its period.
  if (!m_thread.IsStarted()) return;
  while (IsReadPending() && !m_thread.HasEnded()) PThread::Sleep(1);
}

void ZSoundStreamerWintel::CloseFile() {
  if (m_file) PlatformFileClose(m_file);
  m_file = nullptr;
  m_fileSize = 0;
}

void ZSoundStreamerWintel::Close() {
  if (m_thread.IsStarted()) {
    m_quit.Set();
    if (!m_thread.Join(JoinTime)) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: ZSoundStreamerWintel::Close - the reader thread outlived %u ms",
                                      JoinTime);
      // Waits without limit, because a file closed under a running pread could have its descriptor
      // number reused for another file.
      m_thread.JoinToEnd();
    }
  }
  CloseFile();
}

void ZSoundStreamerWintel::RequestRead(ZSoundStream* stream, u32 filePosition, u32 ringOffset, u32 bytes,
                                       int firstBlock, int blocks) {
  m_pending =
      PendingRead{stream, stream->GetGeneration(), filePosition, ringOffset, bytes, firstBlock, blocks};
  m_request.Set();
}

bool ZSoundStreamerWintel::IsReadPending() {
  // Polling a manual-reset event leaves it as it is.
  return m_request.TryWait();
}

bool ZSoundStreamerWintel::ServeRead() {
  if (!m_request.TryWait()) return false;
  PendingRead read = m_pending;
  bool ok = ReadAt(read);
  read.stream->CompleteRead(read.generation, read.firstBlock, read.blocks, ok);
  // Reset after a failed read too, else the same request would be served again every period.
  m_request.Reset();
  return true;
}

bool ZSoundStreamerWintel::ReadAt(const PendingRead& read) {
  u32 done = 0;
  int error = 0;
  // The offset is tested first, so the subtraction cannot wrap; an offset of RingSize passes only
  // with 0 bytes.
  if (read.ringOffset > ZSoundStream::RingSize || read.bytes > ZSoundStream::RingSize - read.ringOffset) {
    error = EINVAL;
  } else if (!m_file) {
    error = EBADF;
  }
  while (!error && done < read.bytes) {
    ssize_t got = pread(PlatformFileNumber(m_file), read.stream->Ring() + read.ringOffset + done,
                        read.bytes - done, off_t(read.filePosition) + done);
    if (got > 0) {
      done += u32(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      // At the end of the file pread returns 0 and sets no errno; without an error here the loop
      // would not end.
      error = got == 0 ? EIO : errno;  // the file ends before the wave
    }
  }
  if (!error) return true;
  SysCom->SetSource(ZSRC)->Printf("ZSoundStreamerWintel:: read failed '%s' Error %s", m_path.c_str(),
                                  strerror(error));
  return false;
}
