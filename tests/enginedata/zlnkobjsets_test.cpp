// The linked object's sets, names and meshes: set names and animation names past what the object
// keeps, phase-synchronised starts, the second set's anim sound groups and the list for all
// levels, cut sequences lending the sets, message names of chunks, mesh changes, and the packed
// pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/enginedata/lnkobjtestsupport.h"

namespace {

// Adds to the character fixture what the set tests share: new set names given through the
// properties, as a scene would give them, the second set exchanged at run time, and a look into
// the calls the scene's objects recorded. That record is global and grows, so a test clears it
// before the step it wants to watch.
class ObjectSets : public LinkedObjectTest {
 protected:
  // The two set names as the object's properties.
  void ReadSetNames(const std::string& first, const std::string& second) {
    DBLKWriter writer(nullptr, 0);
    writer.WriteString(first.c_str());
    writer.WriteString(second.c_str());
    writer.WriteGroup();
    DBLK block(writer.GetBlock());
    walker->ReadProperties(&block);
    // The block was built on the writer's memory, so that memory is freed after the properties are
    // read. Nothing else here frees it.
    EngineFree(writer.GetBlock());
  }
  void UseOtherSetSecond() {
    const ZBoneOffset* fit = nullptr;
    walker->SetAnimSet2(walker->LoadPackedAnimFile("Other.anm", &fit), fit);
    ASSERT_STREQ(walker->GetAnimSet2Name(), "Other.anm");
  }
  bool Heard(const std::string& call) const {
    // The whole text has to match, including the message's argument.
    return std::find(g_sceneCalls.begin(), g_sceneCalls.end(), call) != g_sceneCalls.end();
  }
};

TEST_F(ObjectSets, SetNamesPastTheirLengthAreCutWithAWarningAndOpenNothing) {
  ASSERT_NE(walker, nullptr) << log.text();
  // The 600 characters in front push Walker.anm past the cut at 511. What is left names no file,
  // so the good name at the end must not open. The second name is read and opened all the same.
  ReadSetNames(std::string(600, 'x') + "Walker.anm", "Other.anm");
  EXPECT_TRUE(log.Contains("is longer than 511 characters: cut")) << log.text();
  EXPECT_TRUE(log.Contains("WARNING: Unable to find packed anim file"));
  EXPECT_STREQ(walker->GetAnimSet1Name(), "");
  EXPECT_STREQ(walker->GetAnimSet2Name(), "Other.anm");
  // Other.anm does hold a Shout, as the end of this test shows, yet it is not searched while the
  // first set is missing.
  EXPECT_EQ(walker->FindAnim("Shout"), nullptr) << "without anim set 1 nothing is found";
  ReadSetNames("Walker.anm", "Other.anm");
  const ZAnimRecord* shout = walker->FindAnim("Shout");
  ASSERT_NE(shout, nullptr);
  EXPECT_TRUE(walker->GetAnimSet2()->OwnsHeader(shout)) << "set 2 answers first";
}

TEST_F(ObjectSets, AnAnimationNamePastThirtyOneCharactersIsCutInTheJobWithAWarning) {
  ASSERT_NE(walker, nullptr) << log.text();
  ZLnkAnimJob* job = Play(LongAnimName, LNKANIM_STARTNOW);
  ASSERT_NE(job, nullptr);
  // The search uses the full name, or Play would have found nothing. Just the copy kept in the job
  // is cut.
  EXPECT_EQ(std::string(job->name), std::string(LongAnimName).substr(0, 31));
  EXPECT_TRUE(log.Contains("is longer than 31 characters: cut")) << log.text();
  // Patterns with a star are matched against the job's cut name, so the part before the star has
  // to lie within the first 31 characters.
  EXPECT_TRUE(walker->IsBonePlayingAnim("AnAnimationWhose*", HeadBone));
}

TEST_F(ObjectSets, APhaseSynchronisedJobStartsAtThePhaseOfTheRootsOne) {
  ASSERT_NE(walker, nullptr) << log.text();
  ZLnkAnimJob* stride = Play("Stride", LNKANIM_STARTNOW | LNKANIM_LOOP);
  ASSERT_NE(stride, nullptr);
  EXPECT_TRUE(stride->flags & LNKANIM_PHASESYNC) << "the header's flag";
  UpdateAt(TicksOf(9));
  // Stride drives the root and stands at frame 9 of 30. Nod takes over that share of its own
  // length, 0.3 of 10 frames, and so starts at frame 3.
  ZLnkAnimJob* nod = Play("Nod", LNKANIM_STARTNOW);
  ASSERT_NE(nod, nullptr);
  EXPECT_NEAR(nod->frame, 3.0f, 0.01f) << "30 % of its 10 frames";
  ZLnkAnimJob* head = Play("Head", LNKANIM_STARTNOW);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->frame, 0.0f) << "not synchronised: its start frame";
}

TEST_F(ObjectSets, AnimSoundGroupsOfTheSecondSetComeFirstAndTheListForAllLevelsAfter) {
  ASSERT_NE(walker, nullptr) << log.text();
  UseOtherSetSecond();
  ZGEOM* ownShout = Find("AnimSound\\Other_Shout");
  ASSERT_NE(ownShout, nullptr);
  g_sceneCalls.clear();
  ASSERT_NE(Play("Shout", LNKANIM_STARTNOW), nullptr);
  // The channel holds a reference to a copy of the group, not the group found above, so the two
  // are compared by name.
  ZGEOM* copy = ZGEOM::GeomOf(walker->GetAnimSoundChannel(0));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetName(), "Other_Shout");
  EXPECT_TRUE(Heard("Other_Shout:message msg_animsoundstart 0"));

  ASSERT_NE(Play("Yell", LNKANIM_STARTNOW), nullptr);
  EXPECT_EQ(walker->GetAnimSoundChannel(2), 0u) << "no list for all levels yet";
  // The list for all levels is found through a scene variable that holds an object reference.
  // Setting it has no effect on the walker until LoadAnimSounds reads it again.
  database->GetSceneCom()->SetLongTyped("AnimSoundAllLevels", s32(database->RefFromGeom(Find("Everywhere"))),
                                        COMTYPE_GEOMREF);
  walker->LoadAnimSounds();
  // The same animation as before, which got no sound then. The channel is filled now because the
  // list is known, and that must leave the Shout in channel 0 alone.
  ASSERT_NE(Play("Yell", LNKANIM_STARTNOW), nullptr);
  ZGEOM* yell = ZGEOM::GeomOf(walker->GetAnimSoundChannel(2));
  ASSERT_NE(yell, nullptr) << "channel 3: neither 0x10 nor 0x20";
  EXPECT_STREQ(yell->GetName(), "Other_Yell");
  EXPECT_NE(ZGEOM::GeomOf(walker->GetAnimSoundChannel(0)), nullptr) << "another channel";
}

TEST_F(ObjectSets, ACutSequenceLendsTheSetsAndTellsTheCameraWhenItEnds) {
  ASSERT_NE(walker, nullptr) << log.text();
  ZGEOM* camera = Find("AnimSound\\Walker_Shout");
  const u32 cameraRef = database->RefFromGeom(camera);
  // The object to be told is looked up through the variable MainCamera. It points to a sound group
  // here, whose received messages are recorded and can be checked.
  database->GetSceneCom()->SetLongTyped("MainCamera", s32(cameraRef), COMTYPE_GEOMREF);
  ASSERT_NE(Play("Walk", LNKANIM_STARTNOW | LNKANIM_LOOP), nullptr);
  // Even the looping Walk loses its bones, so the cut sequence starts from a character that
  // nothing drives.
  walker->StartCutSequence();
  EXPECT_TRUE(walker->IsInCutSequence());
  EXPECT_FALSE(walker->IsAnyBoneInUse()) << "the cut sequence takes every bone";
  const ZBoneOffset* fit = nullptr;
  walker->SetAnimSet1(walker->LoadPackedAnimFile("Other.anm", &fit), fit);
  ASSERT_NE(Play("Shout", LNKANIM_STARTNOW), nullptr) << "the cut sequence's own set plays";
  g_sceneCalls.clear();
  walker->EndCutSequence();
  EXPECT_FALSE(walker->IsInCutSequence());
  // The message carries the walker's reference as its argument, so the receiver can tell which
  // character has left the sequence.
  EXPECT_TRUE(
      Heard("Walker_Shout:message msg_lnkobjoutofcutseq " + std::to_string(database->RefFromGeom(walker))))
      << testing::PrintToString(g_sceneCalls);
  EXPECT_STREQ(walker->GetAnimSet1Name(), "Walker.anm") << "the object's own set is back";
  EXPECT_FALSE(walker->IsAnyBoneInUse());
  // Walk belongs to the object's own set, so playing it shows that the set itself is back and not
  // just its name.
  EXPECT_NE(Play("Walk", LNKANIM_STARTNOW), nullptr);
}

TEST_F(ObjectSets, ANameChunkRegistersItsMessageAndSendsNothing) {
  ASSERT_NE(walker, nullptr) << log.text();
  CHUNK root(0x4B4E4843);
  auto* item = new CHUNK(0x454D414E, &root);  // "NAME"
  item->AddString("MSG_FROM_A_CHUNK");
  std::vector<u8> image(root.CalcSize(false));
  // Serialize is given the address of a pointer, so it gets a copy and the start of the image
  // stays known for the read below.
  u8* cursor = image.data();
  root.Serialize(&cursor, false);
  g_sceneCalls.clear();
  walker->ends.clear();
  EXPECT_FALSE(walker->ReadNameChunk(1, 2, 3, image.data()));
  bool registered = false;
  for (u16 n = 0; n < ZEngineDataBase::MessageNameCount; ++n) {
    const char* name = database->GetMessageName(n);
    // A number without a name gives null, which must not reach strcmp. The name is looked for in
    // small letters, although the chunk holds capitals.
    registered |= name && strcmp(name, "msg_from_a_chunk") == 0;
  }
  EXPECT_TRUE(registered);
  EXPECT_TRUE(g_sceneCalls.empty()) << testing::PrintToString(g_sceneCalls);
  // Without data the answer is the same false, and nothing is read.
  EXPECT_FALSE(walker->ReadNameChunk(0, 0, 0, nullptr));
}

TEST_F(ObjectSets, AMeshChangeKeepsTheBonesOfTheSameKindAndEndsJobsLeftWithout) {
  ASSERT_NE(walker, nullptr) << log.text();
  // The two refused changes come first. The jobs played after them show that a refusal leaves the
  // old skeleton in use, with the spine and the head still there.
  EXPECT_FALSE(walker->ChangeMesh(Find("Outfit\\Ground")));
  EXPECT_TRUE(log.Contains("WARNING: Unable to change mesh on Body(Walker) to Ground"));
  EXPECT_FALSE(walker->ChangeMeshByName("Outfit#2"));
  EXPECT_TRUE(log.Contains("WARNING: Unable to change mesh on Body(Walker) to Outfit"));

  ZLnkAnimJob* look = Play("Look", LNKANIM_STARTNOW);
  ZLnkAnimJob* head = Play("Head", LNKANIM_STARTNOW);
  ASSERT_TRUE(look && head);
  const s32 headId = head->id;
  // Head has taken one of Look's two bones, so each job now holds a single bone and the fate of
  // that bone decides the fate of its job.
  EXPECT_EQ(look->boneCount, 1);
  // The new skeleton has two bones and no head. Look is carried over with the spine, while Head
  // has nothing left to drive and ends within this call.
  EXPECT_TRUE(walker->ChangeMesh(Find("Outfit")));
  EXPECT_EQ(walker->GetBoneCount(), 2);
  EXPECT_STREQ(walker->GetOwnerName(), "Outfit");
  EXPECT_TRUE(log.Contains("Changing geometry to Outfit"));
  EXPECT_EQ(JobOfBone(SpineBone), look) << "the spine is the spine of the new skeleton";
  EXPECT_EQ(look->boneCount, 1);
  ASSERT_EQ(walker->ends.size(), 1u);
  EXPECT_EQ(walker->ends[0].name, "Head") << "its bone is gone";
  EXPECT_EQ(walker->ends[0].id, headId);
  UpdateAt(100);
  // The ended job stays in the table until an update removes it, as with a job that ran to its
  // end.
  EXPECT_EQ(walker->GetJobs().size(), 1u);
}

TEST_F(ObjectSets, APackedPoseUnpacksToTheSameBonesWithinItsSteps) {
  ASSERT_NE(walker, nullptr) << log.text();
  const ZMatPos* rest = walker->GetRestOffsets();
  ASSERT_NE(rest, nullptr);
  // Pelvis at its place, the spine turned about z, the head turned about x below it.
  ZMatPos bones[3];
  bones[0].mat.SetIdentity();
  bones[0].pos = {0, 90, 0};
  ZMat3 turn;
  Mat3FromAxisAngle(turn, {0, 0, 1}, 0.5f);
  bones[1].mat = turn;
  // Rest offsets are relative to the parent bone. The pelvis is not turned, so adding the offset
  // is enough here.
  bones[1].pos = bones[0].pos + rest[1].pos;
  ZMat3 nod;
  Mat3FromAxisAngle(nod, {1, 0, 0}, -0.3f);
  // The head's own turn comes first and the spine's second, which makes the matrix relative to the
  // object. Its offset below is turned by the spine in the same way before the spine's place is
  // added.
  Mat3MultiplyTo(bones[2].mat, nod, bones[1].mat);
  bones[2].pos = bones[1].mat.LocalToParent(rest[2].pos) + bones[1].pos;
  walker->PackPose(bones);
  const s8* pelvis = walker->GetBoneSlot(0)->packed;
  // A height of 90 is stored as 45. Half units let a signed byte reach 254, at the price of steps
  // of 2.
  EXPECT_EQ(pelvis[1], 45) << "the pelvis's position halved";
  ZMatPos out[3];
  // The caller supplies the root's placement before unpacking, and the other bones are built on
  // it. The comparison therefore starts at bone 1.
  out[0] = bones[0];
  walker->UnpackPose(out);
  for (int bone = 1; bone < 3; ++bone) {
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col)
        EXPECT_NEAR(out[bone].mat.At(row, col), bones[bone].mat.At(row, col), 0.02f) << bone << row << col;
    }
    // Packing to bytes loses precision, so the pose comes back close and not equal: within 0.02
    // for a matrix element and 1 unit for a position.
    EXPECT_NEAR((out[bone].pos - bones[bone].pos).Length(), 0.0f, 1.0f) << bone;
  }
}

}  // namespace
