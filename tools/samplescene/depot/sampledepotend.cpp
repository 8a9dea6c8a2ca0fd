#include "tools/samplescene/depot/sampledepotend.h"

#include <string>

#include "LWGui/zsewermenu.h"
#include "LWGui/zwindowlinkmenu.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplelevelendwindow.h"
#include "tools/samplescene/common/samplelevelmenus.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/common/samplescreenfader.h"
#include "tools/samplescene/common/samplesubzoneend.h"
#include "tools/samplescene/common/samplewindowbackdrop.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/samplescene/depot/sampledepotnames.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

constexpr const char* SewerTitleKey = "Menu/Sample/Sewer";
constexpr const char* LeaveKey = "Menu/Sample/LeaveDepot";

}  // namespace

SampleDepotEnd::SampleDepotEnd(SceneWriter& scene, PrimBufferWriter& prims, u32 fontTexture, Kind kind)
    : m_windows(std::make_unique<SampleWindowScene>(scene, prims, fontTexture)) {
  SampleWindowScene& s = *m_windows;
  const int system = s.AddWindowSystem(SystemName, SampleWindowScene::Screen::OverLevel);
  s.Pointer(system, SampleSceneHud::PointerTexture);
  // The screen darkens with it as a window leaves the depot. It starts clear: the depot opens on
  // the black of its cut, which a skipped cut clears at once.
  SampleScreenFader::Add(s, system, SampleScreenFader::Start::Clear, SampleSceneHud::BlackTexture);
  SampleWindowBackdrop::AddPictures(s, system, SampleSceneHud::ShadeTexture);
  m_menus = std::make_unique<SampleLevelMenus>(s, system);
  // The element it keeps, then the buttons A (leave), B and C (none), the window command 2 hands
  // over to, and the sewer's save-point form.
  m_sewerMenu = s.Window(SewerMenuName, system, "ZWINDOW_SewerMenu", [this](DBLKWriter& w) {
    for (int button : {-1, m_leave, -1, -1}) w.WriteGeomRef(button < 0 ? 0 : m_windows->Ref(button));
    w.WriteGeomRef(m_windows->Ref(m_next));
    w.WriteLong(1);
  });
  const int overlay = s.scene().Find("Overlay", m_sewerMenu);
  SampleWindowBackdrop::AddPanel(s, overlay, SampleSceneHud::ShadeTexture);
  s.Text("Title", overlay, SewerTitleKey, {270, 160, 0});
  const int buttons = s.Group("Buttons", overlay, {250, 220, 0});
  m_leave = s.Button("Leave", buttons, s32(ZSewerMenu::CommandOther), LeaveKey);
  s.SetFocus(SewerMenuName, m_leave);
  if (kind == Kind::OnItsOwn) {
    m_next = AddEndMenu(system);
    return;
  }
  // A sub-zone is entered through its sewer: the hero climbs out at the place the room's marker
  // names, his start, so that he finds the pen shut as he does started on his own (the manhole
  // lies open, as a used sewer does).
  const int yard = scene.Find(SampleDepotNames::YardPath);
  m_heroPlace = scene.Find("HeroPlace", yard);
  m_sewerExit = scene.Add(SewerExitName, GEOMTYPE_ZGROUP, yard);
  scene[m_sewerExit].position = scene[m_heroPlace].position;
  // The manhole's opener sends the menu "Msg_OpenWindow" as the hero climbs in: the pen he reached
  // it through was shut until the flag was raised, and the zone is won.
  SampleSubZoneEnd::SetsFlagAsItOpens(s, m_sewerMenu, Flag,
                                      std::string(SampleDepotNames::Name) + "/" + TakenKey);
  m_completed = std::make_unique<SampleSubZoneEnd>(scene, prims, fontTexture, system, nullptr);
  m_next = m_completed->Window();
  // The completed screen's "Continue" saves the profile through this screen while auto-save is on.
  SampleLevelEndWindow::AddAutoSave(s, system);
}

SampleDepotEnd::~SampleDepotEnd() = default;

int SampleDepotEnd::AddEndMenu(int system) {
  SampleWindowScene& s = *m_windows;
  const int menu = s.Window(EndMenuName, system, "ZWINDOW_LinkMenu", [this](DBLKWriter& w) {
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i == 0 ? m_windows->Ref(m_back) : 0);
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(0);
    w.WriteGeomRef(0);
    w.WriteString(SampleWindowBackdrop::Name);
    w.WriteString("");
    for (s32 value : {0, 0, s32(ZWINDOW_LinkMenu::ModePlain)}) w.WriteLong(value);  // no back, no help group
  });
  const int overlay = s.scene().Find("Overlay", menu);
  s.Text("Title", overlay, SampleLevelEndWindow::CompleteKey, {256, 160, 0});
  m_back = s.Button("BackToMenu", overlay, s32(ZWINDOW_LinkMenu::CommandMainMenu),
                    SampleLevelEndWindow::BackKey, {250, 220, 0});
  s.SetFocus(EndMenuName, m_back);
  return menu;
}

void SampleDepotEnd::Finish() {
  m_windows->Finish();
  // The climb turns the hero's place as the marker is turned: the way the hero faces at his start.
  SceneWriter& scene = m_windows->scene();
  if (m_sewerExit >= 0) scene[m_sewerExit].matrix = scene[scene.Find("Hero", m_heroPlace)].matrix;
  if (m_completed) m_completed->Finish();
}

void SampleDepotEnd::AddLocale(LocaleNode& root) {
  SampleLevelEndWindow::AddLocale(root.Node("Menu"));
  SampleSubZoneEnd::AddLocale(root);
  root.Node("Menu").Node("Sample").Leaf("Sewer", SewerTitleText).Leaf("LeaveDepot", LeaveText);
  root.Node(SampleDepotNames::Name).Leaf(TakenKey, TakenText);
}
