// The platform layer's options: its keys, and the graphics settings written back into the options
// file.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/system/_wintel/zsysinterfacewintel.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinput.h"
#include "engine/system/zsysreplacefile.h"
#include "engine/zstdlib/zdllbase.h"
#include "platform/d3d8/object.h"
#include "platform/win/pfile.h"

namespace {

constexpr long long MaxRefreshRate = 1000;  // per second; beyond it a refresh rate is no number

// 0 takes the desktop's depth.
const ZOptionNumber ColorDepthOption("ColorDepth", {0.0, 32.0});
const ZOptionNumber TextureResolutionOption("TextureResolution", {0.0, 3.0, ZSettingRange::Held});
// Given alone, or with any number but 0, these switch stitching off and the window on.
const ZOptionNumber DisableStitchOption("DisableStitch", AnyNumberRange);
const ZOptionNumber WindowOption("Window", AnyNumberRange);
const ZOptionNumber ShowEveryNthFrameOption("ShowEveryNthFrame", {1.0, double(0x7FFFFFFF)});

// "x, y": the first integer, then after its digits any commas and blanks, the second.
void ReadPosition(const char* text, s32* x, s32* y) {
  *x = atoi(text);
  const char* p = text + strspn(text, " \t");
  if (*p == '-' || *p == '+') ++p;
  p += strspn(p, "0123456789");
  p += strspn(p, ", \t");
  *y = atoi(p);
}

// The end of the line that starts at pos: after its line feed, or after its carriage return when
// no line feed follows it, or the end of the text.
size_t LineEnd(const std::string& text, size_t pos) {
  size_t end = text.find_first_of("\r\n", pos);
  if (end == std::string::npos) return text.size();
  if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
  return end + 1;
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
  auto side = [](long long pixels) { return s32(std::clamp<long long>(pixels, 1, d3d8::MaxBackBufferSize)); };
  w.windowWidth = side(parts[0]);
  w.windowHeight = side(parts[1]);
  w.refreshRate = s32(std::clamp<long long>(parts[2], 0, MaxRefreshRate));
  if (w.windowWidth != parts[0] || w.windowHeight != parts[1]) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Resolution '%s' is outside what the device makes (1 to %d pixels a side): %dx%d is used",
        value, int(d3d8::MaxBackBufferSize), w.windowWidth, w.windowHeight);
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
  if (has("DisableTextures")) w.textures = false;
  if (has("DrawDll")) m_drawDll = value;
  if (has("EnableScriptRTC")) w.scriptRTC = true;
  if (has("EnableTimers")) m_timersValue = 1.0f;
  if (has("ErrorLog")) ReadErrorLog(value.c_str());
  if (has("LocaleDll")) w.localeDll = value;
  if (has("PathfinderInfo")) w.pathfinderInfo = true;
  if (has("Resolution")) ReadResolution(value.c_str());
  if (has("ScriptDebug")) w.scriptDebug = true;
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

bool ZSysInterfaceWintel::SaveGraphicsOptions() {
  if (m_wintel.disableOptions) return true;
  const char* cursor = m_commandLine.c_str();
  if (cursor[0] != '@') return false;
  zstring argument;
  TokenizeCommandLine(&cursor, &argument);
  const char* path = argument.c_str() + 1;
  std::string old;
  bool marked = false;
  // A file that cannot be read whole is not rewritten.
  if (!*path || !SysFile || !SysFile->Exists(path) || !ReadIniFile(&old, path, &marked)) return false;
  SysCom->SetSource(ZSRC)->Printf("Saving graphics options to %s", path);

  const ZWintelOptionSettings& w = m_wintel;
  const char* renderer =
      m_renderer && m_renderer->GetModuleName() ? m_renderer->GetModuleName() : m_drawDll.c_str();
  char resolution[32];
  snprintf(resolution, sizeof resolution, "%dx%d", w.windowWidth, w.windowHeight);
  struct Line {
    const char* key;
    std::string value;  // empty: the key alone
    bool written;
  } lines[] = {
      {"Window", "", m_fullScreen},  // in full screen every "Window" line goes
      {"Resolution", resolution, false},
      {"DrawDll", renderer, false},
      {"ColorDepth", std::to_string(w.colorDepth), false},
      {"ShadowDetail", std::to_string(w.shadowDetail), false},
      {"TextureResolution", std::to_string(w.textureResolution), false},
  };
  auto lineText = [](const Line& line) {
    return line.value.empty() ? std::string(line.key) + "\r\n"
                              : std::string(line.key) + " " + line.value + "\r\n";
  };

  // A file that began with a byte-order mark keeps it.
  std::string text = marked ? Utf8Bom : "";
  const size_t markLength = text.size();
  for (size_t pos = 0; pos < old.size();) {
    size_t end = LineEnd(old, pos);
    Line* match = nullptr;
    for (Line& line : lines) {
      if (StrNCmpNoCase(old.c_str() + pos, line.key, strlen(line.key)) == 0) {
        match = &line;
        break;
      }
    }
    if (!match) {
      text.append(old, pos, end - pos);
    } else if (!match->written) {
      text += lineText(*match);
      match->written = true;
    }
    pos = end;
  }
  // Keys that were not in the file are added on lines of their own.
  if (text.size() > markLength && text.back() != '\n' && text.back() != '\r') text += "\r\n";
  for (Line& line : lines) {
    if (!line.written) text += lineText(line);
  }
  if (ReplaceFileContents(path, text.data(), text.size())) return true;
  SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to write the options file %s", path);
  return false;
}
