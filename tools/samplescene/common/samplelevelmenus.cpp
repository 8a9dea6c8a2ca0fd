#include "tools/samplescene/common/samplelevelmenus.h"

#include "LWGui/cbasewindow.h"
#include "LWGui/zwindowlinkmenu.h"
#include "tools/samplescene/common/samplefilewindows.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/sampleoptionwindows.h"
#include "tools/samplescene/common/samplewindowbackdrop.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/localewriter.h"

SampleLevelMenus::SampleLevelMenus(SampleWindowScene& scene, int system) : m_s(scene) {
  AddScanLines(system);
  AddDeadMenu(system);
  AddInGameMenu(system);
}

SampleLevelMenus::~SampleLevelMenus() = default;

void SampleLevelMenus::AddScanLines(int system) {
  const int bars = m_s.Group("ScanLines", system);
  m_s.Marker("Top", bars);
  m_s.Marker("Buttom", bars);
}

// The dead menu's first button is a quick-load link (to link 0, the quick-load screen): the menu
// leaves it out while the level has no quick save to go back to. "Back to the hub" leads a sub-zone's
// hero back to his area's hub; the menu leaves it out where there is none to go back to. The column
// lines up each entry after the one above, so an entry alone keeps its own place.
void SampleLevelMenus::AddDeadMenu(int system) {
  SampleWindowScene& s = m_s;
  // The blocks are filled at Finish: they read the members, set by then.
  const int dead = s.Window(DeadMenuName, system, "ZWINDOW_LinkMenu", [this](DBLKWriter& w) {
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i < 3 ? m_s.Ref(m_deadButtons[i]) : 0);
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i == 0 ? m_s.Ref(m_quickLoad) : 0);
    w.WriteGeomRef(0);
    w.WriteString(SampleWindowBackdrop::Name);
    w.WriteString(DeadMenuName);
    for (s32 value : {0, 0, 0}) w.WriteLong(value);  // no back, no help group, a plain menu
  });
  const int overlay = s.scene().Find("Overlay", dead);
  s.Text("Title", overlay, DeadKey, {270, 160, 0});
  m_deadButtons[0] = s.Button("LoadLastSave", overlay, s32(ZWINDOW_LinkMenu::QuickLoadLinkBase),
                              LoadLastSaveKey, {250, 220, 0});
  m_deadButtons[1] =
      s.Button("BackToHub", overlay, s32(ZWINDOW_LinkMenu::CommandHub), BackToHubKey, {250, 235, 0});
  m_deadButtons[2] = s.Button("BackToMenu", overlay, s32(ZWINDOW_LinkMenu::CommandMainMenu),
                              SampleLevelEndWindowNames::BackKey, {250, 250, 0});
  s.SetFocus(DeadMenuName, m_deadButtons[0]);
  m_quickLoad = SampleFileWindows::AddQuickLoad(s, system, QuickLoadName);
}

// The window coordinator opens the menu its mode registers when the player's menu key is pressed.
void SampleLevelMenus::AddInGameMenu(int system) {
  SampleWindowScene& s = m_s;
  const int menu = s.Window(InGameMenuName, system, "ZWINDOW_LinkMenu", [this](DBLKWriter& w) {
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i < 3 ? m_s.Ref(m_inGameButtons[i]) : 0);
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i == 0 ? m_s.Ref(m_options->Menu()) : 0);
    w.WriteGeomRef(0);
    w.WriteString(SampleWindowBackdrop::Name);
    w.WriteString("");
    for (s32 value : {1, 0, s32(ZWINDOW_LinkMenu::ModeInGameMenu)}) w.WriteLong(value);  // back allowed
  });
  const int overlay = s.scene().Find("Overlay", menu);
  // "Resume" closes the menu (the back command), which lets the level run on.
  m_inGameButtons[0] = s.Button("Resume", overlay, s32(CBaseWindow::CommandBack), ResumeKey, {250, 190, 0});
  m_inGameButtons[1] = s.Button("Options", overlay, 0, OptionsKey, {250, 210, 0});
  m_inGameButtons[2] = s.Button("BackToMenu", overlay, s32(ZWINDOW_LinkMenu::CommandMainMenu),
                                SampleLevelEndWindowNames::BackKey, {250, 230, 0});
  s.Column({m_inGameButtons, m_inGameButtons + 3});
  s.SetFocus(InGameMenuName, m_inGameButtons[0]);
  m_options = std::make_unique<SampleOptionWindows>(s, system, SampleOptionWindows::Place::Level);
}

void SampleLevelMenus::AddLocale(LocaleNode& menu) {
  SampleOptionWindows::AddLocale(menu);
  menu.Node("Sample")
      .Leaf("Resume", "Resume")
      .Leaf("Dead", DeadTextEn)
      .Leaf("LoadLastSave", LoadLastSaveTextEn)
      .Leaf("BackToHub", BackToHubTextEn);
  menu.Node("FileMessages")
      .Node("PC")
      .Leaf("LoadConfirmationQuick", "Load the last quick save?")
      .Leaf("SearchingForQuickSave", "Looking for the quick save...")
      .Leaf("NoQuickSave", "There is no quick save.");
}
