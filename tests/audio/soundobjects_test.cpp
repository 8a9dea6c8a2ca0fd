// Sound objects: the pool and its ids, the creators and the start, stopping and freeing, the
// per-frame object pass, group volumes and fades, the pause, notify lists and the synth's replies.
#include "engine/audio/soundengine/zsoundeventcontroller.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "tests/audio/soundscenetest.h"

namespace {

// Notices that geoms received, as "<geom> <sound id> <bank offset>".
std::vector<std::string> g_notices;

// Stands in for a listener of a stopped sound: each stop notice it receives becomes one string in
// g_notices, which a test can compare with the expected list in a single check.
class SoundNoticeGeom : public ZGEOM {
 public:
  SoundNoticeGeom(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}
  void* OnMessage(u32 message, uword data) override {
    const ZSoundStopNotice* notice = ZMsgRecord<ZSoundStopNotice>::From(data);
    ZDllSound* sound = static_cast<ZDllSound*>(EngineSoundModule());
    // From() can yield null, so the pointer is tested before the message id is compared and before
    // any field is read. Other messages leave g_notices as it was.
    if (notice && message == sound->GetStopMessageId())
      g_notices.push_back(std::string(GetName()) + " " + std::to_string(notice->soundId) + " " +
                          std::to_string(notice->sound));
    return nullptr;
  }
};

}  // namespace

// The class name given here is what AddGeom() is asked for in the fade test, which is how a
// listener of this class gets into the scene.
ZGEOM_CLASSINFO(SoundNoticeGeom, "ZGEOM", 0x2F7101, 0);

namespace {

// Shared bank for the tests below: a one-shot sound of 0.5 s, the same wave at volume 0, and a
// looping sound of 3 s. Sounds are made through Play() and then driven by writing record fields
// directly.
class SoundObjectTest : public SoundSceneTest {
 protected:
  SoundObjectTest() {
    // The list is a global that outlives each test, so notices from an earlier test would
    // otherwise show up in the next one's comparison.
    g_notices.clear();
    wave = bank.AddWave("Shot", 0x100, 0.5f);
    looped = bank.AddWave("Hum", 0x201, 3.0f);
    shot = bank.AddSound("ShotSound", wave, 2.5f, 80.0f);
    silent = bank.AddSound("Silent", wave, 2.5f, 0.0f);
    hum = bank.AddSound("HumSound", looped, 1.0f, 100.0f, 1);
    // The sounds must be in the bank before it is handed over. Tests that add more sounds later
    // call SetBank() again before they play them.
    SetBank(bank);
    speaker = AddGeom("speaker");
  }

  // A 3D sound on the speaker; its id.
  u32 Play(u32 what = 0) {
    // A zero argument means the 2.5 / 80 shot. The result is 0 when no sound could be made, for
    // instance with a full pool or an empty sound set.
    return sound->CreatePositionalSoundObject(speaker, what ? what : shot, nullptr, {});
  }
  // Playing() and Stopped() look at two separate lists, and an id can be on both: an ended object
  // is handed to the stop list while the playing list still holds it.
  bool Playing(u32 id) { return sound->GetPlayingList()->Contains(id); }
  bool Stopped(u32 id) { return stops.Contains(id); }

  SoundBankWriter bank;
  u32 wave, looped, shot, silent, hum;
  ZGEOM* speaker;
};

// The pool ------------------------------------------------------------------------------------------

TEST_F(SoundObjectTest, TheThousandAndTwentyFifthRecordIsRefusedAndAFreedIdStaysInvalid) {
  std::vector<u32> ids;
  // Takes every record without starting a sound, so the next request has no free slot to fall back
  // on.
  for (int i = 0; i < ZSoundObjectManager::PoolSize; ++i) {
    ZSoundObject* record = sound->AllocateSoundObject();
    ASSERT_NE(record, nullptr) << i;
    ids.push_back(record->id);
  }
  // Cleared so that the message looked for below can only come from the refused allocation.
  log.Clear();
  EXPECT_EQ(sound->AllocateSoundObject(), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: ZSoundObjectManager::AllocateObject() - OUT OF MEMORY (maxsize=1024)"));
  EXPECT_EQ(Play(), 0u);

  // The low ten bits of an id are the slot and the rest tell apart successive uses of it. With the
  // other 1023 slots taken, the next allocation must reuse this one, which gives an id equal under
  // the mask 1023 but different as a whole.
  u32 freed = ids[500];
  sound->FreeSoundObjectById(freed);
  EXPECT_EQ(sound->GetSoundObject(freed), nullptr);
  ZSoundObject* again = sound->AllocateSoundObject();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->id & 1023, freed & 1023) << "the slot is issued again";
  EXPECT_NE(again->id, freed);
  EXPECT_EQ(sound->GetSoundObject(freed), nullptr);
  EXPECT_EQ(sound->GetSoundObject(again->id), again);
  // Freeing the old id again does nothing to the new record.
  sound->FreeSoundObjectById(freed);
  EXPECT_EQ(sound->GetSoundObject(again->id), again);
  // Still full: 1024 less the one freed plus the one issued again. Had the stale id freed the new
  // record, this would read 1023.
  EXPECT_EQ(sound->GetObjectManager().GetUsedCount(), 1024);
}

TEST_F(SoundObjectTest, ANewSceneStartsWithAnEmptyPoolAndNoOldIdsInPlay) {
  // One sound stays in play and a second is stopped at once, so both the playing list and the
  // deferred stop list hold an id when the scene changes.
  u32 old = Play(hum);
  sound->StopSoundObject(Play(hum));
  sound->PushScene("next");
  EXPECT_EQ(Record(old), nullptr);
  EXPECT_EQ(sound->GetPlayingList()->GetCount(), 0);
  EXPECT_EQ(sound->GetDeferredStopList()->GetCount(), 0);
  // The new pool issues the same ids again; the new sound is the only one in play.
  u32 fresh = Play(hum);
  // Since the ids repeat, an entry left over from the old scene would pass for the new sound. The
  // count of 1 below shows that the list was emptied and not merely matched.
  EXPECT_EQ(fresh, old);
  EXPECT_EQ(sound->GetPlayingList()->GetCount(), 1);
}

TEST_F(SoundObjectTest, ANewRecordIsClearedWholeBeforeItsDefaults) {
  ZSoundObject* record = sound->AllocateSoundObject();
  u32 id = record->id;
  // Dirties fields in different parts of the record, so that a reset which skipped some of them
  // would show after reuse.
  record->pan = 77;
  record->timeLeft = 9.0f;
  record->fading = true;
  record->chains[3] = 5;
  sound->FreeSoundObjectById(id);
  ZSoundObject* reused = sound->AllocateSoundObject();
  // The record freed last is handed out first. Without this the checks below could be looking at a
  // record that was never dirtied.
  ASSERT_EQ(reused, record) << "the head of the free list";
  EXPECT_EQ(reused->pan, 0);
  EXPECT_EQ(reused->timeLeft, 0.0f);
  EXPECT_FALSE(reused->fading);
  EXPECT_EQ(reused->chains[3], 0);
  EXPECT_EQ(reused->owner, 0u);
  // These fields have defaults other than zero, so clearing the memory is not enough: both
  // directions point along z, the volume factor is 1 and the cone is the full 360 degrees.
  EXPECT_EQ(reused->direction, (ZVec3{0, 0, 1}));
  EXPECT_EQ(reused->worldDirection, (ZVec3{0, 0, 1}));
  EXPECT_EQ(reused->volumeFactor, 1.0f);
  EXPECT_EQ(reused->coneInside, 360.0f);
  // The link of a record is its own id, and a null record gives 0, the value that stands for no
  // sound.
  EXPECT_EQ(sound->NextSoundObjectLink(reused), reused->id);
  EXPECT_EQ(sound->NextSoundObjectLink(nullptr), 0u);
  EXPECT_EQ(database->GetSoundObject(reused->id), reused) << "the engine database's lookup forwards";
  EXPECT_EQ(database->GetSoundObjectId(reused), reused->id);
}

// Making and starting --------------------------------------------------------------------------------

TEST_F(SoundObjectTest, APositionalSoundStartsQueuedWithItsSoundsSettings) {
  // Sets a clock value that can be recognised, since the record's start time is read back as 5000
  // below.
  SetClock(5000);
  ZVec3 direction{1, 0, 0};
  u32 id = sound->CreatePositionalSoundObject(speaker, shot, &direction, {1, 2, 3});
  ZSoundObject* record = Record(id);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->state, SOUNDSTATE_QUEUED);
  EXPECT_TRUE(Playing(id));
  EXPECT_EQ(record->type, SOUNDTYPE_3D);
  EXPECT_EQ(record->priorityClass, 2);
  EXPECT_EQ(record->flags, 0x86u);
  EXPECT_EQ(record->parent, Ref(speaker));
  EXPECT_EQ(record->position, (ZVec3{1, 2, 3}));
  EXPECT_EQ(record->direction, direction);
  EXPECT_EQ(record->sound, shot);
  // Both fields hold the same offset here because the shot is a plain sound that names its wave
  // directly.
  EXPECT_EQ(record->requestedSound, shot);
  EXPECT_EQ(record->startTime, 5000);
  // The time left is the length of the wave, 0.5 s, while the volume of 80 comes from the sound
  // that refers to it.
  EXPECT_FLOAT_EQ(record->timeLeft, 0.5f);
  EXPECT_EQ(record->volume, 80.0f);
  EXPECT_EQ(record->distanceScale, 1.0f);
}

// The first two values are written into the bank and the last two are the expected range. The
// cases below fill them by position, so the order of the fields matters.
struct Distances {
  float distance, volume, minimum, maximum;
};

class SoundDistanceTest : public SoundObjectTest, public ::testing::WithParamInterface<Distances> {};

// The audible cases fit minimum = distance * 100 and maximum = distance * volume * 128: 2.5 and 80
// give 250 and 25600, 1 and 100 give 100 and 12800. Volume 0 gives the range 1 to 2 instead, so
// the maximum stays above the minimum.
TEST_P(SoundDistanceTest, TheSoundsDistanceAndVolumeGiveTheRange) {
  u32 def = bank.AddSound("Case", wave, GetParam().distance, GetParam().volume);
  // The fixture handed over its bank before this sound was added, so it is set again before Play()
  // uses the new offset.
  SetBank(bank);
  ZSoundObject* record = Record(Play(def));
  ASSERT_NE(record, nullptr);
  EXPECT_FLOAT_EQ(record->minDistance, GetParam().minimum);
  EXPECT_FLOAT_EQ(record->maxDistance, GetParam().maximum);
}

INSTANTIATE_TEST_SUITE_P(Values, SoundDistanceTest,
                         ::testing::Values(Distances{2.5f, 0.0f, 1.0f, 2.0f},
                                           Distances{2.5f, 80.0f, 250.0f, 25600.0f},
                                           Distances{1.0f, 100.0f, 100.0f, 12800.0f}));

TEST_F(SoundObjectTest, ASoundOfTheRootTakesItsTypesFlags) {
  // A wave offset is passed directly, with no sound definition around it that could supply a
  // volume or distances.
  u32 once = sound->CreateSoundObject(wave, SOUNDTYPE_2D_PURE);
  u32 music = sound->CreateSoundObject(wave, SOUNDTYPE_MUSIC);
  ASSERT_NE(Record(once), nullptr);
  EXPECT_EQ(Record(once)->flags, 0x6u);
  EXPECT_EQ(Record(music)->flags, 0x2u);
  EXPECT_EQ(Record(music)->parent, Ref(root));
  // A wave keeps the distances the creator gave.
  EXPECT_EQ(Record(music)->minDistance, 10000.0f);
  EXPECT_EQ(Record(music)->maxDistance, 12800.0f);
  // The free function takes only the wave and gives the pure 2D type, like the first sound of this
  // test.
  u32 once2 = SoundPlayOnce(wave);
  ASSERT_NE(Record(once2), nullptr);
  EXPECT_EQ(Record(once2)->type, SOUNDTYPE_2D_PURE);
}

TEST_F(SoundObjectTest, AStartThatCannotBeMadeChangesNothingAndTheCreatorsFreeTheirRecord) {
  u32 id = Play();
  ZSoundObject* record = Record(id);
  // A record that is already playing cannot be started a second time, so the call below returns
  // false.
  record->state = SOUNDSTATE_PLAYING;
  EXPECT_FALSE(sound->Addnewplaybuffer(record));
  // Taken after the first sound exists. The two failing creators must return to this count, or
  // each refused sound would use up a pool slot.
  int used = sound->GetObjectManager().GetUsedCount();
  u32 empty = bank.AddSet("Empty", SOUNDSET_RANDOM, {});
  SetBank(bank);
  EXPECT_EQ(Play(empty), 0u);
  EXPECT_EQ(Play(bank.AddMaterial("NoSound")), 0u);
  EXPECT_EQ(sound->GetObjectManager().GetUsedCount(), used);
  log.Clear();
  // The variant that takes an id looks the record up first; an id that names none gives false and
  // an error line.
  EXPECT_FALSE(sound->AddNewPlayBuffer(0x12345));
  EXPECT_TRUE(log.Contains("ERROR: ZDllSound::AddNewPlayBuffer tried to start unexisting buffer"));
}

TEST_F(SoundObjectTest, ASoundOfASilentGroupStartsMuted) {
  // Must come before Play(): the state is chosen at the start, so a silent FX group makes the
  // sound muted instead of queued.
  sound->SetGroupVolume(SOUNDGROUP_FX, 0, 0);
  EXPECT_EQ(Record(Play())->state, SOUNDSTATE_MUTED);
}

// Stopping ---------------------------------------------------------------------------------------------

TEST_F(SoundObjectTest, StoppingLetsTheSynthGoWithTheNextFrame) {
  u32 id = Play();
  // The id leaves the playing list at once, but the synth hears of it only through the deferred
  // list, which the next Frame() empties into the stops.
  sound->StopSoundObject(id);
  EXPECT_FALSE(Playing(id));
  EXPECT_EQ(Record(id)->state, SOUNDSTATE_IDLE);
  EXPECT_TRUE(sound->GetDeferredStopList()->Contains(id));
  Frame(0.01f);
  EXPECT_TRUE(Stopped(id));
  EXPECT_NE(Record(id), nullptr) << "an idle record stays";
  EXPECT_EQ(sound->GetDeferredStopList()->GetCount(), 0);

  // A record its owner marked for removal is freed.
  Record(id)->state = SOUNDSTATE_STOPPENDING;
  sound->StopSoundObject(id);
  Frame(0.01f);
  EXPECT_TRUE(Stopped(id));
  EXPECT_EQ(Record(id), nullptr);
}

TEST_F(SoundObjectTest, StopSoundObjectsFreesAGroupOrFadesLoopedSources) {
  u32 fx = Play();
  u32 speech = Play();
  Record(speech)->group = SOUNDGROUP_SPEECH;
  u32 looping = Play(hum);
  // The flag and the playing state are set by hand. Only this sound has the flag, which is what
  // the argument -2 picks out below.
  Record(looping)->flags |= SOUNDFLAG_SOURCELOOPED;
  Record(looping)->state = SOUNDSTATE_PLAYING;
  Record(fx)->state = SOUNDSTATE_PLAYING;
  system->SetEngineTime(2048);

  sound->StopSoundObjects(-2);
  EXPECT_TRUE(Record(looping)->fading);
  // The rate is in volume units per second: 100 * 3.3333333 = 333.3, which brings full volume to
  // silence in 0.3 s. The fade start is in seconds, 2048 ticks / 1024 = 2.0.
  EXPECT_FLOAT_EQ(Record(looping)->fadeRate, 100.0f * 3.3333333f);
  EXPECT_EQ(Record(looping)->fadeStart, 2.0f);
  EXPECT_FALSE(Record(fx)->fading) << "not looped by its source";

  sound->StopSoundObjects(SOUNDGROUP_SPEECH);
  EXPECT_EQ(Record(speech), nullptr);
  EXPECT_NE(Record(fx), nullptr);
  // The argument -1 takes the remaining sounds of whatever group and frees them at once, including
  // the one whose fade has begun.
  sound->StopSoundObjects(-1);
  EXPECT_EQ(Record(fx), nullptr);
  EXPECT_EQ(Record(looping), nullptr);
  // The next pass takes the ids off the playing list and the synth.
  Frame(0.01f);
  EXPECT_EQ(sound->GetPlayingList()->GetCount(), 0);
  // One stop for each of the three sounds, although their records were freed before the pass ran.
  EXPECT_EQ(stops.GetCount(), 3);
}

// The object pass -------------------------------------------------------------------------------------

TEST_F(SoundObjectTest, APitchChangeOf1200EndsTheSoundAfterAboutAQuarterSecond) {
  u32 id = Play();
  ZSoundObject* record = Record(id);
  record->pitchChange = 1200;
  // A power of two, so repeated subtraction and addition of the step stays exact in binary
  // floating point.
  constexpr float Step = 1.0f / 64.0f;
  Frame(Step);
  // The step is taken off first and the rest is halved: (0.5 - 0.015625) / 2 = 0.2421875. The
  // change is then reset to 0, otherwise each later frame would halve the time again.
  EXPECT_FLOAT_EQ(record->timeLeft, (0.5f - Step) / 2.0f);
  EXPECT_EQ(record->pitchChange, 0);
  float elapsed = Step;
  // The bound of one second ends the loop even if the sound never stops. From 0.2421875 it takes
  // 16 more steps, so elapsed ends at 17 / 64 = 0.265625, inside the tolerance of two steps.
  while (Playing(id) && elapsed < 1.0f) {
    Frame(Step);
    elapsed += Step;
  }
  EXPECT_NEAR(elapsed, 0.25f, 2 * Step);
  EXPECT_TRUE(Stopped(id));
  EXPECT_EQ(Record(id), nullptr) << "freed when ended";
}

TEST_F(SoundObjectTest, TheTimeLeftRunsOnlyAfterTheStartDelayAndNeverForLoops) {
  u32 delayed = Play();
  Record(delayed)->startDelay = 0.5f;
  u32 loop = Play(hum);
  // 15 / 32 = 0.46875 s is still short of the 0.5 s delay, so the time left is untouched. Two more
  // frames make 0.53125 s and it starts to run.
  for (int i = 0; i < 15; ++i) Frame(1.0f / 32.0f);
  EXPECT_FLOAT_EQ(Record(delayed)->timeLeft, 0.5f);
  Frame(1.0f / 32.0f);
  Frame(1.0f / 32.0f);
  EXPECT_LT(Record(delayed)->timeLeft, 0.5f);
  // 200 / 32 = 6.25 s is far more than the shot needs and over twice the length of the looped
  // wave, whose time left must still read 3.
  for (int i = 0; i < 200; ++i) Frame(1.0f / 32.0f);
  EXPECT_EQ(Record(delayed), nullptr);
  EXPECT_TRUE(Playing(loop));
  EXPECT_EQ(Record(loop)->timeLeft, 3.0f);
}

TEST_F(SoundObjectTest, AnObjectEndedByTheSynthGoesToTheStopListEveryFrame) {
  u32 id = Play();
  // Sets the state that OnSourceStopped() leaves behind. The pass reports the id as stopped but
  // keeps it on the playing list, so the next pass meets it again.
  Record(id)->state = SOUNDSTATE_ENDED;
  Frame(0.01f);
  EXPECT_TRUE(Stopped(id));
  EXPECT_TRUE(Playing(id));
}

TEST_F(SoundObjectTest, SoundsFollowTheirOwnerAndParentAndGoWithTheirParent) {
  ZGEOM* mover = AddGeom("mover", "ZGROUP");
  mover->SetPos({100, 0, 0});
  ZGEOM* owner = AddGeom("owner", "ZGEOM", mover);
  owner->SetPos({0, 0, 5});
  // With no owner the given position is an offset from the parent: 100 + 1 = 101 on the x axis.
  u32 id = sound->CreatePositionalSoundObject(mover, shot, nullptr, {1, 0, 0});
  Frame(0.01f);
  EXPECT_EQ(Record(id)->worldPosition, (ZVec3{101, 0, 0}));
  // From here the position is copied from the owner on each pass, replacing the offset of 1. The
  // owner is a child of the same mover, so its local (0, 0, 5) lands at (100, 0, 5) in the world.
  Record(id)->owner = Ref(owner);
  Frame(0.01f);
  EXPECT_EQ(Record(id)->position, (ZVec3{0, 0, 5}));
  EXPECT_EQ(Record(id)->worldPosition, (ZVec3{100, 0, 5}));

  // The parent goes: so does its sound.
  mover->GetNode()->Delete();
  Frame(0.01f);
  EXPECT_TRUE(Stopped(id));
  EXPECT_FALSE(Playing(id));
  EXPECT_EQ(Record(id), nullptr);
}

TEST_F(SoundObjectTest, ASoundWithoutParentIsPlacedWhereItsPositionSays) {
  // The creators give a sound a parent, so the record is filled by hand and started directly to
  // get one without.
  ZSoundObject* record = sound->AllocateSoundObject();
  record->type = SOUNDTYPE_3D;
  record->sound = shot;
  record->state = SOUNDSTATE_IDLE;
  record->position = {4, 5, 6};
  ASSERT_TRUE(sound->Addnewplaybuffer(record));
  // The missing parent is reported by the object pass, so the log is cleared after the start and
  // read after Frame(). The position is then used as a world position.
  log.Clear();
  Frame(0.01f);
  EXPECT_EQ(record->worldPosition, (ZVec3{4, 5, 6}));
  EXPECT_TRUE(log.Contains("No parent for sound ShotSound"));
}

TEST_F(SoundObjectTest, AFadeThatEndsStopsTheSoundAndItsSourceTellsItsListeners) {
  ZGEOM* listener = AddGeom("listener", "SoundNoticeGeom");
  ZGEOM* emitter = AddGeom("emitter");
  // The reference is taken while the geom exists, because the test looks it up again after the
  // geom is gone.
  u32 emitterRef = Ref(emitter);
  u32 id = Play(hum);
  ZSoundObject* record = Record(id);
  record->owner = emitterRef;
  // Slot C is the list of those to be told when the sound stops. Its link must be back in the pool
  // at the end, which the count of 0 checks.
  SetSoundSlotC(record, Ref(listener));
  record->fading = true;
  record->fadeVolume = 10.0f;
  record->fadeRate = 5.0f;
  // The fade advances by the system's time delta, not by the 0.01 given to Frame(): 10 - 5 * 1 = 5
  // after the first pass and 0 after the second, which ends the sound.
  system->SetTimeDelta(1.0f);
  Frame(0.01f);
  EXPECT_EQ(record->volume, 5.0f);
  Frame(0.01f);
  EXPECT_EQ(Record(id), nullptr);
  EXPECT_TRUE(Stopped(id));
  EXPECT_EQ(database->NodeFromRef(emitterRef), nullptr) << "the owner goes with its sound";
  EXPECT_EQ(g_notices,
            (std::vector<std::string>{"listener " + std::to_string(id) + " " + std::to_string(hum)}));
  EXPECT_EQ(sound->GetLinkPool().GetUsedCount(), 0);
  // It leaves the playing list with the next pass.
  Frame(0.01f);
  EXPECT_FALSE(Playing(id));
}

// Groups ----------------------------------------------------------------------------------------------

struct GroupVolume {
  // The group that is set and then read back; it also decides the constant factor contained in the
  // expected value.
  int group;
  float value;
  // How the value is read: 0 takes it as a percentage, 1 as decibels below 100 (80 is 20 dB down,
  // so 10 percent), and 2 goes through a curve of its own, where 50 gives 23.71 percent.
  int mode;
  float expected;  // percent, factor included
};

class GroupVolumeTest : public SoundObjectTest, public ::testing::WithParamInterface<GroupVolume> {};

TEST_P(GroupVolumeTest, TheModeReadsTheValue) {
  // The factor is applied on top of the mode: 0.89 for speech, 0.53 for music and 0.56 for the
  // other two groups. FX at 80 in mode 1 thus reads back 10 * 0.56 = 5.6.
  sound->SetGroupVolume(GetParam().group, GetParam().value, GetParam().mode);
  EXPECT_NEAR(sound->GetGroupVolume(GetParam().group), GetParam().expected, 1e-4f);
}

// The last two cases are the edges of mode 2: 100.5 lies above 100 and is taken as it stands, and
// 0 gives true silence.
INSTANTIATE_TEST_SUITE_P(Values, GroupVolumeTest,
                         ::testing::Values(GroupVolume{SOUNDGROUP_SPEECH, 50, 2, 23.71f * 0.89f},
                                           GroupVolume{SOUNDGROUP_SPEECH, 76.9f, 2, 50.12f * 0.89f},
                                           GroupVolume{SOUNDGROUP_FX, 80, 1, 10.0f * 0.56f},
                                           GroupVolume{SOUNDGROUP_MUSIC, 100, 1, 100.0f * 0.53f},
                                           GroupVolume{SOUNDGROUP_EXTRA, 40, 0, 40.0f * 0.56f},
                                           GroupVolume{SOUNDGROUP_FX, 100.5f, 2, 100.5f * 0.56f},
                                           GroupVolume{SOUNDGROUP_FX, 0, 2, 0.0f}));

TEST_F(SoundObjectTest, GroupsStartWithTheirDefaultsAndIgnoreUnknownGroups) {
  // The defaults read back as plain percentages: FX gives 100 here, while setting 100.5 in the
  // test above reads back as 56.28.
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(SOUNDGROUP_FX), 100.0f);
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(SOUNDGROUP_MUSIC), 20.0f);
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(SOUNDGROUP_SPEECH), 95.0f);
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(SOUNDGROUP_EXTRA), 85.0f);
  // Neither call may touch memory outside the groups: 7 is too high and -1 too low. Reading an
  // unknown group gives 0.
  sound->SetGroupVolume(7, 50, 0);
  sound->SetGroupParameter(-1, 5);
  EXPECT_EQ(sound->GetGroupVolume(7), 0.0f);
  sound->SetGroupParameter(SOUNDGROUP_MUSIC, 25);
  EXPECT_EQ(sound->GetGroupParameter(SOUNDGROUP_MUSIC), 25);
  // The master volume is set in percent but returned as a fraction.
  sound->SetMasterVolume(50);
  EXPECT_EQ(sound->GetMasterVolume(), 0.5f);
}

TEST_F(SoundObjectTest, AGroupThatComesBackRestartsItsObjectsUnlessPaused) {
  u32 fx = Play();
  u32 speech = Play();
  Record(speech)->group = SOUNDGROUP_SPEECH;
  Record(fx)->state = Record(speech)->state = SOUNDSTATE_PLAYING;
  sound->SetGroupVolume(SOUNDGROUP_FX, 0, 0);
  EXPECT_FALSE(sound->IsGroupAudible(SOUNDGROUP_FX));
  // Reading the change mark also clears it, so a caller sees each change once.
  EXPECT_TRUE(sound->TakeVolumesChanged());
  EXPECT_FALSE(sound->TakeVolumesChanged());
  sound->SetGroupVolume(SOUNDGROUP_FX, 50, 0);
  // Only the step from silent to audible restarts objects, and only those of the group concerned;
  // the speech object keeps its state.
  EXPECT_EQ(Record(fx)->state, SOUNDSTATE_TOSTART);
  EXPECT_EQ(Record(speech)->state, SOUNDSTATE_PLAYING);

  Record(fx)->state = SOUNDSTATE_PLAYING;
  sound->SetGroupVolume(SOUNDGROUP_FX, 0, 0);
  // The same step from 0 to 50 during a pause leaves the object as it was.
  sound->Pause(true);
  sound->SetGroupVolume(SOUNDGROUP_FX, 50, 0);
  EXPECT_EQ(Record(fx)->state, SOUNDSTATE_PLAYING);
  sound->Pause(false);
}

TEST_F(SoundObjectTest, AGroupCheckMutesOrQueuesByTheGroupsVolume) {
  u32 muted = Play();
  u32 queued = Play();
  // Both records are put into the state that contradicts their group's volume: muted in the
  // audible FX group, queued in the silent speech group. One pass corrects both.
  Record(muted)->state = SOUNDSTATE_MUTED;
  sound->SetGroupVolume(SOUNDGROUP_SPEECH, 0, 0);
  Record(queued)->group = SOUNDGROUP_SPEECH;
  Frame(0.01f);
  EXPECT_EQ(Record(muted)->state, SOUNDSTATE_QUEUED);
  EXPECT_EQ(Record(queued)->state, SOUNDSTATE_MUTED);
  EXPECT_TRUE(Stopped(queued));
  // The check is a request that the pass uses up, so the flag is gone afterwards.
  EXPECT_FALSE(Record(muted)->flags & SOUNDFLAG_GROUPCHECK);
}

TEST_F(SoundObjectTest, TheModulesFrameEndsSoundsAndMutesSilentGroups) {
  sound->SetListener(Ref(AddGeom("Ears")));
  u32 ended = Play();
  u32 looping = Play(hum);
  // Moves the clock 1024 ticks, one second, and gives the real frame the same length. That is past
  // the 0.5 s of the shot, while the looping sound goes on.
  SetClock(clock + 1024);
  system->SetRealFrameDuration(1.0f);
  sound->Update();
  EXPECT_EQ(Record(ended), nullptr) << "ended and freed";
  EXPECT_TRUE(sound->GetFrameStops()->Contains(ended));
  ASSERT_NE(Record(looping), nullptr);
  EXPECT_EQ(Record(looping)->state, SOUNDSTATE_QUEUED);

  sound->SetGroupVolume(SOUNDGROUP_FX, 0, 0);
  sound->Update();
  EXPECT_EQ(Record(looping)->state, SOUNDSTATE_MUTED);
  EXPECT_TRUE(sound->GetFrameStops()->Contains(looping));
  sound->Update();
  // The group is still silent, but the object was already muted by the previous update, so its
  // stop is not sent again.
  EXPECT_FALSE(sound->GetFrameStops()->Contains(looping)) << "once per change";
}

TEST_F(SoundObjectTest, AGroupFadeOutFadesTheObjectsOfItsFrameAndStopsLaterOnesAtOnce) {
  u32 music = sound->CreateSoundObject(looped, SOUNDTYPE_MUSIC);
  Record(music)->group = SOUNDGROUP_MUSIC;
  Record(music)->volume = 80.0f;
  u32 fx = Play(hum);
  system->SetEngineTime(4096);
  // Groups are passed as a bit mask; music is group 1, hence the value 2 read back below. The rate
  // follows from volume and duration: 80 / 2.0 = 40 per second.
  sound->FadeOutGroups(1 << SOUNDGROUP_MUSIC, 2.0f);
  EXPECT_EQ(sound->GetFadeGroups(), 2);
  sound->UpdateGroupFadeOut(&stops);
  ASSERT_NE(Record(music), nullptr);
  EXPECT_TRUE(Record(music)->fading);
  EXPECT_FLOAT_EQ(Record(music)->fadeRate, 40.0f);
  EXPECT_EQ(Record(music)->fadeStart, 4.0f);
  EXPECT_FALSE(Record(fx)->fading);

  u32 later = sound->CreateSoundObject(looped, SOUNDTYPE_MUSIC);
  Record(later)->group = SOUNDGROUP_MUSIC;
  // One tick later counts as another frame. The music made after the fade began is therefore
  // stopped and freed at once instead of fading from full volume.
  SetClock(clock + 1);
  stops.Clear();
  sound->UpdateGroupFadeOut(&stops);
  EXPECT_EQ(Record(later), nullptr);
  EXPECT_TRUE(stops.Contains(later));
  EXPECT_NE(Record(fx), nullptr);
}

// The pause ---------------------------------------------------------------------------------------

TEST_F(SoundObjectTest, ResumingAfterTwoSecondsDelaysPausedObjectsByTwoSeconds) {
  u32 delayed = Play();
  u32 prompt = Play();
  Record(delayed)->startDelay = 0.5f;
  SetClock(10 * 1024);
  sound->Pause(true);
  // A second pause must not restart the count; the pause time below is still the whole 12 * 1024 -
  // 10 * 1024 = 2048 ticks.
  sound->Pause(true);
  EXPECT_TRUE(Record(delayed)->flags & SOUNDFLAG_PAUSED);
  // A sound started in the tick the pause began is held with them.
  u32 started = Play();
  EXPECT_TRUE(Record(started)->flags & SOUNDFLAG_PAUSED);
  SetClock(12 * 1024);
  sound->Pause(false);
  EXPECT_EQ(sound->GetPauseTime(), 2048);
  // The pause is added to a delay that was still pending, 0.5 + 2.0 = 2.5 s. The sound without a
  // delay keeps 0.
  EXPECT_FLOAT_EQ(Record(delayed)->startDelay, 2.5f);
  EXPECT_EQ(Record(prompt)->startDelay, 0.0f);
  EXPECT_FALSE(Record(delayed)->flags & SOUNDFLAG_PAUSED);
  EXPECT_FALSE(Record(started)->flags & SOUNDFLAG_PAUSED);
}

// Notify lists ------------------------------------------------------------------------------------

TEST_F(SoundObjectTest, ANotifyLinkGoesRightAfterTheFirst) {
  // List 0 means none yet, so this call makes one and returns its number. Later links go in behind
  // the first, which keeps that number valid for whoever holds it: a, then a b, then a c b.
  u32 list = sound->AddNotifyLink(0, 'a');
  EXPECT_EQ(sound->AddNotifyLink(list, 'b'), list);
  EXPECT_EQ(sound->AddNotifyLink(list, 'c'), list);
  u32 values[4];
  ZSoundLinkPool& links = sound->GetLinkPool();
  ASSERT_EQ(links.GetValues(list, values, 4), 3);
  EXPECT_EQ(std::string({char(values[0]), char(values[1]), char(values[2])}), "acb");
  u32 copy = sound->CopyNotifyList(list);
  ASSERT_EQ(links.GetValues(copy, values, 4), 3);
  EXPECT_EQ(std::string({char(values[0]), char(values[1]), char(values[2])}), "acb");
  // Two lists of three links each: the copy has links of its own, so both lists have to be freed.
  EXPECT_EQ(links.GetUsedCount(), 6);
  sound->FreeNotifyList(list);
  sound->FreeNotifyList(copy);
  EXPECT_EQ(links.GetUsedCount(), 0);
  // Numbers that name no list read as empty.
  EXPECT_EQ(links.Count(ZSoundLinkPool::ListEnd), 0);
  EXPECT_EQ(links.Count(4000), 0);
  sound->FreeNotifyList(4000);
}

TEST_F(SoundObjectTest, AFullLinkPoolRefusesTheLinkWithALogLine) {
  u32 list = 0;
  // Puts every link of the pool into one list, so the refusals below cannot be due to anything but
  // the lack of free links.
  for (int i = 0; i < ZSoundLinkPool::Capacity; ++i) list = sound->AddNotifyLink(list, u32(i));
  ZSoundLinkPool& links = sound->GetLinkPool();
  EXPECT_EQ(links.GetFreeCount(), 0);
  log.Clear();
  // A refused link returns the list it was given, so a caller that stores the result does not lose
  // its list. For a new list that value is 0.
  EXPECT_EQ(sound->AddNotifyLink(list, 99999), list);
  EXPECT_EQ(sound->AddNotifyLink(0, 99999), 0u);
  EXPECT_TRUE(log.Contains("ERROR: ZSoundLinkPool - all 2047 notify links are in use, link refused"));
  EXPECT_EQ(links.Count(list), 2047);
  EXPECT_FALSE(links.Contains(list, 99999));
  sound->FreeNotifyList(list);
  EXPECT_EQ(links.GetFreeCount(), 2047);
}

TEST_F(SoundObjectTest, TheRoomTestFollowsTheAudibleOrTheExcludedRooms) {
  ZSoundObject* record = Record(Play());
  // With no room lists the sound is heard in any room.
  EXPECT_TRUE(sound->RoomTest(*record, 7));
  // Slot B excludes rooms: 7 is refused while others still pass.
  SetSoundSlotB(record, 7);
  EXPECT_FALSE(sound->RoomTest(*record, 7));
  EXPECT_TRUE(sound->RoomTest(*record, 8));
  // Slot A names the audible rooms and takes precedence: room 9 is now refused although it is not
  // excluded.
  SetSoundSlotA(record, 8);
  EXPECT_TRUE(sound->RoomTest(*record, 8));
  EXPECT_FALSE(sound->RoomTest(*record, 9));
  EXPECT_TRUE(record->flags & SOUNDFLAG_ROOMS);
}

TEST_F(SoundObjectTest, ACopiedRecordHasListsOfItsOwn) {
  ZSoundObject* record = Record(Play());
  SetSoundSlotA(record, 1);
  SetSoundSlotA(record, 2);
  SetSoundSlotC(record, 3);
  record->minDistance = 321;
  // Source and target get different values, so the 0 expected after the copy shows that this field
  // is cleared and neither copied nor kept.
  record->lastWord = 5;
  ZSoundObject* copy = Record(Play());
  copy->lastWord = 9;
  CopySoundSettings(copy, record);
  EXPECT_EQ(copy->minDistance, 321.0f);
  EXPECT_EQ(copy->lastWord, 0u);
  EXPECT_NE(copy->audibleRooms, record->audibleRooms);
  ZSoundLinkPool& links = sound->GetLinkPool();
  EXPECT_EQ(links.Count(copy->audibleRooms), 2);
  EXPECT_EQ(links.Count(copy->stopNotify), 1);
  // Releases the original's lists. If the copy shared their links, its count would change here.
  StopSoundSource(record);
  EXPECT_EQ(links.Count(copy->audibleRooms), 2) << "the copy's lists outlive the original's";
}

// Replies of the synth -----------------------------------------------------------------------------

TEST_F(SoundObjectTest, RepliesMoveTheTimeLeftAndEndOneShotSounds) {
  u32 id = Play();
  ZSoundObject* record = Record(id);
  record->startDelay = 0.25f;
  // 512 ticks are half a second, which becomes the start latency.
  SetClock(clock + 512);
  sound->OnSourceStarted(id);
  EXPECT_FLOAT_EQ(record->startLatency, 0.5f);
  // The latency is added and the start delay and 2 s are taken off: 0.5 + 0.5 - 0.25 - 2.0 =
  // -1.25. The pending stream then gives the 2 s back, leaving 0.75.
  EXPECT_FLOAT_EQ(record->timeLeft, 0.5f + 0.5f - 0.25f - 2.0f);
  sound->OnStreamPending(id);
  EXPECT_FLOAT_EQ(record->timeLeft, 0.75f);
  sound->OnSourceStopped(id);
  EXPECT_EQ(record->state, SOUNDSTATE_ENDED);

  // Loops, music and muted sounds are not ended by the synth; stale ids are skipped.
  u32 loop = Play(hum);
  u32 music = Play();
  Record(music)->group = SOUNDGROUP_MUSIC;
  u32 muted = Play();
  Record(muted)->state = SOUNDSTATE_MUTED;
  for (u32 kept : {loop, music, muted}) {
    s32 state = Record(kept)->state;
    sound->OnSourceStopped(kept);
    EXPECT_EQ(Record(kept)->state, state);
  }
  // These calls have no expectation: the record is gone, and the replies must return without using
  // it.
  sound->FreeSoundObjectById(id);
  sound->OnSourceStarted(id);
  sound->OnSourceStopped(id);
  sound->OnStreamPending(id);
}

}  // namespace
