#include "tools/samplescene/frontend/samplecredits.h"

#include <filesystem>

#include "LWBackground/zcredits.h"
#include "LWGui/zwindowlinkmenu.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplefilm.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/localewriter.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* CreditsKey = "Menu/Sample/Credits";

}  // namespace

bool SampleCredits::Write(const std::string& projectFolder) {
  SampleWindowScene s;
  const int system = s.AddWindowSystem("CreditsZWindows");
  const int camera = s.scene().Find("WindowCamera");
  const int font = s.scene().Find("Font", system);
  // The roll makes its rows below this group, which the scene never draws: the roll draws them.
  const int rows = s.scene().Add("CreditRows", GEOMTYPE_ZGROUP);
  s.scene()[rows].nodeFlags = ZBaseGeom::Hidden;
  // It rolls from the start, drawn by the toolkit's camera.
  s.Add(RollName, ZCredits::TypeId, -1, {}, [&s, rows, font, camera](DBLKWriter& w) {
    for (int object : {rows, font, camera}) w.WriteGeomRef(s.Ref(object));
    w.WriteBool(true);  // starts by itself
    w.WriteGroup();
  });
  // A film without cuts: it lasts until the roll stops it (or Escape skips it).
  int cuts = -1, companions = -1;
  cuts = SampleFilm::List(s, "Cuts", {});
  companions = SampleFilm::List(s, "Companions", {});
  SampleFilm::Control(s, cuts, companions, SampleFrontEndNames::LoaderScene);

  LocaleNode locale;
  locale.Node("All").Leaf("CreditList", Text);
  std::string path = FilmScene;
  for (char& c : path)
    if (c == '\\') c = '/';
  const fs::path file = fs::path(projectFolder) / "SCENES" / path;
  return s.Write(file.parent_path(), file.filename().string(), locale.Bytes());
}

SampleCredits::SampleCredits(SampleWindowScene& s, int system) : m_scene(s) {
  // The chooser of films: hidden until a window leads to it.
  m_chooser = s.Window(ChooserName, system, "ZWINDOW_CutSequenceMenu", [](DBLKWriter&) {});
  const int chooserButtons = s.Group("Buttons", s.scene().Find("Overlay", m_chooser));
  s.SetFocus(ChooserName, s.Button("Credits", chooserButtons, ChooserCredits, CreditsKey, ButtonAt));

  // The menu that the last area ends on. Opening it sets the start-up value to another than the
  // credits', so the menu scene opens the game menu the next time it starts.
  const int menu = s.Window(MenuName, system, "ZWINDOW_LinkMenu", [this](DBLKWriter& w) {
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i == 0 ? m_scene.Ref(m_button) : 0);
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i == 0 ? m_scene.Ref(m_chooser) : 0);
    w.WriteGeomRef(0);
    w.WriteString("");
    w.WriteString(MenuName);
    for (s32 value : {0, 0, s32(ZWINDOW_LinkMenu::ModeStartupFive)}) w.WriteLong(value);  // no back
  });
  const int overlay = s.scene().Find("Overlay", menu);
  s.Text("Title", overlay, "Menu/Sample/GameComplete", TitleAt);
  m_button = s.Button("Credits", overlay, 0, CreditsKey, ButtonAt);
  s.SetFocus(MenuName, m_button);
}

void SampleCredits::AddLocale(LocaleNode& menu) {
  menu.Node("Sample").Leaf("Credits", "Credits").Leaf("GameComplete", "The game is complete");
}
