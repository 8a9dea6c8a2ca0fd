// Test fixtures of the uninstall launcher: a temporary machine with an install folder, a documents
// folder holding save games, a folder outside both, a registry store, and a way to run programs
// with their own folder, environment and input.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/common/lwtest.h"

// Runs `arguments` (the program first) in `folder` with the given environment and `input` on its
// standard input; answers the exit code, -1 when it could not run or did not exit normally.
int RunProgram(const std::vector<std::string>& arguments, const std::string& folder,
               const std::vector<std::string>& environment, const std::string& input);
// Waits for a started child; its exit code, -1 when it did not exit normally.
int WaitForChild(pid_t child);
// This process's environment with `overrides` ("NAME=value") in place of the variables they name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides);

// Files.
void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644);
std::string ReadFile(const std::string& path);
void MakeFolders(const std::string& path);
bool Exists(const std::string& path);  // a link counts, whether or not its target exists
bool IsLink(const std::string& path);
std::string PhysicalPath(const std::string& path);

// The machine: root/install (with install.log), root/documents/Larkspur Wardens (save games in
// subfolders, a link to a folder outside and one to a file outside), root/outside, root/registry.txt
// naming root/install as InstallDir.
class UninstallMachine : public testing::Test {
 protected:
  UninstallMachine();

  std::string Install() const { return m_root.File("install"); }
  std::string Documents() const { return m_root.File("documents"); }
  std::string Savegames() const { return Documents() + "/Larkspur Wardens"; }
  std::string Outside() const { return m_root.File("outside"); }
  std::string Store() const { return m_root.File("registry.txt"); }
  // Every save-game file and the outside files are where they were planted.
  bool SavegamesUntouched() const;
  bool OutsideUntouched() const;
  // The registry store with exactly these lines.
  void WriteStore(const std::string& lines) const;

  TempDir m_root;
};
