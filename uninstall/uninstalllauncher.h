// The uninstall launcher: asks the user to confirm, offers to keep or delete the save games, finds
// the install folder in the registry store, makes sure the uninstaller it carries is in that folder
// as "unwise.exe" and starts it there with the installer's log ("unwise.exe /Z /A install.log").
//
// Nothing is deleted or written before the install folder and its "install.log" are found, and the
// save games go only once the uninstaller has started, so a failed uninstall keeps them. Every way
// out is an exit code: 0 when the user stops or the uninstaller started, 1 after the error text.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <span>
#include <string>

#include "uninstall/uninstalldialogs.h"
#include "uninstall/uninstalltexts.h"

// What the launcher works with: the program passes its own, tests their own.
struct UninstallEnvironment {
  std::span<const unsigned char> payload;  // the uninstaller program, written unchanged
  std::string registryStore;               // registry text store that holds InstallDir
  std::string documentsFolder;             // as PlatformGetUserDocumentsFolder answers: "/" when unknown
  FILE* input = stdin;                     // the terminal, when there is no display
  FILE* output = stdout;
  FILE* errors = stderr;
};

// Save folder below the documents folder.
extern const char* const kSavegameFolderName;
// Registry key and value of the install folder.
extern const char* const kInstallKey;
extern const char* const kInstallDirValue;

class UninstallLauncher {
 public:
  // Keeps a copy of the environment; starts SDL's video for the dialogs.
  explicit UninstallLauncher(const UninstallEnvironment& environment);

  // The whole run: ConfirmUninstall, AskKeepSavegames, RunUninstaller; answers the exit code.
  int UninstallMain();

  // The language whose texts are shown: always 0, English.
  static int GetLanguageIndex() { return 0; }
  // False when the user does not want to uninstall (No, or end of input).
  bool ConfirmUninstall();
  // Yes keeps the save games, No deletes them once the uninstaller runs, Cancel stops.
  DialogAnswer AskKeepSavegames();
  // Finds the install folder and its log, puts the uninstaller there and starts it; then deletes
  // the save games when asked. Answers the exit code.
  int RunUninstaller(bool deleteSavegames);
  // The absolute install folder without a closing '/'; false when the value is missing or relative.
  bool ReadInstallDir(std::string* folder) const;
  // The documents folder with a closing '/'; "" when it is not known.
  std::string GetPersonalFolder() const;
  // Writes the carried uninstaller as `folder`/unwise.exe (mode 0755) unless an identical copy is
  // there already; another file is replaced whole through a temporary file. False after reporting why
  // on the error stream.
  bool ExtractUninstaller(const std::string& folder);
  // Starts `folder`/`program` with the arguments "/Z /A install.log" in that folder, inheriting the
  // environment, without waiting for it. False after reporting why on the error stream.
  bool StartProcess(const std::string& program, const std::string& folder);
  // Shows the error text and answers the exit code 1, which the caller returns.
  int ShowErrorAndExit();

  // The uninstaller's process id once started, else -1 (tests wait for it).
  pid_t StartedProcess() const { return m_started; }

 private:
  const char* Text(UninstallText text) const;
  void DeleteSavegames();
  void ReportFailure(const char* what, const std::string& path, int error);

  UninstallEnvironment m_environment;
  UninstallDialogs m_dialogs;
  pid_t m_started = -1;
};
