/*
 * Runs the uninstall as a chain of steps in which a refusal or failure ends the run before the
 * next step. UninstallMain turns the two answers into one flag for RunUninstaller, which finds the
 * folder, checks the log, places the program and starts it. The helpers that touch files hand back
 * a bool or an errno value, and the methods turn that into a detailed line through ReportFailure.
 * ShowErrorAndExit then adds the general text for the user, so a failure yields both.
 */
#include "uninstall/uninstalllauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win/pregistry.h"
#include "uninstall/deletefoldertree.h"

extern char** environ;

// The extern declarations in the header give these constants external linkage; without them a
// const at namespace scope would be private to this source file.
const char* const kSavegameFolderName = "Larkspur Wardens";
const char* const kInstallKey = "HKEY_LOCAL_MACHINE\\Software\\Halcyon Works\\Larkspur";
const char* const kInstallDirValue = "InstallDir";

namespace {

const char* const kUninstallerName = "unwise.exe";
const char* const kInstallerLogName = "install.log";

// Follows links, unlike HoldsPayload: a log that is a link to a regular file is accepted.
bool IsFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Reads exactly `size` bytes; false at a short read or an error.
bool ReadAll(int fd, unsigned char* data, size_t size) {
  while (size > 0) {
    // A read may deliver fewer bytes than asked for, so the loop advances by n. An n of 0 here
    // means the file ended early.
    ssize_t n = read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool WriteAll(int fd, std::span<const unsigned char> data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, yet the caller reports errno as the reason; a stale 0
      // there would pass for success.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data = data.subspan(size_t(n));
  }
  return true;
}

// True when `path` is an executable regular file (not a link) holding exactly `payload`.
bool HoldsPayload(const std::string& path, std::span<const unsigned char> payload) {
  // O_NOFOLLOW makes a link fail here, so it counts as different and gets replaced. O_NONBLOCK
  // keeps the open from hanging on a FIFO before fstat can reject it.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool same = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) &&
              size_t(info.st_size) == payload.size();
  if (same) {
    std::vector<unsigned char> content(payload.size());
    // The size was compared first, so the buffer is as long as the payload. The empty case skips
    // memcmp, which must not be given null pointers even for length 0.
    same = ReadAll(fd, content.data(), content.size()) &&
           (payload.empty() || memcmp(content.data(), payload.data(), payload.size()) == 0);
  }
  close(fd);
  return same;
}

// Writes `data` as `target`, mode 0755, through a temporary file beside it renamed over it, so a
// failed write leaves the old file whole. Answers 0, or the errno of the failure.
int WriteExecutableReplacing(const std::string& target, std::span<const unsigned char> data) {
  // The temporary file sits in the target's folder because rename cannot cross file systems.
  // mkostemp overwrites the six X characters with a unique suffix.
  std::string temporary = target + ".XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  // mkostemp creates the file readable and writable by its owner alone; fchmod sets the exact mode
  // whatever the umask.
  if (fchmod(fd, 0755) != 0 || !WriteAll(fd, data)) error = errno;
  // Closing can report a late write error, so it counts as a failure, but an earlier error is kept
  // as the real reason. The file must also be closed before it is started, since Linux refuses to
  // execute a file open for writing.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  return error;
}

}  // namespace

UninstallLauncher::UninstallLauncher(const UninstallEnvironment& environment)
    : m_environment(environment), m_dialogs(environment.input, environment.output, environment.errors) {}

int UninstallLauncher::UninstallMain() {
  if (!ConfirmUninstall()) return 0;
  DialogAnswer keep = AskKeepSavegames();
  if (keep == DialogAnswer::Cancel) return 0;
  // The question is about keeping, the parameter about deleting, so No becomes true.
  return RunUninstaller(keep == DialogAnswer::No);
}

const char* UninstallLauncher::Text(UninstallText text) const {
  return UninstallTextOf(text, GetLanguageIndex());
}

bool UninstallLauncher::ConfirmUninstall() {
  return m_dialogs.AskYesNo(Text(UninstallText::Caption), Text(UninstallText::ConfirmQuestion)) ==
         DialogAnswer::Yes;
}

DialogAnswer UninstallLauncher::AskKeepSavegames() {
  return m_dialogs.AskYesNoCancel(Text(UninstallText::Caption), Text(UninstallText::KeepSavegamesQuestion));
}

int UninstallLauncher::RunUninstaller(bool deleteSavegames) {
  std::string folder;
  if (!ReadInstallDir(&folder)) {
    ReportFailure("no install folder (InstallDir) in", m_environment.registryStore, 0);
    return ShowErrorAndExit();
  }
  const std::string log = folder + "/" + kInstallerLogName;
  if (!IsFile(log)) {
    ReportFailure("cannot find", log, 0);
    return ShowErrorAndExit();
  }
  // The order matters: the log is checked before anything is written, and the save games are
  // touched after a successful start.
  if (!ExtractUninstaller(folder)) return ShowErrorAndExit();
  if (!StartProcess(kUninstallerName, folder)) return ShowErrorAndExit();
  if (deleteSavegames) DeleteSavegames();
  return 0;
}

bool UninstallLauncher::ReadInstallDir(std::string* folder) const {
  std::string value;
  if (!PlatformReadRegistryValue(m_environment.registryStore, kInstallKey, kInstallDirValue, &value))
    return false;
  // A relative path would depend on the current folder. Closing slashes are then dropped, so
  // "/opt/game//" becomes "/opt/game", while "/" itself stays.
  if (value.empty() || value[0] != '/') return false;
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  *folder = value;
  return true;
}

std::string UninstallLauncher::GetPersonalFolder() const {
  std::string folder = m_environment.documentsFolder;
  if (folder.empty() || folder[0] != '/') return std::string();
  char resolved[PATH_MAX];
  // Catches other spellings of the root, such as "/home/..", which would otherwise place the save
  // folder directly below "/". A path that realpath cannot resolve is not rejected here.
  if (realpath(folder.c_str(), resolved) && strcmp(resolved, "/") == 0) return std::string();
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool UninstallLauncher::ExtractUninstaller(const std::string& folder) {
  const std::string target = folder + "/" + kUninstallerName;
  if (HoldsPayload(target, m_environment.payload)) return true;
  int error = WriteExecutableReplacing(target, m_environment.payload);
  if (error == 0) return true;
  ReportFailure("cannot write", target, error);
  return false;
}

bool UninstallLauncher::StartProcess(const std::string& program, const std::string& folder) {
  const std::string path = folder + "/" + program;
  char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("/Z"),
                             const_cast<char*>("/A"), const_cast<char*>(kInstallerLogName), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child changes folder before it runs the program, so the bare log name in its arguments is
  // found there. The launcher's own folder stays unchanged.
  int error = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = -1;
  // posix_spawn returns the error number instead of setting errno, so the result goes straight to
  // ReportFailure.
  if (error == 0) error = posix_spawn(&child, path.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ReportFailure("cannot start", path, error);
    return false;
  }
  m_started = child;
  return true;
}

int UninstallLauncher::ShowErrorAndExit() {
  m_dialogs.ShowError(Text(UninstallText::Caption), Text(UninstallText::MissingInformation));
  return 1;
}

// Only once the uninstaller runs: a failed uninstall must not take the save games with it.
void UninstallLauncher::DeleteSavegames() {
  const std::string documents = GetPersonalFolder();
  // An unknown folder leads to a notice, not a failure: the uninstaller already runs and the exit
  // code stays 0.
  if (documents.empty()) {
    m_dialogs.ShowNotice(Text(UninstallText::Caption), kSavegamesNotDeletedText);
    return;
  }
  DeleteFolderTree(documents, kSavegameFolderName);
}

// One line on the error stream with the path and, when known, the system's reason.
void UninstallLauncher::ReportFailure(const char* what, const std::string& path, int error) {
  if (error != 0) {
    fprintf(m_environment.errors, "uninstall_launcher: %s %s: %s\n", what, path.c_str(), strerror(error));
  } else {
    fprintf(m_environment.errors, "uninstall_launcher: %s %s\n", what, path.c_str());
  }
  fflush(m_environment.errors);
}
