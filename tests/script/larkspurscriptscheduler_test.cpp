// The game's script scheduler: a first run without budget, then a per-frame instruction budget that
// stops after the process that uses it up and resumes with the next one a frame later.
#include "game_entry/larkspurscriptscheduler.h"

#include "tests/script/processtestsupport.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

class SchedulerTest : public ProcessTest {
 protected:
  SchedulerTest() {
    m_scheduler.SetVM(m_vm.get());
    m_vm->SetScheduler(&m_scheduler);
  }
  ~SchedulerTest() override { m_vm->SetScheduler(nullptr); }
  // A process that notes its name once per run.
  Process_t* Worker(const char* name) {
    m_scripts.push_back(std::make_unique<TestScript>(name));
    TestScript& s = *m_scripts.back();
    Label main = MainState(s);
    s.Note(name);
    for (int i = 0; i < 8; ++i) s.Op(NOP);
    s.Op(YIELD).Jmp(main);
    return StartImage(LoadKept(s));
  }
  // The notes of one frame.
  std::vector<std::string> Frame(float seconds) {
    ProbeObject::s_log.clear();
    m_system.SetFrameDuration(seconds);
    m_vm->RunAll();
    return Notes();
  }

  LarkspurScriptScheduler_t m_scheduler;
  std::vector<std::unique_ptr<TestScript>> m_scripts;
};

using Notes_t = std::vector<std::string>;

TEST_F(SchedulerTest, AFrameBudgetIsSharedAcrossProcesses) {
  std::vector<Process_t*> processes = {Worker("a"), Worker("b"), Worker("c"), Worker("d")};
  // The first run has no budget: every constructor runs, and every process gets priority 50.
  EXPECT_TRUE(Frame(0.0f).empty());
  EXPECT_EQ(m_scheduler.firstRun, 0);
  for (Process_t* p : processes) EXPECT_EQ(p->GetPriority(), LarkspurScriptScheduler_t::FirstRunPriority);

  // A pass that reaches the end of the table stops there.
  EXPECT_EQ(Frame(10.0f), (Notes_t{"a", "b", "c", "d"}));
  u32 perRun = processes[0]->GetInstructionCount();
  ASSERT_GT(perRun, 0u);

  // 2.5 runs' worth of instructions: the third process goes over the budget and ends the frame.
  float seconds = 2.5f * float(perRun) / LarkspurScriptScheduler_t::InstructionsPerSecond;
  EXPECT_EQ(Frame(seconds), (Notes_t{"a", "b", "c"}));
  EXPECT_EQ(m_scheduler.resumeIndex, 3);
  EXPECT_EQ(Frame(seconds), (Notes_t{"d"}));
  EXPECT_EQ(Frame(seconds), (Notes_t{"a", "b", "c"}));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(SchedulerTest, ProcessesThatEndAreKilled) {
  TestScript quitter("Quitter");
  Label main = quitter.NewLabel();
  quitter.Construct(main);
  quitter.State("Main", main);
  quitter.Bind(main);
  quitter.Op(TERMINATE);
  StartImage(LoadKept(quitter));
  Worker("after");
  Frame(0.0f);
  // The quitter ends and is killed; the process that takes its place waits for the next pass.
  EXPECT_TRUE(Frame(10.0f).empty());
  EXPECT_EQ(m_vm->GetProcessCount(), 1u);
  EXPECT_EQ(Frame(10.0f), (Notes_t{"after"}));
  EXPECT_EQ(FatalCalls(), 0);
}

}  // namespace
