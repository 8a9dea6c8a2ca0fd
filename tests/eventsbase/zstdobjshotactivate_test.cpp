// Shot activation in a loaded scene: "Vase" in the group "Yard" (at (10, 0, 0)) gives way to the
// prepared group "Pieces", whose child "Loose" is dynamic and room-assigned and "Fixed" is not.
#include "engine/eventsbase/zstdobjshotactivate.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/zcoliline.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// The numbers follow the order of the Add calls in ShotScene, counted from 1: Pieces 1, Loose 2,
// Fixed 3, Yard 4, Vase 5, Stone 6. An object added earlier in that list shifts them.
constexpr u32 PiecesRef = 1, VaseRef = 5, StoneRef = 6;

SceneWriter ShotScene(std::vector<u32> activate, std::vector<u32> remove) {
  SceneWriter scene = SceneWithMessages({});
  int pieces = scene.Add("Pieces", TestTypeGroup);
  int loose = scene.Add("Loose", TestTypeStdObj, pieces);
  scene[loose].position = {0.0f, 1.0f, 0.0f};
  scene[loose].nodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
  int fixed = scene.Add("Fixed", TestTypeStdObj, pieces);
  scene[fixed].position = {0.0f, 0.0f, 1.0f};
  int yard = scene.Add("Yard", TestTypeGroup);
  scene[yard].position = {10.0f, 0.0f, 0.0f};
  int vase = scene.Add("Vase", TestTypeStdObj, yard);
  scene[vase].position = {1.0f, 2.0f, 3.0f};
  scene[vase].routines = {{"ShotActivate", 0.0f}};
  // The routine tells the two tables apart by their order alone: first the groups to activate,
  // then the objects to remove.
  scene[vase].properties = SceneWriter::Block([activate, remove](DBLKWriter& w) {
    WriteRefTab(w, activate);
    WriteRefTab(w, remove);
    w.WriteGroup();
  });
  scene.Add("Stone", TestTypeStdObj, yard);
  return scene;
}

class ShotActivateTest : public RoutineSceneTest {
 protected:
  // Gives null once the routine has left the vase, which the tests take as the sign that it is
  // disarmed.
  ZSTDOBJ_ShotActivate* Shot() { return RoutineOf<ZSTDOBJ_ShotActivate>("Yard\\Vase", "ShotActivate"); }
  // A projectile hit on the vase, the line's hit object being the geom given.
  void Hit(ZGEOM* hitObject) {
    ZColiLine line;
    line.hitObject = hitObject;
    ZProjectileHitRecord record;
    record.query = &line;
    // The record points at the line and the message at the record, so all three have to live until
    // ReceiveMessage returns. A null hit object stands for a hit without a collision.
    ZMsgRecord<ZProjectileHitRecord> sent(&record);
    Find("Yard\\Vase")->ReceiveMessage(Msg("ProjectileHit"), sent.Data(), nullptr);
  }
  bool MayPass() {
    ZCanPenetrateRecord question;
    ZMsgRecord<ZCanPenetrateRecord> sent(&question);
    Find("Yard\\Vase")->ReceiveMessage(Msg("CanPenetrate"), sent.Data(), nullptr);
    // The routine answers by writing into the record, so the question is read back after the call;
    // anything but 1 counts as no.
    return question.answer == 1;
  }
  int ChildrenOf(const char* path) { return int(static_cast<ZGROUP*>(Find(path))->GetChildCount()); }
  ZVec3 WorldPos(ZGEOM* geom) {
    ZMat3 mat;
    ZVec3 pos;
    geom->GetNode()->GetWorldMatPos(&mat, &pos);
    return pos;
  }
};

void ExpectNear(const ZVec3& a, const ZVec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

}  // namespace

TEST_F(ShotActivateTest, ShotsPassOnlyThroughAnObjectThatDeletesItself) {
  struct Case {
    std::vector<u32> remove;
    bool passes;
  };
  for (const Case& c : {Case{{VaseRef}, true}, Case{{StoneRef}, false}, Case{{}, false}}) {
    Load(ShotScene({PiecesRef}, c.remove));
    EXPECT_EQ(MayPass(), c.passes) << c.remove.size();
    // A number sent under the name is no question.
    Send(Find("Yard\\Vase"), "CanPenetrate", 1);
  }
}

TEST_F(ShotActivateTest, AHitReplacesTheObjectByItsPiecesAndFreesTheLooseOnes) {
  Load(ShotScene({PiecesRef}, {VaseRef}));
  // Counted before the hit, since the loose piece is expected to add exactly one child to the
  // root.
  int rootChildren = int(database->GetRootGroup()->GetChildCount());
  Hit(Find("Yard\\Vase"));
  EXPECT_EQ(Find("Yard\\Vase"), nullptr);
  // Only the copy is left beside the stone; it stands where the vase stood.
  ASSERT_EQ(ChildrenOf("Yard"), 2);
  // The copy is found by ruling out the stone, the only other child left, so the test needs no
  // name for it.
  ZGEOM* copy = nullptr;
  for (ZBaseGeom* node = static_cast<ZGROUP*>(Find("Yard"))->GetFirstChild(); node;
       node = node->GetNextSibling())
    if (node->GetOwner() != Find("Yard\\Stone")) copy = node->GetOwner();
  ASSERT_NE(copy, nullptr);
  ExpectNear(copy->GetNode()->GetPos(), {1.0f, 2.0f, 3.0f});
  // The fixed piece stays in the copy; the loose one moved under the root at its world place.
  ASSERT_EQ(static_cast<ZGROUP*>(copy)->GetChildCount(), 1u);
  // Yard (10, 0, 0) plus the copy (1, 2, 3) plus Fixed (0, 0, 1).
  ExpectNear(WorldPos(static_cast<ZGROUP*>(copy)->GetFirstChild()->GetOwner()), {11.0f, 2.0f, 4.0f});
  ASSERT_EQ(int(database->GetRootGroup()->GetChildCount()), rootChildren + 1);
  ZGEOM* loose = nullptr;
  // Only direct children of the root are searched, so a Loose still inside a group is not taken
  // for the freed one.
  for (ZBaseGeom* node = database->GetRootGroup()->GetFirstChild(); node; node = node->GetNextSibling())
    if (node->GetOwner()->GetName() && std::string(node->GetOwner()->GetName()) == "Loose")
      loose = node->GetOwner();
  ASSERT_NE(loose, nullptr);
  // Yard (10, 0, 0), the vase's place (1, 2, 3) and Loose's own offset (0, 1, 0) add up to this,
  // so the change of parent keeps the world position.
  ExpectNear(WorldPos(loose), {11.0f, 3.0f, 3.0f});
  EXPECT_FALSE(loose->GetNode()->Has(ZBaseGeom::Inactive));
  std::string text = log.text();
  for (const char* line : {"ShotActivate Vase", "WARNING: Object Pieces is not an allocmany object",
                           "Activate Pieces", "Delete Vase"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(ShotActivateTest, OnlyTheFirstHitCountsAndTheRoutineLeaves) {
  Load(ShotScene({PiecesRef}, {StoneRef}));
  Send(Find("Yard\\Vase"), "ProjectileHit", 1);  // a number is no hit
  ASSERT_NE(Shot(), nullptr);
  EXPECT_FALSE(Shot()->HasFired());
  Hit(Find("Yard\\Vase"));
  // A second copy would bring Yard to three children below; the two expected are the vase and the
  // first copy, the stone being removed.
  Hit(Find("Yard\\Vase"));
  EXPECT_EQ(Shot(), nullptr);
  EXPECT_EQ(Find("Yard\\Stone"), nullptr);
  // The vase stays beside its single copy.
  EXPECT_EQ(ChildrenOf("Yard"), 2);
}

TEST_F(ShotActivateTest, AHitWithoutCollisionOnlyDisarms) {
  Load(ShotScene({PiecesRef}, {VaseRef}));
  Hit(nullptr);
  EXPECT_NE(Find("Yard\\Vase"), nullptr);
  EXPECT_EQ(Shot(), nullptr);
  // The two children are the vase and the stone: nothing was copied or removed, though the hit
  // used up the routine.
  EXPECT_EQ(ChildrenOf("Yard"), 2);
}

TEST_F(ShotActivateTest, ASavedGameKeepsTheObjectArmedAndTheNotifyTargetIsTold) {
  Load(ShotScene({PiecesRef}, {VaseRef}));
  SaveAndRestore(0);
  ASSERT_NE(Shot(), nullptr);
  EXPECT_FALSE(Shot()->HasFired());
  Send(Find("Yard\\Vase"), "MSG_NOTIFYDUPLICATEGEOM", Ref(Find("Yard\\Stone")));
  EXPECT_EQ(Shot()->GetNotifyTarget(), Ref(Find("Yard\\Stone")));
  // A hit after the restore shows that the saved lists still work, not only the flag.
  Hit(Find("Yard\\Vase"));
  EXPECT_EQ(Find("Yard\\Vase"), nullptr);
}
