/*
 * Makes writes run out of room in two ways: after a set number of writes through the file system
 * object, or on a real tmpfs of limited size mounted in a forked child. The child's exit code
 * carries the body's answer back to the parent.
 */
#include "tests/common/fulldisk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// The child's exit code for a failed mount, so a body must not answer 125 itself.
constexpr int NoTmpfs = 125;
constexpr size_t PageBytes = 4096;

bool WriteProcFile(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return written;
}

// Root in a user namespace of its own, which may mount in a mount namespace of its own.
bool MountTmpfs(const std::string& folder, size_t bytes) {
  // Both ids are read before unshare: in the new user namespace they read as unmapped until the
  // maps are written.
  const uid_t user = getuid();
  const gid_t group = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  // The kernel refuses an unprivileged process's gid_map until setgroups is denied.
  WriteProcFile("/proc/self/setgroups", "deny");
  if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(user) + " 1") ||
      !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(group) + " 1"))
    return false;
  const std::string options = "size=" + std::to_string(bytes);
  return mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

}  // namespace

FillingDiskFiles::FillingDiskFiles(ZSysFile* previous) : m_previous(previous) {}

FillingDiskFiles::~FillingDiskFiles() { SysFile = m_previous; }

bool FillingDiskFiles::WriteTo(void* handle, const void* data, u32 size) {
  if (writesLeft-- > 0) return ZSysFileWintel::WriteTo(handle, data, size);
  errno = ENOSPC;
  return false;
}

int RunOnSmallTmpfs(const std::string& folder, size_t bytes, const std::function<int()>& body) {
  // Empties the stdio buffers, so the child inherits no pending text to print a second time.
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) _exit(MountTmpfs(folder, bytes) ? body() : NoTmpfs);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 255;
  return WEXITSTATUS(status) == NoTmpfs ? -1 : WEXITSTATUS(status);
}

// 1 byte takes 4096, 4097 bytes take 8192, and 0 takes none.
size_t TmpfsBytes(size_t fileSize) { return (fileSize + PageBytes - 1) / PageBytes * PageBytes; }

bool FillDiskBut(const std::string& folder, size_t bytesLeft) {
  struct statvfs disk;
  if (statvfs(folder.c_str(), &disk) != 0) return false;
  const size_t free = size_t(disk.f_bavail) * disk.f_frsize;
  if (free < bytesLeft) return false;
  FILE* filler = fopen((folder + "/filler").c_str(), "wb");
  if (!filler) return false;
  std::vector<char> block(free - bytesLeft, 'f');
  bool filled = fwrite(block.data(), 1, block.size(), filler) == block.size();
  // The last buffered bytes reach the disk in fclose, so its result counts too.
  return fclose(filler) == 0 && filled;
}
