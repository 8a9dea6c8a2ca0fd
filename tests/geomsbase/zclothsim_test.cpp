// The cloth mesh block reader and the cloth simulation, on blocks written in the test.
#include "engine/geomsbase/zclothsim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/geomsbase/zclothmesh.h"
#include "engine/geomsbase/zclothslot.h"
#include "tests/common/lwtest.h"
#include "tests/geomsbase/clothblockwriter.h"

namespace {

constexpr u32 BlockAt = 16;  // offset 0 names nothing

class ClothTest : public ::testing::Test {
 protected:
  // The block at BlockAt of a buffer that holds it and nothing after it.
  ZPrimBufferView Install(const std::vector<u8>& block) {
    // Sixteen zero bytes, then the block, and the view's length is the sum of the two. The block's
    // end is therefore the view's end, and a count that is too large runs outside the view at
    // once. The bytes belong to the fixture, so they outlive the call, but the next Install
    // replaces them.
    buffer.assign(BlockAt, 0);
    buffer.insert(buffer.end(), block.begin(), block.end());
    return ZPrimBufferView(buffer.data(), u32(buffer.size()));
  }
  // The offset counts from the start of the block, not of the buffer, so the offsets in the damage
  // cases read like the block's own layout. Install must have run before, and at + 4 must not pass
  // the block's end.
  void Put32(size_t at, u32 value) { std::memcpy(&buffer[BlockAt + at], &value, 4); }

  CoreEnvironment core;
  LogCapture log;
  std::vector<u8> buffer;
  ZClothMesh mesh;
  ZVec3 down = {0, -1, 0};
  std::vector<ZClothBox> noBoxes;
};

// The block reader -----------------------------------------------------------------------------------

TEST_F(ClothTest, AGridBlockReadsBackItsCountsRestShapeAndSlots) {
  // The writer lays out 4 x 4 vertices, 10 units apart, for two slots. That gives 4 * 3 * 2 = 24
  // constraints between neighbours and 3 * 3 * 2 = 18 triangles. Vertex 5 is row 1, column 1,
  // hence its rest place at (10, -10, 0).
  ClothBlockWriter writer(4, 2);
  writer.primitive = 77;
  ASSERT_TRUE(mesh.Open(Install(writer.Write()), BlockAt, 2));
  EXPECT_EQ(mesh.VertexCount(), 16u);
  EXPECT_EQ(mesh.ConstraintCount(), 24u);
  EXPECT_EQ(mesh.TriangleCount(), 18u);
  EXPECT_EQ(mesh.Rest(5), (ZVec3{10, -10, 0}));
  EXPECT_EQ(mesh.GetSlot(1).primitive, 77u);
  // Vertex 15 is the last one, so this write touches the end of slot 1's range, and a wrong stride
  // between slots would show up here.
  mesh.SetPosition(1, true, 15, {1, 2, 3});
  EXPECT_EQ(mesh.Position(1, true, 15), (ZVec3{1, 2, 3}));
  EXPECT_EQ(mesh.Position(0, true, 15), (ZVec3{0, 0, 0})) << "slots have buffers of their own";
}

// One fault put into an otherwise good block. In constraint_vertex, for example, the value 9 goes
// into the first constraint, while a 3 x 3 block has vertices 0 to 8. In triangle_vertex,
// 0x00090000 is the pair of 16-bit indices 0 and 9.
struct DamageCase {
  const char* what;
  size_t at;  // byte of the block to overwrite (with a 32-bit value)
  u32 value;
  u32 slots;  // the cloth's slot count
};

class ClothBlockDamageTest : public ClothTest, public ::testing::WithParamInterface<DamageCase> {};

// A refusal has three parts: Open returns false, the mesh stays closed, and the log gives the
// block's offset, which is BlockAt.
TEST_P(ClothBlockDamageTest, ADamagedBlockIsRefusedWithAnError) {
  const DamageCase& c = GetParam();
  ClothBlockWriter writer(3, 1);
  Install(writer.Write());
  // An offset of size_t(-1) leaves the bytes as written. The fault is then the slot count passed
  // to Open: two slots asked of a block that stores one.
  if (c.at != size_t(-1)) Put32(c.at, c.value);
  EXPECT_FALSE(mesh.Open(ZPrimBufferView(buffer.data(), u32(buffer.size())), BlockAt, c.slots));
  EXPECT_FALSE(mesh.IsOpen());
  EXPECT_TRUE(log.Contains("ERROR: ZCloth mesh block at 16")) << log.text();
}

// The 3 x 3 block: 1 batch, 9 vertices, 12 constraints, 8 triangles. Constraints start at
// 28 + 8 + 108 + 72 = 216, triangles at 216 + 192 = 408, the slot record at 408 + 48 = 456.
INSTANTIATE_TEST_SUITE_P(Cases, ClothBlockDamageTest,
                         ::testing::Values(DamageCase{"vertices_past_the_end", 12, 0x100000, 1},
                                           DamageCase{"constraints_past_the_end", 16, 0x7FFFFFFF, 1},
                                           DamageCase{"odd_weld_list", 20, 1, 1},
                                           DamageCase{"more_slots_than_stored", size_t(-1), 0, 2},
                                           DamageCase{"constraint_vertex", 216, 9, 1},
                                           DamageCase{"triangle_vertex", 408, 0x00090000, 1},
                                           DamageCase{"slot_buffer_outside", 456, 24, 1},
                                           DamageCase{"batch_too_long", 32, 19, 1}),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.what; });

// Steps -------------------------------------------------------------------------------------------------

struct StepCase {
  float frame;
  int steps;
};

class ClothStepsTest : public ::testing::TestWithParam<StepCase> {};

// Steps are 1/60 s long, so 0.06 s holds 3.6 of them and gives 3. In single precision 0.05 lies
// just below three steps and gives 2. A frame of 5 s is cut to the maximum, and the accumulator
// must still end below one step, so the surplus is not carried into later frames.
TEST_P(ClothStepsTest, FrameTimeRunsWholeStepsFromAnEmptyAccumulator) {
  float accumulator = 0.0f;
  EXPECT_EQ(ZClothSim::TakeSteps(&accumulator, GetParam().frame), GetParam().steps);
  EXPECT_LT(accumulator, ZClothSim::StepSeconds);
  EXPECT_GE(accumulator, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClothStepsTest,
                         ::testing::Values(StepCase{0.06f, 3}, StepCase{0.01f, 0}, StepCase{0.05f, 2},
                                           StepCase{0.0f, 0}, StepCase{5.0f, ZClothSim::MaxStepsPerFrame}));

TEST(ClothStepsCarry, TheRestOfAFrameCountsInTheNext) {
  float accumulator = 0.0f;
  EXPECT_EQ(ZClothSim::TakeSteps(&accumulator, 0.06f), 3);
  // Three steps of 0.06 s leave about 0.01 s over. With the next 0.01 s that makes 0.02 s, enough
  // for one step, although a frame of 0.01 s on its own gives none.
  EXPECT_EQ(ZClothSim::TakeSteps(&accumulator, 0.01f), 1);
}

// The move is divided by 15 and the result is held to length 1: 3 units give 0.2, 15 give 1, and
// 20 still give 1. A move of 120 units counts as a jump, which returns zero and sets the flag.
TEST(ClothMotion, AJumpResetsAndAMoveGivesAMotionTermOfLengthAtMostOne) {
  bool reset = false;
  EXPECT_EQ(ZClothSim::MotionTerm({120, 0, 0}, &reset), (ZVec3{0, 0, 0}));
  EXPECT_TRUE(reset);
  // The flag is still true from the jump, so the check after this call shows that an ordinary move
  // writes false and does not leave the old value standing.
  EXPECT_NEAR(ZClothSim::MotionTerm({0, 20, 0}, &reset).Length(), 1.0f, 1e-6f);
  EXPECT_FALSE(reset);
  EXPECT_NEAR(ZClothSim::MotionTerm({0, 0, 15}, &reset).z, 1.0f, 1e-6f);
  EXPECT_NEAR(ZClothSim::MotionTerm({3, 0, 0}, &reset).x, 0.2f, 1e-6f);
}

// Simulation --------------------------------------------------------------------------------------------

TEST_F(ClothTest, AFourByFourClothPinnedAlongItsTopRowHangsBelowThePins) {
  ASSERT_TRUE(mesh.Open(Install(ClothBlockWriter(4, 1).Write()), BlockAt, 1));
  ZClothSim sim;
  sim.Load(mesh);
  sim.params.iterations = 4;
  // Vertices 0 to 3 are the top row, at height 0. The pins are set before ComputeWeights and the
  // warm-up, so both already work with the pinned row.
  for (u32 v = 0; v < 4; ++v) sim.Pin(v);
  sim.ComputeWeights();
  sim.WarmUp(down, {}, noBoxes);
  for (int step = 0; step < 60; ++step)
    sim.Step(down, nullptr, {}, ZClothSim::VelocityStep, nullptr, noBoxes);
  for (u32 v = 0; v < 4; ++v) EXPECT_EQ(sim.current[v], sim.rest[v]) << "pins stay";
  for (u32 v = 4; v < 16; ++v) {
    EXPECT_TRUE(std::isfinite(sim.current[v].y));
    EXPECT_LT(sim.current[v].y, 0.0f) << v;
  }
  // The bottom row hangs below its rest place (gravity stretches it) and not far beyond.
  for (u32 v = 12; v < 16; ++v) {
    // The bottom row rests at -30. The upper bound leaves one unit of play around that, and the
    // lower one allows a stretch to twice the rest length.
    EXPECT_LT(sim.current[v].y, -29.0f);
    EXPECT_GT(sim.current[v].y, -60.0f);
  }
}

TEST_F(ClothTest, TheFirstStepAfterTheWarmUpDampsByTheSquare) {
  ZClothSim sim;
  sim.rest = sim.current = {{0, 0, 0}};
  sim.previous = {{-1, 0, 0}};
  sim.mass = sim.inverseMass = {1.0f};
  sim.params.gravity = 0.0f;
  sim.params.damping = 0.1f;
  sim.Integrate(down, nullptr, ZClothSim::StepSeconds);
  EXPECT_NEAR(sim.current[0].x, 0.9f, 1e-6f);
  const float before = sim.current[0].x - sim.previous[0].x;
  sim.Integrate(down, nullptr, ZClothSim::VelocityStep);
  EXPECT_NEAR(sim.current[0].x - sim.previous[0].x, before * 0.81f, 1e-6f);
}

// The two vertices have no direction between them, and dividing by their distance of 0 would give
// NaN. Such a pair must come through unchanged, since one NaN would spread to the neighbouring
// vertices through their constraints.
TEST_F(ClothTest, AConstraintWithoutLengthBetweenCoincidentVerticesIsSkipped) {
  ZClothSim sim;
  sim.current = {{1, 1, 1}, {1, 1, 1}};
  sim.constraints = {{0, 1, 0.5f, 0.0f, 0.0f}};
  sim.SatisfyConstraints();
  EXPECT_EQ(sim.current[0], (ZVec3{1, 1, 1}));
  EXPECT_EQ(sim.current[1], (ZVec3{1, 1, 1}));
}

// The vertex is lifted to the height of a box's pos, not to its top face at pos plus half. Both
// boxes contain the origin, at plane heights 10 and 30, and the list names the far one first, so
// taking the first hit would give 30. The previous position becomes the midpoint of 4 and 10,
// which is 7.
TEST_F(ClothTest, AVertexUnderTwoOverlappingBoxesLandsOnTheNearerPlane) {
  ZClothSim sim;
  sim.current = sim.previous = sim.rest = {{0, 0, 0}};
  sim.previous[0] = {0, 4, 0};
  sim.mass = sim.inverseMass = {1.0f};
  ZClothBox near, far;
  near.axes.SetIdentity();
  far.axes.SetIdentity();
  near.pos = {0, 10, 0};
  far.pos = {0, 30, 0};
  near.half = far.half = {50, 50, 50};
  sim.CollideWithBoxes({far, near});
  EXPECT_EQ(sim.current[0], (ZVec3{0, 10, 0}));
  EXPECT_EQ(sim.previous[0], (ZVec3{0, 7, 0})) << "half the velocity remains";
  // The box reaches from -50 to 50 in x, so a vertex at 60 is left alone although its height is
  // still below the plane.
  sim.current[0] = {60, 0, 0};
  sim.CollideWithBoxes({near});
  EXPECT_EQ(sim.current[0], (ZVec3{60, 0, 0})) << "outside the box's x extent";
}

// The radius is measured at right angles to the axis, at the vertex's own height of 50. Vertex 0
// lies on the axis and has no outward direction, so its distance is checked but not which way it
// went. Vertex 1 moves from 10 to 30 along x, and vertex 2, at 100, is out of reach.
TEST_F(ClothTest, AVertexOnTheCapsuleAxisIsPushedOutToItsRadius) {
  ZClothSim sim;
  sim.current = {{0, 50, 0}, {10, 50, 0}, {100, 50, 0}};
  sim.mass = sim.inverseMass = {1.0f, 1.0f, 1.0f};
  sim.CollideCapsule({{0, 0, 0}, {0, 1, 0}, 30.0f});
  EXPECT_NEAR(Vec3Distance(sim.current[0], {0, 50, 0}), 30.0f, 1e-3f);
  EXPECT_NEAR(sim.current[1].x, 30.0f, 1e-4f);
  EXPECT_EQ(sim.current[2], (ZVec3{100, 50, 0}));
}

TEST_F(ClothTest, WindPushesATriangleAgainstItsNormalWhateverItsWinding) {
  ZClothSim sim;
  sim.current = sim.previous = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  sim.mass = sim.inverseMass = {1.0f, 1.0f, 1.0f};
  // Swapping the last two indices turns the triangle's cross product from +z to -z. The same shift
  // of -2 is expected for both orders.
  for (const std::vector<u16>& order : {std::vector<u16>{0, 1, 2}, std::vector<u16>{0, 2, 1}}) {
    // The first round moved the vertices, so the second must begin again from the untouched
    // previous positions or the shifts would add up.
    sim.current = sim.previous;
    sim.triangles = order;
    sim.ApplyWind({0, 0, 1}, ZClothSim::StepSeconds);
    EXPECT_NEAR(sim.current[0].z, -2.0f, 1e-5f);
  }
}

// Slots -------------------------------------------------------------------------------------------------

// Cloths on a 4 x 4 block with one slot, pinned along the top row; frame k is at k seconds.
class ClothSlotTest : public ClothTest {
 protected:
  ClothSlotTest() {
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed Open
    // is reported here and the set-up goes on.
    EXPECT_TRUE(mesh.Open(Install(ClothBlockWriter(4, 1).Write()), BlockAt, 1));
    for (ZClothSim* sim : {&simA, &simB}) {
      sim->Load(mesh);
      for (u32 v = 0; v < 4; ++v) sim->Pin(v);
      sim->ComputeWeights();
    }
  }
  // One second is 1024 ticks, and the frame before frame k lies at (k - 1) * 1024. The time to
  // simulate is given separately, so frames a second apart can still run just a few steps, or
  // none.
  ZClothSlot::Frame At(int k, float frameSeconds = 1.0f / 30.0f) {
    ZClothSlot::Frame frame;
    frame.previousFrameTicks = (k - 1) * 1024;
    frame.nowSeconds = float(k);
    frame.frameSeconds = frameSeconds;
    return frame;
  }

  std::vector<u32> live = {1, 2};
  // The slots get this callback when they are constructed, so it has to be declared before a and
  // b. It reads live at the time of the call, which lets a test remove an owner midway.
  std::function<bool(u32)> alive = [this](u32 ref) {
    return std::find(live.begin(), live.end(), ref) != live.end();
  };
  ZClothSim simA, simB;
  ZClothSlot a{1, alive}, b{2, alive};
};

// The claiming frame brings 0.06 s, worth three steps, but none of it may reach the accumulator.
// The following 0.05 s then give exactly 2 steps; with time left over from the claim there would
// be more.
TEST_F(ClothSlotTest, TheFirstDrawnFrameOnlyClaimsASlotAndWarmsUp) {
  EXPECT_EQ(a.Update(mesh, simA, At(1, 0.06f)), ZClothSlot::Claimed);
  EXPECT_EQ(mesh.GetSlot(0).owner, 1u);
  EXPECT_FLOAT_EQ(simA.lastStep, ZClothSim::StepSeconds) << "warm-up steps are 1/60 s";
  // Vertex 12 belongs to the bottom row, whose rest height is -30, so a lower value means the
  // warm-up ran and its result was written to the slot.
  EXPECT_LT(mesh.Position(0, false, 12).y, -30.0f) << "the slot holds the warmed-up shape";
  EXPECT_FLOAT_EQ(a.accumulator, 0.0f) << "the claiming frame's time is not simulated";
  EXPECT_EQ(a.Update(mesh, simA, At(2, 0.05f)), 2);
}

// An owner keeps the slot as long as it was drawn in the frame before. Last drawn in frame 2, a
// still holds it in frame 3 and loses it in frame 4. In the same way b, drawn in frame 4, blocks a
// in frame 5 and gives way in frame 6.
TEST_F(ClothSlotTest, TwoClothsOnOneSlotTakeTurnsAndTheReturningOneStartsFromRest) {
  EXPECT_EQ(a.Update(mesh, simA, At(1)), ZClothSlot::Claimed);
  EXPECT_EQ(b.Update(mesh, simB, At(1)), ZClothSlot::Waiting);
  EXPECT_GE(a.Update(mesh, simA, At(2)), 1);
  EXPECT_EQ(b.Update(mesh, simB, At(2)), ZClothSlot::Waiting);
  // Frame 3 draws b alone: a was drawn in the previous frame and keeps the slot.
  EXPECT_EQ(b.Update(mesh, simB, At(3)), ZClothSlot::Waiting);
  EXPECT_EQ(b.Update(mesh, simB, At(4)), ZClothSlot::Claimed) << "a was not drawn in frame 3";
  EXPECT_EQ(a.Held(mesh), -1);
  EXPECT_EQ(a.Update(mesh, simA, At(5)), ZClothSlot::Waiting);
  // b is left undrawn from frame 5 on; a gets the slot back at frame 6 and starts from rest.
  for (int step = 0; step < 30; ++step)
    simA.Step(down, nullptr, {}, ZClothSim::VelocityStep, nullptr, noBoxes);
  ZClothSim fresh;
  fresh.Load(mesh);
  for (u32 v = 0; v < 4; ++v) fresh.Pin(v);
  fresh.ComputeWeights();
  // The warm-up result also depends on the length of the step before it, and the shapes are
  // compared for exact equality, so the fresh cloth has to start with the same lastStep.
  fresh.lastStep = simA.lastStep;
  fresh.WarmUp(down, {}, noBoxes);
  EXPECT_EQ(a.Update(mesh, simA, At(6)), ZClothSlot::Claimed);
  for (u32 v = 0; v < 16; ++v) EXPECT_EQ(simA.current[v], fresh.current[v]) << v;
}

TEST_F(ClothSlotTest, ASlotWhoseOwnerIsGoneIsFreed) {
  EXPECT_EQ(b.Update(mesh, simB, At(1)), ZClothSlot::Claimed);
  // Drawn in frame 1, b would keep the slot through frame 2 by the turn-taking rule. Taking its
  // reference off the live list is what lets a claim at once.
  live = {1};
  EXPECT_EQ(a.Update(mesh, simA, At(2)), ZClothSlot::Claimed);
}

TEST_F(ClothSlotTest, AJumpResetsTheShapeAndAMoveGivesAMotionOfLengthOne) {
  a.Update(mesh, simA, At(1));
  // A frame time of 0 runs no steps, so the shape can be compared with the rest shape exactly as
  // the reset left it.
  ZClothSlot::Frame jump = At(2, 0.0f);
  jump.centreMove = {120, 0, 0};
  a.Update(mesh, simA, jump);
  EXPECT_TRUE(a.lastReset);
  for (u32 v = 0; v < 16; ++v) EXPECT_EQ(simA.current[v], simA.rest[v]);
  ZClothSlot::Frame move = At(3, 0.0f);
  move.centreMove = {0, 0, 20};
  a.Update(mesh, simA, move);
  EXPECT_FALSE(a.lastReset);
  EXPECT_NEAR(a.lastMotion.Length(), 1.0f, 1e-6f);
}

}  // namespace
