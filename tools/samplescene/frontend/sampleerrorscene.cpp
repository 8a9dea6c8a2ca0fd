/*
 * Builds the one-window scene shown when another scene fails to load, along with its texts. Write
 * lays out the window, title, message and button in memory, then saves them with the locale from
 * ErrorLocale.
 */
#include "tools/samplescene/frontend/sampleerrorscene.h"

#include <filesystem>
#include <vector>

#include "LWGui/zwindowlinkmenu.h"
#include "LWGui/zwindowsceneerror.h"
#include "tools/samplescene/common/samplelevelendwindow.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/localewriter.h"

namespace {

constexpr ZVec3 ErrorTitleAt = {240, 140, 0};
constexpr ZVec3 ErrorMessageAt = {120, 180, 0};
// From x = 120 the message wraps by x = 520, and its lines have 80 units of height before the
// button at y = 260.
constexpr s32 ErrorMessageWidth = 400;
constexpr ZVec3 ErrorButtonAt = {250, 260, 0};

std::vector<u8> ErrorLocale() {
  LocaleNode tree;
  LocaleNode& menu = tree.Node("Menu");
  menu.Node("Sample")
      .Leaf("SceneErrorTitle", SampleErrorScene::TitleEn)
      .Leaf("BackToMenu", SampleLevelEndWindow::BackTextEn);
  menu.Node("HelpText").Leaf(ZWINDOW_SceneError::MessageKey, SampleErrorScene::MessageEn);
  return tree.Bytes();
}

}  // namespace

bool SampleErrorScene::Write(const std::string& projectFolder) {
  SampleWindowScene s;
  const int system = s.AddWindowSystem("ErrorZWindows");
  s.Pointer(system);
  // It opens itself and cannot be left but by its button.
  const SampleWindowScene::Indices buttons = SampleWindowScene::NewIndices();
  // The button list is still empty here; the block shares it and is filled in s.Write, so the
  // button must be added before then.
  const int window = s.Window(WindowName, system, "ZWINDOW_SceneError",
                              s.LinkMenuBlock(buttons, SampleWindowScene::NewIndices(), "", 0,
                                              s32(ZWINDOW_LinkMenu::ModeFirstWindow)));
  const int overlay = s.scene().Find("Overlay", window);
  s.Text("Title", overlay, TitleKey, ErrorTitleAt);
  // "% " is a placeholder, replaced when the window formats its message.
  s.WrappedText(ZWINDOW_SceneError::MessageName, overlay, "% ", ErrorMessageAt, ErrorMessageWidth);
  buttons->push_back(s.Button("BackToMenu", overlay, s32(ZWINDOW_LinkMenu::CommandMainMenu),
                              SampleLevelEndWindow::BackKey, ErrorButtonAt));
  s.SetFocus(WindowName, buttons->front());
  return s.Write(std::filesystem::path(projectFolder) / "SCENES" / Folder, Base, ErrorLocale());
}
