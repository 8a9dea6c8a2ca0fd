// The mouse, sound and automatic-saving windows over a configuration in a temporary folder: each
// change applied at once, accepting and backing out, and the values they start from.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/enginedata/localetree.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"
#include "tests/LWGui/optionwindowtestsupport.h"
#include "tests/zwindows/winsoundtestsupport.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// The sound module, recording the last volume set for each group.
class VolumeSound : public MenuSound {
 public:
  // Records the value before passing it on, so the menu sound's own behaviour is kept. A later
  // call for the same group replaces the earlier value.
  void SetGroupVolume(int group, float value, int mode) override {
    volumes[group] = value;
    MenuSound::SetGroupVolume(group, value, mode);
  }
  std::map<int, float> volumes;
};

// Mouse ------------------------------------------------------------------------------------------------

class MouseMenuTest : public OptionWindowTest {
 protected:
  // The options are loaded before the routine is attached, because the menu takes its starting
  // values from them. The slider and button are in place by then too.
  void Build(const std::string& options = "") {
    LoadOptions(options);
    window = AddWindow("MouseMenu", windows, nullptr, windows);
    overlay = static_cast<ZGROUP*>(Add("Overlay", "ZWINGROUP", window));
    slider = AddSlider("Slider", Group("MouseSpeed"), 0, 0, 20);
    button = AddButton("InvertMouse", Group("Buttons"), ZWINDOW_MouseMenuPC::CommandInvertMouse);
    menu = static_cast<ZWINDOW_MouseMenuPC*>(AttachRoutine("ZWINDOW_MouseMenuPC"));
  }
  // Sends the command with the button as its source, without going through mouse coordinates or
  // focus.
  void ClickInvert() {
    windows->SendEvent(WINEVENT_COMMAND, ZWINDOW_MouseMenuPC::CommandInvertMouse, 0, button);
  }

  ZSlider* slider = nullptr;
  ZBUTTON* button = nullptr;
  ZWINDOW_MouseMenuPC* menu = nullptr;
};

// With the mouse in use the pointer is the windows': a window system reset with no window open (a
// level's, whose mouse turns the view) shows none; one reset under an open window shows it.
TEST_F(MouseMenuTest, AResetShowsThePointerOnlyWhenAWindowIsOpen) {
  Build("UseMouse 1");
  windows->Reset();
  EXPECT_FALSE(windows->IsPointerShown());
  windows->PushWindow(window);
  windows->Reset();
  EXPECT_TRUE(windows->IsPointerShown());
}

// A slider position and the mouse speed expected from it.
struct SpeedRow {
  s32 position;
  float speed;
};

class MouseSpeedTest : public MouseMenuTest, public ::testing::WithParamInterface<SpeedRow> {};

// The speed is checked in both places that keep it, the configuration and the window system, and
// the label shows the position itself, even where the speed is held at its lower limit.
TEST_P(MouseSpeedTest, ThePositionSetsTheSpeedWithinItsRange) {
  Build();
  Open();
  ASSERT_TRUE(slider->SetValue(GetParam().position, true));
  EXPECT_FLOAT_EQ(configuration.GetMouseSpeed(), GetParam().speed);
  EXPECT_FLOAT_EQ(windows->GetMouseSpeed(), GetParam().speed);
  EXPECT_EQ(Label(slider), std::to_string(GetParam().position));
}

// One position is worth 0.05, so 20 gives 1.0 and 7 gives 0.35. Positions 0 and 1 would give 0 and
// 0.05 and are raised to the lowest speed, 0.1, which position 2 reaches by itself.
INSTANTIATE_TEST_SUITE_P(Positions, MouseSpeedTest,
                         ::testing::Values(SpeedRow{20, 1.0f}, SpeedRow{0, 0.1f}, SpeedRow{1, 0.1f},
                                           SpeedRow{2, 0.1f}, SpeedRow{7, 0.35f}));

// Starts at 2 because positions 0 and 1 share the speed of position 2 and cannot be told from it
// afterwards. The other positions must survive the way through a float: a product that lands just
// below its step must not show one position too low.
TEST_F(MouseMenuTest, EverySpeedTheSliderSetsShowsItsOwnPositionAgain) {
  for (s32 position = 2; position <= 20; ++position)
    EXPECT_EQ(ZWINDOW_MouseMenuPC::SpeedPosition(float(position) * ZWINDOW_MouseMenuPC::SpeedPerStep),
              position);
}

// 0.37 divided by 0.05 is 7.4, which shows as 7. The window is not opened here, so the slider
// already has its value once the routine is attached.
TEST_F(MouseMenuTest, AStoredSpeedShowsItsTruncatedPosition) {
  Build("MouseSpeed 0.37");
  EXPECT_EQ(slider->GetValue(), 7);
  EXPECT_EQ(Label(slider), "7");
}

// Comparisons with a NaN are false, so a limit check alone could let it through; the expected
// result is the full speed, position 20.
TEST_F(MouseMenuTest, ASpeedThatIsNoNumberReadsAsFullSpeed) {
  Build("MouseSpeed nan");
  EXPECT_FLOAT_EQ(configuration.GetMouseSpeed(), 1.0f);
  EXPECT_EQ(slider->GetValue(), 20);
}

TEST_F(MouseMenuTest, TheInvertButtonTogglesAndItsTextFollows) {
  Build();
  Open();
  EXPECT_EQ(Label(button), "InvertMouse No");
  ClickInvert();
  EXPECT_TRUE(configuration.GetInvertMouse());
  // The option changes with the click, before anything is accepted.
  EXPECT_EQ(Option("InvertMouse"), "1") << "stored at once";
  EXPECT_EQ(Label(button), "InvertMouse Yes");
  ClickInvert();
  EXPECT_FALSE(configuration.GetInvertMouse());
  EXPECT_EQ(Label(button), "InvertMouse No");
}

// Speed 0.5 is position 10. Position 4 and one click change both settings, and Back has to undo
// them everywhere they are kept: configuration, window system, slider and both labels.
TEST_F(MouseMenuTest, BackRestoresSpeedSliderAndInversion) {
  Build("MouseSpeed 0.5");
  Open();
  ASSERT_TRUE(slider->SetValue(4, true));
  ClickInvert();
  Back();
  EXPECT_FLOAT_EQ(configuration.GetMouseSpeed(), 0.5f);
  EXPECT_FLOAT_EQ(windows->GetMouseSpeed(), 0.5f);
  EXPECT_EQ(slider->GetValue(), 10);
  EXPECT_EQ(Label(slider), "10");
  EXPECT_FALSE(configuration.GetInvertMouse());
  EXPECT_EQ(Label(button), "InvertMouse No");
}

// Position 10 gives 0.5, written with six decimals and a CRLF line end. Accepting also writes the
// controls file.
TEST_F(MouseMenuTest, AcceptingSavesTheSpeed) {
  Build();
  Open();
  ASSERT_TRUE(slider->SetValue(10, true));
  Select();
  EXPECT_NE(FileText("game.ini").find("MouseSpeed 0.500000\r\n"), std::string::npos) << FileText("game.ini");
  EXPECT_NE(FileText("controls.xml").find("<Controls>"), std::string::npos);
}

// Sound ------------------------------------------------------------------------------------------------

class SoundMenuTest : public OptionWindowTest {
 protected:
  // The sound is a member of this class, so it exists before this body runs. The destructor takes
  // it out of the system before the member is destroyed, and the base fixture's teardown then runs
  // without a sound module.
  SoundMenuTest() { system->InstallSound(&sound); }
  ~SoundMenuTest() override { system->InstallSound(nullptr); }
  void Build(const std::string& options = "") {
    LoadOptions(options);
    window = AddWindow("SoundMenu", windows, nullptr, windows);
    overlay = static_cast<ZGROUP*>(Add("Overlay", "ZWINGROUP", window));
    // The index follows Names: 0 effects, 1 music, 2 speech. The tests below rely on that order,
    // and the volume groups 0 to 2 follow it too.
    for (int i = 0; i < 3; ++i) sliders[i] = AddSlider(Names[i], Group("Sliders"), 0, 0, 100);
    menu = static_cast<ZWINDOW_SoundMenu*>(AttachRoutine("ZWINDOW_SoundMenu"));
  }
  static constexpr const char* Names[3] = {"Effects", "Music", "Speech"};

  VolumeSound sound;
  ZSlider* sliders[3] = {};
  ZWINDOW_SoundMenu* menu = nullptr;
};

// The flag "SoundReadFromMem" marks the mirrors as filled, so they are preferred to the
// configuration. The range is 0 to 100: 150 falls back to the music default 75 and -1 to the
// effects default 100, while the valid 40 is kept. The mirrors have to be set before Build, since
// the menu reads them during its init.
TEST_F(SoundMenuTest, AMirrorOutsideTheRangeBecomesItsDefaultAtTheFirstInit) {
  GlobalCom.SetLongTyped("SoundReadFromMem", 1, COMTYPE_LONG);
  GlobalCom.SetLongTyped("MusicV", 150, COMTYPE_LONG);
  GlobalCom.SetLongTyped("SpeechV", 40, COMTYPE_LONG);
  GlobalCom.SetLongTyped("SfxV", -1, COMTYPE_LONG);
  Build();
  EXPECT_EQ(configuration.GetMusicVolume(), 75);
  EXPECT_EQ(configuration.GetSpeechVolume(), 40);
  EXPECT_EQ(configuration.GetSoundEffectsVolume(), 100);
  EXPECT_EQ(GlobalLong("MusicV"), 75);
  EXPECT_EQ(GlobalLong("SpeechV"), 40);
  EXPECT_EQ(GlobalLong("SfxV"), 100);
  EXPECT_EQ(GlobalLong("SoundReadFromMem"), 1);
  EXPECT_EQ(sliders[1]->GetValue(), 75) << "the sliders show what was taken";
  EXPECT_EQ(sliders[2]->GetValue(), 40);
}

// Here the flag is not set, so the values go the other way: the configuration's 30 is copied to
// the mirror, and the flag is 1 afterwards. An infinite volume is replaced by the default before
// it is mirrored.
TEST_F(SoundMenuTest, WithoutValidMirrorsTheConfigurationsVolumesAreMirrored) {
  Build("MusicVolume 30\nSpeechVolume inf");
  EXPECT_EQ(configuration.GetSpeechVolume(), CConfiguration::DefaultVolume)
      << "no finite number: the default";
  EXPECT_EQ(GlobalLong("MusicV"), 30);
  EXPECT_EQ(GlobalLong("SpeechV"), CConfiguration::DefaultVolume);
  EXPECT_EQ(GlobalLong("SoundReadFromMem"), 1);
  EXPECT_EQ(sliders[1]->GetValue(), 30);
}

// Each change reaches the configuration, the sound module and the global mirror without being
// accepted. The effects slider drives two volume groups, 0 and 3.
TEST_F(SoundMenuTest, ASliderSetsItsVolumeGroupsAndMirrorAtOnce) {
  Build();
  Open();
  ASSERT_TRUE(sliders[0]->SetValue(35, true));
  EXPECT_EQ(configuration.GetSoundEffectsVolume(), 35);
  EXPECT_EQ(sound.volumes[0], 35.0f);
  EXPECT_EQ(sound.volumes[3], 35.0f) << "the extra group follows the effects";
  EXPECT_EQ(GlobalLong("SfxV"), 35);
  EXPECT_EQ(Label(sliders[0]), "35");
  ASSERT_TRUE(sliders[1]->SetValue(60, true));
  EXPECT_EQ(sound.volumes[1], 60.0f);
  EXPECT_EQ(GlobalLong("MusicV"), 60);
  ASSERT_TRUE(sliders[2]->SetValue(10, true));
  EXPECT_EQ(sound.volumes[2], 10.0f);
  EXPECT_EQ(GlobalLong("SpeechV"), 10);
  EXPECT_EQ(Option("SpeechVolume"), "10");
}

// The three stored and the three changed volumes all differ, so a volume restored to the wrong
// slider or group would show. Back also closes the window, which leaves the stack empty.
TEST_F(SoundMenuTest, BackRestoresTheThreeVolumes) {
  Build("SoundEffectsVolume 20\nMusicVolume 30\nSpeechVolume 40");
  Open();
  ASSERT_TRUE(sliders[0]->SetValue(90, true));
  ASSERT_TRUE(sliders[1]->SetValue(91, true));
  ASSERT_TRUE(sliders[2]->SetValue(92, true));
  Back();
  EXPECT_EQ(configuration.GetSoundEffectsVolume(), 20);
  EXPECT_EQ(configuration.GetMusicVolume(), 30);
  EXPECT_EQ(configuration.GetSpeechVolume(), 40);
  EXPECT_EQ(sound.volumes[1], 30.0f);
  EXPECT_EQ(GlobalLong("SpeechV"), 40);
  EXPECT_EQ(sliders[0]->GetValue(), 20);
  EXPECT_EQ(windows->GetWindowStack().size(), 0u);
}

// Accepting with and without a game controller in use: whether the files are written.
class SoundAcceptTest : public SoundMenuTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SoundAcceptTest, SavesTheFilesUnlessAGameControllerIsInUse) {
  const bool controller = GetParam();
  Build();
  // Set after Build and before the window opens, so the flag holds when Select decides about
  // saving.
  system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, controller);
  Open();
  ASSERT_TRUE(sliders[1]->SetValue(55, true));
  Select();
  EXPECT_EQ(windows->GetWindowStack().size(), 0u);
  // Compares two truths: without a controller the line must be in the file, with one it must be
  // missing. The window closes in both cases.
  EXPECT_EQ(FileText("game.ini").find("MusicVolume 55") != std::string::npos, !controller)
      << FileText("game.ini");
  EXPECT_EQ(FileText("controls.xml").empty(), controller);
}

INSTANTIATE_TEST_SUITE_P(Controller, SoundAcceptTest, ::testing::Bool());

}  // namespace

// A button of a fixed prompt type, under a type id of its own: the registry keeps one class an id,
// and the suite's map button (maptestsupport.cpp) takes 0x107F81.
class OptionPromptButton : public ZBUTTON {
 public:
  using ZBUTTON::ZBUTTON;
  // Returns whatever the test has put in kind, so a single class covers all the prompt types.
  s32 GetPromptType() override { return kind; }
  s32 kind = 3;
};

// Registers the class under its name, which is how Add creates it in the prompt test.
ZGEOM_CLASSINFO(OptionPromptButton, "ZBUTTON", 0x107F82, 0);

namespace {

// A prompt type and the whole help text expected for it.
struct PromptRow {
  s32 kind;
  const char* text;
};

class SoundPromptTest : public SoundMenuTest, public ::testing::WithParamInterface<PromptRow> {};

// The locale has to be in place before the prompt is built from it. SetHelpPrompt adds to the
// string it is given, and the choice of text depends on the focused control's prompt type.
TEST_P(SoundPromptTest, TheSettingsPromptIsTakenFromItsThirdDollar) {
  LocaleNode locale;
  LocaleNode& help = locale.Node("Menu").Node("HelpText");
  help.Leaf("ControlPromptSelect", "$A$ Select");
  help.Leaf("ControlPromptToggle", "Toggle");
  help.Leaf("ControlPromptChangeSettings", "$L$ $R$ Change");
  const std::vector<u8> bytes = locale.Bytes();
  database->GetLocaleTree()->SetBlock(bytes.data(), u32(bytes.size()));
  Build();
  auto* focus = static_cast<OptionPromptButton*>(Add("Focus", "OptionPromptButton", overlay));
  focus->kind = GetParam().kind;
  windows->SetFocus(focus);
  zstring text = "Help:";
  menu->SetHelpPrompt(&text);
  EXPECT_STREQ(text.c_str(), GetParam().text);
}

// In "$L$ $R$ Change" the third dollar sign is the one before R, so type 3 keeps "$R$ Change".
// Types 1 and 2 take their texts whole, and type 4 adds nothing to "Help:".
INSTANTIATE_TEST_SUITE_P(Kinds, SoundPromptTest,
                         ::testing::Values(PromptRow{1, "Help: $A$ Select"}, PromptRow{2, "Help: Toggle"},
                                           PromptRow{3, "Help: $R$ Change"}, PromptRow{4, "Help:"}));

// Automatic saving ---------------------------------------------------------------------------------------

class AutoSaveTest : public OptionWindowTest {
 protected:
  void Build(const std::string& options = "") {
    LoadOptions(options);
    window = AddWindow("AutoSave", windows, nullptr, windows);
    overlay = static_cast<ZGROUP*>(Add("Overlay", "ZWINGROUP", window));
    button = AddButton("Toggle", overlay, ZWINDOW_AutoSave::CommandToggle);
    // The button is named by the window's properties.
    routine = window->CreateEvent("ZWINDOW_AutoSave", 0);
    // Both pointers name the same routine: one with its general type, one with the menu's own.
    menu = static_cast<ZWINDOW_AutoSave*>(routine);
    // Set up first, so the empty section given to a routine without one does not follow.
    menu->SetUpWithoutProperties();
    DBLKWriter writer(nullptr, 0);
    writer.WriteGeomRef(Ref(button));
    writer.WriteGroup();
    DBLK block(writer.GetBlock());
    DBREAD reader(block);
    // Reads the button's reference from the block written above. This has to come before the init
    // event, and the block may only be freed once the reading is done.
    menu->ReadRoutineProperties(window, &reader);
    EngineFree(writer.GetBlock());
    menu->CallTimed(EVENT_INIT, 0, 0);
  }
  // The key goes to the window, not to the button; which control it acts on depends on the focus
  // the test has set.
  void Key(u32 key) { windows->SendEvent(WINEVENT_KEYDOWN, key, 0, window); }

  ZBUTTON* button = nullptr;
  ZWINDOW_AutoSave* menu = nullptr;
};

// The state starts enabled and changes at every step: off with left, on with right, off with the
// command. The first assertion makes sure the button was really read from the properties, as the
// label checks depend on it.
TEST_F(AutoSaveTest, LeftRightAndTheButtonsCommandEachToggleItAndTheTextFollows) {
  Build();
  ASSERT_EQ(menu->GetButtonRef(), Ref(button));
  Open();
  windows->SetFocus(button);
  EXPECT_TRUE(CBaseWindow::IsAutoSaveEnabled());
  EXPECT_EQ(Label(button), "AutoSave: Enabled");
  Key(WINKEY_LEFT);
  EXPECT_FALSE(CBaseWindow::IsAutoSaveEnabled());
  EXPECT_EQ(Label(button), "AutoSave: Disabled");
  Key(WINKEY_RIGHT);
  EXPECT_TRUE(CBaseWindow::IsAutoSaveEnabled());
  windows->SendEvent(WINEVENT_COMMAND, ZWINDOW_AutoSave::CommandToggle, 0, button);
  EXPECT_FALSE(CBaseWindow::IsAutoSaveEnabled());
  EXPECT_EQ(Label(button), "AutoSave: Disabled");
}

// The focused button has the value 2 instead of the toggle command. Had the arrow ignored that,
// the state would have become disabled.
TEST_F(AutoSaveTest, TheArrowsLeaveAControlOfAnotherValueAlone) {
  Build();
  Open();
  ZBUTTON* other = AddButton("Other", overlay, 2);
  windows->SetFocus(other);
  Key(WINKEY_LEFT);
  EXPECT_TRUE(CBaseWindow::IsAutoSaveEnabled());
}

// Starts from disabled because enabled is the usual state: a Back that merely reset the default
// would fail here.
TEST_F(AutoSaveTest, BackRestoresTheStateKeptAtTheOpen) {
  CBaseWindow::SetAutoSaveEnabled(false);
  Build();
  Open();
  windows->SetFocus(button);
  Key(WINKEY_RIGHT);
  ASSERT_TRUE(CBaseWindow::IsAutoSaveEnabled());
  Back();
  EXPECT_FALSE(CBaseWindow::IsAutoSaveEnabled());
  EXPECT_EQ(windows->GetWindowStack().size(), 0u);
}

// The switch is a program-wide value that ends with the program: accepting writes it to the
// options, and the option read at the next start gives the window its state back.
struct AutoSaveKeptRow {
  // Option lines loaded before the window is built; empty for the default state.
  const char* options;
  u32 key;  // 0: none
  // The line expected in the saved file. The option stores the opposite of the state, so 1 means
  // that automatic saving is off.
  const char* written;
  const char* label;
};

class AutoSaveKeptTest : public AutoSaveTest, public ::testing::WithParamInterface<AutoSaveKeptRow> {};

// The label is checked before accepting, to show that the loaded option and the key both took
// effect. A row without a key accepts the loaded state unchanged.
TEST_P(AutoSaveKeptTest, AcceptingWritesTheStateThatTheNextStartReads) {
  Build(GetParam().options);
  Open();
  windows->SetFocus(button);
  if (GetParam().key) Key(GetParam().key);
  EXPECT_EQ(Label(button), GetParam().label);
  Select();
  EXPECT_NE(FileText("game.ini").find(GetParam().written), std::string::npos) << FileText("game.ini");
  EXPECT_EQ(windows->GetWindowStack().size(), 0u);
}

// The rows cover switching off from the default, keeping a stored off, and switching a stored off
// back on, which must write an explicit 0.
INSTANTIATE_TEST_SUITE_P(States, AutoSaveKeptTest,
                         ::testing::Values(AutoSaveKeptRow{"", WINKEY_LEFT, "AutoSaveDisabled 1\r\n",
                                                           "AutoSave: Disabled"},
                                           AutoSaveKeptRow{"AutoSaveDisabled 1", 0, "AutoSaveDisabled 1\r\n",
                                                           "AutoSave: Disabled"},
                                           AutoSaveKeptRow{"AutoSaveDisabled 1", WINKEY_RIGHT,
                                                           "AutoSaveDisabled 0\r\n", "AutoSave: Enabled"}));

}  // namespace
