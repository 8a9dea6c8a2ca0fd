// Processes saved and loaded: through a memory stream and through the save-game adapters, a process
// resumes where it stopped, with its wait, stacks, shared objects, queued events, data segment and
// global and import objects; records that do not fit the process are refused.
#include <cstring>

#include "engine/Skein_Engine/cskeindataexchange.h"
#include "engine/Skein_Engine/loadserialinfo.h"
#include "engine/Skein_Engine/saveserialinfo.h"
#include "engine/Skein_Engine/scriptevent.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "tests/script/processtestsupport.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;
using Symbols = std::vector<PpoImportSymbol_t>;

// Sets just the kind and the data offset; whatever else the symbol holds keeps its default.
PpoImportSymbol_t Import(u32 kind, u32 dataOffset) {
  PpoImportSymbol_t symbol;
  symbol.kind = kind;
  symbol.dataOffset = dataOffset;
  return symbol;
}

// Where a save goes: a memory stream, or the engine's save game through the adapters.
class SaveTarget {
 public:
  // Both back ends are set up whichever one is chosen. The memory stream gets 65536 bytes, and the
  // writer has its scripts buffer selected before an adapter is put on it.
  explicit SaveTarget(bool saveGame) : m_saveGame(saveGame) {
    m_memory.Allocate(1 << 16);
    m_writer.SelectBuffer(SAVEBUFFER_SCRIPTS);
  }
  // In save-game mode a new adapter replaces the one from the call before, so a pointer from an
  // earlier call must not be used afterwards.
  SerialInfo_t* Writer() {
    if (!m_saveGame) return &m_memory;
    m_save = std::make_unique<SaveSerialInfo_t>(&m_writer);
    return m_save.get();
  }
  // Call this after saving: it presents what has been written so far from the beginning. The
  // memory stream is rewound in place, while the save game's scripts buffer is passed from the
  // writer to the reader, so the load goes through the other adapter class.
  SerialInfo_t* Reader() {
    if (!m_saveGame) {
      m_memory.Seek(0);
      return &m_memory;
    }
    m_reader.SetBuffer(SAVEBUFFER_SCRIPTS, m_writer.GetBuffer(SAVEBUFFER_SCRIPTS));
    m_reader.SelectBuffer(SAVEBUFFER_SCRIPTS);
    m_load = std::make_unique<LoadSerialInfo_t>(&m_reader);
    return m_load.get();
  }
  // Holds the saved bytes in memory mode alone; in save-game mode nothing is written to it.
  SerialInfo_t& Memory() { return m_memory; }
  // Every byte written so far.
  std::vector<u8> Written() {
    if (m_saveGame) return m_writer.GetBuffer(SAVEBUFFER_SCRIPTS);
    // Ends at the used size, not at the 65536 bytes allocated, so that two targets can be compared
    // byte for byte.
    return {m_memory.GetBuffer(), m_memory.GetBuffer() + m_memory.GetUsedSize()};
  }

 private:
  bool m_saveGame;
  SerialInfo_t m_memory;
  ZSaveGame m_writer;
  ZLoadGame m_reader;
  // The adapters are declared after the writer and the reader they were given, so they are
  // destroyed first.
  std::unique_ptr<SaveSerialInfo_t> m_save;
  std::unique_ptr<LoadSerialInfo_t> m_load;
};

// The parameter picks the stream: false for the memory stream, true for the save-game adapters.
class ProcessSerialTest : public ProcessTest, public testing::WithParamInterface<bool> {
 protected:
  ProcessSerialTest() : m_target(GetParam()) {}

  // The script's part of a save: the objects' tables first, then the record and the imports.
  void Save(Process_t* p, const Symbols& symbols = {}) { SaveTo(&m_target, p, symbols); }
  // Both prepare calls must come before the buffer is written, because they collect the objects
  // that its tables list. The same buffer then serves the record and the imports, which refer to
  // those objects. A failed assertion leaves just this function, so the calling test carries on.
  void SaveTo(SaveTarget* target, Process_t* p, const Symbols& symbols) {
    SerialInfo_t* stream = target->Writer();
    OpaqueObjectSerialBuffer_t buffer;
    p->PrepareSave(&buffer);
    p->PrepareImportObjects(symbols, &buffer);
    ASSERT_TRUE(buffer.Write(stream));
    m_recordStart = u32(stream->GetUsedSize());
    p->SaveState(stream, &buffer, symbols);
    p->SaveImportObjects(symbols, stream, &buffer);
    m_recordEnd = u32(stream->GetUsedSize());
  }
  // A new process of the image with the saved state, as a load makes it.
  Process_t* Load(VMImageInfo_t* image, const Symbols& symbols = {}) {
    // The process is returned even if loading failed, which is why the tests check the count of
    // fatal calls after it.
    Process_t* q = StartImage(image);
    LoadInto(q, symbols);
    return q;
  }
  // Reads in the order SaveTo wrote: tables, record, imports. The symbols must be the ones given
  // to the save, since the import part is read by walking them.
  void LoadInto(Process_t* q, const Symbols& symbols = {}) {
    SerialInfo_t* stream = m_target.Reader();
    OpaqueObjectSerialBuffer_t buffer;
    ASSERT_TRUE(buffer.Read(stream));
    q->LoadState(stream, &buffer);
    q->LoadImportObjects(symbols, stream, &buffer);
  }
  SaveTarget m_target;
  u32 m_recordStart = 0, m_recordEnd = 0;
};

// Each test of the suite runs twice, under names such as
// Streams/ProcessSerialTest.NamedWaitResumesAfterLoading/Memory and the same with /SaveGame.
INSTANTIATE_TEST_SUITE_P(Streams, ProcessSerialTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "SaveGame" : "Memory";
                         });

// An event with a handler of its own must not end a wait for another name, and that must still
// hold after loading: "Close" is handled while the wait for "Open" goes on.
TEST_P(ProcessSerialTest, NamedWaitResumesAfterLoading) {
  TestScript s("Waiter");
  Label close = s.NewLabel();
  MainState(s, {.handlers = {{"Close", close}}});
  s.Op(WAITNAME).Text("Open").Op(WAITEVENT).Note("opened").Op(YIELD);
  s.Bind(close);
  s.Note("close handled").Op(YIELD);
  Process_t* p = Start(s);
  p->Execute();
  p->Execute();
  ASSERT_EQ(p->GetRunState(), Process_t::WaitForEvent);
  Save(p);
  // Fetched before the kill, as the process must not be used after it; the image is then used to
  // start the loading process.
  VMImageInfo_t* image = p->GetImage();
  m_vm->KillProcess(p);

  Process_t* q = Load(image);
  EXPECT_EQ(FatalCalls(), 0);
  EXPECT_STREQ(q->GetStateName(), "Main");
  EXPECT_EQ(q->GetRunState(), Process_t::WaitForEvent);
  EXPECT_STREQ(q->GetAwaitedEventName(), "Open");
  Post(q, "Close");
  EXPECT_EQ(q->GetRunState(), Process_t::WaitForEvent);
  // The lower-case name ends the wait for "Open", so matching after a load still ignores case.
  Post(q, "open");
  EXPECT_EQ(q->GetRunState(), Process_t::Running);
  q->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"close handled", "opened"}));
}

// Saves in the middle of a call. The data stack then holds six entries: the unset result of the
// unknown function, -4, 2.5, "text", the state's string, and the 9 pushed inside the called
// function.
TEST_P(ProcessSerialTest, StacksComeBackWithTheirObjectsShared) {
  TestScript s("Stacks");
  Label function = s.NewLabel();
  MainState(s, {.variables = {"String"}});
  // Every tag on the data stack; the state's string also on the stack; a call in progress.
  s.Op(CALLN).U16(s.String("Probe")).U16(s.String("nothing")).U16(3).S32(CallWord(1, 0, true));
  s.Op(PUSHI).S32(-4).Op(PUSHF).F32(2.5f).Op(PUSHS).U16(s.String("text"));
  s.Op(LOADV).U16(0xBFFF).Op(CALL).Code(function);
  s.Note("returned").Op(YIELD);
  s.Bind(function);
  s.Op(FRAME).S32(0).Op(PUSHI).S32(9).Op(YIELD).Op(FRAME).S32(-1).Op(RET);
  Process_t* p = Start(s);
  p->Execute();
  p->Execute();
  OpaqueType_t* text = p->TypedVariable(0xBFFF)->GetObject();
  ASSERT_TRUE(text);
  // The text is changed after the script pushed the string. Reading "shared" after the load
  // therefore shows that the object's current content was saved.
  text->SetText("shared");
  ASSERT_EQ(p->GetDataStack().GetCount(), 6u);
  // The one call in progress accounts for both entries; they are gone once the loaded process has
  // returned from it.
  ASSERT_EQ(p->GetCallStack().GetCount(), 2u);
  Save(p);
  VMImageInfo_t* image = p->GetImage();
  m_vm->KillProcess(p);

  Process_t* q = Load(image);
  EXPECT_EQ(FatalCalls(), 0);
  ScriptValueArray_t& stack = q->GetDataStack();
  ASSERT_EQ(stack.GetCount(), 6u);
  EXPECT_EQ(stack.At(0).GetTag(), ScriptValue_t::TagUnset);
  EXPECT_EQ(stack.At(1).GetInt(), -4);
  EXPECT_EQ(stack.At(2).GetFloat(), 2.5f);
  EXPECT_STREQ(stack.At(3).GetCStr(), "text");
  OpaqueType_t* loaded = q->TypedVariable(0xBFFF)->GetObject();
  ASSERT_TRUE(loaded);
  // Pointer equality is the point here: two separate copies with equal text would pass a
  // comparison of strings but break the sharing.
  EXPECT_EQ(stack.At(4).GetObject(), loaded);
  EXPECT_STREQ(loaded->GetCStr(), "shared");
  // One reference belongs to the state variable and one to the stack entry, so loading must not
  // leave an extra one.
  EXPECT_EQ(loaded->GetRefCount(), 2);
  EXPECT_EQ(stack.At(5).GetInt(), 9);
  // The function's frame starts above the five entries its caller pushed, so the base is 5 and the
  // 9 sits at that index.
  EXPECT_EQ(q->GetFrameBase(), 5);
  // The return position is a code offset: the call finishes where it was made.
  q->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"returned"}));
  EXPECT_EQ(q->GetCallStack().GetCount(), 0u);
}

// An event posted inside a critical section waits in the queue. After loading, the first run
// leaves the section and handles "Knock", whose yield ends that run; the second continues behind
// ENDCRIT and notes "after".
TEST_P(ProcessSerialTest, QueuedEventsAreDeliveredAfterLoading) {
  TestScript s("Critical");
  Label knock = s.NewLabel();
  MainState(s, {.handlers = {{"Knock", knock}}});
  s.Op(BEGINCRIT).Op(YIELD).Op(ENDCRIT).Note("after").Op(YIELD);
  s.Bind(knock);
  s.Note("knock").Op(YIELD);
  Process_t* p = Start(s);
  p->Execute();
  p->Execute();
  Post(p, "Knock");
  ASSERT_EQ(p->GetQueuedEventCount(), 1u);
  p->SetPriority(3);
  Save(p);
  VMImageInfo_t* image = p->GetImage();
  m_vm->KillProcess(p);

  Process_t* q = Load(image);
  EXPECT_EQ(q->GetQueuedEventCount(), 1u);
  EXPECT_EQ(q->GetPriority(), 3);
  EXPECT_TRUE(q->InSupervisorMode());
  q->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"knock"}));
  q->Execute();
  EXPECT_EQ(Notes(), (std::vector<std::string>{"knock", "after"}));
  EXPECT_EQ(FatalCalls(), 0);
}

// Covers words that hold plain numbers and words that hold object handles, which have to be turned
// into objects on saving and into new handles on loading.
TEST_P(ProcessSerialTest, DataSegmentGlobalsAndImportsAreRestored) {
  TestScript s("Data");
  s.DeclareUserType("Pair", {"Int", "Int"});
  u32 pair = s.DataWord(), counter = s.DataWord(5), imported = s.DataWord(), plain = s.DataWord();
  s.UserTypeGlobal(pair, "Pair");
  MainState(s);
  s.Op(INC).U16(u16(counter)).Op(YIELD);
  // The object import carries a string. The value and integer imports both point at the plain word
  // and check that these kinds pass through saving and loading without a fatal call.
  const Symbols symbols = {Import(PpoImportSymbol_t::KindValue, plain),
                           Import(PpoImportSymbol_t::KindObject, imported),
                           Import(PpoImportSymbol_t::KindInteger, plain)};
  CSkeinDataExchange exchange;
  Process_t* p = Start(s, &exchange);
  p->Execute();
  p->Execute();
  auto* record = dynamic_cast<OpaqueUserType_t*>(p->DataWordObject(pair));
  ASSERT_TRUE(record);
  // Changed from outside the script, so 77 in the loaded process can come only from the save.
  record->Field(1).SetInt(77);
  OpaqueType_t* name = p->CreateObjectByType("String");
  name->SetText("imported");
  // The data word stores the object's handle, not a pointer.
  ASSERT_TRUE(p->WriteDataWord(imported, name->GetHandle()));
  Save(p, symbols);
  VMImageInfo_t* image = p->GetImage();
  // The import's object is the import cache's to release.
  name->Release();
  m_vm->KillProcess(p);

  Process_t* q = Load(image, symbols);
  EXPECT_EQ(FatalCalls(), 0);
  u32 value = 0;
  ASSERT_TRUE(q->ReadDataWord(counter, &value));
  // The word is declared as 5 and the script's single increment made it 6. The loaded process has
  // not executed yet, so 6 must come from the record.
  EXPECT_EQ(value, 6u);
  auto* loaded = dynamic_cast<OpaqueUserType_t*>(q->DataWordObject(pair));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Field(1).GetInt(), 77);
  // The global is the sole owner after loading; a higher count would mean a reference left over
  // from the load.
  EXPECT_EQ(loaded->GetRefCount(), 1);
  OpaqueType_t* loadedName = q->DataWordObject(imported);
  ASSERT_TRUE(loadedName);
  EXPECT_STREQ(loadedName->GetCStr(), "imported");
  // The test stands in for the import cache here too and gives up the loaded import's reference.
  loadedName->Release();
}

// Equal bytes mean that nothing tied to one run, such as a handle's number, gets into the save,
// and that objects are listed in the same order both times.
TEST_P(ProcessSerialTest, ALoadedProcessSavesTheSameBytesAgain) {
  TestScript s("Again");
  s.DeclareUserType("Pair", {"Int", "Int"});
  u32 pair = s.DataWord(), imported = s.DataWord(), referenced = s.DataWord(), counter = s.DataWord(5);
  s.UserTypeGlobal(pair, "Pair");
  MainState(s);
  s.Op(INC).U16(u16(counter)).Op(YIELD);
  const Symbols symbols = {Import(PpoImportSymbol_t::KindObject, imported),
                           Import(PpoImportSymbol_t::KindReference, referenced)};
  CSkeinDataExchange exchange;
  Process_t* p = Start(s, &exchange);
  p->Execute();
  OpaqueType_t* name = p->CreateObjectByType("String");
  name->SetText("imported");
  ASSERT_TRUE(p->WriteDataWord(imported, name->GetHandle()));
  // Both imports name the same string, so the save has to deal with one object reached by two
  // symbols of different kinds.
  ASSERT_TRUE(p->WriteDataWord(referenced, name->GetHandle()));
  Save(p, symbols);
  VMImageInfo_t* image = p->GetImage();
  name->Release();
  m_vm->KillProcess(p);

  // The objects come back under other handles of this run.
  Process_t* q = Load(image, symbols);
  ASSERT_EQ(FatalCalls(), 0);
  // A separate target of the same kind, so the first save's bytes stay available for the
  // comparison.
  SaveTarget again(GetParam());
  SaveTo(&again, q, symbols);
  EXPECT_EQ(again.Written(), m_target.Written());
  if (OpaqueType_t* loadedName = q->DataWordObject(imported)) loadedName->Release();
}

// A thread works on its parent's data segment, so its own record leaves that part out. The worker
// is saved asleep, with 3 on its stack.
TEST_P(ProcessSerialTest, ThreadRecordHasNoDataPart) {
  TestScript s("Threads");
  Label worker = s.NewLabel();
  MainState(s);
  s.Op(SPAWN).Code(worker).Op(YIELD);
  s.State("Worker", worker);
  s.Bind(worker);
  s.Op(PUSHI).S32(3).Op(SLEEPI).S32(1).F32(4.0f).Op(YIELD);
  Process_t* p = Start(s);
  m_vm->RunAll();
  m_vm->RunAll();
  ASSERT_EQ(m_vm->GetProcessCount(), 2u);
  Process_t* thread = m_vm->GetProcess(1);
  ASSERT_EQ(thread->GetParent(), p);
  ASSERT_EQ(thread->GetRunState(), Process_t::Sleeping);
  Save(thread);

  // Built by hand as a thread of the living parent, since Load would start a whole process of the
  // image. It joins the parent before its state is read.
  auto* copy = new Process_t(p, s.Address(worker));
  p->AddThread(copy);
  m_vm->AddProcess(copy);
  LoadInto(copy);
  EXPECT_EQ(FatalCalls(), 0);
  // Everything written was read, and nothing more.
  if (!GetParam()) {
    EXPECT_EQ(u32(m_target.Memory().GetUsedSize()), m_recordEnd);
  }
  // Compares the pointers: the copy uses the parent's segment itself, not a duplicate with equal
  // contents.
  EXPECT_EQ(copy->GetDataSegment(), p->GetDataSegment());
  EXPECT_STREQ(copy->GetStateName(), "Worker");
  EXPECT_EQ(copy->GetRunState(), Process_t::Sleeping);
  EXPECT_FLOAT_EQ(copy->GetWakeTime(), 4.0f);
  EXPECT_EQ(copy->GetDataStack().At(0).GetInt(), 3);
}

// Refusals, on the bytes of a memory stream.
class ProcessRecordTest : public ProcessTest {
 protected:
  ProcessRecordTest() { m_stream.Allocate(1 << 16); }

  // Runs the script twice, then writes tables and record without imports. The process is returned
  // alive so that a test can save it again.
  Process_t* Saved(const TestScript& s) {
    Process_t* p = Start(s);
    p->Execute();
    p->Execute();
    OpaqueObjectSerialBuffer_t buffer;
    p->PrepareSave(&buffer);
    buffer.Write(&m_stream);
    m_recordStart = u32(m_stream.GetUsedSize());
    p->SaveState(&m_stream, &buffer);
    return p;
  }
  // Loads the record into a new process of the image after changing bytes at the offset from the
  // record's start; the fatal-error hook calls it made.
  // The first check the changed record fails ("" for a bare fatal-error call), or "<none>".
  std::string LoadChanged(VMImageInfo_t* image, u32 offset, const std::string& bytes) {
    // Overwrites in place without changing the length, so everything behind the change keeps its
    // offset. The tables before the record stay intact.
    memcpy(m_stream.GetBuffer() + m_recordStart + offset, bytes.data(), bytes.size());
    m_stream.Seek(0);
    OpaqueObjectSerialBuffer_t buffer;
    buffer.Read(&m_stream);
    // The hook's list grows over the whole test, so the first entry past the old count belongs to
    // this load.
    size_t before = m_fatal.checks().size();
    StartImage(image)->LoadState(&m_stream, &buffer);
    return m_fatal.checks().size() > before ? m_fatal.checks()[before] : "<none>";
  }
  // The explicit length keeps zero bytes: Word(0) is four of them, not an empty string. The bytes
  // are in the machine's own order.
  static std::string Word(u32 value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

  SerialInfo_t m_stream;
  u32 m_recordStart = 0;
};

struct RecordChange {
  const char* what;
  u32 offset;
  std::string bytes;
  const char* check;  // the first check the change fails
};

TEST_F(ProcessRecordTest, MismatchesAreRefused) {
  TestScript s("Record");
  // Gives the process a data segment, so the record has a data size to falsify.
  s.DataWord(1);
  Label main = s.NewLabel();
  s.Construct(main);
  s.State("Main", main);
  s.Bind(main);
  s.Op(PUSHI).S32(1).Op(YIELD);
  Process_t* p = Saved(s);
  VMImageInfo_t* image = p->GetImage();
  u32 dataSize = p->GetDataSegmentSize();
  // Measured right after Saved, while the stream still stands at the end of the record.
  u32 recordSize = u32(m_stream.GetUsedSize()) - m_recordStart;
  // Version, identity, the two image words, the state variables' count, the value on the data
  // stack made an object, the data size.
  const u32 stateCount = 4 + 16 + 8 + 4 + 8 + 8 + 2 + 4 + 4 + 4 + 4;
  // Offsets count from the record's start. The identity fills bytes 4 to 19, so 4 + 15 changes its
  // last byte, and the image words follow at 20 and 24. The state variables' count is at 66, the
  // sum above, and the stack value at 74. The data segment ends the record with its size word just
  // before it, hence recordSize - dataSize - 4. A change in the record's layout must be followed
  // here.
  const RecordChange changes[] = {
      {"version", 0, Word(std::bit_cast<u32>(1.8f)), "version == SaveVersion && m_image"},
      {"identity", 4 + 15, "\x7F", "same"},
      {"first image word", 20, Word(0x11111112), "same"},
      {"second image word", 24, Word(0), "same"},
      {"state variables past the capacity", stateCount, Word(21), "a script stays within its stack"},
      {"an object index the buffer does not hold", stateCount + 8, Word(4) + Word(99),
       "index >= 0 && u32(index) < m_objects.size()"},
      {"data size", recordSize - dataSize - 4, Word(dataSize + 4),
       "size == GetDataSegmentSize() && m_dataBegin"},
  };
  // The record is written afresh each time because LoadChanged leaves its change in the stream;
  // otherwise an earlier mismatch would be refused first and hide the one under test.
  for (const RecordChange& change : changes) {
    SCOPED_TRACE(change.what);
    m_stream.Seek(0);
    OpaqueObjectSerialBuffer_t buffer;
    p->PrepareSave(&buffer);
    buffer.Write(&m_stream);
    p->SaveState(&m_stream, &buffer);
    EXPECT_EQ(LoadChanged(image, change.offset, change.bytes), change.check);
  }
}

// The kind is checked while saving, so the call is made directly, with no load after it. Comparing
// the whole list also shows that the earlier Saved raised no fatal error.
TEST_F(ProcessRecordTest, UnknownImportKindIsRefusedOnSave) {
  TestScript s("Imports");
  Label main = s.NewLabel();
  s.Construct(main);
  s.State("Main", main);
  s.Bind(main);
  s.Op(YIELD);
  Process_t* p = Saved(s);
  OpaqueObjectSerialBuffer_t buffer;
  p->SaveImportObjects({Import(PpoImportSymbol_t::KindFloatConstant, 0)}, &m_stream, &buffer);
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"an import symbol is of a known kind"});
}

}  // namespace
