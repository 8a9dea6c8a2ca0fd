// A collision line in a saved game: field by field, its hit object by GeomRef.
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/zcoliline.h"
#include "tests/common/savedrecord.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

class ColiLineSaveTest : public SceneTest {
 protected:
  // Runs the free functions SaveColiLine and LoadColiLine over a byte vector, so the tests can
  // measure the record and shorten it.
  static std::vector<u8> Saved(const ZColiLine& line) {
    return SavedBytes([&](ZSaveGame* writer) { SaveColiLine(writer, line); });
  }
  // Passes on LoadColiLine's own answer, so a record that ends too early shows as false.
  static bool Load(const std::vector<u8>& bytes, ZColiLine* line) {
    return ReadBack(bytes, [&](ZLoadGame* reader) { return LoadColiLine(reader, line); });
  }
};

TEST_F(ColiLineSaveTest, FieldsTravelAndTheHitObjectByItsReference) {
  ZBaseGeom* ground = Make("Ground");
  ZColiLine line;
  line.start = {1, 2, 3};
  line.delta = {0, -50, 0};
  line.hitPoint = {1, -20, 3};
  line.hitFraction = 0.44f;
  line.hitObject = ground->GetOwner();
  line.hitTriangle[2] = {7, 8, 9};
  line.flags = 5;
  std::vector<u8> bytes = Saved(line);
  // Three vectors of 12 bytes, the fraction, the object's 32-bit reference, a triangle of 36 and
  // one byte of flags: 81 in all.
  EXPECT_EQ(bytes.size(), 3 * 12 + 4 + 4 + 3 * 12 + 1u) << "no pointer-sized field";

  ZColiLine loaded;
  ASSERT_TRUE(Load(bytes, &loaded));
  EXPECT_EQ(loaded.start, line.start);
  EXPECT_EQ(loaded.delta, line.delta);
  EXPECT_EQ(loaded.hitPoint, line.hitPoint);
  EXPECT_EQ(loaded.hitFraction, 0.44f);
  EXPECT_EQ(loaded.hitObject, ground->GetOwner());
  EXPECT_EQ(loaded.hitTriangle[2], (ZVec3{7, 8, 9}));
  EXPECT_EQ(loaded.flags, 5);

  // The bytes still hold the reference of the deleted geom. Loading must succeed all the same and
  // overwrite the pointer left in the line by the first load.
  ground->Delete();
  ASSERT_TRUE(Load(bytes, &loaded));
  EXPECT_EQ(loaded.hitObject, nullptr) << "an object gone from the scene reads as none";

  // One byte short, the load fails and must leave the caller's line alone, even the start.
  bytes.pop_back();
  ZColiLine untouched;
  untouched.start = {4, 4, 4};
  EXPECT_FALSE(Load(bytes, &untouched));
  EXPECT_EQ(untouched.start, (ZVec3{4, 4, 4}));
}

}  // namespace
