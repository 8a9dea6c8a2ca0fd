// The cloth scene object in a running scene: its properties and block, its set-up, its drawn frames
// (the clock driven by the test) with their upload into the slot's primitive, its collision partners,
// its saved record, and the noise of its turning wind.
#include "engine/geomsbase/zcloth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/drawing/zcollisionbase.h"
#include "engine/geomsbase/zclothnoise.h"
#include "engine/zstdlib/zrand.h"
#include "engine/zstdlib/zvec3.h"
#include "tests/common/lwtest.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/clothblockwriter.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

// A 4 x 4 grid gives 16 vertices. Vertex v lies in column v % 4 and row v / 4, ten units apart
// with rows going down, so 0 to 3 are the top row and vertex 6 lies at (20, -10, 0).
constexpr u32 GridSide = 4;
constexpr u32 Vertices = GridSide * GridSide;

// What a cloth's property block says.
struct ClothProperties {
  s32 slots = 1;
  s32 iterations = 4;
  s32 windMode = 0;
  ZVec3 wind = {};
  s32 collisionMode = 0;
  std::vector<u32> pinBoxes, attachBoxes, collisionNodes;
  u32 attachTarget = 0;
  float stiffness = 1.0f;
  bool gravityAndDamping = false;  // else the defaults
  u32 block = 0;
};

// A scene whose primitive buffer holds a 4 x 4 mesh record (the slots' primitive) and two cloth
// blocks of that grid: one with one slot, one with two.
class ClothObjectTest : public PrimTest {
 protected:
  ClothObjectTest() {
    std::vector<ZVec3> grid;
    for (u32 v = 0; v < Vertices; ++v)
      grid.push_back({float(v % GridSide) * 10.0f, -float(v / GridSide) * 10.0f, 0.0f});
    std::vector<u16> strip;
    for (u16 v = 0; v < Vertices; ++v) strip.push_back(v);
    PrimBufferWriter writer;
    // The mesh goes into the buffer first because the blocks written next store its offset as
    // their slots' primitive.
    mesh = writer.Mesh(grid, {strip});
    for (u32 slots : {1u, 2u}) {
      ClothBlockWriter block(GridSide, slots);
      block.primitive = mesh;
      const std::vector<u8> bytes = block.Write();
      (slots == 1 ? oneSlot : twoSlots) = writer.Bytes(bytes.data(), u32(bytes.size()));
    }
    writer.Install(renderer, 0x10000);
    // The clock starts at 10240 ticks, ten seconds at the 1024 ticks that Advance counts to a
    // second, with the previous frame 34 ticks earlier.
    system->SetEngineTime(now);
    system->SetPreviousEngineTime(now - 34);
  }

  // Adds the cloth and reads its properties before PreInit, which needs them to find the mesh
  // block. Passing false leaves the set-up out for a cloth that is to be loaded, where PostLoad
  // takes its place.
  ZCloth* Cloth(const char* name, const ClothProperties& p, ZGEOM* parent = nullptr, bool preInit = true) {
    auto* cloth = static_cast<ZCloth*>(Add(name, "ZCloth", parent));
    ReadInto(cloth, p);
    if (preInit) cloth->PreInit();
    return cloth;
  }
  // Writes the entries in the order in which ReadProperties takes them. Without gravity and
  // damping the block offset follows the stiffness directly, a long where a float could stand, and
  // the reader has to tell the two apart.
  static void ReadInto(ZCloth* cloth, const ClothProperties& p) {
    Properties block;
    block.WriteLong(p.slots);
    block.WriteLong(p.iterations);
    block.WriteLong(p.windMode);
    block.WriteFloatArray(&p.wind.x, 3);
    block.WriteLong(p.collisionMode);
    for (const std::vector<u32>* refs : {&p.pinBoxes, &p.attachBoxes}) RefTable(&block, *refs);
    block.WriteGeomRef(p.attachTarget);
    RefTable(&block, p.collisionNodes);
    block.WriteFloat(p.stiffness);
    if (p.gravityAndDamping) {
      block.WriteFloat(1000.0f);
      block.WriteFloat(0.5f);
    }
    block.WriteLong(s32(p.block));
    block.WriteGroup();
    DBLK read = block.Read();
    cloth->ReadProperties(&read);
  }
  static void RefTable(Properties* block, const std::vector<u32>& refs) {
    block->WritePayload(DBLK_GEOMREFTAB, refs.data(), u32(refs.size() * 4));
  }
  // A geom whose node box is the given one.
  ZGEOM* Box(const char* name, const ZVec3& centre, const ZVec3& half, ZGEOM* parent = nullptr) {
    ZGEOM* box = Add(name, "RecordingGeom", parent);
    box->GetNode()->SetBox(centre, half);
    return box;
  }
  // A pin box around the grid's top row.
  ClothProperties Pinned() {
    // The box reaches from -5 to 35 in x and from -2 to 2 in y, so it takes in the four vertices
    // at y 0 and misses the next row at y -10. Each call adds another box to the scene.
    ClothProperties p;
    p.block = oneSlot;
    p.pinBoxes = {Ref(Box("pins", {15, 0, 0}, {20, 2, 2}))};
    return p;
  }
  // One drawn frame of the given length.
  void Frame(ZCloth* cloth, float seconds) {
    // The clock moves before the update, so the cloth sees the new frame's length; a test with
    // several cloths in one frame calls Advance once and updates them itself.
    Advance(seconds);
    cloth->UpdateCustom();
  }
  // The old time has to be stored as the previous one before now moves on. Times are whole ticks
  // of 1/1024 second, so 0.1 becomes 102 ticks (102.4 rounded), while the frame duration keeps the
  // seconds as given.
  void Advance(float seconds) {
    system->SetPreviousEngineTime(now);
    now += ZTime(std::lround(seconds * 1024.0f));
    system->SetEngineTime(now);
    system->SetFrameDuration(seconds);
  }
  std::vector<ZVec3> Uploaded() {
    std::vector<ZVec3> positions(Vertices);
    prims->GetVertexData(mesh, PRIMCOMP_POSITION, positions.data(), Vertices);
    return positions;
  }

  LogCapture log;
  u32 mesh = 0, oneSlot = 0, twoSlots = 0;
  ZTime now = 10240;
};

// Properties and set-up ------------------------------------------------------------------------------

TEST_F(ClothObjectTest, CountsBelowOneBecomeOneAndMissingEntriesTakeTheDefaults) {
  ClothProperties p;
  p.slots = 0;
  p.iterations = 0;
  p.block = oneSlot;
  ZCloth* cloth = Cloth("flag", p);
  EXPECT_EQ(cloth->GetSlotCount(), 1u);
  EXPECT_EQ(cloth->GetSim().params.iterations, 1u);
  EXPECT_FLOAT_EQ(cloth->GetSim().params.gravity, 1500.0f);
  EXPECT_FLOAT_EQ(cloth->GetSim().params.damping, 0.01f);
  EXPECT_EQ(cloth->GetNode()->GetPrimitive(), mesh) << "the slots' primitive draws the cloth";
  // A count of -1 taken as unsigned would be huge and pass for a number above zero, so the limit
  // has to be applied to the signed value.
  p.slots = -1;
  p.iterations = -5;
  ZCloth* damaged = Cloth("damaged", p);
  EXPECT_EQ(damaged->GetSlotCount(), 1u);
  EXPECT_EQ(damaged->GetSim().params.iterations, 1u);
  p.gravityAndDamping = true;
  ZCloth* heavy = Cloth("heavy", p);
  EXPECT_FLOAT_EQ(heavy->GetSim().params.gravity, 1000.0f);
  EXPECT_FLOAT_EQ(heavy->GetSim().params.damping, 0.5f);
}

TEST_F(ClothObjectTest, BoundsAreWidenedToHangAndSwing) {
  ZCloth* cloth = Cloth("flag", Pinned());
  ASSERT_TRUE(cloth->GetBounds());
  // The grid spans 30 x 30 in x and y: half sizes 15, 15, 0 become 15, 60, 15.
  EXPECT_EQ(cloth->GetNode()->GetBoundSize(), (ZVec3{15, 60, 15}));
  // The extent is the length of the half sizes plus 1: the root of 15 * 15 + 60 * 60 + 15 * 15 is
  // 15 times the root of 18, about 63.64, which gives about 64.64.
  EXPECT_NEAR(cloth->GetNode()->GetExtent(), 15.0f * std::sqrt(18.0f) + 1.0f, 1e-4f);
}

TEST_F(ClothObjectTest, TheSetUpPinsTheBoxedVerticesAndOffsetsTheRestShapeSlightly) {
  ZCloth* cloth = Cloth("flag", Pinned());
  const ZClothSim& sim = cloth->GetSim();
  for (u32 v = 0; v < Vertices; ++v) {
    // An inverse mass of 0 makes a vertex immovable, as no force can speed it up.
    EXPECT_EQ(sim.inverseMass[v], v < GridSide ? 0.0f : 1.0f) << v;
    const ZVec3 grid = {float(v % GridSide) * 10.0f, -float(v / GridSide) * 10.0f, 0.0f};
    EXPECT_NEAR(Vec3Distance(sim.rest[v], grid), 0.1f, 1e-5f) << v;
  }
  EXPECT_EQ(cloth->HeldSlot(), -1);
  EXPECT_FLOAT_EQ(sim.lastStep, -1.0f);
}

TEST_F(ClothObjectTest, ClothsOfOneBlockWithOtherSlotCountsUseTheFirstCount) {
  ClothProperties p;
  p.block = twoSlots;
  p.slots = 2;
  Cloth("first", p);
  p.slots = 5;  // its buffers would lie elsewhere
  ZCloth* second = Cloth("second", p);
  EXPECT_TRUE(log.Contains("WARNING: ZCloth second: mesh block at")) << log.text();
  EXPECT_EQ(second->GetSlotCount(), 2u);
  EXPECT_TRUE(second->GetMesh().IsOpen());
}

TEST_F(ClothObjectTest, AClothOnADamagedBlockIsNeverSimulated) {
  ClothProperties p;
  // 0xFFF0 is 65520, just 16 bytes short of the 0x10000 passed to Install. Two frames follow
  // because a sound cloth would claim its slot in the first.
  p.block = 0xFFF0;  // its arrays would reach past the buffer
  ZCloth* cloth = Cloth("flag", p);
  EXPECT_TRUE(log.Contains("ERROR: ZCloth mesh block at 65520")) << log.text();
  Frame(cloth, 0.1f);
  Frame(cloth, 0.1f);
  EXPECT_EQ(cloth->HeldSlot(), -1);
}

// Frames -----------------------------------------------------------------------------------------------

TEST_F(ClothObjectTest, AClothPinnedAlongItsTopRowHangsBelowItAndReachesItsPrimitive) {
  ZCloth* cloth = Cloth("flag", Pinned());
  const std::vector<ZVec3> stored = Uploaded();
  // The flag is cleared first, so finding it set after the frame proves that the frame set it.
  cloth->GetNode()->ModifyFlags(0, ZBaseGeom::LightChanged);
  Frame(cloth, 0.1f);
  EXPECT_EQ(cloth->HeldSlot(), 0);
  EXPECT_EQ(cloth->GetMesh().GetSlot(0).owner, Ref(cloth));
  EXPECT_TRUE(cloth->GetNode()->Has(ZBaseGeom::LightChanged));
  EXPECT_EQ(Uploaded(), stored) << "the claiming frame only warms up";
  for (int frame = 0; frame < 10; ++frame) Frame(cloth, 0.1f);  // 60 steps
  const std::vector<ZVec3> hung = Uploaded();
  for (u32 v = 0; v < GridSide; ++v) EXPECT_EQ(hung[v], cloth->GetSim().rest[v]) << "pins stay";
  // The bottom row rests near y -30. It may settle a little lower, but reaching twice that depth
  // would mean that the cloth stretches instead of hanging.
  for (u32 v = Vertices - GridSide; v < Vertices; ++v) {
    EXPECT_LT(hung[v].y, -29.0f) << v;
    EXPECT_GT(hung[v].y, -60.0f) << v;
  }
}

TEST_F(ClothObjectTest, APausedSceneLeavesTheClothAlone) {
  ZCloth* cloth = Cloth("flag", Pinned());
  database->SetPausedNow(true);
  Frame(cloth, 0.1f);
  EXPECT_EQ(cloth->HeldSlot(), -1);
  database->SetPausedNow(false);
  Frame(cloth, 0.1f);
  EXPECT_EQ(cloth->HeldSlot(), 0);
}

TEST_F(ClothObjectTest, ADeletedClothGivesItsSlotBack) {
  ZCloth* first = Cloth("first", Pinned());
  ZCloth* second = Cloth("second", Pinned());
  // Both cloths update in one frame and the order decides: first takes the block's single slot.
  // The deletion alone has to free it, since the clock does not move before second tries again.
  Advance(0.1f);
  first->UpdateCustom();
  second->UpdateCustom();
  EXPECT_EQ(second->HeldSlot(), -1) << "one slot, taken";
  delete first;
  second->UpdateCustom();
  EXPECT_EQ(second->HeldSlot(), 0);
}

TEST_F(ClothObjectTest, AMoveOfTwentyUnitsBlowsTheWindOfTheMotion) {
  ClothProperties p = Pinned();
  // The wind property stays zero, so what GetWind returns comes from the motion alone: a move of
  // 20 along z within 0.1 seconds gives 0.125 along z.
  p.windMode = ZClothSim::WindMotion;
  ZCloth* cloth = Cloth("flag", p);
  Frame(cloth, 0.1f);  // claims
  Frame(cloth, 0.1f);  // the first centre: no move
  EXPECT_EQ(cloth->GetWind(), (ZVec3{0, 0, 0}));
  cloth->SetPos({0, 0, 20});
  Frame(cloth, 0.1f);
  EXPECT_NEAR(cloth->GetWind().z, 0.125f, 1e-6f);
}

TEST_F(ClothObjectTest, CollisionBoxesComeFromTheListAndTheClothColiGroupInTheClothsFrame) {
  ZGROUP* holder = AddGroup("holder");
  holder->SetPos({100, 0, 0});
  // The group is found by its name beside the cloth, under the same parent, so holder has to be
  // the parent of both.
  ZGROUP* group = AddGroup("ClothColi1", holder);
  Box("shelf", {}, {40, 1, 40}, group)->SetPos({0, 10, 0});
  Box("ledge", {}, {5, 1, 5}, group);
  ZGEOM* listed = Box("listed", {}, {7, 1, 7});
  listed->SetPos({100, -50, 0});
  ClothProperties p = Pinned();
  p.collisionNodes = {Ref(listed)};
  ZCloth* cloth = Cloth("flag", p, holder);
  EXPECT_EQ(cloth->GetCollisionGroup(), Ref(group));
  EXPECT_EQ(cloth->GetBoxCount(), 3u);
  Frame(cloth, 0.1f);
  const std::vector<ZClothBox>& boxes = cloth->GetBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  // The listed node lies at (100, -50, 0) in the scene and the cloth's parent at (100, 0, 0),
  // which leaves (0, -50, 0) in the cloth's frame. The group's boxes follow in the order they were
  // added, so entry 1 is shelf.
  EXPECT_EQ(boxes[0].pos, (ZVec3{0, -50, 0})) << "the listed node first";
  EXPECT_EQ(boxes[0].half.x, 7.0f);
  EXPECT_EQ(boxes[1].pos, (ZVec3{0, 10, 0}));
  EXPECT_EQ(boxes[1].half.z, 40.0f);
}

TEST_F(ClothObjectTest, ThePlayersParentStandsInTheClothAsACapsuleWhileNear) {
  ZGROUP* squad = AddGroup("squad");
  ZGEOM* soldier = Add("soldier", "RecordingGeom", squad);
  database->GetSceneCom()->SetIntTyped("VanguardGround", s32(Ref(soldier)), COMTYPE_GEOMREF);
  ClothProperties p = Pinned();
  p.collisionMode = ZCloth::CollidePlayer;
  ZCloth* cloth = Cloth("flag", p);
  cloth->GetBounds();
  EXPECT_EQ(cloth->GetPlayer(), Ref(squad));
  squad->SetPos({15, -40, 5});
  Frame(cloth, 0.1f);
  Frame(cloth, 0.1f);
  ASSERT_EQ(cloth->GetCapsules().size(), 1u);
  EXPECT_EQ(cloth->GetCapsules()[0].base, (ZVec3{15, -40, 5}));
  EXPECT_EQ(cloth->GetCapsules()[0].up, (ZVec3{0, 1, 0}));
  for (const ZVec3& v : cloth->GetSim().current) {
    // The capsule's axis runs from 35 to 150 units above the squad's origin.
    const ZVec3 axis = {15.0f, std::clamp(v.y, -5.0f, 110.0f), 5.0f};
    // With the squad at y -40 the axis spans -5 to 110. Clamping the vertex's height to that span
    // gives the nearest point on the axis, from which the vertex must keep the radius of 30, less
    // a small rounding allowance.
    EXPECT_GE(Vec3Distance(v, axis), 30.0f - 1e-3f) << v.x << " " << v.y << " " << v.z;
  }
  // The extent is about 64.6, so the limit lies near 94.6 and a shift of 200 is well past it.
  squad->SetPos({15 + 200, -40, 5});  // beyond the bound radius + 30
  Frame(cloth, 0.1f);
  EXPECT_TRUE(cloth->GetCapsules().empty());
}

// A collision object that answers every box query with the geoms it is given.
class NearbyGeoms : public ZCollisionBase {
 public:
  // Ignores the box and hands out its list as it stands, so weeding out unsuitable or distant
  // geoms is left to the cloth. Geoms beyond the end of the caller's array are dropped, and the
  // result counts those written.
  int CollectGeomsInBox(ZGEOM** out, ZGEOM** end, int kind, const ZMat3&, const ZVec3& centre, const ZVec3&,
                        u32, bool, bool, bool) override {
    asked.push_back(centre);
    askedKind = kind;
    int count = 0;
    for (ZGEOM* geom : geoms) {
      if (out + count < end) out[count++] = geom;
    }
    return count;
  }
  std::vector<ZGEOM*> geoms;
  std::vector<ZVec3> asked;
  int askedKind = -1;
};

TEST_F(ClothObjectTest, NearbyStandardObjectsOtherThanTheClothStandInItAsCapsules) {
  auto* nearby = new NearbyGeoms();
  renderer->SetCollisionObject(nearby);
  ClothProperties p = Pinned();
  p.collisionMode = ZCloth::CollideNearby;
  ZCloth* cloth = Cloth("flag", p);
  cloth->GetBounds();
  ZGEOM* near = Add("near");
  near->SetPos({10, -30, 0});
  ZGEOM* far = Add("far");
  far->SetPos({500, 0, 0});
  // One geom for each case: the cloth itself, an object close by, a group, which is no standard
  // object, and an object 500 away. Just the second may become a capsule.
  nearby->geoms = {cloth, near, AddGroup("group"), far};
  Frame(cloth, 0.1f);  // claims: no collision in the warm-up
  EXPECT_TRUE(nearby->asked.empty());
  Frame(cloth, 0.1f);
  ASSERT_EQ(nearby->asked.size(), 1u);
  EXPECT_EQ(nearby->askedKind, 0) << "standard objects' collision kind";
  ASSERT_EQ(cloth->GetCapsules().size(), 1u);
  EXPECT_EQ(cloth->GetCapsules()[0].base, (ZVec3{10, -30, 0}));
}

// Saving -------------------------------------------------------------------------------------------------

class ClothSaveTest : public ClothObjectTest {
 protected:
  // A cloth with a player, a collision group of two boxes, one listed box, and its top row attached.
  ZCloth* Saved() {
    // The collision group has to stand under holder before the cloth is set up. The properties and
    // both groups stay in the fixture because Restored and the tests use them afterwards.
    ZGROUP* holder = AddGroup("holder");
    group = AddGroup("ClothColi2", holder);
    Box("one", {}, {5, 1, 5}, group);
    Box("two", {}, {5, 1, 5}, group);
    squad = AddGroup("squad");
    database->GetSceneCom()->SetIntTyped("VanguardGround", s32(Ref(Add("soldier", "RecordingGeom", squad))),
                                         COMTYPE_GEOMREF);
    p = Pinned();
    p.attachBoxes = {Ref(Box("attach", {15, 0, 0}, {20, 2, 2}))};
    p.collisionNodes = {Ref(Box("listed", {}, {5, 1, 5}))};
    ZCloth* cloth = Cloth("flag", p, holder);
    return cloth;
  }
  static std::vector<u8> SaveOf(ZCloth* cloth) { return SavedRecord(cloth, SAVEBUFFER_EVENTSDATA); }
  // A cloth of the same properties loaded from the bytes; its set-up done when the load held.
  ZCloth* Restored(const std::vector<u8>& bytes, bool* loaded) {
    // The copy gets the same properties and the same parent, so it finds the same collision group
    // as the saved cloth.
    ZCloth* copy = Cloth("copy", p, group->GetParent(), false);
    *loaded = LoadRecord(copy, bytes, SAVEBUFFER_EVENTSDATA);
    if (*loaded) copy->PostLoad();
    return copy;
  }
  // Where the fields after the geom's own lie: the attached count is the fourth word of them.
  size_t ClothFieldsAt(const std::vector<u8>& bytes, u32 attached) const {
    // Counted from the end: five words of four bytes and then two bytes for each attached vertex,
    // so with four attached the fields start 28 bytes before the end.
    return bytes.size() - 5 * 4 - 2 * size_t(attached);
  }

  ClothProperties p;
  ZGROUP* group = nullptr;
  ZGROUP* squad = nullptr;
};

TEST_F(ClothSaveTest, ASavedClothLoadsAndSavesTheSameBytes) {
  ZCloth* cloth = Saved();
  ASSERT_EQ(cloth->GetAttached().size(), GridSide);
  EXPECT_EQ(cloth->GetBoxCount(), 3u);
  const std::vector<u8> saved = SaveOf(cloth);
  bool loaded = false;
  ZCloth* copy = Restored(saved, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(copy->GetAttached(), cloth->GetAttached());
  EXPECT_EQ(copy->GetPlayer(), Ref(squad));
  EXPECT_EQ(copy->GetCollisionGroup(), Ref(group));
  EXPECT_EQ(copy->HeldSlot(), -1) << "it claims a slot and warms up when next drawn";
  EXPECT_EQ(SaveOf(copy), saved);
}

TEST_F(ClothSaveTest, MoreAttachedVerticesThanTheMeshHasFailTheLoad) {
  std::vector<u8> saved = SaveOf(Saved());
  const size_t at = ClothFieldsAt(saved, GridSide) + 12;
  const u32 tooMany = Vertices + 1;
  std::memcpy(&saved[at], &tooMany, 4);
  // The record grows by 2 * (17 - 4) = 26 bytes to fit the false count, so the load has to fail on
  // the count itself and not for want of data.
  saved.resize(saved.size() + 2 * (Vertices + 1 - GridSide), 0);
  bool loaded = true;
  Restored(saved, &loaded);
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(log.Contains("ERROR: ZCloth copy: saved with 17 attached vertices")) << log.text();
}

TEST_F(ClothSaveTest, BoxRecordsFollowTheBoxesThereAreNotTheSavedCount) {
  std::vector<u8> saved = SaveOf(Saved());
  // Offset 16 is the fifth word, the number of boxes. Set to 0 it must be ignored: the copy counts
  // the boxes its own nodes give, three.
  const size_t at = ClothFieldsAt(saved, GridSide) + 16;
  std::memset(&saved[at], 0, 4);
  bool loaded = false;
  ZCloth* copy = Restored(saved, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(copy->GetBoxCount(), 3u);
  Frame(copy, 0.1f);
  Frame(copy, 0.1f);
  EXPECT_EQ(copy->GetBoxes().size(), 3u);
}

// Wind -------------------------------------------------------------------------------------------------

// The tables drawn from seeded generators.
void SeededNoise() {
  // Both random sources are reset before the tables are filled, so a second call gives the same
  // tables; leaving one out could let its earlier draws show in the noise.
  SysInterface->SeedRandom(5, __FILE__, __LINE__);
  CSrand(7);
  ClothNoiseInit();
}

TEST_F(ClothObjectTest, TheNoiseIsZeroOnTheLatticeAndTheSameForTheSameDraws) {
  SeededNoise();
  for (const ZVec3& p : {ZVec3{0, 0, 0}, ZVec3{3, -2, 17}, ZVec3{-4095, 255, 256}})
    EXPECT_EQ(ClothNoise(p), 0.0f) << p.x << " " << p.y << " " << p.z;
  const ZVec3 between = {0.3f, 0.6f, 0.2f};
  const float value = ClothNoise(between);
  EXPECT_NE(value, 0.0f);
  EXPECT_NEAR(ClothNoise(between + ZVec3{1e-3f, 0, 0}), value, 1e-2f) << "smooth";
  EXPECT_EQ(ClothNoise({NAN, INFINITY, 1e30f}), 0.0f) << "read as lattice points";
  SeededNoise();
  EXPECT_EQ(ClothNoise(between), value);
}

TEST_F(ClothObjectTest, TheTurnedWindKeepsItsHorizontalStrengthAndItsOwnVerticalPart) {
  SeededNoise();
  for (const ZVec3& at : {ZVec3{0, 0, 0}, ZVec3{1234, 50, -777}, ZVec3{40000, 0, 9000}}) {
    const ZVec3 w = ZCloth::NoiseTurnedWind({3, 2, 4}, at);
    // The wind (3, 2, 4) is 5 strong in the horizontal plane, the root of 9 + 16. Turning keeps
    // that strength, and both parts come out at a quarter: 1.25 across and 0.5 upwards, at each of
    // the three places.
    EXPECT_NEAR(std::hypot(w.x, w.z), 0.25f * 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(w.y, 0.5f);
  }
}

}  // namespace
