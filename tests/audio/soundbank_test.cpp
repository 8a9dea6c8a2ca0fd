// The sound bank: lookups by name, sound sets and their modes, mappings, the resolvers, dumps, and
// banks whose offsets, tables and names do not fit their block.
#include <set>

#include "engine/audio/soundengine/zsoundbank.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/audio/audiotestsupport.h"
#include "tools/scenewriter/soundbankwriter.h"

namespace {

// Counts occurrences rather than lines: two matches in one line count twice. The search resumes
// one character after each match.
int CountLines(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The writer returns each record's offset as it is added, and the same offsets address the
// finished block. A test therefore adds its sets and mappings first, calls Take, and then uses the
// offsets it kept in queries to the bank.
class BankTest : public AudioTest {
 protected:
  // A wave, two sounds on it, three materials and a room.
  BankTest() {
    wave = writer.AddWave("Wave_Loop", 0x101, 1.5f);
    quiet = writer.AddWave("Wave_Quiet", 0x200, 0.25f);
    step1 = writer.AddSound("FootSTEP_1", wave, 2.5f, 80.0f);
    // The top byte of the last argument is the event type, read back as 7 further down.
    walk = writer.AddSound("Walk", quiet, 1.0f, 100.0f, 0x07000000);
    step2 = writer.AddSound("step_2", quiet, 1.0f, 50.0f);
    stone = writer.AddMaterial("Stone");
    wood = writer.AddMaterial("Wood");
    float reverb[SoundBankWriter::ReverbWords] = {};
    room = writer.AddRoom("Cellar", reverb);
  }
  // Runs before the AudioTest base is destroyed, so the bank gives up its block while the
  // fixture's system and log still exist.
  ~BankTest() override { bank.Release(); }

  // Each call hands the bank a newly built block, with the play state of the sets back at zero.
  // The test does not free the block.
  void Take() {
    s32 size = 0;
    u8* block = writer.Block(&size);
    bank.Set(block, size);
  }
  // The play state a set keeps inside the block, 20 bytes into its record: the index of the next
  // entry for a sequential set, a mask of the entries already played for a no-repeat set.
  u32 State(u32 set) const { return LoadLE32(bank.GetData() + set + 20); }

  SoundBankWriter writer;
  ZSoundBank bank;
  u32 wave, quiet, step1, walk, step2, stone, wood, room;
};

TEST_F(BankTest, ASequentialSetPlaysItsEntriesInTurn) {
  u32 set = writer.AddSet("Steps", SOUNDSET_SEQUENTIAL, {step1, walk, step2});
  Take();
  std::vector<u32> played;
  // The fourth call wraps round to step1 and leaves the index at 1, so walk would be next.
  for (int i = 0; i < 4; ++i) played.push_back(bank.ResolvePlayable(set));
  EXPECT_EQ(played, (std::vector<u32>{step1, walk, step2, step1}));
  EXPECT_EQ(State(set), 1u);
}

TEST_F(BankTest, ANoRepeatSetPlaysEachEntryOnceBeforeItsMaskClears) {
  u32 set = writer.AddSet("Steps", SOUNDSET_NOREPEAT, {step1, walk, step2});
  for (u32 seed : {1u, 7u, 12345u}) {
    SCOPED_TRACE(seed);
    // Resolving writes the mask into the block, so each seed needs a new one; otherwise the second
    // round would start from a full mask.
    Take();
    system->SeedRandom(seed, ZSRC);
    std::set<u32> played;
    for (int i = 0; i < 3; ++i) played.insert(bank.ResolvePlayable(set));
    EXPECT_EQ(played, (std::set<u32>{step1, walk, step2}));
    // Bits 0, 1 and 2, one for each of the three entries: 1 + 2 + 4 = 7.
    EXPECT_EQ(State(set), 7u);
    // The fourth start clears the mask and marks the one it picks.
    u32 fourth = bank.ResolvePlayable(set);
    u32 mask = State(set);
    EXPECT_TRUE(mask == 1u || mask == 2u || mask == 4u) << mask;
    EXPECT_TRUE(played.count(fourth));
    for (int i = 0; i < 2; ++i) bank.ResolvePlayable(set);
    EXPECT_EQ(State(set), 7u);
  }
}

TEST_F(BankTest, RandomPicksReachTheFirstAndTheLastEntry) {
  u32 set = writer.AddSet("Four", SOUNDSET_RANDOM, {step1, walk, step2, wave});
  Take();
  // A draw of exactly 1.0 must land on the last of the four entries, not one past it. That entry
  // is a wave, which resolves to itself.
  system->fixedRandom = 1.0f;
  EXPECT_EQ(bank.PickRandomSetEntry(bank.GetObject(set)), wave);
  EXPECT_EQ(bank.ResolvePlayable(set), wave);
  system->fixedRandom = 0.0f;
  EXPECT_EQ(bank.PickRandomSetEntry(bank.GetObject(set)), step1);
  EXPECT_EQ(bank.ResolvePlayable(set), step1);
}

TEST_F(BankTest, FindInSoundSetMatchesNamesWithoutCaseOrPicksAtRandom) {
  u32 set = writer.AddSet("Steps", SOUNDSET_SEQUENTIAL, {walk, step1, step2});
  Take();
  EXPECT_EQ(bank.FindInSoundSet(set, "*step*"), step1);
  EXPECT_EQ(bank.FindInSoundSet(set, "*STEP*"), step1);
  // The pattern is anchored at both ends: FootSTEP_1 comes earlier in the set but does not begin
  // with "step_".
  EXPECT_EQ(bank.FindInSoundSet(set, "step_*"), step2);
  EXPECT_EQ(bank.FindInSoundSet(set, "Run"), 0u);
  EXPECT_EQ(bank.FindInSoundSetAndResolve(bank.GetObject(set), "WALK"), bank.GetObject(walk));
  // An empty pattern asks for a random entry; a draw of 0.5 falls on the middle one of three. A
  // null pattern finds nothing.
  system->fixedRandom = 0.5f;
  EXPECT_EQ(bank.FindInSoundSet(set, ""), step1);
  EXPECT_EQ(bank.FindInSoundSet(0, "Walk"), 0u);
  EXPECT_EQ(bank.FindInSoundSet(set, nullptr), 0u);
  log.Clear();
  EXPECT_EQ(bank.FindInSoundSet(walk, "Walk"), 0u);
  EXPECT_TRUE(log.Contains("ERROR: FindInSoundSet - index passed is not a sound set"));
}

TEST_F(BankTest, ListsAreSearchedByWildcardInOrder) {
  u32 mapping = writer.AddMapping("StoneOnWood", walk, stone, wood);
  Take();
  EXPECT_EQ(bank.FindInList(ZSoundBank::SOUNDS, "*step*"), step1);
  EXPECT_EQ(bank.FindInList(ZSoundBank::WAVES, "wave_q*"), quiet);
  EXPECT_EQ(bank.FindInList(ZSoundBank::MATERIALS, "WOOD"), wood);
  // Unlike in a sound set, an empty pattern matches nothing in a list.
  EXPECT_EQ(bank.FindInList(ZSoundBank::SOUNDS, ""), 0u);
  EXPECT_EQ(bank.FindInList(ZSoundBank::SOUNDS, nullptr), 0u);
  // Only a room matches: the room it is.
  EXPECT_EQ(bank.FindAnyObject("Cell*"), bank.GetObject(room));
  EXPECT_EQ(bank.FindAnyObject("*OnWood"), bank.GetObject(mapping));
  EXPECT_EQ(bank.FindAnyObject("Nothing"), nullptr);
  EXPECT_STREQ(bank.GetNameByOffset(room), "Cellar");
}

TEST_F(BankTest, MappingsAreFoundInEitherOrderAndResolveWithoutTouchingSets) {
  u32 set = writer.AddSet("Steps", SOUNDSET_SEQUENTIAL, {step1, walk});
  writer.AddMapping("StoneOnWood", walk, stone, wood);
  u32 toSet = writer.AddMapping("WoodOnWood", set, wood, wood);
  Take();
  EXPECT_EQ(bank.GetMaterialMapping(wood, stone), walk);
  EXPECT_EQ(bank.GetMaterialMapping(stone, wood), walk);
  // The lookup returns the set itself, not one of its entries, and so does not advance it; the
  // state is still 0 below.
  EXPECT_EQ(bank.GetMaterialMapping(wood, wood), set);
  EXPECT_EQ(bank.GetMaterialMapping(0, wood), 0u);
  EXPECT_EQ(bank.GetMaterialMapping(stone, stone), 0u);
  u32 mapping = bank.FindInList(ZSoundBank::MAPPINGS, "StoneOnWood");
  EXPECT_EQ(bank.ResolvePlayable(mapping), walk);
  EXPECT_EQ(State(set), 0u);
  // A mapping to a set lets the set pick.
  EXPECT_EQ(bank.ResolvePlayable(toSet), step1);
  EXPECT_EQ(State(set), 1u);
}

TEST_F(BankTest, WavesDurationsLoopsAndPitches) {
  u32 set = writer.AddSet("Steps", SOUNDSET_SEQUENTIAL, {step1});
  Take();
  // A sound leads to its wave, and its duration and looping come from there: step1 reports the 1.5
  // seconds of Wave_Loop. A set has no wave of its own, so its duration is 0 with a logged line,
  // though IsLooping still answers for it through its entry.
  EXPECT_EQ(bank.GetWave(bank.GetObject(step1)), bank.GetObject(wave));
  EXPECT_EQ(bank.GetWave(bank.GetObject(set)), nullptr);
  EXPECT_FLOAT_EQ(bank.GetDuration(step1), 1.5f);
  EXPECT_FLOAT_EQ(bank.GetDuration(quiet), 0.25f);
  EXPECT_TRUE(bank.IsLooping(step1));
  EXPECT_TRUE(bank.IsLooping(set));
  EXPECT_FALSE(bank.IsLooping(walk));
  log.Clear();
  EXPECT_EQ(bank.GetDuration(set), 0.0f);
  EXPECT_TRUE(log.Contains("Unable to get duration for object Steps"));
  ZSoundDef def = ZSoundBank::ReadSound(bank.GetObject(walk));
  EXPECT_EQ(def.EventType(), 7u);
  EXPECT_FALSE(def.Loops());
  // The scale is linear between these points, not that of equal temperament: 600 steps up give 1 +
  // 600/1200 = 1.5, where 2^(600/1200) would be about 1.41.
  for (auto [steps, factor] : {std::pair{1200, 2.0f}, {-1200, 0.5f}, {0, 1.0f}, {600, 1.5f}})
    EXPECT_FLOAT_EQ(ZSoundBank::PitchToFactor(steps), factor) << steps;
}

TEST_F(BankTest, ASetThatHoldsItselfEndsAfterSixteenLevelsWithOneLine) {
  // The set's own offset is known only once AddSet returns, so entry 0 starts as a placeholder and
  // is then pointed back at the set.
  u32 loop = writer.AddSet("Loop", SOUNDSET_SEQUENTIAL, {0});
  writer.SetEntry(loop, 0, loop);
  u32 outer = writer.AddSet("Outer", SOUNDSET_RANDOM, {loop});
  Take();
  for (const char* operation : {"ResolvePlayable", "ResolveSound", "DumpObject"}) {
    SCOPED_TRACE(operation);
    log.Clear();
    std::string name = operation;
    if (name == "ResolvePlayable") {
      EXPECT_EQ(bank.ResolvePlayable(outer), 0u);
    } else if (name == "ResolveSound") {
      EXPECT_EQ(bank.ResolveSound(outer), nullptr);
    } else {
      bank.DumpObject(bank.GetObject(outer));
    }
    // One line for the whole descent: the levels above the one that hits the limit must not report
    // it again.
    EXPECT_EQ(CountLines(log.text(), "nests sets more than 16 levels deep"), 1) << log.text();
  }
}

TEST_F(BankTest, ADumpOfSetsThatRepeatEachOtherIsCutShort) {
  // Each level holds the next one eight times: 8^16 paths from a few hundred bytes.
  u32 inner = writer.AddSet("Level", SOUNDSET_SEQUENTIAL, std::vector<u32>(8, walk));
  // Fifteen sets on top of the first make the 16 that the list dump below counts.
  for (int level = 0; level < 15; ++level)
    inner = writer.AddSet("Level", SOUNDSET_SEQUENTIAL, std::vector<u32>(8, inner));
  Take();
  log.Clear();
  bank.DumpObject(bank.GetObject(inner));
  // The object asked for is not charged to the budget: itself plus 4,096 nested ones.
  EXPECT_EQ(CountLines(log.text(), "SoundSet Level") + CountLines(log.text(), "SoundObj Walk"),
            ZSoundBank::MaxDumpedObjects + 1);
  EXPECT_EQ(CountLines(log.text(), "ERROR: ZDllSound::DumpObject - Level nests more than 4096 objects"), 1);
  // The sets of a list share the budget: each is listed, their nested objects are not repeated.
  log.Clear();
  bank.DumpObjectList(ZSoundBank::SOUNDSETS, "Sound Sets");
  EXPECT_EQ(CountLines(log.text(), "SoundSet Level") + CountLines(log.text(), "SoundObj Walk"),
            ZSoundBank::MaxDumpedObjects + 16);
  EXPECT_EQ(CountLines(log.text(), "ERROR: ZDllSound::DumpObject - Sound Sets nests more than 4096 objects"),
            1);
}

TEST_F(BankTest, NoRepeatSetsTooLargeForTheirMaskPlayAsRandomSets) {
  // The mask has 32 bits, so a 33rd entry has none. That entry alone is step1, so picking it shows
  // that the whole set can be reached, and the state staying 0 shows that the mask is left unused.
  std::vector<u32> entries(33, walk);
  entries[32] = step1;
  u32 large = writer.AddSet("Large", SOUNDSET_NOREPEAT, entries);
  writer.AddSet("Larger", SOUNDSET_NOREPEAT, std::vector<u32>(40, walk));
  // Cleared before Take because the warning comes while the bank is set: one line that counts both
  // oversized sets.
  log.Clear();
  Take();
  EXPECT_EQ(
      CountLines(log.text(), "WARNING: ZDllSound::SetBankData - 2 no-repeat sound sets hold more than 32"), 1)
      << log.text();
  system->fixedRandom = 1.0f;
  EXPECT_EQ(bank.ResolvePlayable(large), step1);
  EXPECT_EQ(State(large), 0u);
}

TEST_F(BankTest, DumpsListEveryObject) {
  // The null entry still counts towards Entries=2, and the mapping's missing second material is
  // printed as None.
  u32 set = writer.AddSet("Steps", SOUNDSET_SEQUENTIAL, {walk, 0});
  writer.AddMapping("StoneOnWood", walk, stone, 0);
  (void)set;
  Take();
  log.Clear();
  bank.DumpBank();
  for (const char* line :
       {"----------------------------------", "Waves count 2", "SoundObj Wave_Loop", "Sounds count 3",
        "Sound Sets count 1", "SoundSet Steps Entries=2", "SoundObj Walk", "Materials count 2",
        "Material Mappings count 1", "Mapping StoneOnWood (", "(Stone,None)", "Rooms count 1",
        "SoundObj Cellar", "--------------------"})
    EXPECT_TRUE(log.Contains(line)) << line << "\n" << log.text();
  log.Clear();
  bank.DumpObject(nullptr);
  EXPECT_TRUE(log.Contains("(null)"));
}

// Damaged banks -----------------------------------------------------------------------------------

struct Damage {
  // BLOCK counts from the start of the block, HEADER from the offset held in the block's first
  // word, FIRST_SOUND from the record of step1. The order must match the bases array in the test.
  enum Base { BLOCK, HEADER, FIRST_SOUND };
  const char* what;
  Base base;  // what the offset of the word overwritten counts from
  u32 offset;
  u32 value;
  // True for damage to the header or its tables, which is reported as the bank is set; damage
  // within a single object passes there and has to be caught by each query.
  bool logged;  // at SetBankData
};

// WithParamInterface adds just the parameter, since BankTest already brings the test base class.
class DamagedBankTest : public BankTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedBankTest, AnswersLikeAMissingObject) {
  const Damage& damage = GetParam();
  std::vector<u8> bytes = writer.Bytes();
  u32 header = LoadLE32(bytes.data());
  u32 bases[] = {0, header, step1};
  u32 at = bases[damage.base] + damage.offset;
  StoreLE32(&bytes[at], damage.value);
  // An allocation of exactly the bank's size, so a read past the end of the bank also leaves the
  // allocation, where a memory checker can notice it.
  auto* block = static_cast<u8*>(EngineAlloc(bytes.size()));
  memcpy(block, bytes.data(), bytes.size());
  log.Clear();
  bank.Set(block, s32(bytes.size()));
  EXPECT_EQ(log.Contains("ERROR: ZDllSound::SetBankData - sound bank of"), damage.logged) << log.text();
  // Whatever is damaged, every query stays inside the block.
  for (const char* pattern : {"*", "Walk", "Stone"}) {
    bank.FindAnyObject(pattern);
    for (int list = 0; list < ZSoundBank::LIST_COUNT; ++list)
      bank.FindInList(ZSoundBank::List(list), pattern);
  }
  // The last two offsets try the bounds checks: adding a field's offset to 0xFFFFFFF0 can wrap
  // round 32 bits to a small number that looks valid (plus 20 gives 4), and a record starting 2
  // bytes before the end cannot fit its first word. The answers are not compared; the queries only
  // have to return.
  for (u32 offset : {wave, quiet, step1, walk, step2, stone, room, 0xFFFFFFF0u, u32(bytes.size()) - 2}) {
    bank.ResolvePlayable(offset);
    bank.ResolveSound(offset);
    bank.GetName(bank.GetObject(offset));
    bank.GetDuration(offset);
  }
  bank.DumpBank();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedBankTest,
    ::testing::Values(Damage{"header past the end", Damage::BLOCK, 0, 0x7FFFFFF0u, true},
                      Damage{"negative wave count", Damage::HEADER, 0, 0xFFFFFFFFu, true},
                      Damage{"sound table past the end", Damage::HEADER, 28, 0xFFFFFFF8u, true},
                      Damage{"huge sound count", Damage::HEADER, 4, 0x10000000u, true},
                      Damage{"wave name past the end", Damage::BLOCK, 8, 0xFFFFFF00u, false},
                      Damage{"sound wave past the end", Damage::FIRST_SOUND, 8, 0x7FFFFFFFu, false},
                      Damage{"sound kind made a set", Damage::FIRST_SOUND, 0, SOUNDBANK_SOUNDSET, false}),
    [](const ::testing::TestParamInfo<Damage>& info) {
      std::string name = info.param.what;
      // Test names may hold only letters, digits and underscores, so "huge sound count" becomes
      // huge_sound_count. The cast matters because isalnum is undefined for negative values.
      for (char& c : name) c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(BankTest, OffsetsOutsideTheBlockAndUnterminatedNamesReadAsNothing) {
  std::vector<u8> bytes = writer.Bytes();
  u32 size = u32(bytes.size());
  Take();
  // Offset 0 stands for no object throughout the bank, as in an empty set entry or a missing
  // material.
  EXPECT_EQ(bank.GetObject(0), nullptr);
  EXPECT_EQ(bank.GetObject(size - 4), nullptr) << "the head runs off the block";
  EXPECT_EQ(bank.GetObject(size), nullptr);
  // Adding 4 to this offset wraps to 0, so a check on the sum alone would accept it.
  EXPECT_EQ(bank.GetObject(0xFFFFFFFCu), nullptr);
  EXPECT_EQ(bank.ResolvePlayable(size + 100), 0u);
  EXPECT_EQ(bank.GetDuration(size + 100), 0.0f);
  // A name that runs to the end of the block without its terminator.
  bank.Release();
  // The block's last byte becomes a letter and the room's name is pointed at it, so the name has
  // one character and no terminator before the block ends. It must read as no name at all, not as
  // "x".
  bytes.back() = 'x';
  u8* block = static_cast<u8*>(EngineAlloc(size));
  memcpy(block, bytes.data(), size);
  StoreLE32(block + room + 4, size - 1);
  bank.Set(block, s32(size));
  EXPECT_EQ(bank.GetNameByOffset(room), nullptr);
  bank.Release();
  EXPECT_EQ(bank.FindInList(ZSoundBank::SOUNDS, "*"), 0u) << "no bank, no answers";
}

}  // namespace
