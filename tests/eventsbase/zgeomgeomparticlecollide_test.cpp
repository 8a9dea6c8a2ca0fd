// Thrown geoms against surfaces: the scene's root is a room whose line queries test the triangles
// of a floor list (world space, hit object "Floor"), so the particle's slide, rest and bounce can
// be followed frame by frame.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zgeomgeomparticle.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zcoliline.h"
#include "tests/geomsbase/geomtestsupport.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

using Triangle = std::array<ZVec3, 3>;

// A room whose line queries find the nearest triangle of its list.
class FloorRoom : public ZROOM {
 public:
  using ZROOM::ZROOM;
  bool CollideQueryWithRenderer(ZColiLine* query, uword, uword, uword, uword, uword) override {
    bool hit = false;
    for (const Triangle& t : triangles) {
      ZVec3 normal = Vec3Cross(t[2] - t[0], t[1] - t[0]);
      float along = Vec3Dot(query->delta, normal);
      if (along == 0.0f) continue;
      float fraction = Vec3Dot(t[0] - query->start, normal) / along;
      if (fraction < 0.0f || fraction > 1.0f || fraction >= query->hitFraction) continue;
      ZVec3 p = query->start + query->delta * fraction;
      bool inside = true;
      for (int i = 0; i < 3; ++i)
        inside = inside && Vec3Dot(Vec3Cross(t[(i + 1) % 3] - t[i], p - t[i]), normal) <= 0.0f;
      if (!inside) continue;
      query->hitFraction = fraction;
      query->hitPoint = p;
      query->hitObject = floor;
      for (int i = 0; i < 3; ++i) query->hitTriangle[i] = t[i];
      hit = true;
    }
    return hit;
  }

  std::vector<Triangle> triangles;
  ZGEOM* floor = nullptr;
};

ZGEOM_CLASSINFO(FloorRoom, "ZROOM", 0x107F51, 0);

// A square at the height, facing up, as two triangles.
void AddFloor(std::vector<Triangle>* list, float y) {
  list->push_back({ZVec3{-100.0f, y, -100.0f}, ZVec3{100.0f, y, -100.0f}, ZVec3{100.0f, y, 100.0f}});
  list->push_back({ZVec3{-100.0f, y, -100.0f}, ZVec3{100.0f, y, 100.0f}, ZVec3{-100.0f, y, 100.0f}});
}

struct Throw {
  ZVec3 velocity;
  ZVec3 acceleration{0.0f, -10.0f, 0.0f};
  float damping = 0.0f;
  float slide = 1.0f;
  float bounce = 1.0f;
};

class ParticleCollideTest : public GeomTest {
 protected:
  ParticleCollideTest() {
    room = static_cast<FloorRoom*>(Add("Yard", "FloorRoom"));
    database->SetRootGroup(room);
    room->floor = Add("Floor", "ZSTDOBJ", room);
    ball = Add("Ball", "ZSTDOBJ", room);
    ball->GetNode()->SetPos({0.0f, 1.0f, 0.0f});
  }
  ZGEOM_GeomParticle* Launch(const Throw& t) {
    auto* particle = static_cast<ZGEOM_GeomParticle*>(ball->CreateEvent("GeomParticle", 0));
    Properties block;
    block.WriteFloat(0.0f);
    block.WriteLong(1);  // collide
    block.WriteLong(0);
    for (const ZVec3& v : {t.velocity, t.acceleration}) {
      const float values[] = {v.x, v.y, v.z};
      block.WriteFloatArray(values, 3);
    }
    block.WriteFloat(t.damping);
    block.WriteFloat(t.slide);
    block.WriteFloat(t.bounce);
    block.WriteLong(1);  // bounces per frame
    block.WriteLong(0);
    block.WriteLong(0);
    block.WriteLong(0);
    block.WriteGroup();
    DBLK data = block.Read();
    DBREAD reader(data);
    particle->ReadProperties(&reader);
    particle->OnStart();
    return particle;
  }
  // One frame of 1/16 s.
  void Step(ZGEOM_GeomParticle* particle) {
    ZSysInterface::SceneClock clock = system->GetSceneClock();
    clock.previousEngineTime = clock.engineTime;
    clock.engineTime += 64;
    system->SetSceneClock(clock);
    system->SetTimeDelta(1.0f / 16.0f);
    particle->OnFrameUpdate();
  }
  ZVec3 Pos() { return ball->GetNode()->GetPos(); }

  FloorRoom* room;
  ZGEOM* ball;
};

}  // namespace

TEST_F(ParticleCollideTest, WithBounceZeroItSlidesAlongTheFloorAndComesToRest) {
  AddFloor(&room->triangles, 0.0f);
  ZGEOM_GeomParticle* particle = Launch({.velocity = {4.0f, 0.0f, 0.0f}, .damping = 2.0f, .bounce = 0.0f});
  float lastX = 0.0f;
  int frames = 0;
  bool slid = false;
  while (!particle->IsResting() && frames < 400) {
    Step(particle);
    ++frames;
    EXPECT_GE(Pos().y, 0.0f) << frames;
    if (Pos().y < 0.01f && Pos().x > lastX + 0.01f) slid = true;
    lastX = Pos().x;
  }
  EXPECT_TRUE(slid);
  ASSERT_TRUE(particle->IsResting());
  EXPECT_NEAR(Pos().y, 0.0f, 0.01f);
  // At rest it stays where it is.
  ZVec3 rest = Pos();
  for (int i = 0; i < 5; ++i) Step(particle);
  EXPECT_FLOAT_EQ(Pos().x, rest.x);
  EXPECT_FLOAT_EQ(Pos().y, rest.y);
}

TEST_F(ParticleCollideTest, WithOneBouncePerFrameItStopsAtTheFirstSurface) {
  AddFloor(&room->triangles, 0.0f);
  AddFloor(&room->triangles, -1.0f);
  ZGEOM_GeomParticle* particle = Launch({.velocity = {0.0f, -100.0f, 0.0f}, .bounce = 0.5f});
  Step(particle);  // 6.25 units down: through both floors without collision
  EXPECT_NEAR(Pos().y, 0.001f, 1e-4f);
  EXPECT_GT(particle->GetVelocity().y, 0.0f);
}
