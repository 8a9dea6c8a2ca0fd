// The image cache: keys, shared images, parent chains in the child's folder, the errors of a load,
// the library-digest refusal, and the binding and release of a process's imports.
#include "engine/Skein_Engine/scriptimagecache.h"

#include <unistd.h>

#include <bit>
#include <cstring>

#include "engine/Skein_Engine/cskeindataexchange.h"
#include "tests/script/processtestsupport.h"

namespace {

using namespace ScriptOp;

// Objects of the type "Recorder" remember the datum they were made with.
class DatumObject : public TestObject {
 public:
  // Keeps the value given at creation, so a test can see what the binding of an import passed on;
  // the TestObject base counts deletions.
  explicit DatumObject(uword value) : datum(value) {}
  uword datum;
};

class DatumFactory : public RecordingMaker {
 public:
  // Ignores the type name: whatever is asked of this factory becomes a DatumObject.
  OpaqueType_t* Create(const char*, uword value) override { return new DatumObject(value); }
};

class ImageCacheTest : public ScriptFileTest {
 protected:
  ImageCacheTest() {
    RunTimeTypeLibrary_t::GetInstance()->addNewType("Recorder", nullptr, nullptr, nullptr, KindOpaque, 4, 1,
                                                    &m_recorder);
  }
  ScriptImageCache_t* Cache() { return m_vm->GetImageCache(); }

  DatumFactory m_recorder;
};

TEST_F(ImageCacheTest, KeysAndFileNames) {
  struct Case {
    const char* name;
    const char* key;
    const char* file;
  };
  // The key is the part after the last backslash with the extension .ppo; the file name keeps its
  // folder. A dot in a folder, as in "Level.1\\Guard", is not taken for an extension, and
  // "a.b.ppo" loses nothing. Case is kept, so "guard" and "Guard" give different keys that the
  // cache must match itself.
  const Case cases[] = {
      {"Scripts\\Level1\\Guard.txt", "Guard.ppo", "Scripts\\Level1\\Guard.ppo"},
      {"guard", "guard.ppo", "guard.ppo"},
      {"Level.1\\Guard", "Guard.ppo", "Level.1\\Guard.ppo"},
      {"a.b.ppo", "a.b.ppo", "a.b.ppo"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScriptImageCache_t::KeyOf(c.name), c.key) << c.name;
    EXPECT_EQ(ScriptImageCache_t::FileNameOf(c.name), c.file) << c.name;
  }
}

TEST_F(ImageCacheTest, SpellingsOfOneScriptShareOneImage) {
  TestScript guard("Guard");
  WriteScriptFile(m_dir, "Guard.ppo", AddIdle(guard));
  Process_t* first = Create("Guard");
  // The file is read once per cache lifetime.
  unlink(m_dir.File("Guard.ppo").c_str());
  // Other folder, other case and an added extension, yet the same entry. As the file is gone by
  // now, success proves that nothing was read again.
  Process_t* second = Create("scripts\\GUARD.ppo");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->GetImage(), second->GetImage());
  EXPECT_EQ(Cache()->GetImageCount(), 1u);
  // The entry keeps the spelling of its first load.
  EXPECT_STREQ(Cache()->ImageKey(first->GetImage()), "Guard.ppo");
  EXPECT_STREQ(Cache()->ImageScriptName(first->GetImage()), "Guard");
  EXPECT_EQ(m_vm->GetProcessCount(), 2u);

  // Killing every process drops the images.
  m_vm->KillAllProcesses();
  EXPECT_EQ(Cache()->GetImageCount(), 0u);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ImageCacheTest, ParentsLoadFromTheChildsFolder) {
  TestScript root("Root");
  AddIdle(root);
  TestScript base("Base");
  // The text is the parent's name as stored in the child; this one has an extension and the one
  // for Base below has none, to cover both.
  base.Extends(root, "Root.ppo");
  AddIdle(base);
  TestScript guard("Guard");
  guard.Extends(base, "Base");
  AddIdle(guard);
  WriteScriptFile(m_dir, "Level\\Root.ppo", root);
  WriteScriptFile(m_dir, "Level\\Base.ppo", base);
  WriteScriptFile(m_dir, "Level\\Guard.ppo", guard);
  // A file of the same name elsewhere is not the parent.
  TestScript elsewhere("Elsewhere");
  // A decoy at the top of the project: its script name "Elsewhere" would show up as the parent's
  // name if the child's folder were ignored.
  WriteScriptFile(m_dir, "Base.ppo", AddIdle(elsewhere));

  std::vector<std::string> list;
  ScriptImageCacheEntry_t* entry = Cache()->LoadImage("Level\\Guard.ppo", &list, false);
  ASSERT_TRUE(entry);
  VMImageInfo_t* parent = entry->image->GetParent();
  ASSERT_TRUE(parent);
  EXPECT_STREQ(parent->GetName(), "Base");
  ASSERT_TRUE(parent->GetParent());
  EXPECT_STREQ(parent->GetParent()->GetName(), "Root");
  // Parents alone are listed, the outermost first, each as the child's folder plus the name the
  // child stored. That is why Base appears without an extension.
  EXPECT_EQ(list, (std::vector<std::string>{"Level\\Root.ppo", "Level\\Base"}));
  EXPECT_EQ(Cache()->GetImageCount(), 3u);
}

TEST_F(ImageCacheTest, MissingScriptsAreReportedAndLeaveNothingCached) {
  TestScript base("Base");
  AddIdle(base);
  TestScript guard("Guard");
  guard.Extends(base, "Base");
  AddIdle(guard);
  WriteScriptFile(m_dir, "Guard.ppo", guard);
  EXPECT_EQ(Create("Nope"), nullptr);
  EXPECT_TRUE(Logged("ERROR: Cannot load script 'Nope'"));
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"the script file can be read"});

  // A missing parent fails its child as well.
  EXPECT_EQ(Create("Guard"), nullptr);
  EXPECT_TRUE(Logged("ERROR: Cannot load script 'Base'"));
  EXPECT_EQ(Cache()->GetImageCount(), 0u);
}

TEST_F(ImageCacheTest, ScriptsThatAreTheirOwnAncestorsAreRefused) {
  // The numbering a child continues does not matter: no body of these loads.
  TestScript numbering("Numbering");
  AddIdle(numbering);
  TestScript self("Self"), a("A"), b("B");
  // The stored names make the loops: Self names itself, while A and B name each other.
  self.Extends(numbering, "Self.ppo");
  a.Extends(numbering, "B");
  b.Extends(numbering, "A");
  WriteScriptFile(m_dir, "Self.ppo", AddIdle(self));
  AddIdle(a);
  AddIdle(b);
  WriteScriptFile(m_dir, "A.ppo", a);
  WriteScriptFile(m_dir, "B.ppo", b);

  EXPECT_EQ(Create("Self"), nullptr);
  EXPECT_EQ(FatalCalls(), 1);
  EXPECT_TRUE(Logged("ERROR: Script 'Self.ppo' names itself or a script that extends it as its parent"));
  // The loop closes at the second step, A to B and back to A, and still gives a single report.
  EXPECT_EQ(Create("A"), nullptr);
  EXPECT_EQ(FatalCalls(), 2);
  EXPECT_EQ(Cache()->GetImageCount(), 0u);

  // A hook that unwinds leaves no half-built entry behind either.
  {
    ScopedFatalHook unwinding(ScopedFatalHook::Throw);
    // Here the failed check throws instead of returning, so the cleanup has to happen while the
    // exception passes through the cache.
    EXPECT_CHECK_FAILS(Create("Self"), "no script extends itself");
  }
  EXPECT_EQ(Cache()->GetImageCount(), 0u);
}

TEST_F(ImageCacheTest, ADigestMismatchRefusesTheNextProcess) {
  TestScript checked("Checked"), stale("Stale");
  AddIdle(checked);
  AddIdle(stale);
  checked.UseLibraryDigest();
  // One wrong byte is enough to make the digest differ from the library's.
  stale.libraryDigest[0] = 0xEE;
  WriteScriptFile(m_dir, "Checked.ppo", checked);
  WriteScriptFile(m_dir, "Stale.ppo", stale);
  m_vm->SetCheckLibraryDigest(true);

  EXPECT_TRUE(Create("Checked"));
  EXPECT_FALSE(Cache()->IsRefusing());
  // The load that finds the mismatch still makes its process...
  EXPECT_TRUE(Create("Stale"));
  EXPECT_TRUE(Logged("Warning: Current run-time environment does not match compiled library info"));
  EXPECT_TRUE(Cache()->IsRefusing());
  // ...the next one is refused, even of an image already cached.
  EXPECT_EQ(Create("Checked"), nullptr);
  // The refusal sits in the cache itself, so a direct load is turned down as well.
  EXPECT_EQ(Cache()->LoadImage("Checked", nullptr, true), nullptr);

  // Killing the processes lifts the refusal along with dropping the images, so Checked is loaded
  // anew and its digest matches.
  m_vm->KillAllProcesses();
  EXPECT_FALSE(Cache()->IsRefusing());
  EXPECT_TRUE(Create("Checked"));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ImageCacheTest, ImportsAreBoundFromTheDataExchangeAndReleasedWithTheProcess) {
  TestScript s("Imports");
  AddIdle(s);
  struct Import {
    u32 kind;
    const char* name;
    const char* valueType;
    const char* objectType;
    u32 offset = 0;
  };
  // The checks below show what each kind does: 20 stores the exchange's value as a plain word, 21
  // makes an object of the last-named type from it, 22 makes an object from a reference, 36 stores
  // the integer without naming a type, and 99 is reported as unknown.
  Import imports[] = {
      {20, "Count", "Long", ""},
      {20, "Speed", "float", ""},
      {20, "Other", "Geom", ""},
      {21, "Label", "STRING", "String"},
      {21, "Count", "LONG", "Recorder"},
      {21, "Speed", "FLOAT", "Recorder"},
      {21, "Tower", "SceneRef", "Recorder"},
      {22, "Target", "", "Recorder"},
      {36, "Count", "", ""},
      {99, "Odd", "", ""},
  };
  // Each slot starts as 0xDEAD, so one the binding leaves alone, as for Other and Odd, can be told
  // from one set to zero.
  for (Import& import : imports) {
    import.offset = s.DataWord(0xDEAD);
    s.AddSymbol({.kind = import.kind,
                 .dataOffset = import.offset,
                 .name = import.name,
                 .valueType = import.valueType,
                 .objectType = import.objectType});
  }
  WriteScriptFile(m_dir, "Imports.ppo", s);
  ZGEOM tower("Tower");
  // Number 7 stands for the tower in the scene database. The import Tower, of value type SceneRef,
  // is resolved to the object's address, while the reference Target passes the 7 on unchanged.
  m_database->geoms = {{7, &tower}};
  CSkeinDataExchange exchange;
  exchange.AddInt("Count", -5);
  exchange.AddFloat("Speed", 2.5f);
  exchange.AddString("Label", "north gate");
  exchange.AddInt("Tower", 7);
  exchange.AddReference("Target", 7, "Recorder");

  Process_t* p = Create("Imports", &exchange);
  ASSERT_TRUE(p);
  // An object import leaves a handle in its data word, which has to be turned back into a pointer.
  auto object = [&](int i) { return OpaqueType_t::FromHandle(Word(p, imports[i].offset)); };
  auto datum = [&](int i) {
    // A missing object or one of another type gives 0xBAD, so the comparison fails instead of the
    // test crashing.
    auto* made = dynamic_cast<DatumObject*>(object(i));
    return made ? made->datum : uword(0xBAD);
  };
  EXPECT_EQ(Word(p, imports[0].offset), u32(-5));
  EXPECT_EQ(Word(p, imports[1].offset), std::bit_cast<u32>(2.5f));
  EXPECT_EQ(Word(p, imports[2].offset), 0xDEADu);
  ASSERT_TRUE(object(3));
  EXPECT_STREQ(object(3)->GetCStr(), "north gate");
  // The value travels as a 32-bit word: -5 arrives as 0xFFFFFFFB and is not sign-extended where
  // uword is wider.
  EXPECT_EQ(datum(4), uword(u32(-5)));
  EXPECT_EQ(datum(5), uword(std::bit_cast<u32>(2.5f)));
  EXPECT_EQ(datum(6), reinterpret_cast<uword>(&tower));
  EXPECT_EQ(datum(7), uword(7));
  EXPECT_EQ(Word(p, imports[8].offset), u32(-5));
  EXPECT_EQ(Word(p, imports[9].offset), 0xDEADu);
  EXPECT_TRUE(Logged("Error: The import symbol 'Odd' has incomplete (unidentifiable) type"));

  // The counter is static and runs on across tests, so the difference is what counts.
  int deleted = TestObject::s_deleted;
  m_vm->KillProcess(p);
  // The object and reference imports go with the process.
  EXPECT_EQ(TestObject::s_deleted - deleted, 4);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ImageCacheTest, ListModeMakesNoDataSegmentAndBindsNothing) {
  TestScript s("Listed");
  AddIdle(s);
  s.AddSymbol({.kind = 36, .dataOffset = s.DataWord(), .name = "Count"});
  WriteScriptFile(m_dir, "Listed.ppo", s);
  CSkeinDataExchange exchange;
  exchange.AddInt("Count", 3);
  // The third argument asks for list mode; Create always passes false there.
  Process_t* p = m_vm->CreateProcess("Listed", &exchange, true, nullptr);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetDataSegment(), nullptr);
  // This process was never added to the machine, so the test has to delete it itself.
  delete p;
  EXPECT_EQ(FatalCalls(), 0);
}

}  // namespace
