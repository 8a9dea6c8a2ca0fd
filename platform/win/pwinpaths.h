// Where the program puts the files it writes for the user to find (error log, screenshots,
// replays).
#pragma once

#include <string>

// The executable's folder when it can be written to, else $XDG_STATE_HOME/LarkspurWarden/
// ($HOME/.local/state/LarkspurWarden/ without it), made when missing. Ends in '/'; empty when none
// of them can be had.
std::string PlatformOutputFolder();
