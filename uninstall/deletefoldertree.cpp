#include "uninstall/deletefoldertree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool IsOneComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Opens the folder `name` of the open folder `parentFd`, refusing links; -1 when it is no folder.
int OpenFolderAt(int parentFd, const char* name) {
  return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

// A folder is entered only on the tree's own file system and when the user owns it.
bool MayEnter(int folderFd, dev_t device) {
  struct stat info;
  return fstat(folderFd, &info) == 0 && info.st_dev == device && info.st_uid == geteuid();
}

void DeleteEntryAt(int parentFd, const char* name, unsigned char type, dev_t device);

// Deletes the entries of the open folder; takes over `folderFd`.
void DeleteEntriesOf(int folderFd, dev_t device) {
  DIR* folder = fdopendir(folderFd);
  if (!folder) {
    close(folderFd);
    return;
  }
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    DeleteEntryAt(dirfd(folder), name.c_str(), entry->d_type, device);
  }
  closedir(folder);
}

// Deletes the folder `name` of `parentFd` with its contents; a link or a file of that name (the
// entry may have changed since it was listed) is removed as it is.
void DeleteTreeAt(int parentFd, const char* name, dev_t device) {
  int folderFd = OpenFolderAt(parentFd, name);
  if (folderFd < 0) {
    if (errno == ENOTDIR || errno == ELOOP) unlinkat(parentFd, name, 0);
    return;
  }
  if (!MayEnter(folderFd, device)) {
    close(folderFd);
    return;
  }
  DeleteEntriesOf(folderFd, device);
  unlinkat(parentFd, name, AT_REMOVEDIR);
}

void DeleteEntryAt(int parentFd, const char* name, unsigned char type, dev_t device) {
  if (type == DT_DIR || type == DT_UNKNOWN) {
    DeleteTreeAt(parentFd, name, device);
  } else {
    unlinkat(parentFd, name, 0);
  }
}

}  // namespace

void DeleteFolderTree(const std::string& parent, const std::string& name) {
  if (!IsOneComponent(name)) return;
  int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return;
  struct stat info;
  if (fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    DeleteTreeAt(parentFd, name.c_str(), info.st_dev);
  }
  close(parentFd);
}
