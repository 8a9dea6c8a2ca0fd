// The draw base's side of the shadows: the per-frame caster budget and range, which nodes may
// receive a shadow, the shadow pass over a scene's lights, casters and receivers, the per-frame
// refresh of the lights in use, and where the Direct3D draw base casts a shadow from.
#include <gtest/gtest.h>

#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zshadowlist.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "tests/drawing/drawbasetestsupport.h"

namespace {

class DrawBaseShadowTest : public DrawBaseTest {
 protected:
  // A drawn node the only view holds, at the given distance from its camera.
  ZBaseGeom* Drawn(const char* name, float distance) {
    ZGEOM* geom = Add(name);
    geom->SetPos({distance, 0, 0});
    // AcquireLight is used for plain geoms too, because it gives the node a draw id. It has to run
    // before the next line, which files the node in view 1 under that id.
    drawBase->AcquireLight(geom->GetNode());
    View(1)->entries[geom->GetNode()->GetDrawId()] = 0;
    return geom->GetNode();
  }
  void SetUp() override {
    // Drawn and every View(1) lookup in these tests rely on this view. With its camera at the
    // origin, a node's x position is also its distance from the camera.
    drawBase->CreateView(window.get(), 1);
    View(1)->SetCameraPosition({0, 0, 0});
  }
};

TEST_F(DrawBaseShadowTest, TenCastersPerFrameWithinRange) {
  drawBase->SetShadowBudget(ZDrawBase::ShadowCasterLimit);
  // The range is inclusive: 1000.5 is refused and 1000.0 below is accepted. The budget is set by
  // hand because CanCastShadow is called here without BuildShadows.
  ZBaseGeom* far = Drawn("far", 1000.5f);
  EXPECT_FALSE(drawBase->CanCastShadow(far));
  EXPECT_EQ(drawBase->GetShadowBudget(), 10) << "a refused caster takes nothing";
  ZBaseGeom* edge = Drawn("edge", 1000.0f);
  EXPECT_TRUE(drawBase->CanCastShadow(edge));
  // The caster at 1000 took one of the ten, and these nine at 10 to 90 units take the rest: 10 - 1
  // - 9 = 0.
  for (int i = 1; i < 10; ++i) EXPECT_TRUE(drawBase->CanCastShadow(Drawn("near", 10.0f * float(i)))) << i;
  EXPECT_EQ(drawBase->GetShadowBudget(), 0);
  // At 5 units this node is well within range, so only the spent budget can refuse it.
  EXPECT_FALSE(drawBase->CanCastShadow(Drawn("eleventh", 5.0f)));
}

TEST_F(DrawBaseShadowTest, ReceiversAndCastersNeedADrawIdAndRoomLists) {
  drawBase->SetShadowBudget(5);
  ZBaseGeom* undrawn = Add("undrawn")->GetNode();
  ZBaseGeom* unlisted = Drawn("unlisted", 1.0f);
  // This node has a draw id and a view entry just like "drawn" below. The missing room lists are
  // the only difference, so they alone explain the refusals.
  unlisted->SetNoRoomLists(true);
  ZBaseGeom* drawn = Drawn("drawn", 1.0f);
  EXPECT_FALSE(drawBase->IsShadowReceiver(undrawn));
  EXPECT_FALSE(drawBase->IsShadowReceiver(unlisted));
  EXPECT_TRUE(drawBase->IsShadowReceiver(drawn));
  EXPECT_FALSE(drawBase->CanCastShadow(undrawn));
  EXPECT_FALSE(drawBase->CanCastShadow(unlisted));
  // Neither the receiver questions nor the refused casters may take from the budget.
  EXPECT_EQ(drawBase->GetShadowBudget(), 5);
}

// A scene with shadow-casting lights, characters and floors ------------------------------------------

ZLightRecord PointLightRecord(float range) {
  ZLightRecord light;
  light.kind = LIGHTKIND_POINT;
  light.colour = 0xFFFFFF;
  light.multiplier = 1.0f;
  light.farRange = range;
  return light;
}

class ShadowPassSceneTest : public DrawBaseShadowTest {
 protected:
  // The database reads its light lists from this object. Place adds each node to the same list,
  // lights included, so tests control what a light reaches through lists->nodes.
  ShadowPassSceneTest() {
    lists = new FixedLights();
    database->SetListUser(lists);
  }
  // A drawn node of the class at the position, lit by every light, with the bound box.
  ZBaseGeom* Place(const char* name, const char* className, const ZVec3& at, const ZVec3& half, u32 flags,
                   ZGEOM* parent = nullptr) {
    ZGEOM* geom = Add(name, className, parent);
    geom->SetPos(at);
    ZBaseGeom* node = geom->GetNode();
    node->SetBoundCenter({0, 0, 0});
    node->SetBoundSize(half);
    node->ModifyFlags(flags, 0);
    // The draw id comes from this call, and the view entry on the next line is keyed by it, so the
    // order matters.
    drawBase->AcquireLight(node);
    View(1)->entries[node->GetDrawId()] = 0;
    lists->nodes.push_back(node);
    return node;
  }
  ZBaseGeom* Light(const char* name, const ZVec3& at) {
    ZBaseGeom* node = Place(name, "ZOMNILIGHT", at, {1, 1, 1}, ZShadowList::CastsShadow);
    node->SetPrimitive(AddLightRecord(PointLightRecord(1000.0f)));
    node->SetLightListHandle(1);
    return node;
  }
  // The class name matters as much as the flag: the "plain" node in the first scene test has the
  // same flag and box but another class, and casts nothing. With a half height of 10, a character
  // at y 10 stands on y 0.
  ZBaseGeom* Character(const char* name, const ZVec3& at, ZGEOM* parent = nullptr) {
    return Place(name, "ZIKLNKOBJ", at, {5, 10, 5}, ZShadowList::CastsShadow, parent);
  }
  // A floor at y -1 with a half height of 1 has its top at y 0, level with the characters' feet,
  // and reaches 30 units to each side.
  ZBaseGeom* Floor(const char* name, const ZVec3& at, ZGEOM* parent = nullptr) {
    return Place(name, "RecordingGeom", at, {30, 1, 30},
                 ZShadowList::ReceivesShadow | ZBaseGeom::HasDrawEntry, parent);
  }

  FixedLights* lists;
};

TEST_F(ShadowPassSceneTest, EachCasterOfEachLightGetsTheReceiversItsShadowReaches) {
  // The positions decide the pairs. A line from this light at y 100 through the centre of "right"
  // at (300, 10) meets y 0 at x = 300 * 100 / 90, about 333, inside the floor that spans 300 to
  // 360. "left" stands straight below the light, so its shadow falls on the floor around x 0.
  ZBaseGeom* overhead = Light("overhead", {0, 100, 0});
  ZBaseGeom* side = Light("side", {600, 100, 0});
  ZBaseGeom* left = Character("left", {0, 10, 0});
  ZBaseGeom* right = Character("right", {300, 10, 0});
  ZBaseGeom* underLeft = Floor("under left", {0, -1, 0});
  ZBaseGeom* underRight = Floor("under right", {330, -1, 0});
  Floor("far away", {0, -1, 900});
  // This floor lies exactly where "under left" does, so its absence from the receivers can only
  // come from its missing room lists.
  ZBaseGeom* unlisted = Floor("unlisted", {0, -1, 0});
  unlisted->SetNoRoomLists(true);
  Place("plain", "RecordingGeom", {0, 10, 0}, {5, 10, 5}, ZShadowList::CastsShadow);  // not a character

  drawBase->BuildShadows();
  ASSERT_EQ(drawBase->shadows.size(), 4u);
  // Shadows are compared by index, so the order is part of what is tested: lights on the outside,
  // casters on the inside, both in the order they were placed.
  struct Expected {
    ZBaseGeom* light;
    ZBaseGeom* caster;
    std::vector<ZBaseGeom*> receivers;
  } expected[] = {{overhead, left, {underLeft}},
                  {overhead, right, {underRight}},
                  {side, left, {underLeft}},
                  {side, right, {underRight}}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(drawBase->shadows[i].light, expected[i].light) << i;
    EXPECT_EQ(drawBase->shadows[i].caster, expected[i].caster) << i;
    EXPECT_EQ(drawBase->shadows[i].receivers, expected[i].receivers) << i;
  }
  EXPECT_EQ(drawBase->GetShadowBudget(), ZDrawBase::ShadowCasterLimit - 4) << "one per light and caster";
}

// The light, character and floor are the ones that give a shadow in the test above, so only the
// option can account for the empty result.
TEST_F(ShadowPassSceneTest, NoShadowsWithoutShadowDetail) {
  Light("overhead", {0, 100, 0});
  Character("left", {0, 10, 0});
  Floor("under left", {0, -1, 0});
  system->SetOption("ShadowDetail", "0");
  system->ReadOptions();
  drawBase->BuildShadows();
  EXPECT_TRUE(drawBase->shadows.empty());
}

TEST_F(ShadowPassSceneTest, ASkinnedCasterWithoutRoomsIsLoggedAndSkipped) {
  // Unlike the hero and the walker in the room tests further down, this character is neither
  // dynamic nor below a dynamic group, so no room list is found for it.
  ZBaseGeom* lost = Character("lost", {0, 10, 0});
  lost->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
  ZGeomEntry entry;
  entry.node = lost;
  entry.flags |= ZDrawEntry::InUse;
  ZDrawPtrList<ZDrawEntry>& skinned = drawBase->GetFrameList(ZDrawBase::LIST_SKINNED);
  ASSERT_TRUE(skinned.Add(&entry));
  // BuildRoomLightShadows is called directly on a list here, so the test has to supply the budget
  // and the buffer itself.
  drawBase->SetShadowBudget(ZDrawBase::ShadowCasterLimit);
  uword buffer[ZDrawBase::ShadowBufferWords];
  ZShadowList list(drawBase);
  list.SetBuffer(buffer, ZDrawBase::ShadowBufferWords);
  list.BuildRoomLightShadows();
  EXPECT_EQ(ZShadowResult(list.FinishBuffer()).GetLightCount(), 0);
  EXPECT_TRUE(log.Contains("ERROR. shadowlist: 'lost' has empty room list!"));
  // The frame list holds a pointer to the local entry, so it must be emptied before that entry
  // goes out of scope.
  skinned.Sweep([](ZDrawEntry*) { return false; }, [](ZDrawEntry*) {});
}

// Shadows cast by the lights of the rooms characters stand in ---------------------------------------

// A collision object that notes the boxes it is asked about and answers each with the same geoms.
class BoxQueryCollision : public ZCollisionBase {
 public:
  // The arguments arrive as references, so the query keeps copies that are still valid when the
  // test looks at them after the call.
  struct Query {
    ZGEOM* room;
    ZMat3 orientation;
    ZVec3 centre;
    ZVec3 half;
  };
  // The box is not tested against anything: whatever is in answer comes back, up to the room
  // between out and end. Filtering out nodes that are no receivers is therefore left to the shadow
  // list.
  int CollectGeomInBox(ZGEOM** out, ZGEOM** end, ZGEOM* room, int, const ZMat3& orientation,
                       const ZVec3& centre, const ZVec3& half, u32, bool) override {
    queries.push_back({room, orientation, centre, half});
    int count = 0;
    for (ZGEOM* geom : answer)
      if (out + count < end) out[count++] = geom;
    return count;
  }
  std::vector<Query> queries;
  std::vector<ZGEOM*> answer;
};

class RoomLightShadowTest : public ShadowPassSceneTest {
 protected:
  void SetUp() override {
    ShadowPassSceneTest::SetUp();
    collision = new BoxQueryCollision();
    renderer.SetCollisionObject(collision);
    hall = static_cast<LitRoom*>(Add("hall", "LitRoom"));
    lamp = Place("lamp", "ZOMNILIGHT", {0, 100, 0}, {1, 1, 1}, ZShadowList::CastsShadow);
    hall->lightGroup = lamp;
    carrier = AddGroup("carrier", hall);
    // A dynamic node gets a room list, and the hero below it is not dynamic itself. The hero's
    // rooms, and through them the hall's lamp, are therefore found by way of the carrier.
    carrier->GetNode()->SetDynamic(true);
    hero = Character("hero", {0, 10, 0}, carrier);
    hero->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
    // The entry is a member because the skinned list keeps its address until TearDown sweeps the
    // list.
    heroEntry.node = hero;
    heroEntry.flags |= ZDrawEntry::InUse;
    drawBase->GetFrameList(ZDrawBase::LIST_SKINNED).Add(&heroEntry);
  }
  void TearDown() override {
    drawBase->GetFrameList(ZDrawBase::LIST_SKINNED)
        .Sweep([](ZDrawEntry*) { return false; }, [](ZDrawEntry*) {});
    renderer.SetCollisionObject(nullptr);
  }
  // The light pointing along the direction (its matrix's first row).
  void Aim(const ZVec3& direction) {
    // Only the first row is replaced, so a tilted direction does not leave a true rotation behind.
    // Directions should have unit length, such as (0, -0.8, 0.6), where 0.64 + 0.36 = 1.
    ZMat3 mat;
    mat.SetIdentity();
    mat.r[0] = direction;
    lamp->SetMat(mat);
  }
  ZShadowResult Build() {
    // Budget and buffer are set anew for each call, so a test can build several times without one
    // result affecting the next.
    drawBase->SetShadowBudget(ZDrawBase::ShadowCasterLimit);
    list.SetBuffer(buffer, ZDrawBase::ShadowBufferWords);
    list.BuildRoomLightShadows();
    return ZShadowResult(list.FinishBuffer());
  }

  BoxQueryCollision* collision = nullptr;
  LitRoom* hall = nullptr;
  ZBaseGeom* lamp = nullptr;
  ZGROUP* carrier = nullptr;
  ZBaseGeom* hero = nullptr;
  ZBaseGeom* walker = nullptr;
  ZGeomEntry heroEntry;
  uword buffer[ZDrawBase::ShadowBufferWords];
  // This is initialised while the fixture is constructed, before SetUp runs, so drawBase must
  // already be set by a base fixture's constructor.
  ZShadowList list{drawBase};
};

TEST_F(RoomLightShadowTest, TheRoomsLightCastsAlongItsDirectionOntoTheReceiversInItsBox) {
  ASSERT_NE(carrier->GetNode()->GetRoomList(), nullptr);
  ASSERT_EQ(carrier->GetNode()->GetRoomList()->rooms[0], hall);
  const ZVec3 down{0, -0.8f, 0.6f};
  Aim(down);
  ZBaseGeom* floor = Floor("floor", {0, -1, 0}, hall);
  // The rug has a draw entry but lacks the ReceivesShadow flag. The collision object returns it
  // along with the floor, so the shadow list itself has to leave it out.
  ZBaseGeom* unmarked = Place("rug", "RecordingGeom", {0, 0, 0}, {5, 1, 5}, ZBaseGeom::HasDrawEntry, hall);
  collision->answer = {floor->GetOwner(), unmarked->GetOwner()};

  ZShadowResult result = Build();
  ASSERT_EQ(result.GetLightCount(), 1);
  ASSERT_EQ(collision->queries.size(), 1u);
  const BoxQueryCollision::Query& box = collision->queries[0];
  EXPECT_EQ(box.room, hall);
  // The caster's half size of 5 is divided by the light's downward part: 5 / 0.8 = 6.25, then
  // stretched. The flatter the light shines, the deeper the box becomes.
  const float depth = 5.0f / 0.8f * ZShadowList::RoomBoxStretch;  // the caster's z extent along the light
  EXPECT_NEAR(box.half.x, 5.0f, 1e-4f);
  EXPECT_NEAR(box.half.y, 10.0f, 1e-4f);
  EXPECT_NEAR(box.half.z, depth, 1e-4f);
  const ZVec3 centre = ZVec3{0, 10, 0} + down * (depth - ZShadowList::RoomBoxLift);
  EXPECT_LT(Vec3Distance(box.centre, centre), 1e-3f);
  EXPECT_LT(Vec3Distance(box.orientation.r[0], down), 1e-5f) << "the box lies along the light";

  const uword* light = result.FirstLight();
  // The result is a run of words in which nodes are stored as their addresses, hence the casts in
  // these comparisons.
  EXPECT_EQ(light[0], uword(lamp));
  ASSERT_EQ(ZShadowResult::CasterCount(light), 1);
  const uword* caster = ZShadowResult::FirstCaster(light);
  EXPECT_EQ(caster[0], uword(hero));
  ASSERT_EQ(ZShadowResult::ReceiverCount(caster), 1) << "receivers only";
  EXPECT_EQ(ZShadowResult::Receivers(caster)[0], uword(floor));
}

// A character that moves on its own keeps its rooms in its own record.
TEST_F(RoomLightShadowTest, ACharacterThatIsItselfAMovingNodeCastsFromItsOwnRooms) {
  walker = Character("walker", {40, 10, 0}, hall);
  walker->SetDynamic(true);
  ASSERT_NE(walker->GetRoomList(), nullptr);
  walker->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
  // The shared entry now names the walker instead of the hero, so the walker is the only skinned
  // caster in the frame.
  heroEntry.node = walker;
  Aim({0, -1, 0});
  collision->answer = {Floor("floor", {0, -1, 0}, hall)->GetOwner()};
  ZShadowResult result = Build();
  ASSERT_EQ(result.GetLightCount(), 1);
  EXPECT_EQ(ZShadowResult::FirstCaster(result.FirstLight())[0], uword(walker));
  ASSERT_EQ(collision->queries.size(), 1u);
  EXPECT_EQ(collision->queries[0].room, hall);
  EXPECT_FALSE(log.Contains("empty room list"));
}

// A light that does not shine downward would need a box without end: it casts nothing, as a light
// that casts no shadows.
TEST_F(RoomLightShadowTest, ALightNotShiningDownOrCastingNoShadowsCastsNothing) {
  // A level direction has a downward part of 0, which the depth calculation would divide by.
  Aim({1, 0, 0});
  EXPECT_EQ(Build().GetLightCount(), 0);
  Aim({0, -1, 0});
  // The lamp now shines straight down, so only the cleared flag can stop it. The second argument
  // of ModifyFlags holds the flags to clear.
  lamp->ModifyFlags(0, ZShadowList::CastsShadow);
  EXPECT_EQ(Build().GetLightCount(), 0);
  // Both cases have to be turned away before the collision object is asked for any box.
  EXPECT_TRUE(collision->queries.empty());
}

// The per-frame refresh of the lights in use -----------------------------------------------------

class LightListRefreshTest : public ShadowPassSceneTest {
 protected:
  // Unlike Place, this adds nothing to lists->nodes, so the lights do not show up among the nodes
  // they light. The cast needs a class name that makes a ZLIGHT.
  ZLIGHT* InUse(const char* name, const char* className) {
    ZGEOM* geom = Add(name, className);
    drawBase->AcquireLight(geom->GetNode());
    return static_cast<ZLIGHT*>(geom);
  }
};

TEST_F(LightListRefreshTest, MarkedLightsAreRefreshedAndDirtyOnesGatheredAgain) {
  ZLIGHT* environment = InUse("environment", "ZENVIRONMENT");
  environment->SetChanged(true);
  environment->GetNode()->ModifyFlags(ZBaseGeom::LightListDirty, 0);
  ZLIGHT* marked = InUse("marked", "ZOMNILIGHT");
  marked->SetChanged(true);
  ZBaseGeom* lit = Add("lit")->GetNode();
  lists->nodes = {lit};
  ZLIGHT* dirty = InUse("dirty", "ZOMNILIGHT");
  dirty->GetNode()->ModifyFlags(ZBaseGeom::LightListDirty, 0);
  dirty->SetChanged(true);
  ZLIGHT* quiet = InUse("quiet", "ZOMNILIGHT");

  drawBase->UpdateLightList();
  EXPECT_FALSE(environment->IsChanged());
  EXPECT_TRUE(environment->GetNode()->Has(ZBaseGeom::LightListDirty)) << "environments are only refreshed";
  EXPECT_FALSE(marked->IsChanged());
  EXPECT_TRUE(lit->Has(ZBaseGeom::LightChanged)) << "what the marked light lights is lit again";
  EXPECT_FALSE(dirty->IsChanged());
  EXPECT_FALSE(dirty->GetNode()->Has(ZBaseGeom::LightListDirty));
  // No light list handle was set on this light, so the logged error is the evidence that gathering
  // was attempted for it.
  EXPECT_TRUE(log.Contains("ERROR! Trying to update lightlist for a light that doesn't have one!"))
      << "the dirty light gathered its nodes again";
  EXPECT_FALSE(quiet->IsChanged());
}

// Where the Direct3D draw base casts a shadow from ---------------------------------------------------

class DrawD3DShadowLightTest : public DrawBaseTest {
 protected:
  ZBaseGeom* LightOf(u8 kind, float range, const ZVec3& at) {
    ZLightRecord record = PointLightRecord(range);
    record.kind = kind;
    ZGEOM* geom = Add("lamp");
    geom->SetPos(at);
    geom->GetNode()->SetPrimitive(AddLightRecord(record));
    return geom->GetNode();
  }
};

TEST_F(DrawD3DShadowLightTest, PointLightsFadeToTheirRangeAndDirectionalOnesCastAtFullStrength) {
  ZShadowLight out{};
  ZBaseGeom* point = LightOf(LIGHTKIND_POINT, 100.0f, {0, 100, 0});
  // The target is 60 units below the light, so the fade is 1 - 60 / 100 = 0.4. At 100 units it
  // reaches 0 and still counts as a hit, while 120 units is refused.
  ASSERT_TRUE(ZDrawD3D::ShadowLightOf(point, {0, 40, 0}, &out));
  EXPECT_EQ(out.position, (ZVec3{0, 100, 0}));
  EXPECT_FLOAT_EQ(out.range, 100.0f);
  EXPECT_FLOAT_EQ(out.fade, 0.4f);
  EXPECT_TRUE(ZDrawD3D::ShadowLightOf(point, {0, 0, 0}, &out)) << "at its range: fade 0";
  EXPECT_FLOAT_EQ(out.fade, 0.0f);
  EXPECT_FALSE(ZDrawD3D::ShadowLightOf(point, {0, -20, 0}, &out)) << "beyond its range";

  // The record's range of 1 is ignored for this kind: the second target is more than 10000 units
  // away and still gets full strength. The light's own position plays no part either, as the
  // shadow starts DirectionalDistance back from the target along the light's first row.
  ZBaseGeom* sun = LightOf(3, 1.0f, {0, 100, 0});
  ZMat3 mat;
  ZVec3 pos;
  sun->GetWorldMatPos(&mat, &pos);
  for (const ZVec3& target : {ZVec3{0, 0, 0}, ZVec3{5000, 0, 9000}}) {
    ASSERT_TRUE(ZDrawD3D::ShadowLightOf(sun, target, &out));
    EXPECT_FLOAT_EQ(out.fade, 1.0f);
    EXPECT_FLOAT_EQ(out.range, ZDrawD3D::DirectionalRange);
    EXPECT_EQ(out.position, target - mat.r[0] * ZDrawD3D::DirectionalDistance);
  }
}

TEST_F(DrawD3DShadowLightTest, AnUnknownLightKindRaisesTheFatalHookAndCastsNothing) {
  // Count mode records the failed check and lets the call return, so its result can be tested as
  // well.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  ZShadowLight out{};
  ZBaseGeom* lamp = LightOf(4, 100.0f, {0, 10, 0});
  EXPECT_FALSE(ZDrawD3D::ShadowLightOf(lamp, {0, 0, 0}, &out));
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"a light kind with a record size"});
  EXPECT_TRUE(log.Contains("ERROR: Light record " + std::to_string(lamp->GetPrimitive()) +
                           " has kind 4, which no light has"));
}

// A light without range would divide by it: a point or cone light of range 0 or less casts nothing.
TEST_F(DrawD3DShadowLightTest, ALightWithoutRangeCastsNothing) {
  // One target is at the light itself and one is 10 units below. With a range of -50 the plain
  // fade formula would give 1 + 10 / 50 = 1.2 for the lower one, so a test on the fade alone would
  // let it through.
  ZShadowLight out{};
  for (u8 kind : {u8(LIGHTKIND_POINT), u8(LIGHTKIND_SPOT)})
    for (float range : {0.0f, -50.0f})
      for (const ZVec3& target : {ZVec3{0, 10, 0}, ZVec3{0, 0, 0}})
        EXPECT_FALSE(ZDrawD3D::ShadowLightOf(LightOf(kind, range, {0, 10, 0}), target, &out))
            << "kind " << int(kind) << " range " << range << " target y " << target.y;
}

// The values fit (1 - light) * fade * 127.5 per channel, cut to a whole number. For 0.2 that is
// 0.8 * 127.5 = 102, or 0x66; for 0.5 it is 63.75, which becomes 0x3F. Alpha stays 0xFF.
TEST(DrawD3DShadowColour, DarkerWhereTheCasterIsLitLessAndScaledByTheFade) {
  EXPECT_EQ(ZDrawD3D::ShadowColour({0.2f, 0.5f, 1.0f}, 1.0f), 0xFF663F00u);
  EXPECT_EQ(ZDrawD3D::ShadowColour({0.0f, 0.0f, 0.0f}, 0.5f), 0xFF3F3F3Fu);
  EXPECT_EQ(ZDrawD3D::ShadowColour({0.0f, 0.0f, 0.0f}, 0.0f), 0xFF000000u);
}

}  // namespace
