/*
 * Builds small animation files in memory and checks what the reader makes of them. The builder
 * collects key, bit-table, string and fit data and the animations; Open turns all of that into one
 * image and opens a single animation of it. GetBoneKey then takes a track record, whose offsets
 * lead into the data of the open file, and a time in frames, and returns position and rotation.
 * The bit tables that map frames to keys are also tested on their own, as are fit data, bone
 * lookup, bounds and damaged input.
 */
#include "engine/zstdlib/zanimfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zanimdecode.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/lwtest.h"
#include "tests/zstdlib/mathexpect.h"
#include "tools/scenewriter/animfixtures.h"

namespace {

// The 16-bit quaternion component that decodes to 1.0; half of it, 16256, decodes to 0.5.
constexpr s16 One16 = 32512;

class AnimFileTest : public ::testing::Test {
 protected:
  // Opens the built file; the image stays alive with the fixture.
  bool Open(const char* name, u32 key = 0) {
    // The builder's content is fixed into the image here, so tracks, constants and animations must
    // be added before the call. A second call replaces the buffer and leaves pointers into the
    // first one dangling.
    image = file.Build();
    return anim.Open(&fit, name, key, image.data());
  }

  CoreEnvironment env;
  LogCapture log;
  AnimFileBuilder file;
  std::vector<u8> image;
  // Declared after the image, so it is destroyed first, while the bytes it was opened on still
  // exist.
  ZAnimFile anim;
  const u8* fit = nullptr;
};

}  // namespace

TEST(AnimDecodeBits, ReadsEntriesMostSignificantBitFirst) {
  // The first byte is the entry width, 3 bits. The next byte, 1010 0000, then gives 101 = 5 for
  // entry 1 and 000 = 0 for entry 2. Entries count from 1, and index 0 reads as 0.
  const u8 table[] = {0x03, 0xA0};
  EXPECT_EQ(AnimDecodeBits(table, 1), 5u);
  EXPECT_EQ(AnimDecodeBits(table, 2), 0u);
  EXPECT_EQ(AnimDecodeBits(table, 0), 0u);

  // Widths 5, 13 and 17 make entries straddle byte borders. The multiplier spreads the bits of i,
  // and the mask cuts each value to what the width can hold.
  for (u32 width : {1u, 5u, 8u, 13u, 17u}) {
    SCOPED_TRACE(width);
    std::vector<u32> entries;
    for (u32 i = 0; i < 23; ++i) entries.push_back((i * 2654435761u) & ((1u << width) - 1));
    std::vector<u8> packed = PackBits(width, entries);
    for (u32 n = 1; n <= entries.size(); ++n) EXPECT_EQ(AnimDecodeBits(packed.data(), n), entries[n - 1]);
  }
}

TEST(AnimDecodeBits, BoundedTableReadsZeroOutsideItsPool) {
  // The table starts at offset 1, behind a filler byte, so the pool reads FF 08 07 09 0B. A reader
  // that ignored the offset would take FF as the width. Cut to three bytes, the pool holds the
  // width and the first entry.
  std::vector<u8> pool = {0xFF};
  std::vector<u8> packed = PackBits(8, {7, 9, 11});
  pool.insert(pool.end(), packed.begin(), packed.end());
  ZAnimBitTable table{pool.data(), u32(pool.size()), 1};
  EXPECT_EQ(table.Entry(3), 11u);
  ZAnimBitTable cut{pool.data(), 3, 1};  // the pool ends inside the second entry
  EXPECT_EQ(cut.Entry(1), 7u);
  EXPECT_EQ(cut.Entry(2), 0u);
  EXPECT_EQ(cut.Entry(3), 0u);
  EXPECT_EQ((ZAnimBitTable{pool.data(), u32(pool.size()), 99}.Entry(1)), 0u);
  // A width of 255 bits cannot be a table.
  EXPECT_EQ((ZAnimBitTable{pool.data(), u32(pool.size()), 0}.Entry(1)), 0u);
}

TEST(AnimDecodeQuat, ScalesSixteenBitComponents) {
  const s16 components[4] = {One16, -One16, One16 / 2, 0};
  ZQuat q;
  AnimDecodeQuat(&q, components);
  EXPECT_TRUE(QuatNear(q, {1.0f, -1.0f, 0.5f, 0.0f}));
}

TEST_F(AnimFileTest, PositionKeysInterpolateClampAndLoop) {
  TrackRecord track =
      file.AddKeyedTrack({0, 10}, {{0, 0, 0}, {10, 20, -40}}, {{0, 0, 0, One16}, {0, 0, 0, One16}});
  // The inner parentheses make the comma an operator: the animation is added first, then Open
  // builds the image and gives the result.
  ASSERT_TRUE((file.AddAnimation("walk", {"root"}), Open("walk")));
  // The record is passed from outside the image; its offsets are resolved against the file opened
  // above.
  std::vector<u8> record = track.Bytes();
  struct Case {
    float time;
    bool loop;
    ZVec3 expected;
  } cases[] = {
      {5.0f, false, {5, 10, -20}},   {10.0f, false, {10, 20, -40}}, {25.0f, true, {5, 10, -20}},
      {25.0f, false, {10, 20, -40}}, {-3.0f, false, {0, 0, 0}},     {2.5f, false, {2.5f, 5, -10}},
      {10.0f, true, {0, 0, 0}},
  };
  // Looping wraps at the last frame: 25 becomes 5, halfway between the keys, and 10 becomes 0.
  // Without looping, times are held to 0 through 10, so 25 gives the last key and -3 the first.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time " << c.time << " loop " << c.loop);
    // Values no case expects, so a position left unwritten shows up.
    ZVec3 position = {99, 99, 99};
    ZQuat rotation;
    anim.GetBoneKey(record.data(), c.loop, &position, &rotation, c.time);
    EXPECT_TRUE(VecNear(position, c.expected));
    EXPECT_TRUE(QuatNear(rotation, {0, 0, 0, 1}));
  }
}

TEST_F(AnimFileTest, KeyInForceIsFoundAmongSeveralKeys) {
  TrackRecord track = file.AddKeyedTrack({0, 4, 10}, {{0, 0, 0}, {4, 0, 0}, {4, 6, 0}},
                                         {{0, 0, 0, One16}, {0, 0, 0, One16}, {0, 0, 0, One16}});
  ASSERT_TRUE((file.AddAnimation("a", {}), Open("a")));
  std::vector<u8> record = track.Bytes();
  ZVec3 position;
  ZQuat rotation;
  // Frame 7 is halfway from key 1 at frame 4 to key 2 at frame 10, so y is half of 6. Frame 4
  // itself belongs to key 1 with nothing blended in.
  anim.GetBoneKey(record.data(), false, &position, &rotation, 7.0f);
  EXPECT_TRUE(VecNear(position, {4, 3, 0}));
  anim.GetBoneKey(record.data(), false, &position, &rotation, 4.0f);
  EXPECT_TRUE(VecNear(position, {4, 0, 0}));
}

TEST_F(AnimFileTest, RotationKeysOfSixteenAndEightBits) {
  float s = std::sin(MathPi / 4), c = std::cos(MathPi / 4);
  TrackRecord track16 = file.AddKeyedTrack(
      {0, 10}, {{0, 0, 0}, {0, 0, 0}},
      {{0, 0, 0, One16}, {0, s16(std::lround(s * One16)), 0, s16(std::lround(c * One16))}});
  // The 8-bit track is put together by hand, with its own frame-to-key and key-to-frame tables and
  // no position data.
  KeyTables tables = TablesForKeyFrames({0, 10});
  TrackRecord track8;
  track8.lastFrame = 10;
  track8.flags = 0x2;
  track8.rotFrameToKey = file.AddBits(tables.frameToKey);
  track8.rotKeyToFrame = file.AddBits(tables.keyToFrame);
  // 127 is full scale here. The keys run from no rotation to a half turn about x, so frame 5 must
  // give a quarter turn.
  track8.rotKeys = file.AddRotKeys8({{0, 0, 0, 127}, {127, 0, 0, 0}});
  ASSERT_TRUE((file.AddAnimation("turn", {}), Open("turn")));

  ZVec3 position = {};
  ZQuat rotation;
  std::vector<u8> record = track16.Bytes();
  anim.GetBoneKey(record.data(), false, &position, &rotation, 10.0f);
  EXPECT_TRUE(QuatNear(rotation, QuatAxisAngle({0, 1, 0}, MathHalfPi), 1e-4f));
  anim.GetBoneKey(record.data(), false, &position, &rotation, 5.0f);
  EXPECT_TRUE(SameRotation(rotation, QuatAxisAngle({0, 1, 0}, MathHalfPi / 2), 1e-4f));

  record = track8.Bytes();
  anim.GetBoneKey(record.data(), false, &position, &rotation, 0.0f);
  EXPECT_TRUE(QuatNear(rotation, {0, 0, 0, 1}));
  anim.GetBoneKey(record.data(), false, &position, &rotation, 5.0f);
  EXPECT_TRUE(SameRotation(rotation, QuatAxisAngle({1, 0, 0}, MathHalfPi), 1e-4f));
  EXPECT_TRUE(VecNear(position, {0, 0, 0})) << "a track without position data leaves the position alone";
}

TEST_F(AnimFileTest, ConstantPositionAndRotation) {
  TrackRecord track;
  track.lastFrame = 20;
  track.flags = 0x8 | 0x10;
  // A constant the track does not use, so the wanted one has index 1 and a reader that ignored the
  // index would return {1, 2, 3}.
  file.AddConstPos({1, 2, 3});
  track.constPos = u16(file.AddConstPos({4, 5, 6}));
  track.constRot = u16(file.AddConstRot({0, 0.6f, 0, 0.8f}));
  ASSERT_TRUE((file.AddAnimation("idle", {}), Open("idle")));
  std::vector<u8> record = track.Bytes();
  ZVec3 position;
  ZQuat rotation;
  anim.GetBoneKey(record.data(), true, &position, &rotation, 13.0f);
  EXPECT_TRUE(VecNear(position, {4, 5, 6}));
  EXPECT_TRUE(QuatNear(rotation, {0, 0.6f, 0, 0.8f}));
}

TEST_F(AnimFileTest, InconsistentTracksCallTheFatalErrorHook) {
  TrackRecord good =
      file.AddKeyedTrack({0, 10}, {{0, 0, 0}, {1, 1, 1}}, {{0, 0, 0, One16}, {0, 0, 0, One16}});
  // Each bad track is a copy of the good one with one thing wrong, so the first failing check can
  // be told in advance. Here the flags keep the positions but name no rotation format.
  TrackRecord noRotation = good;
  noRotation.flags = 0x4;
  TrackRecord backwards = good;  // key 1 claims to stand at frame 0
  backwards.posKeyToFrame = backwards.rotKeyToFrame = file.AddBits(PackBits(8, {0}));
  TrackRecord keysOutside = good;
  keysOutside.posKeys = 1000;
  TrackRecord constOutside = good;
  constOutside.flags = 0x8 | 0x1;
  // No constant position was added to this file, so index 7 has nothing behind it.
  constOutside.constPos = 7;
  ASSERT_TRUE((file.AddAnimation("a", {}), Open("a")));
  // The strings are the source text of the engine's checks, so rewording a check there means
  // changing it here.
  const std::pair<const TrackRecord*, const char*> cases[] = {
      {&noRotation, "flags & (ANIMTRACK_ROT16 | ANIMTRACK_ROT8)"},
      {&backwards, "next > f && at.key != std::numeric_limits<u32>::max()"},
      {&keysOutside, "m_posKeys.Holds(keyAt, 12)"},
      {&constOutside, "m_constPos.Holds(at, 12)"}};
  for (const auto& [track, check] : cases) {
    // Counting lets GetBoneKey carry on after a failed check, so later checks may fail as well;
    // the first one recorded names the cause.
    ScopedFatalHook hook(ScopedFatalHook::Count);
    std::vector<u8> record = track->Bytes();
    ZVec3 position = {};
    ZQuat rotation = {};
    anim.GetBoneKey(record.data(), false, &position, &rotation, 5.0f);
    ASSERT_GE(hook.calls(), 1);
    EXPECT_EQ(hook.checks()[0], check);
  }
}

TEST_F(AnimFileTest, OpenFindsAnimationsByNameWithoutRegardToCase) {
  file.AddAnimation("Walk", {"Hip", "Knee"});
  file.AddAnimation("Run", {"Hip", "Knee", "Foot"});
  ASSERT_TRUE(Open("run"));
  EXPECT_EQ(fit, nullptr);
  EXPECT_EQ(anim.GetBoneCount(), 3);
  EXPECT_STREQ(anim.GetBoneName(2), "Foot");
  EXPECT_EQ(anim.GetBoneName(3), nullptr);
  EXPECT_EQ(anim.GetBoneName(-1), nullptr);
  EXPECT_FALSE(anim.Open(&fit, "Jump", 0, image.data()));
  // A failed Open also drops the animation opened before, so the three bones of "Run" are gone.
  EXPECT_EQ(anim.GetBoneCount(), 0);
}

TEST_F(AnimFileTest, FitBonesTablePicksTheSkeletonsFitData) {
  file.AddAnimation("Walk", {"Hip"});
  u32 second = file.AddAnimation("Walk", {"Hip", "Knee"});
  file.AddFitData({0xAA, 0xBB, 0xCC, 0xDD});
  // Ties the second "Walk" and key 0x1234 to fit data place 3. Places count from 1, so 3 is the
  // byte 0xCC, 2 is the byte before it, 0 means none and 5 lies past the four bytes.
  file.AddFitBones(second, 0x1234, 3);
  ASSERT_TRUE(Open("walk", 0x1234));
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(*fit, 0xCC);
  EXPECT_EQ(anim.GetBoneCount(), 2) << "the fitted animation, not the first of that name";
  EXPECT_EQ(anim.GetFitData({nullptr, 0, 2}), fit - 1);
  EXPECT_EQ(anim.GetFitData({nullptr, 0, 0}), nullptr);
  EXPECT_EQ(anim.GetFitData({nullptr, 0, 5}), nullptr);

  log.Clear();
  // An unknown key is not an error: Open logs a warning, gives no fit data and takes the first
  // animation of that name, the one with a single bone.
  ASSERT_TRUE(anim.Open(&fit, "Walk", 0x9999, image.data()));
  EXPECT_TRUE(log.Contains("WARNING: Prim anim fit bones not found for \"Walk\" (Anims will not be fitted)"));
  EXPECT_EQ(fit, nullptr);
  EXPECT_EQ(anim.GetBoneCount(), 1);
}

TEST_F(AnimFileTest, BrokenFileIsRefused) {
  file.AddAnimation("Walk", {"Hip"});
  // Built here and opened directly below, because the fixture's Open would build the image anew
  // and undo the patch.
  image = file.Build();
  // The first child (after the root's four header words) claims more than the root holds.
  StoreLE32(&image[20], (LoadLE32(&image[20]) & ~CHUNK::SizeMask) | 0x10000);
  EXPECT_FALSE(anim.Open(&fit, "Walk", 0, image.data()));
  EXPECT_TRUE(log.Contains("ERROR: ZAnimFile::Open"));
  EXPECT_FALSE(anim.Open(&fit, "Walk", 0, nullptr));
}

TEST_F(AnimFileTest, FindBoneDropsStarsThenMatchesWildcards) {
  file.AddAnimation("a", {"Bip01 Spine", "Bip01 L Hand", "Head"});
  ASSERT_TRUE(Open("a"));
  struct Case {
    const char* name;
    // "*He*ad*" becomes "Head" once its stars are dropped. "*Hand" becomes "Hand", which no bone
    // is called, so the pattern is tried next and matches "Bip01 L Hand".
    int bone;  // -1: none
  } cases[] = {{"bip01 spine", 0}, {"*Head", 2}, {"*He*ad*", 2}, {"Bip01 L*", 1},
               {"*Hand", 1},       {"Neck", -1}, {"", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pointers are compared, not text: the result must be the name inside the file's string pool.
    EXPECT_EQ(anim.FindBone(c.name), c.bone < 0 ? nullptr : anim.GetBoneName(c.bone));
  }
  const char* hand = anim.GetBoneName(1);
  std::string copy = hand;
  EXPECT_TRUE(anim.IsBoneOf({hand, 1, 0}));
  EXPECT_FALSE(anim.IsBoneOf({copy.c_str(), 1, 0})) << "the name must be the pool's own";
  EXPECT_FALSE(anim.IsBoneOf({hand, 2, 0}));
  EXPECT_FALSE(anim.IsBoneOf({hand, 7, 0}));
}

TEST_F(AnimFileTest, PoolAccessorsStayInsideTheirPools) {
  u32 spine = file.AddString("Spine");
  u32 head = file.AddString("Head");
  // A table is a count word followed by that many string offsets, here 12 bytes in all. At offset
  // 10 two bytes remain, too few for a word, and offset 12 is the end of the pool.
  std::vector<u8> table;
  for (u32 word : {2u, spine, head}) AppendU32(table, word);
  u32 tableOffset = file.AddData(table);
  file.AddAnimation("a", {"Spine"});
  ASSERT_TRUE(Open("a"));
  EXPECT_EQ(anim.GetDataWord(tableOffset), 2u);
  EXPECT_EQ(anim.GetDataWord(tableOffset + 10), 0u);
  EXPECT_EQ(anim.GetTableEntry(tableOffset, 1), head);
  EXPECT_EQ(anim.GetTableEntry(tableOffset, 2), 0u);
  EXPECT_EQ(anim.FindTableEntry(tableOffset, "HEAD"), 1);
  EXPECT_EQ(anim.FindTableEntry(tableOffset, "Tail"), -1);
  EXPECT_EQ(anim.GetNameOffset(anim.GetBoneName(0)), s32(head + 5)) << "the bone's own copy follows \"Head\"";
  // The literal has the same text but lies outside the pool, and offsets are worked out from the
  // address.
  EXPECT_EQ(anim.GetNameOffset("Spine"), -1);
  EXPECT_EQ(anim.GetDataAt(tableOffset + 12), nullptr);
}
