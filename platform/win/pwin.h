// Stand-ins for the few operating-system services the engine asks of Windows: executable path,
// message boxes, debugger break, the named instance mutex.
#pragma once

#include <string>

// Full path of the running executable ("" when it cannot be read).
std::string PlatformExecutablePath();

// True when the file exists and can be opened for reading.
bool PlatformFileReadable(const char* path);

// Shows a message box; without a display it prints to standard error and returns at once.
void PlatformMessageBox(const char* text, const char* caption);

// Breaks into an attached debugger.
void PlatformDebugBreak();

// Text for the debugger's output window; standard error here, where a debugger shows it.
void PlatformDebugOutput(const char* text);

// Creates the named instance mutex. Nothing ever examines it, so on this platform it is only a name.
void PlatformCreateNamedMutex(const char* name);
