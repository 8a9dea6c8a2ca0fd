// Stand-ins for the few operating-system services the engine asks of Windows: executable path,
// message boxes, debugger break, the named instance mutex.
#pragma once

#include <string>

// Full path of the running executable ("" when it cannot be read).
std::string PlatformExecutablePath();
// The running executable's file name without folder and extension ("LarkspurWarden"); "" when the
// path cannot be read.
std::string PlatformProgramName();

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

// True when windows appear on a screen; false without a display (SDL's offscreen or dummy video
// driver) or before the video subsystem is up.
bool PlatformHasDisplay();

// The processor's MMX and SSE instruction sets, as its feature flags report them; both false on a
// processor of another family.
struct PlatformCpuFeatures {
  bool mmx = false;
  bool sse = false;
};
PlatformCpuFeatures PlatformGetCpuFeatures();

// SIGINT and SIGTERM become a quit request, so a program started from a terminal or a script shuts
// down in order. Install and restore pair up; PlatformTakeQuitSignal answers the number of the
// signal received since it last answered, once, and 0 when none was.
void PlatformInstallQuitSignals();
void PlatformRestoreQuitSignals();
int PlatformTakeQuitSignal();
