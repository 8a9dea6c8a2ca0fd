// Thrown geoms in a loaded scene: "Ball" at (1, 2, 3) in the group "Box" flies as a particle; the
// tests check its path, the end of its lifetime, a saved flight and the scripted start spread.
#include "engine/eventsbase/zgeomgeomparticle.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// The defaults describe an endless, undamped throw: it climbs 5 units in the first second, is back
// at its starting height after two, and has then moved 2 along x.
struct ParticleSetup {
  float lifetime = 0.0f;
  ZVec3 velocity{1.0f, 10.0f, 0.0f};
  ZVec3 acceleration{0.0f, -10.0f, 0.0f};
  float damping = 0.0f;
  bool alignToFlight = false;
  bool deleteEmptyParent = false;
  bool deactivateAtEnd = false;
  bool sibling = false;      // "Box" holds a second child
  bool matPosSpeed = false;  // the ball carries RequireMatPosSpeed as well
};

void WriteVector(DBLKWriter& w, const ZVec3& v) {
  const float values[] = {v.x, v.y, v.z};
  w.WriteFloatArray(values, 3);
}

SceneWriter ParticleScene(const ParticleSetup& setup) {
  SceneWriter scene = SceneWithMessages({});
  int box = scene.Add("Box", TestTypeGroup);
  int ball = scene.Add("Ball", TestTypeStdObj, box);
  scene[ball].position = {1.0f, 2.0f, 3.0f};
  scene[ball].routines = {{"GeomParticle", 0.0f}};
  if (setup.matPosSpeed) scene[ball].routines.push_back({"RequireMatPosSpeed", 0.0f});
  // The values are read back in sequence, so their order and types must match what the routine
  // reads. With two routines each has its own run of values closed by WriteGroup, in the order of
  // the routines list.
  scene[ball].properties = SceneWriter::Block([setup](DBLKWriter& w) {
    w.WriteFloat(setup.lifetime);
    w.WriteLong(0);  // collide
    w.WriteLong(setup.alignToFlight);
    WriteVector(w, setup.velocity);
    WriteVector(w, setup.acceleration);
    w.WriteFloat(setup.damping);
    w.WriteFloat(1.0f);  // slide factor
    w.WriteFloat(1.0f);  // bounce factor
    // This is the number of bounces per frame.
    w.WriteLong(1);
    w.WriteLong(0);  // impact sound
    w.WriteLong(setup.deleteEmptyParent);
    w.WriteLong(0);  // random direction
    w.WriteLong(setup.deactivateAtEnd);
    w.WriteGroup();
    if (setup.matPosSpeed) {
      WriteVector(w, {0.0f, 0.0f, 0.0f});   // rotation spread
      WriteVector(w, {0.0f, 0.0f, 2.0f});   // position spread
      WriteVector(w, {0.0f, 90.0f, 0.0f});  // spin, degrees
      WriteVector(w, {1.0f, 1.0f, 1.0f});   // spin factor
      WriteVector(w, {0.0f, 0.0f, 4.0f});   // velocity
      w.WriteGroup();
    }
  });
  if (setup.sibling) scene.Add("Other", TestTypeStdObj, box);
  return scene;
}

// start + v t + a t^2 / 2
ZVec3 Parabola(const ParticleSetup& s, const ZVec3& start, float t) {
  // With the default setup and t = 0.5 from (1, 2, 3) this gives (1 + 0.5, 2 + 5 - 1.25, 3) =
  // (1.5, 5.75, 3).
  return start + s.velocity * t + s.acceleration * (0.5f * t * t);
}

void ExpectNear(const ZVec3& a, const ZVec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.y, b.y, 1e-3f);
  EXPECT_NEAR(a.z, b.z, 1e-3f);
}

class GeomParticleTest : public RoutineSceneTest {
 protected:
  // The ball is looked up by path on each call, so the helper holds no pointer that a load or a
  // deletion could leave stale.
  ZVec3 BallPos() { return Find("Box\\Ball")->GetNode()->GetPos(); }
  // The ball's first matrix row.
  ZVec3 BallFacing() {
    ZMat3 mat;
    Find("Box\\Ball")->GetNode()->GetMatPos(&mat);
    return mat.r[0];
  }
};

}  // namespace

TEST_F(GeomParticleTest, WithoutDampingTheBallFliesAParabolaAndTheLaunchFrameDoesNotMoveIt) {
  ParticleSetup setup;
  Load(ParticleScene(setup));
  FrameAt(0);
  ExpectNear(BallPos(), {1.0f, 2.0f, 3.0f});
  // The clock runs at 1024 ticks a second. The uneven steps must all land on the exact curve,
  // which adding up velocity frame by frame would miss; at 2048 the ball is at (3, 2, 3).
  for (ZTime at : {256, 512, 1024, 2048}) {
    FrameAt(at);
    ExpectNear(BallPos(), Parabola(setup, {1.0f, 2.0f, 3.0f}, float(at) / 1024.0f));
  }
}

TEST_F(GeomParticleTest, ASaveTakenInFlightLoadsOntoTheSamePath) {
  ParticleSetup setup;
  setup.lifetime = 5.0f;
  Load(ParticleScene(setup));
  FrameAt(256);
  SaveAndRestore(256);
  FrameAt(768);
  // The flight counts from the launch at 0, not from the load at 256: 768 / 1024 = 0.75 s. A
  // flight restarted by the load would be only 0.5 s along.
  ExpectNear(BallPos(), Parabola(setup, {1.0f, 2.0f, 3.0f}, 0.75f));
}

// Each case loads its own scene with a lifetime of one second. The box goes only when
// deleteEmptyParent is set and the ball was its last child; with deactivation the ball stays in
// the scene but is marked inactive.
TEST_F(GeomParticleTest, TheEndOfTheLifetimeDeletesOrDeactivates) {
  struct Case {
    const char* name;
    bool deleteEmptyParent, sibling, deactivate;
    bool ballGone, boxGone;
  };
  for (const Case& c : {Case{"delete", false, false, false, true, false},
                        Case{"empty parent", true, false, false, true, true},
                        Case{"parent with a sibling", true, true, false, true, false},
                        Case{"deactivate", false, false, true, false, false}}) {
    ParticleSetup setup;
    setup.lifetime = 1.0f;
    setup.deleteEmptyParent = c.deleteEmptyParent;
    setup.sibling = c.sibling;
    setup.deactivateAtEnd = c.deactivate;
    Load(ParticleScene(setup));
    FrameAt(1024);
    // Tick 1024 is exactly one second and the ball must still exist; one tick later the lifetime
    // has run out.
    ASSERT_NE(Find("Box\\Ball"), nullptr) << c.name;
    FrameAt(1025);
    EXPECT_EQ(Find("Box\\Ball") == nullptr, c.ballGone) << c.name;
    EXPECT_EQ(Find("Box") == nullptr, c.boxGone) << c.name;
    if (!c.ballGone) {
      EXPECT_TRUE(Find("Box\\Ball")->GetNode()->Has(ZBaseGeom::Inactive)) << c.name;
    }
  }
}

TEST_F(GeomParticleTest, LifetimeZeroFliesOn) {
  Load(ParticleScene({}));
  // This is nearly 98 seconds of flight in a single frame.
  FrameAt(100000);
  EXPECT_NE(Find("Box\\Ball"), nullptr);
}

TEST_F(GeomParticleTest, RequireMatPosSpeedGivesTheCopyItsScriptedSpread) {
  ParticleSetup setup;
  setup.matPosSpeed = true;
  // The draws must be queued before Load, because the spread is applied while the scene loads; the
  // checks below run without a single frame.
  system->Push({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f});  // rotation draw, then the position draw (0, 0, 1)
  Load(ParticleScene(setup));
  auto* particle = RoutineOf<ZGEOM_GeomParticle>("Box\\Ball", "GeomParticle");
  ASSERT_NE(particle, nullptr);
  // The velocity of RequireMatPosSpeed replaces the particle's own (1, 10, 0). The spin of 90
  // degrees is held in radians, and the path's constant term is the start moved by the position
  // spread: z = 3 + 1 x 2 = 5.
  ExpectNear(particle->GetVelocity(), {0.0f, 0.0f, 4.0f});
  ExpectNear(particle->GetSpin(), {0.0f, 1.5707963f, 0.0f});
  ExpectNear(particle->GetPath().GetC(), {1.0f, 2.0f, 5.0f});
}

TEST_F(GeomParticleTest, TheActivateMessageRelaunchesFromTheInitialPlace) {
  ParticleSetup setup;
  Load(ParticleScene(setup));
  FrameAt(1024);
  // After one second the ball is at (2, 7, 3). The message puts it back at once, before another
  // frame runs.
  Send(Find("Box\\Ball"), "Activate", 0);
  ExpectNear(BallPos(), {1.0f, 2.0f, 3.0f});
  FrameAt(1024);  // the relaunch frame does not move it
  ExpectNear(BallPos(), {1.0f, 2.0f, 3.0f});
  FrameAt(1536);
  // Time now counts from the relaunch: (1536 - 1024) / 1024 = 0.5 s.
  ExpectNear(BallPos(), Parabola(setup, {1.0f, 2.0f, 3.0f}, 0.5f));
}

TEST_F(GeomParticleTest, AlignToFlightTurnsTheFirstRowAgainstTheVelocity) {
  // At 20 units/s or more the row turns fully each frame: it follows -v(t) along the parabola.
  ParticleSetup fast;
  fast.velocity = {30.0f, 40.0f, 0.0f};
  fast.alignToFlight = true;
  Load(ParticleScene(fast));
  FrameAt(0);
  for (ZTime at : {256, 512, 1024}) {
    FrameAt(at);
    ZVec3 v = fast.velocity + fast.acceleration * (float(at) / 1024.0f);
    // The expected row is the reversed velocity scaled to length 1. At 1024 the velocity is (30,
    // 30, 0), which gives about (-0.707, -0.707, 0).
    ExpectNear(BallFacing(), v * (-1.0f / v.Length()));
    ExpectNear(BallPos(), Parabola(fast, {1.0f, 2.0f, 3.0f}, float(at) / 1024.0f));
  }

  // At 5 units/s a frame turns it a quarter of the way from where it faced towards (-0.6, -0.8, 0).
  ParticleSetup slow;
  slow.velocity = {3.0f, 4.0f, 0.0f};
  // Without acceleration the speed stays 5 and the direction fixed, so every frame turns by the
  // same share, 5 / 20 = 0.25, towards the same target.
  slow.acceleration = {0.0f, 0.0f, 0.0f};
  slow.alignToFlight = true;
  Load(ParticleScene(slow));
  FrameAt(0);
  // The facing is taken after the frame at 0, so that only the turn of the next frame is measured.
  ZVec3 before = BallFacing();
  FrameAt(256);
  ZVec3 expected = before + (ZVec3{-0.6f, -0.8f, 0.0f} - before) * 0.25f;
  // The blend of two unit vectors is shorter than 1 and is normalised again. From (1, 0, 0), for
  // example, it would be (0.6, -0.2, 0), scaled to about (0.949, -0.316, 0).
  ExpectNear(BallFacing(), expected * (1.0f / expected.Length()));
  // In 64 more frames the remaining difference shrinks by about a quarter each time, far below the
  // tolerance of 0.001.
  for (ZTime at = 512; at < 512 + 64 * 256; at += 256) FrameAt(at);
  ExpectNear(BallFacing(), {-0.6f, -0.8f, 0.0f});
}
