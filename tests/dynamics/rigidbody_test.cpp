// The rigid-body routine in a small scene with a strip floor: building the body from the geom,
// waking and sleeping, the step's contact response against the gathered strips and the collision
// cache, impact sounds, messages with missing or broken data, and saved games.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/drawing/zcollisionbase.h"
#include "engine/dynamics/crigidbody.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/zcoliline.h"
#include "tests/common/savedrecord.h"
#include "tests/dynamics/physicstest.h"

namespace {

// Seconds per frame. The frame loops move the engine time on by 20 ticks alongside it; at the
// roughly 1024 ticks a second that the sound tests use, the two clocks nearly agree.
constexpr float Tick = 0.02f;
constexpr u32 BoxPrimitive = 9;

// Bits 0, 1 and 2 of the index choose the signs of x, y and z: 0 gives {-1, -1, -1} and 5 gives
// {1, -1, 1}.
ZVec3 Corner(int i) { return {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f}; }

// Common ground of the rigid-body tests: MakeBox puts a geom under the root room, Attach gives it
// a built but sleeping body, and Send delivers the messages that wake or change it. A test then
// either runs whole frames, or places the particles itself and calls one step with gathered
// strips.
class RigidBodyTest : public PhysicsTest {
 protected:
  // A standard object of the half size with its origin at the position, turned by the matrix.
  ZGEOM* MakeBox(const char* name, const ZVec3& position, const ZVec3& halfSize,
                 const ZMat3* turn = nullptr) {
    ZBaseGeom* node = Make(name, "ZSTDOBJ", root->GetNode());
    // The bounds must be set before the body is attached: a geom without a primitive gets its
    // vertices from the eight corners of this box.
    node->SetBoundCenter({0, 0, 0});
    node->SetBoundSize(halfSize);
    ZMat3 matrix;
    matrix.SetIdentity();
    node->GetOwner()->SetMatPos(turn ? *turn : matrix, position);
    return node->GetOwner();
  }
  // The routine attached, initialised and built.
  CRigidBody* Attach(ZGEOM* geom) {
    auto* body = dynamic_cast<CRigidBody*>(geom->CreateEvent("ZGEOM_QRigidBody", -1));
    // ASSERT macros work only in functions that return void, so a missing routine is reported here
    // and passed on as null.
    EXPECT_NE(body, nullptr);
    if (!body) return nullptr;
    // The order matters: INIT comes before START, and the tests read vertices, weights and
    // template only after both.
    body->CallTimed(EVENT_INIT, 0, 0);
    body->CallTimed(EVENT_START, 0, 0);
    return body;
  }
  // Made on the first call and reused, so every floor of a test has the same owner, which is never
  // the body under test.
  u32 GroundRef() {
    if (!ground) ground = Make("Ground", "ZSTDOBJ", root->GetNode());
    return database->RefFromNode(ground);
  }
  static CRigidBody* BodyOf(ZGEOM* geom) { return dynamic_cast<CRigidBody*>(geom->FindEvent("QRigidBody")); }
  // Frames through the database's frame list until the body is gone or the count is reached;
  // answers the frames run.
  int RunUntilRemoved(ZGEOM* geom, int frames) {
    system->SetTimeDelta(Tick);
    for (int i = 1; i <= frames; ++i) {
      system->SetEngineTime(system->GetEngineTime() + 20);
      database->RunFrameList();
      // The body is looked up again after each frame, because the frame list may have removed it
      // and a kept pointer would then be stale. A body that is still there gives the full count,
      // the same answer as one removed in the last frame, so callers choose a limit well above the
      // one they expect.
      if (!BodyOf(geom)) return i;
    }
    return frames;
  }
  // The message with the record's address, or with data 0 without a record.
  template <class T>
  void Send(ZGEOM* geom, const char* message, T* record) {
    u16 id = database->RegisterMessageName(message, 0, ZSRC);
    if (!record) {
      geom->ReceiveMessage(id, 0, nullptr);
      return;
    }
    // The record is known as one only while this scope lives, so the message has to be received
    // inside it.
    ZMsgRecord<T> scope(record);
    geom->ReceiveMessage(id, scope.Data(), nullptr);
  }
  // Places particles 1 to 4 at the template around the centroid, their previous positions around
  // the previous centroid.
  static void PlaceBody(CRigidBody* body, const ZVec3& centroid, const ZVec3& previous) {
    // Template point i belongs to particle i + 1; particle 0 is not one of the tetrahedron's
    // corners. The gap between the two centroids is the motion the body carries into the next
    // step, and the stored velocity is cleared so that it adds nothing.
    ConstrainedParticle* particles = body->GetParticleSystem()->GetParticles();
    for (int i = 0; i < 4; ++i) {
      particles[i + 1].position = body->GetScaledTemplate()[i] + centroid;
      particles[i + 1].previousPosition = body->GetScaledTemplate()[i] + previous;
      particles[i + 1].velocity = {0, 0, 0};
    }
  }
  static ZVec3 Centroid(CRigidBody* body) {
    ZVec3 sum = {0, 0, 0};
    for (int i = 1; i <= 4; ++i) sum += body->GetParticleSystem()->GetParticles()[i].position;
    return sum * 0.25f;
  }
  ZCollisionBox* Gather(const ZVec3& centre, const ZVec3& halfSize) {
    // Static because the returned box goes on using the buffer after this function ends. The next
    // call overwrites it, so a test ends one gather before it starts another.
    static u8 buffer[CRigidBody::StripBufferBytes];
    ZMat3 identity;
    identity.SetIdentity();
    ZCollisionBox* box = collision->BeginGather(buffer, sizeof buffer);
    box->SetBox(identity, centre, halfSize);
    box->GatherStrips(32);
    return box;
  }

  ZBaseGeom* ground = nullptr;
};

// The lowest world corner of a box of the half size.
float LowestCorner(ZGEOM* box, const ZVec3& half) {
  float lowest = std::numeric_limits<float>::max();
  for (int i = 0; i < 8; ++i) {
    ZVec3 c = Corner(i);
    lowest = std::min(lowest, box->LocalToWorldPoint({c.x * half.x, c.y * half.y, c.z * half.z}).y);
  }
  return lowest;
}

// Six times the signed volume of the body's tetrahedron.
float TetrahedronVolume(CRigidBody* body) {
  const ConstrainedParticle* p = body->GetParticleSystem()->GetParticles();
  return Vec3Dot(Vec3Cross(p[2].position - p[1].position, p[4].position - p[1].position),
                 p[3].position - p[1].position);
}

TEST_F(RigidBodyTest, DroppedBoxFallsComesToRestOnTheFloorSleepsAndRemovesItself) {
  AddFloor(0.0f, 2000.0f, GroundRef());
  ZGEOM* box = MakeBox("Crate", {0, 200, 0}, {30, 20, 40});
  CRigidBody* body = Attach(box);
  ASSERT_EQ(body->GetVertexCount(), 8);
  EXPECT_TRUE(log.Contains("WARNING: CRigidBody 'Crate' is not working properly - using bounding box."));
  // No record travels with this message; the type is named only because a null pointer gives the
  // template nothing to deduce it from.
  Send<ZVec3>(box, "Activate", nullptr);
  ASSERT_TRUE(body->IsActive());

  // The limit of 1200 lies above the 1000 expected below, so a body that never sleeps fails the
  // test instead of just reaching it.
  int frames = RunUntilRemoved(box, 1200);
  EXPECT_LT(frames, 1000);
  EXPECT_EQ(BodyOf(box), nullptr);
  ZMat3 matrix;
  ZVec3 position;
  box->GetWorldMatPos(&matrix, &position);
  // Resting on its bottom face: upright, its centre half its height up.
  EXPECT_GT(matrix.r[1].y, 0.99f);
  EXPECT_NEAR(position.y, 20.0f, 1.0f);
  EXPECT_GE(LowestCorner(box, {30, 20, 40}), -1.0f);
}

// A vertex outside the small tetrahedron pushes some of its corners up and others down; with one
// distance pass a step left most of that in, and a hard landing flattened the body or turned it
// inside out, a resting one sank until the deformation held it.
TEST_F(RigidBodyTest, HardLandingsKeepTheBodyRigidAndOnTheFloor) {
  AddFloor(0.0f, 2000.0f, GroundRef());
  struct Case {
    ZVec3 half;
    float height;
    bool cache = false;
  };
  for (const Case& c : {Case{{20, 20, 20}, 200}, Case{{40, 40, 40}, 200}, Case{{20, 20, 20}, 800},
                        Case{{100, 10, 100}, 200}, Case{{20, 20, 20}, 200, true}}) {
    ZGEOM* box = MakeBox("Crate", {0, c.height, 0}, c.half);
    CRigidBody* body = Attach(box);
    // Switched before the body wakes, so that the whole fall runs against the collision cache and
    // not the gathered strips.
    if (c.cache) Send<ZVec3>(box, "OldCode", nullptr);
    Send<ZVec3>(box, "Activate", nullptr);
    system->SetTimeDelta(Tick);
    float built = TetrahedronVolume(body);
    float smallest = 1.0f;  // of the volume as built
    for (int frame = 0; frame < 1000 && BodyOf(box); ++frame) {
      // Measured before the frame runs, because the body may have removed itself once it has. The
      // smallest ratio of the whole fall is kept, so a body that is crushed on landing and springs
      // back still fails.
      smallest = std::min(smallest, TetrahedronVolume(body) / built);
      system->SetEngineTime(system->GetEngineTime() + 20);
      database->RunFrameList();
    }
    ASSERT_EQ(BodyOf(box), nullptr) << c.half.x << " from " << c.height << (c.cache ? " (cache)" : "");
    EXPECT_GT(smallest, 0.25f) << c.half.x << " from " << c.height << (c.cache ? " (cache)" : "");
    // At rest on one of its faces.
    ZMat3 matrix;
    ZVec3 position;
    box->GetWorldMatPos(&matrix, &position);
    // Any face may end up below, so the test takes the axis nearest the vertical: its world y is
    // close to 1 or -1 when the box lies flat.
    float upright = std::max({std::fabs(matrix.r[0].y), std::fabs(matrix.r[1].y), std::fabs(matrix.r[2].y)});
    EXPECT_GT(upright, 0.99f) << c.half.x << " from " << c.height << (c.cache ? " (cache)" : "");
    EXPECT_GE(LowestCorner(box, c.half), -1.0f)
        << c.half.x << " from " << c.height << (c.cache ? " (cache)" : "");
    // Clears the floor, so that the next case does not share the scene with a box that has come to
    // rest.
    delete box;
  }
}

// A long thin body (a rifle) falling at a tilt: its tetrahedron is flat, and a contact that pushes
// the apex through the base would mirror every vertex while every edge keeps its length.
TEST_F(RigidBodyTest, ALongThinBodyLandsWithoutTurningInsideOut) {
  AddFloor(0.0f, 2000.0f, GroundRef());
  for (float tilt : {0.0f, 0.4f, 1.2f, 2.0f, 2.8f}) {
    ZMat3 turn;
    Mat3FromAxisAngle(turn, ZVec3{0.3f, 0.2f, 1.0f}.Normalize(), tilt);
    const ZVec3 half = {60, 3, 8};
    ZGEOM* rifle = MakeBox("Rifle", {0, 150, 0}, half, &turn);
    CRigidBody* body = Attach(rifle);
    Send<ZVec3>(rifle, "Activate", nullptr);
    // Thrown with a spin of 5 degrees a step.
    CRigidBody::PosePair pose;
    rifle->GetWorldMatPos(&pose.first, &pose.firstPos);
    ZMat3 spin;
    Mat3FromAxisAngleDeg(spin, 5.0f, 0.6f, 0.0f, 0.8f);
    Mat3MultiplyTo(pose.second, pose.first, spin);
    // Both poses share one position, so the message gives the rifle a spin and no push. The axis
    // {0.6, 0, 0.8} already has length 1.
    pose.secondPos = pose.firstPos;
    Send(rifle, "SetVelocity", &pose);
    system->SetTimeDelta(Tick);
    const float built = TetrahedronVolume(body);
    float smallest = 1.0f;
    for (int frame = 0; frame < 1000 && BodyOf(rifle); ++frame) {
      smallest = std::min(smallest, TetrahedronVolume(body) / built);
      system->SetEngineTime(system->GetEngineTime() + 20);
      database->RunFrameList();
    }
    // The flat tetrahedron may give far more than a cube's, so this asks only that it never
    // reaches zero volume or turns over.
    EXPECT_GT(smallest, 0.0f) << "tilt " << tilt;
    EXPECT_GE(LowestCorner(rifle, half), -1.0f) << "tilt " << tilt;
    ZMat3 matrix;
    ZVec3 position;
    rifle->GetWorldMatPos(&matrix, &position);
    // Lying on its broad side the centre is 3 above the floor, the smallest half size; the limit
    // of 2 leaves one unit of give.
    EXPECT_GT(position.y, 2.0f) << "tilt " << tilt;
    delete rifle;
  }
}

TEST_F(RigidBodyTest, FreshBodyReproducesTheGeomsMatrixAndPosition) {
  ZMat3 turn;
  Mat3FromAxisAngle(turn, ZVec3{1, 2, 0.5f}.Normalize(), 0.7f);
  ZGEOM* box = MakeBox("Crate", {100, 50, -30}, {60, 30, 20}, &turn);
  // Moves the vertices away from the geom's origin. A body that mixed up the bound centre and the
  // origin would pass with a centred box and fails here.
  box->GetNode()->SetBoundCenter({5, 10, -2});
  CRigidBody* body = Attach(box);
  ZMat3 matrix;
  ZVec3 position;
  box->GetWorldMatPos(&matrix, &position);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column)
      EXPECT_NEAR(body->GetBodyMatrix().r[row][column], matrix.r[row][column], 1e-5f) << row << column;
  }
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(body->GetBodyPosition()[axis], position[axis], 1e-3f);
  // Weights reproduce every vertex.
  for (int v = 0; v < body->GetVertexCount(); ++v) {
    const CRigidBody::VertexWeights& w = body->GetWeights()[v];
    // Weights that add up to 1 make a vertex follow when all four particles are moved by the same
    // amount.
    EXPECT_NEAR(w.w[0] + w.w[1] + w.w[2] + w.w[3], 1.0f, 1e-5f);
  }
  // Vertex 0 is the corner with all three signs positive: the bound centre {5, 10, -2} plus the
  // half size {60, 30, 20}.
  ZVec3 first = box->LocalToWorldPoint({5 + 60, 10 + 30, -2 + 20});
  ZVec3 rebuilt = body->VertexPosition(0);
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(rebuilt[axis], first[axis], 1e-3f);
}

struct ScaleCase {
  ZVec3 halfSize;
  ZVec3 scale;
};

class TemplateScaleTest : public RigidBodyTest, public ::testing::WithParamInterface<ScaleCase> {};

// Each axis is scaled by its half size over 100, held between 0.25 and 2. In the first case 50
// gives 0.5 and 300 would give 3 but stops at 2, so the first point's z goes from -28.87 to
// -57.74. In the second case 0.1, 0.2 and 0.249 are all raised to 0.25.
TEST_P(TemplateScaleTest, TemplateFollowsTheHalfSizeWithinItsLimits) {
  CRigidBody* body = Attach(MakeBox("Crate", {0, 0, 0}, GetParam().halfSize));
  const ZVec3 apexBase[2] = {{50.0f, -20.412415f, -28.867514f}, {0.0f, 61.237247f, 0.0f}};
  const ZVec3& s = GetParam().scale;
  const ZVec3* t = body->GetScaledTemplate();
  for (const auto& [index, v] : {std::pair{0, apexBase[0]}, std::pair{3, apexBase[1]}}) {
    EXPECT_NEAR(t[index].x, v.x * s.x, 1e-4f);
    EXPECT_NEAR(t[index].y, v.y * s.y, 1e-4f);
    EXPECT_NEAR(t[index].z, v.z * s.z, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(HalfSizes, TemplateScaleTest,
                         ::testing::Values(ScaleCase{{100, 50, 300}, {1.0f, 0.5f, 2.0f}},
                                           ScaleCase{{10, 20, 24.9f}, {0.25f, 0.25f, 0.25f}}));

struct VertexCase {
  const char* name;
  std::vector<std::vector<ZVec3>> sets;
  int vertices;
};

class StripVertexTest : public RigidBodyTest, public ::testing::WithParamInterface<VertexCase> {};

// Points closer than a limit between 0.03 and 0.04 units become one vertex, also when they come
// from different strip sets. The primitive has to be set before the body is attached, as the
// vertices are gathered then. An empty mesh gives no vertices and does not fall back to the
// bounding box.
TEST_P(StripVertexTest, NearVerticesCountOnce) {
  collision->primitiveStrips[BoxPrimitive] = GetParam().sets;
  ZGEOM* box = MakeBox("Mesh", {0, 0, 0}, {10, 10, 10});
  box->GetNode()->SetPrimitive(BoxPrimitive);
  CRigidBody* body = Attach(box);
  EXPECT_EQ(body->GetVertexCount(), GetParam().vertices);
  EXPECT_FALSE(log.Contains("using bounding box"));
}

INSTANTIATE_TEST_SUITE_P(
    Strips, StripVertexTest,
    ::testing::Values(VertexCase{"ThreeHundredthsApart", {{{0, 0, 0}, {0.03f, 0, 0}, {0, 5, 0}}}, 2},
                      VertexCase{"FourHundredthsApart", {{{0, 0, 0}, {0.04f, 0, 0}, {0, 5, 0}}}, 3},
                      VertexCase{"AcrossSets", {{{0, 0, 0}, {0, 5, 0}}, {{0, 5, 0}, {5, 0, 0}}}, 3},
                      VertexCase{"EmptyList", {{}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigidBodyTest, VertexListKeepsAThousandAndWarnsOnce) {
  std::vector<ZVec3> many;
  // The points lie one unit apart, so none are merged and the last three have to be dropped by the
  // limit itself.
  for (int i = 0; i < 1003; ++i) many.push_back({float(i), 0, 0});
  collision->primitiveStrips[BoxPrimitive] = {many};
  ZGEOM* box = MakeBox("Mesh", {0, 0, 0}, {10, 10, 10});
  box->GetNode()->SetPrimitive(BoxPrimitive);
  CRigidBody* body = Attach(box);
  EXPECT_EQ(body->GetVertexCount(), CRigidBody::MaxVertices);
  EXPECT_TRUE(log.Contains("WARNING: CRigidBody 'Mesh' has more than 1000 vertices"));
}

// Without vertices there is nothing to collide with, so no step is taken: the body stays awake,
// but its step countdown is not used up and the geom does not move.
TEST_F(RigidBodyTest, BodyWithoutVerticesNeverSteps) {
  collision->primitiveStrips[BoxPrimitive] = {{}};
  ZGEOM* box = MakeBox("Mesh", {0, 100, 0}, {10, 10, 10});
  box->GetNode()->SetPrimitive(BoxPrimitive);
  CRigidBody* body = Attach(box);
  Send<ZVec3>(box, "Activate", nullptr);
  system->SetTimeDelta(Tick);
  for (int i = 0; i < 5; ++i) body->OnFrameUpdate();
  EXPECT_TRUE(body->IsActive());
  EXPECT_EQ(body->GetStepCountdown(), CRigidBody::StepsPerWaking);
  EXPECT_EQ(box->GetNode()->GetPos().y, 100.0f);
}

TEST_F(RigidBodyTest, BodyWhoseStepsReportNoMotionSleepsInItsTwentySeventhFrame) {
  // Below y = -10000 the steps report no motion.
  ZGEOM* box = MakeBox("Lost", {0, -20000, 0}, {10, 10, 10});
  CRigidBody* body = Attach(box);
  Send<ZVec3>(box, "Activate", nullptr);
  system->SetTimeDelta(Tick);
  int frame = 0;
  while (body->IsActive() && frame < 100) {
    // Called directly and not through the frame list, so the sleeping body is only flagged for
    // removal and can still be read below. The cap of 100 frames ends the loop if it never sleeps.
    body->OnFrameUpdate();
    ++frame;
  }
  EXPECT_EQ(frame, 27);
  EXPECT_TRUE(body->GetFlags() & ROUTINE_REMOVE);
}

// A frame without time takes no step but still lets the motion energy fade by the factor 0.925. A
// frame of 0.2 s is cut to 0.05 s and not split into four steps: the countdown falls by one, and
// the drop is 3.75 where the uncut time would give 1500 x 0.04 = 60.
TEST_F(RigidBodyTest, FramesStepAtMostFiftyMillisecondsAndNoneAtZero) {
  ZGEOM* box = MakeBox("Crate", {0, 100, 0}, {10, 10, 10});
  CRigidBody* body = Attach(box);
  Send<ZVec3>(box, "Activate", nullptr);
  system->SetTimeDelta(0.0f);
  body->OnFrameUpdate();
  EXPECT_EQ(box->GetNode()->GetPos().y, 100.0f);
  EXPECT_FLOAT_EQ(body->GetMotionEnergy(), CRigidBody::WakeEnergy * 0.925f);
  system->SetTimeDelta(0.2f);
  body->OnFrameUpdate();
  // One step of 0.05 s from rest: the gravity drop of 1500 x 0.05^2.
  EXPECT_NEAR(box->GetNode()->GetPos().y, 100.0f - 3.75f, 1e-3f);
  EXPECT_EQ(body->GetStepCountdown(), CRigidBody::StepsPerWaking - 1);
}

struct ExplosionCase {
  const char* name;
  float distance;
  bool wakes;
};

class ExplosionTest : public RigidBodyTest, public ::testing::WithParamInterface<ExplosionCase> {};

// The limit itself still wakes the body. A distance that is not a number makes every comparison
// false, so the range test has to be one that must hold for waking, not one that must hold for
// ignoring.
TEST_P(ExplosionTest, ExplosionWakesWithinRange) {
  ZGEOM* box = MakeBox("Crate", {0, 100, 0}, {10, 10, 10});
  CRigidBody* body = Attach(box);
  ZVec3 point = {GetParam().distance, 100, 0};
  Send(box, "ExplodeBomb", &point);
  EXPECT_EQ(body->IsActive(), GetParam().wakes);
}

INSTANTIATE_TEST_SUITE_P(
    Distances, ExplosionTest,
    ::testing::Values(ExplosionCase{"AtTheLimit", 500.0f, true}, ExplosionCase{"JustBeyond", 500.01f, false},
                      ExplosionCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigidBodyTest, MessagesWithoutTheirRecordsOnlyWakeOrDoNothing) {
  ZGEOM* box = MakeBox("Crate", {0, 100, 0}, {10, 10, 10});
  CRigidBody* body = Attach(box);
  ZVec3 before = Centroid(body);
  for (const char* message :
       {"ExplodeBomb", "IKBomb_Explode", "SetPosition", "SetVelocity", "SetSndInfo", "SetMaterial"}) {
    box->ReceiveMessage(database->RegisterMessageName(message, 0, ZSRC), 0, nullptr);
    EXPECT_FALSE(body->IsActive()) << message;
  }
  // A number that is no record is no record either.
  box->ReceiveMessage(database->RegisterMessageName("SetMaterial", 0, ZSRC), 12345, nullptr);
  EXPECT_EQ(body->GetSoundMaterial(), 0);
  ZVec3 infinite = {std::numeric_limits<float>::infinity(), 0, 0};
  Send(box, "SetPosition", &infinite);
  EXPECT_TRUE(Centroid(body) == before);
  // A hit wakes the body even without its record; only the push is left out, as there is no shot
  // to take a direction from.
  Send<ZProjectileHitRecord>(box, "ProjectileHit", nullptr);
  EXPECT_TRUE(body->IsActive());
  EXPECT_TRUE(Centroid(body) == before);
}

// The hit point lies off the centre, so the particles may take unequal shares, and only their sums
// are fixed: 50 along the shot and nothing sideways. Velocity and the step from the previous
// position must agree, since both describe the same motion.
TEST_F(RigidBodyTest, ProjectileHitPushesAlongTheShotAndWakes) {
  ZGEOM* box = MakeBox("Crate", {0, 100, 0}, {10, 10, 10});
  CRigidBody* body = Attach(box);
  ZColiLine line;
  line.start = {0, 100, -500};
  line.delta = {0, 0, 1000};
  line.hitPoint = {2, 103, -10};
  ZProjectileHitRecord record;
  record.query = &line;
  Send(box, "ProjectileHit", &record);
  EXPECT_TRUE(body->IsActive());
  ZVec3 velocity = {0, 0, 0}, moved = {0, 0, 0};
  for (int i = 1; i <= 4; ++i) {
    const ConstrainedParticle& p = body->GetParticleSystem()->GetParticles()[i];
    velocity += p.velocity;
    moved += p.position - p.previousPosition;
  }
  EXPECT_NEAR(velocity.z, 50.0f, 1e-3f);
  EXPECT_NEAR(moved.z, 50.0f, 1e-3f);
  EXPECT_NEAR(velocity.x, 0.0f, 1e-4f);
}

// Settings reach a sleeping body and leave it asleep. Waking then fills the sound budget from the
// stored base, here 3.
TEST_F(RigidBodyTest, SoundSettingsAndSwitchesChangeWithoutWaking) {
  ZGEOM* box = MakeBox("Crate", {0, 100, 0}, {10, 10, 10});
  CRigidBody* body = Attach(box);
  CRigidBody::SoundInfo info = {7, 3};
  s32 material = 0x44;
  Send(box, "SetSndInfo", &info);
  Send(box, "SetMaterial", &material);
  Send<ZVec3>(box, "FastCollide", nullptr);
  Send<ZVec3>(box, "OldCode", nullptr);
  EXPECT_FALSE(body->IsActive());
  EXPECT_EQ(body->GetSoundInfo(), 7);
  EXPECT_EQ(body->GetSoundBudgetBase(), 3);
  EXPECT_EQ(body->GetSoundMaterial(), 0x44);
  EXPECT_TRUE(body->IsFastCollide());
  EXPECT_TRUE(body->UsesOldCode());
  Send<ZVec3>(box, "RigidBodyEnable", nullptr);
  EXPECT_TRUE(body->IsActive());
  EXPECT_EQ(body->GetSoundBudget(), 3);
}

// The five frames give the body a fall to lose. Motion lives in the gap between position and
// previous position, so moving both to the same place is what stops it; moving the position alone
// would turn the jump into speed.
TEST_F(RigidBodyTest, SetPositionStopsAMovingBody) {
  ZGEOM* box = MakeBox("Crate", {0, 100, 0}, {10, 10, 10});
  CRigidBody* body = Attach(box);
  Send<ZVec3>(box, "Activate", nullptr);
  system->SetTimeDelta(Tick);
  for (int i = 0; i < 5; ++i) body->OnFrameUpdate();
  ZVec3 target = {300, 50, 20};
  Send(box, "SetPosition", &target);
  for (int i = 1; i <= 4; ++i) {
    const ConstrainedParticle& p = body->GetParticleSystem()->GetParticles()[i];
    EXPECT_TRUE(p.position == p.previousPosition) << i;
  }
  ZVec3 centroid = Centroid(body);
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(centroid[axis], target[axis], 1e-3f);
}

// Only the difference of the two poses counts, not where they lie: the box stays near y = 100
// although the poses are at the origin. From 0 to -4 on x is a step of -4, made by setting the
// previous positions 4 ahead on x.
TEST_F(RigidBodyTest, SetVelocityTurnsAndMovesThePreviousPositions) {
  ZGEOM* box = MakeBox("Crate", {0, 100, 0}, {10, 10, 10});
  CRigidBody* body = Attach(box);
  CRigidBody::PosePair pose;
  pose.first.SetIdentity();
  pose.second.SetIdentity();
  pose.firstPos = {0, 0, 0};
  pose.secondPos = {-4, 0, 0};
  Send(box, "SetVelocity", &pose);
  EXPECT_TRUE(body->IsActive());
  for (int i = 1; i <= 4; ++i) {
    const ConstrainedParticle& p = body->GetParticleSystem()->GetParticles()[i];
    EXPECT_NEAR(p.position.x - p.previousPosition.x, -4.0f, 1e-4f);
  }
}

struct SweepCase {
  const char* name;
  float previousY;
  float currentY;
  float resultY;
};

class CentreSweepTest : public RigidBodyTest, public ::testing::WithParamInterface<SweepCase> {};

// The floor lies at y = 0: a fraction of 101 / 100.5 (about 1.005) counts, 102 / 100 does not.
TEST_P(CentreSweepTest, CentroidHitCountsSlightlyBeyondItsSegment) {
  AddFloor(0.0f, 500.0f, GroundRef());
  CRigidBody* body = Attach(MakeBox("Crate", {0, 300, 0}, {10, 10, 10}));
  PlaceBody(body, {0, GetParam().currentY, 0}, {0, GetParam().previousY, 0});
  ZCollisionBox* box = Gather({0, 0, 0}, {400, 400, 400});
  // With false the centroid alone is swept. Lifted to y = 1, the box still has corners 9 below the
  // floor, which the vertex rays would push up and so hide the result. From 50 to -10 the floor is
  // met at 50 / 60 of the way, and the centroid ends one unit above it.
  body->Simulate(box, false);
  collision->EndGather();
  EXPECT_NEAR(Centroid(body).y, GetParam().resultY, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Fractions, CentreSweepTest,
                         ::testing::Values(SweepCase{"Inside", 50.0f, -10.0f, 1.0f},
                                           SweepCase{"JustBeyondTheEnd", 101.0f, 0.5f, 1.0f},
                                           SweepCase{"TooFarBeyond", 102.0f, 2.0f, 2.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigidBodyTest, CentreContactStopsSlowSlidesAndKeepsNinetyPercentOfFastOnes) {
  CRigidBody* body = Attach(MakeBox("Crate", {0, 300, 0}, {10, 10, 10}));
  ZVec3 v[4] = {{2.9f, -5, 0}, {3.0f, -5, 0}, {0, -5, 4}, {0, -5, 0}};
  ZVec3 c = body->ResolveCentreContact({1, 0, 1}, {0, 1, 0}, v);
  EXPECT_TRUE(c == (ZVec3{1, 1, 1}));
  EXPECT_TRUE(v[0] == (ZVec3{0, 0, 0}));
  EXPECT_NEAR(v[1].x, 2.7f, 1e-5f);
  EXPECT_NEAR(v[2].z, 3.6f, 1e-5f);
  EXPECT_EQ(v[1].y, 0.0f);
  // Leaving the surface keeps the fields.
  ZVec3 up[4] = {{1, 5, 0}, {1, 5, 0}, {1, 5, 0}, {1, 5, 0}};
  body->ResolveCentreContact({0, 0, 0}, {0, 1, 0}, up);
  EXPECT_TRUE(up[0] == (ZVec3{1, 5, 0}));
}

TEST_F(RigidBodyTest, SliverTriangleCountsAsHorizontalPlane) {
  // Twice-area 0.5: the normal of the horizontal plane whatever the triangle's tilt.
  ZVec3 n = CRigidBody::HitNormal({0, 0, 0}, {0, 0.5f, 0}, {1, 0, 0});
  EXPECT_TRUE(n == (ZVec3{0, 1, 0}));
  ZVec3 wall = CRigidBody::HitNormal({0, 0, 0}, {0, 10, 0}, {0, 0, 10});
  EXPECT_NEAR(std::fabs(wall.x), 1.0f, 1e-6f);
}

TEST_F(RigidBodyTest, VertexSlidingThroughTheFloorEndsOnThePlaneHavingSlidOne) {
  // The vertex went from {0, 5, 0} to {10, -5, 0}, ten units sideways. The target keeps just one
  // of them, and its height is that of the plane through the hit point; the hit point's own x of 3
  // is not taken over.
  ZVec3 target = CRigidBody::VertexContactTarget({10, -5, 0}, {0, 5, 0}, {3, 0, 7}, {0, 1, 0});
  EXPECT_NEAR(target.x, 1.0f, 1e-5f);
  EXPECT_NEAR(target.y, 0.0f, 1e-5f);
  // The correction moves the vertex onto the target through the four particles.
  CRigidBody* body = Attach(MakeBox("Crate", {0, 300, 0}, {10, 10, 10}));
  ZVec3 x = body->VertexPosition(3);
  const CRigidBody::VertexWeights& w = body->GetWeights()[3];
  body->ApplyVertexCorrection(x, x + ZVec3{1, -2, 3}, w.w, w.s);
  // The vertex is rebuilt from the corrected particles, so this shows that the shares given to the
  // four of them add up to the whole correction.
  ZVec3 moved = body->VertexPosition(3) - x;
  EXPECT_NEAR(moved.x, 1.0f, 1e-3f);
  EXPECT_NEAR(moved.y, -2.0f, 1e-3f);
  EXPECT_NEAR(moved.z, 3.0f, 1e-3f);
}

TEST_F(RigidBodyTest, VertexRaysKeepEveryVertexOutOfTheFloor) {
  AddFloor(0.0f, 500.0f, GroundRef());
  CRigidBody* body = Attach(MakeBox("Crate", {0, 300, 0}, {10, 10, 10}));
  // At rest, half a unit sunk: the centroid stays above, every ray reaching below goes back up.
  PlaceBody(body, {0, 9.5f, 0}, {0, 9.5f, 0});
  ZCollisionBox* box = Gather({0, 0, 0}, {400, 400, 400});
  body->Simulate(box, true);
  collision->EndGather();
  // With the centre at 9.5 and a half size of 10, the lower corners start at -0.5. The small
  // tolerance allows for rounding when a vertex is rebuilt from four particles.
  for (int v = 0; v < body->GetVertexCount(); ++v) EXPECT_GE(body->VertexPosition(v).y, -1e-3f) << v;
}

class ImpactSoundTest : public RigidBodyTest {
 protected:
  static constexpr u32 BodyMaterial = 0x10, DefaultMaterial = 0x20, Knock = 0x77;
  ImpactSoundTest() {
    InstallSound();
    // The ground has no material of its own, so the impact falls back on the one named "default".
    // The single mapping joins that to the body's material, and any other pairing stays silent.
    sound.materials = {{"default", DefaultMaterial}};
    sound.mappings = {{BodyMaterial, DefaultMaterial, Knock}};
    GroundRef();
  }
  // Contacts at the engine times; the number of sounds started.
  size_t ContactsAt(CRigidBody* body, std::initializer_list<ZTime> times) {
    size_t before = sound.started.size();
    for (ZTime t : times) {
      system->SetEngineTime(t);
      body->OnImpact({0, 0, 0}, {0, 1, 0}, ground);
    }
    return sound.started.size() - before;
  }
};

TEST_F(ImpactSoundTest, BudgetAndQuietGapLimitTheSounds) {
  ZGEOM* box = MakeBox("Crate", {0, 300, 0}, {10, 10, 10});
  CRigidBody* body = Attach(box);
  s32 material = BodyMaterial;
  CRigidBody::SoundInfo info = {0, 2};
  Send(box, "SetMaterial", &material);
  Send(box, "SetSndInfo", &info);
  Send<ZVec3>(box, "Activate", nullptr);
  // The contacts are at least 204 ticks apart, beyond the quiet gap, so only the budget of 2 holds
  // them back: the first two play and the other three do not.
  EXPECT_EQ(ContactsAt(body, {2000, 2205, 2410, 2614, 2819}), 2u);
  ASSERT_GE(sound.started.size(), 1u);
  ZSoundObject* first = sound.Started(0);
  ASSERT_NE(first, nullptr);
  EXPECT_GE(first->pitch, -75);
  EXPECT_LE(first->pitch, 75);

  // Waking fills the budget again, and the larger base rules it out as the reason for the silence
  // that follows.
  Send<ZVec3>(box, "Activate", nullptr);
  info.budget = 10;
  Send(box, "SetSndInfo", &info);
  // Contacts 0.1 s apart, the first right after the last bounce: none.
  EXPECT_EQ(ContactsAt(body, {2921, 3023, 3126, 3228}), 0u);
  // After a quiet gap of more than 153 ticks the next one plays.
  EXPECT_EQ(ContactsAt(body, {3400}), 1u);
}

// The budget counts contacts, not sounds: two of them take it from 10 to 8 although no mapping
// exists for a body without a material.
TEST_F(ImpactSoundTest, BodyWithoutMaterialStaysSilentButSpendsItsBudget) {
  ZGEOM* box = MakeBox("Crate", {0, 300, 0}, {10, 10, 10});
  CRigidBody* body = Attach(box);
  Send<ZVec3>(box, "Activate", nullptr);
  EXPECT_EQ(ContactsAt(body, {2000, 2400}), 0u);
  EXPECT_EQ(body->GetSoundBudget(), 8);
}

TEST_F(ImpactSoundTest, DroppedBoxKnocksOnLanding) {
  AddFloor(0.0f, 2000.0f, GroundRef());
  ZGEOM* box = MakeBox("Crate", {0, 100, 0}, {20, 20, 20});
  Attach(box);
  s32 material = BodyMaterial;
  Send(box, "SetMaterial", &material);
  Send<ZVec3>(box, "Activate", nullptr);
  RunUntilRemoved(box, 400);
  // A landing gives at least one knock, and bounces can add more only up to the ten of the budget
  // filled on waking.
  EXPECT_GE(sound.started.size(), 1u);
  EXPECT_LE(sound.started.size(), 10u);
}

struct CacheCase {
  const char* name;
  bool ownFloor;
  bool fallsThrough;
};

class CacheBackEndTest : public RigidBodyTest, public ::testing::WithParamInterface<CacheCase> {};

// The same floor is owned once by another geom and once by the box itself. At rest on it the
// centre would be at y = 10; below -10 the whole box has passed through, which must happen only
// when the floor is its own.
TEST_P(CacheBackEndTest, CacheBackEndIgnoresTheBodysOwnTriangles) {
  ZGEOM* box = MakeBox("Crate", {0, 40, 0}, {10, 10, 10});
  // The cache's front faces: the floor of the ragdolls' tests.
  AddFloor(0.0f, 500.0f, GetParam().ownFloor ? database->RefFromGeom(box) : GroundRef());
  CRigidBody* body = Attach(box);
  Send<ZVec3>(box, "OldCode", nullptr);
  Send<ZVec3>(box, "Activate", nullptr);
  system->SetTimeDelta(Tick);
  for (int i = 0; i < 60 && body->IsActive(); ++i) body->OnFrameUpdate();
  EXPECT_EQ(box->GetNode()->GetPos().y < -10.0f, GetParam().fallsThrough);
}

INSTANTIATE_TEST_SUITE_P(Owners, CacheBackEndTest,
                         ::testing::Values(CacheCase{"OtherGeomsFloor", false, false},
                                           CacheCase{"OwnFloor", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One bad coordinate would spread to all particles through the constraints and from there to the
// geom. The step is therefore undone: the geom keeps its place and the body goes to sleep.
TEST_F(RigidBodyTest, NonFiniteStepPutsTheBodyBackAtRestAndAsleep) {
  ZGEOM* box = MakeBox("Crate", {0, 100, 0}, {10, 10, 10});
  CRigidBody* body = Attach(box);
  Send<ZVec3>(box, "Activate", nullptr);
  body->GetParticleSystem()->GetParticles()[2].position.x = std::numeric_limits<float>::quiet_NaN();
  system->SetTimeDelta(Tick);
  body->OnFrameUpdate();
  EXPECT_FALSE(body->IsActive());
  ZMat3 matrix;
  ZVec3 position;
  box->GetWorldMatPos(&matrix, &position);
  EXPECT_TRUE(position == (ZVec3{0, 100, 0}));
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(std::isfinite(matrix.r[row].Length()));
  for (int i = 1; i <= 4; ++i) {
    const ConstrainedParticle& p = body->GetParticleSystem()->GetParticles()[i];
    // This also proves the particles free of bad numbers, as a value that is not a number never
    // equals itself.
    EXPECT_TRUE(p.position == p.previousPosition);
  }
}

// Saves and loads one body's state through memory, so that a test can compare the bytes or cut
// them short.
class RigidBodySaveTest : public RigidBodyTest {
 protected:
  static std::vector<u8> Saved(CRigidBody* body) { return SavedStateRecord(body, SAVEBUFFER_RENDER); }
  static bool Load(CRigidBody* body, const std::vector<u8>& bytes) {
    return LoadStateRecord(body, bytes, SAVEBUFFER_RENDER);
  }
};

TEST_F(RigidBodySaveTest, SavedAndLoadedBodyWritesTheSameBytesAndResumesFromRest) {
  ZGEOM* box = MakeBox("Crate", {0, 100, 0}, {10, 10, 10});
  CRigidBody* body = Attach(box);
  CRigidBody::SoundInfo info = {7, 3};
  Send(box, "SetSndInfo", &info);
  Send<ZVec3>(box, "Activate", nullptr);
  std::vector<u8> bytes = Saved(body);
  // Five particles, the matrix, the position and the values and flags.
  EXPECT_EQ(bytes.size(), 5 * 48 + 36 + 4 + 4 + 12 + 1 + 1 + 4 * 4 + 4 + 1);

  ZGEOM* copy = MakeBox("Copy", {0, 100, 0}, {10, 10, 10});
  CRigidBody* loaded = Attach(copy);
  ASSERT_TRUE(Load(loaded, bytes));
  loaded->PostLoad(0);
  EXPECT_TRUE(loaded->IsActive());
  EXPECT_EQ(loaded->GetSoundInfo(), 7);
  // The first body was woken but never stepped, so its particles were still at rest. Loading
  // without motion therefore loses nothing, and the second save must match the first byte for
  // byte.
  EXPECT_EQ(Saved(loaded), bytes);
  for (int i = 1; i <= 4; ++i) {
    const ConstrainedParticle& p = loaded->GetParticleSystem()->GetParticles()[i];
    EXPECT_TRUE(p.position == p.previousPosition);
  }
}

TEST_F(RigidBodySaveTest, DamagedSaveLeavesTheBuiltBodyAsleep) {
  ZGEOM* box = MakeBox("Crate", {0, 100, 0}, {10, 10, 10});
  CRigidBody* body = Attach(box);
  Send<ZVec3>(box, "Activate", nullptr);
  std::vector<u8> bytes = Saved(body);
  // The first cut, at 100 bytes, falls among the five particles, which take 240; the second loses
  // only the last three bytes of the flags and values. Both must be refused and leave the body
  // asleep with its eight vertices, even though most of the second has been read by then.
  for (size_t keep : {size_t(100), bytes.size() - 3}) {
    ZGEOM* copy = MakeBox("Copy", {0, 100, 0}, {10, 10, 10});
    CRigidBody* loaded = Attach(copy);
    ZVec3 before = Centroid(loaded);
    EXPECT_FALSE(Load(loaded, std::vector<u8>(bytes.begin(), bytes.begin() + long(keep)))) << keep;
    EXPECT_FALSE(loaded->IsActive());
    EXPECT_EQ(loaded->GetVertexCount(), 8);
    // Only the early cut asks for an exactly unchanged centroid.
    if (keep == 100) {
      EXPECT_TRUE(Centroid(loaded) == before);
    }
  }
  EXPECT_TRUE(log.Contains("ERROR: CRigidBody::LoadState: damaged save of 'Copy'"));
}

}  // namespace
