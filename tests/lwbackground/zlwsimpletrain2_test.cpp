// The train in a loaded scene: a locomotive and two wagons (boxes 600 and 400 units long) on a
// track from (0, 0, 0) to (2000, 0, 0), a rider on the locomotive, a paths geom that notes what it
// hears and a clock of 1/16 s frames: the wait, the run at its speed with the wagons bumper to
// bumper, the end of a run, the stop message and variable, missing geoms and the saved state.
#include "LWBackground/zlwsimpletrain2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/geomsbase/zboxprimitive.h"
#include "engine/zstdlib/zmat3.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/lwbackground/triggertestsupport.h"
#include "tools/scenewriter/trainwriter.h"

namespace {

using Calls = std::vector<std::string>;

struct TrainSetup {
  int wagons = 2;
  float kmh = 36.0f;
  float wait = 5.0f;
  bool withEnd = true;
  // A variable the player profile declares.
  std::string stopVar = "C02A_FuelDepot";
};

class TrainTest : public TriggerSceneTest {
 protected:
  // Train (0) carries the routine; Loco (1), Wagon1 (2), Wagon2 (3) are boxes; Start (4), End (5)
  // markers; Rider (6) stands 150 above the locomotive; Paths (7) records.
  void LoadTrain(const TrainSetup& setup = {}) {
    SceneWriter scene = SceneWithMessages({});
    const int train = scene.Add("Train", TestTypeGroup);
    AddCar(scene, "Loco", 300.0f, {500.0f, 0.0f, 300.0f});
    AddCar(scene, "Wagon1", 200.0f, {600.0f, 0.0f, 300.0f});
    AddCar(scene, "Wagon2", 200.0f, {700.0f, 0.0f, 300.0f});
    scene.Add("Start", TestTypeStdObj);
    scene[scene.Add("End", TestTypeStdObj)].position = {2000.0f, 0.0f, 0.0f};
    scene[scene.Add("Rider", TestTypeStdObj)].position = {500.0f, 150.0f, 300.0f};
    scene.Add("Paths", TestTypeRecorder);
    AddLevelController(scene);
    scene[train].routines = {{TrainWriter::Routine, 0.0f}};
    TrainWriter::Train written;
    written.locomotive = 2;
    for (int i = 0; i < setup.wagons; i++) written.wagons.push_back(u32(3 + i));
    written.start = 5;
    written.end = setup.withEnd ? 6 : 0;
    written.kmh = setup.kmh;
    written.waitSeconds = setup.wait;
    written.rider = 7;
    written.paths = 8;
    written.stopVariable = setup.stopVar;
    scene[train].properties = TrainWriter::Properties(written);
    LoadLevel(scene);
    train_ = RoutineOf<ZLWSimpleTrain2>("Train", "ZLWSimpleTrain2");
    ASSERT_NE(train_, nullptr) << log.text();
    TakeCalls();
  }
  static void AddCar(SceneWriter& scene, const char* name, float halfLength, const ZVec3& at) {
    const int car = scene.Add(name, ZBoxPrimitive::TypeId);
    scene[car].position = at;
    scene[car].routines = {{"MessageLog", 0.0f}};
    scene[car].properties = SceneWriter::Block([halfLength](DBLKWriter& w) {
      w.WriteFloat(50.0f);
      w.WriteFloat(100.0f);
      w.WriteFloat(halfLength);
      w.WriteGroup();
    });
  }
  ZVec3 At(const char* name) {
    ZMat3 mat;
    ZVec3 pos;
    Find(name)->GetWorldMatPos(&mat, &pos);
    return pos;
  }
  float X(const char* name) { return At(name).x; }
  // Frames until the train starts running; answers how many.
  int FramesUntilRunning(int limit = 200) {
    int frames = 0;
    while (!train_->IsRunning() && frames < limit) Frame(), frames++;
    return frames;
  }

  ZLWSimpleTrain2* train_ = nullptr;
};

TEST_F(TrainTest, ItWaitsAtTheStartRunsAThousandUnitsASecondWithItsWagonsBumperToBumperAndComesBack) {
  LoadTrain();
  EXPECT_FLOAT_EQ(train_->GetSpeed(), 1000.0f) << "36 km/h";
  EXPECT_FLOAT_EQ(X("Loco"), 0.0f) << "at the start marker";
  EXPECT_FLOAT_EQ(X("Wagon1"), -600.0f);
  EXPECT_FLOAT_EQ(X("Wagon2"), -1000.0f);
  EXPECT_EQ(At("Rider"), (ZVec3{0.0f, 150.0f, 0.0f})) << "the rider keeps its place on the locomotive";
  EXPECT_EQ(At("Loco").z, 0.0f);
  // 80 frames make exactly 5 s: it starts on the 81st, where it still stands.
  EXPECT_EQ(FramesUntilRunning(), 81);
  EXPECT_EQ(TakeCalls(), Calls{Heard("Paths", "MSG_PATHS_OFF", 0)});
  EXPECT_FLOAT_EQ(X("Loco"), 0.0f);
  Frames(16);
  EXPECT_FLOAT_EQ(X("Loco"), 1000.0f) << "one second of running";
  EXPECT_FLOAT_EQ(X("Wagon1"), 400.0f);
  EXPECT_FLOAT_EQ(X("Wagon2"), 0.0f);
  EXPECT_FLOAT_EQ(X("Rider"), 1000.0f);
  // The last wagon passes the end marker (2000) when the locomotive passes 3000.
  Frames(32);
  EXPECT_TRUE(train_->IsRunning()) << "the last wagon stands on the marker";
  Frame();
  EXPECT_FALSE(train_->IsRunning());
  EXPECT_EQ(TakeCalls(), Calls{Heard("Paths", "MSG_PATHS_ON", 0)});
  const float stood = X("Loco");
  EXPECT_FLOAT_EQ(stood, 3062.5f);
  EXPECT_EQ(FramesUntilRunning(), 81);
  EXPECT_FLOAT_EQ(X("Loco"), stood) << "it waits where the run ended";
  Frame();
  EXPECT_FLOAT_EQ(X("Loco"), 62.5f) << "back at the start";
}

TEST_F(TrainTest, WithoutWagonsItNeverEndsItsFirstRun) {
  LoadTrain({.wagons = 0});
  FramesUntilRunning();
  Frames(400);
  EXPECT_TRUE(train_->IsRunning());
  EXPECT_GT(X("Loco"), 20000.0f);
  EXPECT_EQ(TakeCalls(), Calls{Heard("Paths", "MSG_PATHS_OFF", 0)});
}

TEST_F(TrainTest, TrainStopLeavesItWhereItIsReopensThePathsAndStopsEveryVehicle) {
  LoadTrain();
  FramesUntilRunning();
  Frames(8);
  TakeCalls();
  const ZVec3 loco = At("Loco"), wagon = At("Wagon2");
  Send(Find("Train"), "TRAIN_STOP", 0);
  EXPECT_TRUE(train_->IsStopped());
  EXPECT_EQ(TakeCalls(),
            (Calls{Heard("Paths", "MSG_PATHS_ON", 0), Heard("Wagon1", "Msg_LWVehicle_Stop", 0),
                   Heard("Wagon2", "Msg_LWVehicle_Stop", 0), Heard("Loco", "Msg_LWVehicle_Stop", 0)}));
  Frames(200);
  EXPECT_EQ(At("Loco"), loco);
  EXPECT_EQ(At("Wagon2"), wagon);
  EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(TrainTest, ASetStopVariableStopsItAtTheStartWithItsLogLine) {
  LoadTrain();
  EXPECT_FALSE(train_->IsStopped()) << "not set";
  SetMissionVar("C02A_FuelDepot", 1);
  ASSERT_EQ(MissionVar("C02A_FuelDepot"), 1);
  train_->OnStart();
  EXPECT_TRUE(train_->IsStopped());
  EXPECT_TRUE(log.Contains("\nSTOP TRAIN, MissionVar: C02A_FuelDepot\n\n"));
  Frames(200);
  EXPECT_FLOAT_EQ(X("Loco"), 0.0f);
}

struct StopVarCase {
  size_t length;
  bool kept;
};

class TrainStopVarTest : public TrainTest, public testing::WithParamInterface<StopVarCase> {};

TEST_P(TrainStopVarTest, ANameOverThirtyOneCharactersIsRefusedWithAWarning) {
  const StopVarCase& c = GetParam();
  const std::string name(c.length, 'V');
  LoadTrain({.stopVar = name});
  EXPECT_EQ(std::string(train_->GetStopVar()), c.kept ? name : "");
  EXPECT_EQ(log.Contains("longer than 31 characters"), !c.kept);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TrainStopVarTest,
                         testing::Values(StopVarCase{31, true}, StopVarCase{32, false},
                                         StopVarCase{200, false}));

TEST_F(TrainTest, AMissingMarkerLeavesTheTrainStanding) {
  LoadTrain({.withEnd = false});
  EXPECT_TRUE(log.Contains("WARNING: ZLWSimpleTrain2 on Train: the locomotive or a marker is missing"));
  Frames(200);
  EXPECT_EQ(At("Loco"), (ZVec3{500.0f, 0.0f, 300.0f}));
  EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(TrainTest, TheStateSavesLoadsAndSavesTheSameAndAGameLoadGoesOnWhereItWas) {
  LoadTrain();
  FramesUntilRunning();
  Frames(16);
  ExpectSaveLoadSaveSame(train_);
  SaveAndRestore(now);
  train_ = RoutineOf<ZLWSimpleTrain2>("Train", "ZLWSimpleTrain2");
  ASSERT_NE(train_, nullptr) << log.text();
  EXPECT_TRUE(train_->IsRunning());
  EXPECT_FLOAT_EQ(train_->GetElapsed(), 1.0f);
  Frames(16);
  EXPECT_FLOAT_EQ(X("Loco"), 2000.0f);
  EXPECT_FLOAT_EQ(X("Wagon2"), 1000.0f);
}

}  // namespace
