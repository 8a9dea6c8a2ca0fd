// Stand-ins for the registry values the programs read. The registry is a text store of one
// "key\name=value" line per value ("HKEY_LOCAL_MACHINE\Software\...\InstallDir=/opt/..."), written by
// the install step; keys and names match without regard to case, as the registry's do, and the value
// is the rest of the line. Lines of another form are ignored.
#pragma once

#include <string>

// The user's documents folder ("Personal" of the user shell folders), with a closing separator:
// $XDG_DOCUMENTS_DIR, else XDG_DOCUMENTS_DIR of the user's user-dirs.dirs read as xdg-user-dir reads
// it (shell quoting and escapes, $HOME), else $HOME/Documents; "/" when none is known. Relative
// paths count as none. The name is kept (pkeptfolders.h), so a path the engine builds below it
// leads into it whatever its name holds.
std::string PlatformGetUserDocumentsFolder();

// The program's folder of the user's settings, with a closing "/": $XDG_CONFIG_HOME/LarkspurWarden/,
// with $HOME/.config in place of $XDG_CONFIG_HOME when it is not set; "" when neither is known.
std::string PlatformUserSettingsFolder();

// Path of the registry store: $XDG_CONFIG_HOME/LarkspurWarden/registry.txt, with $HOME/.config in place
// of $XDG_CONFIG_HOME when it is not set; "" when neither is known.
std::string PlatformRegistryStorePath();

// The value `name` of the key `key` in the store file at `storePath`, the last line naming it winning;
// false, leaving *value alone, when the file, the key or the value is missing.
bool PlatformReadRegistryValue(const std::string& storePath, const std::string& key, const std::string& name,
                               std::string* value);
