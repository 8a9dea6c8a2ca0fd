// The system interface of this platform: the main window and its message pump, the main loop, the
// engine start and shutdown, the frame, and the machine's clocks and keys.
#pragma once

#include "engine/system/_wintel/zinputscript.h"
#include "engine/system/zreplay.h"
#include "engine/system/zsysinterface.h"
#include "platform/win/pwinwindow.h"

// Settings that the platform's layer reads from the options; defaults as without the key.
struct ZWintelOptionSettings {
  s32 windowWidth = 640;
  s32 windowHeight = 480;
  s32 refreshRate = 0;  // full-screen refresh rate for the renderer, 0 = the device's default
  s32 colorDepth = 0;
  s32 windowX = -1;
  s32 windowY = -1;
  s32 shadowDetail = 2;
  s32 textureResolution = 0;
  bool disableOptions = false;
  bool stitch = true;
  bool textures = true;
  bool scriptRTC = false;
  bool pathfinderInfo = false;
  bool scriptDebug = false;
  bool saveRecordRuntime = false;
  bool packSmall = false;
  zstring directPlayDll;
  zstring localeDll;
  zstring scriptDll;
  zstring scriptIfDll;
  zstring soundDll;
  zstring textureExtension = "_pc";
  zstring errorLog;  // where processor exceptions are reported
  zstring playFile;
  zstring recordFile;
  // The replay file the run plays or records ("PlayFile" wins over "RecordFile").
  zstring activePlayFile;
  zstring activeRecordFile;
};

// A display mode: resolution, colour depth and full screen or window.
struct ZDisplayMode {
  s32 width;
  s32 height;
  s32 colorDepth;
  bool fullScreen;
};

class ZSysInterfaceWintel : public ZSysInterfacePack {
 public:
  explicit ZSysInterfaceWintel(void* instance);
  ~ZSysInterfaceWintel() override;

  bool Initialise() override;
  void PrintStatus(bool brief) override;
  void CreateScriptEngine() override;
  void ReleaseScriptEngine() override;
  bool PumpMessages(void* window) override;
  void Shutdown() override;
  void ReadOptions() override;
  void CreateConfiguration() override;
  // Writes the graphics settings back into the options file named first in the option string, else
  // the one the run read (GetIniName); false, with
  // *problem (when given) saying why in words for the player, when it could not.
  virtual bool SaveGraphicsOptions(std::string* problem = nullptr);
  zstring GetKeyName(int scanCode) override;
  int KeyToAscii(int virtualKey) override;
  bool AsyncKeyDown(int virtualKey) override;
  void SetWindowTitle(const char* text) override;
  // Each window object closes its window, then the main window is hidden (it is shown before any
  // render window adopts it).
  void CloseRenderWindows() override;
  void RunMain(const char* optionString) override;
  bool EngineStep(int ignored, int frameArgument) override;
  void PostFrame() override;
  void Sleep(float milliseconds) override;
  void SeedRandom(u32 seed, const char* file, int line) override;
  s32 Random(const char* file, int line) override;
  s64 ReadCycleCounter(const char* file, int line) override;
  float GetProcessorMHz() override;

  // Calls the module's exported "NotifyDestroy" when the module lives in a library of its own.
  void CallNotifyDestroy(ZDllBase* module);
  // Passes the frame's input state through the replay recorder and seeds the random generator
  // from the logic counter (the cycle counter, or the fixed clock with a fixed frame step).
  void ReplayInputState(const char* file, int line);
  // The replay (zsysinterfacewintelreplay.cpp): "PlayFile" plays a recording back, else
  // "RecordFile" records one.
  uword ReplayValue(void* data, u32 size, u32 id, const char* file, int line) override;
  // Writes the recording made so far to the record file, replacing it, and ends the recording.
  virtual void WriteRecording();
  virtual void EndPlayback();
  bool IsReplayRecording() const { return m_wintel.activeRecordFile.length() > 0; }
  bool IsReplayPlaying() const { return m_wintel.activePlayFile.length() > 0; }
  // The playback stopped (the recording ended or went another way); live values are used.
  bool HasReplayFailed() const { return m_replay.HasPlayFailed(); }

  // The window procedure of the main window's class.
  static PLResult WndProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam);

  bool IsActive() const { return m_active != 0; }
  bool IsFullScreen() const { return m_fullScreen; }
  const char* GetWindowClassName() const { return m_className; }
  const zstring& GetDrawDll() const { return m_drawDll; }
  const ZWintelOptionSettings& GetWintelSettings() const { return m_wintel; }
  // The shadow detail is written back with the graphics options: both copies follow.
  void SetShadowDetail(s32 detail) override {
    ZSysInterfacePack::SetShadowDetail(detail);
    m_wintel.shadowDetail = GetSettings().shadowDetail;
  }
  s32 GetTextureResolution() const override { return m_wintel.textureResolution; }
  void SetTextureResolution(s32 levels) override {
    m_wintel.textureResolution = levels < 0                      ? 0
                                 : levels > MaxTextureResolution ? MaxTextureResolution
                                                                 : levels;
  }
  static constexpr s32 MaxTextureResolution = 3;
  // The display mode of this run, as the options set it and the render window completes it.
  ZDisplayMode GetDisplayMode() const {
    return {m_wintel.windowWidth, m_wintel.windowHeight, m_wintel.colorDepth, m_fullScreen};
  }
  void SetColorDepth(s32 bits) { m_wintel.colorDepth = bits; }
  // The window's top left corner on the screen; -1 centres it.
  s32 GetWindowX() const { return m_wintel.windowX; }
  s32 GetWindowY() const { return m_wintel.windowY; }
  void SetWindowPosition(s32 x, s32 y) {
    m_wintel.windowX = x;
    m_wintel.windowY = y;
  }
  // The display mode the render window keeps for the next engine start. It is taken over the
  // options' values only after RequestDisplayRestart.
  ZDisplayMode& PendingDisplayMode() { return m_pendingDisplay; }
  // Restarts the engine at the next step with the pending display mode and, when renderer is not
  // null, that renderer.
  void RequestDisplayRestart(const char* renderer);

  // The free screenshot name for the configured pattern ("pic0001.tga": four digits before the
  // extension); false when the pattern has no number or every number is taken.
  bool NextScreenshotName(zstring* name);
  // The option "ScreenshotAtFrame <frame> [file]": after that frame of each engine run (from 1) the
  // first window object writes a screenshot to the file, or under the next free screenshot name.
  int GetScreenshotFrame() const { return m_screenshotFrame; }
  const zstring& GetScreenshotFile() const { return m_screenshotFile; }
  // The option "InputScript <file>": keys and console lines the run is given frame by frame.
  const ZInputScript& GetInputScript() const { return m_inputScript; }
  // The option "ShowEveryNthFrame <n>": every frame runs and is walked for drawing as ever, but only
  // every nth frame's picture (counted as "ScreenshotAtFrame" counts) reaches the screen, besides the
  // frames a screenshot is taken after and the run's last frame where it is known beforehand
  // ("AutoExit", the input script's end); the screen keeps the last picture shown meanwhile.
  // Whether the frame being run is shown; true outside a frame.
  bool IsFrameShown() const { return m_frameShown; }

 protected:
  bool ReadPerformanceCounter(s64* value) override;
  long ReadProcessClock() override;
  s64 CycleCounterFrequency() override;

  bool CreateMainWindow();
  PLResult HandleMessage(PWindow* window, unsigned message, PWParam wParam, PLParam lParam);
  void OnActivate(bool active);
  // The start of a run of the engine. It has no failure to answer: what cannot start is a fatal
  // error, and a scene that cannot load falls back to the error scene.
  void Init();
  // SIGTERM or SIGINT: ends the run as Quit does, with the exit code 128 + the signal's number.
  void QuitOnSignal(int signal);
  void CreateRenderer();
  // Takes the display mode (and renderer) a render window asked for over the options' values.
  void ApplyDisplayRequest();
  void Frame(int frameArgument);
  // Whether the frame about to run is one "ShowEveryNthFrame" shows.
  bool FrameToShow();
  void FrameTryCatch(int frameArgument);
  void RouteMouseToWindowObject();
  // The error-log path beside the executable and the report writer for processor exceptions.
  void SetUpErrorLog();
  // At each engine start: the log's path as the options give it, and in the try/catch mode a
  // fresh log.
  void PrepareErrorLog();
  void ReleaseErrorLog();
  // The error log beside the executable, or in the state folder when that cannot be written.
  static zstring DefaultErrorLog();
  // "ErrorLog <file>": a file that cannot be written is said, and the default log is kept.
  void ReadErrorLog(const char* path);
  // Reads "<frame> [file]" (the file may be quoted); a frame that is not a positive number is
  // logged and no screenshot is taken.
  void ReadScreenshotAtFrame(const char* value);
  // "Resolution <width>x<height>[x<refresh>]"; a size the device cannot make becomes the nearest
  // one it can, logged.
  void ReadResolution(const char* value);
  // Hands the file (the next free screenshot name when null) to the first window object.
  void TakeScreenshot(const char* file);

  void* m_instance;
  char m_className[16] = {};
  void (ZSysInterfaceWintel::*m_frameCallback)(int) = &ZSysInterfaceWintel::Frame;
  bool m_tryCatch = false;
  bool m_pumpBusy = false;
  s32 m_active = 0;
  bool m_fullScreen = true;
  zstring m_drawDll = "RenderD3D.dll";
  zstring m_screenshotName = "pic0001.tga";
  int m_screenshotFrame = 0;
  zstring m_screenshotFile;
  int m_framesThisRun = 0;
  s32 m_showEveryNthFrame = 1;
  bool m_frameShown = true;
  ZInputScript m_inputScript;
  ZWintelOptionSettings m_wintel;
  ZDisplayMode m_pendingDisplay = {640, 480, 0, true};
  zstring m_pendingRenderer;
  bool m_displayRequested = false;
  ZReplay m_replay;
};

// Exported engine calls: one engine step, and a line of text for the log.
extern "C" int RunEngine(int frameArgument);
extern "C" void EditPrint(const char* text);
