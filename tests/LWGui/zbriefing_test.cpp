// The briefing of the hub C02R: the zone briefing of a first visit, the clue lines of later ones with
// their timing and subtitles, the dialog music, the subtitles written to it, stopping it, the choice of
// the speaking character and the map action.
#include "LWGui/zbriefing.h"

#include <gtest/gtest.h>

#include <set>

#include "LWBackground/zdefaultactiontables.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/localetree.h"
#include "engine/eventsbase/zsndobjsoundsegment.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zactionmap.h"
#include "engine/system/zinputactions.h"
#include "tests/LWGui/maptestsupport.h"
#include "tests/audio/soundscenetest.h"
#include "tests/common/lwtest.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// The briefing's messages as the characters and the level controller hear them.
constexpr const char* HeardMessages[] = {"CheckInsideEnter",      "Msg_Briefed",        "Msg_AddCharacter",
                                         "Msg_MumbleClue",        "Msg_StopBriefing",   "RebelBaseMode",
                                         "Msg_Music_DialogStart", "Msg_Music_DialogEnd"};

// A geom that notes the briefing's messages it hears; a mumbled clue with its text and speaker.
class BriefingListener : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  // Matches the message number against the number of each listed name and notes the name, so other
  // messages leave no entry. Every message still goes on to the base class. With a subtitle record
  // as data the entry grows, for example to "Msg_MumbleClue Marisol talks by Rebels"; without one
  // it is the bare name.
  void* OnMessage(u32 message, uword data) override {
    for (const char* name : HeardMessages) {
      if (message != EngineMessageId(name)) continue;
      std::string entry = name;
      if (const ZSubtitleRecord* line = ZMsgRecord<const ZSubtitleRecord>::From(data))
        entry += std::string(" ") + line->text + " by " + line->speaker;
      heard.push_back(entry);
    }
    return ZSTDOBJ::OnMessage(message, data);
  }
  std::vector<std::string> heard;
};

// The player's HUD controller, noting the dialog texts it is given: "speaker|text|seconds".
class DialogOSD : public ZGameOSD {
 public:
  // A null speaker is noted as "-", and the time is cut to whole seconds, so 1.9 would read as 1.
  // The text has to be non-null, as it is appended directly.
  void ShowDialogText(const char* speaker, const char* text, float time) override {
    lines.push_back(std::string(speaker ? speaker : "-") + "|" + text + "|" + std::to_string(int(time)));
  }
  std::vector<std::string> lines;
};

}  // namespace

// The registration goes with the class name by which Build adds the music listener and the
// characters.
ZGEOM_CLASSINFO(BriefingListener, "ZSTDOBJ", 0x207F93, 0);

namespace {

class BriefingTest : public MapTest {
 protected:
  // Fills the locale tree and the sound bank before a level is built. The two are tied by the
  // text: the leaf "Harlan talks" belongs to the wave "Wave_Harlan talks". The waves last 1, 2 and
  // 3 seconds, and the clue timing test counts on these lengths.
  BriefingTest() {
    LocaleNode locale;
    LocaleNode& clues = locale.Node("C02RB").Node("DeBriefing");
    clues.Leaf("C02RB_Harlan_Gastation2A", "Harlan talks");
    clues.Leaf("C02RB_Wendel_Flag2A", "Wendel talks");
    clues.Leaf("C02RB_Marisol_Flag2B", "Marisol talks");
    locale.Node("Names").Leaf("Rebels", "The rebels");
    const std::vector<u8> bytes = locale.Bytes();
    database->GetLocaleTree()->SetBlock(bytes.data(), u32(bytes.size()));
    bank.AddWave("Wave_Harlan talks", 0x100, 1.0f);
    bank.AddWave("Wave_Wendel talks", 0x100, 2.0f);
    bank.AddWave("Wave_Marisol talks", 0x100, 3.0f);
    sounds.SetBank(bank);
  }
  // The display is a member of this fixture, so the level data has to let go of it before the
  // members are destroyed.
  ~BriefingTest() override {
    if (data) data->SetGameOSD(0, nullptr);
  }

  // The hub with its characters in the group "Rebels", the zone map, and the briefing brought through
  // its init events. firstVisit: the profile enters the zone for the first time.
  void Build(bool firstVisit, std::initializer_list<const char*> names = {"Harlan01", "Wendel", "Marisol"}) {
    BuildLevel("xxC02R");
    Publish("VanguardGround", hero);
    data->SetGameOSD(0, &osd);
    controller->GetProfile()->EnterZone("C02R");
    // Set after EnterZone, so that the test's choice is the value that stands.
    controller->GetProfile()->SetMissionVar("FirstTimeInZone", firstVisit ? 1 : 0);
    // This listener is published under the level controller's name, so the dialog music messages
    // sent there end up in its heard list.
    music = static_cast<BriefingListener*>(Add("Music", "BriefingListener"));
    Publish(ZLWLevelController::PublishedName, music);
    ZGEOM* rebels = AddGroup("Rebels");
    characters = static_cast<ZLIST*>(Add("Characters", "ZLIST"));
    // Each character is both a child of the "Rebels" group and a member of the published list;
    // Character searches the list.
    for (const char* name : names) characters->AddGeom(Add(name, "BriefingListener", rebels));
    Publish("BriefingCharacters", characters);
    zoneMapWindow = AddWindow("ZoneMapWindow", windows, nullptr, windows);
    Publish("ZoneMap", zoneMapWindow);
    window = AddWindow("BriefingWindow", windows, nullptr, windows);
    briefing = static_cast<ZWINDOW_Briefing*>(window->CreateEvent("ZWINDOW_Briefing", 0));
    ASSERT_NE(briefing, nullptr);
    briefing->CallTimed(EVENT_INIT, 0, 0);
    briefing->CallTimed(EVENT_START, 0, 0);
  }
  // The mission changes whose debriefing lines are Harlan's, Wendel's and Marisol's.
  void FinishThreeMissions() {
    // Sets three mission variables, which give three clues on a later visit, spoken in the order
    // Harlan, Wendel, Marisol.
    for (const char* mission : {"C02A_FuelDepot", "C02A_Completed", "C02B_Completed"})
      controller->GetProfile()->SetMissionVar(mission, 1);
  }
  // Compares the whole shown name, case included, and gives null when none matches. The tests use
  // the result unchecked, so they may ask just for names they passed to Build.
  BriefingListener* Character(const char* name) {
    for (int i = 0; i < characters->GetMemberCount(); ++i) {
      auto* character = static_cast<BriefingListener*>(ZGEOM::GeomOf(characters->GetMember(i)));
      if (!std::strcmp(character->GetShownName(), name)) return character;
    }
    return nullptr;
  }
  void Send(const char* message, uword data = 0) {
    window->SendMessage(window, EngineMessageId(message), data);
  }
  // A frame of the briefing at the engine time the seconds after the start.
  void At(float seconds) {
    // The time is absolute, not a step from the previous frame: At(2.0f) sets now + 2048 ticks and
    // At(1.9f) sets now + 1945, the fraction being cut. The shared clock itself is not moved.
    system->SetEngineTime(now + s32(seconds * 1024.0f));
    briefing->OnFrameUpdate();
  }
  // Looks the sound up again by the briefing's current handle on each call, so tests check for
  // null before they read its fields.
  ZSoundObject* ClueSound() { return sounds.sound->GetSoundObject(briefing->GetClueSound()); }

  SoundBankWriter bank;
  TestSoundModule sounds{system};
  DialogOSD osd;
  BriefingListener* music = nullptr;
  ZLIST* characters = nullptr;
  ZWINDOW* zoneMapWindow = nullptr;
  ZWINDOW* window = nullptr;
  ZWINDOW_Briefing* briefing = nullptr;
};

TEST_F(BriefingTest, PublishesItselfAsTheDisplayAndStaysHidden) {
  Build(true);
  s32 published = 0;
  database->GetSceneCom()->GetLongValue("rOSD", &published);
  EXPECT_EQ(u32(published), Ref(window));
  EXPECT_TRUE(window->GetNode()->Has(ZBaseGeom::Hidden));
}

TEST_F(BriefingTest, AFirstVisitSendsTheCharactersIntoTheirZoneBriefingTwoSecondsAfterTheTrigger) {
  Build(true);
  // The missions would give three clues on a later visit; finishing them here shows that the first
  // visit takes precedence.
  FinishThreeMissions();
  At(0.0f);
  EXPECT_TRUE(briefing->IsZoneBriefingPending());
  EXPECT_FALSE(briefing->AreCluesPending()) << "no clues on a first visit";
  Send("CheckInsideEnter");
  EXPECT_EQ(music->heard, (std::vector<std::string>{"Msg_Music_DialogStart"}));
  // One frame just short of the two seconds and one exactly on them pin down the delay.
  At(1.9f);
  EXPECT_TRUE(Character("Wendel")->heard.empty());
  At(2.0f);
  for (const char* name : {"Harlan01", "Wendel", "Marisol"})
    EXPECT_EQ(Character(name)->heard, (std::vector<std::string>{"CheckInsideEnter"})) << name;
  EXPECT_TRUE(osd.lines.empty());
  EXPECT_FALSE(briefing->IsDialogRunning());
  EXPECT_EQ(music->heard, (std::vector<std::string>{"Msg_Music_DialogStart", "Msg_Music_DialogEnd"}));
}

TEST_F(BriefingTest, ASecondTriggerDuringTheDialogIsIgnored) {
  Build(true);
  At(0.0f);
  Send("CheckInsideEnter");
  At(1.0f);
  // If this trigger restarted the delay, the characters would hear their message at 3 s and the
  // check at 2 s would fail.
  Send("CheckInsideEnter");
  At(2.0f);
  EXPECT_EQ(Character("Wendel")->heard, (std::vector<std::string>{"CheckInsideEnter"}))
      << "timed from the first";
  EXPECT_EQ(music->heard, (std::vector<std::string>{"Msg_Music_DialogStart", "Msg_Music_DialogEnd"}));
}

TEST_F(BriefingTest, WithNothingToTellTheTriggerStartsNoDialogAndNoMusic) {
  // Neither a first visit nor a finished mission, so there is no zone briefing and no clue to
  // start.
  Build(false);
  At(0.0f);
  Send("CheckInsideEnter");
  At(3.0f);
  EXPECT_FALSE(briefing->IsDialogRunning());
  EXPECT_TRUE(music->heard.empty()) << "no dialog end without its start";
}

TEST_F(BriefingTest, ALaterVisitSpeaksEachClueAfterThePreviousOneAndAPause) {
  Build(false);
  FinishThreeMissions();
  At(0.0f);
  EXPECT_EQ(Character("Harlan01")->heard, (std::vector<std::string>{"Msg_Briefed"}));
  EXPECT_EQ(briefing->GetClueCount(), 3);
  At(1.0f);
  // The trigger comes at 1 s and the delay is two seconds.
  Send("CheckInsideEnter");  // t = 3 s
  std::vector<float> starts;
  // Quarter seconds are exact in binary floating point, so the start times can be compared for
  // equality. The third clue starts at 9 s and lasts 3, which makes the last frame at 12 s late
  // enough to hear the music end.
  for (float time = 1.0f; time <= 12.0f; time += 0.25f) {
    const size_t shown = osd.lines.size();
    At(time);
    // A new line in the display marks the frame in which a clue starts; the time is kept relative
    // to the first clue.
    if (osd.lines.size() != shown) starts.push_back(time - 3.0f);
  }
  // Durations 1, 2 and 3 s: t, t + 1.5 + 1, t + 3 + 1 + 2.
  EXPECT_EQ(starts, (std::vector<float>{0.0f, 2.5f, 6.0f}));
  EXPECT_EQ(osd.lines, (std::vector<std::string>{"The rebels|Harlan talks|1", "The rebels|Wendel talks|2",
                                                 "The rebels|Marisol talks|3"}));
  // The trigger is not passed on to the characters on a later visit: Marisol hears the briefed
  // message and then her own clue, and none of the others' clues.
  EXPECT_EQ(Character("Marisol")->heard,
            (std::vector<std::string>{"Msg_Briefed", "Msg_MumbleClue Marisol talks by Rebels"}));
  ASSERT_NE(ClueSound(), nullptr);
  EXPECT_EQ(ClueSound()->group, 2);
  EXPECT_EQ(ClueSound()->volume, 100.0f);
  EXPECT_EQ(music->heard, (std::vector<std::string>{"Msg_Music_DialogStart", "Msg_Music_DialogEnd"}));
}

TEST_F(BriefingTest, TheAreaFlagsBringTheirCharactersAlong) {
  Build(false);
  // No mission is finished here, so the flag alone brings the second message, after the briefed
  // one.
  controller->GetProfile()->SetMissionVar("C02B_Flag", 1);
  At(0.0f);
  EXPECT_EQ(Character("Wendel")->heard, (std::vector<std::string>{"Msg_Briefed", "Msg_AddCharacter"}));
}

TEST_F(BriefingTest, StopBriefingFadesTheClueAndClearsTheDialogText) {
  Build(false);
  FinishThreeMissions();
  At(0.0f);
  Send("CheckInsideEnter");
  // The trigger came at 0 s, so the first clue has just started and there is a sound to fade.
  At(2.0f);
  ASSERT_NE(ClueSound(), nullptr);
  Send("Msg_StopBriefing");
  EXPECT_TRUE(ClueSound()->fading);
  EXPECT_EQ(ClueSound()->fadeRate, 1000.0f);
  // Clearing the text is itself a call to the display: no speaker, a single space and no time.
  EXPECT_EQ(osd.lines.back(), "-| |0");
  EXPECT_EQ(Character("Wendel")->heard.back(), "Msg_StopBriefing");
  EXPECT_FALSE(briefing->AreCluesPending());
  // The second clue was due at 4.5 s, so by now it would have added a third line to the clue and
  // the clearing call.
  At(10.0f);
  EXPECT_EQ(osd.lines.size(), 2u) << "no further clue";
}

TEST_F(BriefingTest, AWrittenSubtitleShowsWithItsSpeakerAndOneWithoutRecordOnlyClearsTheText) {
  Build(false);
  // The speaker "Rebels" is a key of the locale's names and shows as "The rebels".
  const ZSubtitleRecord line = {4.0f, "Over here!", "Rebels"};
  ZMsgRecord<const ZSubtitleRecord> record(&line);
  Send("MSG_WRITESUBTITLE", record.Data());
  Send("MSG_WRITESUBTITLE", 0);
  EXPECT_EQ(osd.lines, (std::vector<std::string>{"The rebels|Over here!|4", "-| |0"}));
  EXPECT_TRUE(Character("Wendel")->heard.empty());
}

// Characters ---------------------------------------------------------------------------------------------

struct CharacterRow {
  const char* key;
  const char* character;  // "" for none
  bool warns;             // the missing character is logged
};

class BriefingCharacterTest : public BriefingTest, public ::testing::WithParamInterface<CharacterRow> {};

// The prefix "C02RB_" takes six characters and the name runs up to the next underscore. "Harlan"
// finds "Harlan01", so the start of a shown name is enough, and "marisol" finds "Marisol", so case
// does not count.
TEST_P(BriefingCharacterTest, TheKeyNamesItsCharacterFromItsSeventhCharacter) {
  Build(false);
  // Capturing starts after Build, so that the log holds the lookup's own warning and not those of
  // the setup.
  LogCapture log;
  ZGEOM* found = briefing->FindCharacter(GetParam().key);
  EXPECT_EQ(found ? found->GetShownName() : std::string(), GetParam().character);
  EXPECT_EQ(log.Contains("Warning, Briefing character *"), GetParam().warns);
}

// In the last row the name is six times "Wendel", 36 characters, of which five times remain after
// the cut. That is still longer than "Wendel", so it finds no one and warns.
INSTANTIATE_TEST_SUITE_P(
    Keys, BriefingCharacterTest,
    ::testing::Values(CharacterRow{"C02RB_Harlan_Gastation2A", "Harlan01", false},
                      CharacterRow{"C02RB_marisol", "Marisol", false},
                      CharacterRow{"C02RB_Nobody_Flag", "", true},
                      // Keys too short to name anyone.
                      CharacterRow{"C02RB", "", false}, CharacterRow{"C02RB_", "", false},
                      // A name is cut at 30 characters.
                      CharacterRow{"C02RB_WendelWendelWendelWendelWendelWendel_x", "", true}));

TEST_F(BriefingTest, AMaleKeyPicksOnlyAmongTheMaleCharacters) {
  // "FemaleMedic" contains "male" but does not begin with it, which is the trap in this list.
  Build(false, {"FemaleMedic", "MaleGuard", "Wendel", "MaleCook"});
  std::set<std::string> picked;
  // The clock is set anew before each pick and the set gathers the names. Both male characters
  // have to turn up within the 32 picks, and no one else.
  for (s32 second = 0; second < 32; ++second) {
    system->SetEngineTime(second * 1024);
    ZGEOM* found = briefing->FindCharacter("C02RB_Male_Hello");
    ASSERT_NE(found, nullptr);
    picked.insert(found->GetShownName());
  }
  EXPECT_EQ(picked, (std::set<std::string>{"MaleCook", "MaleGuard"}));
}

TEST_F(BriefingTest, AMaleLineWithoutAMaleCharacterIsSkipped) {
  Build(false, {"FemaleMedic", "Wendel"});
  // A skipped line returns 0, shows no text and sends no message to the characters who are there.
  EXPECT_EQ(briefing->PlayClueLine("C02RB/DeBriefing", "C02RB_Male_Hello", 0), 0.0f);
  EXPECT_TRUE(osd.lines.empty());
  EXPECT_TRUE(Character("FemaleMedic")->heard.empty());
}

// The map action -----------------------------------------------------------------------------------------

class BriefingMapTest : public BriefingTest {
 protected:
  void PressUse() { ASSERT_TRUE(PressPlayerUse()); }
};

TEST_F(BriefingMapTest, TheMapActionOpensTheZoneMapElevenFramesLaterAndRecordsTheResumeZone) {
  Build(false);
  At(0.0f);
  Send("ShowBriefingMenu");
  PressUse();
  At(0.1f);
  ASSERT_TRUE(briefing->IsMapRequested());
  EXPECT_EQ(hero->GetContextCandidateKind(), ZBriefing::MapActionKind);
  Send("HideBriefingMenu");
  // Ten frames after the request the window stack is still empty; the frame at 2 s is the eleventh
  // and opens the map.
  for (int frame = 1; frame <= 10; ++frame) At(0.1f + 0.1f * float(frame));
  EXPECT_TRUE(windows->GetWindowStack().empty());
  At(2.0f);
  ASSERT_EQ(windows->GetWindowStack().size(), 1u);
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(zoneMapWindow));
  EXPECT_FALSE(briefing->IsMapRequested());
  EXPECT_STREQ(controller->GetProfile()->GetStats()->GetResumeZone(), "C02R");
}

TEST_F(BriefingMapTest, TheMapActionWithAnotherWindowOpenIsCancelled) {
  Build(false);
  At(0.0f);
  Send("ShowBriefingMenu");
  PressUse();
  At(0.1f);
  Send("HideBriefingMenu");
  // The other window goes on the stack after the request but before the next frame, which finds it
  // there and drops the request.
  ZWINDOW* other = AddWindow("Other", windows, nullptr, windows);
  windows->PushWindow(other);
  At(0.2f);
  EXPECT_FALSE(briefing->IsMapRequested());
  windows->PopWindow();
  // Twelve frames are more than the eleven the map needs, so a request that was merely held back
  // would open it here.
  for (int frame = 1; frame <= 12; ++frame) At(0.2f + 0.1f * float(frame));
  EXPECT_TRUE(windows->GetWindowStack().empty());
}

}  // namespace
