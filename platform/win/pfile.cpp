/*
 * Carries out the engine's file, folder and time calls with POSIX functions. Paths go through
 * PlatformResolvePath, which tidies the separators and then looks for the real spelling on disk,
 * before they reach the system. Failures pass through Fail, which copies errno into a per-thread
 * value that PlatformFileErrorText turns into text; success does not clear it. A PFile owns one
 * descriptor from Wrap until PlatformFileClose releases both. Times are converted between Unix
 * seconds and 1601-based ticks by FromUnix and ToUnix.
 */
#include "platform/win/pfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/zstdlib/zstring.h"
#include "platform/win/pkeptfolders.h"

struct PFile {
  int fd;
};

namespace {

thread_local int g_lastError = 0;

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr u64 UnixEpochFileTime = 116444736000000000ull;
constexpr u64 TicksPerSecond = 10000000ull;

// Returns false so that callers can write "call == 0 || Fail()". It has to run before another
// library call can overwrite errno.
bool Fail() {
  g_lastError = errno;
  return false;
}

// stat follows links, so a link that leads nowhere counts as missing here.
bool PathExistsExactly(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Separators unified (beyond a kept folder name the path begins with), drive or network host
// dropped.
std::string NormalisePath(const char* path) {
  std::string p(path);
  for (size_t i = PlatformKeptFolderLength(p); i < p.size(); ++i) {
    if (p[i] == '\\') p[i] = '/';
  }
  // "C:\Data\a.txt" has become "C:/Data/a.txt" by now and ends as "/Data/a.txt". "C:Data" and a
  // bare "C:" get the leading slash put in, giving "/Data" and "/".
  if (p.size() >= 2 && isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    p.erase(0, 2);
    // One character, not a literal: GCC 12 takes the literal's insert for an overflow (a false alarm).
    if (p.empty() || p[0] != '/') p.insert(p.begin(), '/');
  } else if (p.size() >= 2 && p[0] == '/' && p[1] == '/') {
    p.erase(0, 1);
  }
  return p;
}

// The entry of the folder whose name equals the part without regard to case; empty when none.
std::string FindEntryNoCase(const std::string& folder, const std::string& part) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::string();
  std::string found;
  // When several entries differ only in case, the first one readdir yields wins.
  // PlatformResolvePath tries the exact spelling before it comes here, so an exact match is never
  // passed over.
  while (struct dirent* entry = readdir(dir)) {
    if (StrCmpNoCase(entry->d_name, part.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives an empty string, which the
// folder-opening callers read as the current folder.
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string LastPartOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens for writing without waiting: a FIFO without a reader fails to open instead of holding the
// program. The descriptor blocks again afterwards, as files do.
int OpenForWriting(const char* path, int flags) {
  int fd = open(PlatformResolvePath(path).c_str(), flags | O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0644);
  int status = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// Takes over the descriptor. It must receive the result of the open directly, while errno still
// describes that call.
PFile* Wrap(int fd) {
  if (fd < 0) {
    Fail();
    return nullptr;
  }
  return new PFile{fd};
}

// One second and 500 ns after 1970 becomes 116444736000000000 + 10000000 + 5 ticks. Moments before
// 1601 are clamped to zero, because the stored value is unsigned.
PFileTime FromUnix(s64 seconds, s64 nanoseconds) {
  s64 ticks = seconds * s64(TicksPerSecond) + nanoseconds / 100 + s64(UnixEpochFileTime);
  return PFileTimeFromValue(ticks < 0 ? 0 : u64(ticks));
}

// Whole seconds since 1970 and the 100-ns rest.
void ToUnix(const PFileTime& time, time_t* seconds, u64* rest) {
  s64 ticks = s64(PFileTimeValue(time)) - s64(UnixEpochFileTime);
  s64 whole = ticks / s64(TicksPerSecond);
  s64 remainder = ticks % s64(TicksPerSecond);
  // Division truncates towards zero, so times before 1970 need a correction to keep the rest
  // positive. Half a second before 1970 is -5000000 ticks: whole 0 and remainder -5000000 become
  // -1 and 5000000.
  if (remainder < 0) {
    remainder += TicksPerSecond;
    --whole;
  }
  *seconds = time_t(whole);
  *rest = u64(remainder);
}

}  // namespace

std::string PlatformResolvePath(const char* path) {
  if (!path || !*path) return std::string();
  std::string wanted = NormalisePath(path);
  // Saves the folder searches for a path already spelled right, and makes the exact spelling win
  // over entries that differ only in case.
  if (PathExistsExactly(wanted)) return wanted;
  bool trailingSlash = wanted.size() > 1 && wanted.back() == '/';
  std::string result = wanted[0] == '/' ? "/" : "";
  bool searching = true;
  size_t start = 0;
  // Builds the result part by part, each looked up in the folder found so far. If the disk holds
  // "/data/saves", then "/Data/Saves/new.txt" becomes "/data/saves/new.txt": the first two parts
  // take the disk's spelling and the missing last one keeps its own.
  while (start < wanted.size()) {
    size_t end = wanted.find('/', start);
    if (end == std::string::npos) end = wanted.size();
    std::string part = wanted.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    std::string next = JoinPath(result, part);
    if (searching && part != "." && part != ".." && !PathExistsExactly(next)) {
      std::string entry = FindEntryNoCase(result, part);
      if (entry.empty()) {
        searching = false;  // nothing below a missing part can exist
      } else {
        next = JoinPath(result, entry);
      }
    }
    result = next;
  }
  // The loop skips empty parts and so loses a closing slash; it is put back here.
  if (trailingSlash && !result.empty() && result.back() != '/') result += '/';
  return result;
}

FILE* PlatformFopen(const char* path, const char* mode) {
  std::string resolved = PlatformResolvePath(path);
  // fopen is not called for an empty path, so errno is set by hand to give the error text
  // something to report.
  if (resolved.empty()) {
    errno = ENOENT;
    Fail();
    return nullptr;
  }
  FILE* file = fopen(resolved.c_str(), mode);
  if (!file) Fail();
  return file;
}

PFile* PlatformFileOpenRead(const char* path) {
  return Wrap(open(PlatformResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC));
}

PFile* PlatformFileOpenAppend(const char* path) {
  PFile* file = Wrap(OpenForWriting(path, O_CREAT));
  // The end is sought once, not before every write as O_APPEND would do. A target that cannot
  // seek, such as a FIFO, fails here and its handle is released.
  if (file && lseek(file->fd, 0, SEEK_END) < 0) {
    Fail();
    PlatformFileClose(file);
    return nullptr;
  }
  return file;
}

PFile* PlatformFileCreate(const char* path) { return Wrap(OpenForWriting(path, O_CREAT | O_TRUNC)); }

bool PlatformFileClose(PFile* file) {
  if (!file) {
    errno = EBADF;
    return Fail();
  }
  int result = close(file->fd);
  // The handle is gone even when close reports an error, so callers must not use it or close it
  // again after false.
  delete file;
  return result == 0 || Fail();
}

bool PlatformFileSync(PFile* file) {
  if (!file) {
    errno = EBADF;
    return Fail();
  }
  return fsync(file->fd) == 0 || Fail();
}

int PlatformFileNumber(const PFile* file) { return file ? file->fd : -1; }

s64 PlatformFileRead(PFile* file, void* buffer, size_t size) {
  if (!file) {
    errno = EBADF;
    Fail();
    return -1;
  }
  size_t done = 0;
  while (done < size) {
    // read may deliver less than asked, so the loop goes on until the buffer is full or the file
    // ends. A result smaller than size therefore means the end was reached.
    ssize_t n = read(file->fd, static_cast<u8*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail();
      return -1;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return s64(done);
}

s64 PlatformFileWrite(PFile* file, const void* data, size_t size) {
  if (!file) {
    errno = EBADF;
    Fail();
    return -1;
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(file->fd, static_cast<const u8*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes written for a non-empty request counts as failure, since retrying could loop
    // forever.
    if (n <= 0) {
      Fail();
      return -1;
    }
    done += size_t(n);
  }
  return s64(done);
}

s64 PlatformFileSize(const char* path) {
  struct stat info;
  if (stat(PlatformResolvePath(path).c_str(), &info) != 0) {
    Fail();
    return -1;
  }
  // stat has succeeded at this point and left no error behind, so one is set by hand.
  if (!S_ISREG(info.st_mode)) {
    errno = EISDIR;
    Fail();
    return -1;
  }
  return s64(info.st_size);
}

bool PlatformFileWriteTime(const char* path, PFileTime* time) {
  struct stat info;
  if (stat(PlatformResolvePath(path).c_str(), &info) != 0) return Fail();
  *time = FromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  return true;
}

bool PlatformPathExists(const char* path) {
  std::string resolved = PlatformResolvePath(path);
  if (resolved.empty()) return false;
  std::string last = LastPartOf(resolved);
  if (last.find('*') == std::string::npos) return PathExistsExactly(resolved);
  std::vector<std::string> names;
  if (!PlatformListDirectory(ParentOf(resolved).c_str(), &names)) return false;
  for (const std::string& name : names) {
    if (name != "." && name != ".." && WildcardCompare(name.c_str(), last.c_str()) == 0) return true;
  }
  return false;
}

bool PlatformIsDirectory(const char* path) {
  struct stat info;
  return stat(PlatformResolvePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PlatformMakeDirectory(const char* path) {
  return mkdir(PlatformResolvePath(path).c_str(), 0755) == 0 || Fail();
}

bool PlatformRemoveDirectory(const char* path) {
  return rmdir(PlatformResolvePath(path).c_str()) == 0 || Fail();
}

// Adds to names without clearing it, so entries already in the vector stay.
bool PlatformListDirectory(const char* path, std::vector<std::string>* names) {
  std::string resolved = PlatformResolvePath(path);
  DIR* dir = opendir(resolved.empty() ? "." : resolved.c_str());
  if (!dir) return Fail();
  while (struct dirent* entry = readdir(dir)) names->push_back(entry->d_name);
  closedir(dir);
  return true;
}

bool PlatformMoveFile(const char* from, const char* to) {
  std::string source = PlatformResolvePath(from);
  std::string target = PlatformResolvePath(to);
  // rename would silently replace an existing file, hence the check. The target has been resolved
  // without regard to case, so a name differing only in case from an existing one is refused too.
  if (PathExistsExactly(target)) {
    errno = EEXIST;
    return Fail();
  }
  return rename(source.c_str(), target.c_str()) == 0 || Fail();
}

bool PlatformReplaceFile(const char* from, const char* to) {
  if (!PlatformIsReplaceable(to)) {
    errno = EEXIST;
    return Fail();
  }
  return rename(PlatformResolvePath(from).c_str(), PlatformResolvePath(to).c_str()) == 0 || Fail();
}

bool PlatformIsReplaceable(const char* path) {
  struct stat info;
  // lstat looks at the link itself, not at what it leads to, so a link is never reported as
  // regular. Errors other than a missing name also answer false, as nothing is then known about
  // the file.
  if (lstat(PlatformResolvePath(path).c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode);
}

bool PlatformWriteInPlace(const char* path, const void* data, size_t size) {
  // Without O_CREAT a missing file is an error here, unlike in PlatformFileCreate.
  int fd = OpenForWriting(path, O_TRUNC);
  if (fd < 0) return Fail();
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t written = write(fd, bytes + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += size_t(written);
  }
  bool ok = done == size;
  // The write error is recorded before close, which could change errno. The descriptor is closed
  // in either case.
  if (!ok) Fail();
  return (close(fd) == 0 || Fail()) && ok;
}

std::string PlatformFinalPath(const char* path) {
  std::string resolved = PlatformResolvePath(path);
  struct stat info;
  // Only a link in the last part is followed. Any other path comes back as resolved, even if one
  // of its folders is a link.
  if (resolved.empty() || lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return resolved;
  char* final = realpath(resolved.c_str(), nullptr);
  if (!final) {
    Fail();
    return std::string();
  }
  std::string result = final;
  // realpath allocates the buffer with malloc when given null, so it is released with free.
  free(final);
  return result;
}

bool PlatformSyncFolderOf(const char* path) {
  std::string folder = ParentOf(PlatformResolvePath(path));
  // A renamed or new name lives in the folder, not in the file, so syncing the file alone does not
  // secure it.
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail();
  bool synced = fsync(fd) == 0 || Fail();
  close(fd);
  return synced;
}

bool PlatformCopyFile(const char* from, const char* to) {
  int in = open(PlatformResolvePath(from).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail();
  std::string target = PlatformResolvePath(to);
  // O_EXCL joins the check for an existing target and its creation into one step. It also means
  // that the unlink below is reached only for a file this call made.
  int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    Fail();
    close(in);
    return false;
  }
  // These stack objects just lend the descriptors to the read and write loops. They must not go to
  // PlatformFileClose, which would delete them.
  PFile reader{in}, writer{out};
  char buffer[65536];
  bool ok = true;
  for (;;) {
    s64 n = PlatformFileRead(&reader, buffer, sizeof buffer);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (PlatformFileWrite(&writer, buffer, size_t(n)) != n) {
      ok = false;
      break;
    }
  }
  close(in);
  // Some file systems report a failed write only at close, so its result decides whether the copy
  // counts.
  if (close(out) != 0) ok = Fail();
  if (!ok) unlink(target.c_str());
  return ok;
}

bool PlatformDeleteFile(const char* path) { return unlink(PlatformResolvePath(path).c_str()) == 0 || Fail(); }

bool PlatformChangeDirectory(const char* path) {
  return chdir(PlatformResolvePath(path).c_str()) == 0 || Fail();
}

u64 PlatformDiskFree(const char* path) {
  struct statvfs info;
  if (statvfs(PlatformResolvePath(path).c_str(), &info) != 0) {
    Fail();
    return 0;
  }
  // f_bavail leaves out blocks reserved for privileged users, and it is counted in units of
  // f_frsize.
  return u64(info.f_bavail) * u64(info.f_frsize);
}

bool PlatformIsWritableDirectory(const char* path) {
  const std::string resolved = PlatformResolvePath(path);
  struct stat info;
  // Making an entry in a folder takes search permission as well as write permission.
  return stat(resolved.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         access(resolved.c_str(), W_OK | X_OK) == 0;
}

const char* PlatformFileErrorText() { return strerror(g_lastError); }

PFileTime PlatformSystemFileTime() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return FromUnix(now.tv_sec, now.tv_nsec);
}

bool PlatformFileTimeToLocal(const PFileTime& time, PSystemTime* local) {
  time_t seconds;
  u64 rest;
  ToUnix(time, &seconds, &rest);
  struct tm calendar;
  if (!localtime_r(&seconds, &calendar)) return false;
  local->year = u16(calendar.tm_year + 1900);
  local->month = u16(calendar.tm_mon + 1);
  local->dayOfWeek = u16(calendar.tm_wday);
  local->day = u16(calendar.tm_mday);
  local->hour = u16(calendar.tm_hour);
  local->minute = u16(calendar.tm_min);
  local->second = u16(calendar.tm_sec);
  // The rest is in 100-ns ticks, 10000 to the millisecond.
  local->milliseconds = u16(rest / 10000);
  return true;
}

bool PlatformFileTimeToDos(const PFileTime& time, u16* date, u16* dosTime) {
  PSystemTime local;
  // The year has seven bits, so 1980 + 127 = 2107 is the last that fits. 5 March 2024 packs as 44
  // << 9 | 3 << 5 | 5 = 22629. Seconds are halved, so 31 is stored as 15 and reads back as 30.
  if (!PlatformFileTimeToLocal(time, &local) || local.year < 1980 || local.year > 2107) return false;
  *date = u16(((local.year - 1980) << 9) | (local.month << 5) | local.day);
  *dosTime = u16((local.hour << 11) | (local.minute << 5) | (local.second / 2));
  return true;
}

PFileTime PlatformDosToFileTime(u16 date, u16 dosTime) {
  struct tm calendar = {};
  // tm_year counts from 1900, so DOS year 0 is 80.
  calendar.tm_year = 80 + (date >> 9);
  calendar.tm_mon = ((date >> 5) & 15) - 1;
  calendar.tm_mday = date & 31;
  calendar.tm_hour = dosTime >> 11;
  calendar.tm_min = (dosTime >> 5) & 63;
  calendar.tm_sec = (dosTime & 31) * 2;
  // Lets mktime work out whether daylight saving time applied on that date; the DOS fields do not
  // say.
  calendar.tm_isdst = -1;
  time_t seconds = mktime(&calendar);
  // A time mktime cannot represent comes back as the zero file time.
  if (seconds == time_t(-1)) return PFileTime();
  return FromUnix(seconds, 0);
}
