// The graphics options window over a configuration in a temporary folder and a renderer whose
// capabilities and options the tests set: what the sliders show at the open, what each change
// applies, and what backing out and accepting leave in the settings and on disk.
#include "LWGui/zwindowgraphicsmenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/zstdlib/ccom.h"
#include "tests/LWGui/optionwindowtestsupport.h"

namespace {

using Menu = ZWINDOW_GraphicsMenu;

// The fixture gives the graphics menu one slider for each option id and lets a test move them as a
// user would. Build loads the options text before the window exists, and Open then sets the
// sliders from it. Move reports a new position to the window, which applies it to the renderer,
// the system and the configuration. Select or Back ends the visit, and the tests compare the
// sliders, the settings and the files in the temporary folder.
class GraphicsMenuTest : public OptionWindowTest {
 protected:
  // The window with every option slider; gamma from 5 to 2000, the others over their positions.
  void Build(const std::string& options = "") {
    LoadOptions(options);
    window = AddWindow("GraphicsMenu", windows, nullptr, windows);
    overlay = static_cast<ZGROUP*>(Add("Overlay", "ZWINGROUP", window));
    // The ids count from 1, so element 0 is a filler. The list must follow the order of the ids,
    // for a maximum in the wrong place would limit the wrong slider.
    static constexpr s32 Maxima[Menu::SliderIdCount + 1] = {0, 3, 1, 3, 2, 2, 100, 1, 1, 1, 1, 1, 2000};
    for (s32 id = 1; id <= Menu::SliderIdCount; ++id) {
      const std::string name = "Slider" + std::to_string(id);
      sliders[id] =
          AddSlider(name.c_str(), Group("Sliders"), id, id == Menu::SLIDER_GAMMA ? 5 : 0, Maxima[id]);
    }
    // The routine is attached last, when the sliders already stand in the scene.
    menu = static_cast<Menu*>(AttachRoutine("ZWINDOW_GraphicsMenu"));
  }
  // The user moves the slider: the knob moves and the window hears of it.
  void Move(s32 id, s32 position) { ASSERT_TRUE(sliders[id]->SetValue(position, true)); }
  s32 At(s32 id) { return sliders[id]->GetValue(); }
  // The subscript gives 0 for an option that has not been set. A test that must tell "not set"
  // from "set to 0" has to ask count() instead.
  s32 RenderOption(int kind) { return renderer->options[kind]; }

  ZSlider* sliders[Menu::SliderIdCount + 1] = {};
  Menu* menu = nullptr;
};

TEST(GraphicsMenuValues, DrawDistancesAndGammaPositions) {
  // 0.9 is not one of the distances and lands on position 2, whose distance is 1.0. Position 0
  // stands for 0.5 and position 3, the last, for 1.2.
  EXPECT_EQ(Menu::DrawDistancePosition(0.9f), 2);
  // 1/16384 is 2^-14, half the tolerance, so the value still counts as 0.5 and does not move on to
  // position 1.
  EXPECT_EQ(Menu::DrawDistancePosition(0.5f + 1.0f / 16384.0f), 0) << "within 2^-13 of a distance";
  EXPECT_EQ(Menu::DrawDistancePosition(1.5f), 4) << "one past the last";
  EXPECT_EQ(Menu::DrawDistancePosition(NAN), 2) << "the default";
  // The position is 100 divided by the gamma: 100 / 1.25 = 80. Zero, negative and infinite gammas
  // have no usable position and fall back to the same 80.
  EXPECT_EQ(Menu::GammaPosition(1.25f), 80);
  EXPECT_EQ(Menu::GammaPosition(0.0f), 80);
  EXPECT_EQ(Menu::GammaPosition(-2.0f), 80);
  EXPECT_EQ(Menu::GammaPosition(INFINITY), 80);
  // 100 / 1e-30 is 1e32, far beyond an integer. Converting such a float is undefined in C++, so
  // the bound has to be applied first.
  EXPECT_EQ(Menu::GammaPosition(1.0e-30f), 1000000) << "bounded before it becomes an integer";
}

// A gamma slider position, the value shown and the gamma set.
struct GammaRow {
  s32 position;
  const char* shown;
  float gamma;
};

class GammaSliderTest : public GraphicsMenuTest, public ::testing::WithParamInterface<GammaRow> {};

// The value shown is the position divided by 100, limited to 0.10 up to 10.00, and the gamma is
// its inverse. Position 50 gives 0.50 and 1 / 0.5 = 2. Position 5 would give 0.05, is raised to
// 0.10 and sets 10; position 2000 would give 20, is lowered to 10 and sets 0.1.
TEST_P(GammaSliderTest, ShowsTheClampedValueAndSetsItsInverse) {
  Build();
  Open();
  Move(Menu::SLIDER_GAMMA, GetParam().position);
  EXPECT_EQ(Label(sliders[Menu::SLIDER_GAMMA]), GetParam().shown);
  EXPECT_FLOAT_EQ(renderer->gamma, GetParam().gamma);
  EXPECT_FLOAT_EQ(configuration.GetFloat(CConfiguration::GammaValueOption, 0.0f), GetParam().gamma);
}

INSTANTIATE_TEST_SUITE_P(Positions, GammaSliderTest,
                         ::testing::Values(GammaRow{5, "0.10", 10.0f}, GammaRow{2000, "10.00", 0.1f},
                                           GammaRow{50, "0.50", 2.0f}));

// An options-file line and what its slider shows when the window opens.
struct StoredRow {
  const char* option;
  s32 id;
  s32 position;
  const char* label;
};

class StoredOptionTest : public GraphicsMenuTest, public ::testing::WithParamInterface<StoredRow> {};

TEST_P(StoredOptionTest, OpensAtItsPositionWithinTheSlidersRange) {
  Build(GetParam().option);
  Open();
  // Stored values outside the range end up on a valid position. A weather value of 5 would be 500
  // and stops at 100, and a draw distance of 1.5 stops at 3. A gamma of 0.001 would be 100000, and
  // it goes to the default 80 instead of the slider's end.
  EXPECT_EQ(At(GetParam().id), GetParam().position);
  EXPECT_EQ(Label(sliders[GetParam().id]), GetParam().label);
  // The saved position is the one backing out returns to, so it has to be the corrected one as
  // well.
  EXPECT_EQ(menu->GetSavedPosition(GetParam().id), GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(
    Options, StoredOptionTest,
    ::testing::Values(StoredRow{"DrawDistance 0.9", Menu::SLIDER_DRAWDISTANCE, 2, "/Menu/HelpText/DDNormal"},
                      StoredRow{"DrawDistance 1.5", Menu::SLIDER_DRAWDISTANCE, 3, "/Menu/HelpText/DDFar"},
                      StoredRow{"DrawDistance nan", Menu::SLIDER_DRAWDISTANCE, 2, "/Menu/HelpText/DDNormal"},
                      StoredRow{"WeatherEffects 0.5", Menu::SLIDER_WEATHER, 50, "0.50"},
                      StoredRow{"WeatherEffects 5", Menu::SLIDER_WEATHER, 100, "1.00"},
                      StoredRow{"WeatherEffects inf", Menu::SLIDER_WEATHER, 100, "1.00"},
                      StoredRow{"GammaValue 0", Menu::SLIDER_GAMMA, 80, "0.80"},
                      StoredRow{"GammaValue 0.001", Menu::SLIDER_GAMMA, 80, "0.80"},
                      StoredRow{"LevelOfDetail 0", Menu::SLIDER_LEVELOFDETAIL, 0, "/Menu/HelpText/TRLow"},
                      StoredRow{"NoBlood", Menu::SLIDER_BLOOD, 0, "/Menu/HelpText/Disabled"},
                      StoredRow{"Subtitles 0", Menu::SLIDER_SUBTITLES, 0, "/Menu/HelpText/Disabled"}));

TEST_F(GraphicsMenuTest, AFarDrawDistanceIsWrittenBackAsTheFarthestOneAndTheCameraIsTold) {
  Build("DrawDistance 1.5");
  ZGEOM* camera = Add("MainCamera", "RecordingGeom");
  database->GetSceneCom()->SetLongTyped("MainCamera", s32(Ref(camera)), COMTYPE_GEOMREF);
  // Messages recorded while the scene was built are dropped, so the count below covers only the
  // opening.
  g_seen.clear();
  Open();
  // 1.5 lies past the last distance, so the slider stops at position 3, and the option is
  // rewritten with that position's distance.
  EXPECT_EQ(Option("DrawDistance"), "1.200000");
  const std::string heard =
      "MainCamera:OnMessage:" + std::to_string(EngineMessageId("UpdateConfiguration")) + ":0";
  EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), heard), 1);
}

TEST_F(GraphicsMenuTest, OpeningWithEveryFeatureOnKeepsTheDisableOptionsAbsent) {
  Build();
  Open();
  for (const char* name : {"DisableDXT", "DisableEMBM", "DisableTrilinearFiltering", "NoBlood"})
    EXPECT_EQ(Option(name), "(none)") << name;
  // The sliders have opposite meanings: 0 on the DXT and bump mapping sliders means the feature is
  // on, while trilinear filtering is on at 1.
  EXPECT_EQ(At(Menu::SLIDER_DXT), 0);
  EXPECT_EQ(At(Menu::SLIDER_EMBM), 0);
  EXPECT_EQ(At(Menu::SLIDER_TRILINEAR), 1);
  EXPECT_EQ(RenderOption(RENDEROPTION_DXT), 1);
  EXPECT_EQ(RenderOption(RENDEROPTION_EMBM), 1);
  EXPECT_EQ(RenderOption(RENDEROPTION_TRILINEAR), 1);
  EXPECT_EQ(Label(sliders[Menu::SLIDER_TRILINEAR]), "/Menu/HelpText/Trilinear");
}

TEST_F(GraphicsMenuTest, TheDisableSwitchesSetTheirOptionByPresence) {
  Build();
  Open();
  Move(Menu::SLIDER_EMBM, 1);
  // The option's value is 0 and the feature is still off, since only the presence of the option
  // counts. Turning the feature on again must therefore remove the option, as the last checks
  // show, and not write another value.
  EXPECT_EQ(Option("DisableEMBM"), "0") << "its presence switches bump mapping off at the next start";
  EXPECT_EQ(RenderOption(RENDEROPTION_EMBM), 0);
  Move(Menu::SLIDER_DXT, 1);
  EXPECT_EQ(Option("DisableDXT"), "1");
  EXPECT_EQ(RenderOption(RENDEROPTION_DXT), 0);
  Move(Menu::SLIDER_TRILINEAR, 0);
  EXPECT_EQ(Option("DisableTrilinearFiltering"), "1");
  EXPECT_EQ(RenderOption(RENDEROPTION_TRILINEAR), 0);
  EXPECT_EQ(Label(sliders[Menu::SLIDER_TRILINEAR]), "/Menu/HelpText/Bilinear");
  Move(Menu::SLIDER_EMBM, 0);
  Move(Menu::SLIDER_DXT, 0);
  EXPECT_EQ(Option("DisableEMBM"), "(none)");
  EXPECT_EQ(Option("DisableDXT"), "(none)");
  EXPECT_EQ(RenderOption(RENDEROPTION_EMBM), 1);
  EXPECT_EQ(RenderOption(RENDEROPTION_DXT), 1);
}

TEST_F(GraphicsMenuTest, AFeatureTheRendererLacksKeepsItsSliderDisabledBlankAndIgnored) {
  // The DXT capability is left out before the window is built, so the menu finds it missing when
  // it opens.
  renderer->flags = RENDERCAP_EMBM | RENDERCAP_TRILINEAR;
  Build();
  Open();
  ZSlider* dxt = sliders[Menu::SLIDER_DXT];
  EXPECT_EQ(dxt->GetState(), ZCONTROL::STATE_DISABLED);
  EXPECT_EQ(Label(dxt), "");
  EXPECT_NE(sliders[Menu::SLIDER_EMBM]->GetState(), ZCONTROL::STATE_DISABLED);
  // The entry is erased so that a later call to the renderer would create it again and be noticed
  // by the count below.
  renderer->options.erase(RENDEROPTION_DXT);
  // Subtracting from 1 picks the other position whichever one the slider has, so this is a real
  // change. The slider does report it, and the window itself has to ignore it.
  Move(Menu::SLIDER_DXT, 1 - At(Menu::SLIDER_DXT));
  EXPECT_EQ(Option("DisableDXT"), "(none)");
  EXPECT_EQ(renderer->options.count(RENDEROPTION_DXT), 0u) << "the renderer is not asked";
  EXPECT_EQ(Label(dxt), "");
}

TEST_F(GraphicsMenuTest, EachSliderSetsTheSystemsValueAndItsOption) {
  Build();
  Open();
  // The slider runs against the stored value: the resolution is 3 minus the position, so position
  // 1 gives 2. In the test of backing out, resolution 1 opens at position 2.
  Move(Menu::SLIDER_TEXTURERESOLUTION, 1);
  EXPECT_EQ(system->GetTextureResolution(), 2);
  EXPECT_EQ(Option("TextureResolution"), "2");
  Move(Menu::SLIDER_LEVELOFDETAIL, 2);
  EXPECT_EQ(system->GetSettings().levelOfDetail, 2);
  EXPECT_EQ(Option("LevelOfDetail"), "2");
  Move(Menu::SLIDER_SHADOWDETAIL, 0);
  EXPECT_EQ(system->GetSettings().shadowDetail, 0);
  EXPECT_EQ(Option("ShadowDetail"), "0");
  Move(Menu::SLIDER_BLOOD, 0);
  EXPECT_FALSE(system->GetSettings().blood);
  EXPECT_EQ(Option("NoBlood"), "1");
  // The weather position is a percentage, so 25 is stored as 0.25.
  Move(Menu::SLIDER_WEATHER, 25);
  EXPECT_EQ(Option("WeatherEffects"), "0.250000");
  Move(Menu::SLIDER_DRAWDISTANCE, 0);
  EXPECT_EQ(Option("DrawDistance"), "0.500000");
  EXPECT_EQ(Label(sliders[Menu::SLIDER_DRAWDISTANCE]), "/Menu/HelpText/DDVeryNear");
}

TEST_F(GraphicsMenuTest, BackingOutRestoresEverySliderAndAppliesTheOldValuesAgain) {
  Build("GammaValue 2");
  // The resolution comes from the system and not from the options text, so it is set before the
  // opening, where the slider takes it over.
  system->SetTextureResolution(1);
  Open();
  const float openedGamma = renderer->gamma;
  // Position 400 means a value of 4 and a gamma of 0.25, clearly different from the 2 it opened
  // with.
  Move(Menu::SLIDER_GAMMA, 400);
  Move(Menu::SLIDER_DRAWDISTANCE, 0);
  Move(Menu::SLIDER_BLOOD, 0);
  Move(Menu::SLIDER_EMBM, 1);
  Move(Menu::SLIDER_TEXTURERESOLUTION, 0);
  // Backing out has to move the sliders and also apply the old values again, because each move
  // above took effect at once.
  Back();
  EXPECT_EQ(At(Menu::SLIDER_GAMMA), 50);
  EXPECT_EQ(At(Menu::SLIDER_DRAWDISTANCE), 2);
  EXPECT_EQ(At(Menu::SLIDER_BLOOD), 1);
  EXPECT_EQ(At(Menu::SLIDER_EMBM), 0);
  EXPECT_EQ(At(Menu::SLIDER_TEXTURERESOLUTION), 2);
  EXPECT_FLOAT_EQ(renderer->gamma, openedGamma);
  // The first comparison only shows that the gamma returned to where it was. This one also fixes
  // that value to the 2 in the options text, whose slider position is 100 / 2 = 50.
  EXPECT_FLOAT_EQ(renderer->gamma, 2.0f);
  EXPECT_EQ(Option("DrawDistance"), "1.000000");
  EXPECT_TRUE(system->GetSettings().blood);
  EXPECT_EQ(Option("NoBlood"), "(none)");
  EXPECT_EQ(Option("DisableEMBM"), "(none)");
  EXPECT_EQ(RenderOption(RENDEROPTION_EMBM), 1);
  EXPECT_EQ(system->GetTextureResolution(), 1);
  // Closing saved what was put back.
  EXPECT_NE(FileText("game.ini").find("DrawDistance 1.000000"), std::string::npos) << FileText("game.ini");
}

TEST_F(GraphicsMenuTest, AcceptingWritesTheControlsAndOptionsFilesThatReadBack) {
  // The comment line checks that saving changes the options inside the existing text and keeps
  // lines that are not options.
  Build("WeatherEffects 0.5\n// kept\n");
  Open();
  Move(Menu::SLIDER_DRAWDISTANCE, 0);
  Move(Menu::SLIDER_EMBM, 1);
  Move(Menu::SLIDER_WEATHER, 75);
  Select();
  EXPECT_EQ(windows->GetWindowStack().size(), 0u);
  EXPECT_NE(FileText("controls.xml").find("<Controls>"), std::string::npos);
  const std::string ini = FileText("game.ini");
  EXPECT_NE(ini.find("// kept"), std::string::npos);
  // Sliders that were not moved are written too: gamma 1.25 belongs to the default position 80.
  // Written lines end in a carriage return and a line feed, while the text loaded above had line
  // feeds only.
  for (const char* line : {"DrawDistance 0.500000\r\n", "WeatherEffects 0.750000\r\n", "DisableEMBM 0\r\n",
                           "GammaValue 1.250000\r\n", "TextureResolution 0\r\n"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
  EXPECT_EQ(ini.find("WeatherEffects 0.5\n"), std::string::npos) << "the line is rewritten in place";
  // DXT was left on, and because its option works by presence, even a line with the value 0 would
  // switch the feature off.
  EXPECT_EQ(ini.find("DisableDXT"), std::string::npos);
}

}  // namespace
