// Sound_If: a script plays a bank sound as background sound and follows its time left; the record
// changes the other methods make, stop notices, ids that no longer name a sound, and the interface
// without a sound module.
#include "engine/ScriptInterfaces/zscriptsoundinterface.h"

#include <algorithm>

#include "engine/ScriptInterfaces/scriptinterfacefactory.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zstdobj.h"
#include "tests/audio/soundscenetest.h"
#include "tests/scriptinterfaces/interfacetestsupport.h"

namespace {

using namespace ScriptOp;

// The values are the method indices that NativeCall passes and that Jukebox writes into its CALLN
// operands, so they must follow the order of the interface's own method table. They run from 0 to
// 7; TagErrorsAndUnknownIndicesRaise relies on 8 being the first index without a method.
enum SoundMethod : u16 {
  FindWave = 0,
  PlayAmbientSound = 1,
  StopSound = 2,
  GetTimeLeft = 3,
  SetVolume = 4,
  SetLooping = 5,
  NotifyOnStop = 6,
  SetSoundMode = 7,
};

// The stop notices it received, as sound ids.
std::vector<u32> g_stopNotices;

}  // namespace

// Put into a scene by class name, it turns stop messages into entries of g_stopNotices, so a test
// can read which sound ids were announced after the call that stopped them.
class StopListener : public ZSTDOBJ {
 public:
  StopListener(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  void* OnMessage(u32 message, uword data) override {
    // The record is checked before the message number: a message whose data is no stop notice ends
    // the condition here, and the sound module is not asked for its number. Either way the message
    // goes on to ZSTDOBJ.
    const ZSoundStopNotice* notice = ZMsgRecord<ZSoundStopNotice>::From(data);
    if (notice && message == static_cast<ZDllSound*>(EngineSoundModule())->GetStopMessageId())
      g_stopNotices.push_back(notice->soundId);
    return ZSTDOBJ::OnMessage(message, data);
  }
};

ZGEOM_CLASSINFO(StopListener, "ZSTDOBJ", 0x2F0B31, 0);

namespace {

// The order of the bases matters: InterfaceTest is built first, so system exists when the
// constructor hands it to TestSoundModule.
class SoundIfTest : public InterfaceTest, public TestSoundModule {
 protected:
  SoundIfTest() : TestSoundModule(system) {
    // The list is a global and outlives each fixture, so notices of an earlier test would
    // otherwise be counted in the next one.
    g_stopNotices.clear();
    bell = bank.AddWave("Bell", 0x100, 2.0f);
    horn = bank.AddWave("Horn", 0x100, 3.0f);
    // Tune plays the wave Horn, so its time left starts at the 3 seconds of that wave; the tests
    // below count down from there.
    tune = bank.AddSound("Tune", horn, 2.5f, 100.0f);
    SetBank(bank);
    // Create hands out a counted reference. The fixture owns it and gives it back in the
    // destructor.
    sounds = module->GetInterfaceFactory()->Create("Sound_If", 0);
  }
  ~SoundIfTest() override {
    if (sounds) sounds->Release();
  }

  // Pushes the arguments in the order listed and reads an integer result; methods that answer a
  // float need their own call, as in TimeLeft.
  s32 IntCall(SoundMethod index, std::initializer_list<s32> arguments) {
    NativeCall call("SoundMethod", index);
    for (s32 argument : arguments) call.Int(argument);
    return call.On(sounds).IntResult();
  }
  // For the methods whose effect is checked on the sound's record or in the notice list, not by a
  // result.
  void Call(SoundMethod index, std::initializer_list<s32> arguments) {
    NativeCall call("SoundMethod", index);
    for (s32 argument : arguments) call.Int(argument);
    call.On(sounds, 0);
  }
  float TimeLeft(s32 soundId) {
    NativeCall call("GetTimeLeft", GetTimeLeft);
    return call.Int(soundId).On(sounds).Result().GetFloat();
  }
  // The tune played as background sound at the volume; its id.
  s32 Play(s32 volume = 100) { return IntCall(PlayAmbientSound, {s32(tune), volume}); }

  SoundBankWriter bank;
  u32 bell, horn, tune;
  OpaqueType_t* sounds = nullptr;
};

// "Jukebox": notes the offset of the wave "Ho*", plays the tune at volume 80 and notes its id, then
// notes the tune's time left every frame.
TestScript Jukebox(u32 tune) {
  TestScript s("Jukebox");
  // This word of script data keeps the sound id across frames; the loop loads it again after each
  // YIELD.
  u32 id = s.DataWord();
  auto call = [&](const char* method, u16 index, u32 arguments) {
    // The operands follow the order CALLN reads them in: interface name, method name, method
    // index, then the word that carries the number of arguments. The caller must have pushed that
    // many values before.
    s.Op(CALLN).U16(s.String("Sound_If")).U16(s.String(method)).U16(index).S32(CallWord(1, arguments, true));
  };
  MainState(s);
  s.Op(PUSHS).U16(s.String("Ho*"));
  call("FindWave", FindWave, 1);
  NoteTop(s, 1);
  // Pushed in the order of the method's parameters, the sound first and the volume second, as Play
  // passes them.
  s.Op(PUSHI).S32(s32(tune)).Op(PUSHI).S32(80);
  call("PlayAmbientSound", PlayAmbientSound, 2);
  // The id is stored for the loop, then loaded again so that NoteTop finds it on top of the stack.
  s.Op(STOREI).U16(u16(id)).Op(LOADI).U16(u16(id));
  NoteTop(s, 1);
  PpoAssembler::Label loop = s.Here();
  // YIELD comes before the query, so the first time left is noted one frame after the two opening
  // notes. The test counts on this when it expects exactly two notes.
  s.Op(YIELD).Op(LOADI).U16(u16(id));
  call("GetTimeLeft", GetTimeLeft, 1);
  NoteTop(s, 1);
  s.Jmp(loop);
  return s;
}

TEST_F(SoundIfTest, AScriptPlaysABackgroundSoundAndFollowsItsTimeLeftUntilItEnds) {
  RunScript(Add("Jukebox"), Jukebox(tune));
  engine->Update();
  engine->Update();
  ASSERT_EQ(Seen().size(), 2u);
  EXPECT_EQ(Seen()[0], std::to_string(horn));
  // The script's own note is the source of the id, so the checks below look at the very record the
  // script plays.
  u32 id = u32(std::stoul(Seen()[1]));
  ZSoundObject* record = sound->GetSoundObject(id);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->type, SOUNDTYPE_MUSIC);
  EXPECT_EQ(record->group, SOUNDGROUP_MUSIC);
  EXPECT_TRUE(record->flags & SOUNDFLAG_GROUPCHECK);
  EXPECT_EQ(record->volume, 80.0f);
  EXPECT_EQ(record->priorityClass, 2);

  Frame(0.5f);
  engine->Update();
  // Half a second of the 3 second wave has passed: 3.0 - 0.5 = 2.5.
  EXPECT_EQ(Seen().back(), FloatNote(2.5f));
  // The tune ends and its record goes back to the pool: the kept id answers 0.
  Frame(3.0f);
  EXPECT_EQ(sound->GetSoundObject(id), nullptr);
  engine->Update();
  EXPECT_EQ(Seen().back(), FloatNote(0.0f));
  EXPECT_EQ(FatalCalls(), 0);
}

// Names match in any case and the pattern may hold a wildcard. "*" fits both waves and gives Bell,
// the one added first; 0 stands for no match, so it can't be a wave's offset.
TEST_F(SoundIfTest, FindWaveAnswersTheBankOffsetOfTheFirstMatchOrZero) {
  auto find = [&](const char* pattern) {
    NativeCall call("FindWave", FindWave);
    return call.Text(pattern).On(sounds).IntResult();
  };
  EXPECT_EQ(find("bell"), s32(bell));
  EXPECT_EQ(find("*"), s32(bell));
  EXPECT_EQ(find("H*"), s32(horn));
  EXPECT_EQ(find("Tune"), 0) << "a sound is no wave";
  EXPECT_EQ(find("Gong"), 0);
}

TEST_F(SoundIfTest, VolumeLoopingAndModeChangeTheRecordOfTheId) {
  // Volume 0 still starts the sound and yields an id, so a script can start it silent and raise it
  // later.
  s32 id = Play(0);
  ASSERT_NE(id, 0);
  ZSoundObject* record = sound->GetSoundObject(u32(id));
  EXPECT_EQ(record->volume, 0.0f);
  Call(SetVolume, {id, 1});
  EXPECT_EQ(record->volume, 1.0f);
  // The looping argument is a truth value: 5 sets the flag and 0 clears it.
  Call(SetLooping, {id, 5});
  EXPECT_TRUE(record->flags & SOUNDFLAG_LOOPING);
  Call(SetLooping, {id, 0});
  EXPECT_FALSE(record->flags & SOUNDFLAG_LOOPING);
  EXPECT_TRUE(record->flags & SOUNDFLAG_GROUPCHECK) << "other flags stay";
  Call(SetSoundMode, {id, 3});
  EXPECT_EQ(record->priorityClass, 3);
  // No frame has run since Play, so the whole 3 seconds are left, whatever the setters changed in
  // the record.
  EXPECT_FLOAT_EQ(TimeLeft(id), 3.0f);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(SoundIfTest, StopSoundTellsTheGeomsAskedAndFreesTheRecord) {
  ZGEOM* listener = Add("Listener", {}, "StopListener");
  s32 id = Play();
  Call(NotifyOnStop, {id, s32(Ref(listener))});
  // A reference that names no geom is not taken.
  Call(NotifyOnStop, {id, 12345});
  // Both effects come within this call, before a frame runs: the listener has its notice and the
  // id no longer finds a record. The playing list follows later, after the next Frame.
  Call(StopSound, {id});
  EXPECT_EQ(g_stopNotices, std::vector<u32>{u32(id)});
  EXPECT_EQ(sound->GetSoundObject(u32(id)), nullptr);
  // The ended sound leaves the playing list with the next pass.
  Frame(0.1f);
  EXPECT_TRUE(stops.Contains(u32(id)));
  EXPECT_FALSE(sound->GetPlayingList()->Contains(u32(id)));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(SoundIfTest, IdsThatNameNoSoundChangeNothing) {
  s32 id = Play();
  Call(StopSound, {id});
  // A second sound starts after the first was stopped, so a stale id that still reached a record
  // of the pool would show up as a change in this one.
  s32 other = Play(50);
  ZSoundObject* record = sound->GetSoundObject(u32(other));
  ASSERT_NE(record, nullptr);
  // The three ids are one that has been freed, zero, and -1, which becomes the largest u32. The
  // values sent with them differ from those of the live record, so a setter that hit it would fail
  // the checks after the loop.
  for (s32 stale : {id, 0, -1}) {
    Call(SetVolume, {stale, 7});
    Call(SetLooping, {stale, 1});
    Call(SetSoundMode, {stale, 0});
    Call(NotifyOnStop, {stale, s32(Ref(root))});
    Call(StopSound, {stale});
    EXPECT_EQ(TimeLeft(stale), 0.0f);
  }
  EXPECT_EQ(record->volume, 50.0f);
  EXPECT_FALSE(record->flags & SOUNDFLAG_LOOPING);
  EXPECT_EQ(record->priorityClass, 2);
  EXPECT_EQ(record->stopNotify, 0u);
  EXPECT_EQ(IntCall(PlayAmbientSound, {0, 100}), 0) << "offset 0 names no sound";
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(SoundIfTest, WithoutASoundModuleNothingPlaysAndQueriesAnswerZero) {
  s32 id = Play();
  // Uninstalling takes the module away from the interface without ending its sounds: once it is
  // installed again, the record still has the volume 100 that Play gave it, which shows that
  // SetVolume and StopSound did nothing in between.
  system->InstallSound(nullptr);
  NativeCall find("FindWave", FindWave);
  EXPECT_EQ(find.Text("Bell").On(sounds).IntResult(), 0);
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(TimeLeft(id), 0.0f);
  Call(SetVolume, {id, 7});
  Call(StopSound, {id});
  system->InstallSound(sound);
  EXPECT_EQ(sound->GetSoundObject(u32(id))->volume, 100.0f);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(SoundIfTest, TagErrorsAndUnknownIndicesRaise) {
  NativeCall time("GetTimeLeft", GetTimeLeft);
  // A text where the sound id belongs raises one fatal call, and the result still reads as 0.
  time.Text("soon").On(sounds);
  EXPECT_TRUE(Logged("NO! WRONG TYPE"));
  EXPECT_EQ(time.Result().GetFloat(), 0.0f);
  EXPECT_EQ(FatalCalls(), 1);
  // Index 8 is one past SetSoundMode, and the call is refused by that index. The count goes to 2
  // because the wrong type above was the first.
  NativeCall("referenceCount", 8).On(sounds);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NO SUCH METHOD"));
  EXPECT_EQ(FatalCalls(), 2);
}

TEST_F(SoundIfTest, OneSharedInstanceRegisteredBeforeTheGeomInterface) {
  ScriptInterfaceFactory* factory = module->GetInterfaceFactory();
  OpaqueType_t* again = factory->Create("sound_if", 0);
  EXPECT_EQ(again, sounds);
  // One reference belongs to the fixture, the other to again, though the name was asked for in
  // another case.
  EXPECT_EQ(sounds->GetRefCount(), 2);
  again->Release();

  RunTimeTypeEntry_t* type = RunTimeTypeLibrary_t::GetInstance()->FindType("Sound_If");
  ASSERT_TRUE(type);
  EXPECT_EQ(type->GetInstancing(), u32(ScriptInterfaceGlobal));
  std::vector<std::string> order;
  for (const ScriptInterfaceType& row : EngineInterfaceTypes()) order.push_back(row.name);
  EXPECT_LT(std::find(order.begin(), order.end(), "Sound_If"),
            std::find(order.begin(), order.end(), "Geom_If"));

  // The last release ends the instance; the next request makes a fresh one with the same methods.
  sounds->Release();
  // Cleared at once, because the destructor releases whatever is left here and the instance has
  // just been ended.
  sounds = nullptr;
  EXPECT_EQ(ZScriptSoundInterface_t::GetInstance(), nullptr);
  // The method table goes with the instance, so the new instance below has to register all eight
  // again, without doubling them.
  EXPECT_EQ(ZScriptSoundInterface_t::Methods().GetCount(), 0u);
  sounds = factory->Create("Sound_If", 0);
  EXPECT_EQ(sounds->GetRefCount(), 1);
  EXPECT_EQ(ZScriptSoundInterface_t::Methods().GetCount(), 8u);
  EXPECT_NE(Play(), 0);
  EXPECT_EQ(FatalCalls(), 0);
}

}  // namespace
