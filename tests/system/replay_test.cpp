// Replays of whole runs: a run recorded with "RecordFile" plays back with "PlayFile" to the same
// random numbers and frame durations on another clock, and a run that goes another way stops
// playing.
#include <fstream>
#include <string>
#include <vector>

#include "engine/zstdlib/ccom.h"
#include "tests/system/systemfixture.h"

namespace {

// What the frames saw.
struct RunResult {
  std::vector<s32> randoms;
  std::vector<float> durations;
};

// Draws random numbers and notes the frame duration every frame, as game code does.
class DrawingDataBase : public ZEngineDataBase {
 public:
  explicit DrawingDataBase(RunResult* result) : ZEngineDataBase("test"), m_result(result) {}
  void Frame(int draw) override {
    ZEngineDataBase::Frame(draw);
    for (int i = 0; i < 3; ++i) m_result->randoms.push_back(SysInterface->Random(ZSRC));
    s32 frame = s32(m_result->durations.size());
    SysInterface->CheckReplayValue(&frame, sizeof frame, ZSRC);
    m_result->durations.push_back(SysInterface->GetFrameDuration());
    if (extraRandomAtFrame == frame) SysInterface->Random(ZSRC);
  }
  int extraRandomAtFrame = -1;

 private:
  RunResult* m_result;
};

class ReplayRunTest : public SystemTest {
 protected:
  static constexpr int Frames = 8;

  // A fresh system interface, as for a new run of the program.
  void NewSystem() {
    delete system;
    GlobalCom.Clear();
    system = new TestSystem();
  }

  // Starts the engine with the replay option and runs the frames, each with its own clock step.
  RunResult Run(const std::string& replayOptions, double firstStep, int extraRandomAtFrame = -1) {
    RunResult result;
    input->secondsPerFrame = firstStep;
    StartEngine("-o \"DrawDll RenderD3D.dll\" " + replayOptions);
    auto* database = new DrawingDataBase(&result);
    database->extraRandomAtFrame = extraRandomAtFrame;
    system->SetEngine(database);
    for (int i = 0; i < Frames; ++i) {
      input->secondsPerFrame = firstStep + 0.004 * i * (i % 3);
      EXPECT_TRUE(system->EngineStep(1, 1));
    }
    return result;
  }

  std::string Option(const char* key, const std::string& value) {
    return "-o \"" + std::string(key) + " " + value + "\" ";
  }

  TempDir dir;
  std::string recordFile = dir.File("run.rec");
};

TEST_F(ReplayRunTest, APlaybackRepeatsTheRecordedRun) {
  RunResult recorded = Run(Option("RecordFile", recordFile), 0.016);
  EXPECT_TRUE(system->IsReplayRecording());
  system->WriteRecording();
  EXPECT_FALSE(system->IsReplayRecording());
  ASSERT_GT(dir.Read("run.rec").size(), 0u);

  NewSystem();
  FakeClock::Advance(12.5);
  RunResult played = Run(Option("PlayFile", recordFile), 0.031);
  EXPECT_TRUE(system->IsReplayPlaying());
  EXPECT_FALSE(system->HasReplayFailed());
  EXPECT_EQ(played.randoms, recorded.randoms);
  EXPECT_EQ(played.durations, recorded.durations);
  EXPECT_EQ(Count(log.text(), "ERROR"), 0) << log.text();
  system->EndPlayback();
  EXPECT_FALSE(system->IsReplayPlaying());

  // The same run again, live: its own numbers.
  NewSystem();
  RunResult live = Run("", 0.031);
  EXPECT_NE(live.durations, recorded.durations);
  EXPECT_NE(live.randoms, recorded.randoms);
}

TEST_F(ReplayRunTest, ARunThatGoesAnotherWayStopsPlaying) {
  RunResult recorded = Run(Option("RecordFile", recordFile), 0.016);
  system->WriteRecording();

  NewSystem();
  RunResult played = Run(Option("PlayFile", recordFile), 0.031, 3);
  EXPECT_TRUE(system->HasReplayFailed());
  // Up to the extra number the run is the recorded one; after it the frames take the live clock.
  EXPECT_EQ(std::vector<float>(played.durations.begin(), played.durations.begin() + 4),
            std::vector<float>(recorded.durations.begin(), recorded.durations.begin() + 4));
  EXPECT_NE(played.durations.back(), recorded.durations.back());
}

TEST_F(ReplayRunTest, ACheckedValueThatDiffersIsReported) {
  StartEngine(Option("RecordFile", recordFile));
  s32 value = 5;
  system->CheckReplayValue(&value, sizeof value, ZSRC);
  system->WriteRecording();

  NewSystem();
  StartEngine(Option("PlayFile", recordFile));
  value = 6;
  system->CheckReplayValue(&value, sizeof value, ZSRC);
  EXPECT_TRUE(log.Contains("ERROR: Calculated value does not match value when recording"));
}

TEST_F(ReplayRunTest, APlayFileWinsOverARecordFile) {
  Run(Option("RecordFile", recordFile), 0.016);
  system->WriteRecording();

  NewSystem();
  std::string second = dir.File("second.rec");
  Run(Option("PlayFile", recordFile) + Option("RecordFile", second), 0.016);
  EXPECT_TRUE(system->IsReplayPlaying());
  EXPECT_FALSE(system->IsReplayRecording());
  system->WriteRecording();
  EXPECT_FALSE(std::ifstream(second).good());
}

TEST_F(ReplayRunTest, TheRecordingIsWrittenWhenTheRunEnds) {
  system->Initialise();
  input->closeAtUpdate = 3;
  system->RunMain(("-o \"DrawDll RenderD3D.dll\" " + Option("RecordFile", recordFile)).c_str());
  EXPECT_FALSE(system->IsReplayRecording());
  size_t written = dir.Read("run.rec").size();
  EXPECT_GT(written, 0u);

  // A system interface deleted in the middle of a recording writes it.
  NewSystem();
  std::string pending = dir.File("pending.rec");
  StartEngine(Option("RecordFile", pending));
  NewSystem();
  EXPECT_GT(dir.Read("pending.rec").size(), 0u);
}

}  // namespace
