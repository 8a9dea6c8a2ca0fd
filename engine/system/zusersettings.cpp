#include "engine/system/zusersettings.h"

#include <string>

#include "engine/system/zsyscom.h"
#include "platform/win/pfile.h"
#include "platform/win/pregistry.h"
#include "platform/win/pwin.h"

namespace {

std::string InFolder(const char* name) {
  const std::string folder = PlatformUserSettingsFolder();
  return folder.empty() ? folder : folder + name;
}

// The files are named as the system gives the folder, never with separators turned: a "\\" in a
// folder's name is part of the name.
bool SamePath(const char* path, const std::string& file) { return path && !file.empty() && file == path; }

}  // namespace

std::string ZUserSettings::OptionsFile() { return InFolder("options.ini"); }

std::string ZUserSettings::ControlsFile() { return InFolder("controls.xml"); }

bool ZUserSettings::IsOptionsFile(const char* path) { return SamePath(path, OptionsFile()); }

bool ZUserSettings::IsControlsFile(const char* path) { return SamePath(path, ControlsFile()); }

void ZUserSettings::TellNotSaved(const char* problem) {
  const bool why = problem && *problem;
  const std::string text =
      std::string("Your settings were not saved") + (why ? ": " : "") + (why ? problem : "") + ".";
  SysCom->SetSource(ZSRC)->Printf("ERROR: %s", text.c_str());
  PlatformMessageBox(text.c_str(), "Settings not saved");
}

bool ZUserSettings::MakeFolderFor(const char* path) {
  if (!IsOptionsFile(path) && !IsControlsFile(path)) return true;
  // $XDG_CONFIG_HOME itself may not exist yet either: every missing folder on the way is made.
  const std::string folder = PlatformUserSettingsFolder();
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!PlatformIsDirectory(part.c_str()) && !PlatformMakeDirectory(part.c_str())) return false;
  }
  return true;
}
