// The HUD's inventory view and selection wheel on a hero with the engine's inventory: the wheel's
// counts, what each segment shows and offers, the GUI sounds, the centre's delay, the closing blink,
// the hand-over of the chosen item, and the item-in-hand display with its count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zplayertest.h"
#include "engine/zwindows/zwinsounds.h"
#include "tests/lwbackground/inventorytestsupport.h"

namespace {

// A hero that notes the hand calls the wheel makes instead of running hand actions.
class WheelHero : public ZPlayerTest {
 public:
  static constexpr u32 TypeId = 0x2F7B41;
  using ZPlayerTest::ZPlayerTest;
  // Closing the wheel on an item has to cancel the present hand action before using the new item;
  // the notes keep that order.
  void CancelHandAction() override { calls.push_back("cancel"); }
  // Resolves the reference at the time of the call and notes the template's name, or "?" when the
  // reference leads to no item.
  void UseItem(u32 ref) override {
    ZItem* item = dynamic_cast<ZItem*>(ZGEOM::GeomOf(ref));
    calls.push_back(std::string("use ") + (item ? item->GetTemplate()->GetShownName() : "?"));
  }
  std::vector<std::string> calls;
};

}  // namespace

ZGEOM_CLASSINFO(WheelHero, "ZPlayerTest", WheelHero::TypeId, 0);

namespace {

class WheelDisplay : public ZOnScreenDisplay {
 public:
  void SetWheelText(const char* text) override { wheelText = text; }
  // A null class stands for empty hands and gets a text of its own, so it differs from "(unset)",
  // the value left when the HUD makes no call at all.
  void InventoryAdd(const char* itemClass) override { itemClass_ = itemClass ? itemClass : "(empty hands)"; }
  void SetItemText(const char* text) override { itemText = text; }
  std::string wheelText = "(unset)";
  std::string itemClass_ = "(unset)";
  std::string itemText = "(unset)";
};

class WheelHud : public ZGameOSD {
 public:
  ZOnScreenDisplay* GetDisplay() override { return &display; }
  ZGEOM* GetHero() override { return hero; }
  // Turns the number into its name, so tests can list the sounds in order. It returns 0 because
  // nothing is played.
  u32 PlayGuiSound(int sound) override {
    sounds.push_back(ZWinSounds::Names[sound]);
    return 0;
  }
  WheelDisplay display;
  ZGEOM* hero = nullptr;
  std::vector<std::string> sounds;
};

using enum ZOnScreenDisplay::InventoryValue;

class WheelTest : public InventoryFixture {
 protected:
  // The hero has to exist before the bridge and the HUD are pointed at it. Both then work on the
  // same hero, so items made through the bridge are the ones the wheel counts.
  WheelTest() {
    MakeHero("WheelHero");
    bridge.SetData(hero, &list);
    osd.hero = hero;
  }
  // The cast is unchecked and relies on the constructor having asked for the class "WheelHero".
  WheelHero* Hero() { return static_cast<WheelHero*>(hero); }

  // A carried weapon of a template of the name, with its loaded rounds and rounds in reserve.
  ZItemWeapon* GiveWeapon(const char* name, s32 loaded, s32 reserve) {
    auto* weapon = dynamic_cast<ZItemWeapon*>(bridge.MakeCarried(MakeArmed(name, 30)));
    EXPECT_NE(weapon, nullptr) << name;
    if (!weapon) return nullptr;
    weapon->SetAmmoLeft(loaded);
    // The reserve is kept apart from the weapon, as the count of an ammunition item. With a
    // reserve of 0 that item is not asked for, as in the case of the knife.
    if (reserve) bridge.AmmoOrNew(weapon)->SetCount(reserve);
    return weapon;
  }
  // Carried plain items of one template of the name; the last of them.
  ZItem* GiveItems(const char* name, int count) {
    ZItemTemplate* itemTemplate = MakeItemTemplate(name);
    ZItem* item = nullptr;
    // Every copy is a carried item of its own from one shared template. A count of 0 would leave
    // null and fail the check below.
    for (int i = 0; i < count; ++i) item = bridge.MakeCarried(itemTemplate);
    EXPECT_NE(item, nullptr) << name;
    return item;
  }
  // One of every wheel class, some twice; an unknown item and ammunition items among them.
  void GiveFullInventory() {
    // The order of the calls matters: the tests expect the wheel to offer the second bombc4 and
    // the large first aid kit, in both cases the one given last. The Teapot belongs to no segment
    // and must not show up in any value.
    binoculars = GiveItems("Binoculars", 1);
    molotov = GiveWeapon("Molotov", 2, 1);
    wrench = GiveItems("MonkeyWrench", 1);
    grenade = GiveWeapon("FragGrenade", 1, 2);
    rocket = GiveWeapon("RPG7V", 1, 4);
    beretta = GiveWeapon("GunBeretta92", 12, 30);
    GiveItems("Teapot", 1);
    c4 = GiveItems("bombc4", 2);
    GiveItems("FirstAid_Small", 1);
    firstAid = GiveItems("FirstAid_Large", 1);
  }
  s32 RefOf(ZGEOM* geom) { return s32(Ref(geom)); }

  ZLWInventoryBridge bridge;
  WheelHud osd;
  ZItem *binoculars = nullptr, *molotov = nullptr, *wrench = nullptr, *grenade = nullptr, *rocket = nullptr,
        *beretta = nullptr, *c4 = nullptr, *firstAid = nullptr;
};

// Counting -------------------------------------------------------------------------------------------

TEST_F(WheelTest, CountsTheCarriedItemsIntoTheEighteenWheelValues) {
  GiveFullInventory();
  osd.UpdateInventoryCounts();
  const s32* n = osd.display.GetInventoryCounts();
  const std::vector<s32> counts(n, n + ZOnScreenDisplay::InventoryCountValues);
  // A value left out below would be expected as 0. The lines set eight item references and ten
  // other values, which makes up the eighteen.
  std::vector<s32> expected(ZOnScreenDisplay::InventoryCountValues, 0);
  expected[C4Count] = 2;
  expected[MolotovCount] = 3;   // loaded plus reserve
  expected[FirstAidCount] = 2;  // small and large count together
  expected[GrenadeCount] = 3;
  expected[BinocularCount] = 1;
  expected[WrenchPresent] = 1;
  expected[PrimaryAmmo] = 1;  // the rocket launcher's loaded round only
  // 12 rounds loaded plus 30 in reserve. The launcher above leaves its reserve of 4 out.
  expected[SecondaryAmmo] = 42;
  expected[SecondaryKind] = 3;
  expected[PrimaryKind] = 3;
  expected[C4Item] = RefOf(c4);
  expected[MolotovItem] = RefOf(molotov);
  expected[FirstAidItem] = RefOf(firstAid);
  expected[GrenadeItem] = RefOf(grenade);
  expected[WrenchItem] = RefOf(wrench);
  expected[SecondaryItem] = RefOf(beretta);
  expected[PrimaryItem] = RefOf(rocket);
  expected[BinocularItem] = RefOf(binoculars);
  EXPECT_EQ(counts, expected);
}

// Segments -------------------------------------------------------------------------------------------

struct SegmentCase {
  s32 segment;
  const char* text;
  const char* item;  // template name of the offered item; null for none
};

class WheelSegmentTest : public WheelTest, public testing::WithParamInterface<SegmentCase> {};

TEST_P(WheelSegmentTest, ASegmentShowsItsCountAndOffersItsItem) {
  GiveFullInventory();
  osd.OpenInventoryWheel(1);
  osd.SelectWheelSegment(GetParam().segment);
  EXPECT_EQ(osd.display.wheelText, GetParam().text);
  // Asks for the chosen item without closing the wheel, so the hero's hand calls and the closing
  // blink stay out of this test.
  ZItem* offered = osd.ApplyWheelSelection();
  const std::string name = offered ? offered->GetTemplate()->GetShownName() : "(none)";
  EXPECT_EQ(name, GetParam().item ? GetParam().item : "(none)");
}

// Wrench and binoculars show no text although one of each is carried, while the launcher shows its
// single loaded round. Segment 8 is the centre, with neither text nor item.
INSTANTIATE_TEST_SUITE_P(Segments, WheelSegmentTest,
                         testing::Values(SegmentCase{0, "3", "Molotov"}, SegmentCase{1, "", "MonkeyWrench"},
                                         SegmentCase{2, "1", "RPG7V"}, SegmentCase{3, "2", "bombc4"},
                                         SegmentCase{4, "3", "FragGrenade"}, SegmentCase{5, "", "Binoculars"},
                                         SegmentCase{6, "42", "GunBeretta92"},
                                         SegmentCase{7, "2", "FirstAid_Large"}, SegmentCase{8, "", nullptr}));

TEST_F(WheelTest, AnEmptyInventoryOffersNothingAndClearsTheText) {
  osd.OpenInventoryWheel(1);
  for (s32 segment = 0; segment < ZOnScreenDisplay::WheelCentre; ++segment) {
    // The stale text proves that selecting an empty segment writes an empty text instead of
    // leaving the old one.
    osd.display.wheelText = "stale";
    osd.SelectWheelSegment(segment);
    EXPECT_EQ(osd.display.wheelText, "") << segment;
    EXPECT_EQ(osd.ApplyWheelSelection(), nullptr) << segment;
  }
}

TEST_F(WheelTest, AWheelItemThatIsGoneIsNeverOffered) {
  GiveFullInventory();
  osd.UpdateInventoryCounts();
  rocket->GetNode()->Delete();
  // The display is driven directly, because opening through the HUD could count the items afresh.
  // The counts must still hold the reference of the deleted launcher, so that ApplyWheelSelection
  // itself has to notice that it leads nowhere.
  osd.display.SetWheelOpen(1);
  osd.display.SelectSegment(2);
  EXPECT_EQ(osd.ApplyWheelSelection(), nullptr);
  EXPECT_EQ(osd.display.wheelText, "");
}

// Opening, moving and closing ------------------------------------------------------------------------

TEST_F(WheelTest, ReleasingOnTheCentreTakesNothingAndPlaysHide) {
  GiveFullInventory();
  osd.OpenInventoryWheel(1);
  osd.OpenInventoryWheel(1);  // held: no second sound
  osd.OpenInventoryWheel(0);
  osd.OpenInventoryWheel(0);  // already closed: nothing
  // Four calls give two sounds, because the HUD reacts to the change between closed and open and
  // not to the call itself.
  EXPECT_EQ(osd.sounds, (std::vector<std::string>{"*Show*", "*Hide*"}));
  EXPECT_TRUE(Hero()->calls.empty());
  EXPECT_FALSE(osd.display.IsWheelOpen());
  EXPECT_FALSE(osd.display.IsWheelClosing()) << "the centre does not blink";
}

TEST_F(WheelTest, ScrollPlaysOncePerNewSegmentAndTheCentreWaitsAFifthOfASecond) {
  GiveFullInventory();
  osd.OpenInventoryWheel(1);
  osd.SelectWheelSegment(2);
  osd.SelectWheelSegment(2);
  osd.SelectWheelSegment(3);
  // A quick pass over the centre does not deselect.
  osd.SelectWheelSegment(8);
  osd.display.Update(0.1f);
  EXPECT_EQ(osd.display.GetWheelSegment(), 3);
  // Choosing a segment drops the pending move to the centre. Were it kept, the 0.3 s of the next
  // update would pass the 0.2 s limit and deselect.
  osd.SelectWheelSegment(2);
  osd.display.Update(0.3f);
  EXPECT_EQ(osd.display.GetWheelSegment(), 2);
  // Resting on the centre deselects after 0.2 s, silently.
  osd.SelectWheelSegment(8);
  // 0.15 s is short of the limit; the next 0.1 s makes it 0.25 s, and the selection moves to 8.
  osd.display.Update(0.15f);
  EXPECT_EQ(osd.display.GetWheelSegment(), 2);
  osd.display.Update(0.1f);
  EXPECT_EQ(osd.display.GetWheelSegment(), 8);
  osd.SelectWheelSegment(8);
  osd.SelectWheelSegment(9);   // outside the wheel: ignored
  osd.SelectWheelSegment(-1);  // likewise
  osd.OpenInventoryWheel(0);
  EXPECT_EQ(osd.sounds, (std::vector<std::string>{"*Show*", "*Scroll*", "*Scroll*", "*Scroll*", "*Hide*"}));
  // This keeps the last real choice, not the centre on which the wheel was released.
  EXPECT_EQ(osd.GetLastWheelSegment(), 2);
  EXPECT_TRUE(Hero()->calls.empty());
}

TEST_F(WheelTest, TheKnifeThroughTheSecondarySegmentShowsNoCountAndIsHandedToTheHero) {
  // No rounds loaded and none in reserve: segment 6 still offers the knife, but its text is empty
  // and not "0".
  GiveWeapon("KnifeBowie", 0, 0);
  osd.OpenInventoryWheel(1);
  osd.SelectWheelSegment(6);
  EXPECT_EQ(osd.display.wheelText, "");
  osd.display.wheelText = "stale";
  osd.OpenInventoryWheel(0);
  EXPECT_EQ(osd.display.wheelText, "") << "closing clears the text";
  EXPECT_EQ(osd.sounds, (std::vector<std::string>{"*Show*", "*Scroll*", "*Select*"}));
  EXPECT_EQ(Hero()->calls, (std::vector<std::string>{"cancel", "use KnifeBowie"}));
}

TEST_F(WheelTest, TheChosenSegmentBlinksForThreeTenthsOfASecondAfterClosing) {
  GiveFullInventory();
  osd.OpenInventoryWheel(1);
  osd.SelectWheelSegment(4);
  osd.OpenInventoryWheel(0);
  // The closing call itself hands the item over, before the display has had a single update of its
  // blink.
  EXPECT_EQ(Hero()->calls, (std::vector<std::string>{"cancel", "use FragGrenade"}));
  ASSERT_TRUE(osd.display.IsWheelClosing());
  // The steps add up to 0.02, 0.07, 0.12, 0.22 and 0.27 s, where the segment is shown, hidden,
  // shown, shown and hidden. That fits a change every 0.05 s. One more step reaches 0.32 s, past
  // the 0.3 s of the blink.
  const struct {
    float step;
    s32 segment;
  } frames[] = {{0.02f, 4}, {0.05f, ZOnScreenDisplay::WheelNone}, {0.05f, 4}, {0.1f, 4}, {0.05f, 9}};
  for (const auto& frame : frames) {
    osd.display.Update(frame.step);
    EXPECT_EQ(osd.display.GetWheelSegment(), frame.segment);
    EXPECT_TRUE(osd.display.IsWheelClosing());
  }
  osd.display.Update(0.05f);
  EXPECT_FALSE(osd.display.IsWheelClosing());
}

// The hand item --------------------------------------------------------------------------------------

enum class Held { Nothing, Weapon, Items };
struct HandCase {
  const char* label;
  Held held;
  const char* name;
  s32 loaded, reserve;  // weapons
  int copies;           // plain items
  const char* shownClass;
  const char* text;
};

class HandItemTest : public WheelTest, public testing::WithParamInterface<HandCase> {};

TEST_P(HandItemTest, TheHandItemShowsItsClassAndCount) {
  const HandCase& c = GetParam();
  ZItem* item = nullptr;
  if (c.held == Held::Weapon) item = GiveWeapon(c.name, c.loaded, c.reserve);
  if (c.held == Held::Items) item = GiveItems(c.name, c.copies);
  // For Held::Nothing the item is still null, so nothing is attached and the hero keeps empty
  // hands.
  if (item) hero->AttachFirstHand(Ref(item));
  osd.ShowInventoryItem();
  EXPECT_EQ(osd.display.itemClass_, c.shownClass);
  EXPECT_EQ(osd.display.itemText, c.text);
  EXPECT_EQ(osd.GetItemDisplayTime(), ZGameOSD::ItemDisplaySeconds);
}

// A gun shows loaded and reserve rounds apart, "12 / 30"; the Molotov shows their sum, 2 + 1 = 3;
// the knife shows nothing. Plain items show their number when there are two, while a single kit
// stays without text.
INSTANTIATE_TEST_SUITE_P(
    Items, HandItemTest,
    testing::Values(HandCase{"Beretta", Held::Weapon, "GunBeretta92", 12, 30, 0, "GunBeretta92", "12 / 30"},
                    HandCase{"Molotov", Held::Weapon, "Molotov", 2, 1, 0, "Molotov", "3"},
                    HandCase{"Knife", Held::Weapon, "KnifeBowie", 0, 0, 0, "KnifeBowie", ""},
                    HandCase{"OneKit", Held::Items, "FirstAid_Small", 0, 0, 1, "FirstAid_Small", ""},
                    HandCase{"TwoKits", Held::Items, "FirstAid_Small", 0, 0, 2, "FirstAid_Small", "2"},
                    HandCase{"EmptyHands", Held::Nothing, nullptr, 0, 0, 0, "(empty hands)", ""}),
    [](const testing::TestParamInfo<HandCase>& info) { return std::string(info.param.label); });

TEST_F(WheelTest, TheFrameUpdateRefreshesTheHandItemWhileEnabled) {
  hero->AttachFirstHand(Ref(GiveWeapon("GunBeretta92", 5, 7)));
  // The frame update alone fills the display here, without a call of ShowInventoryItem by the
  // test, and leaves the display time at 0.
  osd.Update(0.02f);
  EXPECT_EQ(osd.display.itemClass_, "GunBeretta92");
  EXPECT_EQ(osd.display.itemText, "5 / 7");
  EXPECT_EQ(osd.GetItemDisplayTime(), 0.0f) << "only the selection window holds the item view";
}

}  // namespace
