// The switches window and the control-setting window of the players' controls: the per-player
// values in the global store, their effect on the heroes and their camera helpers, the defaults of
// the first start, the console variables, backing out and the player chosen by "DataSelected".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/cwindowcoordinator.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/enginedata/localetree.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/LWGui/optionwindowtestsupport.h"
#include "tools/scenewriter/localewriter.h"

// A hero that records the inversions it is told, as "V1" or "H0".
class SwitchHero : public ZPlayer {
 public:
  using ZPlayer::ZPlayer;
  // Both control overrides are empty, so the hero does nothing with input of its own and a test
  // sees only what reaches it as messages.
  void UpdateControl() override {}
  void ControlHook(uword, uword, uword, uword) override {}
  // Records a matching message and then still passes it to ZPlayer, so the base class reacts as
  // usual. A message without a record is passed on but not noted. A vertical inversion with the
  // value 1 becomes "V1", a horizontal one with 0 becomes "H0".
  void* OnMessage(u32 message, uword data) override {
    const s32* value = ZMsgRecord<s32>::From(data);
    if (value && message == EngineMessageId("Msg_InvertVertical"))
      heard.push_back("V" + std::to_string(*value));
    if (value && message == EngineMessageId("Msg_InvertHorizontal"))
      heard.push_back("H" + std::to_string(*value));
    return ZPlayer::OnMessage(message, data);
  }
  std::vector<std::string> heard;
};

// Registers the class under its name, which lets Scene create the heroes with Add(name,
// "SwitchHero").
ZGEOM_CLASSINFO(SwitchHero, "ZPlayer", 0x2F0F75, 0);

namespace {

using Settings = CControllerSettings;

// Fixture for both windows. A test normally calls Locale and fills the store first, then Scene,
// then SwitchesWindow or SettingWindow. The windows already read options, stored values and heroes
// when their routine is attached, before Open, so whatever should influence that has to be in
// place earlier.
class ControllerWindowTest : public OptionWindowTest {
 protected:
  ControllerWindowTest() {
    system->SetConsole(&console);
    ZLWGameData::Create();
    data = ZLWGameData::Get();
  }
  // The geoms go first, while the game data and console they may use still exist. The console is a
  // member of this class and dies before the base class, so the system has to let go of it here.
  ~ControllerWindowTest() override {
    DeleteGeoms();
    ZLWGameData::Destroy();
    system->SetConsole(nullptr);
  }

  // The level of the scene, four heroes with camera helpers, and the options.
  void Scene(const char* sceneName, const std::string& options) {
    LoadOptions(options);
    // The scene name decides whether the switches window fills all players or just its own, so it
    // is set before any window is attached.
    database->SetSceneName(sceneName);
    ZGEOM* level = Add("Level", "ZGEOM");
    controller = dynamic_cast<ZLWLevelController*>(level->CreateEvent("ZGEOM_ZLWLevelController", 0));
    // A failed ASSERT leaves only Scene; the calling test carries on, so later errors may merely
    // follow from this one.
    ASSERT_NE(controller, nullptr);
    controller->SetUpWithoutProperties();
    // The position is the player index, and the first name has no digit: index 0 is
    // "VanguardGround", index 2 is "VanguardGround3".
    static constexpr const char* Names[4] = {"VanguardGround", "VanguardGround2", "VanguardGround3",
                                             "VanguardGround4"};
    for (int i = 0; i < 4; ++i) {
      heroes[i] = static_cast<SwitchHero*>(Add(Names[i], "SwitchHero"));
      data->SetHero(i, heroes[i]);
      helpers[i] = dynamic_cast<ZCamHelper*>(heroes[i]->CreateEvent("ZGEOM_ZCamHelper", 0));
      ASSERT_NE(helpers[i], nullptr);
      // Each hero is reachable in two ways, through its slot in the game data and by its name in
      // the scene's store, and both must give the same geom.
      database->GetSceneCom()->SetLongTyped(Names[i], s32(Ref(heroes[i])), COMTYPE_GEOMREF);
    }
  }
  void Window(const char* name) {
    window = AddWindow(name, windows, nullptr, windows);
    overlay = static_cast<ZGROUP*>(Add("Overlay", "ZWINGROUP", window));
    header = AddText("HeaderText", "Header", "ZCHAROBJ", overlay);
  }
  // The switches window with its four buttons and a next window.
  ZWINDOW_ControllerA* SwitchesWindow(s32 player = 0) {
    // Made before the window under test because its reference is written into that window's
    // properties below.
    next = AddWindow("Next", windows, nullptr, windows);
    nextProbe = AddProbe("NextProbe", next);
    Window("ControllerA");
    // The buttons get the values 10 to 13 in the order of ButtonNames. The arrays hold four
    // entries, so SwitchCount must not grow without them.
    for (int i = 0; i < Settings::SwitchCount; ++i) buttons[i] = AddButton(ButtonNames[i], overlay, 10 + i);
    // The properties are read back in exactly this order. The fourth button does not follow the
    // other three but comes last, after the player and the next window.
    return static_cast<ZWINDOW_ControllerA*>(AttachRoutine("ZWINDOW_ControllerA", [&](DBLKWriter& w) {
      w.WriteGeomRef(Ref(buttons[0]));
      w.WriteGeomRef(Ref(buttons[1]));
      w.WriteGeomRef(Ref(buttons[2]));
      w.WriteLong(player);
      w.WriteGeomRef(Ref(next));
      w.WriteGeomRef(Ref(buttons[3]));
    }));
  }
  // The setting window with its button and a group of two texts.
  ZWINDOW_Controller* SettingWindow() {
    Window("Controller");
    button = AddButton("Setup", overlay, 1);
    texts = static_cast<ZGROUP*>(Add("Texts", "ZWINGROUP", overlay));
    AddText("First", "", "ZCHAROBJ", texts);
    AddText("Second", "", "ZCHAROBJ", texts);
    // Here too the order is fixed: the button, the group of texts, then one number.
    return static_cast<ZWINDOW_Controller*>(AttachRoutine("ZWINDOW_Controller", [&](DBLKWriter& w) {
      w.WriteGeomRef(Ref(button));
      w.WriteGeomRef(Ref(texts));
      w.WriteLong(0);
    }));
  }
  // The locale texts of the paths ("Menu/Headers/ControllerPlayer").
  void Locale(const std::vector<std::pair<std::string, std::string>>& leaves) {
    // Collects the flat paths into a tree first, so that paths with a common beginning share their
    // nodes when Emit writes them out. Emit goes depth first, with the nodes of a level before its
    // leaves.
    struct Tree {
      std::map<std::string, Tree> nodes;
      std::map<std::string, std::string> leaves;
      void Emit(LocaleNode& out) const {
        for (const auto& [name, tree] : nodes) tree.Emit(out.Node(name));
        for (const auto& [name, text] : leaves) out.Leaf(name, text);
      }
    } tree;
    for (const auto& [path, text] : leaves) {
      Tree* at = &tree;
      size_t start = 0;
      // Each part before a slash descends one node and the rest is the leaf.
      // "Menu/Headers/ControllerPlayer" has slashes at 4 and 12, so it enters "Menu", then
      // "Headers", and the leaf name starts at 13. A path without a slash becomes a leaf of the
      // root.
      for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
        at = &at->nodes[path.substr(start, slash - start)];
        start = slash + 1;
      }
      at->leaves[path.substr(start)] = text;
    }
    LocaleNode locale;
    tree.Emit(locale);
    // Kept in a member, so the buffer lives as long as the fixture and not just until this
    // function returns.
    bytes = locale.Bytes();
    database->GetLocaleTree()->SetBlock(bytes.data(), u32(bytes.size()));
  }
  // The key goes to the window, not to a button; which switch it changes depends on the focus set
  // beforehand.
  void Key(u32 key) { windows->SendEvent(WINEVENT_KEYDOWN, key, 0, window); }
  bool Switch(Settings::Switch which, int player) { return Settings::GetSwitch(which, player); }
  // The geom must be a ZCHAROBJ, as the cast is unchecked. A null text reads as an empty string.
  static std::string TextOf(ZGEOM* text) {
    auto* line = static_cast<ZCHAROBJ*>(text);
    return line->GetText() ? line->GetText() : "";
  }

  // Index 0 is the vertical inversion, 1 the horizontal one, 2 rumble and 3 auto level. The names
  // also appear in the expected labels, as in "Rumble: On".
  static constexpr const char* ButtonNames[4] = {"InvertV", "InvertH", "Rumble", "AutoLevel"};
  ZConsole console;
  ZLWGameData* data = nullptr;
  ZLWLevelController* controller = nullptr;
  SwitchHero* heroes[4] = {};
  ZCamHelper* helpers[4] = {};
  ZCHAROBJ* header = nullptr;
  ZBUTTON* buttons[4] = {};
  ZBUTTON* button = nullptr;
  ZGROUP* texts = nullptr;
  ZWINDOW* next = nullptr;
  WinProbe* nextProbe = nullptr;
  std::vector<u8> bytes;
};

// Switches ---------------------------------------------------------------------------------------------

TEST_F(ControllerWindowTest, TheFirstStartInTheMenuSceneFillsEveryPlayerFromTheConfiguration) {
  Scene("xxLW-Startup", "InvertMouse 1\nInvertMouseLeftRight 1");
  // Switched off beforehand, so that finding it on below proves the window applied the value to
  // the helpers and not merely stored it.
  for (ZCamHelper* helper : helpers) helper->SetAutoLevel(false);
  SwitchesWindow();
  EXPECT_EQ(GlobalLong("ControlsRead"), 1);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Switch(Settings::SWITCH_INVERTVERTICAL, i));
    EXPECT_TRUE(Switch(Settings::SWITCH_INVERTHORIZONTAL, i));
    EXPECT_TRUE(Switch(Settings::SWITCH_AUTOLEVEL, i));
    EXPECT_TRUE(Switch(Settings::SWITCH_RUMBLE, i));
    EXPECT_TRUE(helpers[i]->IsAutoLevel());
    // Guards the front() below, which is undefined on an empty vector.
    ASSERT_FALSE(heroes[i]->heard.empty());
    EXPECT_EQ(heroes[i]->heard.front(), "V1");
  }
  EXPECT_TRUE(configuration.GetInvertMouse()) << "kept, not overwritten before it was read";
}

TEST_F(ControllerWindowTest, ALaterSceneKeepsWhatTheUserChanged) {
  // With this mark already set, the window takes the start for a later one and leaves the stored
  // switches alone, even in the menu scene.
  CProfileStore::PutLong("ControlsRead", 1);
  CProfileStore::PutFlag("InvertVertical0", false);
  CProfileStore::PutFlag("AutoLevel0", false);
  CProfileStore::PutFlag("InvertHorizontal1", true);
  Scene("xxLW-Startup", "InvertMouse 1");
  SwitchesWindow();
  EXPECT_FALSE(Switch(Settings::SWITCH_INVERTVERTICAL, 0));
  EXPECT_FALSE(Switch(Settings::SWITCH_AUTOLEVEL, 0));
  EXPECT_TRUE(Switch(Settings::SWITCH_INVERTHORIZONTAL, 1));
  EXPECT_FALSE(helpers[0]->IsAutoLevel()) << "the stored value is applied again";
  // The options said 1 while the store says false for player 0; the store wins and is written back
  // to the configuration.
  EXPECT_FALSE(configuration.GetInvertMouse());
}

TEST_F(ControllerWindowTest, OutsideTheMenuSceneOnlyTheWindowsPlayerIsFilled) {
  Scene("xxC02A", "InvertMouse 1");
  SwitchesWindow(2);
  EXPECT_TRUE(Switch(Settings::SWITCH_INVERTVERTICAL, 2));
  EXPECT_FALSE(Switch(Settings::SWITCH_INVERTVERTICAL, 0));
  // Rumble is on by default, so false here shows that player 1 received no defaults at all.
  EXPECT_FALSE(Switch(Settings::SWITCH_RUMBLE, 1));
}

TEST_F(ControllerWindowTest, TheConsoleVariableInvertsPlayerZeroOnce) {
  Scene("xxC02A", "");
  auto* menu = SwitchesWindow();
  Open();
  // Drops the inversions heard while the window was attached, so the list can be compared exactly
  // below.
  heroes[0]->heard.clear();
  console.ExecuteText("InvertV 1");
  EXPECT_FLOAT_EQ(menu->GetConsoleValue(Settings::SWITCH_INVERTVERTICAL), 1.0f);
  Run(256);
  EXPECT_TRUE(Switch(Settings::SWITCH_INVERTVERTICAL, 0));
  EXPECT_TRUE(configuration.GetInvertMouse());
  EXPECT_EQ(heroes[0]->heard, std::vector<std::string>{"V1"}) << "applied once";
  // -1 means that no value is waiting. It cannot be 0, because 0 is a real setting, as
  // "CamAutoLevel 0" shows next. Without this reset the same value would be applied again on later
  // frames.
  EXPECT_FLOAT_EQ(menu->GetConsoleValue(Settings::SWITCH_INVERTVERTICAL), -1.0f);
  console.ExecuteText("CamAutoLevel 0");
  Run(256);
  EXPECT_FALSE(helpers[0]->IsAutoLevel());
}

TEST_F(ControllerWindowTest, LeftAndRightToggleTheFocusedSwitchAndItsText) {
  Scene("xxC02A", "");
  SwitchesWindow();
  Open();
  EXPECT_EQ(Label(buttons[2]), "Rumble: On");
  windows->SetFocus(buttons[1]);
  // Right turns this switch on and Left turns the next one off, but the direction does not matter:
  // either key flips the current state.
  Key(WINKEY_RIGHT);
  EXPECT_TRUE(Switch(Settings::SWITCH_INVERTHORIZONTAL, 0));
  EXPECT_EQ(heroes[0]->heard.back(), "H1");
  EXPECT_EQ(Label(buttons[1]), "InvertH: Yes");
  windows->SetFocus(buttons[2]);
  Key(WINKEY_LEFT);
  EXPECT_FALSE(Switch(Settings::SWITCH_RUMBLE, 0));
  EXPECT_EQ(Label(buttons[2]), "Rumble: Off");
}

TEST_F(ControllerWindowTest, BackRestoresAllFourSwitchesAndTheInvertedMouse) {
  Scene("xxC02A", "");
  SwitchesWindow();
  Open();
  // Right flips each switch away from its default: both inversions go on, rumble and auto level go
  // off. That way each of the four has something to restore.
  for (ZBUTTON* focus : buttons) {
    windows->SetFocus(focus);
    Key(WINKEY_RIGHT);
  }
  // Makes sure the mouse was really inverted first; otherwise the last check would pass without
  // Back doing anything.
  ASSERT_TRUE(configuration.GetInvertMouse());
  Back();
  EXPECT_FALSE(Switch(Settings::SWITCH_INVERTVERTICAL, 0));
  EXPECT_FALSE(Switch(Settings::SWITCH_INVERTHORIZONTAL, 0));
  EXPECT_TRUE(Switch(Settings::SWITCH_RUMBLE, 0));
  EXPECT_TRUE(Switch(Settings::SWITCH_AUTOLEVEL, 0));
  EXPECT_TRUE(helpers[0]->IsAutoLevel());
  EXPECT_FALSE(configuration.GetInvertMouse());
}

TEST_F(ControllerWindowTest, DataSelectedChoosesThePlayerOfTheHeaderAndIsHandedOn) {
  Locale({{"Menu/Headers/ControllerPlayer", "Player %d"}});
  Scene("xxLW_MP_KOTH_02", "");
  auto* menu = SwitchesWindow();
  EXPECT_EQ(controller->GetWindowCoordinator()->controllerWindowA, Ref(window));
  // The values just beyond each end of the valid range 0 to 3.
  for (s32 wrong : {4, -1}) {
    s32 player = wrong;
    ZMsgRecord<s32> record(&player);
    window->SendMessage(window, EngineMessageId("DataSelected"), record.Data());
  }
  EXPECT_EQ(menu->GetPlayerIndex(), 0) << "an index outside 0-3 is ignored";
  s32 player = 1;
  {
    ZMsgRecord<s32> record(&player);
    window->SendMessage(window, EngineMessageId("DataSelected"), record.Data());
  }
  Open();
  // The index counts from 0 and the header from 1, so player 1 is shown as "Player 2".
  EXPECT_EQ(TextOf(header), "Player 2");
  windows->SetFocus(buttons[0]);
  Key(WINKEY_RIGHT);
  EXPECT_TRUE(Switch(Settings::SWITCH_INVERTVERTICAL, 1));
  EXPECT_EQ(heroes[1]->heard.back(), "V1");
  windows->SendEvent(WINEVENT_COMMAND, ZWINDOW_ControllerA::CommandNext, 0, buttons[0]);
  EXPECT_EQ(menu->GetNextWindow(), Ref(next));
}

// Control setting --------------------------------------------------------------------------------------

TEST_F(ControllerWindowTest, WithTheMouseInUseASettingChangesNothing) {
  Scene("xxC02A", "UseMouse 1");
  helpers[0]->SetControlMode(ZCamHelper::ControlMouse);
  SettingWindow();
  Open();
  Key(WINKEY_RIGHT);
  // Asks whether the entry exists, since reading a stored 0 would not tell an untouched setting
  // from a written one.
  EXPECT_FALSE(GlobalCom.Exists("ControlSettingP0", 0));
  EXPECT_EQ(helpers[0]->GetControlMode(), ZCamHelper::ControlMouse);
}

// One key press starting from setting 2, and the result expected. The letters do not follow the
// numbers: setting 0 is aim with "B", 1 is classic with "A" and 2 is auto strafe with "C".
struct StepRow {
  u32 key;
  s32 setting;
  s32 mode;
  const char* letter;
};

class SettingStepTest : public ControllerWindowTest, public ::testing::WithParamInterface<StepRow> {};

TEST_P(SettingStepTest, AStoredAutoStrafeSettingIsShownAndTheKeysStepBetweenTheOtherTwo) {
  Locale({{"Menu/Buttons/ControlSetup", "Mode"},
          {"Menu/HelpText/ControlModeA_PS2", "A"},
          {"Menu/HelpText/ControlModeB_PS2", "B"},
          {"Menu/HelpText/ControlModeC_PS2", "C"},
          {"Menu/ControlModeCPS2/First", "strafe"},
          {"Menu/ControlModeAPS2/Second", "classic"}});
  CProfileStore::PutLong("ControlSettingP0", 2);
  Scene("xxC02A", "UseMouse 0");
  SettingWindow();
  // Checked before Open: attaching the routine is enough to apply the stored setting.
  EXPECT_EQ(helpers[0]->GetControlMode(), ZCamHelper::ControlAutoStrafe);
  Open();
  EXPECT_EQ(Label(button), "Mode: C");
  Key(GetParam().key);
  EXPECT_EQ(GlobalLong("ControlSettingP0"), GetParam().setting);
  EXPECT_EQ(helpers[0]->GetControlMode(), GetParam().mode);
  EXPECT_EQ(Label(button), std::string("Mode: ") + GetParam().letter);
  auto* first = static_cast<ZCHAROBJ*>(texts->FindChild("First"));
  auto* second = static_cast<ZCHAROBJ*>(texts->FindChild("Second"));
  // "First" has a text for mode C only and "Second" for mode A only. After the step a line without
  // a text shows a single blank, so the old "strafe" must be gone.
  EXPECT_EQ(TextOf(first), " ");
  EXPECT_EQ(TextOf(second), GetParam().setting == 1 ? "classic" : " ");
  Back();
  EXPECT_EQ(GlobalLong("ControlSettingP0"), 2) << "back applies the kept setting";
  EXPECT_EQ(helpers[0]->GetControlMode(), ZCamHelper::ControlAutoStrafe);
}

// The steps wrap around the three settings: Right takes 2 to 0, Left takes 2 to 1.
INSTANTIATE_TEST_SUITE_P(Keys, SettingStepTest,
                         ::testing::Values(StepRow{WINKEY_RIGHT, 0, ZCamHelper::ControlAim, "B"},
                                           StepRow{WINKEY_LEFT, 1, ZCamHelper::ControlClassic, "A"}));

TEST_F(ControllerWindowTest, TheSettingWindowHeaderNamesThePlayerDataSelectedGives) {
  Locale({{"Menu/Headers/ControlModePlayer", "Player %d"}});
  Scene("xxLW_MP_KOTH_02", "UseMouse 0");
  // Stored for player 3 although the message below picks player 1, to show that attaching applies
  // the settings of players the window does not show.
  CProfileStore::PutLong("ControlSettingP3", 1);
  auto* menu = SettingWindow();
  EXPECT_EQ(helpers[3]->GetControlMode(), ZCamHelper::ControlClassic) << "every player's setting applied";
  EXPECT_EQ(controller->GetWindowCoordinator()->controllerWindow, Ref(window));
  s32 player = 1;
  ZMsgRecord<s32> record(&player);
  window->SendMessage(window, EngineMessageId("DataSelected"), record.Data());
  EXPECT_EQ(menu->GetPlayerIndex(), 1);
  Open();
  EXPECT_EQ(TextOf(header), "Player 2");
  Key(WINKEY_RIGHT);
  // The step is stored under the chosen player's own key, P1, and one Right moves it from 0 to 1.
  EXPECT_EQ(GlobalLong("ControlSettingP1"), 1);
  EXPECT_EQ(helpers[1]->GetControlMode(), ZCamHelper::ControlClassic);
}

}  // namespace
