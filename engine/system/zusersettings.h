// The settings a player keeps when the program is started without an options file of its own: the
// options file and the controls file in the program's folder of the user's settings
// ($XDG_CONFIG_HOME/LarkspurWarden/, else ~/.config/LarkspurWarden/). Neither exists before the first
// save, which makes the folder; until then the program runs on its defaults without a word.
#pragma once

#include <string>

class ZUserSettings {
 public:
  // The options file, "options.ini" in the folder; "" when no folder of the user's settings is known.
  static std::string OptionsFile();
  // The controls file, "controls.xml" in the folder; "" when no folder is known.
  static std::string ControlsFile();
  // Whether the path names one of the two files, as the folder's name is given.
  static bool IsOptionsFile(const char* path);
  static bool IsControlsFile(const char* path);
  // Makes the folder before one of the two files is written; true when the folder is there (or the
  // path names another file, whose folder is its owner's to make).
  static bool MakeFolderFor(const char* path);
  // Tells the player that settings were not saved and why (a problem in words, or ""): a line in the
  // log and a message box over the window, which goes to standard error without a display.
  static void TellNotSaved(const char* problem);
};
