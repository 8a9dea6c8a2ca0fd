// The player objects named by the scene values "VanguardGround" to "VanguardGround4".
#include "engine/enginedata/vanguardground.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/ccom.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

class VanguardGroundTest : public SceneTest {
 protected:
  // Stores the reference of the node's owner, not of the node itself, typed as a geom reference.
  void Name(const char* value, ZBaseGeom* node) {
    database->GetSceneCom()->SetIntTyped(value, s32(database->RefFromGeom(node->GetOwner())),
                                         COMTYPE_GEOMREF);
  }
};

TEST_F(VanguardGroundTest, EachPlayerHasItsOwnValueAndOthersNone) {
  ZBaseGeom* first = Make("First");
  ZBaseGeom* third = Make("Third");
  Name("VanguardGround", first);
  Name("VanguardGround3", third);
  // Player indices count from 0 but the value names from 1, the first without a digit: index 2
  // reads "VanguardGround3".
  EXPECT_EQ(VanguardGround(), first->GetOwner());
  EXPECT_EQ(VanguardGroundRef(0), database->RefFromGeom(first->GetOwner()));
  EXPECT_EQ(VanguardGround(2), third->GetOwner());
  EXPECT_EQ(VanguardGround(1), nullptr);
  EXPECT_EQ(VanguardGroundRef(1), 0u);
  // A value of this name exists so that an index past the last player is refused by its range, not
  // for want of a value.
  Name("VanguardGround5", first);
  for (int outside : {-1, VanguardPlayerCount}) {
    EXPECT_EQ(VanguardGroundRef(outside), 0u);
    EXPECT_EQ(VanguardGround(outside), nullptr);
  }
}

TEST_F(VanguardGroundTest, AGoneObjectKeepsItsReferenceButIsNoGeom) {
  ZBaseGeom* player = Make("Player");
  Name("VanguardGround4", player);
  // Taken while the object lives: deletion leaves the number in the scene value, but it no longer
  // leads to a geom.
  u32 ref = VanguardGroundRef(3);
  player->Delete();
  player->Release();
  EXPECT_EQ(VanguardGroundRef(3), ref);
  EXPECT_EQ(VanguardGround(3), nullptr);
}

}  // namespace
