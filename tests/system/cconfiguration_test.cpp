/*
 * Covers the run's configuration: user settings with defaults and limits, key definitions, and the
 * ways both are saved and read back. Settings live twice, as text options of the configuration and
 * as options of the system, and a setter updates both; many tests compare the two. Load turns
 * option texts into typed values, and the volume setters pass theirs on to the sound module once
 * the engine runs. Key definitions come from calls or from the controls file and are written back
 * as XML, while general options are rewritten line by line in an ini file.
 */
#include "engine/system/cconfiguration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/system/_wintel/cconfigurationwintel.h"
#include "engine/system/cconfigfile.h"
#include "tests/common/lwtest.h"
#include "tests/system/systemfixture.h"

namespace {

// The range belongs to the option, not to the call that reads it: a text outside 0 to 10 is
// refused for Speed and answered with the caller's default.
const ZOptionNumber SpeedOption("Speed", {0.0, 10.0});
const ZOptionNumber CountOption("Count", AnyNumberRange);
const ZOptionNumber FlagOption("Flag", AnyNumberRange);
const ZOptionNumber MissingOption("Missing", AnyNumberRange);

class ConfigurationTest : public SystemTest {
 protected:
  // Reads the configuration's own entry, where SystemOption reads the system's. "(none)" tells an
  // option that is absent from one with an empty text.
  std::string Option(const char* name) {
    zstring value;
    return configuration.GetOptionText(name, &value) ? value.c_str() : "(none)";
  }
  std::string SystemOption(const char* name) {
    zstring value;
    return system->GetOption(name, &value) ? value.c_str() : "(none)";
  }
  // Makes the file at path the configuration file of the run.
  void UseControlsFile(const std::string& path) {
    system->SetOption("ConfigFile", path.c_str());
    system->ReadOptions();
  }

  CConfigurationWintel configuration;
};

s32 Node(const char* name) { return InputNodeIdFromName(name); }

TEST_F(ConfigurationTest, LoadTakesDefaultsThenClampedOptions) {
  // With no options set, this first Load shows the defaults; the second one below reads the same
  // settings from options.
  configuration.Load();
  EXPECT_FALSE(log.Contains("Unable to read key config file")) << "no controls file is named: none is read";
  EXPECT_EQ(configuration.GetSoundEffectsVolume(), 90);
  EXPECT_EQ(configuration.GetMusicVolume(), 90);
  EXPECT_EQ(configuration.GetSpeechVolume(), 90);
  EXPECT_EQ(configuration.GetIntroMusicVolume(), 90);
  EXPECT_FLOAT_EQ(configuration.GetMouseSpeed(), 1.0f);
  EXPECT_EQ(configuration.GetListenerMode(), 3);
  EXPECT_TRUE(configuration.GetUseMouse());
  EXPECT_TRUE(configuration.GetUseEAX());
  EXPECT_EQ(configuration.GetNumSoundBuffers(), 16);

  // Most values lie outside their limits. Volumes are clamped to 0 to 100, so 150 becomes 100 and
  // -5 becomes 0, and a mouse speed of 0.01 rises to 0.1. The two invert switches show that 5
  // counts as on and -1 as off.
  struct Case {
    const char* name;
    const char* value;
  } options[] = {{"SoundEffectsVolume", "150"},  {"MusicVolume", "-5"},
                 {"SpeechVolume", "42"},         {"IntroMusicVolume", "101"},
                 {"MouseSpeed", "0.01"},         {"InvertMouse", "5"},
                 {"InvertMouseLeftRight", "-1"}, {"UseMouse", "0"},
                 {"ListenerMode", "7"},          {"UseEAX", "0"},
                 {"NumSoundBuffers", "64"}};
  for (const Case& c : options) system->SetOption(c.name, c.value);
  configuration.Load();
  EXPECT_EQ(configuration.GetSoundEffectsVolume(), 100);
  EXPECT_EQ(configuration.GetMusicVolume(), 0);
  EXPECT_EQ(configuration.GetSpeechVolume(), 42);
  EXPECT_EQ(configuration.GetIntroMusicVolume(), 100);
  EXPECT_FLOAT_EQ(configuration.GetMouseSpeed(), 0.1f);
  EXPECT_TRUE(configuration.GetInvertMouse());
  EXPECT_FALSE(configuration.GetInvertMouseLeftRight());
  EXPECT_FALSE(configuration.GetUseMouse());
  // A mode has no nearest neighbour that would make sense, so 7 is not clamped like a volume but
  // refused with a message.
  EXPECT_EQ(configuration.GetListenerMode(), 3) << "the modes are 0 to 3: 7 is refused";
  EXPECT_TRUE(log.Contains("ERROR: ListenerMode needs a finite number from 0 to 3: '7'; it stays 3"));
  EXPECT_FALSE(configuration.GetUseEAX());
  EXPECT_EQ(configuration.GetNumSoundBuffers(), 64);

  system->SetOption("MouseSpeed", "3");
  configuration.Load();
  // The upper limit of the mouse speed is 1, so 3 is cut down to it.
  EXPECT_FLOAT_EQ(configuration.GetMouseSpeed(), 1.0f);
}

// The controller flag turns the mouse off at load, though no UseMouse option is set. The cheat
// switch is written back as "1" to both the configuration and the system.
TEST_F(ConfigurationTest, ControllerFlagAndCheatsAtLoad) {
  system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, true);
  system->SetOption("EnableCheats", "");
  configuration.Load();
  EXPECT_FALSE(configuration.GetUseMouse());
  EXPECT_TRUE(system->GetCheatFlag());
  EXPECT_EQ(Option("EnableCheats"), "1");
  EXPECT_EQ(SystemOption("EnableCheats"), "1");
}

TEST_F(ConfigurationTest, StringFormRoundTripKeepsEachValuesText) {
  configuration.SetOption("A", "1");
  configuration.SetOption("B", "2");
  configuration.RemoveOption("C");
  zstring text;
  configuration.ToString(&text);
  // Each piece starts with a mark and ends with ";": "strCr" names a removed option and "strCC"
  // sets one. Removals come first, and C is listed though it had never been set.
  EXPECT_STREQ(text.c_str(), "strCrC;strCCA=1;strCCB=2;");
  EXPECT_TRUE(log.Contains("CConfiguration::ToString strCrC;strCCA=1;strCCB=2;"));

  configuration.SetMouseSpeed(0.5f);
  zstring saved;
  configuration.ToString(&saved);
  // The system is made to differ from the saved text in both directions: an option that the text
  // removes and one missing that the text sets. FromString has to put both right in the system,
  // not just in its own list.
  system->SetOption("C", "gone soon");
  system->RemoveOption("MouseSpeed");
  CConfiguration restored;
  restored.FromString(saved.c_str());
  zstring again;
  restored.ToString(&again);
  // Equal texts show that the removal of C was kept as well, not merely carried out.
  EXPECT_STREQ(again.c_str(), saved.c_str());
  EXPECT_FLOAT_EQ(restored.GetFloat(CConfiguration::MouseSpeedOption, 0.0f), 0.5f);
  EXPECT_EQ(SystemOption("MouseSpeed"), "0.500000");
  EXPECT_EQ(SystemOption("A"), "1");
  EXPECT_EQ(SystemOption("C"), "(none)");
}

TEST_F(ConfigurationTest, FromStringPieces) {
  configuration.FromString("strCCX=7;");
  EXPECT_EQ(Option("X"), "7");
  // Three pieces: the first removes X, the second has no mark and is skipped, the third sets Y.
  // The last has no closing ";", which is logged, but its option is still taken.
  configuration.FromString("strCrX;ignored=1;strCCY=a=b");
  EXPECT_EQ(Option("X"), "(none)");
  EXPECT_EQ(Option("ignored"), "(none)");
  EXPECT_EQ(Option("Y"), "a=b");  // only the first "=" separates
  EXPECT_TRUE(log.Contains("CConfigurationPS2::FromString strCrX;ignored=1;strCCY=a=b"));
  EXPECT_TRUE(log.Contains("CConfiguration::FromString Error: read over the end without ';'"));
  zstring text;
  configuration.ToString(&text);
  // The earlier X=7 is gone and its removal is recorded in its place, so a later FromString of
  // this text removes X too.
  EXPECT_STREQ(text.c_str(), "strCrX;strCCY=a=b;");
}

// A read looks in the configuration first, then in the system, and falls back to the default given
// in the call. Here Speed is found in the system, Count in the configuration and Missing in
// neither.
TEST_F(ConfigurationTest, TypedOptionReadsFallBackToTheSystemAndDefaults) {
  system->SetOption("Speed", "2.5");
  configuration.SetOption("Count", "12");
  configuration.SetBool("Flag", true);
  EXPECT_FLOAT_EQ(configuration.GetFloat(SpeedOption, 0.0f), 2.5f);
  EXPECT_EQ(configuration.GetInt(CountOption, 0), 12);
  EXPECT_TRUE(configuration.GetBool(FlagOption, false));
  EXPECT_EQ(SystemOption("Flag"), "1");
  EXPECT_EQ(configuration.GetInt(MissingOption, -3), -3);
  EXPECT_TRUE(configuration.GetBool(MissingOption, true));

  // A text that is no number within the option's range gives the default, said.
  configuration.SetOption("Speed", "1e11");
  // This is 2 to the power 32, one more than 32 bits can hold. A plain conversion could wrap it to
  // 0; the range check refuses it and the default 7 is answered.
  configuration.SetOption("Count", "4294967296");
  configuration.SetOption("Flag", "nan");
  // The default of this call is answered, not the 2.5 read earlier.
  EXPECT_FLOAT_EQ(configuration.GetFloat(SpeedOption, 1.5f), 1.5f);
  EXPECT_EQ(configuration.GetInt(CountOption, 7), 7);
  EXPECT_TRUE(configuration.GetBool(FlagOption, true));
  EXPECT_TRUE(log.Contains("ERROR: Speed needs a finite number from 0 to 10: '1e11'; it stays 1.5"));
  EXPECT_TRUE(
      log.Contains("ERROR: Count needs a finite number from -2147483648 to 2147483647: '4294967296'"));
  EXPECT_TRUE(log.Contains("ERROR: Flag needs a finite number"));
}

TEST_F(ConfigurationTest, SpeedsAndVolumesThatAreNoFiniteNumberTakeTheirDefaults) {
  // "1e999" is too large for a double and counts as infinite. Clamping can't help with nan, which
  // compares with nothing, so these texts give the default, while the finite 150 beside them is
  // clamped to 100.
  for (const char* text : {"nan", "inf", "-inf", "1e999"}) {
    system->SetOption("MouseSpeed", text);
    system->SetOption("MusicVolume", text);
    system->SetOption("SpeechVolume", "150");
    configuration.Load();
    EXPECT_FLOAT_EQ(configuration.GetMouseSpeed(), 1.0f) << text;
    EXPECT_EQ(configuration.GetMusicVolume(), CConfiguration::DefaultVolume) << text;
    EXPECT_EQ(configuration.GetSpeechVolume(), 100) << "a finite one is clamped";
  }
  configuration.SetMouseSpeed(0.5f);
  // The value in use was 0.5, so the 1.0 that follows shows a return to the default and not the
  // old value kept.
  configuration.SetMouseSpeed(NAN);
  EXPECT_FLOAT_EQ(configuration.GetMouseSpeed(), 1.0f);
}

TEST_F(ConfigurationTest, FloatOptionsAreWrittenAndReadWithAPointUnderAnyLocale) {
  ScopedDecimalCommaLocale comma;
  // Without a locale that really writes a decimal comma, the checks below would pass without
  // proving anything.
  ASSERT_TRUE(comma.active());
  configuration.SetFloatOption("DrawDistance", 0.8f);
  // Written with six decimals, which is the form the other float options of these tests have too.
  EXPECT_EQ(Option("DrawDistance"), "0.800000");
  EXPECT_EQ(SystemOption("DrawDistance"), "0.800000");
  EXPECT_FLOAT_EQ(configuration.GetFloat(CConfiguration::DrawDistanceOption, 0.0f), 0.8f);
}

// The volume (percent, its group's factor included) a user setting gives a sound group.
float UserVolume(int group, int setting) {
  constexpr float GroupFactors[] = {0.56f, 0.53f, 0.89f, 0.56f};
  // The table turns the setting into a percentage, which is scaled by the group's factor. If the
  // table gave 50 for a setting, group 1 would get 50 * 0.01 * 0.53 * 100 = 26.5.
  return ZDllSound::GroupGainTable[setting] * 0.01f * GroupFactors[group] * 100.0f;
}

TEST_F(ConfigurationTest, SettersStoreOnlyChangesAndReachTheSoundModule) {
  // The engine has to run first: it creates both the sound module and the configuration that the
  // system hands out. The fixture's own configuration plays no part in this test.
  StartEngine();
  auto* sound = dynamic_cast<ZDllSound*>(system->GetSoundModule());
  ASSERT_NE(sound, nullptr);
  CConfiguration* running = system->GetConfiguration();
  ASSERT_NE(running, nullptr);
  EXPECT_NE(dynamic_cast<CConfigurationWintel*>(running), nullptr);

  running->SetSoundEffectsVolume(40);
  // The sound effects setting drives two groups, 0 and 3, and so both are checked after the one
  // call.
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(0), UserVolume(0, 40));
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(3), UserVolume(3, 40));
  EXPECT_EQ(SystemOption("SoundEffectsVolume"), "40");
  // A marker placed behind the configuration's back. Setting 40 again is no change, so the setter
  // must leave the system's option alone; had it stored the value, the marker would be gone.
  system->SetOption("SoundEffectsVolume", "untouched");
  running->SetSoundEffectsVolume(40);
  EXPECT_EQ(SystemOption("SoundEffectsVolume"), "untouched");

  running->SetMusicVolume(55);
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(1), UserVolume(1, 55));
  running->SetSpeechVolume(70);
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(2), UserVolume(2, 70));
  // Each setter compares with its own value. The intro music volume is kept, and drives no group:
  // the EXTRA group follows the sound effects, whoever applies the settings.
  running->SetIntroMusicVolume(70);
  EXPECT_EQ(running->GetIntroMusicVolume(), 70);
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(3), UserVolume(3, 40));
  EXPECT_EQ(SystemOption("IntroMusicVolume"), "70");

  running->ApplyVolumes();
  // In the order of the groups: effects, music, speech, effects again. The 70 of the intro music
  // is the same number as the speech volume, so the 40 in the last place is what shows that it
  // drives no group.
  const int settings[] = {40, 55, 70, 40};
  for (int group = 0; group < 4; ++group) {
    EXPECT_EQ(running->GetGroupVolume(group), settings[group]) << group;
    EXPECT_FLOAT_EQ(sound->GetGroupVolume(group), UserVolume(group, settings[group])) << group;
  }

  system->RemoveOption("ListenerMode");
  // Unlike the effects volume, the listener mode is stored even when it stays the same: the option
  // was removed, and setting the current mode brings it back.
  running->SetListenerMode(running->GetListenerMode());
  EXPECT_EQ(SystemOption("ListenerMode"), "3");
  running->SetMouseSpeed(0.01f);
  EXPECT_FLOAT_EQ(running->GetMouseSpeed(), 0.1f);
  // The limit applies before the value is stored, so the option holds the 0.1 in use and not the
  // 0.01 asked for.
  EXPECT_EQ(SystemOption("MouseSpeed"), "0.100000");
  running->SetInvertMouse(true);
  EXPECT_EQ(SystemOption("InvertMouse"), "1");
}

// The system owns the configuration it hands out, and only between these two points. Code that
// runs before the start or after the shutdown gets null.
TEST_F(ConfigurationTest, ConfigurationLivesFromEngineStartToShutdown) {
  EXPECT_EQ(system->GetConfiguration(), nullptr);
  StartEngine();
  EXPECT_NE(system->GetConfiguration(), nullptr);
  system->Shutdown();
  EXPECT_EQ(system->GetConfiguration(), nullptr);
}

TEST_F(ConfigurationTest, SameDefinitionTwiceKeepsOneAndChangesReplace) {
  s32 space[4] = {Node("K_SPACE"), -1, -1, -1};
  s32 enter[4] = {Node("K_RETURN"), -1, -1, -1};
  configuration.AddKeyDefinition("TapJump", 0, 2, space);
  EXPECT_EQ(configuration.GetDefinitions().size(), 1u);
  ActionDefinition same = *configuration.GetDefinitions()[0];
  // The answer 1 covers both a definition that was added and one that was there already; a group
  // that replaces an older one with other members answers 2, as seen further down.
  EXPECT_EQ(configuration.AddActionDefinition(same), 1);
  EXPECT_EQ(configuration.GetDefinitions().size(), 1u);

  // The name differs only in case, so this is the same action. The whole definition is replaced,
  // not merged: mode 0 with no activation word gives noActivation 1 and the former tap is gone.
  configuration.AddDefinitionFromSets("tapjump", 0, enter, nullptr, "Walk", nullptr, nullptr);
  ASSERT_EQ(configuration.GetDefinitions().size(), 1u);
  const ActionDefinition& replaced = *configuration.GetDefinitions()[0];
  EXPECT_EQ(replaced.keys[0], Node("K_RETURN"));
  EXPECT_EQ(replaced.noActivation, 1);
  EXPECT_STREQ(replaced.dependency.c_str(), "Walk");

  // Another map's definition of the same action is its own.
  configuration.AddDefinitionFromSets("TapJump", 2, space, nullptr, nullptr, nullptr, "Vehicle");
  EXPECT_EQ(configuration.GetDefinitions().size(), 2u);

  ActionDefinition group;
  group.name = "Moves";
  group.isGroup = 1;
  group.dependency = "Walk+Run";
  EXPECT_EQ(configuration.AddGroupDefinition(group), 1);
  EXPECT_EQ(configuration.AddGroupDefinition(group), 1);
  group.dependency = "walk+run";
  EXPECT_EQ(configuration.AddGroupDefinition(group), 1);  // members compare in any case
  group.dependency = "Walk";
  EXPECT_EQ(configuration.AddGroupDefinition(group), 2);
  ASSERT_EQ(configuration.GetDefinitions().size(), 3u);
  EXPECT_STREQ(configuration.GetDefinitions()[2]->dependency.c_str(), "Walk");
  EXPECT_EQ(configuration.GetDefinitions()[2]->isGroup, 1);

  ActionDefinition* first = configuration.FindDefinition("tap*");
  ASSERT_NE(first, nullptr);
  // Passing the last hit continues the search behind it. Both definitions match "tap*" in any
  // case, and the one of the map Vehicle comes second because it was added later.
  ActionDefinition* second = configuration.FindDefinition("tap*", first);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->mapName.c_str(), "Vehicle");
  EXPECT_EQ(configuration.FindDefinition("tap*", second), nullptr);
  EXPECT_EQ(configuration.FindDefinition("Nothing"), nullptr);
  configuration.RemoveDefinitions();
  EXPECT_TRUE(configuration.GetDefinitions().empty());
}

// Replaced definitions go to the end and the others keep their order, however many replacements
// come between reading the list.
TEST_F(ConfigurationTest, ReplacementsKeepTheOrderOfTheOthers) {
  s32 space[4] = {Node("K_SPACE"), -1, -1, -1};
  s32 enter[4] = {Node("K_RETURN"), -1, -1, -1};
  for (const char* name : {"A", "B", "C", "D"}) configuration.AddKeyDefinition(name, 0, 2, space);
  for (const char* name : {"b", "A", "B", "d", "b"}) {
    // Picks whichever key the definition does not have at the moment. Each call is then a real
    // change; an equal definition would be kept where it is and the order would not move.
    s32* keys = configuration.FindDefinition(name)->keys[0] == space[0] ? enter : space;
    configuration.AddKeyDefinition(name, 0, 2, keys);
  }
  std::vector<std::string> order;
  for (const auto& definition : configuration.GetDefinitions()) order.push_back(definition->name.c_str());
  // From A B C D the five steps give A C D b, then C D b A, C D A B, C A B d and at last C A d b.
  // C was not touched and moves to the front by itself.
  EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "d", "b"}));
  // B starts with space and goes to enter, space and enter again.
  EXPECT_EQ(configuration.FindDefinition("B")->keys[0], enter[0]) << "changed three times";
}

// A node code numbers the inputs of all devices in one row. A device code holds the device number
// in the upper 16 bits and the place in that device's table in the lower 16: GC1_CROSS, place 10
// of device 2, is 2 * 65536 + 10 = 131082.
TEST_F(ConfigurationTest, NodeCodesNamesAndDevices) {
  const s32 space = Node("K_SPACE"), left = Node("M_LBUTTON"), cross1 = Node("GC1_CROSS"),
            cross2 = Node("GC2_CROSS");
  EXPECT_EQ(configuration.ToDeviceCode(space), space);
  // Place 0 of device 1, the mouse. For the keyboard, device 0, both forms are the same number, as
  // the line above shows.
  EXPECT_EQ(configuration.ToDeviceCode(left), 65536);
  EXPECT_EQ(configuration.ToDeviceCode(cross1), 2 * 65536 + 10);
  EXPECT_EQ(configuration.ToDeviceCode(cross2), cross2);  // outside the three tables
  // A code that already carries a device number passes through unchanged, so converting twice does
  // no harm.
  EXPECT_EQ(configuration.ToDeviceCode(65536 + 3), 65536 + 3);
  // The names accept node codes as well as device codes. With 66 in the upper half, the lower half
  // is read as a node code. Device and key are found separately: 65536 + 500 is still the mouse,
  // though its table has no such place.
  struct Case {
    s32 code;
    const char* key;
    const char* device;
  } cases[] = {{space, "K_SPACE", "Keyboard"},
               {left, "M_LBUTTON", "Mouse"},
               {cross1, "GC1_CROSS", "GameController"},
               {cross2, "GC2_CROSS", "GameController"},
               {65536 + 1, "M_RBUTTON", "Mouse"},
               {2 * 65536 + 19, "GC1_START", "GameController"},
               {66 * 65536 + left, "M_LBUTTON", "Mouse"},
               {66 * 65536 + 5000, "Unknown", "Unknown"},
               {65536 + 500, "Unknown", "Mouse"},
               {5000, "Unknown", "Keyboard"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(configuration.KeyName(c.code), c.key) << c.code;
    EXPECT_STREQ(configuration.DeviceName(c.code), c.device) << c.code;
  }
  // The end record of the list can be fetched but has no name, so callers have to check both the
  // record and its name.
  EXPECT_EQ(configuration.NodeRecord(146)->name, nullptr);  // the keyboard list's terminator
  EXPECT_EQ(configuration.NodeRecord(147), nullptr);
  EXPECT_EQ(configuration.FindKeyCode("k_space"), space);
  EXPECT_EQ(configuration.FindKeyCode("gc2_cross"), cross2);
  EXPECT_EQ(configuration.FindKeyCode("K_NOTHING"), -1);
}

TEST_F(ConfigurationTest, SaveControlsWritesTheFileTheReaderReadsBack) {
  // Runs a save and a load against each other: the file is first compared byte by byte, tabs
  // included, and then read into a second configuration that knows nothing of the first.
  TempDir dir;
  // Paths of the engine separate folders with '\'.
  UseControlsFile(dir.path() + "\\controls.xml");
  s32 space[4] = {Node("K_SPACE"), -1, -1, -1};
  s32 fire[4] = {Node("M_LBUTTON"), Node("GC2_CROSS"), -1, -1};
  configuration.AddKeyDefinition("TapJump", 0, 1, space);
  // The name holds three characters that XML reserves. They must be written as entities, or the
  // reader could not parse the attribute. The two keys belong to different devices, and each Key
  // line names its own.
  configuration.AddDefinitionFromSets("HoldFire\"<&", 1, fire, nullptr, "Aim", "Run", nullptr);
  ASSERT_TRUE(configuration.SaveControls());
  EXPECT_TRUE(log.Contains("Saving config file " + dir.path() + "\\controls.xml"));
  // The number of tabs shrinks as the text before them grows, which keeps the columns aligned in
  // an editor: four after TapJump, three after the longer name.
  EXPECT_EQ(dir.Read("controls.xml"),
            "<Settings>\n<Controls>\n"
            "<Mapping\tAction=\"TapJump\"\t\t\t\tActivation=\"Hold\">\n"
            "<Key\t\tSCode=\"K_SPACE\"\t\t\t\t\tDevice=\"Keyboard\"/>\n"
            "</Mapping>\n\n"
            "<Mapping\tAction=\"HoldFire&quot;&lt;&amp;\"\t\t\tActivation=\"Hold\">\n"
            "<Key\t\tSCode=\"M_LBUTTON\"\t\t\t\tDevice=\"Mouse\"/>\n"
            "<Key\t\tSCode=\"GC2_CROSS\"\t\t\t\tDevice=\"GameController\"/>\n"
            "<Action\tString=\"Aim\"/>\n<NotAction\tString=\"Run\"/>\n"
            "</Mapping>\n\n"
            "</Controls>\n</Settings>\n");

  CConfiguration reread;
  // The reader takes the same path with a backslash as the save did, so both sides have to resolve
  // the folder separator alike.
  CConfigFile reader(&reread, (dir.path() + "\\controls.xml").c_str());
  ASSERT_TRUE(reader.Load());
  ASSERT_EQ(reread.GetDefinitions().size(), 2u);
  const ActionDefinition& fireBack = *reread.GetDefinitions()[1];
  EXPECT_STREQ(fireBack.name.c_str(), "HoldFire\"<&");
  EXPECT_EQ(fireBack.activation, 1);
  EXPECT_EQ(fireBack.keys[0], fire[0]);
  EXPECT_EQ(fireBack.keys[1], fire[1]);
  EXPECT_STREQ(fireBack.dependency.c_str(), "Aim");
  EXPECT_STREQ(fireBack.notDependency.c_str(), "Run");
}

TEST_F(ConfigurationTest, SaveControlsRefusesTextsThatDoNotFitAndMissingPaths) {
  // With no controls file named in the options there is nowhere to write, and this is logged
  // instead of a default name being used.
  EXPECT_FALSE(configuration.SaveControls());
  EXPECT_TRUE(log.Contains("Couldn't save key configuration - no cfg file specified"));

  TempDir dir;
  dir.Write("controls.xml", "old");
  UseControlsFile(dir.File("controls.xml"));
  // Filling all four slots makes the text long enough: each Key line takes more than 30
  // characters, so 100 mappings with four of them come to over 12000, beyond the limit of 9999
  // bytes.
  s32 keys[4] = {Node("K_A"), Node("K_B"), Node("K_C"), Node("K_D")};
  for (int i = 0; i < 100; ++i)
    configuration.AddKeyDefinition(("Action" + std::to_string(i)).c_str(), 0, 2, keys);
  EXPECT_FALSE(configuration.SaveControls());
  EXPECT_TRUE(log.Contains("does not fit in 9999 bytes"));
  // The size is found out before the file is touched, so a refused save leaves the user's old
  // controls whole.
  EXPECT_EQ(dir.Read("controls.xml"), "old");
}

TEST_F(ConfigurationTest, AControlsFileNamedButMissingIsLoggedByName) {
  TempDir dir;
  UseControlsFile(dir.File("absent.xml"));
  // A controls file that can't be read does not stop Load: the failure is logged with the path,
  // and the settings get their values all the same.
  configuration.Load();
  EXPECT_TRUE(log.Contains("Unable to read key config file " + dir.File("absent.xml")));
  EXPECT_EQ(configuration.GetSoundEffectsVolume(), 90) << "loading goes on";
}

// The file holds the same mapping twice. Definitions from a file go through the same comparison as
// added ones, so one remains.
TEST_F(ConfigurationTest, InitialiseLoadsTheControlsFileDefinitions) {
  TempDir dir;
  dir.Write("controls.xml",
            "<Controls><Mapping Action=\"TapJump\" Activation=\"Hold\"><Key SCode=\"K_SPACE\"/>"
            "</Mapping><Mapping Action=\"TapJump\" Activation=\"Hold\"><Key SCode=\"K_SPACE\"/>"
            "</Mapping></Controls>");
  UseControlsFile(dir.File("controls.xml"));
  configuration.Initialise();
  ASSERT_EQ(configuration.GetDefinitions().size(), 1u);
  EXPECT_FALSE(log.Contains("Unable to read key config file"));
}

TEST_F(ConfigurationTest, AControlsFileWithAByteOrderMarkLoads) {
  TempDir dir;
  dir.Write("controls.xml",
            std::string(Utf8Bom) +
                "<Controls><Mapping Action=\"TapJump\" Activation=\"Hold\"><Key SCode=\"K_SPACE\"/>"
                "</Mapping></Controls>");
  UseControlsFile(dir.File("controls.xml"));
  configuration.Initialise();
  // The mark stands in front of the first tag. It must not be taken for text of the document, or
  // the mapping would be lost.
  EXPECT_EQ(configuration.GetDefinitions().size(), 1u);
}

class GeneralOptionsTest : public ConfigurationTest {
 protected:
  // Writes the old text, saves the options into that file and returns what is there afterwards.
  // The options have to be set before the call.
  std::string Save(const std::string& old) {
    dir.Write("main.ini", old);
    EXPECT_TRUE(configuration.SaveGeneralOptions(dir.File("main.ini").c_str()));
    return dir.Read("main.ini");
  }
  TempDir dir;
};

// Keys match as whole words in any case, so Music and MusicVolumeBoost are not taken for
// MusicVolume, nor OldKeys for OldKey. The first line of a key is rewritten and a second one, here
// with "=", is dropped. Comments and lines that name other keys stay. "Last 9" has no line end and
// gets one before the new options follow.
TEST_F(GeneralOptionsTest, LinesRewrittenInPlaceOthersKeptNewOnesAppended) {
  configuration.SetOption("MusicVolume", "80");
  configuration.SetOption("Music", "7");
  configuration.SetOption("NewKey", "x");
  configuration.RemoveOption("OldKey");
  EXPECT_EQ(Save("// MusicVolume 10\r\nmusicvolume 50\r\nMusicVolumeBoost 3\r\nMusicVolume=60\r\nWindow\r\n"
                 "OldKey 1\r\nOldKeys 2\r\nLast 9"),
            "// MusicVolume 10\r\nMusicVolume 80\r\nMusicVolumeBoost 3\r\nWindow\r\nOldKeys 2\r\nLast 9\r\n"
            "Music 7\r\nNewKey x\r\n");
  EXPECT_TRUE(log.Contains("Saving general options to " + dir.File("main.ini")));
}

// The mark stays at the very start, but is not part of the first key. Otherwise that line would
// not be recognised and a second MusicVolume would be appended at the end.
TEST_F(GeneralOptionsTest, AFileWithAByteOrderMarkKeepsItAndItsFirstLineIsRewritten) {
  configuration.SetOption("MusicVolume", "80");
  EXPECT_EQ(Save(std::string(Utf8Bom) + "MusicVolume 50\r\nWindow\r\n"),
            std::string(Utf8Bom) + "MusicVolume 80\r\nWindow\r\n");
}

TEST_F(GeneralOptionsTest, ValuesThatWouldAddLinesAreNotWritten) {
  // FromString splits at ";" and not at line ends, so the first value holds a line break. Written
  // as it is, its second half would become a line of its own and be read as a command at the next
  // start.
  configuration.FromString("strCCMusicVolume=5\nConsoleCmd quit;strCCSpeechVolume=70;");
  // The refused option keeps its old line, and the other option is still saved. The added line
  // ends in "\r\n" even though this file uses "\n".
  EXPECT_EQ(Save("MusicVolume 50\n"), "MusicVolume 50\nSpeechVolume 70\r\n");
  EXPECT_TRUE(log.Contains("WARNING: Option MusicVolume is not written"));
}

// A file of conditional blocks, read with the definitions given, then a new music volume written
// back: only the line in force this run takes it.
struct ConditionalFile {
  const char* name;
  // Passed on the same option string as the file itself, so they are known when the first
  // condition is read.
  const char* definitions;  // the option string's "-D" words
  const char* file;
  // What the whole file must hold after the save; the branches not in force are compared too.
  const char* written;
};

class ConditionalOptionsTest : public GeneralOptionsTest,
                               public ::testing::WithParamInterface<ConditionalFile> {};

TEST_P(ConditionalOptionsTest, TheLineInForceTakesTheValueAndOtherBranchesStay) {
  const ConditionalFile& c = GetParam();
  dir.Write("main.ini", c.file);
  // The file is read by the same route as at start-up. Which branch is in force depends on the
  // definitions known in this run, so the save has to judge the conditions as the reading did.
  system->ProcessIniFile(("@\"" + dir.File("main.ini") + "\" " + c.definitions).c_str());
  configuration.SetOption("MusicVolume", "40");
  ASSERT_TRUE(configuration.SaveGeneralOptions(dir.File("main.ini").c_str()));
  EXPECT_EQ(dir.Read("main.ini"), c.written);
}

// A branch left out is not edited, even if it holds the option's one line: the value is then
// appended behind the #endif, where it is in force. A #define inside the file counts from its own
// line on. In the nested case LOUD is defined, but the outer QUIET is not, so neither inner branch
// is in force and the line after both blocks takes the 40.
INSTANTIATE_TEST_SUITE_P(
    Files, ConditionalOptionsTest,
    ::testing::Values(
        ConditionalFile{"ElseInForce", "",
                        "#ifdef QUIET\r\nMusicVolume 20\r\n#else\r\nMusicVolume 80\r\n#endif\r\n",
                        "#ifdef QUIET\r\nMusicVolume 20\r\n#else\r\nMusicVolume 40\r\n#endif\r\n"},
        ConditionalFile{"DefinedBranchInForce", "-D QUIET",
                        "#ifdef QUIET\r\nMusicVolume 20\r\n#else\r\nMusicVolume 80\r\n#endif\r\n",
                        "#ifdef QUIET\r\nMusicVolume 40\r\n#else\r\nMusicVolume 80\r\n#endif\r\n"},
        ConditionalFile{"DefinedByTheFile", "",
                        "#define QUIET\r\n#ifndef QUIET\r\nMusicVolume 20\r\n#endif\r\nMusicVolume 80\r\n",
                        "#define QUIET\r\n#ifndef QUIET\r\nMusicVolume 20\r\n#endif\r\nMusicVolume 40\r\n"},
        ConditionalFile{"OnlyInABranchLeftOut", "", "#ifdef QUIET\r\nMusicVolume 20\r\n#endif\r\n",
                        "#ifdef QUIET\r\nMusicVolume 20\r\n#endif\r\nMusicVolume 40\r\n"},
        ConditionalFile{
            "ElseOfANestedBranchLeftOut", "-D LOUD",
            "#ifdef QUIET\r\n#ifdef LOUD\r\nMusicVolume 20\r\n#else\r\nMusicVolume 30\r\n#endif\r\n"
            "#endif\r\nMusicVolume 80\r\n",
            "#ifdef QUIET\r\n#ifdef LOUD\r\nMusicVolume 20\r\n#else\r\nMusicVolume 30\r\n#endif\r\n"
            "#endif\r\nMusicVolume 40\r\n"}),
    [](const ::testing::TestParamInfo<ConditionalFile>& info) { return std::string(info.param.name); });

TEST_F(GeneralOptionsTest, MissingFileIsNotCreatedAndSaveRunsBothWrites) {
  configuration.SetOption("MusicVolume", "80");
  // Saving updates an options file and does not create one, so a wrong path gives false.
  EXPECT_FALSE(configuration.SaveGeneralOptions(dir.File("missing.ini").c_str()));
  EXPECT_FALSE(configuration.SaveGeneralOptionsToIni());  // no options file in this run
  UseControlsFile(dir.File("controls.xml"));
  // The result is false because there is no options file, but the controls are written
  // nevertheless: one failure does not keep the other half from being saved. With no definitions
  // the file is an empty Controls section, which the reader accepts.
  EXPECT_FALSE(configuration.Save());
  EXPECT_EQ(dir.Read("controls.xml"), "<Settings>\n<Controls>\n</Controls>\n</Settings>\n");
}

}  // namespace
