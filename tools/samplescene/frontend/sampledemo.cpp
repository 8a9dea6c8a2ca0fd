#include "tools/samplescene/frontend/sampledemo.h"

#include "LWGui/cbasewindow.h"
#include "LWGui/zwindowlinkmenu.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/localewriter.h"

namespace {

ZVec3 Below(ZVec3 at, int rows) { return {at.x, at.y + float(rows) * SampleDemo::ButtonGap, at.z}; }

}  // namespace

SampleDemo::SampleDemo(SampleWindowScene& s, int system) : m_scene(s) {
  // The demo menu reads no properties: it finds its buttons in the overlay's group "Buttons" by
  // their names, and the level controller finds the window by its name.
  const int window = s.Window(WindowName, system, "ZWINDOW_LWDemoMenu", [](DBLKWriter&) {});
  const int overlay = s.scene().Find("Overlay", window);
  s.Text("Title", overlay, "Menu/Sample/Demo", TitleAt);
  const int buttons = s.Group("Buttons", overlay, ButtonAt);
  const int play = s.Button("Demo2A", buttons, CommandFirstDemo, "Menu/Sample/PlayDemo");
  const int quit = s.Button("Quit", buttons, CommandQuit, "Menu/Sample/Quit", Below({}, 1));
  s.Column({play, quit});
  s.SetFocus(WindowName, play);
  AddQuitWindow(system);
}

// A link menu published under the name the demo menu asks for: "Yes" ends the program, "No" (or
// back) returns to the demo menu.
void SampleDemo::AddQuitWindow(int system) {
  SampleWindowScene& s = m_scene;
  const int window = s.Window(QuitWindowName, system, "ZWINDOW_LinkMenu", [this](DBLKWriter& w) {
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i < 2 ? m_scene.Ref(m_quitButtons[i]) : 0);
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(0);
    w.WriteGeomRef(0);
    w.WriteString("");
    w.WriteString(QuitWindowName);
    for (s32 value : {1, 0, s32(ZWINDOW_LinkMenu::ModePlain)}) w.WriteLong(value);  // back allowed
  });
  const int overlay = s.scene().Find("Overlay", window);
  s.Text("Title", overlay, "Menu/Sample/LeaveGame", TitleAt);
  m_quitButtons[0] =
      s.Button("Yes", overlay, s32(ZWINDOW_LinkMenu::CommandQuit), "Menu/Buttons/Yes", ButtonAt);
  m_quitButtons[1] =
      s.Button("No", overlay, s32(CBaseWindow::CommandBack), "Menu/Buttons/No", Below(ButtonAt, 1));
  s.Column({m_quitButtons[0], m_quitButtons[1]});
  s.SetFocus(QuitWindowName, m_quitButtons[1]);
}

void SampleDemo::AddLocale(LocaleNode& menu) {
  menu.Node("Sample")
      .Leaf("Demo", "Demo")
      .Leaf("PlayDemo", "Play the demo level")
      .Leaf("LeaveGame", "Leave the game?");
}
