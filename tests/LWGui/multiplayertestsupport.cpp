/*
 * Drives multiplayer menus with four simulated controllers and a clock of its own. PlainInput owns
 * the pads and lends them to the input system's slots; Press changes a button's state and lets
 * Step carry it through a frame. Step sets the clocks before anything reads them, then runs input,
 * actions, routines and windows in that order. BuildLevel has to run before a test uses the
 * controller or its window coordinator.
 */
#include "tests/LWGui/multiplayertestsupport.h"

#include <map>
#include <string>
#include <utility>

#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zinputactions.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/LWGui/routinetestsupport.h"
#include "tools/scenewriter/localewriter.h"

PlainInput::PlainInput() {
  for (auto& pad : m_pads) pad = std::make_unique<PlainController>();
  SetConnected(0);
}

// The slots are emptied before the base destructor runs, so it finds no pointer to pads that
// m_pads owns.
PlainInput::~PlainInput() {
  // The controllers are this stand-in's own.
  for (auto& slot : m_controllers) slot = nullptr;
  m_controllerCount = 0;
}

void PlainInput::SetConnected(u32 mask) {
  m_controllerCount = Controllers;
  // Bit n stands for slot n. Mask 5 fills slots 0 and 2 and leaves 1 and 3 null, while the count
  // stays at four, so a pulled pad never shifts the others.
  for (int n = 0; n < Controllers; ++n) m_controllers[n] = (mask >> n) & 1u ? m_pads[n].get() : nullptr;
}

MultiplayerMenuTest::MultiplayerMenuTest() {
  ZEngineDataBase::ResolveClassInfos();
  system->SetConsole(&console);
  GlobalCom.Clear();
  ZLWGameData::Create();
  data = ZLWGameData::Get();
}

MultiplayerMenuTest::~MultiplayerMenuTest() {
  DeleteGeoms();
  ZLWGameData::Destroy();
  system->SetConsole(nullptr);
  GlobalCom.Clear();
}

void MultiplayerMenuTest::BuildLevel(const char* sceneName) {
  database->SetSceneName(sceneName);
  level = Add("Level", "ZGEOM");
  controller = dynamic_cast<ZLWLevelController*>(level->CreateEvent("ZGEOM_ZLWLevelController", 0));
  ASSERT_NE(controller, nullptr);
  controller->SetUpWithoutProperties();
}

ZEventBase* MultiplayerMenuTest::AttachWindowRoutine(ZWINDOW* window, const char* className,
                                                     const std::vector<u32>& properties) {
  ZEventBase* routine = window->CreateEvent(className, 0);
  EXPECT_NE(routine, nullptr) << className;
  if (!routine) return nullptr;
  ReadAndStartRoutine(routine, [&](DBLKWriter& writer) {
    for (u32 ref : properties) writer.WriteGeomRef(ref);
  });
  return routine;
}

void MultiplayerMenuTest::Step() {
  time += FrameSeconds;
  // Ticks are cut from the running total, not added up per frame, so the fractions are not lost:
  // 1.5 seconds give tick 1536.
  const s32 ticks = s32(time * 1024.0f);
  system->SetClockTime(ticks);
  system->SetEngineTime(ticks);
  SysInput->Update();
  system->GetInputActions()->Update();
  database->RunFrameList();
  windows->Update();
  system->EndFrameInput();
}

// Two frames are needed so that both the press and the release are seen; the button is up again on
// return.
void MultiplayerMenuTest::Press(int n, int button) {
  pads.Controller(n)->SetButton(button, true);
  Step();
  pads.Controller(n)->SetButton(button, false);
  Step();
}

// Each row needs three entries: section, key and text. Rows of the same section are gathered
// first, so each section gets one node below "Menu", with its leaves in row order.
void MultiplayerMenuTest::SetLocale(const std::vector<std::vector<const char*>>& rows) {
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections;
  for (const auto& row : rows) sections[row[0]].emplace_back(row[1], row[2]);
  LocaleNode tree;
  LocaleNode& menu = tree.Node("Menu");
  for (const auto& [section, leaves] : sections) {
    LocaleNode& node = menu.Node(section);
    for (const auto& [key, text] : leaves) node.Leaf(key, text);
  }
  const std::vector<u8> bytes = tree.Bytes();
  database->GetLocaleTree()->SetBlock(bytes.data(), u32(bytes.size()));
}
