// The platform layer's options: its keys, and the graphics settings written back into the options
// file.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/system/_wintel/zsysinterfacewintel.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zoptionsfilewriter.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinput.h"
#include "engine/zstdlib/zdllbase.h"
#include "platform/d3d8/object.h"
#include "platform/win/pfile.h"
#include "platform/win/pwinwindow.h"

namespace {

constexpr long long MaxRefreshRate = 1000;  // per second; beyond it a refresh rate is no number

// 0 takes the desktop's depth.
const ZOptionNumber ColorDepthOption("ColorDepth", {0.0, 32.0});
const ZOptionNumber TextureResolutionOption("TextureResolution", {0.0, 3.0, ZSettingRange::Held});
// Given alone, or with any number but 0, these switch stitching off and the window on.
const ZOptionNumber DisableStitchOption("DisableStitch", AnyNumberRange);
const ZOptionNumber WindowOption("Window", AnyNumberRange);
// Debug switches, read the same way.
const ZOptionNumber DisableTexturesOption("DisableTextures", AnyNumberRange);
const ZOptionNumber ScriptRtcOption("EnableScriptRTC", AnyNumberRange);
const ZOptionNumber EnableTimersOption("EnableTimers", AnyNumberRange);
const ZOptionNumber PathfinderInfoOption("PathfinderInfo", AnyNumberRange);
const ZOptionNumber ScriptDebugOption("ScriptDebug", AnyNumberRange);
const ZOptionNumber ShowEveryNthFrameOption("ShowEveryNthFrame", {1.0, double(0x7FFFFFFF)});

// One whole number of a position at text, blanks before it; false when there is none or it lies
// beyond what a window's place holds.
bool ReadCoordinate(const char* text, const char** end, s32* value) {
  char* after = nullptr;
  errno = 0;
  const long long number = strtoll(text, &after, 10);
  *end = after;
  if (after == text || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return false;
  *value = s32(number);
  return true;
}

// "x, y": two whole numbers, commas and blanks between them. Any other text is said, and the
// window keeps the place it had.
void ReadPosition(const char* text, s32* x, s32* y) {
  s32 first = 0, second = 0;
  const char* end = text;
  bool read = ReadCoordinate(text, &end, &first);
  read = read && ReadCoordinate(end + strspn(end, ", \t"), &end, &second);
  if (!read || end[strspn(end, " \t")] != '\0') {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: StartUpperPos needs <x>, <y> in whole numbers: '%s'; the window "
        "keeps its place",
        text);
    return;
  }
  *x = first;
  *y = second;
}

}  // namespace

void ZSysInterfaceWintel::ReadScreenshotAtFrame(const char* value) {
  char* end = nullptr;
  long frame = strtol(value, &end, 10);
  if (end == value || frame <= 0 || frame > 0x7FFFFFFF) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ScreenshotAtFrame needs a frame number from 1: '%s'", value);
    return;
  }
  std::string file = end;
  file.erase(0, file.find_first_not_of(" \t"));
  file.erase(file.find_last_not_of(" \t\r\n") + 1);
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
  m_screenshotFrame = int(frame);
  m_screenshotFile = file.c_str();
}

void ZSysInterfaceWintel::ReadResolution(const char* value) {
  // Read wide, so that no number overflows before it is compared.
  ZWintelOptionSettings& w = m_wintel;
  long long parts[3] = {w.windowWidth, w.windowHeight, w.refreshRate};
  const char* p = value;
  int read = 0;
  while (read < 3) {
    char* end = nullptr;
    long long number = strtoll(p, &end, 10);
    if (end == p) break;
    parts[read++] = number;
    p = end;
    if (*p != 'x' && *p != 'X') break;
    ++p;
  }
  if (read < 2) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Resolution needs <width>x<height>: '%s'", value);
    return;
  }
  // A picture larger than the screens show is never seen whole, and off screen it takes seconds
  // a frame: it is made as large as they show.
  int largestWidth = int(d3d8::MaxBackBufferSize), largestHeight = int(d3d8::MaxBackBufferSize);
  PlatformGetLargestWindow(&largestWidth, &largestHeight);
  auto side = [](long long pixels, int largest) {
    return s32(std::clamp<long long>(pixels, 1, std::min<long long>(largest, d3d8::MaxBackBufferSize)));
  };
  w.windowWidth = side(parts[0], largestWidth);
  w.windowHeight = side(parts[1], largestHeight);
  w.refreshRate = s32(std::clamp<long long>(parts[2], 0, MaxRefreshRate));
  auto beyondDevice = [](long long pixels) { return pixels < 1 || pixels > d3d8::MaxBackBufferSize; };
  if (beyondDevice(parts[0]) || beyondDevice(parts[1])) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Resolution '%s' is outside what the device makes (1 to %d pixels a side): %dx%d is used",
        value, int(d3d8::MaxBackBufferSize), w.windowWidth, w.windowHeight);
  } else if (w.windowWidth != parts[0] || w.windowHeight != parts[1]) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Resolution '%s' is larger than the screen shows (%dx%d): %dx%d is used", value, largestWidth,
        largestHeight, w.windowWidth, w.windowHeight);
  }
  SysCom->SetSource(ZSRC)->Printf("Resolution %dx%dx%d", w.windowWidth, w.windowHeight, w.refreshRate);
}

void ZSysInterfaceWintel::ReadOptions() {
  ZSysInterfacePack::ReadOptions();
  ReadPackOptions(true);
  ZWintelOptionSettings& w = m_wintel;
  zstring value;
  auto has = [this, &value](const char* key) { return GetOption(key, &value); };
  if (has("AutoDumpName")) m_screenshotName = value;
  m_screenshotFrame = 0;
  m_screenshotFile = "";
  if (has("ScreenshotAtFrame")) ReadScreenshotAtFrame(value.c_str());
  m_inputScript.Clear();
  if (has("InputScript")) m_inputScript.Load(value.c_str());
  m_showEveryNthFrame = 1;
  ShowEveryNthFrameOption.Read(&m_showEveryNthFrame);
  ColorDepthOption.Read(&w.colorDepth);
  if (has("DirectPlayDll")) w.directPlayDll = value;
  if (has("DisableOptions")) w.disableOptions = true;
  bool noStitch = !w.stitch;
  if (DisableStitchOption.ReadPresenceSwitch(&noStitch)) w.stitch = !noStitch;
  bool noTextures = !w.textures;
  if (DisableTexturesOption.ReadPresenceSwitch(&noTextures)) w.textures = !noTextures;
  if (has("DrawDll")) m_drawDll = value;
  ScriptRtcOption.ReadPresenceSwitch(&w.scriptRTC);
  bool timers = m_timersValue != 0.0f;
  if (EnableTimersOption.ReadPresenceSwitch(&timers)) m_timersValue = timers ? 1.0f : 0.0f;
  if (has("ErrorLog")) ReadErrorLog(value.c_str());
  if (has("LocaleDll")) w.localeDll = value;
  PathfinderInfoOption.ReadPresenceSwitch(&w.pathfinderInfo);
  if (has("Resolution")) ReadResolution(value.c_str());
  ScriptDebugOption.ReadPresenceSwitch(&w.scriptDebug);
  if (has("ScriptDll")) w.scriptDll = value;
  if (has("ScriptIfDll")) w.scriptIfDll = value;
  if (has("SoundDll")) w.soundDll = value;
  ShadowDetailOption.Read(&w.shadowDetail);
  if (has("StartUpperPos")) ReadPosition(value.c_str(), &w.windowX, &w.windowY);
  if (has("TextureExtension")) w.textureExtension = value;
  TextureResolutionOption.Read(&w.textureResolution);
  if (has("UseGameController")) SetDeviceFlag(DEVICEFLAG_CONTROLLER, true);
  if (has("UseDirectInputMouse")) SetDeviceFlag(DEVICEFLAG_MOUSE, true);
  // The keyboard is always read through the input devices.
  if (has("UseDirectInputKeyboard")) SetDeviceFlag(DEVICEFLAG_KEYBOARD, true);
  if (has("UseTryCatchMainLoop")) m_tryCatch = true;
  bool windowed = !m_fullScreen;
  if (WindowOption.ReadPresenceSwitch(&windowed)) m_fullScreen = !windowed;
  if (has("PlayFile")) w.playFile = value;
  if (has("RecordFile")) {
    w.recordFile = value;
    // A recording starts afresh. Only a regular file goes: a device, FIFO or link is written in place.
    if (value.length() && SysFile && PlatformIsReplaceable(value.c_str())) SysFile->Delete(value.c_str());
  }
  if (has("SaveRecordRuntime")) w.saveRecordRuntime = true;
  if (has("PackSmall")) w.packSmall = true;

  // The device flags may have changed: the input system enables its devices anew.
  if (SysInput) SysInput->ApplyDeviceEnables();

  if (w.playFile.length()) {
    w.activePlayFile = w.playFile;
  } else if (w.recordFile.length()) {
    w.activeRecordFile = w.recordFile;
  }
}

bool ZSysInterfaceWintel::SaveGraphicsOptions(std::string* problem) {
  if (m_wintel.disableOptions) return true;
  // The options file the option string begins with; one named later ("-o ... @file", "-i file") is
  // the one the run read.
  const char* cursor = m_commandLine.c_str();
  zstring argument;
  if (cursor[0] == '@') TokenizeCommandLine(&cursor, &argument);
  const char* path = argument.length() ? argument.c_str() + 1 : GetIniName().c_str();
  const ZWintelOptionSettings& w = m_wintel;
  const char* renderer =
      m_renderer && m_renderer->GetModuleName() ? m_renderer->GetModuleName() : m_drawDll.c_str();
  char resolution[32];
  snprintf(resolution, sizeof resolution, "%dx%d", w.windowWidth, w.windowHeight);
  ZOptionsFileWriter writer("\r\n");
  // In full screen every "Window" line goes.
  if (m_fullScreen) {
    writer.Drop("Window");
  } else {
    writer.Set("Window", "");
  }
  writer.Set("Resolution", resolution);
  writer.Set("DrawDll", renderer);
  writer.Set("ColorDepth", std::to_string(w.colorDepth).c_str());
  writer.Set("ShadowDetail", std::to_string(w.shadowDetail).c_str());
  writer.Set("TextureResolution", std::to_string(w.textureResolution).c_str());
  if (writer.Write(path, "graphics")) return true;
  if (problem) *problem = writer.Problem();
  return false;
}
