// Emitter bindings: binding by name and by reference, the per-frame emission with its random draws,
// the on/off switch, the shape setters and the save record.
#include "engine/shared/zemitterbinding.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/particlelaw.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/particletestsupport.h"

namespace {

// Ten seconds at 1024 ticks a second. The switch test depends on it: a period of 1 second puts the
// next switch at 11.
constexpr ZTime Now = 10 * 1024;

// Places an owner and one template, Dust, in the scene but makes no controller, because binding
// without one is a case of its own. Each test calls MakeController first if the binding is to find
// a controller.
class BindingTest : public ParticleTest {
 protected:
  BindingTest() {
    owner = Add("Wheel", "ZSTDOBJ");
    // Off the origin, so that an emission point taken from the owner can be told from one at zero.
    owner->SetPos({5.0f, 0.0f, 0.0f});
    TemplateSpec spec;
    spec.maxAge = 10.0f;
    dust = AddTemplate("Dust", spec);
  }
  // The scene's controller, made before the binding binds.
  void MakeController() { controller = AddController(); }
  const ParticleBlock* Head() {
    // Entry 1 belongs to Dust, the first template. A head of 0 means that no block of particles
    // exists yet, which the tests read as "nothing emitted".
    u32 head = controller->GetEntry(1).head;
    return head ? &controller->Block(head) : nullptr;
  }
  // Ticks between the engine time and the i-th particle's birth.
  ZTime BornAgo(int i) { return Now - ZTimeSecondsToTicks(Head()->particles[i].spawn); }
  void Frame(float seconds) {
    // Update takes the frame length from the system, so the delta has to be set before it.
    system->SetTimeDelta(seconds);
    binding.Update();
  }

  ZGEOM* owner;
  ZParticleTemplate* dust;
  ZParticleController* controller = nullptr;
  ZEmitterBinding binding;
};

// The accumulator starts the frame at -0.05, and each emission moves it 0.02 forward: births lie
// 0.05, 0.03 and 0.01 s back, which is 51, 30 and 10 whole ticks. It ends at +0.01, the wait until
// the next birth.
TEST_F(BindingTest, AFirstFrameOfFiftyMillisecondsEmitsThreeParticlesSpreadOverIt) {
  MakeController();
  binding.Bind(0, "Dust", owner);
  binding.positionOffset = {0.0f, 1.0f, 0.0f};
  system->Push({});  // every draw 0: unit vectors (1, 0, 0), speed at its base
  Frame(0.05f);
  ASSERT_NE(Head(), nullptr);
  ASSERT_EQ(Head()->count, 3u);
  EXPECT_EQ(BornAgo(0), 51);
  EXPECT_EQ(BornAgo(1), 30);
  EXPECT_EQ(BornAgo(2), 10);
  EXPECT_NEAR(binding.accumulator, 0.01f, 1e-6f);
  EXPECT_EQ(system->Draws(), 1 + 3 * (8 + 1)) << "the switch, then per pass 8 draws and the particle's life";
  EXPECT_EQ(binding.lastEmissionPoint, (ZVec3{5.0f, 1.0f, 0.0f}));
  ZVec3 position, velocity;
  // At age 0 the motion law gives back the start values: the owner's position plus the offset, and
  // the base speed along the default upward direction.
  ParticleMotionAt(Head()->particles[0], dust->fFriction, dust->GetTerminalVelocity(), 0.0f, &position,
                   &velocity);
  EXPECT_NEAR(position.x, 5.0f, 1e-3f);
  EXPECT_NEAR(position.y, 1.0f, 1e-3f);
  EXPECT_NEAR(velocity.y, 300.0f, 1e-2f);
}

TEST_F(BindingTest, AFailedDrawAdvancesByOneIntervalOnly) {
  MakeController();
  binding.Bind(Ref(dust), "", owner);
  binding.emissionProbability = 0.5f;
  // The 0.9 is not below the emission probability of 0.5, so that pass emits nothing. It moves the
  // accumulator from -0.015 to -0.005; the next pass emits there, 5 ticks back, and moves it by
  // 0.02 to +0.015.
  system->Push({0.0f, 0.9f});  // the switch; the first pass fails, later draws are 0
  Frame(0.015f);
  ASSERT_NE(Head(), nullptr);
  ASSERT_EQ(Head()->count, 1u);
  EXPECT_EQ(BornAgo(0), 5) << "owed 0.005 s after the failed pass";
  EXPECT_NEAR(binding.accumulator, 0.015f, 1e-6f);
}

TEST_F(BindingTest, ANoughtFrameOrAStoppedBindingEmitsNothing) {
  MakeController();
  binding.Bind(0, "Dust", owner);
  Frame(0.0f);
  EXPECT_EQ(Head(), nullptr);
  binding.Stop();
  system->Push({});
  Frame(0.1f);
  EXPECT_EQ(Head(), nullptr);
  EXPECT_EQ(system->Draws(), 0);
  EXPECT_EQ(binding.accumulator, 0.0f);
}

TEST_F(BindingTest, WhileOffTheAccumulatorWaitsAndOnlyOneFrameIsOwedAfterwards) {
  MakeController();
  binding.Bind(0, "Dust", owner);
  binding.switchProbability = 0.5f;
  binding.switchPeriod = 1.0f;
  // The draw of 0.7 lies above the switch probability of 0.5, so the binding goes off. The half
  // second is not saved up: the accumulator stays at 0.
  system->Push({0.7f});
  Frame(0.5f);
  EXPECT_FALSE(binding.emitting);
  EXPECT_EQ(binding.accumulator, 0.0f);
  EXPECT_FLOAT_EQ(binding.nextSwitchTime, 11.0f);
  Frame(0.5f);
  EXPECT_EQ(system->Draws(), 1) << "no draw before the next switch time";
  system->SetEngineTime(Now + 1025);
  // Switched on by hand, with the next switch far ahead, so that no draw can turn it off again in
  // this frame.
  binding.emitting = true;
  binding.nextSwitchTime = 100.0f;
  Frame(0.02f);
  EXPECT_EQ(Head()->count, 1u) << "one frame of 0.02 s owes a single particle";
}

TEST_F(BindingTest, BindingFailuresLeaveItUnboundAndDrawNothing) {
  MakeController();
  system->Push({});
  // Updating a binding that was never bound is allowed and has no effect.
  Frame(0.1f);
  binding.Bind(0, "Nothing", owner);
  EXPECT_FALSE(binding.IsBound());
  EXPECT_TRUE(log.Contains("WARNING: Can't find template Nothing for owner Wheel"));
  binding.Bind(Ref(owner), "", owner);
  EXPECT_FALSE(binding.IsBound());
  EXPECT_TRUE(log.Contains("WARNING: Not a ParticleTemplate for Wheel"));
  log.Clear();
  // Neither a reference nor a name is a way to unbind, not a failure: nothing is logged, and the
  // owner is kept.
  binding.Bind(0, "", owner);
  EXPECT_FALSE(binding.IsBound());
  EXPECT_EQ(binding.owner, owner);
  Frame(0.1f);
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(system->Draws(), 0);
  EXPECT_EQ(Head(), nullptr);
}

TEST_F(BindingTest, WithoutAControllerABoundBindingDrawsNothing) {
  binding.Bind(0, "Dust", owner);
  EXPECT_TRUE(binding.IsBound());
  EXPECT_EQ(binding.controllerRef, 0u);
  system->Push({});
  Frame(0.1f);
  EXPECT_EQ(system->Draws(), 0);
  MakeController();
  // Being bound does not depend on a controller. Once one exists, Rebind looks it up and keeps the
  // owner, so only the template has to be named again.
  binding.Rebind(Ref(dust), "");
  EXPECT_EQ(binding.controllerRef, Ref(controller));
  EXPECT_EQ(binding.templateIndex, 1);
}

TEST_F(BindingTest, SetsDirectionAndSpread) {
  binding.SetDirection({0.0f, 0.0f, 2.0f});
  EXPECT_EQ(binding.direction, (ZVec3{0.0f, 0.0f, 1.0f}));
  // A zero vector has no length to divide by and is kept as zero; other directions are stored with
  // length 1.
  binding.SetDirection({0.0f, 0.0f, 0.0f});
  EXPECT_EQ(binding.direction, (ZVec3{0.0f, 0.0f, 0.0f}));
  binding.SetSpread({0.0f, 0.34906587f, 0.0f});
  EXPECT_EQ(binding.directionSpread.x, 0.0f);
  // The spread is given as an angle and kept as its tangent: 0.34906587 radians are 20 degrees,
  // and tan 20° is 0.36397.
  EXPECT_NEAR(binding.directionSpread.y, 0.36397f, 1e-5f);
  MakeController();
  binding.Bind(0, "Dust", owner);
  binding.directionSpread = {0.0f, 0.0f, 0.0f};
  Frame(0.01f);
  ZVec3 position, velocity;
  ParticleMotionAt(Head()->particles[0], dust->fFriction, dust->GetTerminalVelocity(), 0.0f, &position,
                   &velocity);
  EXPECT_NEAR(velocity.Length(), 0.0f, 1e-2f) << "a zero direction starts particles at rest";
}

TEST_F(BindingTest, TheSaveRecordReadsBackBitExactWithItsGeomsResolved) {
  MakeController();
  binding.Bind(0, "Dust", owner);
  // These values differ from those of a fresh binding, so a field left out of the record would
  // show. The negative accumulator also shows that its sign is kept.
  binding.accumulator = -0.125f;
  binding.emitting = false;
  binding.positionSpread = {1.0f, 2.0f, 3.0f};
  binding.reserved = {7.0f, 8.0f, 9.0f};
  binding.switchPeriod = 0.3f;
  std::vector<u8> record = SavedRecord(binding);
  // The sum follows the groups of fields in the record and comes to 121 bytes; a new or resized
  // field changes it, and with it the format of existing saves.
  EXPECT_EQ(record.size(), 4 * 3 + 4 * 4 + 1 + 12 + 4 + 4 * 12 + 4 * 2 + 12 + 4 * 2);
  ZEmitterBinding loaded;
  LoadRecord(loaded, record);
  EXPECT_EQ(SavedRecord(loaded), record);
  EXPECT_EQ(loaded.owner, owner);
  EXPECT_EQ(loaded.controllerRef, Ref(controller));
  EXPECT_EQ(loaded.templateRef, Ref(dust));
  // With the owner gone, its saved reference finds no geom. The record still loads, but leaves the
  // binding without an owner and so unbound.
  delete owner;
  ZEmitterBinding orphan;
  LoadRecord(orphan, record);
  EXPECT_EQ(orphan.owner, nullptr);
  EXPECT_FALSE(orphan.IsBound()) << "no frame to emit from";
}

}  // namespace
