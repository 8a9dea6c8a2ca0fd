// Stand-ins for the registry values the engine reads.
#pragma once

#include <string>

// The user's documents folder ("Personal" of the user shell folders), with a closing separator:
// XDG_DOCUMENTS_DIR of the user's user-dirs.dirs, else $HOME/Documents; "/" when neither is known.
std::string PlatformGetUserDocumentsFolder();
