// The script engine module: start and shutdown, processes and their events, the scene stack, the
// values a level gives a script, the ScriptPlot table, save block 18 and the module's smaller
// operations.
#include "engine/Skein_Engine/zscriptdll.h"

#include <bit>
#include <cstring>
#include <functional>
#include <map>

#include "engine/Skein_Engine/cskeindataexchange.h"
#include "engine/Skein_Engine/scriptevent.h"
#include "engine/Skein_Engine/scriptimagecache.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zconsole.h"
#include "engine/zwindows/zwindowobject.h"
#include "game_entry/gameentry.h"
#include "tests/script/processtestsupport.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;
using Lines = std::vector<std::string>;

// A console that keeps the registered commands and runs typed lines on them.
class TestConsole : public ZConsole {
 public:
  // The list holds bare pointers, so a command has to unregister before it is destroyed.
  void RegisterCommand(CConsoleCommand* command) override { commands.push_back(command); }
  void UnregisterCommand(CConsoleCommand* command) override { std::erase(commands, command); }
  void ExecuteText(const char* text) override {
    std::string line = text;
    size_t blank = line.find(' ');
    // For "ScriptPlot guard*" the blank is at 10: the name is "ScriptPlot" and the command gets
    // "guard*". Without a blank, substr takes the whole line and the command gets null. The
    // argument points into the local line and is good for the length of the call.
    std::string name = line.substr(0, blank);
    for (CConsoleCommand* command : commands) {
      if (StrCmpNoCase(command->GetName(), name.c_str()) == 0)
        command->Execute(blank == std::string::npos ? nullptr : line.c_str() + blank + 1);
    }
  }
  std::vector<CConsoleCommand*> commands;
};

// The text grid of a window: what was printed last in each row (at the plot's column).
class TextGrid : public ZWindowObject {
 public:
  void PrintAt(int x, int y, const char* text) override {
    EXPECT_EQ(x, ZScriptDll::PlotColumn);
    // A row that was not printed has no entry, which lets a test tell an untouched row from one
    // blanked with " ".
    rows[y] = text;
  }
  std::map<int, std::string> rows;
};

// Argument factories of the test events: the event without arguments, remembering the data.
class RecordingArgs : public ScriptEventArgsFactory_t {
 public:
  ScriptEvent_t* CreateEvent(Process_t* process, u16 eventId, void* datum) override {
    // Keeps the address and not the words, so a test can check that a datum arrived unmoved, or
    // one word further on for an event sent by name.
    data.push_back(static_cast<uword*>(datum));
    return process->CreateEventById(eventId);
  }
  std::vector<uword*> data;
};

// Stands in for another module and keeps the scene calls passed on to it, in order.
class RecordingModule : public ZDllBase {
 public:
  void PushScene(const char* name) override { calls.push_back(std::string("push ") + name); }
  void PopScene() override { calls.push_back("pop"); }
  std::vector<std::string> calls;
};

// Gives a test the script module on top of a test system with a temporary project folder, a
// console and a table of geoms. A test calls Start or StartWithProbes, writes its script files,
// creates processes from them and lets them run with Update. The destructor ends the module while
// the console and the database are still there.
class ModuleTest : public ScriptTest {
 protected:
  ModuleTest() {
    m_system.SetEngine(m_database);
    m_system.SetProjectPath(m_dir.path() + "/");
    m_system.SetConsole(&m_console);
    // The log is static, so notes of an earlier test would otherwise be counted in this one.
    ProbeObject::s_log.clear();
  }
  ~ModuleTest() override {
    // The tests' geoms are gone by now: processes ended at shutdown find no owner.
    m_database->geoms.clear();
    // A test may have made no module, or have shut it down already; in the second case this is
    // another Shutdown on the same module.
    if (m_module) m_module->Shutdown();
    m_module.reset();
    ScriptEngine = nullptr;
    // The console goes last because Shutdown takes the ScriptPlot command off it.
    m_system.SetConsole(nullptr);
  }
  // Makes and starts the module as the system interface does.
  void Start() {
    m_module = std::make_unique<ZScriptDll>();
    // Set before Init, so that whatever looks for the engine through the global during Init finds
    // this module.
    ScriptEngine = m_module.get();
    m_module->Init();
  }
  // Started, with the notes type the test scripts use.
  void StartWithProbes() {
    Start();
    RunTimeTypeLibrary_t::GetInstance()->addNewType("Probe", nullptr, nullptr, nullptr, KindOpaque, 4, 1,
                                                    &m_probes);
    // From here on an "Alarm" is built by m_args, which keeps the datum it was given.
    m_module->RegisterEvent("Alarm", &m_args);
  }
  ScriptVM_t* VM() { return m_module->GetVM(); }
  const Lines& Notes() const { return ProbeObject::s_log; }
  // "Guard": waits in "Main"; an "Alarm" notes "alarm"; a spawned "Patrol" thread sleeps.
  void WriteGuard(const char* file = "Guard.ppo", bool withThread = false) {
    TestScript s("Guard");
    Label main = s.NewLabel(), alarm = s.NewLabel(), patrol = s.NewLabel();
    s.Construct(main);
    s.State("Main", main, {.handlers = {{"Alarm", alarm}}});
    s.State("Patrol", patrol);
    s.Bind(main);
    if (withThread) s.Op(SPAWN).Code(patrol);
    // The loop jumps back to this label and not to main, so a SPAWN before it runs once.
    Label idle = s.Here();
    s.Op(YIELD).Jmp(idle);
    s.Bind(alarm);
    s.Note("alarm").Op(YIELD);
    s.Bind(patrol);
    s.Op(SLEEPI).S32(1).F32(3.0f).Jmp(patrol);
    WriteScriptFile(m_dir, file, s);
  }
  // Starting does not yet run the script: its constructor first runs in Update, and an event sent
  // earlier waits in the process's queue. The result is null when the script cannot be read.
  Process_t* Started(const char* script, s32 owner = 0) {
    Process_t* p = m_module->CreateProcess(script, nullptr, owner);
    if (p) m_module->StartProcess(p);
    return p;
  }
  // Registering a name again gives the id it already has, so tests can ask for the same message
  // repeatedly.
  u16 Message(const char* name) { return m_database->RegisterMessageName(name, 0, ZSRC); }
  Lines StatusLines() {
    Lines lines;
    // GetStatusLine answers null past the last line, which ends the loop.
    for (u32 n = 0; const char* line = VM()->GetStatusLine(n, nullptr); ++n) lines.emplace_back(line);
    return lines;
  }

  ScopedTypeLibrary m_library;
  ScriptTestSystem m_system;
  ScriptTestDataBase* m_database = new ScriptTestDataBase();
  ZSysFileWintel m_files;
  TestConsole m_console;
  TempDir m_dir;
  ProbeFactory m_probes;
  RecordingArgs m_args;
  std::unique_ptr<ZScriptDll> m_module;
};

TEST_F(ModuleTest, StartRegistersThePlotCommandTheMessageAndTheBuiltinTypes) {
  // The switch comes before Start and shows below as the VM's digest check.
  m_system.EnableScriptSanityCheck();
  Start();
  ASSERT_EQ(m_console.commands.size(), 1u);
  EXPECT_STREQ(m_console.commands[0]->GetName(), "ScriptPlot");
  EXPECT_NE(m_module->GetScriptEventMessageId(), 0);
  EXPECT_EQ(m_module->GetScriptEventMessageId(), Message("ScriptEvent"));
  RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::GetInstance();
  for (const char* name : {"Bool", "Int", "Float", "Fuzzy", "StateRef", "String", "UserType", "SceneRef",
                           "ActorRef", "SoundRef", "SoundSetRef", "AnimHandle"})
    EXPECT_TRUE(library->FindType(name)) << name;
  EXPECT_TRUE(library->FindType("String")->GetFactory());
  EXPECT_STREQ(library->FindType("ActorRef")->GetInfo()->base.c_str(), "SceneRef");
  EXPECT_TRUE(VM()->GetCheckLibraryDigest());
  EXPECT_FALSE(m_module->GetDllFlag());

  // Shut down here, ahead of the destructor, to see the command leave the console.
  m_module->Shutdown();
  EXPECT_TRUE(m_console.commands.empty());
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ModuleTest, MessagesReachProcessesAsScriptEvents) {
  StartWithProbes();
  WriteGuard();
  Process_t* p = Started("Guard", 5);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetOwnerRef(), 5);
  // Runs the constructor, so the process is waiting in "Main" and handles the messages below at
  // once instead of queueing them.
  m_module->Update();

  uword none[] = {0};
  m_module->SendMessageEvent(p, Message("Alarm"), none);
  EXPECT_EQ(Notes(), (Lines{"alarm"}));
  // The factory got the very address that was sent, not a copy.
  EXPECT_EQ(m_args.data.back(), none);

  // A "ScriptEvent" message names its event first; the event's arguments follow.
  uword named[] = {reinterpret_cast<uword>("alarm"), 77};
  m_module->SendMessageEvent(p, m_module->GetScriptEventMessageId(), named);
  EXPECT_EQ(Notes().size(), 2u);
  EXPECT_EQ(*m_args.data.back(), 77u);

  // Names and messages without a script event are dropped.
  uword unknown[] = {reinterpret_cast<uword>("Nobody")};
  m_module->SendMessageEvent(p, m_module->GetScriptEventMessageId(), unknown);
  m_module->SendMessageEvent(p, Message("MSG_UNRELATED"), none);
  // An event for no process is dropped in the same way, without a report.
  m_module->SendMessageEvent(nullptr, Message("Alarm"), none);
  EXPECT_EQ(Notes().size(), 2u);

  m_module->SendNamedEvent(p, "ALARM", none);
  EXPECT_EQ(Notes().size(), 3u);
  EXPECT_TRUE(Logged("EVENT: ALARM"));
  EXPECT_EQ(FatalCalls(), 0);
}

// Argument factory of events whose arguments are numbers: argument i is the low 32 bits of word i of
// the datum, as the engine's records carry script values.
class WordArgs : public ScriptEventArgsFactory_t {
 public:
  ScriptEvent_t* CreateEvent(Process_t* process, u16 eventId, void* datum) override {
    ScriptEvent_t* event = process->CreateEventById(eventId);
    const auto* words = static_cast<const uword*>(datum);
    // The event's own field count decides how many words are read, so the datum must hold at least
    // that many. The casts keep the low 32 bits: uword(-3) ends in FFFFFFFD and becomes -3 again.
    for (u32 i = 0; event && i < event->GetFieldCount(); ++i) event->Field(i).SetInt(s32(u32(words[i])));
    return event;
  }
};

// A geom running "Sentry", which notes the arguments of its events: "Hit" (two numbers) and "Ping"
// (one). Its records live in a block above 4 GB, so an address cut to 32 bits cannot pass.
class ScriptMessageTest : public ModuleTest {
 protected:
  ScriptMessageTest() {
    StartWithProbes();
    m_module->RegisterEvent("Hit", &m_words);
    m_module->RegisterEvent("Ping", &m_words);
    WriteSentry();
    // The geom goes into the table before the process starts, so that the owner number 5 leads to
    // it; attaching the process afterwards lets messages to the geom reach the script.
    m_database->geoms = {{SentryRef, &m_sentry}};
    m_process = Started("Sentry", SentryRef);
    m_sentry.AttachScriptProcess(m_process);
  }
  void WriteSentry() {
    TestScript s("Sentry");
    Label main = s.NewLabel(), hit = s.NewLabel(), ping = s.NewLabel();
    s.DeclareEvent("Hit", {"Int", "Int"});
    s.DeclareEvent("Ping", {"Int"});
    s.Construct(main);
    s.State("Main", main, {.handlers = {{"Hit", hit}, {"Ping", ping}}});
    s.Bind(main);
    s.Op(YIELD).Jmp(main);
    s.Bind(hit);
    NoteArgument(s, 0);
    NoteArgument(s, 1);
    s.Op(YIELD);
    s.Bind(ping);
    NoteArgument(s, 0);
    s.Op(YIELD);
    WriteScriptFile(m_dir, "Sentry.ppo", s);
  }
  // Notes field n of the event in the current-event slot (raw variable 0).
  static void NoteArgument(TestScript& s, s32 n) {
    // The pushed n is the argument of stackIdx, called on variable 0, and what that returns goes
    // on to Probe's note. One call therefore adds one line to the notes.
    s.Op(PUSHI).S32(n);
    s.Op(CALLNV).U16(0).U16(s.String("stackIdx")).U16(1).S32(CallWord(1, 1));
    s.Op(CALLN).U16(s.String("Probe")).U16(s.String("note")).U16(0).S32(CallWord(0, 1, true));
  }
  // The "ScriptEvent" record {"Hit", 7, -3} in the high block, as its sender registers it.
  ScriptEventRecord* HitRecord() {
    // The block may not have been mapped; the tests that use the record assert its address first.
    if (!m_block.data()) return nullptr;
    auto* record = new (m_block.data()) ScriptEventRecord();
    // The name lies right behind the record in the same block, so its address is high too and it
    // disappears together with the record on Unmap.
    char* name = static_cast<char*>(m_block.data()) + sizeof(ScriptEventRecord);
    // Four bytes are the three letters and their NUL.
    memcpy(name, "Hit", 4);
    record->words[0] = reinterpret_cast<uword>(name);
    record->words[1] = 7;
    record->words[2] = uword(-3);
    return record;
  }

  static constexpr s32 SentryRef = 5;
  WordArgs m_words;
  HighAddressBlock m_block{4096};
  ZGEOM m_sender{"Sender"};
  ZGEOM m_sentry{"Sentry01"};
  Process_t* m_process = nullptr;
};

TEST_F(ScriptMessageTest, AScriptEventRecordAboveFourGigabytesReachesItsHandlerWhole) {
  ASSERT_TRUE(m_process && m_block.data());
  m_module->Update();
  // The record counts as registered for as long as this object lives.
  ZMsgRecord<ScriptEventRecord> sent(HitRecord());
  m_sender.SendMessage(&m_sentry, m_module->GetScriptEventMessageId(), sent.Data());
  EXPECT_EQ(Notes(), (Lines{"7", "-3"}));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ScriptMessageTest, AQueuedScriptEventOutlivesTheSendersRecord) {
  ASSERT_TRUE(m_process && m_block.data());
  // The constructor has not run yet: the posted event waits in the process's queue.
  {
    ZMsgRecord<ScriptEventRecord> sent(HitRecord());
    // The registration ends with this scope, before the event is handled.
    m_sender.PostMessageToRef(SentryRef, m_module->GetScriptEventMessageId(), sent.Data());
  }
  EXPECT_EQ(m_process->GetQueuedEventCount(), 1u);
  EXPECT_TRUE(Notes().empty());
  // From here a read of the record or its name would fault, so the notes below can come only from
  // what the queued event holds itself.
  m_block.Unmap();
  m_module->Update();
  EXPECT_EQ(Notes(), (Lines{"7", "-3"}));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ScriptMessageTest, TheSendersEventReachesTheScriptWithItsArgumentWordsUnderEitherName) {
  ASSERT_TRUE(m_process);
  m_module->Update();
  EXPECT_EQ(ZScriptEventSender("Hit", {7, -3}).SendTo(&m_sentry, &m_sender), 1);
  // Under its own name; a float goes bit for bit, a number as its 32-bit payload.
  ZScriptEventSender own("Hit", {1.5f, 0x8000'0000u}, ZScriptEventSender::Name::Own);
  EXPECT_EQ(own.SendTo(&m_sentry), 1);
  EXPECT_EQ(own.SendTo(nullptr), 0);
  // 1.5f has the bits 0x3FC00000, which is 1069547520 as a number, and 0x80000000 read as signed
  // is -2147483648.
  EXPECT_EQ(Notes(), (Lines{"7", "-3", "1069547520", "-2147483648"}));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ScriptMessageTest, AnOrdinaryMessageReachesTheScriptAsItsLow32Bits) {
  ASSERT_TRUE(m_process);
  m_module->Update();
  m_sender.SendMessage(&m_sentry, Message("Ping"), 0x1234'0000'0005ull);
  // The low half is FFFFFFFE, which is -2 as a signed number; the 1 above it is dropped.
  m_sender.SendMessage(&m_sentry, Message("Ping"), 0x1'FFFF'FFFEull);
  EXPECT_EQ(Notes(), (Lines{"5", "-2"}));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ScriptMessageTest, AScriptEventWhoseRecordIsNotRegisteredReachesNoScript) {
  ASSERT_TRUE(m_process && m_block.data());
  m_module->Update();
  // A record's address sent without its scope is a number like any other: nothing is read there.
  m_sender.SendMessage(&m_sentry, m_module->GetScriptEventMessageId(), reinterpret_cast<uword>(HitRecord()));
  // Nothing is mapped for the test at this number, so treating it as the address of a record would
  // go wrong here.
  m_sender.SendMessage(&m_sentry, m_module->GetScriptEventMessageId(), 12345);
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ModuleTest, ScriptsThatCannotBeReadMakeNoProcess) {
  Start();
  EXPECT_EQ(m_module->CreateProcess("Scripts\\Missing", nullptr, 1), nullptr);
  EXPECT_TRUE(Logged("ERROR: Cannot load script 'Scripts\\Missing'"));
  EXPECT_TRUE(Logged("ERROR: Unable to read script Scripts\\Missing"));
  // The two lines in the log belong to a single report.
  EXPECT_EQ(FatalCalls(), 1);
}

TEST_F(ModuleTest, OneImageServesEverySpellingOfAScript) {
  StartWithProbes();
  WriteGuard("Scripts\\Guard.ppo");
  Process_t* a = Started("Scripts\\Guard");
  // This spelling differs in case and carries the extension, yet it has to lead to the image
  // loaded for the first one.
  Process_t* b = Started("scripts\\GUARD.ppo");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetImage(), b->GetImage());
  EXPECT_EQ(VM()->GetImageCache()->GetImageCount(), 1u);
}

TEST_F(ModuleTest, TheLastScenePopEndsEveryProcess) {
  StartWithProbes();
  RecordingModule engine, game, ignored;
  m_module->AttachModule(0, &engine);
  m_module->AttachModule(1, &game);
  // There is room for modules at 0 and 1; one attached at 2 is not kept and gets no calls.
  m_module->AttachModule(2, &ignored);
  EXPECT_EQ(m_module->GetModule(2), nullptr);
  WriteGuard();
  m_module->PushScene("Level1");
  m_module->PushScene("Menu");
  Started("Guard");
  // "Level1" is still on the stack after this pop, so the process lives on; the next pop empties
  // the stack and ends the process and its image.
  m_module->PopScene();
  EXPECT_EQ(VM()->GetProcessCount(), 1u);
  m_module->PopScene();
  EXPECT_EQ(VM()->GetProcessCount(), 0u);
  EXPECT_EQ(VM()->GetImageCache()->GetImageCount(), 0u);
  Lines calls = {"push Level1", "push Menu", "pop", "pop"};
  EXPECT_EQ(engine.calls, calls);
  EXPECT_EQ(game.calls, calls);
  EXPECT_TRUE(ignored.calls.empty());

  m_module->DetachModule(0);
  m_module->PushScene("Level2");
  // The detached module stays at its 4 calls while the other goes on to 5.
  EXPECT_EQ(engine.calls.size(), 4u);
  EXPECT_EQ(game.calls.size(), 5u);
}

// A script entry of a level's data block: the script's name, the declarations, then the values.
class EntryBuilder {
 public:
  EntryBuilder& Text(u8 tag, const char* text) {
    m_bytes += char(tag);
    // The added 1 takes the NUL along, which ends the text in the block.
    m_bytes.append(text, strlen(text) + 1);
    return *this;
  }
  EntryBuilder& Word(u8 tag, u32 value) {
    m_bytes += char(tag);
    for (int i = 0; i < 4; ++i) m_bytes += char(value >> (8 * i));
    return *this;
  }
  // The float's bits go out as a word, low byte first like a number.
  EntryBuilder& Float(u8 tag, float value) { return Word(tag, std::bit_cast<u32>(value)); }
  EntryBuilder& Raw(std::initializer_list<u8> bytes) {
    for (u8 b : bytes) m_bytes += char(b);
    return *this;
  }
  // The block: its header word, the entries and the end tag.
  std::string Block() const {
    std::string block = m_bytes + char(DBLK_END);
    // The size counts the end tag and the four header bytes as well: 10 bytes of entries give 10 +
    // 1 + 4 = 15, and the header 0F 00 00 00. The size fills three bytes and the fourth is 0.
    u32 size = u32(block.size() + 4);
    return std::string{char(size), char(size >> 8), char(size >> 16), 0} + block;
  }

 private:
  std::string m_bytes;
};

TEST_F(ModuleTest, ALevelsDeclarationsNameItsValues) {
  Start();
  struct Case {
    const char* what;
    const char* declarations;
    std::function<void(EntryBuilder&)> values;
    std::vector<std::string> names;
  };
  // Values take the declarations in order, and naming stops at the first thing that cannot be
  // matched. With "int A;B;int C;" the value of A is kept, B has no blank, and C is lost along
  // with it. A group marker or an unknown type ends the naming in the same way.
  const Case cases[] = {
      {"every value type",
       "float Scale;int Count=3;string Label;SceneRef Tower;double Skipped;int Snd;int Unended",
       [](EntryBuilder& e) {
         // The array value takes no declaration, so 7 goes to Count and not 9.0; the "=3" behind
         // the name plays no part.
         e.Float(DBLK_FLOAT, 2.5f).Float(DBLK_FLOAT | DBLK_ARRAY, 9.0f).Word(DBLK_LONG, 7);
         // The double uses up the declaration "Skipped" but is not stored, which keeps the sound
         // value in step with "Snd".
         e.Text(DBLK_STRING, "gate").Word(DBLK_GEOMREF, 12).Raw({DBLK_DOUBLE, 0, 0, 0, 0, 0, 0, 0, 0});
         // For 99 there is just "int Unended" left, which has no ';' and so gives no name.
         e.Word(DBLK_SNDREF, 4).Word(DBLK_LONG, 99);
       },
       {"Scale", "Count", "Label", "Tower", "Snd"}},
      {"no ';'", "int Count", [](EntryBuilder& e) { e.Word(DBLK_LONG, 1); }, {}},
      {"a declaration without a blank",
       "int A;B;int C;",
       [](EntryBuilder& e) { e.Word(DBLK_LONG, 1).Word(DBLK_LONG, 2).Word(DBLK_LONG, 3); },
       {"A"}},
      {"a group marker", "int A;int B;", [](EntryBuilder& e) { e.Raw({DBLK_NONE}).Word(DBLK_LONG, 2); }, {}},
      {"an unknown type",
       "int A;int B;int C;",
       [](EntryBuilder& e) { e.Word(DBLK_LONG, 1).Raw({13}).Word(DBLK_LONG, 2); },
       {"A"}},
  };
  for (const Case& c : cases) {
    EntryBuilder entry;
    entry.Text(DBLK_STRING, "Guard").Text(DBLK_STRING, c.declarations);
    c.values(entry);
    std::string bytes = entry.Block();
    // The block is given just an address, so bytes has to stay alive while it is read.
    DBLK block(bytes.data());
    auto* exchange = static_cast<CSkeinDataExchange*>(m_module->CreateDataExchange());
    m_module->FillDataExchange(exchange, &block);
    EXPECT_EQ(exchange->GetCount(), c.names.size()) << c.what;
    // Of the cases above, the first alone yields five names, so its values are checked here.
    if (c.names.size() == 5) {
      EXPECT_FLOAT_EQ(exchange->FindFloat("Scale"), 2.5f);
      EXPECT_EQ(exchange->FindInt("Count"), 7);
      EXPECT_STREQ(exchange->FindString("Label"), "gate");
      EXPECT_EQ(exchange->FindInt("Tower"), 12);
      EXPECT_EQ(exchange->FindInt("Snd"), 4);
    }
    // An exchange goes back to the module that made it.
    m_module->DeleteDataExchange(exchange);
  }
  EXPECT_TRUE(Logged("ERROR:Script data block got unknown type 13"));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ModuleTest, ScriptPlotShowsTheStatusTableAndBlanksWhatItShowedBefore) {
  m_system.EnableDebugOptions();
  TextGrid grid;
  StartWithProbes();
  WriteGuard();
  ZGEOM guard("Guard01"), tower("Tower");
  m_database->geoms = {{5, &guard}, {6, &tower}};
  Started("Guard", 5);
  Started("Guard", 6);
  m_system.ExecuteConsoleLine("ScriptPlot *");
  EXPECT_STREQ(m_module->GetPlotWildcard(), "*");
  m_module->Update();
  Lines status = StatusLines();
  // Two lines of general text come first, then one for each of the two processes.
  ASSERT_EQ(status.size(), 4u);
  EXPECT_EQ(grid.rows,
            (std::map<int, std::string>{{4, status[0]}, {5, status[1]}, {6, status[2]}, {7, status[3]}}));

  // The wildcard is matched against the owner's name.
  grid.rows.clear();
  m_system.ExecuteConsoleLine("ScriptPlot guard*");
  m_module->Update();
  // The two general lines and the one of Guard01 make 3. Row 7 was filled before and is now
  // overwritten with a blank.
  EXPECT_EQ(m_module->PlotScripts("guard*"), 3);
  EXPECT_EQ(grid.rows.at(6), StatusLines()[2]);
  EXPECT_EQ(grid.rows.at(7), " ");

  // Cleared, every row shown before is blanked on the next frame.
  grid.rows.clear();
  m_system.ExecuteConsoleLine("ScriptPlot");
  m_module->Update();
  // Row 7 is missing because the frame before had already blanked it.
  EXPECT_EQ(grid.rows, (std::map<int, std::string>{{4, " "}, {5, " "}, {6, " "}}));
  grid.rows.clear();
  // Blanking happens once: a further frame prints nothing.
  m_module->Update();
  EXPECT_TRUE(grid.rows.empty());
}

TEST_F(ModuleTest, SaveBlockRoundTrip) {
  StartWithProbes();
  WriteGuard("Level\\Guard.ppo", true);
  ZGEOM guard("Guard01");
  m_database->geoms = {{5, &guard}};
  m_module->PushScene("Level1");
  Started("Level\\Guard", 5);
  // No geom has the number 9, so loading must also manage a process whose owner is not found.
  Started("Level\\Guard", 9);
  m_system.ExecuteConsoleLine("ScriptPlot *");
  m_module->Update();
  m_module->Update();
  Lines before = StatusLines();
  // Two general lines, two processes and the "Patrol" thread of each make 2 + 2 + 2 = 6.
  ASSERT_EQ(before.size(), 6u);
  ZSaveGame writer;
  m_module->SaveGame(&writer);

  // The wildcard, the processes and the scene are changed after saving, so the checks below pass
  // only if loading brings them back.
  m_system.ExecuteConsoleLine("ScriptPlot none");
  m_module->PopScene();
  ASSERT_EQ(VM()->GetProcessCount(), 0u);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_SCRIPTS, writer.GetBuffer(SAVEBUFFER_SCRIPTS));
  m_module->LoadGame(&reader);
  EXPECT_EQ(FatalCalls(), 0);
  EXPECT_EQ(StatusLines(), before);
  EXPECT_STREQ(m_module->GetPlotWildcard(), "*");
  EXPECT_EQ(m_module->GetSceneCount(), 1);

  // The geom of a loaded process holds it in its script record again.
  ASSERT_NE(guard.PeekExtraData(), nullptr);
  ASSERT_NE(guard.PeekExtraData()->script, nullptr);
  EXPECT_EQ(guard.PeekExtraData()->script->info->process, VM()->GetProcess(0));
  // The loaded processes take their events: the event map is up to date.
  uword none[] = {0};
  m_module->SendMessageEvent(VM()->GetProcess(0), Message("Alarm"), none);
  EXPECT_EQ(Notes(), (Lines{"alarm"}));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ModuleTest, FinishedProcessesLeaveTheirGeoms) {
  StartWithProbes();
  WriteGuard("Guard.ppo", true);
  ZGEOM guard("Guard01"), scout("Scout01");
  m_database->geoms = {{5, &guard}, {6, &scout}};
  // Guard01 is the owner by number alone: nothing attaches the process to it, so killing the
  // process finds no script record there and logs that.
  Process_t* owned = Started("Guard", 5);
  Started("Guard", 9);
  Process_t* recorded = Started("Guard", 6);
  scout.AttachScriptProcess(recorded);
  m_module->Update();
  m_log.Clear();
  // The thread is killed with its process and reports nothing itself.
  m_module->KillProcess(owned);
  EXPECT_TRUE(Logged("Tried to delete script from geom without script"));
  EXPECT_FALSE(Logged("Recycled"));
  // A geom that holds its process in its script record lets go of the record.
  m_log.Clear();
  m_module->KillProcess(recorded);
  EXPECT_EQ(scout.PeekExtraData()->script, nullptr);
  EXPECT_FALSE(Logged("without script"));
  m_module->FlushPendingReleases();
  EXPECT_TRUE(Logged("ERROR: Recycled script not registered with any geom ??"));
}

TEST_F(ModuleTest, ProcessInfoAnswersOnlyForLiveProcesses) {
  StartWithProbes();
  WriteGuard();
  Process_t* p = Started("Guard");
  m_module->Update();
  const char* state = nullptr;
  u32 instruction = 0;
  EXPECT_TRUE(m_module->GetProcessInfo(p, &state, &instruction));
  EXPECT_STREQ(state, "Main");
  EXPECT_EQ(instruction, p->GetInstructionOffset());
  m_module->KillProcess(p);
  // The killed process is passed on purpose. The answer is false, and both results are set to
  // fixed marks so that the caller does not keep the old state and offset.
  EXPECT_FALSE(m_module->GetProcessInfo(p, &state, &instruction));
  EXPECT_STREQ(state, "<Invalid process>");
  EXPECT_EQ(instruction, 0x0FFFFFFFu);
}

TEST_F(ModuleTest, ScriptTextIsReadBounded) {
  Start();
  // The length 10 keeps the NUL inside the text in the file; read back as text it ends after
  // "Guard".
  m_dir.Write("Short.ppo", std::string("Guard\0Base", 10));
  m_dir.Write("Long.ppo", std::string(70000, 'x'));
  // The file was written as .ppo: the extension asked for is replaced.
  EXPECT_STREQ(m_module->ReadScriptText(m_dir.File("Short.txt").c_str()), "Guard");
  // A file longer than the buffer is cut, with one byte left for the NUL.
  EXPECT_EQ(strlen(m_module->ReadScriptText(m_dir.File("Long").c_str())), ZScriptDll::ScriptTextSize - 1);
  EXPECT_STREQ(m_module->ReadScriptText(m_dir.File("Missing.ppo").c_str()), "");
}

TEST_F(ModuleTest, ListingAScriptsFilesNamesItsChain) {
  StartWithProbes();
  TestScript root("Root"), base("Base"), guard("Guard");
  // The parents are named without a folder and once with another extension; they are still found
  // as .ppo files next to the child.
  base.Extends(root, "Root.txt");
  guard.Extends(base, "Base.ppo");
  for (TestScript* s : {&root, &base, &guard}) AddIdle(*s);
  WriteScriptFile(m_dir, "Level\\Root.ppo", root);
  WriteScriptFile(m_dir, "Level\\Base.ppo", base);
  WriteScriptFile(m_dir, "Level\\Guard.ppo", guard);
  // Gives the listing a process and images to drop, which the counts below check.
  Started("Level\\Base.x");
  std::vector<std::string> names;
  EXPECT_TRUE(m_module->ListScriptFiles("Level\\Guard.scr", &names));
  // The script asked for comes first, then its ancestors from the root downward.
  EXPECT_EQ(names, (std::vector<std::string>{"Level\\Guard.ppo", "Level\\Root.ppo", "Level\\Base.ppo"}));
  // Listing ends every process and drops every image.
  EXPECT_EQ(VM()->GetProcessCount(), 0u);
  EXPECT_EQ(VM()->GetImageCache()->GetImageCount(), 0u);
  EXPECT_FALSE(m_module->ListScriptFiles("Level\\Nothing.scr", &names));
  EXPECT_EQ(FatalCalls(), 1);
}

TEST_F(ModuleTest, SmallerOperations) {
  StartWithProbes();
  WriteGuard();
  Started("Guard");
  m_module->AddPendingRelease(12);
  EXPECT_EQ(m_module->GetPendingCount(), 1u);
  // Reaches the module through the global, drops the pending release and ends the running process.
  NotifyDestroy();
  EXPECT_EQ(m_module->GetPendingCount(), 0u);
  EXPECT_EQ(VM()->GetProcessCount(), 0u);

  EXPECT_STREQ(m_module->GetStatusText(), "Go AWAY!");
  EXPECT_EQ(m_module->NextStatusLine(true), nullptr);
  EXPECT_FALSE(m_module->ReservedQuery(1, 2));
  m_module->SetConsoleOutput(true);
  EXPECT_TRUE(m_module->GetConsoleOutput());
  m_module->SetConsoleOutput(false);
  m_module->SetVmParameter(9);
  EXPECT_EQ(VM()->GetParameter(), 9);

  m_module->UnsupportedOperation(0);
  EXPECT_EQ(m_module->UnsupportedQuery(), -1);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION FIX"));
  // Each of the two unsupported calls makes one report, and the query still returns -1.
  EXPECT_EQ(FatalCalls(), 2);
}

TEST_F(ModuleTest, TheTypeLibrarysSerialFormFitsItsStream) {
  // Only the two built-in factory types.
  Start();
  // The caller owns the stream, hence the smart pointer.
  std::unique_ptr<SerialInfo_t> stream(m_module->CreateSerialInfo());
  EXPECT_EQ(FatalCalls(), 0);
  // The 16-byte digest comes first, so a larger size shows that type data follows it.
  ASSERT_GT(stream->GetUsedSize(), 16);
  // An allocated stream keeps its last byte free, so a form that fits stays below the buffer size.
  EXPECT_LT(stream->GetUsedSize(), stream->GetBufferSize());
  EXPECT_EQ(memcmp(stream->GetBuffer(), RunTimeTypeLibrary_t::GetInstance()->GetDigest(), 16), 0);
}

TEST(ModuleExports, CreateScriptEngineMakesAModuleThatIsNotStarted) {
  CoreEnvironment core;
  ZScriptDll* module = CreateScriptEngine();
  ASSERT_TRUE(module);
  EXPECT_EQ(module->GetVM()->GetProcessCount(), 0u);
  // Init was not called, so the module has to be deletable without a Shutdown.
  delete module;
  // Without a module there is nothing to flush.
  NotifyDestroy();
  // The program makes the same module for its script layer and for the interface export.
  std::unique_ptr<ZScriptDll> made(DefaultEntryFactories().makeScriptEngine());
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->GetVM());
}

}  // namespace
