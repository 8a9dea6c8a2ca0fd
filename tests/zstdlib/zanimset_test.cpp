// Animation sets of a packed directory: found by name, their headers, links, tracks and fit tables,
// the list of open sets, and damaged sets that do not open.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/lwtest.h"
#include "tools/scenewriter/animfixtures.h"

namespace {

constexpr u32 Skeleton = 0x4400;
// Sizes the fit table and is passed to OpenSet, so both sides agree on the number of fit records.
constexpr u32 Bones = 2;

// The data of the file image's n-th animation chunk (from 0): the header.
u8* HeaderAt(std::vector<u8>& file, u32 n) {
  // Walks the root's children by their size words and counts those of id 10. Because of the short
  // circuit, n goes down on such chunks and not on others.
  const void* child = ChunkImageFirstChild(file.data());
  for (u32 i = 0, count = ChunkImageChildCount(file.data()); i < count; ++i) {
    // The accessor returns a const pointer, so its distance from the start of the file is applied
    // to the writable buffer.
    if (LoadLE32(child) == 10 && n-- == 0) return file.data() + (ChunkImageData(child) - file.data());
    child = static_cast<const u8*>(child) + (LoadLE32(static_cast<const u8*>(child) + 4) & CHUNK::SizeMask);
  }
  // Reached when the image has n or fewer animation chunks. Put does not test for it, so its
  // callers must name a header that exists.
  return nullptr;
}

// Tests call Build, may then alter the image, and call Open last, since Open packs the image as it
// stands into a new directory.
class AnimSetTest : public ::testing::Test {
 protected:
  // "Walk" (pelvis and spine, linked to "Run") and "Run" (pelvis), with a fit table for Skeleton.
  void Build(const std::function<void(AnimFileBuilder&, TrackRecord&)>& change = nullptr) {
    AnimFileBuilder file;
    TrackRecord pelvis = StillTrack(file, 2, 20, {0, 90, 0});
    TrackRecord spine = StillTrack(file, 11, 20, {0, 20, 0});
    // Runs before the spine track is added, so a test can spoil the record or put further chunks
    // ahead of the two animations.
    if (change) change(file, spine);
    const u32 pelvisAt = file.AddTrack(pelvis), spineAt = file.AddTrack(spine);
    AnimFileBuilder::SetAnim walk;
    walk.name = "Walk";
    walk.lastFrame = 20;
    walk.flags = ZAnimRecord::Loopable;
    // Links count headers from 1, so 2 is "Run", the second one added; 0 means no link.
    walk.link = 2;
    walk.words[1] = 77;
    walk.tracks = {{"Pelvis", pelvisAt}, {"Spine", spineAt}};
    file.AddSetAnimation(walk);
    // "Run" keeps the frame range, flags and words of "Walk"; name, link and tracks are replaced.
    AnimFileBuilder::SetAnim run = walk;
    run.name = "Run";
    run.link = 0;
    run.tracks = {{"Pelvis", pelvisAt}};
    file.AddSetAnimation(run);
    file.AddSetFit(Skeleton, std::vector<u8>(Bones * ZAnimFile::FitRecordBytes, 0));
    image = file.Build();
  }
  bool Open(const char* name = "Anims\\Guard.anm", u32 key = Skeleton) {
    // The same image is packed twice under different names, so opening by name has to tell the
    // entries apart, and a test can open a second set of equal content.
    directory = AnimDirectory({{"Other.anm", image}, {"Anims\\Guard.anm", image}});
    return set.OpenSet(&fit, name, key, Bones, directory.data(), u32(directory.size()));
  }

  CoreEnvironment env;
  LogCapture log;
  std::vector<u8> image, directory;
  ZAnimFile set;
  const u8* fit = nullptr;
};

TEST_F(AnimSetTest, ASetIsFoundByItsNameWithItsHeadersTracksLinksAndFitTable) {
  Build();
  ASSERT_TRUE(Open("anims/GUARD.anm")) << log.text();
  EXPECT_STREQ(set.GetAnimData(), "Anims\\Guard.anm");
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(set.GetAnimCount(), 2u);
  // Stars are dropped and case is ignored, so this finds "Walk".
  const ZAnimRecord* walk = set.FindAnim("*wa*LK");
  const ZAnimRecord* run = set.FindAnim("Run");
  ASSERT_TRUE(walk && run);
  EXPECT_STREQ(walk->Name(), "Walk");
  EXPECT_EQ(walk->LastFrame(), 20);
  EXPECT_EQ(walk->FramesPerSecond(), 25);
  EXPECT_EQ(walk->CopiedWord(1), 77u);
  EXPECT_EQ(set.FindAnim("Swim"), nullptr);
  EXPECT_TRUE(set.OwnsHeader(walk));
  // A pointer into the middle of a header is refused; it must be the header's exact start.
  EXPECT_FALSE(set.OwnsHeader(reinterpret_cast<const ZAnimRecord*>(reinterpret_cast<const u8*>(walk) + 4)));
  EXPECT_EQ(set.GetLinkedAnim(walk), run);
  EXPECT_EQ(set.GetLinkedAnim(run), nullptr);
  ASSERT_EQ(set.GetTrackCount(walk), 2u);
  EXPECT_EQ(ZAnimFile::GetTrackBoneId(set.GetTrack(walk, 1)), 11);
  EXPECT_EQ(set.GetTrack(walk, 2), nullptr);
  EXPECT_EQ(set.FindTrack(walk, "spine"), set.GetTrack(walk, 1));
  EXPECT_EQ(set.FindTrack(walk, "Sp*"), set.GetTrack(walk, 1));
  EXPECT_EQ(set.FindTrack(run, "Spine"), nullptr);
  ZVec3 position;
  ZQuat rotation;
  set.GetBoneKey(set.GetTrack(walk, 1), true, &position, &rotation, -3.0f);
  EXPECT_EQ(position, (ZVec3{0, 20, 0}));
  EXPECT_FALSE(Open("Guard.anm")) << "the whole name";
}

TEST_F(AnimSetTest, OnlyOpenSetsAnswerForTheirHeaders) {
  Build();
  ASSERT_TRUE(Open());
  const ZAnimRecord* walk = set.FindAnim("Walk");
  EXPECT_EQ(ZAnimFile::FindSetOf(walk), &set);
  std::unique_ptr<ZAnimFile> shared = set.ShareSet();
  EXPECT_TRUE(shared->OwnsHeader(walk));
  {
    ZAnimFile other;
    ASSERT_TRUE(
        other.OpenSet(nullptr, "Other.anm", Skeleton, Bones, directory.data(), u32(directory.size())));
    // Both sets hold equal bytes, so it is the address of the header that decides which set
    // answers.
    EXPECT_EQ(ZAnimFile::FindSetOf(other.FindAnim("Walk")), &other);
  }
  ASSERT_TRUE(set.Open(nullptr, "Walk", 0, image.data())) << "the same object reading one animation";
  // The shared object is still alive here and recognised this header above, yet FindSetOf does not
  // return it.
  EXPECT_EQ(ZAnimFile::FindSetOf(walk), nullptr) << "a set no longer open";
}

TEST_F(AnimSetTest, AFitTableOfAnotherSkeletonIsNone) {
  Build();
  // The set opens all the same; a missing fit table costs nothing but the fit data.
  ASSERT_TRUE(Open("Anims\\Guard.anm", Skeleton + 1));
  EXPECT_EQ(fit, nullptr);
}

// A damaged set and the reason its warning names.
struct SetDamage {
  const char* reason;
  // Changes the content while the file is being built; patch changes the finished bytes. Either
  // may be null, and a case uses one of them.
  std::function<void(AnimFileBuilder&, TrackRecord&)> build;
  std::function<void(std::vector<u8>&)> patch;
};

class DamagedSetTest : public AnimSetTest, public testing::WithParamInterface<SetDamage> {};

TEST_P(DamagedSetTest, DoesNotOpen) {
  Build(GetParam().build);
  // Has to come after Build, which overwrites the image, and before Open, which copies it into the
  // directory.
  if (GetParam().patch) GetParam().patch(image);
  EXPECT_FALSE(Open());
  EXPECT_TRUE(log.Contains(std::string("is damaged: ") + GetParam().reason)) << log.text();
  EXPECT_EQ(fit, nullptr);
  EXPECT_EQ(set.GetAnimData(), nullptr);
}

// Overwrites the 32-bit word at byte offset at in the data of the header-th animation.
void Put(std::vector<u8>& image, u32 header, u32 at, u32 value) {
  StoreLE32(HeaderAt(image, header) + at, value);
}

// Patches spoil header 0: an index that is not its own, a link past the two headers, a negative
// last frame, a name without a terminator, a track table far outside the data. Builder changes
// spoil the spine track, add a header too short for a set, or start the fit table at place 3,
// where its two records no longer fit into the data.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedSetTest,
    testing::Values(
        SetDamage{"header out of place", nullptr, [](auto& i) { Put(i, 0, ZAnimRecord::IndexAt, 5); }},
        SetDamage{"link to no header", nullptr, [](auto& i) { Put(i, 0, ZAnimRecord::LinkAt, 8); }},
        SetDamage{"frame range", nullptr, [](auto& i) { Put(i, 0, ZAnimRecord::LastFrameAt, u32(-4)); }},
        SetDamage{"unterminated name", nullptr,
                  [](auto& i) { memset(HeaderAt(i, 0), 'x', ZAnimRecord::IndexAt); }},
        SetDamage{"track table outside the data pool", nullptr,
                  [](auto& i) { Put(i, 0, ZAnimRecord::TracksAt, 0xFFFF0); }},
        SetDamage{"damaged track", [](AnimFileBuilder&, TrackRecord& t) { t.rotKeys = 4000; }, nullptr},
        SetDamage{"damaged track", [](AnimFileBuilder&, TrackRecord& t) { t.flags = 0x4; }, nullptr},
        SetDamage{"short header", [](AnimFileBuilder& f, TrackRecord&) { f.AddAnimation("Plain", {}); },
                  nullptr},
        SetDamage{"fit table outside the fit data",
                  [](AnimFileBuilder& f, TrackRecord&) { f.AddFitBones(0, Skeleton, 3); }, nullptr}));

TEST_F(AnimSetTest, ADamagedDirectoryOpensNothing) {
  Build();
  directory = AnimDirectory({{"Anims\\Guard.anm", image}});
  // Cuts the last four bytes off, so the directory is shorter than its entries need.
  directory.resize(directory.size() - 4);
  EXPECT_FALSE(
      set.OpenSet(&fit, "Anims\\Guard.anm", Skeleton, Bones, directory.data(), u32(directory.size())));
  EXPECT_FALSE(set.OpenSet(&fit, nullptr, Skeleton, Bones, image.data(), u32(image.size())));
}

}  // namespace
