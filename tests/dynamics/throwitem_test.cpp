// A character releasing an item into the world in a small physics scene: the item leaves towards the
// character's chest as far as it fits before a wall, and falls from there as a rigid body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/dynamics/crigidbody.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "tests/dynamics/physicstest.h"

namespace {

constexpr ZVec3 RifleHalf = {60, 3, 8};

class ThrowItemTest : public PhysicsTest {
 protected:
  ThrowItemTest() : PhysicsTest(64, 1 << 20) {
    thrower = dynamic_cast<ZLNKWHANDS*>(Make("Thrower", "ZLNKWHANDS", root->GetNode())->GetOwner());
    auto* rifleTemplate =
        static_cast<ZItemTemplate*>(Make("Rifle", "ZItemTemplate", root->GetNode())->GetOwner());
    rifleTemplate->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
    rifleTemplate->SetHands(IH_TWOHANDED);
    // An item as level data makes it, not yet started: the small scene runs no per-frame item updates.
    rifle = dynamic_cast<ZItem*>(Make("RifleItem", "ZItem", root->GetNode())->GetOwner());
    if (!rifle) return;
    rifle->SetTemplate(ZGEOM::RefOf(rifleTemplate));
    rifle->GetNode()->SetBoundCenter({0, 0, 0});
    rifle->GetNode()->SetBoundSize(RifleHalf);
    // The body takes its shape from the item's parts.
    ZBaseGeom* stock = Make("Stock", "ZSTDOBJ", rifle->GetNode());
    stock->SetBoundCenter({0, 0, 0});
    stock->SetBoundSize(RifleHalf);
    ZMat3 mat;
    mat.SetIdentity();
    rifle->SetRootTM(mat, {0, 100, 100});
    rifle->CreateEvent("ZGEOM_QRigidBody", -1);
    // The floor, and a beam across the way to the chest (115 above the character at the origin) that
    // the rifle falls clear of.
    collision->strips.push_back(
        {0, {{-2000, 0, -2000}, {2000, 0, -2000}, {-2000, 0, 2000}, {2000, 0, 2000}}});
    collision->strips.push_back({0, {{-200, 104, 50}, {200, 104, 50}, {-200, 300, 50}, {200, 300, 50}}});
  }
  CRigidBody* Body() { return dynamic_cast<CRigidBody*>(rifle->FindEvent("QRigidBody")); }
  float Volume() {
    const ConstrainedParticle* p = Body()->GetParticleSystem()->GetParticles();
    return Vec3Dot(Vec3Cross(p[2].position - p[1].position, p[4].position - p[1].position),
                   p[3].position - p[1].position);
  }

  ZLNKWHANDS* thrower = nullptr;
  ZItem* rifle = nullptr;
};

TEST_F(ThrowItemTest, ARifleThrownByAWallStopsAtTheLastFreeTenthAndLandsWithoutTurningInsideOut) {
  ASSERT_TRUE(thrower && rifle) << log.text();
  thrower->ThrowItem(rifle);
  ZMat3 mat;
  ZVec3 pos{};
  rifle->GetWorldMatPos(&mat, &pos);
  // Centre (0, 100 + 15 f, 100 - 100 f): the tenth at f = 0.5 meets the wall at z = 50.
  EXPECT_NEAR(pos.x, 0.0f, 1e-3f);
  EXPECT_NEAR(pos.y, 106.0f, 1e-3f);
  EXPECT_NEAR(pos.z, 60.0f, 1e-3f);
  ASSERT_NE(Body(), nullptr);
  ASSERT_TRUE(Body()->IsActive()) << "thrown bodies start awake";
  const float built = Volume();
  float smallest = 1.0f;
  system->SetTimeDelta(0.02f);
  for (int frame = 0; frame < 1000 && Body(); ++frame) {
    smallest = std::min(smallest, Volume() / built);
    system->SetEngineTime(system->GetEngineTime() + 20);
    database->RunFrameList();
  }
  EXPECT_EQ(Body(), nullptr) << "at rest";
  EXPECT_GT(smallest, 0.0f) << "the body never turned inside out";
  rifle->GetWorldMatPos(&mat, &pos);
  EXPECT_GT(pos.y, RifleHalf.y - 1.0f);
  EXPECT_LT(pos.y, RifleHalf.z + 1.0f);
}

}  // namespace
