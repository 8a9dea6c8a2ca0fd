#include "platform/win/psharedcounter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr off_t CounterBytes = sizeof(std::uint32_t);

void AppendWord(std::string* out, const char* text) {
  for (const char* c = text; c && *c; ++c) {
    bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                 *c == '_' || *c == '-' || *c == '.';
    if (plain) *out += *c;
  }
}

// "/<name>-<uid>[-<session>]": one counter per user and login session.
std::string SharedName(const char* name) {
  std::string full = "/";
  AppendWord(&full, name);
  full += "-" + std::to_string(getuid());
  if (const char* session = getenv("XDG_SESSION_ID"); session && *session) {
    full += "-";
    AppendWord(&full, session);
  }
  return full;
}

// A block someone else made under our name is not ours to trust.
bool OwnedBlock(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && info.st_uid == getuid() && S_ISREG(info.st_mode);
}

// No other process holds the counter when an exclusive lock can be had: it starts again at 0.
// Then the lock becomes a shared one, held with the descriptor for the rest of the process.
void HoldCounter(int fd, std::uint32_t* counter) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) *counter = 0;
  flock(fd, LOCK_SH);
}

}  // namespace

bool PlatformTakeSharedCounter(const char* name, std::uint32_t* value) {
  int fd = shm_open(SharedName(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  void* view = MAP_FAILED;
  if (OwnedBlock(fd) && ftruncate(fd, CounterBytes) == 0)
    view = mmap(nullptr, CounterBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    close(fd);
    return false;
  }
  auto* counter = static_cast<std::uint32_t*>(view);
  HoldCounter(fd, counter);
  *value = *counter;
  *counter = *value + 1;
  munmap(view, CounterBytes);
  // The descriptor stays open: it is the hold on the counter.
  return true;
}

void PlatformRemoveSharedCounter(const char* name) { shm_unlink(SharedName(name).c_str()); }
