// Fastening a geom of the level to a bone of a linked object: on the first frame, off and on again
// by message, hidden from its own drawing only for use owner draw 1, found again in a restored game;
// a routine without a geom to attach, or on another kind of geom, goes.
#include "engine/eventsbase/zattachgeomtobone.h"

#include "engine/drawing/zbonemodifybase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsextend/zlnkobj.h"
#include "tests/eventsbase/routinescene.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

// The skeleton, the routine's property and the check in SwordOnHand have to agree on this number.
constexpr u32 RightHand = 21;

class AttachGeomToBoneTest : public RoutineSceneTest {
 protected:
  // A character of one bone (the right hand) carrying the routine, and the sword it attaches (or a
  // reference that names nothing); on a plain object instead when asked.
  void LoadHand(s32 useOwnerDraw, bool onCharacter = true, bool swordNamed = true) {
    PrimBufferWriter prims;
    u32 mesh = prims.Record(PRIMTYPE_SKINNED, ZPrimRecord::SkinnedBytes, 0, 0, 0, 0);
    // The box is drawn around the bone's place at (0, 100, 0).
    prims.Set<u32>(mesh, ZPrimRecord::BoundsAt, prims.Bounds({-5, 90, -5}, {5, 110, 5}));
    WriteSkeleton(prims, mesh, {{"Hand", u8(RightHand), -1, {0, 100, 0}}});
    SceneWriter scene;
    int body = scene.Add("Body", onCharacter ? ZLNKOBJ::TypeId : TestTypeStdObj);
    int sword = scene.Add("Sword", TestTypeGroup);
    scene.Add("Blade", TestTypeStdObj, sword);
    // 99 lies beyond the few geoms of this scene, so the reference finds nothing.
    const u32 swordRef = swordNamed ? scene.GeomRef(sword) : 99;
    scene[body].primitive = onCharacter ? mesh : 0;
    scene[body].routines = {{"AttachGeomToBone", 0.0f}};
    scene[body].properties = SceneWriter::Block([&](DBLKWriter& w) {
      // A linked object reads a section of its own, two strings and a group end, before the
      // routine's values. A plain object has no such section, and writing it there would shift
      // what the routine reads.
      if (onCharacter) {
        w.WriteString("");
        w.WriteString("");
        w.WriteGroup();
      }
      w.WriteGeomRef(swordRef);
      w.WriteLong(s32(RightHand));
      w.WriteLong(useOwnerDraw);
      w.WriteGroup();
    });
    scene.SetPart("prm", prims.Part());
    Load(scene);
    // On a plain object the cast gives null. The routine below is null too if it has removed
    // itself during loading, which the last two tests rely on.
    link = dynamic_cast<ZLNKOBJ*>(Find("Body"));
    sword_ = Find("Sword");
    routine = RoutineOf<ZGEOM_AttachGeomToBone>("Body", "AttachGeomToBone");
  }
  bool SwordOnHand() {
    // A missing link or modifier counts as not attached, so this can be asked at any stage while
    // the sword exists.
    ZBoneModifyBase* modifier = link ? link->GetBoneModifier() : nullptr;
    return modifier && modifier->GetAttachedBone(sword_->GetNode()) == RightHand;
  }
  bool SwordHidden() { return sword_->GetNode()->Has(ZBaseGeom::TreeHidden); }

  ZLNKOBJ* link = nullptr;
  ZGEOM* sword_ = nullptr;
  ZGEOM_AttachGeomToBone* routine = nullptr;
};

TEST_F(AttachGeomToBoneTest, TheFirstFrameAttachesAndTheMessagesTakeItOffAndPutItOnAgain) {
  LoadHand(0);
  ASSERT_TRUE(link && routine) << log.text();
  // Loading alone does not attach; the first frame does.
  EXPECT_FALSE(routine->IsAttached());
  FrameAt(100);
  EXPECT_TRUE(routine->IsAttached());
  EXPECT_TRUE(SwordOnHand());
  FrameAt(200);
  Send(link, "AttachToBone", 0);
  // Neither a second frame nor a message to attach adds another entry while the sword is already
  // on the hand.
  EXPECT_EQ(link->GetBoneModifier()->GetAttachmentCount(), 1) << "attached once";
  Send(link, "DetachFromBone", 0);
  EXPECT_FALSE(routine->IsAttached());
  EXPECT_FALSE(SwordOnHand());
  Send(link, "DetachFromBone", 0);
  // The second detach ends in the routine itself, so the complaint about a geom that was not
  // attached never reaches the log.
  EXPECT_FALSE(log.Contains("was not attached")) << "detaching twice changes nothing";
  Send(link, "AttachToBone", 0);
  EXPECT_TRUE(SwordOnHand());
}

class OwnerDrawTest : public AttachGeomToBoneTest, public testing::WithParamInterface<s32> {};

TEST_P(OwnerDrawTest, OnlyOneHidesTheGeomAndDetachingDoesNotShowItAgain) {
  LoadHand(GetParam());
  ASSERT_TRUE(link && routine) << log.text();
  FrameAt(100);
  // The value 2 is among the cases to show that the routine compares with 1 and does not take any
  // non-zero value as a yes.
  const bool hides = GetParam() == ZGEOM_AttachGeomToBone::OwnerDraws;
  EXPECT_EQ(SwordHidden(), hides);
  Send(link, "DetachFromBone", 0);
  // Detaching leaves the flag as it was, so a hidden sword stays hidden after it has left the
  // hand.
  EXPECT_EQ(SwordHidden(), hides);
}

INSTANTIATE_TEST_SUITE_P(UseOwnerDraw, OwnerDrawTest, testing::Values(0, 1, 2));

TEST_F(AttachGeomToBoneTest, TheAttachmentComesBackInARestoredGame) {
  LoadHand(1);
  ASSERT_TRUE(link && routine) << log.text();
  FrameAt(100);
  // Detached before saving on purpose: a routine that started afresh would attach itself in the
  // frame SaveAndRestore runs, so finding it still detached shows that its state came from the
  // saved game.
  Send(link, "DetachFromBone", 0);
  SaveAndRestore(300);
  // The pointers taken before the restore must not be used any more, so the geoms and the routine
  // are looked up again.
  link = dynamic_cast<ZLNKOBJ*>(Find("Body"));
  sword_ = Find("Sword");
  routine = RoutineOf<ZGEOM_AttachGeomToBone>("Body", "AttachGeomToBone");
  ASSERT_TRUE(link && routine && sword_);
  EXPECT_FALSE(routine->IsAttached());
  EXPECT_EQ(routine->GetBone(), s32(RightHand));
  // This works only if the restored routine still knows its geom as well as its bone.
  Send(link, "AttachToBone", 0);
  EXPECT_TRUE(SwordOnHand());
}

TEST_F(AttachGeomToBoneTest, AGeomThatWentIsLeftAlone) {
  LoadHand(1);
  ASSERT_TRUE(link && routine) << log.text();
  // The sword goes after loading but before the first frame, so the routine holds a reference that
  // no longer leads anywhere. From here on sword_ dangles, and SwordOnHand and SwordHidden must
  // not be called.
  sword_->GetNode()->Delete();
  FrameAt(100);
  EXPECT_FALSE(routine->IsAttached());
  EXPECT_TRUE(log.Contains("WARNING: ZAttachGeomToBone on Body: the geom to attach is gone"));
  EXPECT_EQ(link->GetBoneModifier()->GetAttachmentCount(), 0);
}

TEST_F(AttachGeomToBoneTest, WithoutAGeomToAttachTheRoutineGoes) {
  // The character is valid here and only the sword's reference is bad, so the error comes from
  // that check.
  LoadHand(0, true, false);
  EXPECT_TRUE(log.Contains("ERROR: ZAttachGeomToBone on Body has no geom to attach")) << log.text();
  EXPECT_EQ(RoutineOf<ZGEOM_AttachGeomToBone>("Body", "AttachGeomToBone"), nullptr);
}

TEST_F(AttachGeomToBoneTest, OnAnotherKindOfGeomTheRoutineGoes) {
  // The sword is named correctly this time, which leaves the kind of geom as the reason for the
  // error.
  LoadHand(0, false);
  EXPECT_TRUE(log.Contains("ERROR: ZAttachGeomToBone is placed on non-lnkobj Body")) << log.text();
  EXPECT_EQ(RoutineOf<ZGEOM_AttachGeomToBone>("Body", "AttachGeomToBone"), nullptr);
}

}  // namespace
