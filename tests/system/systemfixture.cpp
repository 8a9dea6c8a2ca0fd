#include "tests/system/systemfixture.h"

#include <SDL.h>

#include <stdexcept>

#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/zstdlib/ccom.h"
#include "platform/win/pwinclock.h"

std::vector<std::string> g_events;

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping hits count: "aa" occurs twice
  // in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

namespace {

long long g_nanoseconds = 0;

std::int64_t FakeCounter() { return g_nanoseconds; }
// Milliseconds of the same counter: the starting 1000000000 ns read as 1000.
long FakeProcessClock() { return long(g_nanoseconds / 1000000); }
void FakeSleep(unsigned milliseconds) { g_nanoseconds += (long long)milliseconds * 1000000; }

}  // namespace

FakeClock::FakeClock() {
  g_nanoseconds = 1000000000;
  PlatformClockSource source = {FakeCounter, FakeProcessClock, FakeSleep};
  PlatformSetClockSource(&source);
}

FakeClock::~FakeClock() { PlatformSetClockSource(nullptr); }

void FakeClock::Advance(double seconds) { g_nanoseconds += (long long)(seconds * 1e9); }

void FakeClock::Set(long long nanoseconds) { g_nanoseconds = nanoseconds; }

void RecordingInput::Update() {
  g_events.push_back("input update");
  FakeClock::Advance(secondsPerFrame);
  // The count goes up before the comparison, so 3 closes at the third update and 0 matches none.
  if (++updates == closeAtUpdate && SysInterface) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = PlatformGetWindowEventId(static_cast<PWindow*>(SysInterface->GetMainWindow()));
    SDL_PushEvent(&event);
  }
}

RecordingWindowObject::~RecordingWindowObject() { g_events.push_back("window deleted"); }

PLResult RecordingWindowObject::WindowProc(PWindow* window, unsigned message, PWParam wParam,
                                           PLParam lParam) {
  messages.push_back({window, message, wParam, lParam});
  return ZWindowObject::WindowProc(window, message, wParam, lParam);
}

void RecordingDataBase::Frame(int draw) {
  g_events.push_back("database frame " + std::to_string(draw));
  // The event is already noted when this throws, and the base class's frame has not run.
  if (throwInFrame) throw std::runtime_error("frame failed");
  ZEngineDataBase::Frame(draw);
}

SystemTest::SystemTest() {
  g_events.clear();
  // The options live in the program-wide store: each test starts without those of the last.
  GlobalCom.Clear();
  files = new ZSysFileWintel();
  input = new RecordingInput();
  system = new TestSystem();
}

SystemTest::~SystemTest() {
  // Reverse order of creation. The clock, log and core are members, so they outlive this body and
  // still serve while the system is deleted.
  delete system;
  delete input;
  delete files;
}

void SystemTest::PushWindowEvent(int windowEvent) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = Uint8(windowEvent);
  event.window.windowID = PlatformGetWindowEventId(MainWindow());
  SDL_PushEvent(&event);
}

void SystemTest::PushKey(int sdlScancode, bool down, bool repeat) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = PlatformGetWindowEventId(MainWindow());
  event.key.keysym.scancode = SDL_Scancode(sdlScancode);
  event.key.repeat = repeat ? 1 : 0;
  SDL_PushEvent(&event);
}

void SystemTest::StartEngine(const std::string& options) {
  system->Initialise();
  system->SetCommandLine(options.c_str());
  // A failed ASSERT_TRUE leaves only this function; the calling test goes on.
  ASSERT_TRUE(system->EngineStep(1, 1));
}
