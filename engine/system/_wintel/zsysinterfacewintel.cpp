#include "engine/system/_wintel/zsysinterfacewintel.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/ScriptInterfaces/scriptinterfacemodule.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zenginemodule.h"
#include "engine/system/_wintel/cconfigurationwintel.h"
#include "engine/system/zcontrolshortcut.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zrunexitcode.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinput.h"
#include "engine/zwindows/zwindowobject.h"
#include "platform/win/pwin.h"
#include "platform/win/pwinclock.h"
#include "platform/win/pwinexception.h"
#include "platform/win/pwinkeys.h"

namespace {

// The exit code of a program ended by a signal: 128 and the signal's number.
constexpr int SignalExitCodeBase = 128;
const char DashedLine[] = "---------------------------------------------------------------";

}  // namespace

ZSysInterfaceWintel::ZSysInterfaceWintel(void* instance) : m_instance(instance) {
  std::string exe = PlatformExecutablePath();
  size_t slash = exe.find_last_of('/');
  m_rootFolder = slash == std::string::npos ? "" : exe.substr(0, slash).c_str();
  m_wintel.errorLog = DefaultErrorLog();
  ResetInputState();
  if (CreateMainWindow()) {
    m_usePerformanceCounter = 1;
    m_tryCatch = false;
    m_freezeNextFrame = 0;
    m_lastCounter = 0;
    m_frameCallback = &ZSysInterfaceWintel::Frame;
    m_wheelStep = 120;
    SetUpErrorLog();
  }
  PlatformInstallQuitSignals();
}

ZSysInterfaceWintel::~ZSysInterfaceWintel() {
  // A run that ends without the loop's own shutdown still releases its modules.
  if (m_initialised) {
    Shutdown();
    m_initialised = false;
  }
  DeleteWindowObjects();
  if (PWindow* window = static_cast<PWindow*>(m_mainWindow)) {
    // Detached first: closing the window at teardown is not a quit request for a later run.
    PlatformSetWindowUserData(window, nullptr);
    PlatformDestroyWindow(window);
    m_mainWindow = nullptr;
  }
  if (m_className[0]) PlatformUnregisterWindowClass(m_className);
  ReleaseErrorLog();
  PlatformRestoreQuitSignals();
  WriteRecording();
}

bool ZSysInterfaceWintel::Initialise() {
  m_pumpBusy = false;
  SetWindowTitle("");
  m_screenshotName = "pic0001.tga";
  // Nothing starts here: the first engine step starts the engine.
  m_restartPending = true;
  return true;
}

// Main loop -------------------------------------------------------------------------------------

void ZSysInterfaceWintel::RunMain(const char* optionString) {
  SetCommandLine(optionString);
  if (!PumpMessages(nullptr)) return;
  while (EngineStep(1, 1) || m_restartPending) {
  }
  WriteRecording();
  EndPlayback();
}

bool ZSysInterfaceWintel::EngineStep(int, int frameArgument) {
  if (!m_initialised) {
    if (!m_restartPending) return false;
    SetWindowTitle("");
    m_restartPending = false;
    // A restart is a new run of the engine: the previous run's quit flag must not end it.
    m_quit = false;
    if (SysFile) SysFile->StartNotify();
    Init();
    m_initialised = true;
  }
  if (const int signal = PlatformTakeQuitSignal()) QuitOnSignal(signal);
  if (!PumpMessages(nullptr) || m_restartPending || m_quit) {
    Shutdown();
    m_initialised = false;
    return false;
  }
  (this->*m_frameCallback)(frameArgument);
  PostFrame();
  EndFrameInput();
  return true;
}

// A run ended by a signal ends as a normal quit does, and reports the signal in its exit code as a
// program the signal ended would, so that the shell or the service manager that sent it sees it
// was obeyed.
void ZSysInterfaceWintel::QuitOnSignal(int signal) {
  SysCom->SetSource(ZSRC)->Printf("Signal %d (%s): the program ends as on Quit", signal, strsignal(signal));
  m_quit = true;
  SetRunExitCode(SignalExitCodeBase + signal);
}

void ZSysInterfaceWintel::Init() {
  SysCom->SetSource(ZSRC)->Printf("Starting engine, Commandline=\"%s\"\n", m_commandLine.c_str());
  ProcessIniFile(m_commandLine.c_str());
  ReadOptions();
  m_framesThisRun = 0;
  ApplyDisplayRequest();
  if (m_tryCatch) m_frameCallback = &ZSysInterfaceWintel::FrameTryCatch;
  PrepareErrorLog();
  m_defaultScene = ResolvePath(m_defaultScene.c_str());
  ResetFrameTimer();
  MeasureCpuSpeed();
  CreateConfiguration();
  m_engineModule = CreateEngineModule();
  if (m_engineModule) m_engineModule->Init();
  CreateRenderer();
  m_sound = Create();
  // The input devices are taken afresh for the new run; they stay in place.
  if (SysInput) {
    SysInput->UnacquireAll();
    SysInput->AcquireAll();
  }
  if (m_engine) m_engine->StartFirstScene();
  // The start-up time is not a frame.
  ResetFrameTimer();
  if (m_windowObjects) m_windowObjects->OnEngineStart();
  m_inputScript.Feed(1);
}

void ZSysInterfaceWintel::CreateConfiguration() {
  DeleteConfiguration();
  m_configuration = new (std::nothrow) CConfigurationWintel();
}

void ZSysInterfaceWintel::RequestDisplayRestart(const char* renderer) {
  if (renderer) m_pendingRenderer = renderer;
  m_displayRequested = true;
  RestartEngine();
}

void ZSysInterfaceWintel::ApplyDisplayRequest() {
  if (!m_displayRequested) return;
  m_displayRequested = false;
  m_wintel.windowWidth = m_pendingDisplay.width;
  m_wintel.windowHeight = m_pendingDisplay.height;
  m_wintel.colorDepth = m_pendingDisplay.colorDepth;
  m_fullScreen = m_pendingDisplay.fullScreen;
  if (m_pendingRenderer.length()) m_drawDll = m_pendingRenderer;
  m_pendingRenderer = "";
}

void ZSysInterfaceWintel::CreateRenderer() {
  const char* name = m_drawDll.c_str();
  if (StrCmpNoCase(name, "RenderD3D.DLL") == 0) m_renderer = CreateD3DDll();
  // "RenderOpenGL.DLL" is a known name, but there is no such renderer.
  if (m_renderer) {
    m_renderer->Init();
  } else if (*name) {
    SysCom->FatalError("Render '%s' is not supported.", name);
  } else {
    SysCom->FatalError("No Render is selected. Please select one.");
  }
}

void ZSysInterfaceWintel::Frame(int frameArgument) {
  if (!m_active) {
    // An inactive program sleeps until something happens to it.
    PMessage message;
    if (!PlatformPeekMessage(&message, nullptr, false)) PlatformWaitMessage();
    return;
  }
  s64 start = ReadCycleCounter(ZSRC);
  UpdateTime();
  if (m_engineTime < 0) {
    // The engine time wrapped around: the current scene starts again from time zero.
    if (m_engine) {
      zstring scene = m_engine->GetSceneName();
      m_engine->PopSceneRequest();
      m_engine->PushSceneRequest(scene.c_str());
      m_engine->ProcessSceneRequests(1);
    }
    return;
  }
  if (SysInput) SysInput->Update();
  ReplayInputState(ZSRC);
  if (m_inputActions) m_inputActions->Update();
  RouteMouseToWindowObject();
  // What the sound threads logged since the last frame reaches the console before it is drawn.
  if (SysCom) SysCom->EchoQueuedLines();
  m_frameShown = FrameToShow();
  if (m_engine) m_engine->Frame(frameArgument);
  m_frameShown = true;
  ClearInputEdges();
  s64 end = ReadCycleCounter(ZSRC);
  if (m_timersValue != 0.0f && m_cyclesPerSecond > 0.0f) {
    DebugText(0, 30, "Mainloop: %f", double(end - start) * double(m_frameRateReference) / m_cyclesPerSecond);
  }
}

// A screenshot is taken after its frame from the front buffer: that frame is always shown.
bool ZSysInterfaceWintel::FrameToShow() {
  const int frame = m_framesThisRun + 1;
  return m_showEveryNthFrame <= 1 || frame % m_showEveryNthFrame == 0 || frame == m_screenshotFrame ||
         ControlShortcutWaiting(this, VK_F12) || IsAutoExitDue() || m_inputScript.EndsBefore(frame + 1);
}

void ZSysInterfaceWintel::FrameTryCatch(int frameArgument) {
  // Processor exceptions are caught too, once their report is in the error log.
  if (PlatformCatchAll([&] { Frame(frameArgument); })) {
    SysCom->SetSource(ZSRC)->Printf("Exception caught in main loop");
    fflush(stdout);
    _exit(1);
  }
}

void ZSysInterfaceWintel::RouteMouseToWindowObject() {
  if (GetDeviceFlag(DEVICEFLAG_MOUSE) || !m_windowObjects) return;
  int x, y;
  if (PlatformGetCursorClientPos(static_cast<PWindow*>(m_mainWindow), &x, &y)) {
    m_windowObjects->OnMouseMove(0, x, y);
  }
}

bool ZSysInterfaceWintel::NextScreenshotName(zstring* name) {
  char buffer[1812];
  StrCopyBounded(buffer, sizeof buffer, m_screenshotName.c_str());
  char* dot = strrchr(buffer, '.');
  char* digits = dot && dot - buffer >= 4 ? dot - 4 : nullptr;
  for (int i = 0; digits && i < 4; ++i) {
    if (digits[i] < '0' || digits[i] > '9') digits = nullptr;
  }
  if (!digits) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Screenshot name '%s' needs four digits before its extension",
                                    buffer);
    return false;
  }
  int number = atoi(std::string(digits, 4).c_str());
  while (SysFile && SysFile->Exists(buffer)) {
    if (number >= 9999) {
      SysCom->SetSource(ZSRC)->Printf("WARNING: No free screenshot name for '%s'", m_screenshotName.c_str());
      return false;
    }
    char text[12];
    snprintf(text, sizeof text, "%04d", ++number);
    memcpy(digits, text, 4);
  }
  *name = buffer;
  return true;
}

void ZSysInterfaceWintel::PostFrame() {
  if (++m_framesThisRun == m_screenshotFrame)
    TakeScreenshot(m_screenshotFile.length() ? m_screenshotFile.c_str() : nullptr);
  if (ControlShortcut(this, VK_F12)) TakeScreenshot(nullptr);
  // What the script gives the next frame arrives now, between frames, as the keyboard's would.
  m_inputScript.Feed(m_framesThisRun + 1);
}

void ZSysInterfaceWintel::TakeScreenshot(const char* file) {
  zstring name;
  if (file) {
    name = file;
  } else if (!NextScreenshotName(&name)) {
    return;
  }
  if (m_windowObjects) m_windowObjects->Screenshot(name.c_str());
  // Writing the picture is not a frame.
  ResetFrameTimer();
}

// Engine shutdown -------------------------------------------------------------------------------

void ZSysInterfaceWintel::Shutdown() {
  for (ZWindowObject* object = m_windowObjects; object; object = object->GetNext())
    object->OnEngineShutdown();
  CallNotifyDestroy(m_sound);
  CallNotifyDestroy(ScriptInterfaces);
  CallNotifyDestroy(ScriptEngine);
  CallNotifyDestroy(m_renderer);
  DeleteConfiguration();
  ClearBusyFlag();
  if (m_sound) {
    m_sound->Shutdown();
    ReleaseModule(m_sound);
    m_sound = nullptr;
  }
  SetBusyFlag();
  m_quit = true;
  SysCom->SetSource(ZSRC)->Printf("%s", DashedLine);
  if (m_engine) m_engine->Shutdown();
  DeleteWindowObjects();
  if (m_engineModule) m_engineModule->Shutdown();
  PrintStatus(true);
  ReleaseModuleList();
  // The game's script layer goes with the script engine it was declared to.
  ReleaseScriptEngine();
  if (m_renderer) {
    m_renderer->Shutdown();
    ReleaseModule(m_renderer);
    m_renderer = nullptr;
  }
  ReleaseModule(m_engineModule);
  m_engineModule = nullptr;
}

void ZSysInterfaceWintel::PrintStatus(bool brief) {
  if (!brief && m_sound) m_sound->PrintStatus();
}

void ZSysInterfaceWintel::CallNotifyDestroy(ZDllBase* module) {
  if (!module || !module->GetModuleHandle()) return;
  auto notify = reinterpret_cast<void (*)()>(module->GetProcAddress("NotifyDestroy"));
  if (notify) notify();
}

// Script layer ----------------------------------------------------------------------------------

void ZSysInterfaceWintel::CreateScriptEngine() {
  if (ScriptEngine) return;
  Z_CHECK(!ScriptInterfaces);
  ScriptEngine = new (std::nothrow) ZScriptDll();
  if (ScriptEngine) ScriptEngine->Init();
  ScriptInterfaces = CreateScriptInterfaces();
  if (ScriptInterfaces) ScriptInterfaces->Init();
  ScriptEngineStartHook();
}

void ZSysInterfaceWintel::ReleaseScriptEngine() {
  if (!ScriptEngine && !ScriptInterfaces) return;
  ScriptEngineStopHook();
  if (ScriptInterfaces) {
    ScriptInterfaces->Shutdown();
    delete ScriptInterfaces;
    ScriptInterfaces = nullptr;
  }
  if (ScriptEngine) {
    ScriptEngine->Shutdown();
    delete ScriptEngine;
    ScriptEngine = nullptr;
  }
}

// Machine values --------------------------------------------------------------------------------

bool ZSysInterfaceWintel::ReadPerformanceCounter(s64* value) {
  return PlatformQueryPerformanceCounter(value);
}

long ZSysInterfaceWintel::ReadProcessClock() { return PlatformProcessClock(); }

s64 ZSysInterfaceWintel::CycleCounterFrequency() { return PlatformCounterFrequency; }

void ZSysInterfaceWintel::Sleep(float milliseconds) {
  PlatformSleep(milliseconds > 0.0f ? unsigned(milliseconds) : 0);
}

float ZSysInterfaceWintel::GetProcessorMHz() { return PlatformProcessorMHz(); }

s64 ZSysInterfaceWintel::ReadCycleCounter(const char* file, int line) {
  s64 value = PlatformReadCycleCounter();
  ReplayValue(&value, sizeof value, REPLAY_CYCLE_COUNTER, file, line);
  return value;
}

void ZSysInterfaceWintel::SeedRandom(u32 seed, const char* file, int line) {
  ReplayValue(&seed, sizeof seed, REPLAY_RANDOM_SEED, file, line);
  m_randomSeed = seed;
}

s32 ZSysInterfaceWintel::Random(const char* file, int line) {
  s32 value = ZSysInterfacePack::Random(file, line);
  // The replay checks the drawn number; the computed one is what the caller gets.
  s32 recorded = value;
  ReplayValue(&recorded, sizeof recorded, REPLAY_RANDOM_NUMBER, file, line);
  return value;
}

zstring ZSysInterfaceWintel::GetKeyName(int scanCode) {
  static const char* const MouseNames[] = {"Mouse 1", "Mouse 2", "Mouse 3"};
  if (scanCode >= 253 && scanCode <= 255) return zstring(MouseNames[scanCode - 253]);
  if (scanCode < 0) return zstring();
  // Extended scan codes (0x100 + code) name the same key as the DirectInput code (0x80 + code).
  unsigned directCode = scanCode >= 0x100 ? unsigned(scanCode & 0x7F) | 0x80u : unsigned(scanCode);
  char name[100];
  StrCopyBounded(name, sizeof name, PlatformKeyNameFromDirectCode(directCode));
  return zstring(name);
}

int ZSysInterfaceWintel::KeyToAscii(int virtualKey) {
  return virtualKey < 0 ? 0 : PlatformKeyToChar(unsigned(virtualKey));
}

bool ZSysInterfaceWintel::AsyncKeyDown(int virtualKey) {
  return virtualKey >= 0 && PlatformAsyncKeyDown(unsigned(virtualKey));
}

// Exports ---------------------------------------------------------------------------------------

extern "C" int RunEngine(int frameArgument) {
  if (SysInterface) SysInterface->EngineStep(0, frameArgument);
  return 0;
}

extern "C" void EditPrint(const char* text) {
  if (SysCom) SysCom->SetSource(ZSRC)->Printf("%s", text ? text : "");
}
