/*
 * Plays keyed position and rotation tracks and checks the frame, matrix and position that come out
 * at given times. MakeChunk appends tables and keys to a scene image and returns a small chunk
 * holding their offsets; the player reaches the image through the database that the fixture
 * installs in the system. A test therefore builds its chunk first, hands it to Start or SetChunk,
 * and only then asks for a pose, bounds or frame range. Further tests cover a player without a
 * chunk and the saved state.
 */
#include "engine/zstdlib/zrunmatposanim.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/chunk.h"
#include "tests/common/lwtest.h"
#include "tests/zstdlib/mathexpect.h"
#include "tools/scenewriter/animfixtures.h"

namespace {

// A rotation component of 1 is stored as 32512, so the 0.7071 of a quarter turn becomes 22989.
constexpr s16 One16 = 32512;

// Keeps a pointer to the vector and not to its bytes: MakeChunk grows the image, which may move
// the bytes, so the address and size are asked for on each call.
class SceneImageDataBase : public ZEngineDataBase {
 public:
  explicit SceneImageDataBase(std::vector<u8>* image) : ZEngineDataBase("test"), m_image(image) {}
  u8* GetBufData() override { return m_image->data(); }
  u32 GetBufDataSize() const override { return u32(m_image->size()); }

 private:
  std::vector<u8>* m_image;
};

// Does nothing on its own; the fixture needs a system object only to carry the engine database.
class BareSystem : public ZSysInterfacePack {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
};

// A scene image holding one animation's tables and keys, and its 'KEYS' chunk.
class MatPosTest : public ::testing::Test {
 protected:
  MatPosTest() { system.SetEngine(new SceneImageDataBase(&sceneImage)); }

  // Keys standing at the given key times, with their positions and rotations.
  std::vector<u8> MakeChunk(const std::vector<u32>& keyFrames, const std::vector<ZVec3>& positions,
                            const std::vector<ZQuat>& rotations, s32 firstFrame, s32 lastFrame,
                            s32 framesPerKey = 1) {
    // One set of tables serves both tracks, so rotations and positions must have one entry for
    // each key frame; only the number of positions is written to the chunk.
    KeyTables tables = TablesForKeyFrames(keyFrames);
    std::vector<u8> rotKeys, posKeys;
    for (const ZQuat& q : rotations) {
      for (float c : {q.x, q.y, q.z, q.w}) {
        s16 v = s16(std::lround(c * One16));
        // Low byte first; the cast to u16 keeps the sign bits of a negative value from disturbing
        // the high byte.
        rotKeys.insert(rotKeys.end(), {u8(v), u8(u16(v) >> 8)});
      }
    }
    for (const ZVec3& v : positions) AppendVec3(posKeys, v);
    std::vector<u8> words;
    // The chunk opens with four words: key count, first frame, last frame and frames per key. Six
    // offsets follow, three for the rotation track and then three for the position track.
    for (s32 w : {s32(positions.size()), firstFrame, lastFrame, framesPerKey}) AppendU32(words, u32(w));
    for (const std::vector<u8>* part : {&tables.frameToKey, &tables.keyToFrame, &rotKeys, &tables.frameToKey,
                                        &tables.keyToFrame, &posKeys}) {
      // The offset is the image size before the part is appended, which is where that part will
      // begin. The order of these two steps matters.
      AppendU32(words, u32(sceneImage.size()));
      sceneImage.insert(sceneImage.end(), part->begin(), part->end());
    }
    CHUNK chunk(ZRunMatPosAnim::ChunkTag);
    chunk.AddData(words.data(), u32(words.size()));
    return ChunkImage(chunk);
  }

  // Keys at frames 0 to 30, position (k, 2k, 0) and no turn.
  std::vector<u8> StraightLine() {
    std::vector<u32> frames;
    std::vector<ZVec3> positions;
    std::vector<ZQuat> rotations;
    for (u32 k = 0; k <= 30; ++k) {
      frames.push_back(k);
      positions.push_back({float(k), 2.0f * k, 0.0f});
      rotations.push_back({0, 0, 0, 1});
    }
    return MakeChunk(frames, positions, rotations, 0, 30);
  }

  CoreEnvironment env;
  LogCapture log;
  BareSystem system;
  // The 16 filler bytes put the first table at offset 16, so no offset is 0.
  std::vector<u8> sceneImage = std::vector<u8>(16, 0xEE);
  ZRunMatPosAnim player;
};

}  // namespace

TEST_F(MatPosTest, PlaysAtThirtyFramesPerSecondOnceAndLooping) {
  std::vector<u8> chunk = StraightLine();
  // Times count 1024 to the second. At 30 frames per second, 512 gives frame 15; looping, 1152
  // gives 33.75 and wraps to 3.75; backwards, 256 gives 30 - 7.5 = 22.5. A single play that has
  // reached its end returns -1 but still poses the last frame, and a time before the start poses
  // the first.
  struct Case {
    bool loop;
    bool backwards;
    ZTime elapsed;
    float result;
    float frame;
  } cases[] = {
      {false, false, -300, 0.0f, 0.0f},        {false, false, 512, 15.0f, 15.0f},
      {false, false, 1024, -1.0f, 30.0f},      {false, false, 5000, -1.0f, 30.0f},
      {true, false, 1024 + 512, 15.0f, 15.0f}, {true, false, 1024 + 128, 3.75f, 3.75f},
      {false, true, 256, 22.5f, 22.5f},        {false, true, 1024, -1.0f, 0.0f},
      {true, true, 1024 + 256, 22.5f, 22.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << " backwards " << c.backwards << " after "
                                    << c.elapsed);
    player.Start(chunk.data(), 1000, c.loop, 30.0f);
    if (c.backwards) {
      // Start has just set the range to 0 to 30, so it must come first. A start frame above the
      // end frame makes the animation run backwards.
      player.SetFrameStart(30.0f);
      player.SetFrameEnd(0.0f);
    }
    ZMat3 matrix;
    ZVec3 position;
    EXPECT_FLOAT_EQ(player.GetMatPos(1000 + c.elapsed, &matrix, &position), c.result);
    EXPECT_TRUE(VecNear(position, {c.frame, 2.0f * c.frame, 0.0f}, 1e-4f));
    EXPECT_TRUE(MatNear(matrix, Identity3()));
  }
}

// Damaged frame numbers may span more 1/1024 frames than a count holds: the loop then plays its
// start frame instead of converting an out-of-range count.
TEST_F(MatPosTest, AFrameRangeTooLongToCountPlaysItsStartFrame) {
  const std::vector<ZQuat> still = {{0, 0, 0, 1}, {0, 0, 0, 1}};
  // 2^28 frames make 2^38 steps of 1/1024. The negative value tries the same length with the end
  // before the start.
  for (s32 last : {1 << 28, -(1 << 28)}) {
    SCOPED_TRACE(last);
    std::vector<u8> chunk = MakeChunk({0, 1}, {{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 0.0f}}, still, 0, last);
    player.Start(chunk.data(), 0, true, 30.0f);
    ZMat3 matrix;
    ZVec3 position;
    EXPECT_FLOAT_EQ(player.GetMatPos(512, &matrix, &position), 0.0f);
  }
}

TEST_F(MatPosTest, FramesPerKeyAndRotationKeys) {
  ZQuat turned = QuatAxisAngle({0, 1, 0}, MathHalfPi);
  std::vector<u8> chunk =
      MakeChunk({0, 1}, {{0, 0, 0}, {0, 0, 8}}, {{0, 0, 0, 1}, turned}, 10, 12, /*framesPerKey=*/2);
  // One second at one frame per second reaches frame 11. The result counts keys from the first
  // frame: (11 - 10) / 2 = 0.5, so the pose lies halfway, at z 4 and an eighth of a turn.
  player.Start(chunk.data(), 0, false, 1.0f);
  EXPECT_FLOAT_EQ(player.GetFrameStart(), 10.0f);
  ZMat3 matrix;
  ZVec3 position;
  EXPECT_FLOAT_EQ(player.GetMatPos(1024, &matrix, &position), 0.5f);
  EXPECT_TRUE(VecNear(position, {0, 0, 4}));
  ZMat3 expected;
  QuatToMat3(expected, QuatAxisAngle({0, 1, 0}, MathHalfPi / 2));
  EXPECT_TRUE(MatNear(matrix, expected, 1e-3f));
}

TEST_F(MatPosTest, SparseKeysArePlayedWhereTheirTablesPlaceThem) {
  // Three keys at frames 0, 10 and 30 of a 30-frame animation, played at 10 frames per second.
  ZQuat turned = QuatAxisAngle({0, 1, 0}, MathHalfPi);
  std::vector<u8> chunk = MakeChunk({0, 10, 30}, {{0, 0, 0}, {10, 0, 0}, {40, 0, 0}},
                                    {{0, 0, 0, 1}, {0, 0, 0, 1}, turned}, 0, 30);
  player.Start(chunk.data(), 0, false, 10.0f);
  // At 2048 the frame is 20, halfway between the keys at 10 and 30, so x is 10 + 0.5 * 30 = 25. At
  // 3000 the frame is 29.296875, a share of 19.296875 / 20 = 0.96484375, and x is 38.945312.
  struct Case {
    ZTime elapsed;
    float result;
    float x;
    float turn;  // share of the quarter turn
  } cases[] = {{512, 5.0f, 5.0f, 0.0f},
               {1024, 10.0f, 10.0f, 0.0f},
               {2048, 20.0f, 25.0f, 0.5f},
               {3000, 29.296875f, 38.945312f, 0.96484375f},
               {3072, -1.0f, 40.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsed);
    ZMat3 matrix, expected;
    ZVec3 position;
    EXPECT_FLOAT_EQ(player.GetMatPos(c.elapsed, &matrix, &position), c.result);
    EXPECT_TRUE(VecNear(position, {c.x, 0, 0}, 1e-3f));
    QuatToMat3(expected, QuatAxisAngle({0, 1, 0}, MathHalfPi * c.turn));
    EXPECT_TRUE(MatNear(matrix, expected, 2e-3f));
  }
  // The swept box takes each key where it stands.
  ZVec3 centre, half;
  // The keys span x from 0 to 40 and the box adds 1 on each side, giving -1 to 41: centre 20, half
  // 21. A quarter turn leaves a cube's extents as they were.
  player.GetAnimBounds(&centre, &half, {0, 0, 0}, {1, 1, 1}, false);
  EXPECT_TRUE(VecNear(centre, {20, 0, 0}, 1e-3f));
  EXPECT_TRUE(VecNear(half, {21, 1, 1}, 1e-3f));
}

TEST_F(MatPosTest, FrameRangeIsKeptInsideTheChunk) {
  std::vector<u8> chunk = MakeChunk({0, 1}, {{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0, 1}, {0, 0, 0, 1}}, 5, 20);
  player.Start(chunk.data(), 0, false, 25.0f);
  EXPECT_EQ(player.GetFrameStart(), 5.0f);
  EXPECT_EQ(player.GetFrameEnd(), 20.0f);
  // A start outside the chunk's 5 to 20 is held to the nearer end, so 2 becomes 5 and 25 becomes
  // 20.
  player.SetFrameStart(2.0f);
  EXPECT_EQ(player.GetFrameStart(), 5.0f);
  player.SetFrameStart(25.0f);
  EXPECT_EQ(player.GetFrameStart(), 20.0f);
  player.SetFrameEnd(12.5f);
  EXPECT_EQ(player.GetFrameEnd(), 12.5f);
  player.SetFrameEnd(21.0f);
  EXPECT_EQ(player.GetFrameEnd(), 20.0f);
  // An end below the first frame becomes the last frame, 20, and not the nearer one, 5.
  player.SetFrameEnd(1.0f);
  EXPECT_EQ(player.GetFrameEnd(), 20.0f);
  EXPECT_EQ(player.GetAnimEndTime(), 20.0f);
}

TEST_F(MatPosTest, WithoutChunkLogsAndGivesTheIdentity) {
  // No chunk is ever set here, so each call has to log or give a neutral answer without reading a
  // track.
  player.SetFrameStart(3.0f);
  player.SetFrameEnd(3.0f);
  EXPECT_EQ(player.GetAnimEndTime(), 0.0f);
  EXPECT_TRUE(log.Contains("ERROR: ZRunMatPosAnim::SetFrameStart Tried to used matpos chunk=0"));
  EXPECT_TRUE(log.Contains("ERROR: ZRunMatPosAnim::SetFrameEnd Tried to used matpos chunk=0"));
  EXPECT_TRUE(log.Contains("ERROR: ZRunMatPosAnim::GetAnimEndTime Tried to used matpos chunk=0"));
  ZMat3 matrix = {};
  // Filled with other values beforehand, so the checks show that the call writes its outputs.
  ZVec3 position = {5, 5, 5};
  EXPECT_EQ(player.GetMatPos(100, &matrix, &position), 0.0f);
  EXPECT_TRUE(MatNear(matrix, Identity3()));
  EXPECT_TRUE(VecNear(position, {0, 0, 0}));
  ZVec3 centre = {1, 1, 1}, half = {1, 1, 1};
  player.GetAnimBounds(&centre, &half, {0, 0, 0}, {1, 1, 1}, false);
  EXPECT_TRUE(VecNear(centre, {0, 0, 0}));
  EXPECT_TRUE(VecNear(half, {0, 0, 0}));
}

TEST_F(MatPosTest, BoundsCoverTheBoxAtEveryKey) {
  ZQuat turned = QuatAxisAngle({0, 1, 0}, MathHalfPi);
  std::vector<u8> chunk = MakeChunk({0, 1}, {{10, 0, 0}, {20, 0, 0}}, {{0, 0, 0, 1}, turned}, 0, 1);
  player.Start(chunk.data(), 0, false, 1.0f);
  ZMat3 turnedMatrix;
  QuatToMat3(turnedMatrix, turned);
  const ZVec3 localCentre = {0, 0, 1}, localHalf = {2, 1, 0.5f};
  ZVec3 turnedCentre = turnedMatrix.LocalToParent(localCentre), turnedHalf = localHalf;
  // Absolute matrix entries turn a half size into the half size of the box around the turned box:
  // a quarter turn about y makes (2, 1, 0.5) into (0.5, 1, 2).
  Mat3AbsTransform(turnedMatrix, turnedHalf);
  for (bool relative : {false, true}) {
    SCOPED_TRACE(relative);
    // Relative bounds are measured from the first key's position, so the keys at x 10 and 20 count
    // as 0 and 10.
    ZVec3 offset = relative ? ZVec3{10, 0, 0} : ZVec3{0, 0, 0};
    ZVec3 low = localCentre - localHalf + ZVec3{10, 0, 0} - offset,
          high = localCentre + localHalf + ZVec3{10, 0, 0} - offset;
    Vec3Min(low, turnedCentre - turnedHalf + ZVec3{20, 0, 0} - offset);
    Vec3Max(high, turnedCentre + turnedHalf + ZVec3{20, 0, 0} - offset);
    ZVec3 centre, half;
    player.GetAnimBounds(&centre, &half, localCentre, localHalf, relative);
    EXPECT_TRUE(VecNear(centre, (low + high) * 0.5f, 1e-3f));
    EXPECT_TRUE(VecNear(half, (high - low) * 0.5f, 1e-3f));
  }
}

TEST_F(MatPosTest, SaveAndLoadFitTheFrameRangeToTheChunk) {
  std::vector<u8> chunk = MakeChunk({0, 1}, {{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0, 1}, {0, 0, 0, 1}}, 5, 20);
  auto load = [](ZRunMatPosAnim& player, const std::vector<u8>& bytes) {
    ZLoadGame reader;
    reader.SetBuffer(0, bytes);
    reader.SelectBuffer(0);
    player.Load(&reader);
  };
  // Loading with a chunk first drops the fraction, 12.7 to 12 and 17.9 to 17, where the setters
  // keep 12.5. A start outside 5 to 20 goes to the nearer end, while an end of 4 goes to 20.
  struct Case {
    float savedStart, savedEnd, loadedStart, loadedEnd;
  } cases[] = {{2.5f, 30.0f, 5.0f, 20.0f}, {12.7f, 17.9f, 12.0f, 17.0f}, {25.0f, 4.0f, 20.0f, 20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.savedStart << " " << c.savedEnd);
    // Start time, speed, loop, frame start, frame end.
    std::vector<u8> bytes;
    // The fields are packed without padding, 4 + 4 + 1 + 4 + 4 = 17 bytes, in the order Load reads
    // them.
    AppendU32(bytes, 777);
    AppendFloat(bytes, 12.5f);
    bytes.push_back(1);
    AppendFloat(bytes, c.savedStart);
    AppendFloat(bytes, c.savedEnd);

    // Without a chunk the frames load as saved and save back byte for byte.
    ZRunMatPosAnim plain;
    load(plain, bytes);
    EXPECT_EQ(plain.GetFrameStart(), c.savedStart);
    EXPECT_EQ(plain.GetFrameEnd(), c.savedEnd);
    ZSaveGame writer;
    writer.SelectBuffer(0);
    plain.Save(&writer);
    EXPECT_EQ(writer.GetBuffer(0), bytes);

    ZRunMatPosAnim loaded;
    // The chunk has to be set before loading, because Load fits the saved frames to the chunk it
    // finds.
    loaded.SetChunk(chunk.data());
    load(loaded, bytes);
    EXPECT_EQ(loaded.GetStartTime(), 777);
    EXPECT_EQ(loaded.GetSpeed(), 12.5f);
    EXPECT_TRUE(loaded.GetLoop());
    EXPECT_EQ(loaded.GetFrameStart(), c.loadedStart);
    EXPECT_EQ(loaded.GetFrameEnd(), c.loadedEnd);
  }
}
