/*
 * Lays out a level's windows in one window system drawn over the play, starting with the backdrop
 * pictures and ending with the fader. The constructor only places objects and keeps their indices.
 * Property blocks are handed over as callbacks that read those indices when Finish runs, so the
 * object must live until then. The two locale functions work without an instance and supply the
 * texts the keys lead to.
 */
#include "tools/samplescene/common/samplelevelendwindow.h"

#include <memory>

#include "LWGui/zwindowlinkmenu.h"
#include "LWGui/zwindowloadmenu.h"
#include "tools/samplescene/common/samplefilewindows.h"
#include "tools/samplescene/common/samplelevelmenus.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/common/samplescreenfader.h"
#include "tools/samplescene/common/samplewindowbackdrop.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/scenewriter.h"

SampleLevelEndWindow::SampleLevelEndWindow(SceneWriter& scene, PrimBufferWriter& prims, u32 fontTexture)
    : m_windows(std::make_unique<SampleWindowScene>(scene, prims, fontTexture)) {
  SampleWindowScene& s = *m_windows;
  const int system = s.AddWindowSystem(SystemName, SampleWindowScene::Screen::OverLevel);
  s.Pointer(system, SampleSceneHud::PointerTexture);
  SampleWindowBackdrop::AddPictures(s, system, SampleSceneHud::ShadeTexture);
  m_window = s.Window(Name, system, "ZWINDOW_LinkMenu", [this](DBLKWriter& w) {
    // Six button slots, of which only the first is used. The button is made further down, so its
    // index is still -1 here and is valid once the block is filled.
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i == 0 ? m_windows->Ref(m_button) : 0);
    // The six link slots stay empty, as the button carries a command rather than a link number.
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(0);
    w.WriteGeomRef(0);
    w.WriteString(SampleWindowBackdrop::Name);
    w.WriteString("rLevelEnd");
    for (s32 value : {0, 0, 0}) w.WriteLong(value);  // no back, no help group, a plain menu
  });
  const int overlay = s.scene().Find("Overlay", m_window);
  s.Text("Title", overlay, CompleteKey, {256, 160, 0});
  m_button = s.Button("BackToMenu", overlay, s32(ZWINDOW_LinkMenu::CommandMainMenu), BackKey, {250, 220, 0});
  s.SetFocus(Name, m_button);
  // Kept as a member because the menus' own blocks read its fields at Finish.
  m_menus = std::make_unique<SampleLevelMenus>(s, system);
  AddAutoSave(s, system);
  // The dialog reads no properties; it finds its square and its text by name.
  const int dialog =
      s.Window(ControllerDialogName, system, "ZWINDOW_ZLWMissingControllerDialog", [](DBLKWriter&) {});
  const int dialogOverlay = s.scene().Find("Overlay", dialog);
  SampleWindowBackdrop::AddCover(s, dialogOverlay, SampleSceneHud::ShadeTexture);
  s.Text("Message", dialogOverlay, "% ", {120, 200, 0});
  // The level opens on black, which clears as it starts.
  SampleScreenFader::Add(s, system, SampleScreenFader::Start::Black, SampleSceneHud::BlackTexture);
}

// Defined here, where the types behind the unique_ptr members are complete; the header only
// declares them.
SampleLevelEndWindow::~SampleLevelEndWindow() = default;

int SampleLevelEndWindow::AddAutoSave(SampleWindowScene& s, int system) {
  const int window = s.Window(AutoSaveName, system, "ZWINDOW_LoadMenu",
                              [](DBLKWriter& w) { w.WriteLong(ZWINDOW_LoadMenu::TypeAutoSave); });
  SampleFileWindows::AddContent(s, window);
  return window;
}

void SampleLevelEndWindow::Finish() { m_windows->Finish(); }

void SampleLevelEndWindow::AddLocale(LocaleNode& menu) {
  SampleLevelMenus::AddLocale(menu);
  // The leaves must match the keys' paths: "Menu/Sample/Complete" is the leaf "Complete" in
  // "Sample" below the menu node.
  menu.Node("Sample").Leaf("BackToMenu", BackTextEn).Leaf("Complete", CompleteTextEn);
  LocaleNode& buttons = menu.Node("Buttons");
  // Each key doubles as its English text.
  for (const char* key : {"Ok", "No", "Yes"}) buttons.Leaf(key, key);
  menu.Node("FileMessages")
      .Node("PC")
      .Leaf("Loading", "Loading...")
      .Leaf("LoadError", "The quick save could not be loaded.")
      .Leaf("UnknownError", "Something went wrong.")
      .Leaf("Saving", "Saving the profile...")
      .Leaf("SaveComplete", "Profile saved.");
}

void SampleLevelEndWindow::AddHelpLocale(LocaleNode& help) {
  help.Leaf("ControllerMissing", ControllerMissingEn);
}
