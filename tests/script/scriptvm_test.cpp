// The process table: the built-in pass and the external scheduler, killing processes with their
// threads, the status lines, and the processes' part of a save game.
#include "engine/Skein_Engine/scriptvm.h"

#include "engine/Skein_Engine/cskeindataexchange.h"
#include "engine/Skein_Engine/scriptimagecache.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "tests/script/processtestsupport.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

class ScriptVMTest : public ScriptFileTest {
 protected:
  std::vector<std::string> StatusLines() {
    std::vector<std::string> lines;
    for (u32 n = 0; const char* line = m_vm->GetStatusLine(n, nullptr); ++n) lines.emplace_back(line);
    return lines;
  }
};

class RecordingScheduler : public ExternalScheduler_t {
 public:
  void RunProcesses(const ScriptProcessTable_t& processes) override {
    ++runs;
    seen = processes.size();
  }
  int GetTimeSlice() override { return 0; }
  int runs = 0;
  size_t seen = 0;
};

TEST_F(ScriptVMTest, TheBuiltInPassKillsAProcessThatEndsAndRunsTheNextOneFrameLater) {
  TestScript quitter("Quitter"), noter("Noter");
  MainState(quitter);
  quitter.Op(TERMINATE);
  Label loop = MainState(noter);
  noter.Note("ran").Op(YIELD).Jmp(loop);
  StartImage(LoadKept(quitter));
  StartImage(LoadKept(noter));
  m_vm->RunAll();  // the constructors
  m_vm->RunAll();
  EXPECT_EQ(m_vm->GetProcessCount(), 1u);
  EXPECT_TRUE(Notes().empty());
  m_vm->RunAll();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"ran"}));

  // With a scheduler installed the machine hands it the table and runs nothing itself.
  RecordingScheduler scheduler;
  m_vm->SetScheduler(&scheduler);
  m_vm->RunAll();
  EXPECT_EQ(scheduler.runs, 1);
  EXPECT_EQ(scheduler.seen, 1u);
  EXPECT_EQ(Notes().size(), 1u);
  m_vm->SetScheduler(nullptr);
}

TEST_F(ScriptVMTest, KillingAProcessKillsItsThreads) {
  TestScript s("Spawner");
  Label worker = s.NewLabel();
  MainState(s);
  s.Op(SPAWN).Code(worker).Op(SPAWN).Code(worker).Op(YIELD);
  s.State("Worker", worker);
  s.Bind(worker);
  s.Note("working").Op(YIELD).Jmp(worker);
  Process_t* parent = StartImage(LoadKept(s));
  TestScript other("Other");
  Label idle = MainState(other);
  other.Op(YIELD).Jmp(idle);
  Process_t* bystander = StartImage(LoadKept(other));
  m_vm->RunAll();
  m_vm->RunAll();
  ASSERT_EQ(m_vm->GetProcessCount(), 4u);
  ASSERT_EQ(parent->GetThreads().size(), 2u);

  m_vm->KillProcess(parent);
  EXPECT_EQ(m_vm->GetProcessCount(), 1u);
  EXPECT_TRUE(m_vm->HasProcess(bystander));
  // Nothing is left to run on the freed data segment.
  m_vm->RunAll();
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ScriptVMTest, StatusLines) {
  TestScript s("Status");
  Label sleeper = s.NewLabel();
  Label main = MainState(s);
  s.Op(SPAWN).Code(sleeper).Op(WAITNAME).Text("Open").Op(WAITEVENT).Jmp(main);
  s.State("Dozing", sleeper);
  s.Bind(sleeper);
  s.Op(SLEEPI).S32(1).F32(4.0f).Jmp(sleeper);
  ZGEOM guard("Guard01");
  m_database->geoms = {{5, &guard}};
  m_system.SetEngineSeconds(1.0f);
  Process_t* p = StartImage(LoadKept(s));
  p->SetOwnerRef(5);
  m_vm->RunAll();
  m_vm->RunAll();
  ASSERT_EQ(m_vm->GetProcessCount(), 2u);
  m_system.SetEngineSeconds(2.5f);

  std::vector<std::string> lines = StatusLines();
  ASSERT_EQ(lines.size(), 4u);
  std::string header = " " + Padded("", 7) + "0 " + Padded("", 5) + "0 " + Padded("name", 34) + " " +
                       Padded("status", 12) + " " + Padded("event", 14) + " " + Padded("state", 28);
  EXPECT_EQ(lines[0], header);
  EXPECT_EQ(lines[1], std::string(header.size(), '-'));
  char offset[16];
  snprintf(offset, sizeof offset, "%6x", p->GetInstructionOffset());
  EXPECT_EQ(lines[2], " " + Padded("", 7) + "0 " + offset + " " + Padded("Guard01", 34) + " " +
                          Padded("WaitForEve", 12) + " " + Padded("Open", 14) + " " + Padded("Main", 28));
  Process_t* thread = m_vm->GetProcess(1);
  snprintf(offset, sizeof offset, "%6x", thread->GetInstructionOffset());
  // A thread's owner is indented; a sleeper shows the seconds until it wakes.
  EXPECT_EQ(lines[3], " " + Padded("", 7) + "0 " + offset + "  " + Padded("Guard01", 33) + " " +
                          Padded("Sleep 2.5", 12) + " " + Padded("", 14) + " " + Padded("Dozing", 28));
  Process_t* given = nullptr;
  EXPECT_TRUE(m_vm->GetStatusLine(3, &given));
  EXPECT_EQ(given, thread);
  EXPECT_EQ(m_vm->GetStatusLine(4, &given), nullptr);
  EXPECT_EQ(given, nullptr);
  // One process's own line: the top-level form and the plain status.
  EXPECT_EQ(std::string(m_vm->GetProcessStatusLine(thread)),
            " " + Padded("", 7) + "0 " + offset + " " + Padded("Guard01", 34) + " " + Padded("Sleeping", 12) +
                " " + Padded("", 14) + " " + Padded("Dozing", 28));
}

// Saving: a top-level process with a thread, an object import and a reference import, written and
// read back by the same machine after every process was killed.
class ScriptVMSaveTest : public ScriptVMTest {
 protected:
  ScriptVMSaveTest() { m_stream.Allocate(1 << 16); }
  // Builds, saves and kills the processes; the status lines they had.
  std::vector<std::string> SaveScene() {
    TestScript s("Saved");
    Label worker = s.NewLabel(), enter = s.NewLabel();
    m_label = s.DataWord();
    m_reference = s.DataWord();
    s.AddSymbol(
        {.kind = 21, .dataOffset = m_label, .name = "Label", .valueType = "STRING", .objectType = "String"});
    s.AddSymbol({.kind = 22, .dataOffset = m_reference, .name = "Label", .objectType = "String"});
    Label main = MainState(s);
    s.Op(SPAWN).Code(worker).Op(WAITNAME).Text("Open").Op(WAITEVENT).Jmp(main);
    s.State("Worker", worker, {.enter = enter});
    s.Bind(worker);
    s.Op(SLEEPI).S32(1).F32(9.0f).Jmp(worker);
    s.Bind(enter);
    s.Note("worker entered").Op(YIELD);
    WriteScriptFile(m_dir, "Level\\Saved.ppo", s);
    CSkeinDataExchange exchange;
    exchange.AddString("Label", "gate");
    exchange.AddReference("Label", 0, "String");
    Process_t* p = Create("Level\\Saved", &exchange);
    EXPECT_TRUE(p);
    m_vm->RunAll();
    m_vm->RunAll();
    EXPECT_EQ(m_vm->GetProcessCount(), 2u);
    std::vector<std::string> lines = StatusLines();
    m_vm->SaveProcesses(&m_stream);
    m_vm->KillAllProcesses();
    ProbeObject::s_log.clear();
    return lines;
  }
  void Load() {
    m_stream.Seek(0);
    m_vm->LoadProcesses(&m_stream);
  }

  SerialInfo_t m_stream;
  u32 m_label = 0, m_reference = 0;
};

TEST_F(ScriptVMSaveTest, ProcessesComeBackAsTheyWere) {
  std::vector<std::string> before = SaveScene();
  Load();
  EXPECT_EQ(FatalCalls(), 0) << m_log.text();
  ASSERT_EQ(m_vm->GetProcessCount(), 2u);
  EXPECT_EQ(StatusLines(), before);
  Process_t* top = m_vm->GetProcess(0);
  Process_t* thread = m_vm->GetProcess(1);
  EXPECT_EQ(thread->GetParent(), top);
  EXPECT_EQ(top->GetThreads(), std::vector<Process_t*>{thread});
  EXPECT_EQ(thread->GetDataSegment(), top->GetDataSegment());
  // The image was found in its folder again, and the thread's entry handler did not run again.
  EXPECT_STREQ(m_vm->GetImageCache()->ImageScriptName(top->GetImage()), "Level\\Saved");
  EXPECT_TRUE(Notes().empty());
  OpaqueType_t* label = OpaqueType_t::FromHandle(Word(top, m_label));
  ASSERT_TRUE(label);
  EXPECT_STREQ(label->GetCStr(), "gate");
  // A reference import cannot be brought back: its word names nothing.
  EXPECT_EQ(Word(top, m_reference), 0u);

  // The loaded processes run on: the waiter takes its event.
  Post(top, "Open");
  m_vm->RunAll();
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ScriptVMSaveTest, ForeignDataIsRefused) {
  SaveScene();
  // Another version.
  m_stream.Seek(0);
  m_stream.WriteFloat(1.0f);
  Load();
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"IsSaveVersion(version)"});
  EXPECT_EQ(m_vm->GetProcessCount(), 0u);

  // A thread whose parent lies beyond the table.
  SerialInfo_t stream;
  stream.Allocate(256);
  stream.WriteFloat(ScriptVM_t::SaveVersion);
  OpaqueObjectSerialBuffer_t none;
  ASSERT_TRUE(none.Write(&stream));
  for (u32 word : {1u, 0u, 5u, 0u}) stream.WriteUInt(word);
  stream.Seek(0);
  m_vm->LoadProcesses(&stream);
  EXPECT_EQ(m_fatal.checks().back(), "parent");
  EXPECT_EQ(m_vm->GetProcessCount(), 0u);
}

}  // namespace
