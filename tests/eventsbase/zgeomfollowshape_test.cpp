// The follow-shape routine on a straight shape from (0, 0, 0) to (300, 0, 0) in a running scene: the
// delay, the modes, the passes, the end actions, a vanished shape, a refused travel time and the
// run state kept across a saved game.
#include "engine/eventsbase/zgeomfollowshape.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/zstdlib/dbread.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

struct FollowSetup {
  float travel = 2.0f;
  float delay = 1.0f;
  bool deleteGeom = false;
  bool deleteShape = false;
  s32 passes = 1;
  s32 mode = 0;
};

class FollowShapeTest : public PrimTest {
 protected:
  // Follows "Rail" (made once) with a new "Cart", the clock at 0.
  void Follow(const FollowSetup& setup) {
    system->SetEngineTime(0);
    if (!rail) rail = AddShape("Rail", {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}});
    cart = Add("Cart");
    cartRef = Ref(cart);
    follow = static_cast<ZGEOM_FollowShape*>(cart->CreateEvent("FollowShape", 0));
    ASSERT_NE(follow, nullptr);
    Properties properties;
    properties.WriteGeomRef(Ref(rail));
    properties.WriteFloat(setup.travel);
    properties.WriteFloat(setup.delay);
    properties.WriteBool(setup.deleteGeom);
    properties.WriteBool(setup.deleteShape);
    properties.WriteLong(setup.passes);
    properties.WriteLong(setup.mode);
    properties.WriteGroup();
    DBREAD reader(properties.Read());
    follow->ReadProperties(&reader);
    follow->CallTimed(EVENT_INIT, 0, 0);
  }
  // One frame with the clock at the seconds.
  void FrameAt(float seconds) {
    system->SetEngineTime(ZTime(seconds * 1024.0f));
    database->Frame(1);
    // Between frames the system is busy; the tests delete geoms there as a frame would.
    system->ClearBusyFlag();
  }
  float CartX() { return cart->GetNode()->GetPos().x; }

  ZSHAPE* rail = nullptr;
  ZGEOM* cart = nullptr;
  u32 cartRef = 0;
  ZGEOM_FollowShape* follow = nullptr;
};

TEST_F(FollowShapeTest, WaitsForTheDelayReachesTheEndAndIsDeletedTheFrameAfter) {
  Follow({.deleteGeom = true});
  cart->SetPos({5, 5, 5});
  FrameAt(0.5f);
  EXPECT_EQ(cart->GetNode()->GetPos(), (ZVec3{5, 5, 5}));
  FrameAt(2.0f);
  EXPECT_NEAR(CartX(), 150.0f, 0.5f);
  FrameAt(3.0f);
  EXPECT_NEAR(CartX(), 300.0f, 0.01f);
  FrameAt(3.0f + 1.0f / 64.0f);
  EXPECT_FALSE(Alive(cartRef));
}

TEST_F(FollowShapeTest, BackwardsStartsAtTheEnd) {
  Follow({.delay = 0.0f, .mode = 2});
  FrameAt(1.0f / 1024.0f);
  EXPECT_NEAR(CartX(), 300.0f, 0.5f);
  FrameAt(1.0f);
  EXPECT_NEAR(CartX(), 150.0f, 0.5f);
}

TEST_F(FollowShapeTest, ThreePassesEndAfterTheThirdAlsoAcrossASavedGame) {
  Follow({.delay = 0.0f, .deleteShape = true, .passes = 3});
  u32 railRef = Ref(rail);
  FrameAt(1.0f);
  FrameAt(2.5f);  // the first pass wrapped
  EXPECT_EQ(follow->GetPassesLeft(), 2);
  const std::vector<u8> bytes = SavedStateRecord(follow);
  delete cart;
  Follow({.travel = 9.0f});  // a new follower takes the saved properties and state
  ASSERT_TRUE(LoadStateRecord(follow, bytes));
  EXPECT_EQ(follow->GetPassesLeft(), 2);
  EXPECT_TRUE(follow->IsRepeating());
  FrameAt(4.6f);  // the second pass wrapped: the last one runs
  EXPECT_FALSE(follow->IsRepeating());
  FrameAt(6.1f);
  EXPECT_NEAR(CartX(), 300.0f * 0.75f, 0.5f);
  EXPECT_TRUE(Alive(railRef));
  FrameAt(6.7f);
  EXPECT_FALSE(Alive(railRef));
  EXPECT_TRUE(Alive(cartRef));
}

TEST_F(FollowShapeTest, RemovesItselfWhenTheShapeIsGoneOrTheTravelTimeIsNotAboveZero) {
  Follow({});
  delete rail;
  rail = nullptr;
  FrameAt(2.0f);
  EXPECT_EQ(cart->FindEvent("FollowShape"), nullptr);

  Follow({.travel = 0.0f});
  EXPECT_TRUE(log.Contains("travel time must be above 0"));
  FrameAt(2.5f);
  EXPECT_EQ(cart->FindEvent("FollowShape"), nullptr);
}

}  // namespace
