// The hero's gate, manhole and C4 states, driven directly: the states' polls with the hero where the
// test put it, the clock at the animation frames the test names (25 a second).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "LWBackground/fencegate.h"
#include "LWBackground/hitpointcontrol.h"
#include "LWBackground/opensewer.h"
#include "LWBackground/zlwheromovementopenfence.h"
#include "LWBackground/zlwheromovementopensewer.h"
#include "LWBackground/zlwheromovementplacec4.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/geomsextend/zitem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "tests/common/lwtest.h"
#include "tests/eventsbase/weapontest.h"
#include "tests/lwbackground/damagetestsupport.h"
#include "tests/lwbackground/heroactionstatetestsupport.h"

namespace {

// The whole recorded line must match, the message name and its data word together: "ACTIVATE 0" is
// not found by "ACTIVATE 1", and a reference that is merely the start of a longer number does not
// count.
bool Heard(LevelMessageRecorder* recorder, const std::string& line) {
  return std::find(recorder->received.begin(), recorder->received.end(), line) != recorder->received.end();
}

// Reads the routine's properties from the block the writer fills, then initialises it.
template <class Fill>
void SetUpRoutine(ZRoutineBase* routine, Fill fill) {
  // The properties have no names here, so fill must write them in the order the routine's
  // ReadProperties takes them. The block is freed before EVENT_INIT runs, so the initialisation
  // has to live on what ReadProperties took over.
  DBLKWriter writer(EngineAlloc(256), 256);
  fill(writer);
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  DBREAD reader(block);
  routine->ReadProperties(&reader);
  EngineFree(writer.GetBlock());
  routine->CallTimed(EVENT_INIT, 0, 0);
}

// A standard object whose inside test is its node's box (the hit-point controller's owner class).
class BoxObject : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x2F0EE3;
  BoxObject(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  // The point is taken in the node's own frame, since no rotation or world position is applied
  // here. GetBoundSize() serves as half the extent and the faces count as inside: with a half size
  // of 200, x = 200 is in and x = 201 is out. The float argument plays no part.
  bool ContainsPoint(const ZVec3& point, float) override {
    const ZVec3 d = point - GetNode()->GetBoundCenter();
    const ZVec3& half = GetNode()->GetBoundSize();
    return std::fabs(d.x) <= half.x && std::fabs(d.y) <= half.y && std::fabs(d.z) <= half.z;
  }
};

// Opening a gate --------------------------------------------------------------------------------------------

class HeroOpenFenceTest : public HeroStateTest {
 protected:
  // The lengths are in frames and leave room for the marks the tests poll: frame 140 lies inside
  // the 160 and a poll at 161 finds the action over. They must be in the book before Ready() calls
  // FindAnims().
  HeroOpenFenceTest() {
    book.Add("Open_Fence", 160);
    book.Add("Open_Fence_Eletricity", 60);
  }
  // The gate (a recorder) with its post's routine, and the hero the offset from the handle point at
  // its feet' height.
  bool Ready(bool electrified, const ZVec3& fromHandle = {0.0f, 0.0f, -50.0f}) {
    // The gate stands away from the origin, so a handle point left in the gate's own frame would
    // put the hero in the wrong place and the reach cases would fail.
    gateGeom = Recorder("Gate", false, {1000.0f, 0.0f, 500.0f});
    ZGEOM* post = MakeAt("Post", "ZGEOM", {}, root);
    if (!gateGeom || !post) return false;
    gate = dynamic_cast<FenceGate*>(post->CreateEvent("ZGEOM_FenceGate", 0));
    if (!gate) return false;
    // The recorder is attached to a geom, and it is that geom the routine is given as its gate.
    // The recorder's own reference would not do, here or in the check at the end of Ready().
    const u32 gateRef = ZGEOM::RefOf(gateGeom->GetAttachedGeom());
    SetUpRoutine(gate, [&](DBLKWriter& w) {
      w.WriteString("fence");
      w.WriteLong(0);
      w.WriteBool(electrified);
      w.WriteLong(s32(gateRef));
      WriteRefs(w, {});
      w.WriteMsg(0);
    });
    const ZVec3 handle =
        gateGeom->GetAttachedGeom()->LocalToWorldPoint(ZLWHeroMovementOpenFence::HandlePoint);
    // The handle's height is dropped and the hero is put at height 0; x and z take the offset. The
    // distance to the handle therefore keeps an upright part even when the offset is zero.
    if (!StartStateHero({handle.x + fromHandle.x, 0.0f, handle.z + fromHandle.z})) return false;
    open = std::make_unique<ZLWHeroMovementOpenFence>(hero);
    open->FindAnims();
    // Whatever the setting up sent to the gate is thrown away, so that a later Heard() speaks for
    // the opening alone.
    gateGeom->received.clear();
    return gate->GetGateRef() == gateRef;
  }
  // The clock goes to frame 0 before Enter(), as the later AnimAt() frames are counted from there.
  // Choose() comes first because it picks the gate that Enter() then works on; a false answer
  // means nothing was offered or the state did not become busy.
  bool StartOpening() {
    AtFrame(0);
    if (!Choose(*open)) return false;
    open->Enter();
    return open->IsActionBusy();
  }
  // One poll of the running state at the given frame. The animation header it answers is dropped;
  // the tests look at what the poll did to the gate and the hero. Frames between two calls are not
  // polled, so a mark is acted on at the first poll past it.
  void AnimAt(float frame) {
    AtFrame(frame);
    const ZAnimRecord* header = nullptr;
    open->GetAnim(&header, HeroMat(), HeroPos(), HeroMat(), HeroPos());
  }
  LevelMessageRecorder* gateGeom = nullptr;
  FenceGate* gate = nullptr;
  std::unique_ptr<ZLWHeroMovementOpenFence> open;
};

struct HandleCase {
  float away;  // along z from the handle; the handle stands 40 below the hero's reference point
  bool offered;
};

class HeroGateReachTest : public HeroOpenFenceTest, public testing::WithParamInterface<HandleCase> {};

TEST_P(HeroGateReachTest, AGateIsOpenedFromWithin100OfItsHandlePoint) {
  ASSERT_TRUE(Ready(false, {0.0f, 0.0f, GetParam().away}));
  EXPECT_EQ(Choose(*open), GetParam().offered) << GetParam().away;
}

// With the handle 40 below the reference point, 91 along z gives sqrt(91² + 40²) = 99.4, inside
// the reach of 100, and 92 gives sqrt(92² + 40²) = 100.3, just outside. The two cases would both
// pass the limit if the height were left out.
INSTANTIATE_TEST_SUITE_P(Distances, HeroGateReachTest,
                         testing::Values(HandleCase{0.0f, true}, HandleCase{91.0f, true},
                                         HandleCase{92.0f, false}));

TEST_F(HeroOpenFenceTest, AnOpenGateIsNotOffered) {
  ASSERT_TRUE(Ready(false));
  // FreePrisoners(true) gets the gate open without playing the hero's action, so the refusal that
  // follows comes from the gate's state and not from a finished opening.
  gate->FreePrisoners(true);
  EXPECT_FALSE(Choose(*open));
}

TEST_F(HeroOpenFenceTest, AGateOpensAfterFrame140) {
  ASSERT_TRUE(Ready(false));
  ASSERT_TRUE(StartOpening());
  EXPECT_TRUE(Heard(gateGeom, "ACTIVATE 0")) << "the gate starts moving at once";
  EXPECT_EQ(progress.shown, std::vector<std::string>{"show"});
  // The polls at 139.9 and 140.1 close in on the mark from both sides. The gate's own movement
  // began at Enter(), yet it counts as open only past 140, which is what a cancel in between
  // relies on.
  AnimAt(139.9f);
  EXPECT_FALSE(gate->IsOpen());
  AnimAt(140.1f);
  EXPECT_TRUE(gate->IsOpen());
  AnimAt(161.0f);
  EXPECT_FALSE(open->IsActionBusy());
  EXPECT_TRUE(open->Leave(false));
  EXPECT_EQ(progress.shown.back(), "hide");
}

TEST_F(HeroOpenFenceTest, ACancelBeforeFrame140StopsTheGateAndLeavesItClosed) {
  ASSERT_TRUE(Ready(false));
  ASSERT_TRUE(StartOpening());
  AtFrame(100.0f);
  // Choosing again while the action runs asks for the cancel. It takes the action time away at
  // once, but the gate is stopped by the next GetAnim() poll, so the order Choose, then AnimAt,
  // matters.
  EXPECT_TRUE(Choose(*open)) << "the cancel prompt is up";
  EXPECT_FALSE(hero->HasActionTime());
  LogCapture log;
  AnimAt(101.0f);
  EXPECT_TRUE(log.Contains("Cancel open"));
  EXPECT_TRUE(Heard(gateGeom, "FORCESTOPANIM 0"));
  EXPECT_TRUE(Heard(gateGeom, "FRAMECURRENT -1"));
  EXPECT_FALSE(open->IsActionBusy());
  // This poll passes the mark at 140 after the cancel. It would open the gate if the cancelled
  // action still ran its marks.
  AnimAt(141.0f);
  EXPECT_FALSE(gate->IsOpen());
}

TEST_F(HeroOpenFenceTest, AnElectrifiedGateShocksTheHeroAtFrame37AndStaysShut) {
  ASSERT_TRUE(Ready(true));
  // The health is chosen so that one shock goes below zero: 150 - 200 = -50. The poll at 35.9
  // shows that the hero is still unhurt shortly before the shock, and the gate gets no ACTIVATE at
  // the start, unlike one without current.
  hero->SetHealth(150.0f);
  ASSERT_TRUE(StartOpening());
  EXPECT_FALSE(Heard(gateGeom, "ACTIVATE 0"));
  AnimAt(35.9f);
  EXPECT_EQ(hero->GetHealth(), 150.0f);
  AnimAt(37.0f);
  EXPECT_EQ(hero->GetHealth(), -50.0f);
  EXPECT_TRUE(hero->IsDead()) << "below 0 the shock kills";
  EXPECT_FALSE(gate->IsOpen());
}

// Opening a manhole
// ------------------------------------------------------------------------------------------

class HeroOpenSewerTest : public HeroStateTest {
 protected:
  HeroOpenSewerTest() { book.Add("Open_Sewer", 160); }
  bool Ready() {
    // The menu request goes to the object of this name, so the recorder takes that name to catch
    // MSG_SAVEHEROPOSMAT.
    controller = Recorder("LevelController");
    ZGEOM* sewers = MakeAt("Sewers", "ZGEOM", {}, root);
    opener = sewers ? dynamic_cast<OpenSewer*>(sewers->CreateEvent("ZGEOM_OpenSewer", 0)) : nullptr;
    if (!controller || !opener || !StartStateHero()) return false;
    openSewer = std::make_unique<ZLWHeroMovementOpenSewer>(hero);
    openSewer->FindAnims();
    return true;
  }
  // A manhole at the position in the game data's list.
  LevelMessageRecorder* Manhole(const char* name, const ZVec3& position, bool open = false,
                                bool withOpener = true) {
    // Call Ready() first: before it, opener is null and the record would look like one made
    // without an opener. The records are appended, so the order of the calls is the order in the
    // list, on which the choice between two manholes depends.
    LevelMessageRecorder* manhole = Recorder(name, false, position);
    ZLWOpenSewer record;
    record.opener = withOpener ? opener : nullptr;
    record.value = ZGEOM::RefOf(manhole->GetAttachedGeom());
    record.open = open ? 1 : 0;
    data->openSewers.Append(record);
    return manhole;
  }
  void AnimAt(float frame) {
    AtFrame(frame);
    const ZAnimRecord* header = nullptr;
    openSewer->GetAnim(&header, HeroMat(), HeroPos(), HeroMat(), HeroPos());
  }
  LevelMessageRecorder* controller = nullptr;
  OpenSewer* opener = nullptr;
  std::unique_ptr<ZLWHeroMovementOpenSewer> openSewer;
};

// The hero stands at the origin. The manholes at 60 and 150 are in reach and the one at 200 is
// not, so the one at 150 wins although another is nearer: the later entry replaces the earlier,
// with no comparison of distances.
TEST_F(HeroOpenSewerTest, OfTwoManholesInReachTheLastInTheListIsOpened) {
  ASSERT_TRUE(Ready());
  Manhole("Near", {0.0f, 0.0f, 60.0f});
  LevelMessageRecorder* later = Manhole("Later", {0.0f, 0.0f, 150.0f});
  Manhole("Far", {0.0f, 0.0f, 200.0f});
  ASSERT_TRUE(Choose(*openSewer));
  EXPECT_EQ(openSewer->GetEntrance(), ZGEOM::RefOf(later->GetAttachedGeom()));
  hero->SetSewerAllowed(false);
  EXPECT_FALSE(Choose(*openSewer)) << "not while the sewer is closed to the hero";
}

struct AccessCase {
  bool withOpener;
  bool menu;
};

class HeroSewerAccessTest : public HeroOpenSewerTest, public testing::WithParamInterface<AccessCase> {};

TEST_P(HeroSewerAccessTest, AnOpenManholeOffersAccessThroughItsOpener) {
  ASSERT_TRUE(Ready());
  LevelMessageRecorder* manhole = Manhole("Manhole", {0.0f, 0.0f, 100.0f}, true, GetParam().withOpener);
  // TryEnter() is called directly to look at the context candidate it leaves. That candidate is
  // set with or without an opener; the opener decides whether the controller is sent the message
  // with the manhole's reference.
  openSewer->TryEnter(HeroMat(), HeroPos(), {});
  EXPECT_EQ(hero->GetContextCandidateKind(), ZLWHERO::ContextAccessSewer);
  EXPECT_FALSE(Choose(*openSewer)) << "no state: the menu opens at once";
  const std::string line = "MSG_SAVEHEROPOSMAT " + std::to_string(ZGEOM::RefOf(manhole->GetAttachedGeom()));
  EXPECT_EQ(Heard(controller, line), GetParam().menu);
}

INSTANTIATE_TEST_SUITE_P(Openers, HeroSewerAccessTest,
                         testing::Values(AccessCase{true, true}, AccessCase{false, false}));

TEST_F(HeroOpenSewerTest, TheManholeCountsAsOpenAfterFrame139AndTheMenuOpensAtTheEnd) {
  ASSERT_TRUE(Ready());
  LevelMessageRecorder* manhole = Manhole("Manhole", {0.0f, 0.0f, 100.0f});
  AtFrame(0);
  ASSERT_TRUE(Choose(*openSewer));
  openSewer->Enter();
  // At 138.9 the list entry is still closed and at 139.1 it is open, the manhole has its two
  // messages and the progress display is hidden. The controller must have heard nothing by then,
  // since the menu waits for the end of the 160 frames.
  AnimAt(138.9f);
  EXPECT_EQ(data->openSewers.entries[0].open, 0);
  AnimAt(139.1f);
  EXPECT_EQ(data->openSewers.entries[0].open, 1);
  EXPECT_TRUE(Heard(manhole, "RELOADRELATIVEPOS 0"));
  EXPECT_TRUE(Heard(manhole, "ACTIVATE 0"));
  EXPECT_EQ(progress.shown.back(), "hide");
  EXPECT_TRUE(controller->received.empty());
  AnimAt(161.0f);
  EXPECT_FALSE(openSewer->IsActionBusy());
  EXPECT_TRUE(
      Heard(controller, "MSG_SAVEHEROPOSMAT " + std::to_string(ZGEOM::RefOf(manhole->GetAttachedGeom()))));
}

// Placing C4
// ---------------------------------------------------------------------------------------------------

// An item that writes down the states it is set to.
class StateItem : public ZItem {
 public:
  static constexpr u32 TypeId = 0x2F0EE2;
  using ZItem::ZItem;
  // The state is noted before it is passed on, and the base class still does its work, so the item
  // behaves as usual while the tests count how often IS_ACTIVATE was set.
  bool SetState(s32 state, CCom* values) override {
    states.push_back(state);
    return ZItem::SetState(state, values);
  }
  std::vector<s32> states;
};

}  // namespace

// The macros stand outside the unnamed namespace, which is closed and opened again around them.
// MakeAt() creates both classes by the names given here, so they must be registered.
ZGEOM_CLASSINFO(StateItem, "ZItem", StateItem::TypeId, 0);
ZGEOM_CLASSINFO(BoxObject, "ZSTDOBJ", BoxObject::TypeId, 0);

namespace {

class HeroPlaceC4Test : public HeroStateTest {
 protected:
  HeroPlaceC4Test() { book.Add("Place_C4", 150); }
  // The bomb box (400 across) around the point given, with its hit points, damage list and safe
  // points; the hero stands at the point.
  bool Ready(bool damageList = true, const ZVec3& at = {}) {
    box = MakeAt("BombBox", "BoxObject", at, root);
    safePoints = MakeAt("SafePoints", "ZGROUP", {}, root);
    ZGEOM* safe = safePoints ? MakeAt("Safe", "ZGEOM", {1000.0f, 0.0f, 0.0f}, safePoints) : nullptr;
    if (!box || !safe) return false;
    // The centre is zero in the box's own frame, wherever the box stands in the world, and 200 is
    // half of the 400 across.
    box->GetNode()->SetBoundCenter({});
    box->GetNode()->SetBoundSize({200.0f, 200.0f, 200.0f});
    auto* hitpoints = dynamic_cast<HitpointControl*>(box->CreateEvent("HitpointControl", 0));
    if (!hitpoints) return false;
    const u32 safeRef = ZGEOM::RefOf(safePoints);
    // The order is the controller's reading order. The reference is that of the group of safe
    // points, not of the point inside it. The last number, 500, lies between the distances of the
    // two followers in the arming test, 141 and 600.
    SetUpRoutine(hitpoints, [&](DBLKWriter& w) {
      w.WriteFloat(100.0f);
      w.WriteFloat(0.0f);
      w.WriteGeomRef(0);
      w.WriteMsg(0);
      w.WriteBool(false);
      w.WriteBool(true);
      w.WriteFloat(0.0f);
      w.WriteGeomRef(safeRef);
      w.WriteFloat(500.0f);
    });
    if (damageList && !box->CreateEvent("ZBombDamageList", 0)) return false;
    controller = Recorder("LevelController");
    if (!controller || !StartStateHero(at)) return false;
    place = std::make_unique<ZLWHeroMovementPlaceC4>(hero);
    place->FindAnims();
    // Ready() also demands that the controller has entered itself in the data's list, so that a
    // later refusal by Choose() is not down to an unlisted box.
    return data->hitpointObjects.Contains(hitpoints);
  }
  // Needs the hero that Ready() starts. The item gets its template first, is then attached to the
  // hero as owner inside the hero's own group, and last goes into the carried slot for C4Kind,
  // where the state finds it.
  StateItem* CarryC4() {
    ZGEOM* c4Template = MakeAt("C4", "ZItemTemplate", {}, root);
    auto* c4 = MakeAt<StateItem>("C4Item", "StateItem", {}, root);
    if (!c4Template || !c4) return nullptr;
    c4->SetTemplate(ZGEOM::RefOf(c4Template));
    // The hero's, as an item of his inventory is.
    c4->AttachToOwner(ZGEOM::RefOf(hero), dynamic_cast<ZGROUP*>(hero->GetParent()), false);
    stateHero->carried[ZLWHeroMovementPlaceC4::C4Kind] = c4;
    return c4;
  }
  bool StartPlacing() {
    AtFrame(0);
    if (!Choose(*place)) return false;
    place->Enter();
    return place->IsActionBusy();
  }
  void AnimAt(float frame) {
    AtFrame(frame);
    const ZAnimRecord* header = nullptr;
    place->GetAnim(&header, HeroMat(), HeroPos(), HeroMat(), HeroPos());
  }
  u32 PublishedList() {
    // The 0 stands for no list: nothing published before the call reads as 0.
    s32 ref = 0;
    EngineDataBase()->GetSceneCom()->GetLongValue(ZLWHeroMovementPlaceC4::DamageListValue, &ref);
    return u32(ref);
  }
  ZGEOM* box = nullptr;
  ZGEOM* safePoints = nullptr;
  LevelMessageRecorder* controller = nullptr;
  std::unique_ptr<ZLWHeroMovementPlaceC4> place;
};

TEST_F(HeroPlaceC4Test, WithoutC4TheHintShowsAndNothingStarts) {
  ASSERT_TRUE(Ready());
  EXPECT_FALSE(Choose(*place));
  EXPECT_EQ(progress.notices, std::vector<std::string>{"YouDontHaveAnyC4"});
  EXPECT_TRUE(progress.shown.empty());
  EXPECT_TRUE(controller->received.empty());
}

// The box tests the point in its own frame: a box away from the origin holds the hero standing in it,
// and not one at the origin.
TEST_F(HeroPlaceC4Test, TheBoxIsFoundWhereItStandsInTheWorld) {
  const ZVec3 away = {3000.0f, 0.0f, -1500.0f};
  ASSERT_TRUE(Ready(true, away));
  ASSERT_NE(CarryC4(), nullptr);
  EXPECT_TRUE(Choose(*place)) << "the hero stands in the box";
  // The box stays at x = 3000 with a half size of 200, so a hero at the origin is far outside it.
  // A test that left the point in world coordinates would get both answers wrong.
  stateHero->PlaceAt(HeroMat(), {});
  EXPECT_FALSE(Choose(*place)) << "the hero stands at the origin, far from the box";
}

TEST_F(HeroPlaceC4Test, TheChargeLeavesTheHandAtFrame33AndIsArmedAfterFrame128) {
  // From the box at the origin the first follower is sqrt(100² + 100²) = 141 away and the second
  // 600. The follower records can be added only after Ready(), which makes the hero.
  RecordingActor* near = Character("Near", {100.0f, 0.0f, 100.0f}, 0);
  RecordingActor* far = Character("Far", {600.0f, 0.0f, 0.0f}, 0);
  ASSERT_TRUE(near && far);
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(hero->AddFollowerRecord({.actor = ZGEOM::RefOf(near)}));
  ASSERT_TRUE(hero->AddFollowerRecord({.actor = ZGEOM::RefOf(far)}));
  ZItem* pistol = HeldItem("Pistol");
  StateItem* c4 = CarryC4();
  ASSERT_TRUE(pistol && c4);
  ASSERT_TRUE(StartPlacing());
  EXPECT_EQ(hero->GetFirstHandItem(), c4);
  EXPECT_EQ(controller->received, std::vector<std::string>{"MSG_MUSIC_BOMBPLACED 0"});
  AnimAt(31.9f);
  EXPECT_EQ(hero->GetFirstHandItem(), c4);
  AnimAt(33.0f);
  EXPECT_EQ(hero->GetFirstHandItem(), pistol) << "the hand as it was";
  ZMat3 mat;
  ZVec3 at;
  c4->GetWorldMatPos(&mat, &at);
  const ZMat3 heroMat = HeroMat();
  // The charge is laid 45 against the hero's first axis and 20 along his third. The height is left
  // out of the comparison.
  const ZVec3 expected = HeroPos() - heroMat.r[0] * 45.0f + heroMat.r[2] * 20.0f;
  EXPECT_NEAR(at.x, expected.x, 1e-3f);
  EXPECT_NEAR(at.z, expected.z, 1e-3f);
  // Laying down and arming are separate marks: since frame 33 the charge has been out of the hand,
  // but it gets its IS_ACTIVATE past 128, and just once.
  AnimAt(127.9f);
  EXPECT_EQ(std::count(c4->states.begin(), c4->states.end(), IS_ACTIVATE), 0);
  AnimAt(129.0f);
  EXPECT_EQ(std::count(c4->states.begin(), c4->states.end(), IS_ACTIVATE), 1) << "armed";
  EXPECT_EQ(c4->GetParent(), root) << "laid in the room, no more with the hero";
  EXPECT_EQ(c4->GetOwnerRef(), ZGEOM::RefOf(hero)) << "the blast counts as the hero's";
  EXPECT_EQ(PublishedList(), ZGEOM::RefOf(box));
  EXPECT_EQ(near->received.Named("RunToSafepoint").size(), 1u);
  EXPECT_TRUE(far->received.Named("RunToSafepoint").empty()) << "outside the box's radius";
  EXPECT_EQ(progress.shown.back(), "hide");
  EXPECT_EQ(controller->received.size(), 1u) << "the music hears of the bomb once";
}

TEST_F(HeroPlaceC4Test, ABoxWithoutADamageListPublishesNothingAndArmsTheCharge) {
  ASSERT_TRUE(Ready(false));
  StateItem* c4 = CarryC4();
  ASSERT_NE(c4, nullptr);
  ASSERT_TRUE(StartPlacing());
  // One poll jumps from frame 0 past both marks, 33 and 128. The charge must be laid and armed all
  // the same, and the missing damage list must not stop that.
  AnimAt(129.0f);
  EXPECT_EQ(PublishedList(), 0u);
  EXPECT_EQ(std::count(c4->states.begin(), c4->states.end(), IS_ACTIVATE), 1);
}

TEST_F(HeroPlaceC4Test, ACancelBeforeThePlacingPutsTheHandBack) {
  ASSERT_TRUE(Ready());
  ZItem* pistol = HeldItem("Pistol");
  StateItem* c4 = CarryC4();
  ASSERT_TRUE(pistol && c4);
  ASSERT_TRUE(StartPlacing());
  // Frame 10 lies before the charge leaves the hand at 33, so the pistol can go back and the C4
  // stays unarmed. The cancel is again asked for by Choose() and carried out by the next poll.
  AtFrame(10.0f);
  EXPECT_TRUE(Choose(*place)) << "the cancel prompt is up";
  AnimAt(11.0f);
  EXPECT_FALSE(place->IsActionBusy());
  EXPECT_EQ(hero->GetFirstHandItem(), pistol);
  EXPECT_TRUE(place->Leave(false));
  EXPECT_EQ(std::count(c4->states.begin(), c4->states.end(), IS_ACTIVATE), 0);
  EXPECT_FALSE(hero->HasActionTime());
}

}  // namespace
