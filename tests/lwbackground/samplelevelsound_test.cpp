// The sample level's sounds, in the level loaded from its writer's files with a sound module that
// notes what starts (no synth): every character, the rifle and the HUD hold their sound sets, the
// bank's waves lie where their headers say, and what the guards, the hero, the door, the HUD and the
// menus do starts the sound meant for it.
#include "tools/samplescene/common/samplelevelsound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/audio/soundengine/zsoundbank.h"
#include "engine/audio/synth/waveheader.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zwindows/zwinsounds.h"
#include "tests/audio/soundscenetest.h"
#include "tests/lwbackground/samplecontenttestsupport.h"
#include "tools/samplescene/common/samplelevelscript.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/samplescene/level/samplelevel.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

using L = SampleLevelSound;

// Reads in binary mode so that every byte stays at its file offset, which the wave test relies on
// when it follows offsets into these strings. A file that cannot be opened gives an empty string
// and no error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names of the sounds the module started, in order.
std::vector<std::string> StartedNames(SceneSound* module) {
  // The module notes sounds as offsets, and the names are looked up here. A sound without a name
  // stays in the list as "?", so there is one entry for each start and the order is kept.
  std::vector<std::string> names;
  for (u32 sound : module->started) {
    const char* name = module->GetObjectNameByOffset(sound);
    names.push_back(name ? name : "?");
  }
  return names;
}

// A character sits in a place group named after it: for a character X the path is the characters'
// group, then XPlace, then X.
std::string CharacterPath(const char* name) {
  return std::string(SampleLevel::CharactersName) + "\\" + name + "Place\\" + name;
}

class SampleLevelSoundTest : public SampleCharacterSceneTest {
 public:
  // The acts below are public because the case table takes their addresses from outside the class.
  void SetUp() override {
    ASSERT_TRUE(SampleLevel::Write(dir.path()));
    system->SetEngineTime(now);
    system->SetFrameRateReference(100.0f);
    LoadInOneFrame(SampleLevel::Name);
    system->ClearBusyFlag();
    // The casts give null both for a path that finds nothing and for an object of another class,
    // so the one assertion after them covers both.
    hero = dynamic_cast<ZLWHERO*>(Find(SampleSceneHud::HeroPath));
    member = dynamic_cast<ZLWActor*>(Find(CharacterPath(SampleLevelScript::Squaddie).c_str()));
    guard = dynamic_cast<ZLWActor*>(Find(CharacterPath(SampleLevelScript::GuardA).c_str()));
    ASSERT_TRUE(hero && member && guard) << log.text();
    // The game's clock starts again with the scene: one frame sets it.
    EngineFrames(1);
    // Drops what the load and the first frame started, so that a test sees just the sounds of its
    // own act.
    sounds.sound->started.clear();
  }
  // This body runs before the members are destroyed, so the scene is unloaded while the sound
  // module and the script engine still exist.
  ~SampleLevelSoundTest() override { database->UnloadScene(); }

  // What the characters, the door, the HUD and the menus do.
  void Patrol() { Seconds(3.0f); }
  // Puts the hero 250 units from the yard's centre towards -z and waits for the guard to shoot by
  // himself. The wait goes in steps of half a second, 16 at most (8 s), and ends once the guard's
  // rounds differ from a full magazine. Nothing is asserted here: if no shot comes, the missing
  // shot sound fails the case.
  void HeroBeforeGuard() {
    ZMat3 mat;
    mat.SetIdentity();
    hero->PlaceAt(mat, SampleLevel::YardAt + ZVec3{0, 0, -250});
    for (int i = 0; i < 16 && Rounds(guard) == WeaponWriter::Magazine; i++) Seconds(0.5f);
  }
  void HeroStep() { hero->PlayFootstep(true); }
  // An ASSERT in an act leaves just that act; the test body still runs its sound check, with the
  // failure already recorded.
  void HeroFires() {
    // His script puts the rifle into his hands as the level starts.
    for (int i = 0; i < 100 && !hero->GetFirstHandWeapon(); i++) EngineFrames(1);
    ZItemWeapon* rifle = hero->GetFirstHandWeapon();
    ASSERT_NE(rifle, nullptr) << log.text();
    // The frames spent waiting for the rifle may have started sounds of their own, so the list is
    // emptied again just before the shot.
    sounds.sound->started.clear();
    // The trigger pulled as the hero's fire button pulls it.
    const s32 before = rifle->GetAmmoLeft();
    rifle->SetTriggerHeld(true);
    rifle->SetState(IS_ACTIVATE, nullptr);
    EngineFrames(1);
    ASSERT_LT(rifle->GetAmmoLeft(), before) << log.text();
  }
  void PunchGuard() { Punch(guard, hero); }
  void PunchHero() { Punch(hero, guard); }
  void OpenDoor() {
    ZGEOM* door = Find(SampleLevel::DoorPath);
    ASSERT_NE(door, nullptr);
    door->ReceiveMessage(EngineMessageId(SampleLevel::DoorOpenMessage), 0, nullptr);
  }
  // The kit is handed to the hero directly, without walking him to it; the case expects this call
  // itself to start the pickup sound.
  void TakeFirstAidKit() {
    auto* kit = dynamic_cast<ZItem*>(Find(SampleLevel::PickupPath));
    ASSERT_NE(kit, nullptr);
    hero->CanTakeItem(kit);
  }
  void PromptWithSound() {
    ZLWGameData* data = ZLWGameData::Get();
    ZGameOSD* hud = data ? data->GetGameOSD(0) : nullptr;
    ASSERT_NE(hud, nullptr);
    hud->ShowActionPrompt("Open the door", 1);
  }
  void ShowMenu() { ZWinSounds::Play(ZWinSounds::SOUND_SHOW); }

  u32 Set(const char* name) { return sounds.sound->FindSoundSet(name); }

 protected:
  // Game time runs at 1024 ticks a second: 3 s are 3072 ticks, which makes 3072 / Step frames,
  // with a fraction of a frame dropped.
  void Seconds(float seconds) { EngineFrames(int(seconds * 1024.0f / float(Step))); }
  // Gives -1 for an actor without a weapon, which cannot be mistaken for an empty magazine (0).
  static s32 Rounds(ZLWActor* actor) {
    ZItemWeapon* weapon = actor->GetWeapon(false);
    return weapon ? weapon->GetAmmoLeft() : -1;
  }
  // A blow at the head of the target.
  static void Punch(ZGEOM* target, ZGEOM* by) {
    DamageInfo damage;
    damage.rOwner = ZGEOM::RefOf(by);
    damage.iKind = DAMAGE_BLOW_HEAD;
    damage.fAmount = 5.0f;
    damage.vPosition = PositionOf(target) + ZVec3{0, 160, 0};
    damage.vDirection = {0, 0, 1};
    // The record wraps a local DamageInfo, so both have to live until ReceiveMessage returns.
    ZMsgRecord<DamageInfo> record(&damage);
    target->ReceiveMessage(EngineMessageId("DamageInfo"), record.Data(), by);
  }

  // Built together with the fixture, so the module is in place before SetUp loads the level. As it
  // is declared before the script engine, it is also destroyed after it.
  TestSoundModule sounds{system};
  SampleScriptEngine scripts;
};

TEST_F(SampleLevelSoundTest, EveryCharacterTheRifleAndTheHudHoldTheirSoundSets) {
  EXPECT_FALSE(log.Contains("missing a soundset")) << log.text();
  // Without this check a set missing from the bank (0) would match characters whose own set is 0.
  ASSERT_NE(Set(L::CharactersSet), 0u);
  for (const char* name :
       {SampleLevelScript::Squaddie, SampleLevelScript::GuardA, SampleLevelScript::GuardB}) {
    auto* actor = dynamic_cast<ZLWActor*>(Find(CharacterPath(name).c_str()));
    ASSERT_NE(actor, nullptr) << name;
    EXPECT_EQ(u32(actor->GetSoundSet()), Set(L::CharactersSet)) << name;
  }
  EXPECT_EQ(u32(hero->GetSoundRef()), Set(L::HeroSet));
  ZItemWeapon* rifle = guard->GetWeapon(false);
  // The sound set belongs to the weapon's template, not to the single rifle, so it is read through
  // the guard's rifle.
  auto* rifleTemplate = rifle ? dynamic_cast<ZItemTemplateWeapon*>(rifle->GetTemplate()) : nullptr;
  ASSERT_NE(rifleTemplate, nullptr);
  EXPECT_EQ(rifleTemplate->GetSoundSet(), Set(L::RifleSet));
  ZLWGameData* data = ZLWGameData::Get();
  ZGameOSD* hud = data ? data->GetGameOSD(0) : nullptr;
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->GetSoundSet(), Set(L::HudSet));
}

// Each wave of the bank names a header of the header file whose name is the wave's, and a PCM wave's
// data lies inside the wave bank, as long as the bank says, and is not silent.
TEST_F(SampleLevelSoundTest, EveryWaveOfTheBankLiesWhereItsHeaderSays) {
  const std::string scene = ScenesFolder() + "/" + SampleLevel::Name;
  const std::string headers = ReadFile(scene + ".whd"), waves = ReadFile(scene + ".wav");
  const std::string block = ReadFile(scene + ".snd");
  ZSoundBank bank;
  auto* copy = static_cast<u8*>(EngineAlloc(block.size()));
  memcpy(copy, block.data(), block.size());
  bank.Set(copy, s32(block.size()));
  // Keeps the loop below from passing on an empty bank: with at least three waves, and one of them
  // streamed, two or more PCM waves get checked.
  ASSERT_GT(bank.GetCount(ZSoundBank::WAVES), 2);
  int pcm = 0;
  for (int i = 0; i < bank.GetCount(ZSoundBank::WAVES); i++) {
    const u8* wave = bank.GetObject(bank.GetListEntry(ZSoundBank::WAVES, i));
    const char* name = bank.GetName(wave);
    ASSERT_NE(name, nullptr);
    SCOPED_TRACE(name);
    // The lowest bit of the word is not part of the offset and is masked off: 0x41 and 0x40 both
    // lead to the header at 0x40.
    const u32 at = ZSoundBank::GetWaveWord(wave) & ~1u;
    ASSERT_LE(at + sizeof(WaveHeader), headers.size());
    WaveHeader header;
    // Copied out rather than cast, since the offset need not be aligned for a WaveHeader.
    memcpy(&header, headers.data() + at, sizeof header);
    // A name lies before its header. As the header was just found to be inside the file, this also
    // keeps the name's start inside it.
    ASSERT_LT(header.nameOffset, at);
    EXPECT_STREQ(headers.c_str() + header.nameOffset, name);
    // Other codings are left out of the sample checks and of the count, which is how the last
    // expectation finds the one streamed wave.
    if (header.format != WAVECODING_PCM) continue;
    ++pcm;
    // Two bytes for each frame: 16-bit samples of a single channel.
    ASSERT_EQ(header.storedSize, header.frameCount * 2);
    // Added in 64 bits, because a 32-bit sum could wrap around and pass with a wrong offset.
    ASSERT_LE(u64(header.dataOffset) + header.storedSize, waves.size());
    // The bank keeps the length in seconds: 22050 frames at 44100 a second would have to read 0.5,
    // within a millisecond.
    EXPECT_NEAR(ZSoundBank::GetWaveDuration(wave), float(header.frameCount) / float(header.sampleRate),
                1e-3f);
    int peak = 0;
    for (u32 frame = 0; frame < header.frameCount; frame++) {
      // Puts the sample together from its low and high byte. The bytes 00 80 make 0x8000, which is
      // -32768 as s16; abs works on an int, so the result 32768 fits.
      const auto* sample = reinterpret_cast<const u8*>(waves.data() + header.dataOffset + 2 * frame);
      peak = std::max(peak, std::abs(int(s16(u16(sample[0] | sample[1] << 8)))));
    }
    // About a tenth of the 16-bit full scale of 32767, so near-silence fails as well as plain
    // zeros.
    EXPECT_GT(peak, 3000);
  }
  EXPECT_EQ(pcm, bank.GetCount(ZSoundBank::WAVES) - 1) << "all but the streamed hum";
}

// What happens in the level, and the sounds it starts (the names' beginnings).
struct StartCase {
  const char* name;
  void (SampleLevelSoundTest::*act)();
  // Each beginning must match at least one started sound; further sounds, and their order, do not
  // matter.
  std::vector<std::string> sounds;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in place of its
// raw bytes.
void PrintTo(const StartCase& row, std::ostream* out) { *out << row.name; }

class SampleLevelSoundStarts : public SampleLevelSoundTest,
                               public ::testing::WithParamInterface<StartCase> {};

TEST_P(SampleLevelSoundStarts, WhatHappensStartsItsSound) {
  (this->*GetParam().act)();
  const std::vector<std::string> started = StartedNames(sounds.sound);
  for (const std::string& sound : GetParam().sounds) {
    // rfind with position 0 can match at the start of the name and nowhere else, so "Step_"
    // accepts a name that begins with it but not one that has it further on.
    EXPECT_TRUE(std::any_of(started.begin(), started.end(),
                            [&](const std::string& name) { return name.rfind(sound, 0) == 0; }))
        << sound << " among " << ::testing::PrintToString(started);
  }
}

using F = SampleLevelSoundTest;
// The row's name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleLevelSoundStarts,
    ::testing::Values(StartCase{"AGuardsFootstepsOnPatrol", &F::Patrol, {"Step_"}},
                      StartCase{"TheHerosStep", &F::HeroStep, {"Step_"}},
                      StartCase{"AGuardFiringAtTheHero", &F::HeroBeforeGuard, {L::ShotSound}},
                      StartCase{"TheHeroFiringHisRifle", &F::HeroFires, {L::ShotSound}},
                      StartCase{"AGuardPunched", &F::PunchGuard, {L::PainSound, "Hit_Punch"}},
                      StartCase{"TheHeroPunched", &F::PunchHero, {"Hit_Punch"}},
                      StartCase{"TheDoorOpening", &F::OpenDoor, {L::DoorSound}},
                      StartCase{"TheHeroTakingTheFirstAidKit", &F::TakeFirstAidKit, {"Item_Pickup_FirstAid"}},
                      StartCase{"TheHudsPromptWithSound", &F::PromptWithSound, {"Hud_Attention"}},
                      StartCase{"AMenuShowing", &F::ShowMenu, {"Gui_Show"}}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace

// The front end's game menu, loaded from its writer's files: it plays the toolkit's sound as it shows.
class SampleMenuSoundTest : public SceneLoadTest {
 protected:
  TestSoundModule sounds{system};
};

TEST_F(SampleMenuSoundTest, TheGameMenuShowsWithItsSound) {
  ASSERT_TRUE(SampleFrontEnd::Write(dir.path()));
  LoadInOneFrame(SampleFrontEnd::MenuScene);
  system->ClearBusyFlag();
  // The times run from 1024 to 2004 in steps of 20 ticks, a little under a second for the menu to
  // show itself.
  for (int frame = 0; frame < 50; frame++) {
    system->SetEngineTime(ZTime(1024 + 20 * frame));
    database->Frame(1);
    system->ClearBusyFlag();
  }
  const std::vector<std::string> started = StartedNames(sounds.sound);
  // The whole name is compared here, not its beginning. The list was never cleared, so a sound
  // started during the load counts too.
  EXPECT_NE(std::find(started.begin(), started.end(), "Gui_Show"), started.end())
      << ::testing::PrintToString(started) << log.text();
  // Unloaded in the test body, while the fixture's sound module still exists.
  database->UnloadScene();
}
