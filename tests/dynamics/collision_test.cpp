// Collision with the scene's triangles through the collision cache: the swept waist particle, the
// capsule tests against one triangle, the contact response and its sounds, and the watched geoms.
#include <cmath>
#include <memory>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/dynamics/bodycontact.h"
#include "engine/dynamics/bodysound.h"
#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/dynamics/ragdollskeleton.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zcollisioncache.h"
#include "tests/dynamics/physicstest.h"
#include "tests/zstdlib/mathexpect.h"

namespace {

class CollisionTest : public PhysicsTest {
 protected:
  CollisionTest() {
    ground = Make("Ground", "ZGEOM", root->GetNode());
    groundRef = database->RefFromNode(ground);
  }

  // The strip triangle (a, b, c) as a collision cache keeps it: as (a, c, b), so that its normal is
  // the front.
  ZCachedTriangle Cached(const ZVec3& a, const ZVec3& b, const ZVec3& c) {
    // One strip of three points is the whole scene for this gather. It is removed again below, so
    // that it does not turn up in a cache the test builds later.
    collision->strips = {{groundRef, {a, b, c}}};
    ZCollisionCache cache(0, 10.0f, 32, 0);
    cache.SetKeepAllVertices(true);
    cache.Update({0, 0, 0}, Identity3(), {1, 1, 1}, true);
    REFTABITER it;
    cache.GetTable()->StartLoop(&it);
    uword* record = cache.GetTable()->GetNextRecord(&it);
    // An EXPECT and not an ASSERT, since the function has to return a value. The triangle is
    // returned by value because the record belongs to the local cache and ends with it.
    EXPECT_NE(record, nullptr);
    collision->strips.clear();
    return record ? ZCollisionCache::TriangleOf(record) : ZCachedTriangle{};
  }

  // A floor triangle at y = 0 facing up, its right angle at (-50, 0, -50).
  ZCachedTriangle Floor() { return Cached({-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}); }

  // A rigid body of six particles far above, the waist particle swept from `from` to `to`.
  std::unique_ptr<ConstrainedParticleSystem> Swept(const ZVec3& from, const ZVec3& to,
                                                   const ZVec3& velocity) {
    auto body = std::make_unique<ConstrainedParticleSystem>(1, 6);
    ClearRigidBody(body.get());
    // The other five particles stay at y = 500, out of reach of the floor at 0, so the result
    // comes from the waist particle alone.
    for (s32 i = 0; i < 6; ++i) body->PlaceParticle(i, {0, 500, 0});
    body->PlaceParticle(RAGDOLL_LEFTWAIST, from);
    // PlaceParticle sets where the sweep starts and SetPosition where it ends, so this order
    // matters. The value given to SetAcceleration is what the tests then read back as the
    // particle's velocity.
    body->SetPosition(RAGDOLL_LEFTWAIST, to);
    body->SetAcceleration(RAGDOLL_LEFTWAIST, velocity);
    // Must come before the collision step: the body has no collision cache until its bounding box
    // is first updated.
    body->UpdateBoundingBox();
    body->CollideWithCache();
    return body;
  }

  ZBaseGeom* ground;
  u32 groundRef;
};

// The particle meets the floor at y = 0 and is put 15 in front of it, also when its velocity
// already leads away. Friction keeps 90 % of the tangential part: 4 becomes 3.6 and stays, while 2
// becomes 1.8, falls below 3 and is set to 0.
TEST_F(CollisionTest, SweptParticleEndsInFrontOfTheFloorAndLosesItsRebound) {
  AddFloor(0, 100, groundRef);
  struct Case {
    ZVec3 velocity;
    ZVec3 expected;
  } cases[] = {
      {{0, -2, 0}, {0, 0, 0}},      // slow: stopped
      {{2, -10, 0}, {0, 0, 0}},     // what is left is slower than 3 a step
      {{4, -10, 0}, {3.6f, 0, 0}},  // fast: 90 % of the tangential part
      {{4, 3, 0}, {4, 3, 0}},       // leaving the face: kept
  };
  for (const Case& c : cases) {
    auto body = Swept({0, 5, 0}, {0, -5, 0}, c.velocity);
    const ConstrainedParticle& p = body->GetParticles()[RAGDOLL_LEFTWAIST];
    EXPECT_TRUE(VecNear(p.position, {0, 15, 0}));
    EXPECT_TRUE(VecNear(p.velocity, c.expected)) << c.velocity.x << " " << c.velocity.y;
  }
}

// A sweep that comes from below passes through the floor with position and velocity unchanged, so
// a body that has got under a face is not held there by it.
TEST_F(CollisionTest, SweepFromBehindOrWithoutTrianglesIsLeftAlone) {
  auto bare = Swept({0, 5, 0}, {0, -5, 0}, {0, -10, 0});
  EXPECT_EQ(bare->GetParticles()[RAGDOLL_LEFTWAIST].position, (ZVec3{0, -5, 0})) << "no triangles";
  AddFloor(0, 100, groundRef);
  auto behind = Swept({0, -5, 0}, {0, 5, 0}, {0, 10, 0});
  EXPECT_EQ(behind->GetParticles()[RAGDOLL_LEFTWAIST].position, (ZVec3{0, 5, 0}));
  EXPECT_EQ(behind->GetParticles()[RAGDOLL_LEFTWAIST].velocity, (ZVec3{0, 10, 0}));
}

// The direction is the whole segment and not a unit vector: from y = 4 along -8 the floor is met
// at t = 4 / 8 = 0.5. Both ends are excluded. The last argument lets the back count too. The point
// (40, 40) has x + z = 80 and lies past the long edge.
TEST_F(CollisionTest, RayTriangleHitTakesTheFrontStrictlyWithinTheSegment) {
  ZCachedTriangle floor = Floor();
  ZVec3 hit;
  float t = -1;
  EXPECT_TRUE(RayTriangleHit(&hit, {0, 4, 0}, {0, -8, 0}, floor.a, floor.inverseEdges, &t, false));
  EXPECT_FLOAT_EQ(t, 0.5f);
  EXPECT_TRUE(VecNear(hit, {0, 0, 0}));
  EXPECT_FALSE(RayTriangleHit(&hit, {0, -4, 0}, {0, 8, 0}, floor.a, floor.inverseEdges, &t, false));
  EXPECT_TRUE(RayTriangleHit(&hit, {0, -4, 0}, {0, 8, 0}, floor.a, floor.inverseEdges, &t, true));
  EXPECT_FALSE(RayTriangleHit(&hit, {0, 0, 0}, {0, -8, 0}, floor.a, floor.inverseEdges, &t, false))
      << "t = 0";
  EXPECT_FALSE(RayTriangleHit(&hit, {0, 8, 0}, {0, -8, 0}, floor.a, floor.inverseEdges, &t, false))
      << "t = 1";
  EXPECT_FALSE(RayTriangleHit(&hit, {40, 4, 40}, {0, -8, 0}, floor.a, floor.inverseEdges, &t, false))
      << "beyond the long edge";
}

// One front for every subsystem: a strip triangle's front is the face the renderer draws and the
// one-sided line queries hit, and the cache keeps that face as the one bodies rest on.
TEST_F(CollisionTest, TheCachedFrontIsTheFaceOneSidedLineQueriesHit) {
  // For the floor, (b - a) x (c - a) points down, although the front is up; this is why the cache
  // swaps b and c. The ceiling is the same triangle with the two exchanged and so faces down.
  struct Case {
    const char* name;
    ZVec3 a, b, c;
    ZVec3 front;
  } cases[] = {
      {"floor", {-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}, {0, 1, 0}},
      {"ceiling", {-50, 0, -50}, {-50, 0, 50}, {50, 0, -50}, {0, -1, 0}},
      {"wall", {-50, -50, 0}, {50, -50, 0}, {-50, 50, 0}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts a twice, which gives a point inside the triangle and off its edges. For the floor it
    // is (-25, 0, -25), and the ray from 4 in front to 4 behind meets the face halfway.
    const ZVec3 inside = (c.a * 2.0f + c.b + c.c) * 0.25f;
    const ZVec3 origin = inside + c.front * 4.0f, toward = c.front * -8.0f;
    float t = 0;
    ASSERT_TRUE(RayTriangleIntersect(origin, toward, c.a, c.b, c.c, t, false)) << "the line query's front";
    // The same segment run backwards meets the back of the face and must miss in a one-sided
    // query.
    EXPECT_FALSE(RayTriangleIntersect(origin + toward, toward * -1.0f, c.a, c.b, c.c, t, false));
    ZCachedTriangle cached = Cached(c.a, c.b, c.c);
    EXPECT_TRUE(VecNear(cached.normal, c.front, 1e-5f));
    ZVec3 hit;
    EXPECT_TRUE(RayTriangleHit(&hit, origin, toward, cached.a, cached.inverseEdges, &t, false));
  }
}

// The normal points from the capsule towards the triangle, t runs from 0 at the first end to 1 at
// the second, and depth is the radius less the distance. In the rows without a touch these three
// are placeholders.
struct CapsuleCase {
  const char* name;
  ZVec3 first, second;
  bool touches;
  ZVec3 normal;
  float t, depth;
};

class CapsuleTest : public CollisionTest, public ::testing::WithParamInterface<CapsuleCase> {};

// Radius 10 against the floor triangle.
TEST_P(CapsuleTest, ContactAgainstTheFloorTriangle) {
  const CapsuleCase& c = GetParam();
  BodyContact contact = {};
  ASSERT_EQ(CapsuleTriangleContact(c.first, c.second, 10.0f, &contact, Floor()), c.touches);
  // Without a touch the contact's values are not part of the promise, so they are not compared.
  if (!c.touches) return;
  EXPECT_TRUE(VecNear(contact.normal, c.normal));
  EXPECT_NEAR(contact.t, c.t, 1e-5f);
  EXPECT_NEAR(contact.depth, c.depth, 1e-4f);
}

// Over the face the lower end decides: for "crossing" the second end at y = -3 gives 10 + 3 = 13.
// Ends of equal height, as in "lying_over_the_face", choose the second. In "edge" the axis passes
// 5 beside the edge, nearest at its middle, which leaves a depth of 5. In "corner" the distance is
// the diagonal of 5 and 5, about 7.07.
INSTANTIATE_TEST_SUITE_P(
    Cases, CapsuleTest,
    ::testing::Values(CapsuleCase{"far_above", {0, 30, 0}, {10, 30, 0}, false, {}, 0, 0},
                      CapsuleCase{"behind", {0, -5, 0}, {10, -5, 0}, false, {}, 0, 0},
                      CapsuleCase{"beside_the_prism", {-80, 5, 0}, {-70, 5, 0}, false, {}, 0, 0},
                      CapsuleCase{"crossing", {-10, 5, -10}, {-10, -3, -10}, true, {0, -1, 0}, 1, 13},
                      CapsuleCase{
                          "lying_over_the_face", {-10, 4, -10}, {-20, 4, -10}, true, {0, -1, 0}, 1, 6},
                      CapsuleCase{"nearer_first_end", {-10, 3, -10}, {-20, 6, -10}, true, {0, -1, 0}, 0, 7},
                      CapsuleCase{"edge", {-55, 5, 0}, {-55, -5, 0}, true, {1, 0, 0}, 0.5f, 5},
                      CapsuleCase{"corner",
                                  {-55, 5, -55},
                                  {-55, -5, -55},
                                  true,
                                  {0.70710677f, 0, 0.70710677f},
                                  0.5f,
                                  10 - 7.0710678f}),
    [](const auto& info) { return std::string(info.param.name); });

// The ends move against the normal. At t = 0.5 each has half a share, and moving each by half the
// depth would bring the point between them only 1.5 away. The shares are scaled so that this point
// moves the full 3.
TEST_F(CollisionTest, ContactMovesEachEndByItsShareOfTheContactPoint) {
  BodyContact contact = {{0, -1, 0}, 0.0f, 3.0f};
  ZVec3 a = {0, 0, 0}, b = {10, 0, 0}, va = {}, vb = {};
  ResolveEdgeContact(a, b, 1, 1, va, vb, contact, true, 0);
  EXPECT_TRUE(VecNear(a, {0, 3, 0}));
  EXPECT_EQ(b, (ZVec3{10, 0, 0})) << "t = 0 moves only the first end";
  contact.t = 0.5f;
  a = {0, 0, 0}, b = {10, 0, 0};
  ResolveEdgeContact(a, b, 1, 1, va, vb, contact, true, 0);
  EXPECT_TRUE(VecNear(a, {0, 3, 0}));
  EXPECT_TRUE(VecNear(b, {10, 3, 0})) << "the contact point leaves by the depth, both ends alike";
}

// The depth is 0, so only the velocities can change. The closing speed is the part along the
// normal, here 2. Friction takes up to twice that from the slide: 10 - 4 leaves 6, while 1.5 is
// less than 4 and stops at 0 without turning round. The second end has no share at t = 0.
TEST_F(CollisionTest, ContactTakesTheClosingSpeedAndTheFrictionOut) {
  BodyContact contact = {{0, -1, 0}, 0.0f, 0.0f};
  struct Case {
    ZVec3 velocity;
    ZVec3 expected;
  } cases[] = {
      {{0, 3, 0}, {0, 3, 0}},      // leaving: untouched
      {{10, -2, 0}, {6, 0, 0}},    // fast slide: loses twice the normal speed
      {{1.5f, -2, 0}, {0, 0, 0}},  // slow slide: stops
  };
  for (const Case& c : cases) {
    ZVec3 a = {0, 0, 0}, b = {10, 0, 0}, va = c.velocity, vb = {};
    ResolveEdgeContact(a, b, 1, 1, va, vb, contact, true, 0);
    EXPECT_TRUE(VecNear(va, c.expected)) << c.velocity.x << " " << c.velocity.y;
    EXPECT_TRUE(vb.IsZero());
  }
}

// The volume is the closing speed divided by 14 and held at 1: 7 gives 0.5 and 20 still gives 1.
// Speeds of 5 and below stay silent, so the threshold lies between 5 and 7. The ground has no
// sound material of its own here, so the pair is "Body" with "default".
TEST_F(CollisionTest, HardContactsPlayTheirClosingSpeedAsVolume) {
  InstallSound();
  sound.materials = {{"Body", 0x100}, {"default", 0x200}};
  sound.mappings = {{0x100, 0x200, 0x2000}};
  struct Case {
    float closing;
    float volume;  // 0: no sound
  } cases[] = {{7, 0.5f}, {14, 1.0f}, {20, 1.0f}, {5, 0}, {1, 0}};
  for (const Case& c : cases) {
    ResetBodySoundRateLimit();
    sound.started.clear();
    BodyContact contact = {{0, -1, 0}, 0.0f, 0.0f};
    ZVec3 a = {0, 0, 0}, b = {10, 0, 0}, va = {0, -c.closing, 0}, vb = {};
    ResolveEdgeContact(a, b, 1, 1, va, vb, contact, false, groundRef);
    ASSERT_EQ(sound.started.size(), c.volume > 0 ? 1u : 0u) << c.closing;
    if (c.volume > 0) {
      EXPECT_NEAR(sound.Started(0)->volumeFactor, c.volume, 1e-6f);
    }
  }
  // The speed of 10 used next would be heard otherwise; with the limit reset as well, only the
  // mute argument can explain the silence.
  ResetBodySoundRateLimit();
  sound.started.clear();
  BodyContact contact = {{0, -1, 0}, 0.0f, 0.0f};
  ZVec3 a = {0, 0, 0}, b = {10, 0, 0}, va = {0, -10, 0}, vb = {};
  ResolveEdgeContact(a, b, 1, 1, va, vb, contact, true, groundRef);
  EXPECT_TRUE(sound.started.empty()) << "muted";
}

// The particles span 10 in x and 20 in y. Half of that plus a border of 15 gives the box's half
// sizes 20, 25, 15, and the cache adds a margin of 10 to each. While the box stays inside that
// margin, the triangles are not gathered again.
TEST_F(CollisionTest, BoundingBoxKeepsTheCacheAndTestsWatchedGeoms) {
  AddFloor(0, 100, groundRef);
  ConstrainedParticleSystem body(1, 2);
  ClearRigidBody(&body);
  body.PlaceParticle(1, {10, 20, 0});
  EXPECT_EQ(body.GetCollisionCache(), nullptr);
  body.UpdateBoundingBox();
  ASSERT_NE(body.GetCollisionCache(), nullptr);
  EXPECT_EQ(collision->gathers, 1);
  EXPECT_EQ(body.GetCollisionCache()->GetTable()->GetCount(), 2);
  EXPECT_TRUE(VecNear(body.GetCollisionCache()->GetHalfSizes(), {20 + 10, 25 + 10, 15 + 10}));
  body.UpdateBoundingBox();
  EXPECT_EQ(collision->gathers, 1) << "the box stays inside the margin";

  ZBaseGeom* crate = Make("Crate", "ZGEOM", root->GetNode());
  crate->SetPos({50, 0, 0});
  crate->SetBox({0, 0, 0}, {5, 5, 5});
  REFTAB watched(8, 0);
  watched.Add(database->RefFromNode(crate));
  body.SetWatchedGeoms(&watched);
  // Muting holds for one update: UpdateBoundingBox moves the mark into the "were muted" state and
  // clears it, so it has to be set anew for each step.
  body.SetSoundsMuted(true);
  body.UpdateBoundingBox();
  EXPECT_FALSE(body.OverlapsWatchedGeom()) << "box reaches x = 25, the crate starts at 45";
  EXPECT_FALSE(body.AreSoundsMuted());
  EXPECT_TRUE(body.WereSoundsMuted());
  // The crate now starts at 30 - 5 = 25, exactly where the body's box ends at 10 + 15.
  crate->SetPos({30, 0, 0});
  body.UpdateBoundingBox();
  EXPECT_TRUE(body.OverlapsWatchedGeom()) << "touching counts";
}

}  // namespace
