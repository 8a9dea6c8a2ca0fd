// The spline mover's child animation: the frame range, the child's own pose at the start, the end
// message, and children without keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zrunmatposanim.h"
#include "tests/vehicles/movertestsupport.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/matposkeys.h"

namespace {

// Offsets in a property list count from its first byte, so the header in front of the item is part
// of each offset.
constexpr u32 ListHeaderBytes = 8;
// The first 8 bytes are the tag and the size word. The other 40 are ten words: four values and six
// table offsets. Adding a word to the item in GiveKeys means changing this sum.
constexpr u32 KeysItemBytes = 8 + 40;
constexpr int KeyCount = 11;
constexpr float KeyStep = 10.0f;  // key k stands at (10 k, 0, 0)

class MoverAnimTest : public MoverTest {
 protected:
  // The ramp stands at (5, 1, 0) while key 0 is at the origin, so a player that used the keys as
  // absolute positions would be noticed. The keys are attached before the start.
  MoverAnimTest() {
    mover = MakeMover<RecordingMover>("RecordingMover");
    ramp = Add("Ramp", "ZSTDOBJ", mover);
    ramp->SetPos({5, 1, 0});
    GiveKeys(ramp);
    Start(mover);
  }
  ~MoverAnimTest() override {
    // The keys lie in the scene's buf data, which the database frees.
    ramp->SetPropertyChunk(nullptr);
  }

  // A property list with a 'KEYS' chunk whose tables follow it, all in the scene's buf data.
  void GiveKeys(ZGEOM* child) {
    std::vector<u32> frames;
    std::vector<u8> rotations, positions;
    for (int k = 0; k < KeyCount; ++k) {
      frames.push_back(u32(k));
      for (float c : {0.0f, 0.0f, 0.0f, 1.0f}) {
        // Rotations are four components of 16 bits, low byte first. Here each is the identity: the
        // 1 becomes 32512, stored as the bytes 00 7F, and the zeros stay zero.
        s16 v = s16(std::lround(c * 32512.0f));
        rotations.insert(rotations.end(), {u8(v), u8(u16(v) >> 8)});
      }
      AppendVec3(positions, {KeyStep * float(k), 0, 0});
    }
    KeyTables tables = TablesForKeyFrames(frames);
    // Rotation and position each have their own frame tables, key tables and values. Their keys
    // fall on the same frames, so the same tables are written twice.
    const std::vector<u8>* parts[] = {&tables.frameToKey, &tables.keyToFrame, &rotations,
                                      &tables.frameToKey, &tables.keyToFrame, &positions};
    std::vector<u8> behind, item;
    std::vector<u32> at;
    for (const std::vector<u8>* part : parts) {
      // The start of a part is the size before it is appended.
      at.push_back(u32(behind.size()));
      behind.insert(behind.end(), part->begin(), part->end());
    }
    AppendU32(item, ZRunMatPosAnim::ChunkTag);
    AppendU32(item, KeysItemBytes);
    for (s32 w : {KeyCount, 0, KeyCount - 1, 1}) AppendU32(item, u32(w));
    // The tables begin behind the header and the item, so the first one lies at 8 + 48 = 56.
    for (u32 offset : at) AppendU32(item, ListHeaderBytes + KeysItemBytes + offset);
    std::vector<u8> list = PropertyList(item, behind);
    // The block must come from the engine's allocator, because the database takes it over and
    // frees it.
    auto* image = static_cast<u8*>(EngineAlloc(u32(list.size())));
    std::memcpy(image, list.data(), list.size());
    database->SetBufData(image, u32(list.size()));
    child->SetPropertyChunk(image);
  }
  // Just the animation is updated, not the whole mover, so no path is needed.
  void Step() {
    Frame();
    mover->UpdateMatPosAnim();
  }
  float RampX() { return ramp->GetNode()->GetPos().x; }

  RecordingMover* mover;
  ZGEOM* ramp;
};

// Fractions are cut off, not rounded: 2.9 becomes 2 and 7.9 becomes 7.
TEST_F(MoverAnimTest, FramesTwoPointNineToSevenPointNinePlayTwoToSevenFromTheChildsOwnPose) {
  mover->StartMatPosAnim("Ramp", 2.9f, 7.9f, false, 1.0f);
  EXPECT_EQ(mover->GetAnimFirstFrame(), 2);
  EXPECT_EQ(mover->GetAnimLastFrame(), 7);
  EXPECT_EQ(mover->GetAnimPlayer().GetFrameStart(), 2.0f);
  EXPECT_EQ(mover->GetAnimPlayer().GetFrameEnd(), 7.0f);
  // No time has passed yet. Key 2 stands at x = 20, yet the ramp stays at 5: the keys are applied
  // relative to the first one played.
  mover->UpdateMatPosAnim();
  EXPECT_NEAR(RampX(), 5.0f, 1e-3f) << "the first pose is the child's own";
  EXPECT_NEAR(ramp->GetNode()->GetPos().y, 1.0f, 1e-3f);
  u16 done = Msg("MOS_AnimDone");
  // Five frames at 25 a second: 0.2 s, 13 test frames.
  for (int i = 0; i < 40; ++i) Step();
  // Key 7 is 50 beyond key 2, so the ramp ends at 5 + 50 = 55. The 27 or so steps after the end
  // neither move it nor send the message again.
  EXPECT_NEAR(RampX(), 5.0f + 5 * KeyStep, 1e-3f) << "keys 2 to 7, then the last pose stays";
  EXPECT_EQ(Count(mover->heard, done), 1);
  EXPECT_EQ(mover->GetAnimatedChild(), nullptr);
  EXPECT_TRUE(log.Contains("MOS Anim Done"));
}

TEST_F(MoverAnimTest, ANewAnimationReplacesTheRunningOneAndOnlyItEnds) {
  mover->StartMatPosAnim("Ramp", 0.0f, 10.0f, false, 1.0f);
  // Five steps are 5/64 s, almost two animation frames, so the ramp is between keys when it is
  // interrupted.
  for (int i = 0; i < 5; ++i) Step();
  // The new run starts from the pose reached so far and adds its two key steps to it. The
  // interrupted run sends no end message.
  mover->StartMatPosAnim("Ramp", 0.0f, 2.0f, false, 1.0f);
  float restart = RampX();
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_NEAR(RampX(), restart + 2 * KeyStep, 1e-3f);
  EXPECT_EQ(Count(mover->heard, Msg("MOS_AnimDone")), 1);
}

TEST_F(MoverAnimTest, ALoopingAnimationNeverEnds) {
  mover->StartMatPosAnim("Ramp", 0.0f, 10.0f, true, 1.0f);
  // 200 steps are 3.125 s, about 78 animation frames, so the range of ten is passed more than
  // seven times.
  for (int i = 0; i < 200; ++i) Step();
  EXPECT_EQ(Count(mover->heard, Msg("MOS_AnimDone")), 0);
  EXPECT_EQ(mover->GetAnimatedChild(), ramp);
}

// Two failures are told apart: Door is no child at all, while Body is a child that carries no
// keys.
TEST_F(MoverAnimTest, AMissingChildOrKeysAreLoggedAndNothingPlays) {
  mover->StartMatPosAnim("Door", 0.0f, 5.0f, false, 1.0f);
  EXPECT_TRUE(log.Contains("Anim Door Does not exist in ")) << log.text();
  EXPECT_EQ(mover->GetAnimatedChild(), nullptr);
  mover->StartMatPosAnim("Body", 0.0f, 5.0f, false, 1.0f);
  EXPECT_TRUE(log.Contains("MatPos Anim ")) << log.text();
  EXPECT_TRUE(log.Contains("Body got no 'KEYS' chunk")) << log.text();
  EXPECT_EQ(mover->GetAnimatedChild(), nullptr);
  Step();
  EXPECT_EQ(Count(mover->heard, Msg("MOS_AnimDone")), 0);
}

}  // namespace
