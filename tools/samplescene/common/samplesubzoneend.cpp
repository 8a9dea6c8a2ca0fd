#include "tools/samplescene/common/samplesubzoneend.h"

#include <string>

#include "tools/samplescene/common/samplelevelscript.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/common/samplewindowbackdrop.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

// The statistics table's cells and its two separators, which the screen places and fills.
constexpr int Cells = 24;
constexpr int Separators = 2;
// The screen's command that keeps the results and goes on.
constexpr s32 CommandContinue = 1;

}  // namespace

SampleSubZoneEnd::SampleSubZoneEnd(SceneWriter& scene, PrimBufferWriter& prims, u32 fontTexture, int system,
                                   const char* flag)
    : m_windows(std::make_unique<SampleWindowScene>(scene, prims, fontTexture)) {
  SampleWindowScene& s = *m_windows;
  s.UseFontOf(system);
  // The element it keeps, then the buttons A, B and C (A alone here: continue), no window for
  // command 2, and not the sewer's save-point menu but the completed screen.
  m_window = s.Window(WindowName, system, "ZWINDOW_SewerMenu", [this](DBLKWriter& w) {
    for (int button : {-1, m_continue, -1, -1}) w.WriteGeomRef(button < 0 ? 0 : m_windows->Ref(button));
    w.WriteGeomRef(0);
    w.WriteLong(0);
  });
  const int overlay = s.scene().Find("Overlay", m_window);
  SampleWindowBackdrop::AddPanel(s, overlay, SampleSceneHud::ShadeTexture);
  const int header = s.Group("HeaderText", overlay, {240, 90, 0});
  s.Text("Text", header, "% ");
  const int content = s.Group("WindowContent", overlay, {60, 140, 0});
  const int stats = s.Group("GameStats", content);
  for (int i = 0; i < Cells; ++i) s.Text(("Cell" + std::to_string(i)).c_str(), stats, "% ");
  for (int i = 0; i < Separators; ++i) s.Marker(("Line" + std::to_string(i)).c_str(), stats);
  const int buttons = s.Group("Buttons", overlay, {250, 300, 0});
  m_continue = s.Button("Continue", buttons, CommandContinue, "Menu/Sample/Continue");
  s.SetFocus(WindowName, m_continue);
  // The level's script opens the screen as the objective is met: the same message sets the
  // sub-zone's flag (its notice is the met objective's).
  if (flag) SetsFlagAsItOpens(s, m_window, flag, SampleLevelScript::MetKey);
}

void SampleSubZoneEnd::SetsFlagAsItOpens(SampleWindowScene& s, int window, const char* flag,
                                         const std::string& noticeKey) {
  const u32 opened = s.scene().AddMessage(SampleLevelScript::OpenWindowMessage);
  s.AddRoutine(window, "ZGEOM_CTargetObtained", [opened, flag, noticeKey](DBLKWriter& w) {
    w.WriteString(flag);
    w.WriteString(noticeKey.c_str());
    w.WriteMsg(opened);
    w.WriteMsg(0);
    w.WriteGeomRef(0);
    w.WriteMsg(0);
    w.WriteLong(0);  // no charisma of its own: the completed screen's continue gives the zone's
    w.WriteGroup();
  });
}

SampleSubZoneEnd::~SampleSubZoneEnd() = default;

void SampleSubZoneEnd::Finish() { m_windows->Finish(); }

void SampleSubZoneEnd::AddLocale(LocaleNode& root) {
  LocaleNode& menu = root.Node("Menu");
  menu.Node("Headers").Leaf("SubZoneCompleted", "Sub-zone completed").Leaf("GameComplete", "Game complete");
  menu.Node("Sample").Leaf("Continue", "Continue");
  root.Node("Names").Leaf("Rowan", "You").Leaf("LW", "Squad");
  root.Node("Stats")
      .Leaf("Stats", "Statistics")
      .Leaf("EnemiesKilled", "Enemies killed")
      .Leaf("MedicKitsUsed", "First-aid kits used")
      .Leaf("ShotsFired", "Shots fired")
      .Leaf("TimeOnLevel", "Time");
}
