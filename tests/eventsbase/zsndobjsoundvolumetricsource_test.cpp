// Box-shaped sources: the level inside and outside the box, the far formula, fading switched off by a short
// step, the 3D sound moved to the nearest point of a box that stays, and the simple linear box.
#include "engine/eventsbase/zsndobjsoundvolumetricsource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/zstdlib/ccom.h"
#include "tests/eventsbase/soundroutinetest.h"
#include "tests/zstdlib/mathexpect.h"

namespace {

// Checks how a box-shaped source turns the listener's position into the volume, pan or position of
// its sound. Box holds the properties of one source, with defaults that give a silent inside and
// no fading, so a test names just the values it changes. Fill writes them to a new source,
// HearFrom places the listener and runs one update, and the results are read from the sound record
// or the source's node. The second fixture does the same for the simple linear box, mostly by
// asking VolumeAt directly.
struct Box {
  ZVec3 half{5.0f, 1.0f, 1.0f};
  bool insideAudible = false;
  float insideDb = -6.0f;
  float refMetres = 1.0f;
  float rolloff = 1.0f;
  float panScale = 1.0f;
  float fadeTime = 1.0f;
  float fadeStep = 0.005f;
};

class VolumetricSourceTest : public SoundRoutineTest {
 protected:
  VolumetricSourceTest() {
    ear = Add("Ear");
    sound->SetListener(Ref(ear));
  }
  ZSNDOBJ_SoundVolumetricSource* Fill(const Box& b, s32 type = SOUNDTYPE_2D) {
    source = AddSource();
    // The type is in the record before the routine is attached to the source.
    RecordOf(source)->type = type;
    return Attach<ZSNDOBJ_SoundVolumetricSource>(source, "SoundVolumetricSource", [&](Properties& p) {
      // The write order must match the order in which the routine reads its properties; the fields
      // of Box are declared in the same order.
      for (float v : {b.half.x, b.half.y, b.half.z}) p.WriteFloat(v);
      p.WriteLong(b.insideAudible ? 1 : 0);
      for (float v : {b.insideDb, b.refMetres, b.rolloff, b.panScale}) p.WriteFloat(v);
      p.WriteLong(0);
      p.WriteLong(0);
      for (float v : {0.0f, 0.0f, b.fadeTime, b.fadeStep}) p.WriteFloat(v);
    });
  }
  // The listener at the point, then one update 0.2 s after the last.
  void HearFrom(const ZVec3& at) {
    ear->SetPos(at);
    // At 1024 ticks a second 205 ticks are 0.2002 s, while 204 would fall just short of 0.2 s.
    now += 205;
    FrameAt(now);
  }
  float Volume() { return RecordOf(source)->volumeFactor; }
  s32 Pan() { return RecordOf(source)->pan; }

  ZGEOM* ear = nullptr;
  ZSNDOBJ* source = nullptr;
  ZTime now = 0;
};

TEST_F(VolumetricSourceTest, InsideASilentBoxVolumeAndPanAreZeroAndAnAudibleOneGivesItsLevel) {
  Fill({});
  // A pan other than zero beforehand shows that the update itself writes the 0.
  RecordOf(source)->pan = 30;
  HearFrom({1.0f, 0.5f, 0.0f});
  EXPECT_EQ(Volume(), 0.0f);
  EXPECT_EQ(Pan(), 0);
  Fill({.insideAudible = true});
  HearFrom({1.0f, 0.5f, 0.0f});
  // 10^(-6 / 20) = 0.501.
  EXPECT_NEAR(Volume(), 0.501f, 0.001f);
}

TEST_F(VolumetricSourceTest, ALoadedSourceReadsItsOwnPropertiesAgainAndGoesOn) {
  ZSNDOBJ_SoundVolumetricSource* saved = Fill({.insideAudible = true});
  HearFrom({1.0f, 0.5f, 0.0f});
  ZSNDOBJ_SoundVolumetricSource* loaded = Fill({.insideAudible = true, .insideDb = -12.0f});
  ASSERT_TRUE(CopyState(saved, loaded));
  // Overwritten so that the value read below can come from nowhere but the update after the load;
  // 10^(-12 / 20) = 0.251.
  RecordOf(source)->volumeFactor = 1.0f;
  HearFrom({1.0f, 0.5f, 0.0f});
  EXPECT_NEAR(Volume(), 0.251f, 0.001f) << "its own -12 dB, not the saved source's -6 dB";
}

TEST_F(VolumetricSourceTest, FarOffTheLevelFallsSixDecibelsADoublingPastTheBoxAndAShortStepMeansNoFading) {
  ZSNDOBJ_SoundVolumetricSource* box = Fill({});
  EXPECT_FALSE(box->IsFading());
  HearFrom({50.0f, 0.0f, 0.0f});
  const float pi = std::numbers::pi_v<float>;
  // The reference distance of 1 m is 100 units. l1 and l2 stem from the half extents 1 and 5, and
  // e from the 45 units between the listener and the face at x = 5.
  float l1 = std::log2(1.0f + 1.0f / (pi * 100.0f));
  float l2 = std::log2(1.0f + 5.0f / (pi * 100.0f));
  float e = std::log2((45.0f + 100.0f - 5.0f / pi) / 100.0f);
  // With e = 0.520 and l2 = 0.023 the loss is 6 * 0.520 + 3 * 0.023 = 3.19 dB, a factor of about
  // 0.69. The pan below scales the sum of all three terms and comes to about -547.
  EXPECT_NEAR(Volume(), std::pow(10.0f, -(6.0f * e + 3.0f * l2) / 20.0f), 1e-5f);
  // The listener's side axis points away from the box: the pan is at its far left.
  EXPECT_EQ(Pan(), s32(PanCurve(0.0f) * (l1 + l2 + e) * 100.0f));
  EXPECT_NEAR(PanCurve(0.0f), -10.0f, 0.001f);
}

TEST_F(VolumetricSourceTest, BetweenUpdatesTheLastValuesAreWrittenAgain) {
  Fill({});
  HearFrom({50.0f, 0.0f, 0.0f});
  float far = Volume();
  RecordOf(source)->volumeFactor = 0.0f;
  ear->SetPos({6.0f, 0.0f, 0.0f});
  // 40 ticks are 0.04 s, too soon for a new calculation. The zeroed volume must come back as the
  // old far value, not as one for the nearer listener.
  FrameAt(now + 40);
  EXPECT_EQ(Volume(), far);
}

TEST_F(VolumetricSourceTest, AThreeDimensionalSoundMovesToTheNearestPointOfABoxThatStays) {
  Fill({}, SOUNDTYPE_3D);
  HearFrom({50.0f, 0.5f, 3.0f});
  EXPECT_TRUE(VecNear(source->GetNode()->GetPos(), {5.0f, 0.5f, 1.0f}));
  // The first update moved the node to x = 5. A box that followed its node would now reach from 0
  // to 10 and give x = 0; -5 shows that it kept its first centre.
  HearFrom({-50.0f, 0.0f, 0.0f});
  EXPECT_TRUE(VecNear(source->GetNode()->GetPos(), {-5.0f, 0.0f, 0.0f}));
}

TEST_F(VolumetricSourceTest, WithFadingTheVolumeClimbsInStepsToTheInsideLevel) {
  Fill({.insideAudible = true, .fadeTime = 1.0f, .fadeStep = 0.1f});
  ear->SetPos({0.0f, 0.0f, 0.0f});
  std::vector<float> seen;
  for (int frame = 1; frame <= 14; ++frame) {
    FrameAt(frame * 205);
    seen.push_back(Volume());
  }
  // Equal neighbours pass too, so the volume may rest between steps but must not drop.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // The third update, about 0.6 s in, has to lie between silence and the inside level of 0.501.
  EXPECT_GT(seen[2], 0.0f);
  EXPECT_LT(seen[2], 0.5f);
  EXPECT_NEAR(seen.back(), 0.501f, 0.01f);
}

class Volume2DTest : public SoundRoutineTest {
 protected:
  ZSNDOBJ_SoundVolume2D* Ramp(const ZVec3& half) {
    source = AddSource();
    return Attach<ZSNDOBJ_SoundVolume2D>(source, "SoundVolume2D", [&](Properties& p) {
      for (float v : {half.x, half.y, half.z}) p.WriteFloat(v);
    });
  }
  ZSNDOBJ* source = nullptr;
};

TEST_F(Volume2DTest, TheVolumeRampsFromTheCentreToTheFacesAndZeroExtentsGiveFullVolume) {
  ZSNDOBJ_SoundVolume2D* box = Ramp({10.0f, 4.0f, 0.0f});
  // 1 - 5 / 10 = 0.5. The z extent is 0, which takes that axis out of the sum, so z = 100 does not
  // silence the sound.
  EXPECT_EQ(box->VolumeAt({5.0f, 0.0f, 100.0f}), 0.5f);
  // Here y decides: 1 - 3 / 4 = 0.25.
  EXPECT_EQ(box->VolumeAt({0.0f, 3.0f, 0.0f}), 0.25f);
  EXPECT_EQ(box->VolumeAt({12.0f, 0.0f, 0.0f}), 0.0f);
  EXPECT_EQ(Ramp({0.0f, 0.0f, 0.0f})->VolumeAt({1000.0f, -5.0f, 3.0f}), 1.0f);
}

TEST_F(Volume2DTest, TheSavedExtentsLoadBack) {
  // The extents travel in the saved state: the target is built with zeros and would otherwise
  // answer 1 everywhere.
  ZSNDOBJ_SoundVolume2D* saved = Ramp({10.0f, 4.0f, 2.0f});
  ZSNDOBJ_SoundVolume2D* loaded = Ramp({0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(CopyState(saved, loaded));
  EXPECT_EQ(loaded->GetHalfExtents(), (ZVec3{10.0f, 4.0f, 2.0f}));
  EXPECT_EQ(loaded->VolumeAt({5.0f, 0.0f, 0.0f}), 0.5f);
}

TEST_F(Volume2DTest, TheListenerIsThePlayerObjectInListenerModeThree) {
  Ramp({10.0f, 10.0f, 10.0f});
  ZGEOM* player = Add("Player");
  player->SetPos({5.0f, 0.0f, 0.0f});
  database->GetSceneCom()->SetIntTyped("VanguardGround", s32(Ref(player)), COMTYPE_GEOMREF);
  // No listener is set on the sound module here, so the 0.5 below must come from the player, 5
  // units along an extent of 10.
  ASSERT_EQ(SoundListenerMode(), 3);
  FrameAt(100);
  EXPECT_EQ(RecordOf(source)->volumeFactor, 0.5f);
}

}  // namespace
