// The per-frame pass and the command frame it writes: chains through the sound graph between two
// rooms joined by a door, the reverb morph near the door, priorities and the 65-start limit, the
// camera compensation, a busy frame and a frame filled to its capacity.
#include <algorithm>
#include <cstring>

#include "engine/audio/soundengine/zsoundgraph.h"
#include "engine/audio/synth/_wintel/zsynthhandover.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zgate.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/audio/soundgraphwriter.h"
#include "tests/audio/soundscenetest.h"

namespace {

// One record of a command frame. The data pointer starts at the record's type word and size counts
// those header bytes too. It points into the captured frame and is valid as long as that frame's
// bytes are.
struct FrameRecord {
  u32 type;
  u32 size;
  const u8* data;

  // Copies the bytes because a record in a byte buffer need not be aligned for T. T must be
  // trivially copyable, begin with the type and size words, and be no larger than the record.
  template <class T>
  T As() const {
    T out;
    memcpy(&out, data, sizeof out);
    return out;
  }
};

// The records of a captured frame, its end record left out.
std::vector<FrameRecord> Records(const std::vector<u8>& frame) {
  std::vector<FrameRecord> out;
  // The loop condition keeps the read of the two header words inside the frame. Since size
  // includes the header, adding it lands on the next record: a start of 192 bytes at 0 puts the
  // next header at 192.
  for (size_t at = 0; at + 8 <= frame.size();) {
    u32 type, size;
    memcpy(&type, &frame[at], 4);
    memcpy(&size, &frame[at + 4], 4);
    if (type == SYNTHCMD_END) break;
    out.push_back({type, size, &frame[at]});
    at += size;
  }
  return out;
}

// Keeps the frame's order, so a test can compare the sequence of commands and not just their
// presence.
std::vector<u32> Types(const std::vector<FrameRecord>& records) {
  std::vector<u32> types;
  for (const FrameRecord& record : records) types.push_back(record.type);
  return types;
}

// The result keeps the order of the frame, so index 0 is the first record of that type.
std::vector<FrameRecord> OfType(const std::vector<FrameRecord>& records, u32 type) {
  std::vector<FrameRecord> out;
  std::copy_if(records.begin(), records.end(), std::back_inserter(out),
               [type](const FrameRecord& record) { return record.type == type; });
  return out;
}

// Room A (the listener's, graph room 0) and room B (graph room 1) joined by a door at x = 100; the
// listener at the origin of room A, a speaker in room B. Sounds reach 12,800 units.
class SoundFrameTest : public SoundSceneTest {
 protected:
  // Builds the scene but installs neither bank nor graph. A test can therefore still add reverb
  // rooms or gates before it calls InstallGraph or SetBank.
  SoundFrameTest() {
    wave = bank.AddWave("Shot", 0x100, 10.0f);
    // The last argument, 100, is the minimum distance that the camera test later finds scaled in
    // the start command.
    shot = bank.AddSound("ShotSound", wave, 1.0f, 100.0f);
    roomA = static_cast<ZROOM*>(AddGeom("RoomA", "ZROOM"));
    roomB = static_cast<ZROOM*>(AddGeom("RoomB", "ZROOM"));
    door = static_cast<ZGATE*>(AddGeom("Door", "ZGATE", roomA));
    // A square of 100 by 100 units in the plane x = 100, centred on the x axis, so the listener at
    // the origin is 100 units from it.
    const ZVec3 corners[4] = {{100, -50, -50}, {100, 50, -50}, {100, 50, 50}, {100, -50, 50}};
    door->SetCorners(corners);
    ears = AddGeom("Ears", "ZGEOM", roomA);
    speaker = AddGeom("Speaker", "ZGEOM", roomB);
    sound->SetListener(Ref(ears));
    sound->Capture();
  }

  void InstallGraph(float openness) {
    SetBank(bank);
    GraphWriter graph;
    graph.exits = {openness};
    graph.gates = {Ref(door)};
    // A room entry is the number of its routes and the index of the first. The one route is stored
    // under room 0 and leads to room 1 through exit 0, so room 1 has none of its own.
    graph.rooms = {{1, 0}, {0, 0}};
    graph.routes = {GraphWriter::Route(0, 1, 0)};
    graph.names = {{"door", 0}, {"rooma", 0}, {"roomb", 1}};
    const std::vector<u8> block = graph.Block();
    auto* data = static_cast<u8*>(EngineAlloc(block.size()));
    memcpy(data, block.data(), block.size());
    sound->InstallSoundGraph(data, s32(block.size()));
    sound->InitSoundGraph();
  }

  // The default position is 200 units behind the door and 300 from the listener, well inside the
  // sound's reach.
  u32 Play(ZGEOM* where, const ZVec3& position = {300, 0, 0}) {
    return sound->CreatePositionalSoundObject(where, shot, nullptr, position);
  }
  // One engine frame of the module; the records of the frame it sent (none: empty).
  std::vector<FrameRecord> Run() {
    // The clock counts 1,024 units to the second, so 16 units and 16/1024 seconds are the same
    // step and must be changed together.
    SetClock(clock + 16);
    system->SetRealFrameDuration(16.0f / 1024.0f);
    // A busy frame sends nothing. Comparing the count before and after keeps Run from returning
    // the previous frame as if it were new.
    const size_t before = sound->frames.size();
    sound->Update();
    return sound->frames.size() > before ? Records(sound->frames.back()) : std::vector<FrameRecord>{};
  }

  SoundBankWriter bank;
  u32 wave, shot;
  ZROOM *roomA, *roomB;
  ZGATE* door;
  ZGEOM *ears, *speaker;
};

TEST_F(SoundFrameTest, ASoundBeyondAHalfOpenDoorIsOccludedObstructedAndStarted) {
  InstallGraph(0.5f);
  u32 id = Play(speaker);
  std::vector<FrameRecord> frame = Run();
  // The chains come before the start because the start refers to one by number. The first chain is
  // that of the listener's room, with the default reverb as the bank holds no rooms, and the
  // second carries the door's two filters.
  EXPECT_EQ(Types(frame),
            (std::vector<u32>{SYNTHCMD_STARTCHAINS, SYNTHCMD_CHAINBEGIN, SYNTHCMD_FILTERDEFAULTREVERB,
                              SYNTHCMD_CHAINEND, SYNTHCMD_CHAINBEGIN, SYNTHCMD_FILTEROCCL,
                              SYNTHCMD_FILTEROBSTRUCTION, SYNTHCMD_CHAINEND, SYNTHCMD_FILTERCHAINSEND,
                              SYNTHCMD_STARTSOUND3D, SYNTHCMD_UPDATELISTENER}));
  // The occlusion value is the door's openness, 0.5, passed through as it is.
  EXPECT_FLOAT_EQ(OfType(frame, SYNTHCMD_FILTEROCCL)[0].As<SynthCmdFilterValue>().value, 0.5f);
  EXPECT_FLOAT_EQ(OfType(frame, SYNTHCMD_FILTEROBSTRUCTION)[0].As<SynthCmdFilterValue>().value, 1.0f);
  const FrameRecord start = OfType(frame, SYNTHCMD_STARTSOUND3D)[0];
  EXPECT_EQ(start.size, 192u);
  const auto command = start.As<SynthCmdStartSound3D>();
  EXPECT_EQ(command.common.soundId, id);
  EXPECT_EQ(command.common.chain, 1);
  EXPECT_EQ(command.common.startRequest, 1u);
  EXPECT_EQ(command.common.voiceMode, u32(SYNTHVOICE_3D));
  EXPECT_EQ(command.common.waveHeader, 0x100u);
  EXPECT_FLOAT_EQ(command.position[0], 300.0f);
  EXPECT_EQ(OfType(frame, SYNTHCMD_UPDATELISTENER)[0].size, 68u);
  EXPECT_EQ(Record(id)->state, SOUNDSTATE_PLAYING);

  // A playing sound is sent with the same command type again, and startRequest 0 is what keeps it
  // from starting anew.
  EXPECT_EQ(OfType(Run(), SYNTHCMD_STARTSOUND3D)[0].As<SynthCmdStartSound3D>().common.startRequest, 0u)
      << "an update of the running voice";
}

TEST_F(SoundFrameTest, AClosedDoorLeavesOnlyItsOcclusionAndClosingItRemovesTheOldChain) {
  InstallGraph(0.5f);
  Play(speaker);
  Run();
  // The door closes after one frame has run, so the chain of the open route already exists and has
  // to be taken away.
  sound->AdjustExit(0, 0.0f);
  std::vector<FrameRecord> frame = Run();
  ASSERT_EQ(OfType(frame, SYNTHCMD_REMOVECHAINS).size(), 1u);
  const FrameRecord removal = OfType(frame, SYNTHCMD_REMOVECHAINS)[0];
  // The 16 bytes are the 8 of the header, a count of 1 and one chain number.
  ASSERT_EQ(removal.size, 16u);
  u32 removed[2];
  memcpy(removed, removal.data + 8, 8);
  EXPECT_EQ(removed[0], 1u);
  EXPECT_EQ(removed[1], 1u) << "the chain of the open route";
  EXPECT_EQ(OfType(frame, SYNTHCMD_FILTEROBSTRUCTION).size(), 0u);
  ASSERT_EQ(OfType(frame, SYNTHCMD_FILTEROCCL).size(), 1u);
  EXPECT_FLOAT_EQ(OfType(frame, SYNTHCMD_FILTEROCCL)[0].As<SynthCmdFilterValue>().value, 0.0f);
  // The listener's chain is written first, so index 1 is the sound's. Its flag of 1 marks a chain
  // begun in this frame, while the listener's chain carries on from the frame before.
  EXPECT_EQ(OfType(frame, SYNTHCMD_CHAINBEGIN)[1].As<SynthCmdChainBegin>().flag, 1u) << "a new chain";
  EXPECT_EQ(OfType(frame, SYNTHCMD_CHAINBEGIN)[0].As<SynthCmdChainBegin>().flag, 0u) << "the listener's";
}

TEST_F(SoundFrameTest, SoundsOfOneFarRoomShareAChainAndTheListenersRoomUsesChainZero) {
  InstallGraph(1.0f);
  // A chain belongs to the route and not to the sound, so the different positions 300 and 400
  // still lead to chain 1. The near sound needs no route, which makes two chains for three sounds.
  u32 far1 = Play(speaker), far2 = Play(speaker, {400, 0, 0}), near = Play(ears, {10, 0, 0});
  Run();
  EXPECT_EQ(sound->GetSoundGraph()->GetChainCount(), 2);
  EXPECT_EQ(Record(far1)->chains[0], 1);
  EXPECT_EQ(Record(far2)->chains[0], 1);
  EXPECT_EQ(Record(near)->chains[0], 0);
}

TEST_F(SoundFrameTest, TheListenerNearTheDoorHearsTheRoomBeyondMorphedIn) {
  float reverb[SoundBankWriter::ReverbWords] = {};
  // The reverb references must be in place before InstallGraph hands the bank over. Both rooms use
  // the same zero words, so the test checks which room is the target and how many filters are
  // sent, not how the reverb sounds.
  roomA->SetReverbReference(bank.AddRoom("Small", reverb));
  roomB->SetReverbReference(bank.AddRoom("Large", reverb));
  // The link from the door to a gate owned by room B is what leads the search from room A to the
  // room beyond.
  ZGATE* twin = static_cast<ZGATE*>(AddGeom("Twin", "ZGATE", roomB));
  door->AddLinkedGate(Ref(twin));
  roomA->AddGate(Ref(door));
  InstallGraph(1.0f);
  ZSoundGraph* graph = sound->GetSoundGraph();
  u32 target = 0;
  float ratio = 0.0f;
  ASSERT_TRUE(graph->FindListenerNode(roomA, {0, 0, 0}, &target, &ratio));
  EXPECT_EQ(target, roomB->GetReverbReference());
  EXPECT_FLOAT_EQ(ratio, 0.375f);
  // From x = -150 the door at x = 100 is 250 units away, too far for a morph, whereas 100 units
  // gave 0.375.
  EXPECT_FALSE(graph->FindListenerNode(roomA, {-150, 0, 0}, &target, &ratio)) << "250 units away";

  std::vector<FrameRecord> frame = Run();
  EXPECT_EQ(OfType(frame, SYNTHCMD_FILTERREVERB).size(), 1u) << "the morph, as one reverb";
  EXPECT_EQ(OfType(frame, SYNTHCMD_FILTERDEFAULTREVERB).size(), 0u);
}

// The limit itself counts as out of reach: at exactly 12,800 the sound gets a removal in place of
// a start and goes to waiting, from where it can be taken up again.
TEST_F(SoundFrameTest, ASoundAtItsMaximumDistanceIsNotHeard) {
  SetBank(bank);
  u32 id = Play(ears, {12800, 0, 0});
  ASSERT_FLOAT_EQ(Record(id)->maxDistance, 12800.0f);
  std::vector<FrameRecord> frame = Run();
  EXPECT_EQ(OfType(frame, SYNTHCMD_STARTSOUND3D).size(), 0u);
  EXPECT_EQ(OfType(frame, SYNTHCMD_REMOVESOUND).size(), 1u);
  EXPECT_EQ(Record(id)->state, SOUNDSTATE_WAITING);
}

TEST_F(SoundFrameTest, InCameraModeTheMinimumDistanceIsScaledByTheEarsDistance) {
  SetBank(bank);
  ZGEOM* player = AddGeom("Player", "ZGEOM", roomA);
  // The x gap alone is 300 + 100 = 400, so the -180 has to cancel the height of the ears above the
  // node.
  player->GetNode()->SetPos({-300, -180, 0});  // its ears 400 units from the source
  // This scene variable names the player, whose ears then count beside the camera. The camera is
  // 100 units from the source and the ears 400, which gives the scale 100 / 400 = 0.25 and a
  // minimum distance of 25.
  database->GetSceneCom()->SetIntTyped("VanguardGround", s32(Ref(player)), COMTYPE_GEOMREF);
  u32 id = Play(ears, {100, 0, 0});
  std::vector<FrameRecord> frame = Run();
  EXPECT_FLOAT_EQ(Record(id)->distanceScale, 0.25f);
  EXPECT_FLOAT_EQ(OfType(frame, SYNTHCMD_STARTSOUND3D)[0].As<SynthCmdStartSound3D>().minDistance,
                  100.0f * 0.25f);
}

TEST_F(SoundFrameTest, SeventySourcesGiveTheSixtyFiveLowestPrioritiesInAscendingOrder) {
  SetBank(bank);
  // The sources stand at 100, 110 and so on up to 790. Lower priority values go first and belong
  // to the farther ones, so 790 down to 150 are sent and 100 to 140 are left over.
  for (int i = 0; i < 70; ++i) Play(ears, {float(100 + 10 * i), 0, 0});
  std::vector<FrameRecord> starts = OfType(Run(), SYNTHCMD_STARTSOUND3D);
  ASSERT_EQ(starts.size(), 65u);
  for (size_t i = 1; i < starts.size(); ++i)
    EXPECT_LE(starts[i - 1].As<SynthCmdStartSound3D>().common.priority,
              starts[i].As<SynthCmdStartSound3D>().common.priority);
  // The farthest are the quietest: the five nearest wait.
  EXPECT_FLOAT_EQ(starts.back().As<SynthCmdStartSound3D>().position[0], 150.0f);
}

TEST_F(SoundFrameTest, ABusyFrameSendsItsRemovalWithTheNextFrame) {
  SetBank(bank);
  u32 id = Play(ears, {100, 0, 0});
  Run();
  // Stands for a synth that has not yet taken the last frame. The stop is then kept in the
  // deferred list, and exactly one removal goes out once the frame is free.
  sound->frameFree = false;
  sound->StopSoundObject(id);
  EXPECT_TRUE(Run().empty());
  EXPECT_TRUE(sound->GetDeferredStopList()->Contains(id));
  sound->frameFree = true;
  std::vector<FrameRecord> removals = OfType(Run(), SYNTHCMD_REMOVESOUND);
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].As<SynthCmdRemoveSound>().soundId, id);
}

TEST_F(SoundFrameTest, AFullFrameNeverWritesPastItsBufferAndKeepsWhatDidNotFit) {
  SetBank(bank);
  constexpr u32 Capacity = 1024, Guard = 256;
  // The 256 guard bytes behind the capacity hold a known pattern, so a write past the end shows up
  // as a changed byte instead of damaging memory.
  std::vector<u8> buffer(Capacity + Guard, 0xab);
  sound->SetCmdFrame(buffer.data(), Capacity);
  std::vector<u32> ids;
  for (int i = 0; i < 100; ++i) ids.push_back(Play(ears, {float(100 + i), 0, 0}));
  Run();
  EXPECT_TRUE(std::all_of(buffer.begin() + Capacity, buffer.end(), [](u8 byte) { return byte == 0xab; }));
  const size_t started =
      std::count_if(ids.begin(), ids.end(), [&](u32 id) { return Record(id)->state == SOUNDSTATE_PLAYING; });
  // A start takes 192 bytes, so at most five fit into 1,024 (5 x 192 = 960). Sounds that found no
  // room must not be marked as playing.
  EXPECT_GT(started, 0u);
  EXPECT_LT(started, ids.size());
  for (u32 id : ids) sound->StopSoundObject(id);
  Run();
  EXPECT_FALSE(sound->GetDeferredStopList()->GetCount() == 0) << "removals that did not fit wait";
  EXPECT_TRUE(std::all_of(buffer.begin() + Capacity, buffer.end(), [](u8 byte) { return byte == 0xab; }));
  // The buffer is local to this test, so the module is given back its real frame before the vector
  // is destroyed.
  sound->SetCmdFrame(ZSynthHandOver::CmdFrameBuffer(), SynthCmdFrameSize);
}

TEST_F(SoundFrameTest, WithoutListenerOrCameraThePassTouchesNothing) {
  sound->SetListener(0);
  EXPECT_TRUE(log.Contains("WARNING: ZDllSound::SetListener - invalid geomref 0"));
  sound->PushScene("again");  // no listener, and no render window gives a camera
  SetBank(bank);
  u32 id = Play(ears);
  // The state is taken before the pass, since the test is about it staying unchanged and not about
  // a particular value.
  const s32 state = Record(id)->state;
  EXPECT_FALSE(sound->UpdateListenerAndSources());
  EXPECT_EQ(Record(id)->state, state);
}

TEST_F(SoundFrameTest, ExtraListenersHearThroughTheNearestPlayersCamera) {
  InstallGraph(1.0f);
  ZGEOM* camera1 = AddGeom("Camera1", "ZGEOM", roomA);
  ZGEOM* player1 = AddGeom("Player1", "ZGEOM", roomA);
  ZGEOM* camera2 = AddGeom("Camera2", "ZGEOM", roomB);
  ZGEOM* player2 = AddGeom("Player2", "ZGEOM", roomB);
  player1->GetNode()->SetPos({-5000, 0, 0});
  camera2->GetNode()->SetPos({200, 0, 0});
  player2->GetNode()->SetPos({250, 0, 0});
  sound->SetExtraListener(0, camera1, player1);
  sound->SetExtraListener(1, camera2, player2);
  sound->SetExtraListeners(true);
  // Player 2 is 50 units away and player 1 is 5,300, so camera 2 is used. The position becomes 300
  // - 200 = 100 in its frame, and the scale is camera distance over player distance, 100 / 50 = 2.
  u32 id = Play(speaker);  // at 300: 50 from player 2, 100 from its camera
  std::vector<FrameRecord> frame = Run();
  const auto start = OfType(frame, SYNTHCMD_STARTSOUND3D)[0].As<SynthCmdStartSound3D>();
  // With extra listeners the sound is given no chain even though a graph is installed, and the
  // listener's default reverb is the one chain left.
  EXPECT_EQ(start.common.chain, -1);
  EXPECT_FLOAT_EQ(start.position[0], 100.0f) << "in the camera's frame";
  EXPECT_FLOAT_EQ(Record(id)->distanceScale, 2.0f);
  EXPECT_EQ(OfType(frame, SYNTHCMD_CHAINBEGIN).size(), 1u);
  EXPECT_EQ(OfType(frame, SYNTHCMD_FILTERDEFAULTREVERB).size(), 1u);
  const auto listener = OfType(frame, SYNTHCMD_UPDATELISTENER)[0].As<SynthCmdUpdateListener>();
  // Positions are already relative to the chosen camera, so the synth's listener has to stay at
  // the origin with no rotation, or the camera would be applied twice.
  EXPECT_FLOAT_EQ(listener.position[0], 0.0f);
  ZMat3 identity;
  identity.SetIdentity();
  EXPECT_EQ(memcmp(listener.orientation, &identity, sizeof listener.orientation), 0);
}

TEST_F(SoundFrameTest, ExtraListenerSlotsAreZeroToThree) {
  // Slot 3 is the last one. Slot 4 is refused by both calls through their result, and clearing
  // slot 3 at the end undoes what was set here.
  EXPECT_TRUE(sound->SetExtraListener(3, ears, speaker));
  EXPECT_FALSE(sound->SetExtraListener(4, ears, speaker));
  EXPECT_FALSE(sound->ClearExtraListener(4));
  EXPECT_TRUE(sound->ClearExtraListener(3));
}

}  // namespace
