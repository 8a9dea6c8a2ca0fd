// The sound state in saved games: what buffer SOUNDDLL holds, what a load restores (ids, lists,
// listeners, playing sounds starting again) and saved buffers that are damaged or missing.
#include "engine/audio/soundengine/zsoundeventcontroller.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/audio/soundscenetest.h"

namespace {

// One 32-bit word for each of the 1024 slots. The buffer ends with two such tables.
constexpr u32 TableBytes = 1024 * 4;
// Bytes of the empty playing list and listener dumps: a count and the words per record each.
constexpr u32 EmptyDump = 8;
// Bytes of the allocator's three words and its empty free-slot dump.
constexpr u32 AllocatorBytes = 12 + EmptyDump;
// Positions of an object entry's fields.
constexpr u32 IdField = 4, GroupField = 32, StateField = 80, TypeField = 84, AudibleCountField = 116;

// Bank and helpers for round trips: a test shapes records, takes the bytes with Save() and reads
// them back through Load() into an empty scene.
class SoundSaveTest : public SoundSceneTest {
 protected:
  SoundSaveTest() {
    u32 wave = bank.AddWave("Shot", 0x100, 0.5f);
    u32 looped = bank.AddWave("Hum", 0x201, 3.0f);
    shot = bank.AddSound("ShotSound", wave, 2.5f, 80.0f);
    hum = bank.AddSound("HumSound", looped, 1.0f, 100.0f, 1);
    SetBank(bank);
    speaker = AddGeom("speaker");
  }

  std::vector<u8> Save() {
    ZSaveGame writer;
    EXPECT_TRUE(sound->SaveState(&writer));
    return writer.GetBuffer(SAVEBUFFER_SOUNDDLL);
  }
  // A fresh scene of the module, then the load of the bytes.
  bool Load(const std::vector<u8>& bytes) {
    // The new scene drops the sounds that are still there, so whatever a test finds afterwards was
    // restored from the bytes.
    sound->PushScene("test");
    ZLoadGame reader;
    reader.SetBuffer(SAVEBUFFER_SOUNDDLL, bytes);
    return sound->LoadState(&reader);
  }
  u32 Play(u32 what) { return sound->CreatePositionalSoundObject(speaker, what, nullptr, {}); }
  // Checks the notify links as well as the records, since a failed load could free the objects and
  // still leave their lists in use.
  void ExpectEmpty() {
    EXPECT_EQ(sound->GetObjectManager().GetUsedCount(), 0);
    EXPECT_EQ(sound->GetPlayingList()->GetCount(), 0);
    EXPECT_EQ(sound->GetLinkPool().GetUsedCount(), 0);
  }

  SoundBankWriter bank;
  u32 shot, hum;
  ZGEOM* speaker;
};

TEST_F(SoundSaveTest, AnEmptyPoolRoundTripsAndIdsContinueFromTheSavedSerials) {
  // Each round gets the same slot with a new serial, so the pool is empty but its history is not.
  for (int i = 0; i < 3; ++i) sound->FreeSoundObject(sound->AllocateSoundObject());
  std::vector<u8> bytes = Save();
  // One slot was issued and freed three times: it is the one free slot.
  ASSERT_EQ(bytes.size(), EmptyDump * 2 + 4 + AllocatorBytes + 4 + 2 * TableBytes);
  // Taken from the live pool after the save. The loaded pool must issue the same id, which it can
  // do only if the serials were saved too.
  u32 next = sound->AllocateSoundObject()->id;
  log.Clear();
  ASSERT_TRUE(Load(bytes));
  EXPECT_TRUE(log.Contains("Sound loaded 0 objects"));
  ExpectEmpty();
  EXPECT_EQ(sound->AllocateSoundObject()->id, next);
}

TEST_F(SoundSaveTest, AnEmptySceneSavesItsFixedLayout) {
  std::vector<u8> bytes = Save();
  ASSERT_EQ(bytes.size(), EmptyDump * 2 + 4 + AllocatorBytes + 2 * TableBytes);
  // The allocator follows the two empty dumps and the object count, 8 + 8 + 4 = 20 bytes in. Mask
  // and slot bits belong together: 10 bits give 1023.
  u32 allocator = EmptyDump * 2 + 4;
  EXPECT_EQ(LoadLE32(&bytes[allocator + 4]), 1023u) << "index mask";
  EXPECT_EQ(LoadLE32(&bytes[allocator + 8]), 10u) << "slot bits";
  // The last word belongs to the last slot's entry in the position table; a slot with no object
  // holds this value.
  EXPECT_EQ(LoadLE32(&bytes[bytes.size() - 4]), 0xFFFFFFFFu) << "no position";
}

TEST_F(SoundSaveTest, ALoopingSoundPlayingAtTheSaveStartsAgainWithItsWholeWave) {
  u32 id = Play(hum);
  ZSoundObject* record = Record(id);
  // Gives the record values that a restart must not keep: a partly used wave, started chains and a
  // running fade.
  record->state = SOUNDSTATE_PLAYING;
  record->timeLeft = 1.0f;
  record->chainCount = 3;
  record->fading = true;
  SetClock(7000);
  std::vector<u8> bytes = Save();
  SetClock(9000);
  ASSERT_TRUE(Load(bytes));
  ZSoundObject* loaded = Record(id);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->state, SOUNDSTATE_TOSTART);
  EXPECT_FLOAT_EQ(loaded->timeLeft, 3.0f);
  // The clock of the save, not the 9000 at which the load runs.
  EXPECT_EQ(loaded->startTime, 7000);
  EXPECT_EQ(loaded->chainCount, 0);
  EXPECT_FALSE(loaded->fading);
  EXPECT_EQ(loaded->sound, hum);
  EXPECT_EQ(loaded->parent, Ref(speaker));
  EXPECT_TRUE(sound->GetPlayingList()->Contains(id));
}

TEST_F(SoundSaveTest, TheRecordsFieldsListsAndStatesComeBack) {
  u32 waiting = Play(shot);
  u32 paused = Play(shot);
  ZSoundObject* record = Record(paused);
  record->group = SOUNDGROUP_SPEECH;
  record->pitch = -300;
  record->pan = -10000;
  record->coneExtra = 5000.0f;
  record->startDelay = 0.75f;
  SetSoundSlotA(record, 11);
  SetSoundSlotA(record, 12);
  SetSoundSlotC(record, 13);
  Record(waiting)->state = SOUNDSTATE_WAITING;
  // Saved while paused, so the flag is set on the live records. The pause ends before the load,
  // which must not bring the flag back.
  sound->Pause(true);
  std::vector<u8> bytes = Save();
  sound->Pause(false);
  ASSERT_TRUE(Load(bytes));
  ZSoundObject* loaded = Record(paused);
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->flags & SOUNDFLAG_PAUSED) << "the pause is not saved";
  // A fresh positional shot has 0x86; the list of audible rooms adds the lowest bit.
  EXPECT_EQ(loaded->flags, 0x87u) << "with its room list in force";
  EXPECT_EQ(loaded->group, SOUNDGROUP_SPEECH);
  EXPECT_EQ(loaded->pitch, -300);
  EXPECT_EQ(loaded->pan, -10000);
  EXPECT_EQ(loaded->coneExtra, 5000.0f);
  EXPECT_EQ(loaded->startDelay, 0.75f);
  EXPECT_EQ(loaded->volume, 80.0f);
  ZSoundLinkPool& links = sound->GetLinkPool();
  EXPECT_EQ(links.Count(loaded->audibleRooms), 2);
  EXPECT_EQ(links.Count(loaded->excludedRooms), 0);
  EXPECT_EQ(links.Count(loaded->stopNotify), 1);
  EXPECT_TRUE(links.Contains(loaded->audibleRooms, 12));
  EXPECT_EQ(Record(waiting)->state, SOUNDSTATE_WAITING);
  EXPECT_EQ(sound->GetObjectManager().GetUsedCount(), 2);
  // The ids after the saved ones are new ones.
  u32 next = sound->AllocateSoundObject()->id;
  EXPECT_NE(next, waiting);
  EXPECT_NE(next, paused);
}

TEST_F(SoundSaveTest, ListenersThatStillExistRegisterAgain) {
  ZGEOM* first = AddGeom("first");
  ZGEOM* second = AddGeom("second");
  ZGEOM* gone = AddGeom("gone");
  // Four calls but three listeners: adding a geom that is already registered does nothing, which
  // is why a single removal is enough further down.
  for (ZGEOM* geom : {first, second, first, gone}) sound->AddSoundEventListener(geom);
  EXPECT_EQ(sound->GetEventController()->GetListenerCount(), 3);
  std::vector<u8> bytes = Save();
  // Deleted after the save, so the buffer still names a geom that can no longer be found. The load
  // skips it and still succeeds.
  gone->GetNode()->Delete();
  ASSERT_TRUE(Load(bytes));
  EXPECT_EQ(sound->GetEventController()->GetListenerCount(), 2);
  sound->RemoveSoundEventListener(first);
  sound->RemoveSoundEventListener(first);
  EXPECT_EQ(sound->GetEventController()->GetListenerCount(), 1);
}

TEST_F(SoundSaveTest, ASaveWithoutTheSoundBufferLoadsAnEmptyPool) {
  Play(hum);
  sound->PushScene("test");
  // Gives the load something to remove: without a buffer it must still empty the pool, and it
  // counts as a success with a warning.
  Play(hum);
  ZLoadGame reader;
  log.Clear();
  EXPECT_TRUE(sound->LoadState(&reader));
  EXPECT_TRUE(log.Contains("WARNING: ZDllSound::LoadState() - the saved game holds no sound state"));
  ExpectEmpty();
}

// Damaged buffers ------------------------------------------------------------------------------------

struct Damage {
  const char* what;
  u32 field;  // of the saved object; past the end: the tables, counted back from the buffer's end
  // Chooses where the offset is counted from: the start of the object entry or the end of the
  // buffer.
  bool fromEnd;
  // The word written there. The value 0xDEAD is a marker instead: nothing is written and the
  // buffer is cut to half its length.
  u32 value;
};

class DamagedSaveTest : public SoundSaveTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedSaveTest, FailsTheLoadAndLeavesNoSounds) {
  u32 id = Play(shot);
  SetSoundSlotA(Record(id), 5);
  std::vector<u8> bytes = Save();
  // The object entry follows the playing list dump (one id), the empty listener dump and the count.
  u32 entry = EmptyDump + 4 + EmptyDump + 4;
  // Confirms the computed entry position, 8 + 4 + 8 + 4 = 24, before anything is damaged. If the
  // layout moved, the cases would otherwise hit the wrong fields.
  ASSERT_EQ(LoadLE32(&bytes[entry + IdField]), id);
  const Damage& damage = GetParam();
  if (damage.value == 0xDEAD) {
    bytes.resize(bytes.size() / 2);
  } else {
    // The sum is unsigned and may wrap: a field of u32(-4) gives 24 - 4 = 20, the object count
    // just before the entry.
    u32 at = damage.fromEnd ? u32(bytes.size()) - damage.field : entry + damage.field;
    StoreLE32(&bytes[at], damage.value);
  }
  log.Clear();
  EXPECT_FALSE(Load(bytes));
  EXPECT_TRUE(log.Contains("ERROR: ZDllSound::LoadState()")) << log.text();
  // Records, playing list and links must be gone even when the damage is found only after part of
  // the buffer was read.
  ExpectEmpty();
  EXPECT_EQ(Record(id), nullptr);
  // The module goes on: a new sound plays.
  EXPECT_NE(Play(shot), 0u);
}

// The table of positions ends the buffer; the serial words come before it.
constexpr u32 PositionOfFirstSlot = TableBytes;
// Counted back from the end: 2 * 4096 = 8192 bytes, the start of the first table.
constexpr u32 SerialOfFirstSlot = 2 * TableBytes;

// Each case breaks one rule the load checks. For example 0x405 has 5 in its low ten bits, where a
// serial word must be zero, and 1025 is one more than the pool holds.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedSaveTest,
                         ::testing::Values(Damage{"more objects than the pool", u32(-4), false, 1025},
                                           Damage{"a position past n", PositionOfFirstSlot, true, 1},
                                           Damage{"a list of 3000", AudibleCountField, false, 3000},
                                           Damage{"group 4", GroupField, false, 4},
                                           Damage{"state 4", StateField, false, 4},
                                           Damage{"type 12", TypeField, false, 12},
                                           Damage{"an id never issued", IdField, false, 0x400 | 7},
                                           Damage{"a serial with slot bits", SerialOfFirstSlot, true, 0x405},
                                           Damage{"the buffer cut short", 0, false, 0xDEAD}),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // spaces of the description are replaced. The cast is needed because
                           // isalnum() is undefined for negative values.
                           std::string name = info.param.what;
                           for (char& c : name) c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
