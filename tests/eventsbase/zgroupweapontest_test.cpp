// The weapon test on a group "Bench" over the weapons group "Guns" (a pistol and a rifle, then a
// plain object that ends the list): the selection stepped by the pad's actions, and fire and reload
// held and released.
#include "engine/geomsextend/zgroupweapontest.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/system/zinputactions.h"
#include "engine/zstdlib/dbread.h"
#include "tests/eventsbase/weapontest.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

class WeaponBenchTest : public WeaponTest {
 protected:
  WeaponBenchTest() {
    system->CreateInputActions();
    actions = system->GetInputActions();
    guns = AddGroup("Guns", room);
    MakeGun("Pistol", {}, guns);
    MakeGun("Rifle", {.type = ZItemTemplateWeapon::Rifle}, guns);
    // The list ends at the first child that is no group.
    Add("Note", "ZSTDOBJ", guns);
    MakeGun("Hidden", {}, guns);
    for (ZBaseGeom* child = guns->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!child->GetOwner()->IsGroup()) break;
      order.push_back(static_cast<ZItemTemplateWeapon*>(child->GetOwner()));
    }
    bench = AddGroup("Bench", room);
    routine = static_cast<ZGROUP_WeaponTest*>(bench->CreateEvent("WeaponTest", 0));
    Properties block;
    block.WriteGeomRef(Ref(guns));
    block.WriteGroup();
    DBLK data = block.Read();
    DBREAD reader(data);
    routine->ReadProperties(&reader);
  }
  ~WeaponBenchTest() override { system->DeleteInputActions(); }

  // One frame with the action pressed for it.
  void Tap(const char* action) {
    actions->TriggerActionByName(action, 127);
    routine->OnFrameUpdate();
    actions->ClearActionStateByName(action);
  }

  ZInputActions* actions;
  ZGROUP* guns;
  // The weapon templates in the group's order, up to the first child that is no group.
  std::vector<ZItemTemplateWeapon*> order;
  ZGROUP* bench;
  ZGROUP_WeaponTest* routine;
};

TEST_F(WeaponBenchTest, MenuUpAtTheFirstTemplateSelectsTheLastAndMenuDownComesRound) {
  ASSERT_GE(order.size(), 2u);
  ASSERT_EQ(routine->GetTemplateCount(), int(order.size()));
  ASSERT_NE(routine->GetWeapon(), nullptr);
  EXPECT_EQ(routine->GetWeapon()->GetTemplate(), order.front());
  EXPECT_TRUE(routine->GetWeapon()->IsTriggerHeld());
  const u32 first = Ref(routine->GetWeapon());

  Tap("MenuUp");
  EXPECT_EQ(routine->GetSelection(), int(order.size()) - 1);
  ASSERT_NE(routine->GetWeapon(), nullptr);
  EXPECT_EQ(routine->GetWeapon()->GetTemplate(), order.back());
  EXPECT_FALSE(Alive(first));

  Tap("MenuDown");
  EXPECT_EQ(routine->GetSelection(), 0);
  EXPECT_EQ(routine->GetWeapon()->GetTemplate(), order.front());
}

TEST_F(WeaponBenchTest, HeldControlsSetTheirStateAndAReleasedReloadRefills) {
  ZItemWeapon* weapon = routine->GetWeapon();
  ASSERT_NE(weapon, nullptr);
  actions->TriggerActionByName("Fire", 127);
  routine->OnFrameUpdate();
  EXPECT_EQ(weapon->GetState(), IS_ACTIVATE);
  actions->ClearActionStateByName("Fire");
  routine->OnFrameUpdate();
  EXPECT_EQ(weapon->GetState(), IS_NORMAL);

  weapon->SetAmmoLeft(2);
  actions->TriggerActionByName("Reload", 127);
  routine->OnFrameUpdate();
  EXPECT_EQ(weapon->GetState(), IS_EXTRA1);
  EXPECT_EQ(weapon->GetAmmoLeft(), 2);
  actions->ClearActionStateByName("Reload");
  routine->OnFrameUpdate();
  EXPECT_EQ(weapon->GetState(), IS_NORMAL);
  EXPECT_EQ(weapon->GetAmmoLeft(), weapon->GetMagazineSize());
}

TEST_F(WeaponBenchTest, DeinitGivesTheActionMapBack) {
  ASSERT_NE(actions->FindActionMap(ZGROUP_WeaponTest::ActionMapName), nullptr);
  routine->OnDeinit();
  EXPECT_EQ(actions->FindActionMap(ZGROUP_WeaponTest::ActionMapName), nullptr);
}

}  // namespace
