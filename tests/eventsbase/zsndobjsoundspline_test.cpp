// Sound along splines: the decibel sum of two levels, the time slicing of a pass, too few samples,
// a listener nearer than half the spacing, and a spacing that is refused.
#include "engine/eventsbase/zsndobjsoundspline.h"

#include <gtest/gtest.h>

#include "engine/zstdlib/ccom.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/eventsbase/soundroutinetest.h"

namespace {

// Checks how a sound spread along splines gets its level, from the sum of two levels to the volume
// in the source's sound record. The sum is called directly; the other tests attach the routine to
// a fresh source and drive it by stepping the clock with FrameAt. The samples of a pass are
// divided over several frames, and the volume is written when the pass is complete. A test that
// expects a level therefore has to run a whole pass after placing the listener.
TEST(SoundSplineCombine, LevelsWithinFifteenDecibelsAddAndFurtherApartTheLouderStays) {
  // Levels count downwards, so the smaller number is the louder one. The expected values fit 10 *
  // log10(1 + 10^(-d / 50)) taken off the louder level: d = 3 gives 2.72, and 10 - 2.72 = 7.28.
  EXPECT_NEAR(ZSNDOBJ_SoundSpline::Combine(10.0f, 13.0f), 7.28f, 0.01f);
  EXPECT_NEAR(ZSNDOBJ_SoundSpline::Combine(13.0f, 10.0f), 7.28f, 0.01f);
  EXPECT_NEAR(ZSNDOBJ_SoundSpline::Combine(10.0f, 10.0f), 10.0f - 3.0103f, 0.001f);
  EXPECT_NEAR(ZSNDOBJ_SoundSpline::Combine(25.0f, 10.0f), 10.0f - 1.7643f, 0.001f);
  // At a difference of exactly 15 the order of the arguments decides: (25, 10) above still adds,
  // (10, 25) returns the louder level unchanged.
  EXPECT_EQ(ZSNDOBJ_SoundSpline::Combine(10.0f, 25.0f), 10.0f);
  EXPECT_EQ(ZSNDOBJ_SoundSpline::Combine(30.0f, 10.0f), 10.0f);
  EXPECT_EQ(ZSNDOBJ_SoundSpline::Combine(100.0f, 40.0f), 40.0f);
}

class SoundSplineTest : public SoundRoutineTest {
 protected:
  SoundSplineTest() {
    ear = Add("Ear");
    sound->SetListener(Ref(ear));
    // Listener mode 3 hears with the player object as a second listener.
    database->GetSceneCom()->SetIntTyped("VanguardGround", s32(Ref(ear)), COMTYPE_GEOMREF);
  }
  ZSNDOBJ_SoundSpline* Spread(const std::vector<u32>& splines, float spacing) {
    return static_cast<ZSNDOBJ_SoundSpline*>(SpreadRoutine(splines, spacing));
  }
  // The routine, which may have removed itself at init.
  ZEventBase* SpreadRoutine(const std::vector<u32>& splines, float spacing) {
    // Each call replaces source, so Volume() reads the record of the routine attached last.
    source = AddSource();
    return AttachRoutine(
        source, "SoundSpline",
        [&](Properties& p) {
          // The order of the writes is the order the routine reads them in: the spline table, an
          // integer, then three floats with the spacing first.
          WriteRefTab(p, splines);
          p.WriteLong(0);
          for (float v : {spacing, 1.0f, 1.0f}) p.WriteFloat(v);
        },
        true);
  }
  float Volume() { return RecordOf(source)->volumeFactor; }

  ZGEOM* ear = nullptr;
  ZSNDOBJ* source = nullptr;
};

TEST_F(SoundSplineTest, TenMetresAtASpacingOfOneTakeTenFramesAPass) {
  // The arc length of the built spline comes out a hair short of the distance of its ends.
  ZSNDOBJ_SoundSpline* spline = Spread({Ref(AddShape("River", {{0, 0, 0}, {1000.5f, 0, 0}}))}, 1.0f);
  EXPECT_EQ(spline->GetTotalSamples(), 10);
  EXPECT_EQ(spline->GetSamplesPerFrame(), 1);
  ear->SetPos({500.0f, 0.0f, 400.0f});
  for (int frame = 1; frame <= 9; ++frame) {
    FrameAt(frame * 100);
    EXPECT_EQ(spline->GetNextSample(), frame);
    EXPECT_EQ(Volume(), 0.0f) << frame;
  }
  FrameAt(1000);
  EXPECT_GT(Volume(), 0.1f);
  EXPECT_LE(Volume(), 1.0f);
}

TEST_F(SoundSplineTest, FewerThanEightSamplesAreNeverEvaluatedAndStaySilent) {
  ZSNDOBJ_SoundSpline* spline = Spread({Ref(AddShape("Brook", {{0, 0, 0}, {500, 0, 0}}))}, 1.0f);
  // 500 units are 5 m, so 5 samples, and the share of each frame comes out as 0. No pass ever
  // completes, however many frames run.
  EXPECT_EQ(spline->GetSamplesPerFrame(), 0);
  ear->SetPos({250.0f, 0.0f, 300.0f});
  for (int frame = 1; frame <= 12; ++frame) FrameAt(frame * 100);
  EXPECT_EQ(Volume(), 0.0f);
}

TEST_F(SoundSplineTest, AListenerNearerThanHalfTheSpacingToEverySampleHearsSilence) {
  std::vector<u32> shapes;
  for (int i = 0; i < 8; ++i)
    shapes.push_back(Ref(AddShape(("Reed" + std::to_string(i)).c_str(), {{0, 0, 0}, {100.5f, 0, 0}})));
  // Each spline of about 1 m yields one sample, so eight of them just reach the count that gives
  // one sample a frame, and a pass takes eight frames.
  ZSNDOBJ_SoundSpline* spline = Spread(shapes, 1.0f);
  ASSERT_EQ(spline->GetTotalSamples(), 8);
  ear->SetPos({400.0f, 0.0f, 0.0f});
  for (int frame = 1; frame <= 8; ++frame) FrameAt(frame * 100);
  float far = Volume();
  EXPECT_GT(far, 0.0f);
  // Half the spacing is 50 units. The second pass must run to its end before the silence replaces
  // the level left by the first.
  ear->SetPos({50.0f, 10.0f, 0.0f});
  for (int frame = 9; frame <= 16; ++frame) FrameAt(frame * 100);
  EXPECT_EQ(Volume(), 0.0f);
  EXPECT_EQ(spline->GetPan(), 0.0f);
}

TEST_F(SoundSplineTest, ALoadedSpreadTakesItsSplinesFromItsKeptPropertiesAgain) {
  ZSNDOBJ_SoundSpline* saved = Spread({Ref(AddShape("River", {{0, 0, 0}, {1000.5f, 0, 0}}))}, 1.0f);
  ZSNDOBJ_SoundSpline* loaded = Spread({Ref(AddShape("Creek", {{0, 0, 0}, {3000.5f, 0, 0}}))}, 2.0f);
  ASSERT_TRUE(CopyState(saved, loaded));
  EXPECT_EQ(saved->GetTotalSamples(), 10);
  // 30 m / 2 m = 15. Loading must neither take over the saved 10 nor add a second count to the one
  // made at the attach.
  EXPECT_EQ(loaded->GetTotalSamples(), 15) << "its own 30 m at a spacing of 2, counted once";
}

TEST_F(SoundSplineTest, ASpacingNotAboveZeroIsRefusedAndTheRoutineRemovesItself) {
  // The returned pointer is not kept, because the routine may already be gone; the source is asked
  // by name instead.
  SpreadRoutine({Ref(AddShape("Road", {{0, 0, 0}, {1000, 0, 0}}))}, 0.0f);
  EXPECT_TRUE(log.Contains("has a spacing of"));
  FrameAt(100);
  EXPECT_EQ(source->FindEvent("SoundSpline"), nullptr);
}

}  // namespace
