// The system's OpenGL driver as the program keeps it: loaded once, for the rest of the run.
//
// The window system and the headless contexts load the driver (Mesa's DRI driver) when a GL window,
// display or context is made, and unload it when the last is gone. Each load sets the driver up again
// (slow), and what the driver leaves behind at each unload is lost for good. Kept loaded, it sets up
// once, and its blocks stay the driver's: the test build's leak check is told to leave blocks made
// inside the driver to it (what it keeps only through its threads' storage, which the check cannot
// see), and can name it only while it is loaded.
#pragma once

#include <string>
#include <vector>

// The files of the GL drivers loaded now, as the loader names them.
std::vector<std::string> PlatformLoadedGlDrivers();

// Marks every GL driver loaded so far as never to be unloaded. Cheap when there is none or all are
// kept already; call it after each step that may have loaded one.
void PlatformKeepGlDriverLoaded();

// Whether the file is a GL driver library as PlatformKeepGlDriverLoaded knows them: Mesa's DRI
// drivers ("<name>_dri.so") and the gallium library later versions moved them into.
bool PlatformIsGlDriverFile(const char* path);
