// The linked object in saved games: a record written mid-job loads back to the same bytes, with its
// frames, callbacks and bone assignments, or without bones as a stopped object wrote it; a record
// that does not fit the object fails its load and leaves the object without jobs.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/savedrecord.h"
#include "tests/enginedata/lnkobjtestsupport.h"

namespace {

class ObjectSave : public LinkedObjectTest {
 protected:
  // A walker in the middle of a looping walk with a callback of each kind, a job queued behind it.
  void Busy() {
    ZLnkAnimJob* walk = Play("Walk", LNKANIM_STARTNOW | LNKANIM_LOOP);
    ASSERT_NE(walk, nullptr);
    walk->AddCallback(40.0f, AnimProbe::MarkCallback(), 5);
    walk->AddCallbackAlways(40.0f, AnimProbe::MarkCallback(), 6);
    ASSERT_NE(Play("Head", 0), nullptr);
    UpdateAt(TicksOf(12));
  }
};

TEST_F(ObjectSave, ARecordWrittenMidJobLoadsToTheSameBytes) {
  ASSERT_NE(walker, nullptr) << log.text();
  Busy();
  const std::vector<u8> saved = SavedRecord(walker);
  const ZVec3 root = RootPos();
  walker->StopAnims(false);
  walker->calls.clear();
  ASSERT_TRUE(LoadRecord(walker, saved)) << log.text();
  EXPECT_EQ(SavedRecord(walker), saved);
  ASSERT_EQ(walker->GetJobs().size(), 2u);
  ZLnkAnimJob* walk = walker->GetJobs()[0];
  EXPECT_STREQ(walk->name, "Walk");
  EXPECT_EQ(walk->boneCount, 3);
  EXPECT_EQ(JobOfBone(HeadBone), walk);
  EXPECT_EQ(walker->GetJobs()[1]->boneCount, ZLnkAnimJob::Queued);
  // The clock goes on where it was, and the callbacks came back by their number.
  UpdateAt(TicksOf(41));
  EXPECT_NEAR(RootPos().z - root.z, 100.0f * (41.0f - 12.0f) / 30.0f, 0.5f);
  EXPECT_EQ(walker->calls.size(), 2u);
}

TEST_F(ObjectSave, ARecordOfOneCharacterFitsAnotherOfTheSameSkeleton) {
  ASSERT_TRUE(walker && guard) << log.text();
  Busy();
  const std::vector<u8> saved = SavedRecord(walker);
  ASSERT_TRUE(LoadRecord(guard, saved)) << log.text();
  EXPECT_EQ(guard->GetJobs().size(), 2u);
  EXPECT_NE(JobOfBone(SpineBone, guard), nullptr);
}

// A record written after every job was stopped (a hero that has died) holds no bone slots: it loads
// back so, though the object's skeleton has bones, and saves again to the same bytes.
TEST_F(ObjectSave, ARecordWrittenWithEveryJobStoppedLoadsBackWithoutBones) {
  ASSERT_NE(walker, nullptr) << log.text();
  Busy();
  walker->StopAllAnimJobs();
  const std::vector<u8> saved = SavedRecord(walker);
  ASSERT_TRUE(LoadRecord(walker, saved)) << log.text();
  EXPECT_FALSE(walker->HasAnimJobs());
  EXPECT_EQ(walker->GetBoneCount(), 0);
  EXPECT_EQ(SavedRecord(walker), saved);
}

// Damage done to a record of one job: where it lands and what it writes.
struct Damage {
  const char* what;
  u32 at;  // after the bytes that come before the job count
  u32 value;
};

class DamagedRecord : public ObjectSave, public testing::WithParamInterface<Damage> {};

// Record after the object's first part P: job count (4), key (4), job (108), header pointer (8), fit
// pointer (8), callback count (4), then per bone its 16 bytes, track and fit pointers (8 each) and
// its job's position (4).
constexpr u32 Job = 4 + 4;
constexpr u32 Slots = Job + 108 + 8 + 8 + 4;
constexpr u32 Slot = 16 + 8 + 8 + 4;

TEST_P(DamagedRecord, FailsItsLoadAndLeavesNoJob) {
  ASSERT_NE(walker, nullptr) << log.text();
  const std::vector<u8> empty = SavedRecord(walker);
  const u32 prefix = u32(empty.size()) - 4 - 3 * Slot - 48 - 4 - 12;
  ASSERT_NE(Play("Walk", LNKANIM_STARTNOW), nullptr);
  std::vector<u8> saved = SavedRecord(walker);
  ASSERT_EQ(saved.size(), empty.size() + Slots - 4);
  StoreLE32(&saved[prefix + GetParam().at], GetParam().value);
  EXPECT_FALSE(LoadRecord(walker, saved));
  EXPECT_FALSE(walker->HasAnimJobs());
  EXPECT_EQ(walker->GetBoneCount(), 3) << "the object stands as a new one";
  EXPECT_TRUE(log.Contains("does not fit: " + std::string(GetParam().what))) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedRecord,
    testing::Values(Damage{"job count", 0, u32(-1)}, Damage{"animation header", Job + 108 + 4, 8},
                    Damage{"job", Job + 68, 99},                    // drives more bones than there are
                    Damage{"job position", Slots + 16 + 8 + 8, 2},  // bone 0 of a second job
                    Damage{"track", Slots + Slot + 16 + 4, 0}));    // the spine's track pointer moved

}  // namespace
