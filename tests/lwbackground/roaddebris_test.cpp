// Road debris in a loaded scene: the list "Debris" of box volumes with the routine, the template
// "Piece", the hero (made at run time as the single player's view hero) and its game camera
// "MainCamera" at the origin looking along +z. The tests step the routine's frame themselves with
// a clock and frame time they set, and seed the system random.
#include "LWBackground/roaddebris.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "tests/lwbackground/herotestsupport.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/lwbackground/triggertestsupport.h"
#include "tools/scenewriter/roaddebriswriter.h"

namespace {

struct DebrisSetup {
  s32 count = 5;
  ZVec3 boxAt{0.0f, 0.0f, 1000.0f};
  ZVec3 boxHalf{100.0f, 100.0f, 100.0f};
  ZVec3 velocity{};
  ZVec3 spread{};
};

class RoadDebrisTest : public TriggerSceneTest {
 protected:
  void LoadDebris(const DebrisSetup& setup) {
    SceneWriter scene;
    const int piece = scene.Add("Piece", TestTypeStdObj);
    scene[scene.Add("MainCamera", TestTypeStdObj)].routines = {{"LWCamera1", 0.0f}};
    const int box = scene.Add("Source", ZBoxPrimitive::TypeId);
    scene[box].position = setup.boxAt;
    scene[box].properties = RoadDebrisWriter::BoxProperties(setup.boxHalf);
    const int list = scene.Add("Debris", ListTypeId);
    scene[list].routines = {{RoadDebrisWriter::Routine, 0.0f}};
    scene[list].properties = RoadDebrisWriter::Properties(
        {{u32(box + 1)}, u32(piece + 1), setup.count, setup.velocity, setup.spread});
    LoadLevel(scene);
    debris_ = RoutineOf<RoadDebris>("Debris", "RoadDebris");
    ASSERT_NE(debris_, nullptr) << log.text();
    auto* place =
        dynamic_cast<ZGROUP*>(database->GetRootGroup()->CreateChild("HeroPlace", "ZGROUP", false, true));
    ASSERT_NE(place, nullptr);
    auto* hero = dynamic_cast<ZLWHERO*>(place->CreateChild("Hero", "ZLWHERO", false, true));
    ASSERT_NE(hero, nullptr) << log.text();
    SetUpSinglePlayerHero(hero);
    ASSERT_NE(hero->GetCamera(), nullptr) << "the hero's camera is the scene's MainCamera";
    system->SeedRandom(7, ZSRC);
  }
  // One frame of the routine, the clock moved by the ticks, the frame lasting the seconds.
  void Step(ZTime ticks, float seconds) {
    now += ticks;
    system->SetEngineTime(now);
    system->SetTimeDelta(seconds);
    debris_->OnFrameUpdate();
  }
  // Frames long enough that every frame's spawn check passes (0.3 x 4 > any draw).
  void SureSpawns(int frames) {
    for (int i = 0; i < frames; i++) Step(1, 4.0f);
  }
  int PiecesMade() {
    int made = 0;
    for (int k = 0; k < debris_->GetRecordCount(); k++) made += debris_->GetRecord(k).geom ? 1 : 0;
    return made;
  }
  ZVec3 PiecePos(int k) {
    ZMat3 mat;
    ZVec3 pos;
    ZGEOM::GeomOf(debris_->GetRecord(k).geom)->GetWorldMatPos(&mat, &pos);
    return pos;
  }

  RoadDebris* debris_ = nullptr;
};

struct CountCase {
  s32 written;
  int records;
};

class RoadDebrisCountTest : public RoadDebrisTest, public testing::WithParamInterface<CountCase> {};

TEST_P(RoadDebrisCountTest, TheCountIsClampedAndBoundsTheFlyingPieces) {
  LoadDebris({.count = GetParam().written});
  EXPECT_EQ(debris_->GetRecordCount(), GetParam().records);
  SureSpawns(8);
  EXPECT_EQ(debris_->FlyingCount(), GetParam().records) << "one spawn a frame until every record flies";
  EXPECT_EQ(PiecesMade(), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(Counts, RoadDebrisCountTest,
                         testing::Values(CountCase{8, 5}, CountCase{5, 5}, CountCase{2, 2}, CountCase{0, 0},
                                         CountCase{-3, 0}));

TEST_F(RoadDebrisTest, TheSpawnCheckComparesADrawWithTheFrameTimeTimesThePerSecondRate) {
  LoadDebris({});
  // 0.3 spawns a second: a frame of 1/30 s passes when the draw is below 0.01, none of 0 s ever.
  for (int i = 0; i < 50; i++) Step(1, 0.0f);
  EXPECT_EQ(debris_->FlyingCount(), 0);
  int frames = 0;
  while (debris_->FlyingCount() == 0 && frames < 100000) Step(1, 1.0f / 30.0f), frames++;
  EXPECT_EQ(debris_->FlyingCount(), 1);
  EXPECT_GT(frames, 1) << "a pass at once would be a 1-in-100 draw";
}

struct PlaceCase {
  const char* name;
  ZVec3 boxAt;
  bool spawns;
};

class RoadDebrisPlaceTest : public RoadDebrisTest, public testing::WithParamInterface<PlaceCase> {};

// The box is tiny so its points are where it stands; the camera looks along +z.
TEST_P(RoadDebrisPlaceTest, FarPointsSpawnOnlyInTheViewWedge) {
  LoadDebris({.boxAt = GetParam().boxAt, .boxHalf = {1.0f, 1.0f, 1.0f}});
  SureSpawns(20);
  EXPECT_EQ(debris_->FlyingCount() > 0, GetParam().spawns);
}

INSTANTIATE_TEST_SUITE_P(Places, RoadDebrisPlaceTest,
                         testing::Values(PlaceCase{"NearBehind", {0.0f, 0.0f, -4000.0f}, true},
                                         PlaceCase{"FarBehind", {0.0f, 0.0f, -6000.0f}, false},
                                         PlaceCase{"FarAhead", {0.0f, 0.0f, 6000.0f}, true},
                                         PlaceCase{"FarAside", {6000.0f, 0.0f, 100.0f}, false},
                                         PlaceCase{"BeyondRange", {0.0f, 0.0f, 8000.0f}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoadDebrisTest, APieceInViewFliesUntilItLeavesItsBoxByMoreThanTheMargin) {
  // One piece drifting +x at 30 units a second from a box of half-size 100 ahead of the camera: it
  // needs more than 6 s to pass the box's margin.
  LoadDebris({.count = 1, .boxHalf = {100.0f, 1.0f, 1.0f}, .velocity = {30.0f, 0.0f, 0.0f}});
  Step(1, 4.0f);
  ASSERT_EQ(debris_->FlyingCount(), 1);
  const float startX = PiecePos(0).x;
  EXPECT_EQ(debris_->GetRecord(0).velocity.x, 30.0f) << "no spread";
  // Frames of 1/16 s: it stays seen, so only its box ends its flight.
  int frames = 0;
  while (debris_->FlyingCount() == 1 && frames < 400) Step(64, 0.0625f), frames++;
  const float reached = startX + frames * 1.875f;
  EXPECT_GT(reached, 300.0f) << "it flew past the box and its margin before it went";
  EXPECT_LE(reached, 300.0f + 1.875f);
  EXPECT_GT(frames * 64, int(RoadDebris::Lifetime)) << "longer than an unseen piece lives";
}

TEST_F(RoadDebrisTest, APieceOutOfViewGoesFiveSecondsAfterItsSpawn) {
  LoadDebris({.count = 1, .boxAt = {0.0f, 0.0f, -1000.0f}});
  Step(1, 4.0f);
  ASSERT_EQ(debris_->FlyingCount(), 1);
  const ZTime spawned = debris_->GetRecord(0).spawn;
  Step(RoadDebris::Lifetime, 0.0f);
  EXPECT_EQ(debris_->FlyingCount(), 1) << "at five seconds it still flies";
  Step(1, 0.0f);
  EXPECT_EQ(debris_->FlyingCount(), 0);
  EXPECT_EQ(now - spawned, RoadDebris::Lifetime + 1);
  SureSpawns(1);
  EXPECT_EQ(debris_->FlyingCount(), 1);
  EXPECT_EQ(PiecesMade(), 1) << "the freed geom is reused";
}

TEST_F(RoadDebrisTest, SavesLoadsAndSavesTheSameAndKeepsItsPieces) {
  LoadDebris({.velocity = {10.0f, 0.0f, 0.0f}, .spread = {5.0f, 5.0f, 5.0f}});
  SureSpawns(3);
  ExpectSaveLoadSaveSame(debris_);
  const RoadDebrisRecord before = debris_->GetRecord(0);
  SaveAndRestore(now);
  debris_ = RoutineOf<RoadDebris>("Debris", "RoadDebris");
  ASSERT_NE(debris_, nullptr);
  EXPECT_EQ(debris_->FlyingCount(), 3);
  EXPECT_EQ(debris_->GetRecord(0).velocity.z, before.velocity.z);
  EXPECT_EQ(debris_->GetRecord(0).spawn, before.spawn);
}

TEST_F(RoadDebrisTest, ALoadedRecordIsUsableOnlyWithItsGeomASourceAndAFiniteVelocity) {
  LoadDebris({});
  SureSpawns(1);
  RoadDebrisRecord record = debris_->GetRecord(4);
  ASSERT_FALSE(record.free);
  EXPECT_TRUE(RoadDebris::LoadedRecordUsable(record, 1));
  RoadDebrisRecord bad = record;
  bad.source = 1;
  EXPECT_FALSE(RoadDebris::LoadedRecordUsable(bad, 1));
  bad = record;
  bad.source = -1;
  EXPECT_FALSE(RoadDebris::LoadedRecordUsable(bad, 1));
  bad = record;
  bad.geom = 0;
  EXPECT_FALSE(RoadDebris::LoadedRecordUsable(bad, 1));
  bad = record;
  bad.velocity.y = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(RoadDebris::LoadedRecordUsable(bad, 1));
}

}  // namespace
