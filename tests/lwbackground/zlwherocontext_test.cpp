// The hero's context actions: the checks of each action type, the choice among the objects in item
// range, the registration with "CUI", running an action, the talk offer and the prompt of the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "LWBackground/entitytracker.h"
#include "LWBackground/teammember.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zitem.h"
#include "tests/lwbackground/covertestsupport.h"
#include "tests/lwbackground/heroactiontestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

namespace {

// Shared base of the hero tests here. The prompt texts are set in the constructor, so they are in
// place before a test starts its hero. Only four names have a text: a kind whose name is not among
// them, such as "RaiseFlag", has nothing to show, and the prompt cases below rely on that gap.
class HeroContextTest : public HeroActionTest {
 protected:
  HeroContextTest() {
    SetPromptTexts(
        {{"PickUp", "Pick it up"}, {"Recruit", "Recruit him"}, {"Talk", "Talk"}, {"ClimbLadder", "Climb"}});
  }
  // The hero facing +z (its facing axis).
  ActionHero* StartFacingHero() {
    // A null result is passed on, so each test asserts it before it uses the hero.
    if (!StartHero()) return nullptr;
    // All three axes are written, which makes the identity matrix. In the positions of the tests z
    // is then the distance ahead, x the distance to the side and y the height, and a negative z
    // lies behind the hero.
    ZMat3 mat;
    mat.ZAxis() = {0.0f, 0.0f, 1.0f};
    mat.YAxis() = {0.0f, 1.0f, 0.0f};
    mat.XAxis() = {1.0f, 0.0f, 0.0f};
    hero->SetMat(mat);
    return hero;
  }
  // Whether the hero finds the action as its target.
  bool Usable(CAction* action) { return action && hero->FindActionTarget() == action; }
  // A geom whose box has the half size around its origin.
  static void SetBox(ZGEOM* geom, const ZVec3& half) {
    // With the centre at the origin the box reaches equally far both ways, so the size given is
    // half of each edge: {50, 100, 5} makes a door 100 wide, 200 high and 10 thick.
    geom->GetNode()->SetBoundCenter({});
    geom->GetNode()->SetBoundSize(half);
  }
};

// Pick up, button, use from in front ------------------------------------------------------------------

struct PlaceCase {
  s32 type;
  const char* className;
  ZVec3 position;
  bool usable;
};

class HeroCheckTest : public HeroContextTest, public testing::WithParamInterface<PlaceCase> {};

// The object is the only one the test offers, so the search can only answer with its action or
// with nothing. The hero has to be started first, because the object must come into the item range
// of an existing hero.
TEST_P(HeroCheckTest, AnActionIsUsableOnlyWhereItsTypeAllows) {
  ASSERT_NE(StartFacingHero(), nullptr);
  CAction* action = ActionAt("Object", GetParam().className, GetParam().position, GetParam().type);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(Usable(action), GetParam().usable);
}

// The values sit close to both sides of each limit. The item at 60 across and 150 down is about
// 162 away in a straight line and still usable, so across and height are measured separately. 100
// itself is already too far for a button. The angles 1.36 and 1.45 are radians, about 78 and 83
// degrees, both at a distance of 100. The object 49 to the side is at 90 degrees and passes only
// by the near rule; the one 60 behind passes neither rule.
INSTANTIATE_TEST_SUITE_P(
    Places, HeroCheckTest,
    testing::Values(
        // Pick up: within 75 across and 200 up or down.
        PlaceCase{0, "ZItem", {60.0f, -150.0f, 0.0f}, true},
        PlaceCase{0, "ZItem", {80.0f, -150.0f, 0.0f}, false},
        PlaceCase{0, "ZItem", {0.0f, 210.0f, 0.0f}, false}, PlaceCase{0, "ZGEOM", {10.0f, 0.0f, 0.0f}, false},
        // A button: nearer than 100.
        PlaceCase{1, "ZGEOM", {99.0f, 0.0f, 0.0f}, true}, PlaceCase{1, "ZGEOM", {100.0f, 0.0f, 0.0f}, false},
        // From in front: any angle below 50 across, else within 80 degrees and 120 units.
        PlaceCase{4, "ZGEOM", {0.0f, 0.0f, -49.0f}, true}, PlaceCase{4, "ZGEOM", {49.0f, 0.0f, 0.0f}, true},
        PlaceCase{4, "ZGEOM", {0.0f, 0.0f, 119.0f}, true}, PlaceCase{4, "ZGEOM", {0.0f, 0.0f, 121.0f}, false},
        PlaceCase{4, "ZGEOM", {100.0f * std::sin(1.36f), 0.0f, 100.0f * std::cos(1.36f)}, true},
        PlaceCase{4, "ZGEOM", {100.0f * std::sin(1.45f), 0.0f, 100.0f * std::cos(1.45f)}, false},
        PlaceCase{4, "ZGEOM", {0.0f, 0.0f, -60.0f}, false},
        // Types past 5 need no check.
        PlaceCase{8, "ZGEOM", {0.0f, 0.0f, 400.0f}, true}));

// Doors ----------------------------------------------------------------------------------------------------

struct DoorCase {
  // 2 opens the door and 3 closes it; the reach of the hero's box depends on it.
  s32 type;
  float z;  // the door's centre ahead of the hero; its box 100 wide, 200 high, 10 thick
  bool usable;
};

// The door's near face lies 5 before its centre. For opening, a centre at 44 puts the face at 39,
// inside the reach of 40, and 46 puts it at 41, just outside. For closing, 94 and 96 give faces at
// 89 and 91 around the reach of 90.
class HeroDoorTest : public HeroContextTest, public testing::WithParamInterface<DoorCase> {};

TEST_P(HeroDoorTest, TheHerosBoxForTheDoorMustMeetTheDoorsBox) {
  ASSERT_NE(StartFacingHero(), nullptr);
  CAction* action = ActionAt("Door", "ZGEOM", {0.0f, 0.0f, GetParam().z}, GetParam().type);
  ASSERT_NE(action, nullptr);
  // The box must be set before the search, since the check compares boxes and not the distance of
  // the origins.
  SetBox(Find("Door"), {50.0f, 100.0f, 5.0f});
  EXPECT_EQ(Usable(action), GetParam().usable);
}

// Opening: the hero's box reaches 40 ahead; closing 90.
INSTANTIATE_TEST_SUITE_P(Boxes, HeroDoorTest,
                         testing::Values(DoorCase{2, 44.0f, true}, DoorCase{2, 46.0f, false},
                                         DoorCase{3, 94.0f, true}, DoorCase{3, 96.0f, false}));

// In sight -------------------------------------------------------------------------------------------------

struct SightCase {
  // Measured along x, so the object stands at a right angle to the hero's facing. That it is still
  // found shows that this type does not ask for a direction.
  float distance;
  bool wall;
  bool usable;
};

// Walls the scene's line query meets.
class HeroSightFixture : public HeroContextTest {
 protected:
  // The member initializers have already made the renderer and the walls when this body runs, so
  // the renderer is complete once its collision object is set.
  HeroSightFixture() {
    system->InstallRenderer(renderer);
    renderer->SetCollisionObject(walls);
  }
  ~HeroSightFixture() override {
    // The renderer is taken out of the system before it is deleted, so the system never holds a
    // dangling pointer. This body runs before the base fixture is torn down. The walls are not
    // deleted here, because they belong to the renderer.
    system->InstallRenderer(nullptr);
    delete renderer;
  }
  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  WallCollision* walls = new WallCollision();  // the renderer's
};

class HeroSightTest : public HeroSightFixture, public testing::WithParamInterface<SightCase> {};

TEST_P(HeroSightTest, AnObjectInSightMustBeNearAndNotBehindAWall) {
  ASSERT_NE(StartFacingHero(), nullptr);
  CAction* action = ActionAt("Lever", "ZGEOM", {GetParam().distance, 0.0f, 0.0f}, 5);
  ASSERT_NE(action, nullptr);
  if (GetParam().wall) {
    // The wall has a geom of its own, so the node the line meets is not the lever's. Its box spans
    // x from 90 to 110, between the hero and the lever at 300.
    ZGEOM* wall = MakeAt("Wall", "ZGEOM", {100.0f, 0.0f, 0.0f}, root);
    walls->walls.push_back({wall->GetNode(), {90.0f, -500.0f, -500.0f}, {110.0f, 500.0f, 500.0f}});
  }
  EXPECT_EQ(Usable(action), GetParam().usable);
}

// The same distance of 300 is used with and without the wall, so only the wall makes the
// difference. At 360 the way is free and the distance alone rules the object out.
INSTANTIATE_TEST_SUITE_P(Lines, HeroSightTest,
                         testing::Values(SightCase{300.0f, false, true}, SightCase{300.0f, true, false},
                                         SightCase{360.0f, false, false}));

// The box begins at x 190, before the object's origin at 200, so the line does meet something on
// its way. It counts as in sight because the node met is the object's own.
TEST_F(HeroSightFixture, AnObjectWhoseOwnSurfaceTheLineMeetsFirstIsInSight) {
  ASSERT_NE(StartFacingHero(), nullptr);
  CAction* action = ActionAt("Safe", "ZGEOM", {200.0f, 0.0f, 0.0f}, 5);
  ASSERT_NE(action, nullptr);
  walls->walls.push_back({Find("Safe")->GetNode(), {190.0f, -500.0f, -500.0f}, {210.0f, 500.0f, 500.0f}});
  EXPECT_TRUE(Usable(action));
}

// The choice -----------------------------------------------------------------------------------------------

TEST_F(HeroContextTest, TheNearestObjectsFirstUsableActionWins) {
  ASSERT_NE(StartFacingHero(), nullptr);
  // At 90 this is within the button's reach of 100, so it loses at first only because the other
  // object is nearer.
  CAction* far = ActionAt("Far", "ZGEOM", {0.0f, 0.0f, 90.0f}, 1);
  CAction* front = ActionAt("Near", "ZGEOM", {0.0f, 0.0f, -60.0f}, 4, "Open");
  // A second action on the same geom. At 60 it is within the button's reach whatever the
  // direction, while "Open" fails there: 60 is past the 50 allowed at any angle, and the object is
  // behind.
  CAction* second = CAction::AttachToGeom(Find("Near"), "Press", "Press", 1, 0, 0, 0, 0);
  ASSERT_NE(far, nullptr);
  ASSERT_NE(front, nullptr);
  ASSERT_NE(second, nullptr);
  // The near object's first action (use from in front) is out of its reach behind the hero.
  EXPECT_EQ(hero->FindActionTarget(), second);
  // Out of range the object is not asked at all.
  hero->ReceiveMessage(EngineMessageId("MSG_LEAVEITEMRANGE"), ZGEOM::RefOf(Find("Near")), nullptr);
  // The near object still exists with both its actions; leaving the item range is enough to let
  // the farther one win.
  EXPECT_EQ(hero->FindActionTarget(), far);
}

// The parameter picks the way the action is switched off: true by a message to the object that
// carries the action's key, false by a call on the action itself.
class HeroHiddenActionTest : public HeroContextTest, public testing::WithParamInterface<bool> {};

TEST_P(HeroHiddenActionTest, AHiddenOrDisabledActionIsNeverRegistered) {
  ASSERT_NE(StartFacingHero(), nullptr);
  // At 50 the button would be within reach, so only its being switched off can keep it from being
  // chosen.
  CAction* action = ActionAt("Switch", "ZGEOM", {50.0f, 0.0f, 0.0f}, 1);
  ASSERT_NE(action, nullptr);
  if (GetParam()) {
    ZMsgRecord<const char> key("Use");
    hero->SendMessage(Find("Switch"), EngineMessageId("DisableAction"), key.Data());
  } else {
    action->Disable();
  }
  // The search result goes straight into the registration, as it is. Had the action been found,
  // "CUI" would have heard a msg_addaction for it.
  hero->SetCurrentAction(hero->FindActionTarget());
  EXPECT_TRUE(CuiRecorder::heard.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, HeroHiddenActionTest, testing::Bool());

// The usable object is the farthest of the three, so it wins only if both nearer ones are passed
// over. The count of 2 is the hidden and the shown object: hiding skips an object but keeps it in
// the list, while deletion takes it out.
TEST_F(HeroContextTest, AGoneObjectLeavesTheRangeListAndAHiddenOneIsSkipped) {
  ASSERT_NE(StartFacingHero(), nullptr);
  ActionAt("Gone", "ZGEOM", {10.0f, 0.0f, 0.0f}, 1);
  CAction* hidden = ActionAt("Hidden", "ZGEOM", {20.0f, 0.0f, 0.0f}, 1);
  CAction* shown = ActionAt("Shown", "ZGEOM", {30.0f, 0.0f, 0.0f}, 1);
  ASSERT_NE(hidden, nullptr);
  Delete(Find("Gone"));
  Find("Hidden")->GetNode()->SetHidden(true);
  EXPECT_EQ(hero->FindActionTarget(), shown);
  EXPECT_EQ(hero->GetItemsInRange()->GetCount(), 2);
}

// Registering with "CUI" -----------------------------------------------------------------------------------

TEST_F(HeroContextTest, TheCurrentActionIsAddedOnceAndRemovedWhenItChangesOrGoes) {
  ASSERT_NE(StartFacingHero(), nullptr);
  CAction* lever = ActionAt("Lever", "ZGEOM", {50.0f, 0.0f, 0.0f}, 1, "Pull", 7);
  CAction* valve = ActionAt("Valve", "ZGEOM", {60.0f, 0.0f, 0.0f}, 1, "Turn", 3);
  ASSERT_NE(lever, nullptr);
  ASSERT_NE(valve, nullptr);
  // The command names the action and its number, then who is to be told and with what:
  // "msg_addaction Pull 7", the hero's handle, "activateobject" and the action's handle. The
  // strings are built now because the valve's action cannot be asked for its handle after its
  // object is deleted.
  const std::string notify = " " + std::to_string(ZGEOM::RefOf(hero)) + " activateobject ";
  const std::string leverAdd = "msg_addaction Pull 7" + notify + std::to_string(lever->GetRef());
  const std::string valveAdd = "msg_addaction Turn 3" + notify + std::to_string(valve->GetRef());
  hero->SetCurrentAction(lever);
  // Setting the same action again must send nothing; the list at the end has only one add for it.
  hero->SetCurrentAction(lever);
  hero->SetCurrentAction(valve);
  // The action goes together with its object, yet "msg_removeaction Turn" is still expected, and
  // once only although null is set twice. The name sent therefore cannot be read from the action
  // at that point.
  Delete(Find("Valve"));
  EXPECT_EQ(hero->GetCurrentAction(), nullptr);
  hero->SetCurrentAction(nullptr);
  hero->SetCurrentAction(nullptr);
  EXPECT_EQ(CuiRecorder::heard,
            (std::vector<std::string>{leverAdd, "msg_removeaction Pull", valveAdd, "msg_removeaction Turn"}));
  // Without a current action the name is an empty string, not null.
  EXPECT_STREQ(hero->GetCurrentActionName(), "");
}

// Running -----------------------------------------------------------------------------------------------

struct RunCase {
  s32 type;
  const char* className;
  bool inItem;          // the action on a child of the object
  const char* request;  // what the hero asks itself; null for none
  const char* heard;    // the message the object hears with the hero's handle; null for none
};

// Items are checked by what the hero asks itself, other objects also by the messages they receive.
// A null in a case is a check too: nothing may have been asked or heard.
class HeroRunTest : public HeroContextTest, public testing::WithParamInterface<RunCase> {};

TEST_P(HeroRunTest, AnActionRunsByItsType) {
  ASSERT_NE(StartFacingHero(), nullptr);
  LevelMessageRecorder* recorder = nullptr;
  ZGEOM* object = nullptr;
  if (std::string(GetParam().className) == "ZItem") {
    object = MakeAt("Thing", "ZItem", {20.0f, 0.0f, 0.0f}, root);
  } else {
    recorder = Recorder("Thing", false, {20.0f, 0.0f, 0.0f});
    object = recorder->GetAttachedGeom();
  }
  ASSERT_NE(object, nullptr);
  // With the action on the child, the expected request still names "Thing" and not "Handle", so
  // the item has to be found from the geom that carries the action.
  ZGEOM* carrier = GetParam().inItem ? MakeAt("Handle", "ZGEOM", {}, object) : object;
  SetBox(object, {20.0f, 100.0f, 20.0f});
  CAction* action = CAction::AttachToGeom(carrier, "Use", "Use", GetParam().type, 0, 0, 0, 0);
  ASSERT_NE(action, nullptr);
  // Drops what the object heard while it was set up, so that only the messages of the run are
  // compared.
  if (recorder) recorder->received.clear();
  action->Perform(ZGEOM::RefOf(hero));
  EXPECT_EQ(hero->requests,
            GetParam().request ? std::vector<std::string>{GetParam().request} : std::vector<std::string>{});
  if (!recorder) return;
  // The object hears the hero's action controller handle, which is taken from a different call
  // than the geom handle given to Perform.
  const std::string handle = std::to_string(ZLIST_ActionController::GetRefForPointer(hero));
  EXPECT_EQ(recorder->received, GetParam().heard
                                    ? std::vector<std::string>{std::string(GetParam().heard) + " " + handle}
                                    : std::vector<std::string>{});
}

// A button on an item becomes a request of the hero, while on a plain geom it leads to neither a
// request nor a message. Type 9 stands for a type that does neither.
INSTANTIATE_TEST_SUITE_P(Types, HeroRunTest,
                         testing::Values(RunCase{0, "ZItem", false, "pickup Thing", nullptr},
                                         RunCase{0, "ZItem", true, "pickup Thing", nullptr},
                                         RunCase{1, "ZItem", false, "button Thing", nullptr},
                                         RunCase{1, "ZGEOM", false, nullptr, nullptr},
                                         RunCase{2, "ZGEOM", false, nullptr, "OPENDOOR2"},
                                         RunCase{3, "ZGEOM", false, nullptr, "CLOSEDOOR2"},
                                         RunCase{9, "ZGEOM", false, nullptr, nullptr}));

// Talking ---------------------------------------------------------------------------------------------

class HeroTalkTest : public HeroContextTest {
 protected:
  // The list must be under the root before the hero starts, because the hero attaches its tracker
  // to it then.
  HeroTalkTest() {
    list = dynamic_cast<ZLIST*>(root->CreateChild(ZIKLNKOBJ::TrackListName, "ZLIST", false, true));
  }
  RecordingActor* Character(const char* name, const ZVec3& position, s32 team, bool talkable) {
    auto* actor = MakeAt<RecordingActor>(name, "RecordingActor", position, root);
    if (!actor) return nullptr;
    // The team member the actor came with is removed first, and one with the wanted team takes its
    // place.
    delete actor->GetTeamMember();
    actor->SetTeamMember(new TeamMember(actor, team));
    actor->SetTalkable(talkable);
    list->AddGeom(actor);
    return actor;
  }
  // The frame's talk step and prompt.
  void Frame() {
    // The order matters: the step makes the talk offer, and resolving turns the best offer into
    // the prompt.
    hero->TalkAndGiveHealthStep();
    hero->ResolveContextAction();
  }
  ZLIST* list = nullptr;
};

// The two closest characters must be passed over, "Silent" at 50 because it is not talkable and
// "Enemy" at 60 because of its team 1. Of the rest, "Nearer" at 120 beats "Near" at 150, so the
// order of creation does not decide.
TEST_F(HeroTalkTest, TheNearestTalkableFriendOrNeutralOffersTalkingAndTheButtonTalksToIt) {
  RecordingActor* near = Character("Near", {150.0f, 0.0f, 0.0f}, 2, true);
  RecordingActor* nearer = Character("Nearer", {0.0f, 0.0f, 120.0f}, 0, true);
  Character("Silent", {50.0f, 0.0f, 0.0f}, 2, false);
  Character("Enemy", {60.0f, 0.0f, 0.0f}, 1, true);
  Character("Farther", {210.0f, 0.0f, 0.0f}, 2, true);
  ASSERT_NE(StartFacingHero(), nullptr);
  // The hero attached the list's tracker; it takes in the list's members as a scene starts it.
  auto* tracker = dynamic_cast<EntityTracker*>(list->FindEvent("EntityTracker"));
  ASSERT_NE(tracker, nullptr);
  // No scene starts the tracker here, so it is called by hand; the characters are already in the
  // list by then.
  tracker->OnInit();
  ASSERT_EQ(data->entityTracker, tracker);
  hero->TalkAndGiveHealthStep();
  EXPECT_EQ(hero->GetContextCandidateKind(), ZLWHERO::ContextTalk);
  // The value of a talk offer is the distance to the character, which lets it compete with other
  // offers by nearness.
  EXPECT_NEAR(hero->GetContextCandidateValue(), 120.0f, 1e-3f);
  hero->ResolveContextAction();
  EXPECT_EQ(actionHud.prompts, std::vector<std::string>{"Talk!"});
  EXPECT_TRUE(nearer->received.Named("Msg_TalkToNeutral").empty()) << "no prompt was up yet";

  // The first frame has put the talk prompt up, so the button pressed now reaches the character in
  // the next one.
  hero->SetActionButton(true);
  Frame();
  EXPECT_EQ(nearer->received.Named("Msg_TalkToNeutral").size(), 1u);
  EXPECT_TRUE(near->received.Named("Msg_TalkToNeutral").empty());
}

// The prompt ----------------------------------------------------------------------------------------------

TEST_F(HeroContextTest, OfTwoEqualOffersTheFirstIsShownAndAnUnchangedKindIsNotNew) {
  // The smallest value wins and a tie keeps the earlier offer, so kind 1 at 30 beats 6 at 30 and 7
  // at 31. It is new, which the recorded prompt marks with "!". The second frame has the same kind
  // and no mark. The third has no offer and ends with no kind, so resolving must use the offers
  // up.
  ASSERT_NE(StartFacingHero(), nullptr);
  hero->OfferContextAction(1, 30.0f);
  hero->OfferContextAction(6, 30.0f);
  hero->OfferContextAction(7, 31.0f);
  hero->ResolveContextAction();
  hero->OfferContextAction(1, 5.0f);
  hero->ResolveContextAction();
  hero->ResolveContextAction();
  EXPECT_EQ(actionHud.prompts, (std::vector<std::string>{"Pick it up!", "Pick it up"}));
  EXPECT_EQ(hero->GetContextKind(), ZLWHERO::ContextNone);
}

// The movement states offer their actions (a machine gun, a flag, a ladder) in the frame's movement
// step, before the hero searches the objects in its item range: the search leaves their offers to
// the frame's prompt.
TEST_F(HeroContextTest, AnOfferMadeBeforeTheFramesActionSearchIsTheFramesContextAction) {
  ASSERT_NE(StartFacingHero(), nullptr);
  hero->OfferContextAction(ZLWHERO::ContextUseMachineGun, 20.0f);
  // Nothing is in item range, so the search adds no offer of its own; the test fails if it clears
  // the one already made.
  hero->SearchContextAction();
  hero->ResolveContextAction();
  EXPECT_EQ(hero->GetContextKind(), ZLWHERO::ContextUseMachineGun);
}

struct PromptCase {
  s32 kind;
  const char* offered;
  std::optional<std::string> prompt;
};

// An offer can bring its own text, as kind 17 does with "Defuse". An empty prompt in a case means
// that the frame must show nothing at all.
class HeroPromptTest : public HeroContextTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(HeroPromptTest, EachKindShowsItsPrompt) {
  ASSERT_NE(StartFacingHero(), nullptr);
  hero->OfferContextAction(GetParam().kind, 1.0f, GetParam().offered);
  hero->ResolveContextAction();
  // The single offer follows a frame without any kind, so it counts as new and the "!" is added to
  // the expected text.
  EXPECT_EQ(actionHud.prompts, GetParam().prompt ? std::vector<std::string>{*GetParam().prompt + "!"}
                                                 : std::vector<std::string>{});
}

// Kind 16 takes the "ClimbLadder" text of the fixture. 18 and -3 lie beyond the known kinds at
// either end and share one fallback text, whereas 0 means no action and shows nothing.
INSTANTIATE_TEST_SUITE_P(Kinds, HeroPromptTest,
                         testing::Values(PromptCase{16, nullptr, "Climb"}, PromptCase{17, "Defuse", "Defuse"},
                                         PromptCase{18, nullptr, "Fix This"},
                                         PromptCase{-3, nullptr, "Fix This"},
                                         PromptCase{2, nullptr, std::nullopt},  // no "RaiseFlag" text
                                         PromptCase{0, nullptr, std::nullopt}));

struct NameCase {
  s32 kind;
  const char* name;
};

// The name lookup is a static function, so no hero or scene is set up for it.
class ContextNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ContextNameTest, KindsUpToFifteenHaveATextName) {
  const char* name = ZLWHERO::ContextActionName(GetParam().kind);
  if (!GetParam().name) {
    EXPECT_EQ(name, nullptr);
  } else {
    EXPECT_STREQ(name, GetParam().name);
  }
}

// 15 is the last kind with a name. 16 and 17 have none although they do show prompts, and a
// negative kind must give null as well, so callers have to allow for null.
INSTANTIATE_TEST_SUITE_P(Kinds, ContextNameTest,
                         testing::Values(NameCase{0, "UA_NONE"}, NameCase{1, "UA_PICKUP"},
                                         NameCase{7, "UA_TALK_NEUTRAL"}, NameCase{15, "UA_GIVE_HEALTH"},
                                         NameCase{16, nullptr}, NameCase{17, nullptr},
                                         NameCase{-1, nullptr}));

}  // namespace
