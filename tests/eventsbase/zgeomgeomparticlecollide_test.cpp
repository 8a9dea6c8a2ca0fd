// Thrown geoms against surfaces: the scene's root is a room whose line queries test the triangles
// of a floor list (world space, hit object "Floor"), so the particle's slide, rest and bounce can
// be followed frame by frame. With a sound module installed, the impacts' sounds.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "engine/audio/soundengine/zsoundbank.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zgeomgeomparticle.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zcoliline.h"
#include "tests/audio/soundscenetest.h"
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
  s32 bouncesPerFrame = 1;
  u32 impactSound = 0;
  u32 soundSet = 0;  // material sound set, written only when set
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
    block.WriteLong(t.bouncesPerFrame);
    block.WriteLong(s32(t.impactSound));
    block.WriteLong(0);
    block.WriteLong(0);
    if (t.soundSet) {
      block.WriteLong(0);  // deactivate at end
      block.WriteSndRef(t.soundSet);
    }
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

namespace {

// Primitives whose surface material index a test sets.
class MaterialPrims : public ZPrimControlWintel {
 public:
  bool GetPrimMaterialIndex(u32 primitive, u32* index) override {
    auto found = indices.find(primitive);
    if (found == indices.end()) return false;
    *index = found->second;
    return true;
  }
  std::map<u32, u32> indices;
};

// The floor is "Slab" in the room "Hall" (so impacts sound in that room), its primitive 5; the bank
// holds the impact sound "Knock" and the material set "Impacts" of "Stone" and "default".
class ParticleImpactSoundTest : public ParticleCollideTest, public TestSoundModule {
 protected:
  static constexpr u32 SlabPrimitive = 5;
  static constexpr u32 StoneType = 7;

  ParticleImpactSoundTest() : TestSoundModule(system) {
    knock = bank.AddWave("Knock", 0x100, 1.0f);
    stone = bank.AddWave("Stone", 0x100, 1.0f);
    fallback = bank.AddWave("default", 0x100, 1.0f);
    impacts = bank.AddSet("Impacts", SOUNDSET_SEQUENTIAL, {stone, fallback});
    SetBank(bank);
    renderer->SetPrimControl(prims);
    system->InstallRenderer(renderer);
    hall = Add("Hall", "ZROOM", room);
    room->floor = Add("Slab", "ZSTDOBJ", hall);
    room->floor->GetNode()->SetPrimitive(SlabPrimitive);
  }
  ~ParticleImpactSoundTest() override {
    // The rooms give their sounds back while the module is there.
    delete hall;
    system->InstallRenderer(nullptr);
    delete renderer;
  }
  // The surface material "Stone" for the slab's primitive.
  void StoneSlab() {
    auto* desc = static_cast<ZMaterialDesc*>(Add("Stone", "ZMaterialDesc"));
    desc->Type = StoneType;
    desc->RegisterMaterial();
    prims->indices[SlabPrimitive] = StoneType;
  }
  // The records of the sounds playing, oldest first.
  std::vector<ZSoundObject*> Played() {
    std::vector<ZSoundObject*> records;
    REFTAB* playing = sound->GetPlayingList();
    for (int i = 0; i < playing->GetCount(); ++i)
      records.push_back(sound->GetSoundObject(u32(playing->GetAt(i))));
    return records;
  }

  SoundBankWriter bank;
  u32 knock = 0, stone = 0, fallback = 0, impacts = 0;
  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  MaterialPrims* prims = new MaterialPrims();
  ZGEOM* hall = nullptr;
};

}  // namespace

TEST_F(ParticleImpactSoundTest, TheImpactSoundsAsLoudAsTheBounceInTheHitRoom) {
  struct Case {
    float bounce;
    float volume;  // 0: silent
  };
  // Falling at 100.1: the bounced speed minus 5, x 0.05, clamped to 1, x 0.7.
  for (const Case& c : {Case{0.5f, 0.7f}, Case{0.15f, 0.3505f}, Case{0.04f, 0.0f}}) {
    AddFloor(&room->triangles, 0.0f);
    ball->GetNode()->SetPos({0.0f, 1.0f, 0.0f});
    system->Push({0.75f});  // the pitch draw
    ZGEOM_GeomParticle* particle =
        Launch({.velocity = {0.0f, -100.0f, 0.0f}, .bounce = c.bounce, .impactSound = knock});
    size_t before = Played().size();
    Step(particle);
    std::vector<ZSoundObject*> played = Played();
    ASSERT_EQ(played.size() - before, c.volume > 0.0f ? 1u : 0u) << c.bounce;
    if (c.volume > 0.0f) {
      ZSoundObject* record = played.back();
      EXPECT_EQ(record->sound, knock);
      EXPECT_NEAR(record->volumeFactor, c.volume, 2e-3f) << c.bounce;
      EXPECT_EQ(record->pitch, 10) << "trunc((0.75 - 0.5) x 40)";
    }
    ball->RemoveEventByName("GeomParticle");
    room->triangles.clear();
  }
}

TEST_F(ParticleImpactSoundTest, TheMaterialSetSoundsTheSurfacesMaterialOrDefault) {
  AddFloor(&room->triangles, 0.0f);
  ZGEOM_GeomParticle* particle =
      Launch({.velocity = {0.0f, -100.0f, 0.0f}, .bounce = 0.5f, .soundSet = impacts});
  Step(particle);
  ASSERT_EQ(Played().size(), 1u);
  EXPECT_EQ(Played()[0]->sound, fallback) << "no material record: \"default\"";
  ball->RemoveEventByName("GeomParticle");

  StoneSlab();
  ball->GetNode()->SetPos({0.0f, 1.0f, 0.0f});
  particle = Launch({.velocity = {0.0f, -100.0f, 0.0f}, .bounce = 0.5f, .soundSet = impacts});
  Step(particle);
  ASSERT_EQ(Played().size(), 2u);
  EXPECT_EQ(Played()[1]->sound, stone);
  EXPECT_NEAR(Played()[1]->volumeFactor, 0.7f, 1e-3f);
}

TEST_F(ParticleImpactSoundTest, EachSoundPlaysOncePerFrame) {
  // Between a floor and a ceiling 2 apart a fast particle strikes three times in one frame: the
  // impact sound takes the first, the material set the second, the third is silent.
  AddFloor(&room->triangles, 0.0f);
  AddFloor(&room->triangles, 2.0f);
  std::swap(room->triangles[2][1], room->triangles[2][2]);  // the ceiling faces down
  std::swap(room->triangles[3][1], room->triangles[3][2]);
  StoneSlab();
  ZGEOM_GeomParticle* particle = Launch({.velocity = {0.0f, -200.0f, 0.0f},
                                         .acceleration = {0.0f, 0.0f, 0.0f},
                                         .bouncesPerFrame = 3,
                                         .impactSound = knock,
                                         .soundSet = impacts});
  Step(particle);
  std::vector<ZSoundObject*> played = Played();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0]->sound, knock);
  EXPECT_EQ(played[1]->sound, stone);
  EXPECT_GT(Pos().y, 0.0f);
  EXPECT_LT(Pos().y, 2.0f);
  // The next frame has both again.
  Step(particle);
  EXPECT_GE(Played().size(), 3u);
}
