#include "platform/win/psharedcounter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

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
  // Appended piece by piece: GCC 12's optimiser warns of an overflow that cannot happen in a joined
  // temporary here (a false alarm that comes and goes with what its compiler run inlines).
  full += '-';
  full += std::to_string(getuid());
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

// A place is a write lock on its byte, owned by the open file (not the process), so two places taken
// in one process are two, and the system gives it up when the process ends.
bool TakePlace(int fd, std::uint32_t place) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = off_t(place);
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

bool PlatformTakeSharedCounter(const char* name, std::uint32_t* place) {
  int fd = shm_open(SharedName(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  if (OwnedBlock(fd) && ftruncate(fd, off_t(SharedPlaceCount)) == 0) {
    for (std::uint32_t candidate = 0; candidate < SharedPlaceCount; ++candidate) {
      if (!TakePlace(fd, candidate)) continue;
      *place = candidate;
      // The descriptor stays open: it is the hold on the place.
      return true;
    }
  }
  close(fd);
  return false;
}

void PlatformRemoveSharedCounter(const char* name) { shm_unlink(SharedName(name).c_str()); }
