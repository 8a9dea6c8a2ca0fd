/*
 * Starts child programs with a chosen folder, environment and input, and builds and inspects the
 * file tree the uninstall tests work on. RunProgram feeds the child through a pipe and then waits
 * for it with WaitForChild. The UninstallMachine constructor plants the files, and its two
 * checking methods compare them with the very same texts, so a change to one side needs the other
 * changed too.
 */
#include "tests/uninstall/uninstallfixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

// The pointers borrow the strings' memory, so the vector passed in must outlive them and stay
// unmodified. The closing null marks the end of the list for posix_spawn.
std::vector<char*> PointersOf(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

int WaitForChild(pid_t child) {
  int status = 0;
  // A signal can interrupt the wait before the child ends, so EINTR only means trying again.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgram(const std::vector<std::string>& arguments, const std::string& folder,
               const std::vector<std::string>& environment, const std::string& input) {
  int pipeEnds[2];
  // Close-on-exec keeps the child from inheriting the write end. If it held that end open itself,
  // it would never see the end of its input. The duplicate made on standard input does not carry
  // the flag.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> argv = PointersOf(arguments);
  std::vector<char*> envp = PointersOf(environment);
  pid_t child = -1;
  // No PATH search takes place, so the first argument must be a path to the program.
  int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[0]);
  if (error == 0 && !input.empty()) {
    ssize_t written = write(pipeEnds[1], input.data(), input.size());
    (void)written;  // a child that stops reading early is the child's business
  }
  // Must come before the wait: a child that reads to the end of its input would otherwise never
  // finish.
  close(pipeEnds[1]);
  return error == 0 ? WaitForChild(child) : -1;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> result;
  for (char** variable = environ; *variable; ++variable) {
    std::string entry = *variable;
    // The name keeps its "=", so an override of HOME= does not also replace a variable such as
    // HOMEPATH.
    std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& override : overrides) replaced |= override.compare(0, name.size(), name) == 0;
    if (!replaced) result.push_back(entry);
  }
  result.insert(result.end(), overrides.begin(), overrides.end());
  return result;
}

void WriteFile(const std::string& path, const std::string& content, mode_t mode) {
  // The temporary stream closes the file at the end of this statement. A script or program must
  // not still be open for writing when it is started.
  std::ofstream(path, std::ios::binary) << content;
  chmod(path.c_str(), mode);
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void MakeFolders(const std::string& path) {
  // The search starts at 1 to skip the root slash. For /a/b/c it makes /a and /a/b, and the last
  // call makes /a/b/c; folders that already exist just make mkdir fail, which is ignored.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
  }
  mkdir(path.c_str(), 0755);
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool IsLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string PhysicalPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

UninstallMachine::UninstallMachine() {
  MakeFolders(Install());
  WriteFile(Install() + "/install.log", Install() + "/LarkspurWarden\n");
  MakeFolders(Savegames() + "/Savegame/1");
  WriteFile(Savegames() + "/Savegame/1/savedata.bin", "slot one");
  WriteFile(Savegames() + "/profile.bin", "profile");
  MakeFolders(Outside());
  WriteFile(Outside() + "/keep.txt", "not a save game");
  symlink(Outside().c_str(), (Savegames() + "/Savegame/elsewhere").c_str());
  symlink((Outside() + "/keep.txt").c_str(), (Savegames() + "/keep-link").c_str());
  WriteStore("HKEY_LOCAL_MACHINE\\Software\\Halcyon Works\\Larkspur\\InstallDir=" + Install() + "\n");
}

bool UninstallMachine::SavegamesUntouched() const {
  return ReadFile(Savegames() + "/Savegame/1/savedata.bin") == "slot one" &&
         ReadFile(Savegames() + "/profile.bin") == "profile" && IsLink(Savegames() + "/Savegame/elsewhere") &&
         IsLink(Savegames() + "/keep-link");
}

bool UninstallMachine::OutsideUntouched() const {
  return ReadFile(Outside() + "/keep.txt") == "not a save game";
}

void UninstallMachine::WriteStore(const std::string& lines) const { WriteFile(Store(), lines); }
