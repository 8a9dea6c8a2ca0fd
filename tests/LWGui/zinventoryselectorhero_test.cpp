// The weapon stock in a hub with a hero carrying real weapons: the frame update takes a weapon into an
// empty slot at once, offers the pick-up for an occupied one and swaps on the use key, and the first
// frame announces the weapons the current zone unlocked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zonscreendisplay.h"
#include "LWGui/zinventoryselector.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "tests/LWGui/maptestsupport.h"
#include "tests/lwbackground/heroitemtestsupport.h"

namespace {

// Keeps the text of each hint box in order, so a test can tell a single announcement from a
// repeated one.
class StockDisplay : public ZOnScreenDisplay {
 public:
  void ShowHintBox(const char* text, u8) override { hints.push_back(text); }
  std::vector<std::string> hints;
};

// A HUD that records what the selector reports: the notices, the hint boxes through its display,
// and how often the carried item was shown.
class StockHud : public ZGameOSD {
 public:
  ZOnScreenDisplay* GetDisplay() override { return &display; }
  void ShowNotice(const char* text, u32, s32) override { notices.push_back(text); }
  void ShowInventoryItem() override { ++itemViews; }
  StockDisplay display;
  std::vector<std::string> notices;
  int itemViews = 0;
};

constexpr s32 BerettaKind = 4;
// Well outside the reach of 200: a display placed here can be looked at but is never the
// candidate.
constexpr float Far = 5000.0f;

// A hub level with its controller, the hero (published as "VanguardGround") and the level's bindings
// (the fixture's, a Beretta added), and the rack "WeaponStock" whose displays the test places.
class StockSceneTest : public HeroItemsTest {
 protected:
  // The game data has to exist before the HUD can be registered with it, and the Beretta has to be
  // bound before the list is built. The scene values are how the selector finds the hero and the
  // bindings.
  StockSceneTest() {
    ZEngineDataBase::ResolveClassInfos();
    system->CreateInputActions();
    ZLWGameData::Create();
    data = ZLWGameData::Get();
    data->SetGameOSD(0, &hud);
    beretta = MakeArmed("Beretta", 10);
    Bind(beretta, BerettaKind, 10, 50);
    BuildList();
    SetSceneValue("VanguardGround", lw);
    SetSceneValue("ZListInventoryBinding", bindings);
    rack = AddGroup("WeaponStock", room);
  }
  // The geoms go first, while the game data and the input actions they may use still exist. The
  // HUD is unregistered because it is a member of this fixture and is destroyed right after this
  // body.
  ~StockSceneTest() override {
    DeleteGeoms();
    data->SetGameOSD(0, nullptr);
    ZLWGameData::Destroy();
    system->DeleteInputActions();
  }

  // The scene name is set before the controller reads it. The assertion leaves only this helper,
  // so a test would go on with a null level after a failure.
  void Level(const char* sceneName) {
    database->SetSceneName(sceneName);
    ZGEOM* geom = Add("Level", "ZGEOM", room);
    level = dynamic_cast<ZLWLevelController*>(geom->CreateEvent("ZGEOM_ZLWLevelController", 0));
    ASSERT_NE(level, nullptr);
    level->SetUpWithoutProperties();
    level->ReadLevelName();
  }
  // Sets the mission variable of each zone, "C02B_Flag" for "C02B". It needs Level first, and has
  // to run before MakeSelector, whose start fills the stock.
  void Complete(std::initializer_list<const char*> zones) {
    for (const char* zone : zones) level->SetMissionVar((std::string(zone) + "_Flag").c_str(), 1);
  }
  // The kind's three displays at the position (one geom per name).
  void Displays(const char* stem, float x) {
    for (const char* suffix : {"Single", "Many", "ManySingle"}) {
      ZGEOM* display = Add((std::string(stem) + suffix).c_str(), "ZGEOM", rack);
      display->SetPos({x, 0.0f, 0.0f});
    }
  }
  // A name the rack has no child for counts as not shown.
  bool Shown(const char* name) {
    ZGEOM* display = rack->FindChild(name);
    return display && !display->GetNode()->Has(ZBaseGeom::Hidden);
  }
  // Runs init and start, after which the stock is filled and the displays are set; no frame has
  // passed yet. Zones, displays, the profile and the hero's weapons have to be in place before the
  // call.
  void MakeSelector() {
    ZGEOM* window = Add("Stock", "ZWINDOW", room);
    selector = dynamic_cast<ZInventorySelector*>(window->CreateEvent("ZWINDOW_InventorySelector", 0));
    ASSERT_NE(selector, nullptr);
    selector->CallTimed(EVENT_INIT, 0, 0);
    selector->CallTimed(EVENT_START, 0, 0);
  }
  // What the hero really has in his inventory, read through the bridge. ProfileWeapon reads the
  // saved side instead, and the two may differ: area defaults are written to the profile without
  // the hero getting the weapon.
  s32 Carried(bool primary) {
    s32 kind = 0, rounds = 0;
    controller.GetBridge()->GetWeapon(&kind, &rounds, primary);
    return kind;
  }
  s32 ProfileWeapon(bool primary) {
    s32 kind = 0, rounds = 0;
    CPlayerInventory* inventory = level->GetProfile()->GetInventory();
    if (primary)
      inventory->GetPrimaryWeapon(&kind, &rounds);
    else
      inventory->GetSecondaryWeapon(&kind, &rounds);
    return kind;
  }

  ZLWGameData* data = nullptr;
  StockHud hud;
  ZItemTemplateWeapon* beretta = nullptr;
  ZGROUP* rack = nullptr;
  ZLWLevelController* level = nullptr;
  ZInventorySelector* selector = nullptr;
};

struct ReachRow {
  float distance;
  bool taken;
};

class StockReachTest : public StockSceneTest, public ::testing::WithParamInterface<ReachRow> {};

// The display stands at the row's distance from the hero. At 150 the first frame takes the Beretta
// straight into the empty slot, with its notice and the item in hand; from 200 on nothing happens
// and the profile keeps kind 3.
TEST_P(StockReachTest, AnEmptySecondarySlotTakesABerettaInReachWithoutTheUseKey) {
  const ReachRow& row = GetParam();
  Level("xxC04R");
  Complete({"C04C"});  // unlocks the Beretta
  Displays("Beretta", row.distance);
  MakeSelector();
  // The rack shows the Beretta before the first frame, so the rows out of reach fail on distance
  // and not because the weapon is missing.
  ASSERT_TRUE(Shown("BerettaMany"));
  selector->OnFrameUpdate();
  EXPECT_EQ(selector->GetCandidate(), row.taken ? BerettaKind : 0);
  EXPECT_EQ(Carried(false), row.taken ? BerettaKind : 0);
  EXPECT_EQ(ProfileWeapon(false), row.taken ? BerettaKind : 3) << "area 4's default until a swap";
  EXPECT_EQ(hud.notices, row.taken ? std::vector<std::string>{"Beretta"} : std::vector<std::string>{});
  EXPECT_NE(lw->GetContextCandidateKind(), ZInventorySelector::PickUpAction) << "no prompt for an empty slot";
  if (row.taken) {
    EXPECT_EQ(lw->GetFirstHandItem(), GeomOf(lwInventory->FindItemByTemplate(beretta, false)));
    EXPECT_GE(hud.itemViews, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Distances, StockReachTest,
                         ::testing::Values(ReachRow{150.0f, true}, ReachRow{200.0f, false},
                                           ReachRow{Far, false}));

// Kind 5 is the rack's shotgun; the fixture binds its weapon "Smg" to it, hence the mixed names
// below. With the AK and the Magnum placed far away, it is the only candidate.
TEST_F(StockSceneTest, AnOccupiedSlotOffersThePickUpAndTheUseKeySwapsTheWeapons) {
  Level("xxC02R");
  Complete({"C02B"});  // unlocks the Magnum and the shotgun
  Displays("Shotgun", 100.0f);
  Displays("AK", Far);
  Displays("Magnum44", Far);
  // 30 rounds in the weapon and 40 in reserve, which go back to the rack together as 70.
  CarryRifle(30, 40);
  ASSERT_EQ(Carried(true), RifleKind);
  MakeSelector();

  selector->OnFrameUpdate();
  EXPECT_EQ(selector->GetCandidate(), SmgKind);
  EXPECT_EQ(lw->GetContextCandidateKind(), ZInventorySelector::PickUpAction);
  EXPECT_EQ(lw->GetContextCandidateValue(), ZInventorySelector::PickUpActionValue);
  EXPECT_EQ(Carried(true), RifleKind) << "nothing is taken without the use key";

  // The offer of the frame before is what the use key accepts; the swap itself happens in the next
  // frame update.
  ASSERT_TRUE(PressPlayerUse());
  selector->OnFrameUpdate();
  EXPECT_EQ(Carried(true), SmgKind);
  EXPECT_EQ(CountCarried(rifle), 0) << "the carried rifle left the inventory";
  EXPECT_EQ(CountCarried(smg), 1);
  EXPECT_EQ(lw->GetFirstHandItem(), GeomOf(lwInventory->FindItemByTemplate(smg, false)));
  EXPECT_EQ(hud.notices, std::vector<std::string>{"Smg"});
  // The rifle is back as a single piece; the shotgun's stack stays, its loose piece is in hand.
  EXPECT_TRUE(Shown("AKSingle"));
  EXPECT_FALSE(Shown("AKMany"));
  EXPECT_TRUE(Shown("ShotgunMany"));
  EXPECT_FALSE(Shown("ShotgunManySingle"));
  // The profile has the swap at once.
  EXPECT_EQ(ProfileWeapon(true), SmgKind);
  // The returned rifle counts as owned, so the profile keeps it with its rounds for the next visit
  // to a rack.
  const CHeldWeapons& held = level->GetProfile()->GetInventory()->GetHeldWeapons();
  EXPECT_TRUE(held.IsHeld(RifleKind));
  EXPECT_EQ(held.Get(RifleKind), 70);
}

// A two-handed weapon leaves the hands with the drop's animation, whose end lets it fall: the one going
// back to the rack leaves the hero at once instead, without falling or a second removal.
TEST_F(StockSceneTest, ATwoHandedWeaponInHandGoesBackToTheRackAtOnceWithoutADrop) {
  constexpr s32 SniperKind = 8;
  // The sniper rifle is made and bound after the fixture built its list, so the list is built
  // again to include it.
  ZItemTemplateWeapon* sniper = MakeGun("Sniper", {.shotsPerMagazine = 10, .hands = IH_TWOHANDED});
  Bind(sniper, SniperKind, 10, 50);
  BuildList();
  Level("xxC02R");
  Complete({"C02B"});  // unlocks the shotgun
  Displays("Shotgun", 100.0f);
  controller.GetBridge()->GiveWeapon(SniperKind, 10, false, false);
  auto* carried = dynamic_cast<ZItem*>(GeomOf(lwInventory->FindItemByTemplate(sniper, false)));
  ASSERT_NE(carried, nullptr);
  // The reference is kept because the swap deletes the geom: afterwards the pointer must not be
  // used, while looking up the reference gives null.
  const u32 carriedRef = Ref(carried);
  lw->SetHandItem(carried, true);
  ASSERT_EQ(lw->GetFirstHandItemHands(), IH_TWOHANDED);
  MakeSelector();
  selector->OnFrameUpdate();
  ASSERT_EQ(selector->GetCandidate(), SmgKind);
  LogCapture log;
  ASSERT_TRUE(PressPlayerUse());
  selector->OnFrameUpdate();

  EXPECT_EQ(GeomOf(carriedRef), nullptr) << "the sniper rifle is on the rack now, not in the level";
  // No drop may be left waiting: its end would act on a weapon that is already gone. The log check
  // below covers errors of such a second removal.
  EXPECT_FALSE(lw->IsHandActionPending(HANDACTION_DROP_R));
  EXPECT_EQ(lw->GetFirstHandItem(), GeomOf(lwInventory->FindItemByTemplate(smg, false)));
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  EXPECT_EQ(level->GetProfile()->GetInventory()->GetHeldWeapons().Get(SniperKind), 10);
}

// Unlike the weapon in the test above, a temporary item stays in the level after the swap: its
// geom still exists, but without an owner, and it is the hero's last dropped item. The new weapon
// must still end up in the hand.
TEST_F(StockSceneTest, ATemporaryItemGoingBackIsDroppedAndTheNewWeaponStaysInHand) {
  Level("xxC02R");
  Complete({"C02B"});  // unlocks the shotgun
  Displays("Shotgun", 100.0f);
  const u32 carried = Ref(CarryRifle(30, 40));
  lw->SetTempItem(RifleKind);
  ASSERT_EQ(Ref(lw->GetFirstHandItem()), carried);
  MakeSelector();
  selector->OnFrameUpdate();
  ASSERT_TRUE(PressPlayerUse());
  selector->OnFrameUpdate();

  EXPECT_EQ(Carried(true), SmgKind);
  EXPECT_EQ(CountCarried(rifle), 0);
  EXPECT_EQ(lw->GetLastDroppedItem(), carried);
  auto* dropped = dynamic_cast<ZItem*>(GeomOf(carried));
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->GetOwnerRef(), 0u) << "the hero let go of it";
  EXPECT_EQ(lw->GetFirstHandItem(), GeomOf(lwInventory->FindItemByTemplate(smg, false)));
  // The rack gets the rifle's 30 + 40 rounds although its geom lies in the level.
  EXPECT_EQ(level->GetProfile()->GetInventory()->GetHeldWeapons().Get(RifleKind), 70);
}

// No zone is completed, so the launcher is in the stock only because the profile owns it with 5
// rounds. Area 7 gives no defaults, so the primary slot is empty and the first frame takes the
// launcher without the use key.
TEST_F(StockSceneTest, TheLauncherIsTakenWithAllTheStocksRoundsInTheWeapon) {
  Level("xxC07R");
  level->GetProfile()->GetInventory()->GetHeldWeapons().Set(ThrowableKind, 5);
  Displays("RPG", 100.0f);
  MakeSelector();
  selector->OnFrameUpdate();

  auto* launcher = dynamic_cast<ZItemWeapon*>(GeomOf(lwInventory->FindItemByTemplate(nade, false)));
  ASSERT_NE(launcher, nullptr);
  EXPECT_EQ(launcher->GetAmmoLeft(), 5);
  EXPECT_EQ(Reserve(nade), -1) << "no magazine fill with a reserve beside it";
  s32 kind = 0, rounds = 0;
  level->GetProfile()->GetInventory()->GetPrimaryWeapon(&kind, &rounds);
  EXPECT_EQ(kind, ThrowableKind);
  EXPECT_EQ(rounds, 5);
}

// The list under AvailableListName fills the rack without any completed zone. Its shotgun enters
// with the 7 rounds bound there, not held; kind 9 is skipped because the level's own bindings lack
// it, so one entry remains.
TEST_F(StockSceneTest, TheRackStartsWithTheLevelsListOfKindsItKnows) {
  Level("xxC06R");  // no zone completed, no area defaults
  ZGROUP* starting = AddGroup("Starting", room);
  Bind(smg, SmgKind, 7, 100, 0, starting);
  Bind(medkit, 9, 1, 8, 0, starting);  // a kind the level's bindings do not have
  SetSceneValue(ZInventorySelector::AvailableListName, starting);
  Displays("Shotgun", Far);
  MakeSelector();
  ASSERT_EQ(selector->GetStock().Count(), 1);
  const CWeaponStock::Entry* entry = selector->GetStock().Find(SmgKind);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->ammo, 7);
  EXPECT_FALSE(entry->held);
  // The stack and its loose piece both show because nobody carries the shotgun; once it is taken
  // the loose piece is hidden.
  EXPECT_TRUE(Shown("ShotgunMany"));
  EXPECT_TRUE(Shown("ShotgunManySingle"));
}

// The profile carries 90 rounds and owns 60 more. The sum of 150 is limited to 100 + 30 = 130, and
// the owned entry is gone afterwards, so the remaining 20 aren't kept. The merge happens at the
// start, without a frame.
TEST_F(StockSceneTest, OwnedRoundsMergeIntoTheCarriedWeaponUpToTheMaximumAndAMagazine) {
  Level("xxC06R");
  CPlayerInventory* inventory = level->GetProfile()->GetInventory();
  inventory->SetPrimaryWeapon(RifleKind, 90);
  inventory->GetHeldWeapons().Set(RifleKind, 60);
  MakeSelector();
  s32 kind = 0, rounds = 0;
  inventory->GetPrimaryWeapon(&kind, &rounds);
  EXPECT_EQ(kind, RifleKind);
  EXPECT_EQ(rounds, 130) << "the rifle's maximum of 100 and its magazine of 30";
  EXPECT_FALSE(inventory->GetHeldWeapons().IsHeld(RifleKind));
}

TEST_F(StockSceneTest, TheFirstFrameAnnouncesWhatTheCurrentZoneUnlocked) {
  Level("xxC02R");
  Complete({"C02A", "C02B"});
  // The current area names the zone without its level prefix: "2B" belongs to "C02B". Only that
  // zone's kinds are announced, although C02A is completed too.
  level->GetProfile()->GetStats()->SetCurrentArea("2B");
  MakeSelector();
  selector->OnFrameUpdate();
  // The second frame checks that the announcement isn't repeated; a second hint would make the
  // list below longer.
  selector->OnFrameUpdate();
  EXPECT_EQ(hud.display.hints, std::vector<std::string>{"NewWeapon\nPistol, Smg\n"}) << "once, kinds 3 and 5";
}

}  // namespace
