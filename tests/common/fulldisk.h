// Disks that fill up, for tests of writes that must lose nothing when the disk is full.
//
// FillingDiskFiles is the file system object with a write that fails (ENOSPC) from the Nth on: the
// failure comes at the file layer every save and profile write goes through. RunOnSmallTmpfs gives
// a piece of a test a real small disk: a tmpfs mounted over a folder in a user and mount namespace
// of a child process, where the disk fills up as disks do; machines that let no test mount one skip
// such tests.
#pragma once

#include <functional>
#include <string>

#include "engine/system/_wintel/zsysfilewintel.h"

class FillingDiskFiles : public ZSysFileWintel {
 public:
  // The file system object until the end of its scope; the one before (taken before this one makes
  // itself the file system object) comes back then.
  explicit FillingDiskFiles(ZSysFile* previous = SysFile);
  ~FillingDiskFiles() override;

  bool WriteTo(void* handle, const void* data, u32 size) override;

  // Writes that still succeed; the next fails with ENOSPC.
  int writesLeft = 1 << 30;

 private:
  ZSysFile* m_previous;
};

// Runs the body in a child process that sees a tmpfs of the given size over the folder (which must
// exist). Answers the body's answer (its exit code; 0 for success), or -1 when no tmpfs could be
// mounted here. The child ends without running destructors: it must leave nothing to the parent.
int RunOnSmallTmpfs(const std::string& folder, size_t bytes, const std::function<int()>& body);
// The bytes a file of the given size takes on the tmpfs: whole pages.
size_t TmpfsBytes(size_t fileSize);
// Takes all but the given bytes of the file system holding the folder with a file of its own;
// false when it could not.
bool FillDiskBut(const std::string& folder, size_t bytesLeft);
