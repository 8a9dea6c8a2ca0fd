// The fog controller on "Fog" and an impact fog on "Blast" (10 units from the hero stand-in "Hero"
// on x) in a loaded scene; the scene's clock is set by the tests. Slow motion on a message.
#include "LWBackground/fogcontroller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "LWBackground/timebender.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwbackground/levelobjectscene.h"

namespace {

FogBurst BurstAt(ZVec3 position, ZTime start, float speed, float decay, float strength) {
  return {position, start, speed, decay, strength, {1.0f, 0.5f, 0.0f}};
}

struct WeightCase {
  ZTime age;
  float decay;
  float expected;  // factor of the strength
};

class BurstWeightTest : public testing::TestWithParam<WeightCase> {};

// A burst 10 units away with speed 10: its radius 30 sqrt(t) reaches the point at 1/9 s and
// covers it fully at radius 20 (4/9 s); the strength falls by 4 every decay time.
TEST_P(BurstWeightTest, GrowsOverThePointAndDecays) {
  const WeightCase& c = GetParam();
  const FogBurst burst = BurstAt({10.0f, 0.0f, 0.0f}, 1000, 10.0f, c.decay, 2.0f);
  EXPECT_NEAR(FogController::BurstWeight(burst, {0.0f, 0.0f, 0.0f}, ZTime(1000 + c.age)), 2.0f * c.expected,
              1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BurstWeightTest,
    testing::Values(WeightCase{0, 1.0f, 0.0f},
                    WeightCase{113, 1.0f, 0.0f},  // radius 9.97: not yet
                                                  // radius 15: (15 - 10) / 7.5 into the outer half
                    WeightCase{256, 1.0e6f, 2.0f / 3.0f},
                    // radius 20.02: full weight, decayed by 4^(-456/1024)
                    WeightCase{456, 1.0f, 0.53903f}, WeightCase{4096, 2.0f, 0.0625f},
                    // a decay time of 0 or below weighs nothing rather than dividing by zero
                    WeightCase{456, 0.0f, 0.0f}, WeightCase{456, -1.0f, 0.0f}));

class FogControllerTest : public LevelObjectSceneTest {
 protected:
  void LoadFog() {
    SceneWriter scene = SceneWithMessages({"Activate", "ImpactFog"});
    const int fog = scene.Add("Fog", TestTypeStdObj);
    scene[fog].routines = {{"ZGEOM_FogController", 0.0f}};
    scene.Add("Hero", TestTypeStdObj);
    const int blast = scene.Add("Blast", TestTypeStdObj);
    scene[blast].position = {10.0f, 0.0f, 0.0f};
    scene[blast].routines = {{"ZGEOM_ImpactFog", 0.0f}};
    scene[blast].properties = SceneWriter::Block([](DBLKWriter& w) {
      w.WriteFloat(10.0f);
      w.WriteFloat(1.0e6f);
      w.WriteFloat(0.4f);
      const s32 colour[3] = {255, 0, 0};
      w.WriteLongArray(colour, 3);
      w.WriteGroup();
    });
    LoadLevel(scene);
    fog_ = RoutineOf<FogController>("Fog", "FogController");
    ASSERT_NE(fog_, nullptr) << log.text();
    CCom* values = database->GetSceneCom();
    values->SetFloatTyped("CameraFogBegin", 0.6f, COMTYPE_FLOAT);
    values->SetFloatTyped("CameraFogFull", 0.9f, COMTYPE_FLOAT);
    values->SetLongTyped("VanguardGround", s32(Ref(Find("Hero"))), COMTYPE_REF);
    fog_->OnStart();
  }
  float SceneFloat(const char* name) {
    float value = 0.0f;
    database->GetSceneCom()->GetFloatValue(name, &value);
    return value;
  }

  FogController* fog_ = nullptr;
};

TEST_F(FogControllerTest, RegistersInTheGameDataAndTakesImpactFogAtTheBlast) {
  LoadFog();
  ASSERT_NE(ZLWGameData::Get(), nullptr);
  EXPECT_EQ(ZLWGameData::Get()->fogController, fog_);
  FrameAt(100);
  Send(Find("Blast"), "Activate", 0);
  ASSERT_EQ(fog_->GetBurstCount(), 1u);
  EXPECT_FLOAT_EQ(fog_->GetBurst(0).position.x, 10.0f);
  EXPECT_EQ(fog_->GetBurst(0).start, ZTime(100));
  EXPECT_FLOAT_EQ(fog_->GetBurst(0).colour[0], 1.0f);
  // Not yet reached: the base distances stand.
  FrameAt(200);
  EXPECT_FLOAT_EQ(SceneFloat("CameraFogBegin"), 0.6f);
  // Covering the hero fully, the burst thickens the fog by its strength.
  FrameAt(100 + 1024);
  EXPECT_NEAR(SceneFloat("CameraFogBegin"), 0.2f, 1e-3f);
  EXPECT_NEAR(SceneFloat("CameraFogFull"), 0.5f, 1e-3f);
}

TEST_F(FogControllerTest, ASixthBurstReplacesTheWeakest) {
  LoadFog();
  FrameAt(5000);
  const float strengths[5] = {0.5f, 0.3f, 0.2f, 0.2f, 0.4f};
  for (float s : strengths) fog_->AddBurst(BurstAt({}, 5000, 1.0f, 1.0f, s));
  fog_->AddBurst(BurstAt({}, 5000, 1.0f, 1.0f, 0.9f));
  ASSERT_EQ(fog_->GetBurstCount(), 5u);
  EXPECT_FLOAT_EQ(fog_->GetBurst(2).strength, 0.9f) << "the first of the equal weakest";
  EXPECT_FLOAT_EQ(fog_->GetBurst(3).strength, 0.2f);
}

TEST_F(FogControllerTest, SavesLoadsAndSavesTheSameAndRefusesMoreThanFiveBursts) {
  LoadFog();
  for (int i = 0; i < 3; i++)
    fog_->AddBurst(BurstAt({float(i), 2.0f, 3.0f}, ZTime(40 * i), 5.0f, 2.0f, 0.25f));
  ExpectSaveLoadSaveSame(fog_);
  std::vector<u8> saved = SavedState(fog_);
  // count, five 40-byte slots, hero, fog begin and full, colour, level term
  ASSERT_GE(saved.size(), 232u);
  const size_t countAt = saved.size() - 232;
  EXPECT_EQ(saved[countAt], 3);
  saved[countAt] = 6;
  EXPECT_FALSE(LoadState(fog_, saved));
  EXPECT_EQ(fog_->GetBurstCount(), 3u) << "a refused load leaves the bursts";
}

struct BendCase {
  uword data;
  float multiplier;
};

class TimeBenderTest : public LevelObjectSceneTest, public testing::WithParamInterface<BendCase> {};

TEST_P(TimeBenderTest, SetsTheMultiplierOrNormalSpeedOutsideOneToTwoHundred) {
  SceneWriter scene = SceneWithMessages({"SetTimeMultiplier"});
  const int bender = scene.Add("Bender", TestTypeStdObj);
  scene[bender].routines = {{"ZGEOM_TimeBender", 0.0f}};
  LoadLevel(scene);
  system->SetTimeMultiplier(0.3f);
  Send(Find("Bender"), "SetTimeMultiplier", GetParam().data);
  EXPECT_FLOAT_EQ(system->GetTimeMultiplier(), GetParam().multiplier);
  EXPECT_NE(log.text().find("time bending"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeBenderTest,
                         testing::Values(BendCase{50, 0.5f}, BendCase{1, 0.01f}, BendCase{200, 2.0f},
                                         BendCase{0, 1.0f}, BendCase{250, 1.0f}, BendCase{uword(-1), 1.0f}));

}  // namespace
