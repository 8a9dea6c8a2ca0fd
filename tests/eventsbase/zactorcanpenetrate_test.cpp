// An actor answers "CanPenetrate" for the weapon that shoots at it: rifle-calibre rounds pass through.
#include <gtest/gtest.h>

#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zactor.h"
#include "tests/eventsbase/weapontest.h"

namespace {

struct PenetrationCase {
  // The one thing that varies between cases; the gun itself stays the same.
  s32 ammoType;
  u8 answer;
};

class ActorPenetrationTest : public WeaponTest, public testing::WithParamInterface<PenetrationCase> {};

TEST_P(ActorPenetrationTest, RifleCalibreRoundsPassThroughAnActor) {
  // The fixture's ammunition is replaced before MakeGun runs, because the gun template stores the
  // reference of whatever ammo points to then.
  ammo = MakeAmmo("Rounds", 10, nullptr, GetParam().ammoType);
  ZItemWeapon* weapon = MakeWeapon(MakeGun("Gun", Gun{}), 10, 0);
  ASSERT_NE(weapon, nullptr);
  ZGEOM* actor = Add("Guard", "ZActor", Add("GuardGroup", "ZGROUP", room));
  // The answer starts at 0, so a 1 must have been written by the actor. It is read back from this
  // local once ReceiveMessage has returned.
  ZCanPenetrateRecord question{weapon, 0};
  ZMsgRecord<ZCanPenetrateRecord> sent(&question);
  actor->ReceiveMessage(Msg("CanPenetrate"), sent.Data(), nullptr);
  EXPECT_EQ(question.answer, GetParam().answer);
}

// The 556, 762, MG and sniper types pass through; pistol, SMG and shotgun rounds do not.
INSTANTIATE_TEST_SUITE_P(AmmoTypes, ActorPenetrationTest,
                         testing::Values(PenetrationCase{ZItemTemplateAmmo::AMMO_PISTOL, 0},
                                         PenetrationCase{ZItemTemplateAmmo::AMMO_SMG, 0},
                                         PenetrationCase{ZItemTemplateAmmo::AMMO_556, 1},
                                         PenetrationCase{ZItemTemplateAmmo::AMMO_762, 1},
                                         PenetrationCase{ZItemTemplateAmmo::AMMO_MG, 1},
                                         PenetrationCase{ZItemTemplateAmmo::AMMO_SNIPER, 1},
                                         PenetrationCase{ZItemTemplateAmmo::AMMO_SHOTGUN, 0}));

}  // namespace
