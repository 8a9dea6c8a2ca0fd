// Characters with hands in a loaded scene: "Hero" and "Buddy" play the set "Hands.anm" (a pickup,
// a put-away, a revolver and a pump-gun reload and two hit animations), "Bare" has no animations at
// all, so its get, put, drop and swap actions finish at once. Each stands in a group of its own on a
// skeleton of pelvis, spine and two hands. Items come from templates made at run time; the
// characters note the messages they get.
#include "engine/geomsextend/zlnkwhands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zgeominventory.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zhandaction.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zlnkwhandsactions.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/common/lwtest.h"
#include "tests/common/savedrecord.h"
#include "tests/enginedata/scenefixture.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/primbufferwriter.h"

// A character that notes the names of the messages it gets (with the data of the hands' active
// messages).
class HandsProbe : public ZLNKWHANDS {
 public:
  // Ties three places together: the class registration below, the scene's "Body" objects, and
  // through them the type that the fixture's dynamic_casts expect.
  static constexpr u32 TypeId = 0x2F0C31;
  using ZLNKWHANDS::ZLNKWHANDS;
  // Notes a message before handing it on, so messages that the base class sends while handling it
  // land later in the list. Forwarding is unconditional, which keeps the character's behaviour
  // that of ZLNKWHANDS.
  void* OnMessage(u32 message, uword data) override {
    for (const char* name : {"Reload", "ReloadDone", "ChamberDone", "MSG_INVENTORYSETACTIVERIGHT",
                             "MSG_INVENTORYSETACTIVELEFT"}) {
      if (message == EngineMessageId(name)) heard.push_back(std::string(name) + " " + std::to_string(data));
    }
    return ZLNKWHANDS::OnMessage(message, data);
  }
  // Entries have the form "name data" with the data in decimal, for example "ReloadDone 0", in the
  // order of arrival. Messages not listed in OnMessage leave no entry.
  std::vector<std::string> heard;
};

// Registers the class under its type id, so a scene that names the id gets a HandsProbe instead of
// the plain base class.
ZGEOM_CLASSINFO(HandsProbe, "ZLNKWHANDS", HandsProbe::TypeId, 0);

namespace {

// The clock runs at 1024 ticks a second, so this is 8 s. Times in the tests are ticks after it,
// added by At.
constexpr ZTime Start = 8192;
// Shared by the skeleton, the animation tracks and the tests' item positions. Changing it in only
// one of them would shift the distances that the pickup tests rely on.
constexpr ZVec3 PelvisAt = {0, 90, 0};
constexpr ZVec3 LeftHandAt = {30, 110, 20};

// Durations follow from the last frame at 25 frames a second: "reload_revolver" with 50 frames
// lasts 2 s, "Put_Gun_R" with 20 lasts 0.8 s. The reload test counts on the 2 s, and "Pick_Up_R"
// must reach frame 228 because the highest pickup range ends there.
std::vector<u8> HandsSet() {
  AnimFileBuilder file;
  using A = AnimFileBuilder::SetAnim;
  auto anim = [&file](const char* name, s32 lastFrame) {
    A a;
    a.name = name;
    a.lastFrame = lastFrame;
    a.framesPerSecond = 25;
    // Only the pelvis has a track, and it holds the bone at its rest position, so a playing
    // animation doesn't move the point from which reach is measured.
    a.tracks = {{"Pelvis", file.AddTrack(StillTrack(file, 2, u32(lastFrame), PelvisAt))}};
    file.AddSetAnimation(a);
  };
  anim("Pick_Up_R", 228);
  anim("Put_Gun_R", 20);
  anim("reload_revolver", 50);
  anim("reload_pumpgun", 100);
  anim("HitTorsoFrontBig", 10);
  anim("HitTorsoFrontSmall", 10);
  return file.Build();
}

u32 Body(PrimBufferWriter& prims) {
  u32 mesh = prims.Record(PRIMTYPE_SKINNED, ZPrimRecord::SkinnedBytes, 0, 0, 0, 0);
  prims.Set<u32>(mesh, ZPrimRecord::BoundsAt, prims.Bounds({-40, 0, -20}, {40, 180, 40}));
  // The third value of a bone is the index of its parent in this list: the spine hangs on the
  // pelvis (0), both hands on the spine (1), and -1 marks the root. Inserting a bone means
  // renumbering the ones after it.
  WriteSkeleton(prims, mesh,
                {{"Pelvis", u8(BoneId::PELVIS), -1, PelvisAt, {0, 0, 0}, {15, 10, 10}},
                 {"Spine1", u8(BoneId::SPINE_1), 0, {0, 120, 0}, {0, 20, 0}, {12, 20, 8}},
                 {"RightHand", u8(BoneId::RIGHT_HAND), 1, {-30, 110, 20}, {0, 0, 0}, {4, 4, 4}},
                 {"LeftHand", u8(BoneId::LEFT_HAND), 1, LeftHandAt, {0, 0, 0}, {4, 4, 4}}});
  return mesh;
}

std::vector<u8> Properties(const char* set) {
  return SceneWriter::Block([set](DBLKWriter& w) {
    w.WriteString(set);
    w.WriteString("");
    w.WriteGroup();
  });
}

// Compares by straight-line distance, so the tolerance holds for the whole vector and not for each
// axis.
bool Near(const ZVec3& a, const ZVec3& b, float tolerance = 1e-3f) { return (a - b).Length() <= tolerance; }

class HandsTest : public SceneLoadTest {
 protected:
  // Writes the scene, loads it, then makes the item templates at run time. The clock is set before
  // the load, so the characters come up at Start, and "Items" must exist before Template can put
  // anything into it.
  HandsTest() {
    PrimBufferWriter prims;
    const u32 mesh = Body(prims);
    SceneWriter scene;
    for (const auto& [name, x, set] :
         {std::tuple{"Hero", 0.0f, "Hands.anm"}, {"Buddy", 300.0f, "Hands.anm"}, {"Bare", 600.0f, ""}}) {
      // The groups stand 300 apart on x, so a character's local points differ from world points
      // and tests have to convert them. The bodies share the name "Body" and are told apart by the
      // path through their group.
      int group = scene.Add(name, TestTypeGroup);
      scene[group].position = {x, 0, 0};
      int body = scene.Add("Body", HandsProbe::TypeId, group);
      scene[body].primitive = mesh;
      scene[body].properties = Properties(set);
    }
    scene.Add("Crate", TestTypeStdObj);
    scene.SetPart("prm", prims.Part());
    scene.SetPart("anm", AnimDirectory({{"Hands.anm", HandsSet()}}));
    WriteScene(scene, "Hands");
    system->SetEngineTime(Start);
    LoadInOneFrame("Hands");
    At(0);
    system->ClearBusyFlag();
    // A failed load or a wrong class gives null here; Ready reports it together with the log.
    hero = dynamic_cast<HandsProbe*>(Find("Hero\\Body"));
    buddy = dynamic_cast<HandsProbe*>(Find("Buddy\\Body"));
    bare = dynamic_cast<HandsProbe*>(Find("Bare\\Body"));
    crate = Find("Crate");
    root = database->GetRootGroup();
    items = static_cast<ZGROUP*>(root->CreateChild("Items", "ZGROUP", false, true));
    key = Template("Key", IH_ONEHANDED, ITEMSIZE_SMALL);
    box = Template("Box", IH_ONEHANDED, ITEMSIZE_LARGE);
    bullets = static_cast<ZItemTemplateAmmo*>(
        Template("Bullets", IH_ONEHANDED, ITEMSIZE_SMALL, "ZItemTemplateAmmo"));
  }

  // The clock at the ticks after Start, the frame the seconds long.
  void At(ZTime ticks, float frame = 0.02f) {
    // Sets the clock and the frame length but runs nothing. A test has to call FrameUpdate or
    // UpdateHands afterwards for a character to notice the new time.
    system->SetEngineTime(Start + ticks);
    system->SetTimeDelta(frame);
  }
  ZItemTemplate* Template(const char* name, ZItemHands hands, ZItemSize size,
                          const char* className = "ZItemTemplate") {
    // The cast is unchecked, so the class name has to be that of ZItemTemplate or a class derived
    // from it.
    auto* made = static_cast<ZItemTemplate*>(items->CreateChild(name, className, false, true));
    made->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
    made->SetHands(hands);
    made->SetSize(size);
    return made;
  }
  ZItemTemplateWeapon* Weapon(const char* name, s32 type, ZItemHands hands = IH_ONEHANDED) {
    auto* made =
        static_cast<ZItemTemplateWeapon*>(Template(name, hands, ITEMSIZE_SMALL, "ZItemTemplateWeapon"));
    made->SetType(type);
    // Weapons made here take "Bullets" as ammunition, so one inventory filled by Rounds feeds
    // whichever weapon a test builds. The template must exist first; the constructor makes it
    // last, before a test can call this.
    made->GetAmmoTemplates()->Add(ZGEOM::RefOf(bullets));
    return made;
  }
  // An item of the template lying at the world point.
  ZItem* Make(ZItemTemplate* itemTemplate, const ZVec3& at = {0, 0, 0}) {
    // Creation may give null, which is passed on to the caller after skipping the placement.
    ZItem* item = itemTemplate->CreateItem(root, ZItemTemplate::ItemTag);
    ZMat3 mat;
    mat.SetIdentity();
    if (item) item->SetRootTM(mat, at);
    return item;
  }
  // An item of the template in the character's right (first) or left hand.
  ZItem* Held(ZLNKWHANDS* who, ZItemTemplate* itemTemplate, bool right = true) {
    // Attaches the item directly, without a hand action, so it is in the hand when this returns
    // and the action queue stays empty. The attach still sends its message, which tests that
    // compare the whole "heard" list must count.
    ZItem* item = Make(itemTemplate);
    if (right) {
      who->AttachFirstHand(ZGEOM::RefOf(item));
    } else {
      who->AttachSecondHand(ZGEOM::RefOf(item));
    }
    return item;
  }
  // An inventory on the character holding the rounds of "Bullets".
  ZItemAmmo* Rounds(ZLNKWHANDS* who, s32 count) {
    // The inventory is created after the scene has loaded, so it gets its init and start events by
    // hand before an item goes in. The result is null if what was added is not ammunition.
    auto* inventory = static_cast<ZGEOM_Inventory*>(who->CreateEvent("ZGEOM_Inventory", -1));
    inventory->CallTimed(EVENT_INIT, 0, 0);
    inventory->CallTimed(EVENT_START, 0, 0);
    auto* ammo = dynamic_cast<ZItemAmmo*>(ZGEOM::GeomOf(inventory->AddItem(ZGEOM::RefOf(bullets))));
    if (ammo) ammo->SetCount(count);
    return ammo;
  }
  // Runs the character's frames every 20 ms from the ticks up to the ticks.
  void Frames(ZLNKWHANDS* who, ZTime from, ZTime to, ZTime step = 20) {
    // Both ends count, but the last frame falls on the end only if the step divides the span. From
    // 20 to 2048 by 20, for example, the last frame runs at 2040.
    for (ZTime t = from; t <= to; t += step) {
      At(t);
      who->FrameUpdate();
    }
  }
  // The job of the character playing the animation; null when none.
  ZLnkAnimJob* JobNamed(ZLNKWHANDS* who, const char* name) {
    for (ZLnkAnimJob* job : who->GetJobs())
      if (std::string(job->name) == name) return job;
    return nullptr;
  }
  // Sends the character the item message with the item and answers the values it left.
  std::unique_ptr<CCom> SendItemMessage(ZLNKWHANDS* who, const char* message, ZItem* item) {
    // The handler writes its answer into the same CCom that carried the item, so the values are
    // kept and returned to the caller after the message record is gone.
    auto values = std::make_unique<CCom>();
    values->SetLongTyped("rItem", s32(ZGEOM::RefOf(item)), COMTYPE_GEOMREF);
    ZMsgRecord<CCom> sent(values.get());
    who->OnMessage(EngineMessageId(message), sent.Data());
    return values;
  }
  void Ready() { ASSERT_TRUE(hero && buddy && bare && crate && key && box && bullets) << log.text(); }

  HandsProbe* hero = nullptr;
  HandsProbe* buddy = nullptr;
  HandsProbe* bare = nullptr;
  ZGEOM* crate = nullptr;
  ZROOM* root = nullptr;
  ZGROUP* items = nullptr;
  ZItemTemplate* key = nullptr;
  ZItemTemplate* box = nullptr;
  ZItemTemplateAmmo* bullets = nullptr;
};

// A hand action that runs until it is cancelled.
struct EndlessAction : ZHandAction {
  // Occupies the hands with no animation and no end of its own, so requests made meanwhile have to
  // queue even on "Bare", whose own put action would finish at once.
  EndlessAction() : ZHandAction(HANDACTION_RELOAD_R) {}
  bool Start() override { return true; }
};

// Hands and items -------------------------------------------------------------------------------------

TEST_F(HandsTest, AttachingTheHeldItemAgainIsANoticeAndChangesNothing) {
  Ready();
  ZItem* item = Held(hero, key);
  const u32 ref = ZGEOM::RefOf(item);
  EXPECT_EQ(hero->GetFirstHandItem(), item);
  EXPECT_EQ(item->GetOwner(), hero);
  // The message carries the reference of the item. Comparing the complete list also shows that
  // attaching sent nothing else among the noted messages.
  EXPECT_EQ(hero->heard, std::vector<std::string>{"MSG_INVENTORYSETACTIVERIGHT " + std::to_string(ref)});
  EXPECT_EQ(hero->GetFirstHand()->AttachItem(hero, ref), ref);
  EXPECT_TRUE(log.Contains("NOTIFY: ZIKHAND::AttachItem tried to attach same item twice!"));
  EXPECT_EQ(hero->heard.size(), 1u);
  EXPECT_EQ(hero->GetSecondHand()->AttachItem(hero, 0), 0u) << "an empty hand detaches nothing";
  EXPECT_EQ(hero->heard.size(), 1u);
}

TEST_F(HandsTest, TheLeftItemSitsFourBelowItsBoneAndADetachLeavesItWhereItWasHeld) {
  Ready();
  ZItem* item = Held(hero, key, false);
  // The offset of -4 is added in world space after the conversion. That is right only because the
  // character's group is moved but not turned or scaled.
  const ZVec3 held = hero->LocalToWorldPoint(LeftHandAt) + ZVec3{0, -4, 0};
  ZMat3 mat;
  ZVec3 pos{};
  item->GetHoldTransform(&mat, &pos);
  EXPECT_TRUE(Near(pos, held)) << pos.x << " " << pos.y << " " << pos.z;
  // After the detach the item is read through its main geometry instead of the hold transform, and
  // must still be at the same point and visible.
  hero->DetachSecondHand();
  EXPECT_EQ(hero->GetSecondHandItem(), nullptr);
  EXPECT_FALSE(item->GetNode()->Has(ZBaseGeom::TreeHidden));
  item->GetMainGeomTransform(&mat, &pos);
  EXPECT_TRUE(Near(pos, held)) << pos.x << " " << pos.y << " " << pos.z;
  EXPECT_EQ(hero->heard.back(), "MSG_INVENTORYSETACTIVELEFT 2");
}

TEST_F(HandsTest, AnItemDeletedFromAHandLeavesItEmpty) {
  Ready();
  Held(bare, key);
  // Two ways to lose an item are tried: through the hand's own delete, and by deleting the object
  // behind the hand's back. In the second case the hand's stored reference is dead and must read
  // as empty.
  bare->DeleteFirstHandItem();
  EXPECT_EQ(bare->GetFirstHandItem(), nullptr);
  ZItem* item = Held(bare, key, false);
  delete item;
  EXPECT_EQ(bare->GetSecondHandItem(), nullptr);
  EXPECT_EQ(bare->GetSecondHandItemHands(), IH_NONE);
}

// Picking up ------------------------------------------------------------------------------------------

struct ReachCase {
  const char* name;
  ZVec3 offset;  // from the pelvis, world
  s32 grey;      // "lGrey" afterwards
  s32 action;    // the hand action running afterwards
};

class HandsReach : public HandsTest, public testing::WithParamInterface<ReachCase> {};

// Straight-line distances from the pelvis are about 169.5 for "Near" (79 and 150) and 170.5 for
// "Beyond" (81 and 150), so the two cases sit closely on either side of the limit. "FarBelow" at
// 200 is also greyed, but unlike "Beyond" it leaves no pickup action running.
TEST_P(HandsReach, CanPickUpAsksTheDistanceFromThePelvis) {
  Ready();
  ZItem* item = Make(key, hero->LocalToWorldPoint(PelvisAt) + GetParam().offset);
  auto values = SendItemMessage(hero, "MSG_CANPICKUPITEM", item);
  // Starts at a value that no case expects, so a handler that leaves no answer isn't taken for 0.
  s32 grey = -1;
  values->GetLongValue("lGrey", &grey);
  EXPECT_EQ(grey, GetParam().grey);
  EXPECT_EQ(hero->GetHandActionType(), GetParam().action);
}

INSTANTIATE_TEST_SUITE_P(Items, HandsReach,
                         testing::Values(ReachCase{"Near", {79, -150, 0}, 0, 0},
                                         ReachCase{"Beyond", {81, -150, 0}, 1, HANDACTION_PICKUP_R},
                                         ReachCase{"FarBelow", {0, -200, 0}, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FramesCase {
  const char* name;
  // Negative for an item above the pelvis: -60 puts it at a height of 90 + 60 = 150, while 100
  // puts it at -10.
  float below;  // the item's depth below the pelvis
  float first, last;
};

class HandsPickupFrames : public HandsTest, public testing::WithParamInterface<FramesCase> {};

TEST_P(HandsPickupFrames, TheItemsHeightChoosesThePickupFrames) {
  Ready();
  // The sideways offset stays small and equal in all cases, so only the height can make the chosen
  // frames differ.
  ZItem* item = Make(key, hero->LocalToWorldPoint(PelvisAt) + ZVec3{20, -GetParam().below, 20});
  hero->SendPickupItem(item);
  ZLnkAnimJob* job = JobNamed(hero, "Pick_Up_R");
  ASSERT_NE(job, nullptr) << log.text();
  // Looks at the range asked of the animation job, not at a running pose: one animation holds
  // several pickup motions, and the item's height picks the slice, such as frames 46 to 76 for 80
  // below.
  EXPECT_FLOAT_EQ(job->requestedStart, GetParam().first);
  EXPECT_FLOAT_EQ(job->requestedEnd, GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(Heights, HandsPickupFrames,
                         testing::Values(FramesCase{"Below100", 100, 0, 31},
                                         FramesCase{"Below80", 80, 46, 76},
                                         FramesCase{"Above60", -60, 181, 228}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandsTest, WithoutAPickupAnimationTheItemIsTakenWhenTheReachCompletes) {
  Ready();
  ZItem* item = Make(key, bare->LocalToWorldPoint(PelvisAt) + ZVec3{30, -60, 30});
  bare->SendPickupItem(item);
  // "Bare" has no animation that could end the action, so elapsed time must do it. The item
  // changes hands between tick 860 and tick 861, which is 0.8408 s.
  EXPECT_EQ(bare->GetHandActionType(), HANDACTION_PICKUP_R);
  At(860);  // 0.8398 s
  bare->FrameUpdate();
  EXPECT_EQ(bare->GetFirstHandItem(), nullptr);
  At(861);
  bare->FrameUpdate();
  EXPECT_EQ(bare->GetFirstHandItem(), item);
  EXPECT_EQ(item->GetOwner(), bare);
  EXPECT_EQ(bare->GetHandActionType(), 0);
}

TEST_F(HandsTest, PickedAmmunitionGoesIntoTheInventoryHidden) {
  Ready();
  Rounds(bare, 5);
  ZItem* ammo = Make(bullets, bare->LocalToWorldPoint(PelvisAt) + ZVec3{30, -60, 30});
  ASSERT_NE(ammo, nullptr);
  // Kept as a reference because the inventory may delete the item when it merges the rounds; the
  // pointer is used further down only while the reference is alive.
  const u32 ref = ZGEOM::RefOf(ammo);
  bare->SendPickupItem(ammo);
  // The last frame runs at tick 900, past the 861 ticks that the reach needs on a character
  // without animations.
  Frames(bare, 20, 900);
  // Both the item and the raw reference are checked: the hand must hold nothing at all, not merely
  // a reference that no longer resolves.
  EXPECT_EQ(bare->GetFirstHandItem(), nullptr);
  EXPECT_EQ(bare->GetFirstHandRef(), 0u);
  // The inventory may merge it into the ammunition it holds.
  if (ZGEOM::RefAlive(ref)) {
    EXPECT_TRUE(ammo->GetNode()->Has(ZBaseGeom::Inactive)) << "hidden";
    EXPECT_EQ(ammo->GetOwner(), bare);
  }
}

TEST_F(HandsTest, APutAwayThenPickupChainCompletes) {
  Ready();
  ZItem* old = Held(hero, key);
  ZItem* item = Make(key, hero->LocalToWorldPoint(PelvisAt) + ZVec3{30, -60, 30});
  SendItemMessage(hero, "MSG_PICKUPITEM", item);
  // One request becomes two actions: the put-away starts at once and the pickup waits in the
  // queue, since the right hand must be free before it can take the new item.
  EXPECT_EQ(hero->GetHandActionType(), HANDACTION_PUT_R) << "the held key goes first";
  EXPECT_EQ(hero->GetQueuedActionCount(), 1);
  // "Put_Gun_R" alone takes 0.8 s, or about 819 ticks. The 2 s run here must cover it and the
  // pickup that follows.
  Frames(hero, 20, 2048);
  EXPECT_EQ(hero->GetHandActionType(), 0);
  EXPECT_EQ(hero->GetQueuedActionCount(), 0);
  EXPECT_EQ(hero->GetFirstHandItem(), item);
  EXPECT_TRUE(old->GetNode()->Has(ZBaseGeom::Inactive)) << "put away";
  EXPECT_EQ(old->GetOwner(), hero);
}

// Decisions ---------------------------------------------------------------------------------------------

TEST_F(HandsTest, AContainerDropsALargeLeftItemAndGoesToTheLeftHand) {
  Ready();
  ZItem* large = Held(bare, box, false);
  ZGEOM* made = root->CreateChild("Chest", "ZItemContainer", false, true);
  auto* chest = dynamic_cast<ZItem*>(made);
  ASSERT_NE(chest, nullptr);
  // Asking has side effects: the call itself drops the large item from the left hand to make room,
  // then answers 1 for that hand. Callers can't use it as a plain query.
  EXPECT_EQ(bare->CanTakeItem(chest), 1);
  EXPECT_EQ(bare->GetSecondHandItem(), nullptr) << "dropped at once without an animation";
  EXPECT_EQ(large->GetOwner(), nullptr);
}

TEST_F(HandsTest, ATwoHandedRightItemIsDroppedAndALargeOneStays) {
  Ready();
  ZItemTemplate* rifle = Weapon("Rifle", ZItemTemplateWeapon::Rifle, IH_TWOHANDED);
  ZItem* other = Make(key);
  Held(bare, rifle);
  // The rifle takes both hands and has to go, while the box, large but one-handed, stays in the
  // right hand. The answer is 2 both times, so the hand has to be inspected to tell the cases
  // apart.
  EXPECT_EQ(bare->CanTakeItem(other), 2);
  EXPECT_EQ(bare->GetFirstHandItem(), nullptr);
  ZItem* large = Held(bare, box);
  EXPECT_EQ(bare->CanTakeItem(other), 2);
  EXPECT_EQ(bare->GetFirstHandItem(), large);
}

TEST_F(HandsTest, UsingTheLeftItemSwapsTheHands) {
  Ready();
  ZItem* left = Held(bare, key, false);
  ZItem* right = Held(bare, key);
  // The swap finishes within the call because "Bare" has no animation for it, so no frame has to
  // run before the check.
  bare->UseItem(ZGEOM::RefOf(left));
  EXPECT_EQ(bare->GetFirstHandItem(), left);
  EXPECT_EQ(bare->GetSecondHandItem(), right);
  bare->UseItem(ZGEOM::RefOf(left));
  EXPECT_EQ(bare->GetFirstHandItem(), left) << "the right item is in use already";
}

TEST_F(HandsTest, DroppingNothingDropsTheRightItemAndAStrangerIsAnError) {
  Ready();
  ZItem* item = Held(bare, key);
  // Null stands for the item in the right hand. The item must lose its owner and return to the
  // normal state, not just leave the hand.
  bare->SendDropItem(nullptr);
  EXPECT_EQ(bare->GetFirstHandItem(), nullptr);
  EXPECT_EQ(item->GetOwner(), nullptr);
  EXPECT_EQ(item->GetState(), IS_NORMAL);
  // A fresh item lies in neither hand, so the request is refused with an error in the log.
  bare->DropItem(Make(key));
  EXPECT_TRUE(log.Contains("ERROR: Trying to drop an item not in the hands"));
}

TEST_F(HandsTest, ActionsAskedForWhileOneRunsWaitInOrderUpToFour) {
  Ready();
  // Counts failed checks instead of letting them end the test, which the out-of-range type further
  // down needs.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  ASSERT_TRUE(bare->StartHandAction(new EndlessAction));
  // Five requests meet a queue of four: the fifth is refused and logged, and the four before it
  // stay.
  for (int i = 0; i < 5; ++i) bare->DoHandAction(HANDACTION_PUT_R, 0);
  EXPECT_EQ(bare->GetQueuedActionCount(), 4);
  EXPECT_TRUE(log.Contains("too many hand actions waiting"));
  EXPECT_TRUE(bare->IsHandActionPending(HANDACTION_PUT_R));
  // Cancelling empties the queue too. Otherwise the waiting put-aways would start as soon as the
  // running action was gone.
  bare->CancelHandAction();
  EXPECT_EQ(bare->GetQueuedActionCount(), 0);
  EXPECT_EQ(bare->GetHandActionType(), 0);
  // 16 is just past the last valid type. The check is noted and no action may start from it.
  bare->DoHandAction(16, 0);
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"hand-action type within 1 to 15"});
  EXPECT_EQ(bare->GetHandActionType(), 0);
}

// Ammunition -----------------------------------------------------------------------------------------------

TEST_F(HandsTest, AmmunitionComesFromTheInventory) {
  Ready();
  ZItemTemplate* pistol = Weapon("Pistol", ZItemTemplateWeapon::Pistol);
  auto* weapon = dynamic_cast<ZItemWeapon*>(Held(bare, pistol));
  ASSERT_NE(weapon, nullptr);
  // Without an inventory the count is 0, not an error, so this has to be asked before Rounds
  // creates one.
  EXPECT_EQ(bare->GetAmmoCount(weapon), 0) << "no inventory";
  ZItemAmmo* ammo = Rounds(bare, 7);
  ASSERT_NE(ammo, nullptr);
  EXPECT_EQ(bare->GetAmmo(weapon), ammo);
  // The rounds in the weapon are kept and those in the inventory added: 2 + 7 = 9, which leaves
  // the inventory item at 0. Adding bullets also chambers the weapon.
  weapon->SetAmmoLeft(2);
  bare->AddBullets(weapon);
  EXPECT_EQ(weapon->GetAmmoLeft(), 9);
  EXPECT_EQ(ammo->GetCount(), 0);
  EXPECT_TRUE(weapon->IsChambered());
  EXPECT_TRUE(log.Contains("7 Bullets added"));
  // A negative amount is logged and leaves the count at 0 instead of storing -3.
  bare->SetAmmo(weapon, -3);
  EXPECT_EQ(ammo->GetCount(), 0);
  EXPECT_TRUE(log.Contains("WARNING: Trying to set negative amount of ammo for"));
  // Comes last, because from here on the count no longer follows the inventory: it reads as
  // unlimited although the ammunition is at 0.
  database->ExecuteConsoleCommand(0, "InfAmmo", nullptr);
  EXPECT_EQ(bare->GetAmmoCount(weapon), ZLNKWHANDS::UnlimitedAmmo);
}

// Reloading --------------------------------------------------------------------------------------------

TEST_F(HandsTest, ARevolverReloadFillsTheMagazineTwoSecondsAfterItBegins) {
  Ready();
  auto* weapon = dynamic_cast<ZItemWeapon*>(Held(hero, Weapon("Revolver", ZItemTemplateWeapon::Revolver)));
  ASSERT_NE(weapon, nullptr);
  ZItemAmmo* ammo = Rounds(hero, 20);
  weapon->SetAmmoLeft(0);
  hero->ReloadItem(weapon);
  EXPECT_EQ(hero->GetHandActionType(), HANDACTION_RELOAD_R);
  // It begins 307 ticks (0.3 s) after the request; the 50 frames take 2 s.
  Frames(hero, 20, 307 + 2048, 32);
  // The end lies at 0.3 + 2 = 2.3 s, which is 2355.2 ticks. Tick 2355 is therefore just short and
  // tick 2356 just past, so the magazine must still be empty here and full one tick later.
  At(307 + 2048);
  hero->FrameUpdate();
  EXPECT_EQ(weapon->GetAmmoLeft(), 0);
  At(307 + 2049);
  hero->FrameUpdate();
  // Ten rounds go into the magazine although 20 are available, and the same ten leave the
  // inventory: 20 - 10 = 10.
  EXPECT_EQ(weapon->GetAmmoLeft(), 10);
  EXPECT_EQ(ammo->GetCount(), 10);
  EXPECT_EQ(hero->GetHandActionType(), 0);
  EXPECT_EQ(hero->heard.back(), "ReloadDone 0");
}

TEST_F(HandsTest, APumpGunLoadsAShellEachTimeTheShellCyclePassesAQuarterSecond) {
  Ready();
  auto* weapon = dynamic_cast<ZItemWeapon*>(Held(hero, Weapon("Pump", ZItemTemplateWeapon::PumpGun)));
  ASSERT_NE(weapon, nullptr);
  ZItemAmmo* ammo = Rounds(hero, 3);
  // Starting at 8 leaves room for two shells before the 10 at which loading ends below. With three
  // in the inventory, the full magazine stops the reload and not a lack of shells.
  weapon->SetAmmoLeft(8);
  hero->DoHandAction(HANDACTION_RELOAD_R, 0);
  // Frames of 1/32 s from the reload's start (0.3 s on) plus the 0.44 s before the shells.
  const float dt = 1.0f / 32.0f;
  // 450 ticks stand for the 0.44 s before the shells (450.56 ticks), so the loop's first frame is
  // also the first one that counts towards the shell cycle.
  ZTime t = 307 + 450;
  At(t, dt);
  hero->FrameUpdate();
  std::vector<s32> loaded;
  // Ends with the action; the limit of 40 only keeps a reload that never finishes from looping
  // forever. Each round moves the clock by 32 ticks, which equals the frame length of 1/32 s.
  for (int frame = 1; frame <= 40 && hero->GetHandActionType(); ++frame) {
    t += 32;
    At(t, dt);
    hero->FrameUpdate();
    loaded.push_back(weapon->GetAmmoLeft());
  }
  // 0.24 s of shell cycle pass in the eighth frame of 1/32 s.
  ASSERT_GE(loaded.size(), 16u);
  // Index 6 is the seventh frame: 7/32 = 0.219 s is under 0.24 s, so no shell yet. The eighth
  // reaches 8/32 = 0.25 s and loads one. The second shell follows eight frames later, at index 15.
  EXPECT_EQ(loaded[6], 8);
  EXPECT_EQ(loaded[7], 9);
  EXPECT_EQ(loaded[14], 9);
  EXPECT_EQ(loaded[15], 10);
  EXPECT_EQ(ammo->GetCount(), 1);
  EXPECT_EQ(hero->GetHandActionType(), 0) << "the closing 0.6 s passed";
  // After the last shell 19 frames make 0.594 s and 20 make 0.625 s, so the twentieth is the first
  // past 0.6 s. Together with the 16 loading frames that is 36, within the loop's limit.
  EXPECT_EQ(loaded.size(), 16u + 20u) << "it ends once the cycle passes 0.6 s after the last shell";
}

TEST_F(HandsTest, ReloadDoneComesAlsoWhenTheReloadIsCancelled) {
  Ready();
  auto* weapon = dynamic_cast<ZItemWeapon*>(Held(hero, Weapon("Revolver", ZItemTemplateWeapon::Revolver)));
  ASSERT_NE(weapon, nullptr);
  hero->DoHandAction(HANDACTION_RELOAD_R, 0);
  // Cancelled before any frame has run, so the reload has announced itself but loaded nothing.
  // Listeners still get the closing message, and the exact list shows that it comes once.
  hero->CancelHandAction();
  EXPECT_EQ(hero->heard,
            (std::vector<std::string>{"MSG_INVENTORYSETACTIVERIGHT " + std::to_string(ZGEOM::RefOf(weapon)),
                                      "Reload 0", "ReloadDone 0"}));
}

TEST_F(HandsTest, ASavedReloadWithAnIndexOutsideItsListFailsTheLoad) {
  Ready();
  const ZAnimRecord* anims[ZActionReloadItem::AnimCountOf] = {};
  // Built directly with a list of null animations and never started, so whatever state it has
  // after the load can only come from the record.
  ZActionReloadItem action(HANDACTION_RELOAD_R, hero, hero->GetFirstHand(), anims);
  const std::vector<u8> record =
      SavedBytes([](ZSaveGame* writer) { writer->Write(1.5f)->Write(u8(1))->Write(s32(8)); });
  // The record ends with the index 8, which the action must reject. It must also end up without a
  // current animation instead of one looked up with the bad index.
  EXPECT_FALSE(LoadRecord(action, record)) << "the reader failed";
  EXPECT_EQ(action.GetCurrentAnim(), nullptr);
}

TEST_F(HandsTest, ChamberingAKnifeWarnsAndFinishesWithTheGunsAnimation) {
  Ready();
  auto* knife = dynamic_cast<ZItemWeapon*>(Held(bare, Weapon("Knife", ZItemTemplateWeapon::Knife)));
  ASSERT_NE(knife, nullptr);
  // Warns about the missing chamber animation at the request but doesn't refuse it: the action
  // runs and still marks the knife as chambered.
  bare->ChamberItem(knife);
  EXPECT_EQ(bare->GetHandActionType(), HANDACTION_CHAMBER_R);
  EXPECT_TRUE(log.Contains("WARNING: Unable to locate chamber animation for Knife"));
  At(400);
  bare->FrameUpdate();
  EXPECT_EQ(bare->GetHandActionType(), 0) << "without the animation it finishes once begun";
  EXPECT_TRUE(knife->IsChambered());
  EXPECT_EQ(bare->heard.back(), "ChamberDone 0");
}

TEST_F(HandsTest, PuttingAwayFromAnEmptyHandWarnsAndEnds) {
  Ready();
  bare->DoHandAction(HANDACTION_PUT_R, 0);
  // The warning and the end both come within DoHandAction, as no frame runs in between. An empty
  // hand must not leave the action running and block the queue.
  EXPECT_TRUE(log.Contains("WARNING: ZActionPutItem::Callback pItem=0"));
  EXPECT_EQ(bare->GetHandActionType(), 0);
}

// Aiming ------------------------------------------------------------------------------------------------

TEST_F(HandsTest, TheAimTurnsAtMostSixDegreesAFrame) {
  Ready();
  ZMat3 mat;
  mat.SetIdentity();
  crate->SetRootTM(mat, hero->LocalToWorldPoint({0, 100, 300}));
  hero->SetLinkTarget(ZGEOM::RefOf(crate), {0, 0, 0}, 0.0f, nullptr);
  // Lets the aim take up the first target ahead, before the target jumps behind the character.
  hero->UpdateHands();
  // Seen from the character's origin, the old and new directions (100 up, 300 ahead or behind) are
  // about 143 degrees apart. At 6 a frame the turn needs 24 frames, so after 20 frames and 120
  // degrees the aim is still not settled.
  crate->SetRootTM(mat, hero->LocalToWorldPoint({0, 100, -300}));
  const ZVec3 origin = hero->LocalToWorldPoint({0, 0, 0});
  ZVec3 previous = hero->GetSmoothedAimPoint() - origin;
  for (int frame = 1; frame <= 20; ++frame) {
    At(20 * frame);
    hero->UpdateHands();
    const ZVec3 now = hero->GetSmoothedAimPoint() - origin;
    const float degrees = Vec3Angle(previous, now) * 180.0f / 3.14159265f;
    EXPECT_LE(degrees, 6.001f) << "frame " << frame;
    // The lower bound matters as much as the upper one: while the target is farther off than one
    // step, each frame must use the full 6 degrees.
    EXPECT_GE(degrees, 5.99f) << "frame " << frame;
    EXPECT_FALSE(hero->IsAimSettled()) << "frame " << frame;
    previous = now;
  }
}

// The held weapon takes the point the hands aim at, in world space: a point aim's own point, an
// object aim's offset from the object, whichever way the character stands and faces. The lines of a
// point aim answer that point too.
TEST_F(HandsTest, TheHeldWeaponAimsWhereTheHandsAimInTheWorld) {
  Ready();
  auto* weapon = dynamic_cast<ZItemWeapon*>(Held(bare, Weapon("Pistol", ZItemTemplateWeapon::Pistol)));
  ASSERT_NE(weapon, nullptr);
  ASSERT_NE(bare->GetParent(), nullptr);
  const ZMat3 facingEast{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
  // Turns and moves the group after loading, so an aim kept in the character's local space without
  // conversion would miss the expected world points.
  bare->GetParent()->SetRootTM(facingEast, {600, 0, 200});
  ZMat3 still;
  still.SetIdentity();
  crate->SetRootTM(still, {-500, 0, 350});
  struct Case {
    const char* what;
    u32 object;
    ZVec3 offset, expected;
  };
  // With object 0 the offset is itself the world point; otherwise it is added to the object's
  // position: the crate at (-500, 0, 350) plus (0, 40, 0) gives (-500, 40, 350). The third case
  // follows an object aim, so a leftover object would show as a wrong point.
  const Case cases[] = {{"a point", 0, {-300, 95, -300}, {-300, 95, -300}},
                        {"an object", ZGEOM::RefOf(crate), {0, 40, 0}, {-500, 40, 350}},
                        {"another point while aiming", 0, {900, 120, 200}, {900, 120, 200}}};
  for (const Case& c : cases) {
    bare->SetLinkTarget(c.object, c.offset, 0.0f, nullptr);
    ZVec3 aim{};
    ASSERT_TRUE(weapon->GetAimTarget(&aim)) << c.what;
    EXPECT_TRUE(Near(aim, c.expected)) << c.what << ": " << aim.x << " " << aim.y << " " << aim.z;
    if (c.object) continue;
    ZVec3 point{};
    ASSERT_TRUE(bare->GetLinkTargetPoint(&point)) << c.what;
    EXPECT_TRUE(Near(point, c.expected)) << c.what << ": " << point.x << " " << point.y << " " << point.z;
  }
}

TEST_F(HandsTest, RecoilDecaysBySixTenthsAFrameToZero) {
  Ready();
  hero->SetLinkTargetPoint(hero->LocalToWorldPoint({0, 100, 300}), 0.0f, nullptr);
  // Taking a target sets the recoil to its full value, which is where the decay below starts.
  EXPECT_FLOAT_EQ(hero->GetRecoil(), 1.0f);
  std::vector<float> recoil;
  for (int frame = 0; frame < 5; ++frame) {
    hero->UpdateHands();
    recoil.push_back(hero->GetRecoil());
  }
  // Each value is 0.6 times the one before: 0.6, 0.36, 0.216, 0.1296. The next would be 0.0778,
  // but a small remainder is set to exactly 0, so the recoil ends instead of fading without end.
  const std::vector<float> expected = {0.6f, 0.36f, 0.216f, 0.1296f, 0.0f};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(recoil[i], expected[i], 1e-6f) << i;
  hero->KickRecoil();
  EXPECT_FLOAT_EQ(hero->GetRecoil(), 1.0f);
}

// Hits ---------------------------------------------------------------------------------------------------

TEST_F(HandsTest, HitZoneFactorsAndHitAnimationNames) {
  Ready();
  ScopedFatalHook hook(ScopedFatalHook::Count);
  const float defaults[] = {1, 4, 10, 15, 1, 1, 1, 1, 1, 1};
  for (int zone = 0; zone < 10; ++zone) EXPECT_FLOAT_EQ(hero->GetHitZoneFactor(zone), defaults[zone]);
  // One past the last zone answers the neutral factor 1 and notes a failed check, so a bad zone
  // neither scales the damage nor reads outside the table.
  EXPECT_FLOAT_EQ(hero->GetHitZoneFactor(10), 1.0f);
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"hit zone within 0 to 9"});
  // Nothing is asserted about the result; the call has to get through with a zone outside the
  // table.
  hero->SetHitZoneFactor(12, 3.0f);
  // The low part is the zone, here the torso, and 0x100 selects the front. Zone 12 below has
  // neither a name nor that bit, so its name gets "*" for the zone and "Back".
  const u32 torsoFront = 1 | 0x100;
  EXPECT_STREQ(hero->DieAnimName(torsoFront, true, nullptr), "*HitTorsoFrontBig");
  EXPECT_STREQ(hero->DieAnimName(torsoFront, false, nullptr), "*HitTorsoFrontSmall");
  EXPECT_STREQ(hero->DieAnimName(12, false, nullptr), "*Hit*BackSmall");
  auto* player = dynamic_cast<ZPlayer*>(root->CreateChild("Player", "ZPlayerTest", false, true));
  ASSERT_NE(player, nullptr);
  player->CopyAnimSetsFrom(hero);
  // The player gets the small hit even when the big one is asked for, although the sets copied
  // from "Hero" contain both animations.
  EXPECT_STREQ(player->DieAnimName(torsoFront, true, nullptr), "*HitTorsoFrontSmall");
}

// Saved games -----------------------------------------------------------------------------------------

TEST_F(HandsTest, HandsSaveAndLoadTheSameBytes) {
  Ready();
  Held(hero, key);
  Held(hero, box, false);
  ZItem* near = Make(key);
  // Fills the list of items in range, so that the record covers this optional part as well; the
  // check that follows makes sure it exists.
  hero->OnMessage(EngineMessageId("MSG_ENTERITEMRANGE"), ZGEOM::RefOf(near));
  ASSERT_NE(hero->GetItemsInRange(), nullptr);
  hero->SetLinkTarget(ZGEOM::RefOf(crate), {0, 10, 0}, 0.5f, &ZIKLNKOBJ::HandActionCallback);
  At(100);
  hero->UpdateHands();
  const std::vector<u8> saved = SavedRecord(hero);
  // Loads into another character, so the state compared below comes from the record and not from
  // what "Hero" still holds in memory.
  ASSERT_TRUE(LoadRecord(buddy, saved)) << log.text();
  // Saving again and comparing bytes covers the whole record, including values that have no getter
  // here; the checks after it name a few fields to make a failure easier to place.
  EXPECT_EQ(SavedRecord(buddy), saved);
  EXPECT_EQ(buddy->GetFirstHandRef(), hero->GetFirstHandRef());
  EXPECT_EQ(buddy->GetSecondHandRef(), hero->GetSecondHandRef());
  EXPECT_EQ(buddy->GetLinkTargetRef(), ZGEOM::RefOf(crate));
  ASSERT_NE(buddy->GetItemsInRange(), nullptr);
  EXPECT_EQ(buddy->GetItemsInRange()->GetCount(), 1);
  // A record four bytes short must be reported as a failed load, not accepted with its last value
  // missing.
  EXPECT_FALSE(LoadRecord(buddy, std::vector<u8>(saved.begin(), saved.end() - 4)));
}

}  // namespace
