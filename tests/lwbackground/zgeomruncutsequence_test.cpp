// A scene that is one cut sequence: when it starts, how often, and what its end hands over.
#include "LWBackground/zgeomruncutsequence.h"

#include "engine/system/zsysinterface.h"
#include "tests/lwbackground/movietestsupport.h"

namespace {

// One geom, Solo, carries the routine and also hears the CutSequence_Start it sends, with 0 as
// data.
class RunCutsequenceTest : public MovieTest {
 protected:
  void LoadSolo(const std::string& next = "Next", bool keepRunning = false) {
    CutStage stage;
    stage.Object("Solo");
    stage.Object("Keeper");
    // Keeper is in the scene either way; only the routine's property decides whether it keeps the
    // updates going.
    stage.Routines("Solo", {SingleCut(next, keepRunning ? "Keeper" : "")});
    WriteEmptyScene("Next");
    LoadScene(stage.Scene(), "Single");
    routine = RoutineOf<ZGEOM_RunCutsequence>("Solo", "RunCutsequence");
    ASSERT_NE(routine, nullptr) << log.text();
  }
  // HeardBy does not empty its list, so this is the total since the load or the last
  // heard.clear().
  size_t Starts() {
    size_t count = 0;
    for (const std::string& line : HeardBy("Solo")) count += line == Heard("Solo", "CutSequence_Start", 0);
    return count;
  }

  ZGEOM_RunCutsequence* routine = nullptr;
};

TEST_F(RunCutsequenceTest, TheCutSequenceStartsOnceTwoSecondsHavePassedAndTheUpdatesEnd) {
  LoadSolo();
  EXPECT_TRUE(system->IsFixedTimeStep());
  Tick(ZGEOM_RunCutsequence::StartDelay);
  EXPECT_EQ(Starts(), 0u);
  Tick(ZGEOM_RunCutsequence::StartDelay + 1);
  EXPECT_EQ(Starts(), 1u);
  // The start time is that of the update that started the cut, not the wake time.
  EXPECT_EQ(routine->GetStartTime(), ZGEOM_RunCutsequence::StartDelay + 1);
  EXPECT_EQ(routine->GetRegistrations() & EVENT_FRAME, 0u);
  Tick(5000);
  EXPECT_EQ(Starts(), 1u);
}

TEST_F(RunCutsequenceTest, EverySoundReadyStartsTheCutSequence) {
  LoadSolo();
  Tick(100);
  Send(Find("Solo"), "msg_SoundReady", 0);
  EXPECT_EQ(Starts(), 1u);
  // A second message starts the cut again: being started holds back only the frame update, not
  // msg_SoundReady.
  Send(Find("Solo"), "msg_SoundReady", 0);
  EXPECT_EQ(Starts(), 2u);
  Tick(5000);
  EXPECT_EQ(Starts(), 2u) << "the frame update starts nothing more";
}

TEST_F(RunCutsequenceTest, AKeepRunningGeomKeepsTheFrameUpdates) {
  LoadSolo("Next", true);
  Tick(ZGEOM_RunCutsequence::StartDelay + 1);
  EXPECT_EQ(Starts(), 1u);
  // With a keep-running geom the EVENT_FRAME registration outlives the start, where the plain case
  // above drops it.
  EXPECT_NE(routine->GetRegistrations() & EVENT_FRAME, 0u);
}

// A game saved while the cut plays, loaded: the cut is not started again, the scene stays on the
// plain clock, and the cut's end still hands over.
TEST_F(RunCutsequenceTest, AGameSavedWhileTheCutPlaysKeepsItsStartAndThePlainClock) {
  LoadSolo();
  Tick(ZGEOM_RunCutsequence::StartDelay + 1);
  ASSERT_EQ(Starts(), 1u);
  SaveAndRestore(ZGEOM_RunCutsequence::StartDelay + 100);
  // Forgets the start made before the save, so that Starts counts only what happens after the
  // load.
  heard.clear();
  routine = RoutineOf<ZGEOM_RunCutsequence>("Solo", "RunCutsequence");
  ASSERT_NE(routine, nullptr) << log.text();
  EXPECT_TRUE(routine->IsStarted());
  EXPECT_EQ(routine->GetStartTime(), ZGEOM_RunCutsequence::StartDelay + 1);
  EXPECT_TRUE(routine->HoldsClock());
  EXPECT_TRUE(system->IsFixedTimeStep());
  // Long past the delay, so a routine that had lost its started state would start the cut here.
  Tick(5000);
  EXPECT_EQ(Starts(), 0u) << "not started again";
  Send(Find("Solo"), "CutSequence_End", 0);
  // The clock is released as the message is handled, while the change of scene waits for the next
  // Tick.
  EXPECT_FALSE(system->IsFixedTimeStep());
  Tick(5100);
  EXPECT_NE(Find("Nothing"), nullptr) << log.text();
}

TEST_F(RunCutsequenceTest, TheEndOfTheCutSequenceRestoresTheClockAndLoadsTheNextScene) {
  LoadSolo();
  // The multiplier and load bar are set to unusual values first, so the checks below prove a
  // reset.
  system->SetTimeMultiplier(0.5f);
  system->SetLoadBarRect(0.1f, 0.2f, 0.3f, 0.4f);
  // No Tick has run, so the end is accepted even though the routine never started the cut.
  Send(Find("Solo"), "CutSequence_End", 0);
  EXPECT_FALSE(system->IsFixedTimeStep());
  EXPECT_EQ(system->GetTimeMultiplier(), 1.0f);
  EXPECT_EQ(system->GetLoadBarRect()[2], 0.0f);
  EXPECT_EQ(system->GetLoadBarRect()[3], 0.0f);
  Tick(100);
  EXPECT_NE(Find("Nothing"), nullptr) << log.text();
  EXPECT_EQ(database->GetSceneStackDepth(), 1);
}

}  // namespace
