// Items: creation from a template, states and their state geoms, the two schedules, owners and their
// notices, the pickup action, placement on a bone and the saved record.
#include "engine/geomsextend/zitem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/enginedata/localetree.h"
#include "engine/eventsbase/action.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/reftab.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsextend/itemtestsupport.h"
#include "tools/scenewriter/localewriter.h"

// A template class of its own: plain items do not take it.
class OtherTemplate : public ZItemTemplate {
 public:
  OtherTemplate(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZItemTemplate(info, name, node) {}
};
ZGEOM_CLASSINFO(OtherTemplate, "ZItemTemplate", 0x1F0C12, 0);

// A template of its own for items that count as ammunition for the pickup priority.
class AmmoLikeTemplate : public ZItemTemplate {
 public:
  // The registration below and AmmoLikeItem::TemplateTypeId share this constant. An item whose
  // expected id differs from that of its template is removed in PostInit as a mismatch.
  static constexpr u32 TypeId = 0x1F0C14;
  AmmoLikeTemplate(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : ZItemTemplate(info, name, node) {}
  // Names the class of the items made from this template, so it must match the name under which
  // AmmoLikeItem is registered.
  const char* GetItemClassName() override { return "AmmoLikeItem"; }
};
ZGEOM_CLASSINFO(AmmoLikeTemplate, "ZItemTemplate", AmmoLikeTemplate::TypeId, 0);

class AmmoLikeItem : public ZItem {
 public:
  AmmoLikeItem(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZItem(info, name, node) {}
  // Answers yes to one type id more than ZItem does and passes the rest on. This is the only way
  // in which the class differs from a plain item for the pickup priority.
  bool IsKindOf(u32 typeId) const override { return typeId == 0x1007D8 || ZItem::IsKindOf(typeId); }

 protected:
  u32 TemplateTypeId() override { return AmmoLikeTemplate::TypeId; }
};
ZGEOM_CLASSINFO(AmmoLikeItem, "ZItem", 0x1F0C13, 0);

namespace {

// Builds strings so that EXPECT_EQ compares texts and not the addresses of literals. The two
// iterators cannot convert to std::string, so the braces pick the range constructor and not a list
// of two elements.
std::vector<std::string> Strings(std::initializer_list<const char*> texts) {
  return {texts.begin(), texts.end()};
}

ZMat3 Turned() {
  // A quarter turn about y.
  return {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
}

// Gives each test a lamp whose states overlap: IS_SHOW belongs to both state geoms, IS_ACTIVATE to
// Glow alone and IS_NORMAL to Shade alone. The other states have no geom, which the refusal tests
// rely on.
class ItemStateTest : public ItemTest {
 protected:
  ItemStateTest() {
    lamp = Template("Lamp");
    // Bit n of the mask stands for state n, so one geom can serve several states.
    glow = StateGeom(lamp, "Glow", 1u << IS_SHOW | 1u << IS_ACTIVATE);
    StateGeom(lamp, "Shade", 1u << IS_NORMAL | 1u << IS_SHOW);
    item = Make(lamp);
    // Heard hands over the noted routine calls and empties the list. Calling it here drops what
    // creating the item caused, so the tests see their own calls only.
    Heard();
  }
  ZItemTemplate* lamp;
  ZGEOM* glow;
  ZItem* item;
};

// Creating -------------------------------------------------------------------------------------------

TEST_F(ItemTest, AnItemIsNamedLikeItsTemplateAndTakesItsHandBoxAsMainGeom) {
  ZItemTemplate* key = Template("Key");
  ZGEOM* hand = Add("PosBox_Hand", "ZSTDOBJ", key);
  ZItem* item = Make(key);
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->GetName(), "Key");
  EXPECT_EQ(item->GetTemplate(), key);
  EXPECT_EQ(item->GetState(), IS_NORMAL);
  // The main geom is the very object added under the template, not a copy of it, hence the
  // comparison of pointers.
  EXPECT_EQ(item->GetMainGeom(), hand);
  EXPECT_TRUE(item->GetNode()->Has(ZBaseGeom::Initialised));
}

TEST_F(ItemTest, ItemsWithoutAFittingTemplateAreRemoved) {
  // Add creates the item without giving it a template, and PostInit is then called by hand. The
  // reference is taken first because PostInit deletes the item, after which the pointer must not
  // be used.
  auto* orphan = static_cast<ZItem*>(Add("Orphan", "ZItem"));
  u32 orphanRef = Ref(orphan);
  orphan->PostInit();
  EXPECT_FALSE(Alive(orphanRef));
  EXPECT_TRUE(log.Contains("ERROR: Item has no item group - removing item Orphan"));

  // This template derives from ZItemTemplate but is registered with a type id of its own.
  // Derivation is not enough: a plain ZItem refuses it and is removed with a different message
  // from that of an item with no template.
  ZItemTemplate* other = Template("Other", IH_ONEHANDED, "OtherTemplate");
  auto* misfit = static_cast<ZItem*>(Add("Misfit", "ZItem"));
  u32 misfitRef = Ref(misfit);
  misfit->SetTemplate(Ref(other));
  misfit->PostInit();
  EXPECT_FALSE(Alive(misfitRef));
  EXPECT_TRUE(log.Contains("ERROR: Item/ItemTemplate mismatch - removing item Misfit"));
}

TEST_F(ItemTest, AReferenceThatNamesNoTemplateCountsAsNone) {
  auto* item = static_cast<ZItem*>(Add("Stray", "ZItem"));
  ZGEOM* plain = Add("Plain", "ZSTDOBJ");
  // The reference is valid but names a plain geom. SetTemplate does not keep it: the stored
  // reference reads 0, and GetTemplate then returns null instead of a wrongly cast object.
  item->SetTemplate(Ref(plain));
  EXPECT_EQ(item->GetTemplateRef(), 0u);
  EXPECT_TRUE(log.Contains("No ItemTemplate for Stray"));
  EXPECT_EQ(item->GetTemplate(), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: Item Stray does not have a Item template"));
}

// States ---------------------------------------------------------------------------------------------

TEST_F(ItemStateTest, TheCurrentStateIsAcceptedWithoutAWord) {
  EXPECT_TRUE(item->SetState(IS_NORMAL, nullptr));
  EXPECT_TRUE(Heard().empty());
}

// With no delay on either geom, both activations happen inside SetState and no FrameUpdate is
// needed. Every routine is asked for its animation before the first one is set, and both passes
// keep the order of the geoms in the template.
TEST_F(ItemStateTest, AStateChangeAsksTheNewStatesRoutinesAndActivatesThemWhenDue) {
  CCom values;
  EXPECT_TRUE(item->SetState(IS_SHOW, &values));
  EXPECT_EQ(item->GetState(), IS_SHOW);
  EXPECT_EQ(Heard(), Strings({"anim Glow", "anim Shade", "set Glow", "set Shade"}));
  s32 named = 0;
  values.GetLongValue("rItem", &named);
  // The values store signed longs while references are unsigned, so the number is cast back before
  // the comparison. The item writes its own reference under rItem so that the routines can tell
  // whose state is changing.
  EXPECT_EQ(u32(named), Ref(item));
  EXPECT_NE(item->FindChild("Glow"), nullptr);
  EXPECT_EQ(item->GetStateCopies()->GetCount(), 2);
}

// No mask in the lamp has the IS_EXTRA1 bit. The refusal leaves the old state in place and calls
// no routine, so a caller that gets false has nothing to undo.
TEST_F(ItemStateTest, AStateWithoutStateGeomIsRefused) {
  EXPECT_FALSE(item->SetState(IS_EXTRA1, nullptr));
  EXPECT_EQ(item->GetState(), IS_NORMAL);
  EXPECT_TRUE(Heard().empty());
}

// IS_HIDE has no geom either, so SetState returns false, yet the node becomes inactive all the
// same. The return value therefore does not tell whether the item was hidden. Changing to a state
// that is accepted makes the node active again.
TEST_F(ItemStateTest, HidingDeactivatesTheItemEvenWhenTheStateIsRefused) {
  EXPECT_FALSE(item->SetState(IS_HIDE, nullptr));
  EXPECT_TRUE(item->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_TRUE(item->SetState(IS_SHOW, nullptr));
  EXPECT_FALSE(item->GetNode()->Has(ZBaseGeom::Inactive));
}

// IS_SHOW leaves copies of Glow and Shade, while IS_ACTIVATE has only Glow. The Glow copy survives
// as the same object and the Shade copy is deleted. Shade is also entered as reusable to show that
// its deletion clears that table too, or a dead reference would stay behind.
TEST_F(ItemStateTest, CopiesOfTheOldStateGoUnlessTheNewStateHasAGeomOfTheirName) {
  item->SetState(IS_SHOW, nullptr);
  u32 glowCopy = Ref(item->FindChild("Glow"));
  u32 shadeCopy = Ref(item->FindChild("Shade"));
  item->GetReusableCopies()->Add(shadeCopy);
  item->SetState(IS_ACTIVATE, nullptr);
  EXPECT_TRUE(Alive(glowCopy));
  EXPECT_FALSE(Alive(shadeCopy));
  EXPECT_EQ(item->GetReusableCopies()->GetCount(), 0);
  EXPECT_EQ(item->GetStateCopies()->GetCount(), 1);
}

TEST_F(ItemStateTest, AvailableStatesAreAnsweredInTheValues) {
  CCom values;
  ZMsgRecord<CCom> record(&values);
  item->ReceiveMessage(EngineMessageId("MSG_GETAVAILABLESTATES"), record.Data(), nullptr);
  s32 words[4] = {};
  // Its length word, then each state once in table order: Glow's two, then Shade's first.
  ASSERT_EQ(values.GetLongs("grftAvailableStates", words, 4), 16u);
  EXPECT_EQ(words[1], IS_SHOW);
  EXPECT_EQ(words[2], IS_ACTIVATE);
  EXPECT_EQ(words[3], IS_NORMAL);
}

// Schedules ------------------------------------------------------------------------------------------

TEST_F(ItemTest, ADelayedStateGeomComesInOnTheFirstUpdateAtOrAfterItsTime) {
  // The animation is asked for at once, and only the activation waits. Set at 10.0 with a delay of
  // 0.5 it is due at 10.5: the update at 10.499 does nothing and the one at exactly 10.5 activates
  // it. These two values and their sum are exact in binary, so the test of equality does not hang
  // on rounding.
  ZItemTemplate* torch = Template("Torch");
  StateGeom(torch, "Flame", 1u << IS_ACTIVATE, 0.5f);
  ZItem* item = Make(torch);
  ClockAt(10.0f);
  item->SetState(IS_ACTIVATE, nullptr);
  EXPECT_EQ(Heard(), Strings({"anim Flame"}));
  ClockAt(10.499f);
  item->FrameUpdate();
  EXPECT_TRUE(Heard().empty());
  ClockAt(10.5f);
  item->FrameUpdate();
  EXPECT_EQ(Heard(), Strings({"set Flame"}));
  ClockAt(11.0f);
  item->FrameUpdate();
  // An entry leaves the schedule when it is carried out, so later updates do not activate the geom
  // a second time.
  EXPECT_TRUE(Heard().empty());
  EXPECT_EQ(item->GetActivations()->GetCount(), 0);
}

// Leaving a state does not cancel what it scheduled. Stick has no delay and is set during the
// change back to IS_NORMAL, while Flame is set by the later update although the item is no longer
// in IS_ACTIVATE. A routine must therefore cope with being set after its state has ended.
TEST_F(ItemTest, AStateChangeBeforeTheDelayLeavesThePendingActivation) {
  ZItemTemplate* torch = Template("Torch");
  StateGeom(torch, "Flame", 1u << IS_ACTIVATE, 0.5f);
  // Without a geom for IS_NORMAL the change back would be refused.
  StateGeom(torch, "Stick", 1u << IS_NORMAL);
  ZItem* item = Make(torch);
  Heard();
  item->SetState(IS_ACTIVATE, nullptr);
  item->SetState(IS_NORMAL, nullptr);
  EXPECT_EQ(item->GetActivations()->GetCount(), 1);
  ClockAt(1.0f);
  item->FrameUpdate();
  EXPECT_EQ(Heard(), Strings({"anim Flame", "anim Stick", "set Stick", "set Flame"}));
}

// The schedule outlives the routine it refers to. Once the event is removed from the template's
// geom, the due entry must be discarded without a call, since there is nothing left to call.
TEST_F(ItemStateTest, AnActivationWhoseRoutineIsGoneIsDroppedWhenDue) {
  ZGEOM* spark = StateGeom(lamp, "Spark", 1u << IS_EXTRA1);
  item->ScheduleActivation(ZItemTemplate::StateRoutineOf(spark), 1.0f);
  spark->RemoveEventByName("ItemStateProbe");
  ClockAt(1.0f);
  item->FrameUpdate();
  EXPECT_EQ(item->GetActivations()->GetCount(), 0);
  EXPECT_TRUE(Heard().empty());
}

TEST_F(ItemTest, ResetChildrenLeavesOneNewChildOfTheClassOrNone) {
  ZItem* item = Make(Template("Crate"));
  item->CreateChild("Lid", "ZSTDOBJ", false, true);
  item->CreateChild("Side", "ZSTDOBJ", false, true);
  // The old children are deleted first, so the count is one and not three. A null class stops
  // after the deletion and returns null.
  ZGEOM* made = item->ResetChildren("ZSTDOBJ");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetName(), "NewObject");
  EXPECT_EQ(item->GetChildCount(), 1u);
  EXPECT_EQ(item->ResetChildren(nullptr), nullptr);
  EXPECT_EQ(item->GetChildCount(), 0u);
}

TEST_F(ItemStateTest, ATimedCopyGoesAtItsTimeAndAGoneOneOnlyLeavesTheSchedule) {
  item->SetState(IS_SHOW, nullptr);
  ZGEOM* glowCopy = item->FindChild("Glow");
  u32 glowRef = Ref(glowCopy);
  item->GetReusableCopies()->Add(glowRef);
  ZGEOM* gone = item->CreateChild("Spark", "ZSTDOBJ", false, true);
  item->ScheduleRemoval(glowCopy, 2.0f);
  item->ScheduleRemoval(gone, 1.0f);
  delete gone;
  ClockAt(1.5f);
  item->FrameUpdate();
  EXPECT_TRUE(Alive(glowRef));
  EXPECT_EQ(item->GetRemovals()->GetCount(), 1);
  ClockAt(2.0f);
  item->FrameUpdate();
  EXPECT_FALSE(Alive(glowRef));
  EXPECT_EQ(item->GetStateCopies()->GetCount(), 1);
  EXPECT_EQ(item->GetReusableCopies()->GetCount(), 0);
}

TEST_F(ItemStateTest, AReusableCopyIsTakenByNameOutOfEveryTable) {
  item->SetState(IS_SHOW, nullptr);
  ZGEOM* shade = item->FindChild("Shade");
  item->GetReusableCopies()->Add(Ref(shade));
  item->ScheduleRemoval(shade, 5.0f);
  // Glow is a state copy but was never entered as reusable, so it is not handed out. The next call
  // finds Shade under a lower case name, so case does not count.
  EXPECT_EQ(item->TakeReusableCopy("GLOW"), nullptr);
  EXPECT_EQ(item->TakeReusableCopy("shade"), shade);
  EXPECT_EQ(item->GetReusableCopies()->GetCount(), 0);
  EXPECT_EQ(item->GetStateCopies()->GetCount(), 1);
  // Taking a copy also cancels its timed removal. Otherwise a later update would delete a geom
  // that the caller has already put to use.
  EXPECT_EQ(item->GetRemovals()->GetCount(), 0);
}

// Owners ---------------------------------------------------------------------------------------------

TEST_F(ItemTest, OwnersHearOfTheChangeAndTheSameOwnerAgainSendsNothing) {
  ZItem* item = Make(Template("Key"));
  HandCarrier* guard = Carrier("Guard");
  HandCarrier* cook = Carrier("Cook");
  // AttachToOwner returns the previous owner's reference, 0 when there was none. In the second
  // call old and new owner are the same, so the reference comes back and no notice goes out.
  EXPECT_EQ(item->AttachToOwner(Ref(guard), nullptr, true), 0u);
  EXPECT_EQ(item->AttachToOwner(Ref(guard), nullptr, true), Ref(guard));
  EXPECT_EQ(guard->notices, Strings({"add Key"}));
  item->AttachToOwner(Ref(cook), nullptr, true);
  EXPECT_EQ(guard->notices, Strings({"add Key", "remove Key"}));
  EXPECT_EQ(cook->notices, Strings({"add Key"}));
  EXPECT_EQ(item->GetOwner(), cook);
}

TEST_F(ItemTest, ACarriedItemKeepsItsOwnerWhenAttachedToAnother) {
  ZItem* item = Make(Template("Key"));
  HandCarrier* guard = Carrier("Guard");
  HandCarrier* cook = Carrier("Cook");
  item->AttachToOwner(Ref(guard), nullptr, true);
  // SetTreeHidden is the mark of a carried item. While it is set the item may not change hands:
  // the call returns the old owner, reports a failed check, logs the pair of names and sends the
  // new owner no notice.
  item->GetNode()->SetTreeHidden(true);
  EXPECT_EQ(item->AttachToOwner(Ref(cook), nullptr, true), Ref(guard));
  EXPECT_EQ(fatal.checks(),
            std::vector<std::string>{"an item leaves its old owner before it joins a new one"});
  EXPECT_TRUE(log.Contains("Item Key not detached from old owner Guard before attached to new owner Cook"));
  EXPECT_EQ(item->GetOwner(), guard);
  EXPECT_TRUE(cook->notices.empty());
}

TEST_F(ItemTest, AnOwnerThatDeletesTheItemOnItsNoticeEndsTheAttachment) {
  ZItem* item = Make(Template("Key"));
  u32 ref = Ref(item);
  HandCarrier* guard = Carrier("Guard");
  // The carrier deletes the item from inside AttachToOwner. Past the notice the method may not
  // touch its own members unless it has found the item still alive, and the test likewise asks by
  // the reference it saved earlier.
  guard->deleteOnAdd = true;
  item->AttachToOwner(Ref(guard), nullptr, true);
  EXPECT_FALSE(Alive(ref));
}

// Pickup action --------------------------------------------------------------------------------------

TEST_F(ItemTest, ThePickupIsOfferedOnlyWhileTheItemLiesInTheWorld) {
  ZItem* key = Make(Template("Key"));
  ZItem* lamp = Make(Template("Lamp", IH_NONE));
  CAction* action = key->GetAction(ZItem::PickupActionId);
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(key->IsPickupEnabled());
  EXPECT_FALSE(lamp->IsPickupEnabled());
  // Asking for the action is not enough: hands of IH_NONE overrule the request.
  lamp->EnablePickupAction(true);
  EXPECT_FALSE(lamp->IsPickupEnabled()) << "an item that cannot be held offers no pickup";

  HandCarrier* guard = Carrier("Guard");
  key->AttachToOwner(Ref(guard), nullptr, false);
  EXPECT_FALSE(key->IsPickupEnabled());
  // Owner 0 with the root as parent puts the item back into the world, and this alone offers the
  // pickup again without a call to EnablePickupAction.
  key->AttachToOwner(0, root, false);
  EXPECT_TRUE(key->IsPickupEnabled());
  key->UpdatePickupAction();
  EXPECT_EQ(key->GetAction(ZItem::PickupActionId), action) << "the action is set up again, not added";
}

struct PriorityCase {
  const char* name;
  ZItemHands hands;
  ZItemSize size;
  bool ammunition;
  s32 priority;
};

class PickupPriorityTest : public ItemTest, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(PickupPriorityTest, FollowsHandsSizeAndKind) {
  const PriorityCase& c = GetParam();
  // The template class decides the item class: AmmoLikeTemplate yields an AmmoLikeItem. The size
  // has to be set before Make, because the priority is read from the action as creation left it.
  ZItemTemplate* kind = Template("Thing", c.hands, c.ammunition ? "AmmoLikeTemplate" : "ZItemTemplate");
  kind->SetSize(c.size);
  ZItem* item = Make(kind);
  ASSERT_NE(item, nullptr);
  CAction* action = item->GetAction(ZItem::PickupActionId);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->GetActionPriority(), c.priority);
}

// For the same size and kind, one hand ranks 5 above two (200 against 195). Ammunition adds 5 in
// both cases, and a large two-handed item loses 5, giving 190. The last row shows that an item
// without hands still has the action and a priority, even though it is not offered.
INSTANTIATE_TEST_SUITE_P(
    Items, PickupPriorityTest,
    ::testing::Values(PriorityCase{"TwoHandedLarge", IH_TWOHANDED, ITEMSIZE_LARGE, false, 190},
                      PriorityCase{"TwoHanded", IH_TWOHANDED, ITEMSIZE_SMALL, false, 195},
                      PriorityCase{"TwoHandedAmmunition", IH_TWOHANDED, ITEMSIZE_SMALL, true, 200},
                      PriorityCase{"OneHanded", IH_ONEHANDED, ITEMSIZE_SMALL, false, 200},
                      PriorityCase{"OneHandedAmmunition", IH_ONEHANDED, ITEMSIZE_SMALL, true, 205},
                      PriorityCase{"LargeAmmunitionWithoutHands", IH_NONE, ITEMSIZE_LARGE, true, 200}),
    [](const ::testing::TestParamInfo<PriorityCase>& info) { return std::string(info.param.name); });

TEST_F(ItemTest, ThePickupLabelPutsTheShortNameInPlaceOfTheFirstPlaceholderOnly) {
  LocaleNode locale;
  locale.Node("Items").Node("ShortNames").Leaf("Key", "brass key");
  locale.Node("AllLevels").Node("Actions").Leaf("Pickup", "Take %s (%d%%) %s");
  std::vector<u8> bytes = locale.Bytes();
  // The locale has to be in place before Make, since the label is put together while the item is
  // created.
  database->GetLocaleTree()->SetBlock(bytes.data(), u32(bytes.size()));
  ZItem* key = Make(Template("Key"));
  CAction* action = key->GetAction(ZItem::PickupActionId);
  ASSERT_NE(action, nullptr);
  // Only the first %s is replaced and the rest is kept letter for letter. The text cannot be used
  // as a printf format, as the %d and the second %s have no arguments.
  EXPECT_STREQ(action->GetDisplayText(), "Take brass key (%d%%) %s");
  EXPECT_STREQ(action->GetKeyText(), "Take brass key (%d%%) %s");

  // A short name longer than the label holds is cut, not written past it.
  std::string longName(400, 'k');
  ZItem* other = Make(Template(longName.c_str()));
  action = other->GetAction(ZItem::PickupActionId);
  ASSERT_NE(action, nullptr);
  // This item has no short name in the locale, so its template's name is used. "Take " and 250
  // letters make 255 characters, and the rest of the pattern is lost with the cut.
  EXPECT_EQ(std::string(action->GetDisplayText()), "Take " + std::string(250, 'k'));
}

TEST_F(ItemTest, WithoutALocaleTheLabelIsTheKeysOwnText) {
  ZItem* key = Make(Template("Key"));
  CAction* action = key->GetAction(ZItem::PickupActionId);
  ASSERT_NE(action, nullptr);
  EXPECT_STREQ(action->GetDisplayText(), "Pickup");
}

// Placement ------------------------------------------------------------------------------------------

TEST_F(ItemTest, PlaceAtLandsTheMainGeomOnTheTransform) {
  ZItemTemplate* key = Template("Key");
  ZGEOM* hand = Add("PosBox_Hand", "ZSTDOBJ", key);
  // The box has an offset and a matrix other than the identity, so item and main geom have
  // different transforms. A PlaceAt that put the item itself on the target would fail here.
  hand->SetMatPos(Turned(), {0, 2, 1});
  ZItem* item = Make(key);
  ZMat3 target;
  target.SetIdentity();
  item->PlaceAt(target, {10, 20, 30});
  ZMat3 mat;
  ZVec3 pos;
  item->GetMainGeomTransform(&mat, &pos);
  EXPECT_TRUE(Near(pos, {10, 20, 30})) << pos.x << " " << pos.y << " " << pos.z;
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(Near(mat.r[r], target.r[r]));
}

// A bone's move along x and the distance by which the item still trails it after one placement.
struct SpineCase {
  int bone;
  float jump;
  float landsShort;
};

class SpineTest : public ItemTest, public ::testing::WithParamInterface<SpineCase> {};

TEST_P(SpineTest, AnItemOnTheBackFollowsAJumpOfItsBoneSmoothly) {
  const SpineCase& c = GetParam();
  ZItem* item = Make(Template("Rifle", IH_TWOHANDED));
  ZMat3 bone;
  bone.SetIdentity();
  // The first placement gives the item a position at the origin, from which the second one can
  // jump.
  EXPECT_TRUE(item->PlaceAttached(c.bone, bone, {0, 0, 0}));
  item->PlaceAttached(c.bone, bone, {c.jump, 0, 0});
  ZMat3 mat;
  ZVec3 pos;
  item->GetWorldMatPos(&mat, &pos);
  EXPECT_NEAR(pos.x, c.jump - c.landsShort, 1e-3f);
}

// On the spine bone a jump of 300 ends at 295 and one of 50 at 25. Bone 21 is not smoothed, so the
// item lands on the full 300.
INSTANTIATE_TEST_SUITE_P(Bones, SpineTest,
                         ::testing::Values(SpineCase{ZItem::SpineBone, 300.0f, 5.0f},
                                           SpineCase{ZItem::SpineBone, 50.0f, 25.0f},
                                           SpineCase{21, 300.0f, 0.0f}));

TEST_F(ItemTest, ACarriedItemIsHeldWhereItsOwnersBonePutsIt) {
  ZItem* item = Make(Template("Key"));
  ZMat3 mat;
  ZVec3 pos;
  item->SetPos({1, 2, 3});
  item->GetHoldTransform(&mat, &pos);
  EXPECT_TRUE(Near(pos, {1, 2, 3})) << "in the world: its own place";

  HandCarrier* guard = Carrier("Guard");
  guard->SetPos({100, 0, 0});
  // The owner stands at x 100 and its hand adds (0, 10, 5), which gives (100, 10, 5). The item's
  // own position (1, 2, 3) no longer counts once it is carried.
  guard->hand.pos = {0, 10, 5};
  item->AttachToOwner(Ref(guard), nullptr, false);
  item->GetNode()->SetTreeHidden(true);
  item->GetHoldTransform(&mat, &pos);
  EXPECT_TRUE(Near(pos, {100, 10, 5})) << pos.x << " " << pos.y << " " << pos.z;

  // A part of the item follows the bone with it.
  ZGEOM* wick = item->CreateChild("Wick", "ZSTDOBJ", false, true);
  wick->SetPos({0, 1, 0});
  ASSERT_EQ(ZItem::CarryingItemOf(wick), item);
  item->GetHoldTransformOf(wick, &mat, &pos);
  // The wick's offset of 1 in y is added to the held place, so 10 becomes 11.
  EXPECT_TRUE(Near(pos, {100, 11, 5})) << pos.x << " " << pos.y << " " << pos.z;
}

TEST_F(ItemTest, ANodeDrawnOnABoneWithoutTheCarriedMarkIsAFaultAndSkipped) {
  ZItem* item = Make(Template("Key"));
  ZGEOM* blade = item->CreateChild("Blade", "ZSTDOBJ", false, true);
  blade->GetNode()->SetPrimitive(1);
  ZMat3 bone;
  bone.SetIdentity();
  // The missing mark is reported through the check, but the call still returns true and goes on.
  EXPECT_TRUE(item->DrawAttached(21, nullptr, nullptr, bone, {}, 0));
  EXPECT_EQ(fatal.checks(),
            std::vector<std::string>{"the hands mark what they carry before it is drawn on a bone"});
  item->GetNode()->SetTreeHidden(true);
  // The blade is marked as well as the item. The second draw then raises no further check and the
  // count stays at 1.
  blade->GetNode()->SetTreeHidden(true);
  item->DrawAttached(21, nullptr, nullptr, bone, {}, 0);
  EXPECT_EQ(FatalCalls(), 1);
}

// Saved games ----------------------------------------------------------------------------------------

TEST_F(ItemStateTest, AnItemLoadsWhatItSavedAndSavesTheSameBytesAgain) {
  // Fills the tables, the main geom and the owner before saving, so that none of them is compared
  // merely in its empty form.
  item->SetState(IS_SHOW, nullptr);
  item->GetReusableCopies()->Add(Ref(item->FindChild("Shade")));
  item->ScheduleRemoval(item->FindChild("Glow"), 4.0f);
  item->ScheduleActivation(ZItemTemplate::StateRoutineOf(glow), 3.0f);
  item->SetMainGeom(Ref(item->FindChild("Glow")));
  HandCarrier* guard = Carrier("Guard");
  item->AttachToOwner(Ref(guard), nullptr, false);
  std::vector<u8> bytes = SavedRecord(item);

  // Added without a template and without PostInit, so what the item holds afterwards comes from
  // the record.
  auto* restored = static_cast<ZItem*>(Add("Restored", "ZItem"));
  ASSERT_TRUE(LoadRecord(restored, bytes));
  EXPECT_EQ(restored->GetState(), IS_SHOW);
  EXPECT_EQ(restored->GetTemplate(), lamp);
  EXPECT_EQ(restored->GetOwner(), guard);
  EXPECT_EQ(restored->GetStateCopies()->GetCount(), 2);
  EXPECT_EQ(restored->GetActivations()->GetCount(), 1);
  EXPECT_EQ(restored->GetRemovals()->GetCount(), 1);
  // Equal bytes also cover what has no expectation of its own above, such as the main geom and the
  // reusable copies.
  EXPECT_EQ(SavedRecord(restored), bytes);
  // The copies belong to the first item still.
  restored->GetStateCopies()->Clear();
}

}  // namespace
