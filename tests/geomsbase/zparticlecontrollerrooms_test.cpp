// The particle controller as a moving node placed in its rooms automatically: initialised, it takes
// its parent's box and stands in the rooms of that box, as a node given that box from the start does
// (and as a restored game places it), not in those of the box the scene wrote it with.
#include <gtest/gtest.h>

#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/geomsbase/zparticlecontroller.h"
#include "tests/enginedata/roomtestsupport.h"

namespace {

// Two rooms of 40 x 40 x 100 units along z, the hall around the origin and the cellar beyond it;
// the scene's box reaches over both, its centre in the cellar.
class ControllerRoomsTest : public RoomSceneTest {
 protected:
  ControllerRoomsTest() {
    renderer->CreateCollisionObject();
    system->InstallRenderer(renderer);
    hall = Room("hall");
    Place(hall, {0, 0, 0}, {20, 20, 50});
    cellar = Room("cellar");
    Place(cellar, {0, 0, 100}, {20, 20, 50});
    root->GetNode()->SetBox({0, 0, 60}, {20, 20, 110});
  }
  ~ControllerRoomsTest() override {
    system->InstallRenderer(nullptr);
    delete renderer;
  }

  // A moving node of the class at the origin with the box, placed automatically.
  ZGEOM* Mover(const char* className, const ZVec3& centre, const ZVec3& halfSize) {
    ZGEOM* geom = Object("mover", className);
    Place(geom, {0, 0, 0});
    geom->GetNode()->SetBox(centre, halfSize);
    geom->GetNode()->SetDynamic(true);
    geom->GetNode()->SetRoomAssign(true);
    return geom;
  }
  static std::vector<ZROOM*> RoomsOf(ZGEOM* geom) {
    ZRoomList* record = geom->GetNode()->GetRoomList();
    return record ? std::vector<ZROOM*>(record->rooms, record->rooms + record->count) : std::vector<ZROOM*>();
  }

  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  ZROOM* hall;
  ZROOM* cellar;
};

TEST_F(ControllerRoomsTest, InitialisedItStandsInTheRoomsOfItsParentsBox) {
  // Written with a point's box at the origin: the hall's.
  ZGEOM* controller = Mover("ZParticleController", {0, 0, 0}, {0, 0, 0});
  ASSERT_EQ(RoomsOf(controller), (std::vector<ZROOM*>{hall}));
  controller->PreInit();
  ZGEOM* placedSo = Mover("ZSTDOBJ", {0, 0, 60}, {20, 20, 110});
  EXPECT_EQ(RoomsOf(controller), RoomsOf(placedSo));
  EXPECT_EQ(RoomsOf(controller).front(), cellar);
  EXPECT_TRUE(InList(cellar, ZROOM::DynamicList, controller));
}

}  // namespace
