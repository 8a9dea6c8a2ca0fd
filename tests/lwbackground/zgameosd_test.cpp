// The HUD controller of one player in a loaded level: a hero that notes the messages it receives,
// the level controller answering with its profile, a locale holding the hint texts and a display
// that records what it is told to show.
#include "LWBackground/zgameosd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/lwbackground/levelobjectscene.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// Stands in for the real display by keeping what it is handed. The statistics, cross hair and
// blood flash have no override here, so tests read those back from the base class itself.
class RecordingDisplay : public ZOnScreenDisplay {
 public:
  struct Icon {
    ZVec3 position;
    s32 kind;
    float scale;
    u32 colour;
  };
  // The once flag becomes a trailing "!", so one string shows both facts: ShowHint(37, 1) leaves
  // "Welcome!" and ShowHint(37, 0) leaves "Welcome".
  void ShowHintBox(const char* text, u8 once) override {
    hints.push_back(std::string(text) + (once ? "!" : ""));
  }
  void ShowActionPrompt(const char* text) override { prompts.push_back(text); }
  // Empties the list when the HUD starts a new round of icons, so icons holds what the latest
  // Update drew, while hints and prompts keep growing through a test.
  void ClearIconLists() override { icons.clear(); }
  void AddProjectedIcon(const ZVec3& position, s32 kind, float scale, u32 colour) override {
    icons.push_back({position, kind, scale, colour});
  }
  void ResetSquadBar() override { squadBar.clear(); }
  void AddSquadBarIcon(s32 icon) override { squadBar.push_back(icon); }
  // Null text is how the HUD hides the widget. Recording it as "(hidden)" keeps it apart from the
  // empty string the member holds before the first call.
  void ShowBombTimer(const char* text) override { bombTimer = text ? text : "(hidden)"; }

  std::vector<std::string> hints;
  std::vector<std::string> prompts;
  std::vector<Icon> icons;
  std::vector<s32> squadBar;
  std::string bombTimer;
};

// Display, hero and clock come from members, so a test can move time or take the display away
// between two calls without changing the level.
class TestHud : public ZGameOSD {
 public:
  // With withDisplay false the HUD gets null while the recorder lives on, so a test can still
  // check that nothing more reached it.
  ZOnScreenDisplay* GetDisplay() override { return withDisplay ? &display : nullptr; }
  ZGEOM* GetHero() override { return hero; }
  s32 Now() override { return now; }
  // The index is noted before the real method runs, so a request counts even when no sound starts
  // and the answer is 0.
  u32 PlayHudSound(s32 index) override {
    sounds.push_back(index);
    return ZGameOSD::PlayHudSound(index);
  }

  RecordingDisplay display;
  bool withDisplay = true;
  ZGEOM* hero = nullptr;
  s32 now = 0;
  std::vector<s32> sounds;
};

class GameOSDTest : public LevelObjectSceneTest {
 protected:
  // The order matters: the scene gets its parts before LoadLevel, the hero exists only after it,
  // and osd.hero is set before SetupForPlayer so that GetHero already answers during the setup.
  GameOSDTest() {
    SceneWriter scene = SceneWithMessages({});
    LocaleNode locale;
    // Only three hint keys get a text. Other hints, such as number 45, find none, which
    // AHintWithoutTextStoresItsFlagOnly relies on.
    LocaleNode& hints = locale.Node("Hints").Node("PC");
    hints.Leaf("EnterLevel", "Welcome");
    hints.Leaf("Crouch", "Duck");
    hints.Leaf("PickupWeapon", "Take it");
    scene.SetPart("loc", locale.Bytes());
    AddLevelController(scene);
    scene.Add("Hero", TestTypeRecorder);
    scene.Add("TrackLinkObjects", TestTypeGroup);
    LoadLevel(scene);
    // The HUD refreshes its clocks only in a level with characters: it has their list.
    ZLWGameData::Get()->trackLinkList = Find("TrackLinkObjects");
    osd.Init();
    osd.hero = Find("Hero");
    osd.SetupForPlayer(osd.hero);
    // Takes out the messages the hero heard during the setup, so the first TakeCalls of a test
    // returns nothing but that test's own calls.
    TakeCalls();
  }
  // What a bare routine saves before the HUD's own record.
  static std::vector<u8> RoutineBaseBytes() {
    // The length of this state is where the HUD's own record begins in a save. The saving tests
    // add their offsets to it instead of assuming a fixed header size.
    ZRoutineBase base;
    return SavedState(&base);
  }

  TestHud osd;
};

// Registration -------------------------------------------------------------------------------------

struct PlayerCase {
  s32 player;
  bool registered;
};

class GameOSDRegistrationTest : public LevelObjectSceneTest,
                                public testing::WithParamInterface<PlayerCase> {};

// Players 0 and 3 are the ends of the accepted range, -1 and 4 the first numbers outside it. A
// refused HUD still exists as a routine and keeps its sound set; it is just not registered.
TEST_P(GameOSDRegistrationTest, TheHudRegistersUnderItsPlayerNumberOnly) {
  SceneWriter scene = SceneWithMessages({});
  const int group = scene.Add("Hud", TestTypeGroup);
  scene[group].routines = {{"ZGROUP_GameOSD", 0.0f}};
  const s32 player = GetParam().player;
  // The writes must keep the order in which the properties are read: the group's section, then the
  // sound set, the player number and a closing empty section. Swapping the two longs would
  // register the HUD as player 7.
  scene[group].properties = SceneWriter::Block([player](DBLKWriter& w) {
    w.WriteGroup();  // the group's own section: nothing
    w.WriteLong(7);  // sound set
    w.WriteLong(player);
    w.WriteGroup();
  });
  Load(scene);
  auto* osd = RoutineOf<ZGameOSD>("Hud", "GameOSD");
  ASSERT_NE(osd, nullptr) << log.text();
  EXPECT_EQ(osd->GetSoundSet(), 7);
  ZLWGameData* data = ZLWGameData::Get();
  ASSERT_NE(data, nullptr);
  // The lookup is called with -1 and 4 as well, so it has to answer null for a number outside the
  // range.
  EXPECT_EQ(data->GetGameOSD(player), GetParam().registered ? osd : nullptr);
  // The floors below the HUD find the same object as what they tell it.
  EXPECT_EQ(ZPlayerHud::OfPlayer(player), GetParam().registered ? static_cast<ZPlayerHud*>(osd) : nullptr);
  EXPECT_EQ(Occurrences(log.text(), "is not 0-3"), GetParam().registered ? 0 : 1) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Players, GameOSDRegistrationTest,
                         testing::Values(PlayerCase{0, true}, PlayerCase{3, true}, PlayerCase{-1, false},
                                         PlayerCase{4, false}));

// GiveNeeded ---------------------------------------------------------------------------------------

const std::vector<const char*> FixedItems = {
    "Molotov",        "Molotov",        "Molotov",        "Molotov",        "FragGrenade",
    "FragGrenade",    "FragGrenade",    "FragGrenade",    "BombC4",         "BombC4",
    "BombC4",         "FirstAid_Large", "FirstAid_Large", "FirstAid_Large", "FirstAid_Large",
    "FirstAid_Large", "FirstAid_Large", "FirstAid_Large", "FirstAid_Large", "Binoculars",
    "MonkeyWrench"};

struct NeededCase {
  float value;
  std::vector<std::string> weapons;
};

class NeededItemsTest : public testing::TestWithParam<NeededCase> {};

// The value selects a pair of weapons: 1.0 gives the Bizon and the Beretta, 0.5 still gives none.
// The fixed items follow in each case, so an empty weapon list leaves exactly those 21.
TEST_P(NeededItemsTest, WeaponsOfTheBandComeBeforeTheFixedItems) {
  std::vector<std::string> expected = GetParam().weapons;
  expected.insert(expected.end(), FixedItems.begin(), FixedItems.end());
  const std::vector<const char*> items = ZGameOSD::NeededItems(GetParam().value);
  EXPECT_EQ(std::vector<std::string>(items.begin(), items.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(Bands, NeededItemsTest,
                         testing::Values(NeededCase{0.4f, {}}, NeededCase{0.5f, {}},
                                         NeededCase{1.0f, {"SMGBizon", "GunBeretta92"}},
                                         NeededCase{2.0f, {"RifleSniperDragunov", "GunBeretta92"}},
                                         NeededCase{3.0f, {"MachineGunPKMSN2_Hand", "Magnum44"}},
                                         NeededCase{4.0f, {"Rpg7V", "Magnum44"}},
                                         NeededCase{9.0f, {"RifleFranchiSpas12", "Magnum44"}}));

// A request of 1.0 sends one removal, two weapons and the 21 fixed items, 24 messages in all. The
// request then reads 0, which is why the second Update sends nothing.
TEST_F(GameOSDTest, GiveNeededEmptiesTheInventoryGivesTheItemsAndResetsOnce) {
  osd.SetGiveNeeded(1.0f);
  osd.Update(0.1f);
  const std::vector<std::string> calls = TakeCalls();
  ASSERT_EQ(calls.size(), 1u + 2u + FixedItems.size());
  EXPECT_EQ(calls[0], Heard("Hero", "MSG_REMOVEALLFROMINVENTORY", 0));
  // rfind with position 0 can match only at the start of the string, so this is a prefix test. The
  // removal at index 0 must come first, or it would take away items just given.
  for (size_t i = 1; i < calls.size(); ++i)
    EXPECT_EQ(calls[i].rfind("Hero:message msg_giveitem ", 0), 0u) << calls[i];
  EXPECT_EQ(osd.GetGiveNeeded(), 0.0f);
  osd.Update(0.1f);
  EXPECT_TRUE(TakeCalls().empty());
}

// Prompts and sounds -------------------------------------------------------------------------------

TEST_F(GameOSDTest, APromptSoundWithinOneAndAHalfSecondsOfTheLastPlaysNone) {
  // The first sound plays at 2000. A prompt exactly PromptSoundInterval later is still too early,
  // and one a millisecond after that plays again.
  osd.now = 2000;
  osd.ShowActionPrompt("Open", 1);
  osd.now = 2000 + ZGameOSD::PromptSoundInterval;
  osd.ShowActionPrompt("Open", 1);
  // Sound number 0 shows the text and asks for no sound, so this call leaves the sounds list
  // alone.
  osd.ShowActionPrompt("Open", 0);
  // Measured from the sound played at 2000, not from the suppressed one a millisecond ago. If a
  // suppressed prompt restarted the interval, "Climb" would be silent too.
  osd.now = 2001 + ZGameOSD::PromptSoundInterval;
  osd.ShowActionPrompt("Climb", 1);
  EXPECT_EQ(osd.display.prompts, (std::vector<std::string>{"Open", "Open", "Open", "Climb"}));
  EXPECT_EQ(osd.sounds, (std::vector<s32>{1, 1}));
}

// A HUD that has played no prompt sound yet plays the first at once, however early in the level (or
// after a load, whose HUD starts afresh) it comes.
TEST_F(GameOSDTest, TheFirstPromptSoundPlaysEvenInTheFirstSecondAndAHalf) {
  // At 100 a last-sound time of plain 0 would look like a sound 100 ms ago and silence this
  // prompt, so "none played yet" must differ from "played at 0". The prompt at 200 is then rightly
  // silent.
  osd.now = 100;
  osd.ShowActionPrompt("Open", 1);
  osd.now = 200;
  osd.ShowActionPrompt("Open", 1);
  EXPECT_EQ(osd.sounds, std::vector<s32>{1});
}

// Numbers 0 and 20 are turned away before PlayHudSound, so they never enter the sounds list.
// Number 5 does get there and answers 0 because the sound module has been taken away.
TEST_F(GameOSDTest, AnnouncersAnswerNoSoundWithoutASoundModuleOrOutsideTheTable) {
  EXPECT_EQ(osd.PlayAnnouncer(0), 0u);
  EXPECT_EQ(osd.PlayAnnouncer(20), 0u);
  system->InstallSound(nullptr);
  EXPECT_EQ(osd.PlayAnnouncer(5), 0u);
  EXPECT_EQ(osd.sounds, std::vector<s32>{5});
}

// Squad status icons --------------------------------------------------------------------------------

TEST(OSDStatusListTest, ANegativeTimeStaysAndTheWoundedIconNeverExpires) {
  // Ten seconds pass for three entries. Number 1 has a negative time and stays, number 2 outlives
  // its 0.5 seconds because of the wounded icon, and number 3 runs out.
  OSDStatusList list;
  list.Add(1, 3, -0.5f);
  list.Add(2, OSDStatusList::WoundedIcon, 0.5f);
  list.Add(3, 4, 0.5f);
  list.Advance(10.0f);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Find(1)->icon, 3);
  EXPECT_EQ(list.Find(2)->icon, OSDStatusList::WoundedIcon);
  EXPECT_EQ(list.Find(3), nullptr);
  list.Remove(1);
  EXPECT_EQ(list.Find(1), nullptr);
}

// The covered icon's clock stands still under the talk icon: after 1.5 seconds icon 5 is back with
// its full 4.0 seconds, and the half second beyond the talk time is not taken from it.
TEST(OSDStatusListTest, TheTalkIconGivesBackTheIconItCovered) {
  OSDStatusList list;
  list.Add(7, 5, 4.0f);
  list.Add(7, OSDStatusList::TalkIcon, 1.0f);
  list.Advance(1.5f);
  ASSERT_NE(list.Find(7), nullptr);
  EXPECT_EQ(list.Find(7)->icon, 5);
  EXPECT_FLOAT_EQ(list.Find(7)->time, 4.0f);
  list.Add(7, OSDStatusList::TalkIcon, 1.0f);
  list.Add(7, 6, 1.0f);  // anything but talk forgets the covered icon
  // Icon 6 replaced the talk icon and had one second, so it is gone now. Icon 5 must not come back
  // in its place.
  list.Advance(1.5f);
  EXPECT_EQ(list.Find(7), nullptr);
}

// The list holds 16 characters. When it is full the newcomer is refused and no older entry gives
// way, so the first sixteen keep their icons.
TEST(OSDStatusListTest, ASeventeenthCharacterGetsNoIcon) {
  OSDStatusList list;
  for (u32 ref = 1; ref <= 17; ++ref) list.Add(ref, 2, 1.0f);
  EXPECT_EQ(list.Count(), OSDStatusList::Capacity);
  EXPECT_EQ(list.Find(17), nullptr);
}

// The time of -1 keeps the icon from running out, so its disappearance at the end is due to
// RemoveSquadIcon alone. The display follows at the next Update, not at the removal.
TEST_F(GameOSDTest, StatusIconsStandAboveTheirCharactersInWhite) {
  ZGEOM* hero = Find("Hero");
  osd.AddSquadIcon(hero, 2, -1.0f);
  osd.Update(0.1f);
  ASSERT_EQ(osd.display.icons.size(), 1u);
  EXPECT_EQ(osd.display.icons[0].kind, 2);
  EXPECT_FLOAT_EQ(osd.display.icons[0].position.y, WorldPositionOf(hero).y + 54.0f);
  EXPECT_EQ(osd.display.icons[0].colour, 0xFFFFFFFFu);
  osd.RemoveSquadIcon(hero);
  osd.Update(0.1f);
  EXPECT_TRUE(osd.display.icons.empty());
}

// Notices and markers --------------------------------------------------------------------------------

TEST_F(GameOSDTest, AFloatingNoticeRisesAndFadesOutInItsTime) {
  // The notice starts at height 10 with two seconds to live. After the first half second it stands
  // at 35, having risen 25 units, and type 0 is drawn as icon 12.
  osd.AddFloatingNotice(0, ZVec3{0.0f, 10.0f, 0.0f}, 2.0f);
  osd.Update(0.5f);
  ASSERT_EQ(osd.display.icons.size(), 1u);
  EXPECT_EQ(osd.display.icons[0].kind, 12);
  EXPECT_FLOAT_EQ(osd.display.icons[0].position.y, 35.0f);
  // The top byte of the colour is the opacity. It is still full after this first step because it
  // is worked out from the time left before the step: 2.0 of 2.0 seconds.
  EXPECT_EQ(osd.display.icons[0].colour >> 24, 255u);
  osd.Update(1.0f);
  // This step began with 1.5 of 2.0 seconds left, giving 0.75 * 255 = 191.25, cut to 191. The next
  // step uses up the last half second and removes the notice.
  EXPECT_EQ(osd.display.icons[0].colour >> 24, u32(1.5f / 2.0f * 255.0f));
  osd.Update(1.0f);
  EXPECT_EQ(osd.GetNoticeCount(), 0);
}

// Three more than fit are added to each list, and the surplus is dropped without disturbing the
// counts. With no icon for type 8, the 256 icons drawn are one for each marker.
TEST_F(GameOSDTest, NoticesBeyondThirtyTwoAndMarkersBeyond256AreDropped) {
  for (int i = 0; i < ZGameOSD::MaxNotices + 3; ++i) osd.AddFloatingNotice(8, ZVec3{}, 1.0f);
  for (int i = 0; i < ZGameOSD::MaxMapMarkers + 3; ++i) osd.AddMapMarker(ZVec3{}, 4, 1.0f, 0xFF00FF00u);
  EXPECT_EQ(osd.GetNoticeCount(), ZGameOSD::MaxNotices);
  EXPECT_EQ(osd.GetMapMarkerCount(), ZGameOSD::MaxMapMarkers);
  osd.Update(0.1f);  // notices of type 8 show no icon
  EXPECT_EQ(osd.display.icons.size(), size_t(ZGameOSD::MaxMapMarkers));
}

// The setters limit what they store: progress to 0 through 1, timer and health to no less than 0,
// charisma to its maximum. Callers may pass raw results of a subtraction.
TEST_F(GameOSDTest, ValuesAreClampedAndNegativeTimersStoredAsZero) {
  osd.SetActionProgress(1.5f);
  EXPECT_EQ(osd.GetActionProgress(), 1.0f);
  osd.SetActionProgress(-0.5f);
  EXPECT_EQ(osd.GetActionProgress(), 0.0f);
  osd.SetBombTimer(-3.0f);
  EXPECT_EQ(osd.GetBombTimer(), 0.0f);
  osd.SetHealthFraction(-1.0f);
  EXPECT_EQ(osd.GetHealthFraction(), 0.0f);
  osd.SetCharismaLevel(40);
  EXPECT_EQ(osd.GetCharismaLevel(), ZGameOSD::MaxCharismaLevel);
}

// What the characters and the cameras tell the HUD ------------------------------------------------

TEST_F(GameOSDTest, TheCountsAndTheCrossHairTheFloorsBelowGiveReachTheDisplayWhenThereIsOne) {
  // Calls go through the base class reference, the way code that knows only ZPlayerHud would make
  // them.
  ZPlayerHud& hud = osd;
  EXPECT_TRUE(hud.HasDisplay());
  hud.CountDeathStat1();
  hud.CountDeathStat2();
  hud.CountDeathStat3();
  hud.CountHeroShot();
  hud.AddStatValue(3);
  hud.CountMedicKitUsed();
  hud.CountHeroStat();
  hud.SetCrossHairMode(5);
  hud.SetCrossHairOffset(0.25f, -0.5f);
  hud.SetFadeValue(0.4f);
  const auto stats = [this] {
    u32 values[ZOnScreenDisplay::StatCount];
    osd.display.GetStats(values);
    return std::vector<u32>(values, values + ZOnScreenDisplay::StatCount);
  };
  // The 3 is the amount given to AddStatValue, the ones are the counters called once, and the 0 is
  // a slot none of these calls touches.
  EXPECT_EQ(stats(), (std::vector<u32>{1, 1, 1, 0, 1, 3, 1, 1}));
  EXPECT_EQ(osd.display.GetCrossHairMode(), 5);
  EXPECT_EQ(osd.display.GetCrossHairOffset()[0], 0.25f);
  EXPECT_EQ(osd.display.GetCrossHairOffset()[1], -0.5f);
  EXPECT_FLOAT_EQ(osd.display.GetBloodFlash(), 0.4f);

  // The recorder keeps its values, so repeating some calls and finding the same numbers proves
  // that the HUD drops them when it has no display.
  osd.withDisplay = false;
  EXPECT_FALSE(hud.HasDisplay());
  hud.CountHeroShot();
  hud.AddStatValue(2);
  hud.SetCrossHairMode(7);
  hud.SetFadeValue(0.4f);
  EXPECT_EQ(stats(), (std::vector<u32>{1, 1, 1, 0, 1, 3, 1, 1}));
  EXPECT_EQ(osd.display.GetCrossHairMode(), 5);
  EXPECT_FLOAT_EQ(osd.display.GetBloodFlash(), 0.4f);
}

// Hints -------------------------------------------------------------------------------------------

TEST(HintTableTest, TheWalkOfThePairsGivesTheNumbers) {
  // A hint's number is its place in the table, 0 to 39, and also selects its profile flag. A key
  // inserted in the middle would move the later hints onto other flags.
  EXPECT_STREQ(ZGameOSD::HintKey(0), "Recruit");
  EXPECT_STREQ(ZGameOSD::HintKey(6), "Shoot");
  EXPECT_STREQ(ZGameOSD::HintKey(7), "Crouch");
  EXPECT_STREQ(ZGameOSD::HintKey(8), "PickupFirstAid");
  EXPECT_STREQ(ZGameOSD::HintKey(9), "FindFirstAid");
  EXPECT_STREQ(ZGameOSD::HintKey(20), "PickupWeapon");
  EXPECT_STREQ(ZGameOSD::HintKey(21), "Demo_LWAttack");
  EXPECT_STREQ(ZGameOSD::HintKey(37), "EnterLevel");
  EXPECT_STREQ(ZGameOSD::HintKey(39), "GateHint8E");
  EXPECT_EQ(ZGameOSD::HintKey(40), nullptr);
  EXPECT_EQ(ZGameOSD::HintKey(-1), nullptr);
}

TEST_F(GameOSDTest, AHintAskedOnceShowsOncePerProfile) {
  osd.ShowHint(37, 1);
  // Each variable holds eight flags: 37 = 4 * 8 + 5, so hint 37 is bit 5 of "HintMsg4".
  EXPECT_EQ(MissionVar("HintMsg4"), 1 << 5);
  // The flag is set now, so asking once more shows nothing. The next call passes 0, which ignores
  // the flag and shows the text again.
  osd.ShowHint(37, 1);
  osd.ShowHint(37, 0);
  osd.ShowHint(7, 0);
  osd.ShowHint(20, 1);
  EXPECT_EQ(osd.display.hints, (std::vector<std::string>{"Welcome!", "Welcome", "Duck", "Take it!"}));
}

TEST_F(GameOSDTest, AHintWithoutTextStoresItsFlagOnly) {
  // Number 45 lies past the table's last key but inside the range of flags: 45 = 5 * 8 + 5, so bit
  // 5 of "HintMsg5" is set although no box appears.
  osd.ShowHint(45, 1);
  EXPECT_EQ(MissionVar("HintMsg5"), 1 << 5);
  EXPECT_TRUE(osd.display.hints.empty());
}

// Flags exist for 0 to 127, so -1 and 128 are logged and refused. Without a display the flag stays
// clear as well, which leaves the hint to be shown later.
TEST_F(GameOSDTest, HintNumbersOutsideTheFlagsAndHudsWithoutDisplayStoreNothing) {
  osd.ShowHint(-1, 1);
  osd.ShowHint(128, 1);
  EXPECT_EQ(Occurrences(log.text(), "ShowHint: no hint"), 2) << log.text();
  osd.withDisplay = false;
  osd.ShowHint(37, 1);
  EXPECT_EQ(MissionVar("HintMsg4"), 0);
}

// Clocks ------------------------------------------------------------------------------------------

struct ClockCase {
  float seconds;
  const char* bomb;
  const char* match;
};

class HudClockTextTest : public testing::TestWithParam<ClockCase> {};

TEST_P(HudClockTextTest, WholeSecondsForTheBombAndMinutesAndSecondsForTheMatch) {
  EXPECT_EQ(ZGameOSD::BombTimerText(GetParam().seconds), GetParam().bomb);
  EXPECT_EQ(ZGameOSD::MatchTimeText(GetParam().seconds), GetParam().match);
}

// 125.7 seconds is cut to "125" and 2 * 60 + 5 gives "02:05". A full hour wraps to "00:00" because
// the match clock has no hours. Tiny and negative times give the bomb an empty text.
INSTANTIATE_TEST_SUITE_P(Times, HudClockTextTest,
                         testing::Values(ClockCase{0.00001f, "", "00:00"}, ClockCase{9.9f, "9", "00:09"},
                                         ClockCase{125.7f, "125", "02:05"}, ClockCase{-4.0f, "", "00:00"},
                                         ClockCase{3600.0f, "3600", "00:00"}));

// A timer of 0.00001 is not zero but lies below the minimum, so the display gets null. "(hidden)"
// also proves that the call was made, since the string starts empty.
TEST_F(GameOSDTest, TheBombWidgetHidesBelowItsMinimumAndShowsWholeSeconds) {
  osd.SetBombTimer(0.00001f);
  osd.Update(0.1f);
  EXPECT_EQ(osd.display.bombTimer, "(hidden)");
  osd.SetBombTimer(9.9f);
  osd.Update(0.1f);
  EXPECT_EQ(osd.display.bombTimer, "9");
}

}  // namespace

namespace {

// Saving --------------------------------------------------------------------------------------------

// The HUD's record after the routine's: fourteen steps, 8,670 bytes without actor records.
constexpr size_t HudRecordBytes = 8670;
// Byte offsets inside the HUD's record, counted from its start. They must be changed together with
// HudRecordBytes when a saved field is added, or the damaged-count cases would overwrite some
// other field.
constexpr size_t MarkerCountAt = 12, NoticeCountAt = 16, FollowerCountAt = 29;

// Each part of the state gets a value other than its default, so a step left out of Save or Load
// would show up in the comparison.
TEST_F(GameOSDTest, AHudSavesAndLoadsBackEqualWithAnEmptyStatusList) {
  osd.SetCharismaLevel(6);
  osd.SetCharismaExperience(42);
  osd.AddMapMarker(ZVec3{1.0f, 2.0f, 3.0f}, 5, 1.5f, 0x80FFFFFFu);
  osd.AddFloatingNotice(3, ZVec3{4.0f, 5.0f, 6.0f}, 2.0f);
  osd.SetBombTimer(12.5f);
  osd.SetActionProgressMode(1);
  osd.SetActionProgress(0.25f);
  osd.AddSquadIcon(Find("Hero"), 2, 3.0f);
  const std::vector<u8> saved = SavedState(&osd);
  EXPECT_EQ(saved.size(), RoutineBaseBytes().size() + HudRecordBytes);

  TestHud loaded;
  ASSERT_TRUE(LoadState(&loaded, saved)) << log.text();
  // Saving the loaded HUD again compares the whole record at once, including fields that have no
  // check of their own below.
  EXPECT_EQ(SavedState(&loaded), saved);
  EXPECT_EQ(loaded.GetCharismaLevel(), 6);
  EXPECT_EQ(loaded.GetMapMarkerCount(), 1);
  EXPECT_EQ(loaded.GetNoticeCount(), 1);
  EXPECT_EQ(loaded.GetBombTimer(), 12.5f);
  // The hero's icon is gone although the records are equal: the status list is not carried through
  // a save, but the loaded HUD must still own an empty one.
  ASSERT_NE(loaded.GetStatusList(), nullptr);
  EXPECT_EQ(loaded.GetStatusList()->Count(), 0);
}

struct BadCount {
  size_t at;
  s32 count;
};

class GameOSDLoadTest : public GameOSDTest, public testing::WithParamInterface<BadCount> {};

// Starts from a good save and overwrites one count. The load has to refuse it, since a count above
// the list's size would send it past the end of the array, and it logs one line.
TEST_P(GameOSDLoadTest, ACountPastItsListFailsTheLoad) {
  std::vector<u8> saved = SavedState(&osd);
  const size_t at = RoutineBaseBytes().size() + GetParam().at;
  const u32 count = u32(GetParam().count);
  // The count is stored lowest byte first: 257 becomes 01 01 00 00, and -1 becomes four bytes of
  // FF.
  for (size_t i = 0; i < 4; ++i) saved[at + i] = u8(count >> (8 * i));
  TestHud loaded;
  EXPECT_FALSE(LoadState(&loaded, saved));
  EXPECT_EQ(Occurrences(log.text(), "ZGameOSD::Load"), 1) << log.text();
}

// Each count is one above its limit, such as 257 markers for 256 places, plus -1 for the check
// against negative numbers. The count of actor records sits eight bytes before the end of a record
// that has none.
INSTANTIATE_TEST_SUITE_P(Counts, GameOSDLoadTest,
                         testing::Values(BadCount{MarkerCountAt, 257}, BadCount{NoticeCountAt, 33},
                                         BadCount{NoticeCountAt, -1}, BadCount{FollowerCountAt, 129},
                                         BadCount{HudRecordBytes - 8, ZGameOSD::MaxActorRecords + 1}));

}  // namespace
