#include "tools/samplescene/common/samplefilewindows.h"

#include <utility>

#include "LWGui/cfilewindow.h"
#include "LWGui/zwindowloadmenu.h"
#include "tools/samplescene/common/samplewindowscene.h"

void SampleFileWindows::AddContent(SampleWindowScene& s, int window) {
  const int overlay = s.scene().Find("Overlay", window);
  {
    const int fileButtons = s.Group("FileButtons", overlay, {200, 300, 0});
    // The message's answers: each button sends the window the command of its place. The window
    // lines the second and the third up after the one before.
    s.Button("Button1", fileButtons, s32(CFileWindow::CommandButton1), "% ");
    s.AlignedButton("Button2", fileButtons, s32(CFileWindow::CommandButton2), "% ");
    s.AlignedButton("Button3", fileButtons, s32(CFileWindow::CommandButton3), "% ");
    const int message = s.Group("FileMessage", overlay, {190, 150, 0});
    s.Text("Message", message, "% ");
    s.Marker("TopLine", message);
    s.Marker("ButtonLine", message);
    // The page of one profile: its number among them, its name between the arrows that turn the
    // pages, its zone, difficulty and charisma (each value placed after its heading by the menu, the
    // zone's row also holding "game complete"), and below them the button that continues its game.
    const int content = s.Group("WindowContent", overlay, ProfilePageAt);
    s.Marker("SaveDeviceInfo", content);
    s.Marker("LoadBar", content, {64, 139, 0});
    s.Text("SaveGameNumber", content, "% ");
    const int profile = s.Group("Profile", content, {0, 80, 0});
    const std::pair<const char*, float> rows[] = {
        {"HelpZone", 0},        {"InfoZone", 0},      {"HelpGameComplete", 0}, {"HelpDifficulty", 20},
        {"InfoDifficulty", 20}, {"HelpCharisma", 40}, {"InfoCharisma", 40}};
    for (const auto& [name, y] : rows) s.Text(name, profile, "% ", {0, y, 0});
    const int buttons = s.Group("Buttons", content);
    s.Marker("Normal", s.Button("ArrowLeft", buttons, 0, "% ", {-24, 40, 0}));
    s.Marker("Normal", s.Button("ArrowRight", buttons, 0, "% ", {0, 40, 0}));
    s.Button("Profile", buttons, 0, "% ", {0, 40, 0});
    s.Button("ActivateButton", buttons, 1, "% ", {0, 200, 0});
  }
}

int SampleFileWindows::AddQuickLoad(SampleWindowScene& s, int system, const char* name) {
  const int window = s.Window(name, system, "ZWINDOW_LoadMenu",
                              [](DBLKWriter& w) { w.WriteLong(ZWINDOW_LoadMenu::TypeQuickLoad); });
  AddContent(s, window);
  return window;
}
