// Sound sources: the record at creation and from the properties, registration and starting, the
// messages, ranges and bounds, copies, save data and the record's return to the sound module.
#include "engine/geomsbase/zsndobj.h"

#include <gtest/gtest.h>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tools/scenewriter/soundbankwriter.h"

namespace {

using Seen = std::vector<std::string>;

// A sound module with a bank of one sound that records what the sources ask of it; starting can be
// made to fail.
class SourceSound : public ZDllSoundWintel {
 public:
  // Both sounds play the same wave and differ in bank volume, 100 against 80, which lets the
  // volume test tell the bank's share from the source's. The scene is pushed before the bank data
  // is set.
  SourceSound() {
    SoundBankWriter bank;
    wave = bank.AddWave("HumWave", 0x101, 2.0f);
    sound = bank.AddSound("Hum", wave, 1.0f, 100.0f, 1);
    quieter = bank.AddSound("Murmur", wave, 1.0f, 80.0f, 1);
    PushScene("sources");
    s32 size = 0;
    u8* block = bank.Block(&size);
    SetBankData(block, size);
  }
  // The call is recorded before the outcome is known, so failed starts show up in calls too. With
  // starts false the real module is not reached and nothing is queued.
  bool AddNewPlayBuffer(u32 soundId) override {
    calls.push_back("start " + std::to_string(soundId));
    return starts && ZDllSoundWintel::AddNewPlayBuffer(soundId);
  }
  void StopSoundObject(u32 soundId) override {
    calls.push_back("stop " + std::to_string(soundId));
    ZDllSoundWintel::StopSoundObject(soundId);
  }
  void FreeSoundObject(ZSoundObject* record) override {
    calls.push_back("free");
    ZDllSoundWintel::FreeSoundObject(record);
  }
  Seen calls;
  bool starts = true;
  u32 sound = 0;
  u32 quieter = 0;  // a sound of bank volume 80
  u32 wave = 0;
};

// Installs the recording module for the length of a test and keeps the created sources by
// reference, not by pointer. Several tests delete a source, or have it delete itself, and a
// reference can still be looked up afterwards, where a pointer would dangle.
class SoundSourceTest : public GeomTest {
 protected:
  SoundSourceTest() { system->InstallSound(&sound); }
  // The order matters. Deleting a source hands its record to the module, so the sources go first
  // and the module is uninstalled after them. Both must happen in this body, because the sound
  // member is destroyed before the base class destructor runs.
  ~SoundSourceTest() override {
    // Sources give their records back while the module is there.
    for (u32 ref : sources)
      if (ZGEOM* geom = ZGEOM::GeomOf(ref)) delete geom;
    system->InstallSound(nullptr);
  }
  ZSNDOBJ* AddSource(const char* name = "source", ZGEOM* parent = nullptr) {
    auto* source = static_cast<ZSNDOBJ*>(Add(name, "ZSNDOBJ", parent));
    sources.push_back(Ref(source));
    // Gives the record a sound directly, so a test can call PreInit without reading properties
    // first. There is no record to fill when no module is installed.
    if (ZSoundObject* record = source->GetRecord()) record->sound = sound.sound;
    return source;
  }
  // The source's section: Type, Sound, the cone and filter values, then the optional entries.
  void WriteSource(Properties& block, s32 type, float coneVolume, bool withOptional, float volume = 100,
                   float minDistance = 1) {
    // The entries carry no names, so their order is the format and must match what ReadProperties
    // expects. The four floats are the inner and outer cone angles, the cone's outside volume and
    // the low-pass cut-off.
    block.WriteLong(type);
    block.WriteSndRef(s32(sound.sound));
    for (float value : {90.0f, 180.0f, coneVolume, 5000.0f}) block.WriteFloat(value);
    if (withOptional) {
      block.WriteLong(1);  // AutoAttach
      block.WriteLong(1);  // Loop
      block.WriteFloat(volume);
      block.WriteFloat(minDistance);
      block.WriteLong(3);  // SourceGroup
      block.WriteLong(0);  // Delete
      // This last entry ends up in the record's autoFadeTime.
      block.WriteFloat(2.5f);
    }
    block.WriteGroup();
  }

  SourceSound sound;
  std::vector<u32> sources;
};

TEST_F(SoundSourceTest, ANewSourceHasTheCreationRecord) {
  ZSNDOBJ* source = AddSource();
  ZSoundObject* record = source->GetRecord();
  ASSERT_NE(record, nullptr);
  // The record refers to its source by reference value, not by pointer.
  EXPECT_EQ(record->owner, Ref(source));
  EXPECT_EQ(record->state, SOUNDSTATE_IDLE);
  EXPECT_EQ(record->type, SOUNDTYPE_3D);
  EXPECT_EQ(record->priorityClass, 2);
  EXPECT_EQ(record->flags, 0x86u);
  EXPECT_EQ(record->coneInside, 360.0f);
  EXPECT_EQ(record->coneOutside, 360.0f);
  EXPECT_EQ(record->coneOutsideVolume, 0.0f);
  EXPECT_EQ(record->volumeFactor, 1.0f);
  EXPECT_EQ(record->minDistance, 10000.0f);
  EXPECT_EQ(record->maxDistance, 12800.0f);
  EXPECT_EQ(record->volume, 1.0f);
  EXPECT_EQ(record->distanceScale, 1.0f);
  // The handle stays 0 until PreInit registers the source, although the record already exists.
  EXPECT_EQ(source->GetHandle(), 0u);
  EXPECT_FALSE(source->IsPlaying());
  for (const char* message : {"DeleteSound", "ActivateSound", "DeactivateSound"})
    EXPECT_NE(database->RegisterMessageName(message, 0, ZSRC), 0) << message;
  EXPECT_EQ(source->GetCollisionKey(), -1);
  EXPECT_TRUE(source->IsExcludedFromBounds());
}

TEST_F(SoundSourceTest, PropertiesFillTheRecord) {
  struct Case {
    s32 type;
    float coneVolume;
    bool withOptional;
    float volume;
    s32 sourceType;
    float storedConeVolume;
    float minDistance;
    float maxDistance;
  };
  // Stored types are the block's plus one, so 0 becomes 1 and 9 becomes 10. The cone volume is
  // kept as a reduction: 6 and -6 both end as -6. At volume 100 a minimum distance of 1 becomes 1
  // * 100 = 100 units and the maximum 100 * 128 = 12800; at volume 0 the range collapses to 1 and
  // 2.
  const Case cases[] = {
      {0, 6, true, 100, 1, -6, 100, 12800},
      {9, -6, true, 0, 10, -6, 1, 2},
      // An older scene without the optional entries keeps the creation values.
      {2, 0, false, 0, 3, 0, 10000, 12800},
  };
  for (const Case& c : cases) {
    Properties properties;
    WriteSource(properties, c.type, c.coneVolume, c.withOptional, c.volume);
    DBLK block = properties.Read();
    ZSNDOBJ* source = AddSource();
    source->ReadProperties(&block);
    ZSoundObject* record = source->GetRecord();
    EXPECT_EQ(record->type, c.sourceType) << c.type;
    EXPECT_EQ(record->sound, sound.sound);
    EXPECT_EQ(record->coneInside, 90.0f);
    EXPECT_EQ(record->coneOutside, 180.0f);
    EXPECT_EQ(record->coneOutsideVolume, c.storedConeVolume) << c.type;
    EXPECT_EQ(record->coneExtra, 5000.0f) << "the low-pass cut-off";
    EXPECT_EQ(record->minDistance, c.minDistance) << c.type;
    EXPECT_EQ(record->maxDistance, c.maxDistance) << c.type;
    // Reading the optional entries takes bit 0x02 away from the creation flags and adds 0x08: 0x86
    // becomes 0x8C.
    EXPECT_EQ(record->flags, c.withOptional ? 0x8Cu : 0x86u) << c.type;
    EXPECT_EQ(record->group, c.withOptional ? 3 : 0);
    EXPECT_EQ(record->autoFadeTime, c.withOptional ? 2.5f : 0.0f);
    // The reader must have consumed the whole section, with or without the optional entries.
    EXPECT_EQ(block.GetType(), DBLK_END);
  }
}

// A source at Volume 50 plays a sound of bank volume 80 at 40, and a bare wave at 50; starting it
// again does not scale it twice.
TEST_F(SoundSourceTest, ASourcesVolumeScalesWhatItPlays) {
  // The source's volume acts as a percentage of the bank volume: 80 * 50 / 100 = 40. A bare wave
  // has no bank volume and counts as 100, which gives 50.
  const struct {
    u32 played;
    float heard;
  } cases[] = {{sound.quieter, 40.0f}, {sound.wave, 50.0f}};
  for (const auto& c : cases) {
    Properties properties;
    WriteSource(properties, 0, 0, true, 50);
    DBLK block = properties.Read();
    ZSNDOBJ* source = AddSource();
    source->ReadProperties(&block);
    ZSoundObject* record = source->GetRecord();
    // Replaces the sound that ReadProperties took from the block, and has to come before PreInit
    // starts it.
    record->sound = c.played;
    source->PreInit();
    ASSERT_TRUE(source->IsPlaying()) << c.played;
    EXPECT_FLOAT_EQ(record->volume * record->volumeFactor, c.heard) << c.played;
    // Going inactive and active again restarts the sound. A factor applied to the already scaled
    // value would give 20 instead of 40 here.
    source->OnActiveChanged(false);
    source->OnActiveChanged(true);
    EXPECT_FLOAT_EQ(record->volume * record->volumeFactor, c.heard) << c.played;
  }
}

TEST_F(SoundSourceTest, UnknownSourceTypesAreRefused) {
  ScopedFatalHook fatal;
  // The block's types run from 0 to 9, so these are the nearest values outside either end.
  for (s32 type : {10, -1}) {
    SCOPED_TRACE(type);
    Properties properties;
    WriteSource(properties, type, 0, true);
    DBLK block = properties.Read();
    ZSNDOBJ* source = AddSource();
    log.Clear();
    EXPECT_CHECK_FAILS(source->ReadProperties(&block), "a known source type");
    EXPECT_TRUE(log.Contains("ZSNDOBJ: Got unknown source type"));
    // The refused value never reaches the record, which keeps its creation type.
    EXPECT_EQ(source->GetRecord()->type, SOUNDTYPE_3D);
  }
}

TEST_F(SoundSourceTest, PreInitRegistersAndStartsTheSource) {
  ZGROUP* group = AddGroup("group");
  ZSNDOBJ* source = AddSource("source", group);
  // Each row of the matrix is different, so the direction check below shows that the first row,
  // {0, 1, 0}, is the one the sound faces along.
  source->SetMatPos(ZMat3{{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}, {1, 2, 3});
  system->SetClockTime(5000);
  // The display switch is on before PreInit, which is where the source picks up its debug drawing
  // flag.
  database->SetSoundDisplay(true);
  source->PreInit();
  u32 handle = source->GetHandle();
  ASSERT_NE(handle, 0u);
  ZSoundObject* record = source->GetRecord();
  EXPECT_EQ(handle, record->id);
  EXPECT_EQ(database->GetSoundObject(handle), record);
  EXPECT_EQ(record->parent, Ref(group));
  EXPECT_EQ(record->startTime, 5000);
  EXPECT_EQ(record->requestedSound, sound.sound);
  // A started source is queued and on the playing list straight away; it counts as playing for
  // IsPlaying although its state is not yet SOUNDSTATE_PLAYING.
  EXPECT_EQ(record->state, SOUNDSTATE_QUEUED);
  EXPECT_TRUE(sound.GetPlayingList()->Contains(handle));
  EXPECT_EQ(record->position, (ZVec3{1, 2, 3}));
  EXPECT_EQ(record->direction, (ZVec3{0, 1, 0}));
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_TRUE(source->GetFlags() & GEOMDEBUG_DRAW);
  EXPECT_EQ(sound.calls, (Seen{"start " + std::to_string(handle)}));
}

TEST_F(SoundSourceTest, ASourceThatCannotStartGoesWhenItsDeleteFlagIsSet) {
  sound.starts = false;
  ZSNDOBJ* kept = AddSource("kept");
  // Overwrites the creation flags, which include the delete flag. Without that flag a failed start
  // only clears the record's flags and the source lives on.
  kept->GetRecord()->flags = SOUNDFLAG_LOOPING;
  kept->PreInit();
  EXPECT_EQ(kept->GetRecord()->flags, 0u);
  EXPECT_FALSE(kept->IsPlaying());
  ZSNDOBJ* doomed = AddSource("doomed");
  // The reference is taken before PreInit because doomed still has the creation flags: the failed
  // start deletes it inside the call, and the pointer must not be used afterwards.
  u32 ref = Ref(doomed);
  doomed->PreInit();
  EXPECT_FALSE(Alive(ref));
  // Deleted by a message, it takes no further part in the message's delivery.
  for (bool posted : {false, true}) {
    ZSNDOBJ* target = AddSource("target");
    // The probe event would leave a trace in g_seen if delivery went on to the target's events
    // after the source had deleted itself.
    target->CreateEvent("ProbeInit", 0);
    u32 targetRef = Ref(target);
    u16 activate = database->RegisterMessageName("ActivateSound", 0, ZSRC);
    g_seen.clear();
    ZGEOM* sender = Add("sender");
    EXPECT_EQ(
        posted ? sender->PostMessageToRef(targetRef, activate, 0) : sender->SendMessage(target, activate, 0),
        0);
    EXPECT_FALSE(Alive(targetRef));
    EXPECT_EQ(g_seen, (Seen{}));
  }
  // An inactive source is not started at all.
  ZSNDOBJ* quiet = AddSource("quiet");
  quiet->Deactivate();
  // Cleared after Deactivate, so that the empty list below speaks for PreInit alone.
  sound.calls.clear();
  quiet->PreInit();
  EXPECT_EQ(sound.calls, (Seen{}));
}

TEST_F(SoundSourceTest, WithoutASoundModuleTheSourceDeletesItself) {
  system->InstallSound(nullptr);
  ZSNDOBJ* source = AddSource();
  EXPECT_EQ(source->GetRecord(), nullptr);
  // Its debug box falls back to twice a metre.
  source->SetDebugDisplay(true);
  ASSERT_TRUE(source->GetBounds());
  EXPECT_EQ(source->GetNode()->GetBoundSize(), (ZVec3{200, 200, 200}));
  EXPECT_EQ(source->GetNode()->GetExtent(), 200.0f);
  // Taken first, because PreInit deletes the source when it has no record to register.
  u32 ref = Ref(source);
  source->PreInit();
  EXPECT_FALSE(Alive(ref));
  system->InstallSound(&sound);
}

TEST_F(SoundSourceTest, MessagesStartStopAndDeleteTheSource) {
  ZSNDOBJ* source = AddSource();
  source->PreInit();
  u32 handle = source->GetHandle();
  std::string h = std::to_string(handle);
  ZGEOM* sender = Add("sender");
  sound.calls.clear();
  sender->SendMessage(source, database->RegisterMessageName("DeactivateSound", 0, ZSRC), 0);
  EXPECT_FALSE(source->IsPlaying());
  log.Clear();
  // Stopping a source that is not playing logs a warning but still passes the stop to the module,
  // hence the two stops in the list below.
  source->Stop();
  EXPECT_TRUE(log.Contains("WARNING: ZSNDOBJ::Stop() called on nonplaying object (source)"));
  sender->SendMessage(source, database->RegisterMessageName("ActivateSound", 0, ZSRC), 0);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(sound.calls, (Seen{"stop " + h, "stop " + h, "start " + h}));

  // A playing sound fades out at half its volume a second; any other is removed.
  ZSoundObject* record = source->GetRecord();
  u16 deleteSound = database->RegisterMessageName("DeleteSound", 0, ZSRC);
  // The state is set by hand to reach the fading branch, since starting a source only queues it.
  record->state = SOUNDSTATE_PLAYING;
  record->volume = 0.8f;
  // Engine time runs at 1024 ticks a second, so 2048 becomes a fade start of 2.0. The rate is half
  // the current volume, 0.8 * 0.5 = 0.4 a second, and the fade takes two seconds whatever the
  // volume.
  system->SetEngineTime(2048);
  sender->SendMessage(source, deleteSound, 0);
  EXPECT_TRUE(record->fading);
  EXPECT_EQ(record->fadeStart, 2.0f);
  EXPECT_EQ(record->fadeVolume, 0.8f);
  EXPECT_EQ(record->fadeRate, 0.4f);
  // Off the playing list, the record waits for the next object pass, which lets it and the source go.
  sound.calls.clear();
  record->state = SOUNDSTATE_IDLE;
  sender->SendMessage(source, database->RegisterMessageName("DeactivateSound", 0, ZSRC), 0);
  sender->SendMessage(source, deleteSound, 0);
  EXPECT_EQ(record->state, SOUNDSTATE_STOPPENDING);
  EXPECT_EQ(sound.calls, (Seen{"stop " + h, "stop " + h}));
  // Deletion is deferred to the pass below, which frees both the source and its record. From then
  // on only the reference and the handle may be used, not the two pointers.
  u32 sourceRef = Ref(source);
  REFTAB stopList(8, 0);
  sound.UpdatePlayingObjects(sound.GetPlayingList(), &stopList);
  EXPECT_TRUE(stopList.Contains(handle));
  EXPECT_EQ(ZGEOM::GeomOf(sourceRef), nullptr);
  EXPECT_EQ(sound.GetSoundObject(handle), nullptr);
}

TEST_F(SoundSourceTest, RangesAndBounds) {
  ZSNDOBJ* source = AddSource();
  ZSoundObject* record = source->GetRecord();
  record->volume = 100;
  // A range of 2 at volume 100 gives 2 * 100 = 200 units, and the maximum is 128 times that,
  // 25600. At volume 0 the range is ignored and the distances are 1 and 2.
  source->SetRange(2);
  EXPECT_EQ(record->minDistance, 200.0f);
  EXPECT_EQ(record->maxDistance, 25600.0f);
  record->volume = 0;
  source->SetRange(2);
  EXPECT_EQ(record->minDistance, 1.0f);
  EXPECT_EQ(record->maxDistance, 2.0f);

  ZBaseGeom* node = source->GetNode();
  // Without the debug display the source has no extent; switching the display on is what gives it
  // a box.
  source->GetBounds();
  EXPECT_EQ(node->GetExtent(), 0.0f);
  source->SetDebugDisplay(true);
  source->GetBounds();
  EXPECT_EQ(node->GetBoundSize(), (ZVec3{2, 2, 2}));
  EXPECT_EQ(node->GetExtent(), 2.0f);
  source->SetBoundsSize(7);
  EXPECT_EQ(node->GetBoundSize(), (ZVec3{7, 7, 7}));
  EXPECT_EQ(node->GetBoundCenter(), (ZVec3{0, 0, 0}));
  EXPECT_EQ(node->GetExtent(), 7.0f);

  // The pitch change is the step from the previous time value, 5 - 3 = 2, and is replaced on each
  // call, not summed.
  source->SetTimeValue(3);
  source->SetTimeValue(5);
  EXPECT_EQ(record->pitchChange, 2);
  EXPECT_EQ(source->GetTimeValue(), 5.0f);
}

TEST_F(SoundSourceTest, CopiesSaveDataAndTheDump) {
  ZSNDOBJ* source = AddSource();
  source->PreInit();
  ZSoundObject* record = source->GetRecord();
  record->minDistance = 321;
  // A copied list head would leave two records sharing one chain, and freeing either would break
  // the other. The copy must therefore have a different head with the same single link.
  record->stopNotify = sound.AddNotifyLink(0, 9);
  ZSNDOBJ* copy = AddSource("copy");
  copy->CopyFrom(source);
  EXPECT_TRUE(copy->IsPlaying());
  EXPECT_EQ(copy->GetRecord()->minDistance, 321.0f);
  // Each record has notify lists of its own.
  EXPECT_NE(copy->GetRecord()->stopNotify, record->stopNotify);
  EXPECT_EQ(sound.GetLinkPool().Count(copy->GetRecord()->stopNotify), 1);

  ZSNDOBJ* restored = AddSource("restored");
  ASSERT_TRUE(SaveAndLoad(source, restored));
  EXPECT_EQ(restored->GetHandle(), source->GetHandle());
  EXPECT_TRUE(restored->IsPlaying());
  // With the module's state untouched, the loaded source finds the very same record through the
  // saved handle instead of keeping its own.
  EXPECT_EQ(restored->GetRecord(), record);

  source->SetPos({1, 2, 3});
  log.Clear();
  source->DebugDump(1, 0);
  EXPECT_TRUE(log.Contains("ZSNDOBJ::source [ 1.000000, 2.000000, 3.000000] (nosounddll)")) << log.text();
}

TEST_F(SoundSourceTest, ASourceFindsItsRecordByIdAfterTheSoundStateIsLoaded) {
  // Uses up the first two records so that the source's id differs from the one a fresh pool hands
  // out. Otherwise the restored source could match by accident.
  for (int i = 0; i < 2; ++i) sound.AllocateSoundObject();
  ZSNDOBJ* source = AddSource();
  source->PreInit();
  u32 handle = source->GetHandle();
  source->GetRecord()->minDistance = 321;
  ZSaveGame writer;
  ASSERT_TRUE(sound.SaveState(&writer));
  // The module's state and the source go into separate buffers, so the events buffer has to be
  // selected before the source is saved.
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(source->Save(&writer));

  // A new scene: its pool starts empty.
  sound.PushScene("sources");
  ZSNDOBJ* restored = AddSource("restored");
  ASSERT_NE(restored->GetRecord()->id, handle);
  ZLoadGame reader;
  for (int type : {SAVEBUFFER_SOUNDDLL, SAVEBUFFER_EVENTSDATA})
    reader.SetBuffer(type, writer.GetBuffer(type));
  // The sound state must be loaded before the source, because the source looks its record up by id
  // and would find nothing in the empty pool.
  ASSERT_TRUE(sound.LoadState(&reader)) << log.text();
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(restored->Load(&reader));
  EXPECT_EQ(restored->GetHandle(), handle);
  ZSoundObject* record = restored->GetRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record, database->GetSoundObject(handle));
  EXPECT_EQ(record->minDistance, 321.0f);
  // The record comes back as it was saved, so its owner is still the first source's reference and
  // not the restored one's.
  EXPECT_EQ(record->owner, Ref(source));
}

TEST_F(SoundSourceTest, ADeletedSourceGivesItsRecordBackAndItsHandleUp) {
  ZSNDOBJ* source = AddSource();
  source->PreInit();
  u32 handle = source->GetHandle();
  ZSoundObject* record = source->GetRecord();
  // A link hung on the record shows that freeing the record also returns its notify lists: the
  // pool must end with no links in use.
  record->audibleRooms = sound.AddNotifyLink(0, 4);
  sound.calls.clear();
  delete source;
  EXPECT_EQ(database->GetSoundObject(handle), nullptr);
  EXPECT_EQ(sound.GetLinkPool().GetUsedCount(), 0);
  // The module is asked to free the record and gets no separate stop call, even though the source
  // was playing. The record pointer is dead from here on.
  EXPECT_EQ(sound.calls, (Seen{"free"}));
  // A source deleted before it was registered gives its record back too.
  ZSNDOBJ* early = AddSource("early");
  sound.calls.clear();
  delete early;
  EXPECT_EQ(sound.calls, (Seen{"free"}));
}

}  // namespace
