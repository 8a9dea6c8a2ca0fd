// The engine database's console commands and the scene defines.
#include <cstring>

#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/reftab.h"
#include "tests/enginedata/scenefixture.h"

namespace {

// Each case sends a command by name through ExecuteConsoleCommand and judges it by the returned
// flag and the text left in the log. Cases that skip LoadTown run without a root group, and the
// reply "Cannot disable CUI - no root" depends on that.
class SceneConsoleTest : public SceneLoadTest {
 protected:
  // Runs the command and answers whether it returned true; the log holds only what it printed.
  bool Run(const char* name, const char* argument = nullptr) {
    log.Clear();
    return database->ExecuteConsoleCommand(0, name, argument);
  }
  // The defines part names one value, CUI, a reference to 0x80000001. The CUI test expects that
  // reference to reach Shed, so Shed has to stay the first object added, and has to be a recorder
  // for its messages to be noted.
  void LoadTown() {
    SceneWriter town;
    int shed = town.Add("Shed", TestTypeRecorder);
    town[shed].lightList = 3;
    town.Add("Yard", TestTypeGroup);
    town.SetLightLists({0, 0, 0, 0});
    town.SetDefines("CUI", SceneWriter::Block([](DBLKWriter& w) { w.WriteGeomRef(0x80000001); }));
    WriteScene(town, "Town");
    LoadInOneFrame("Town");
    ASSERT_NE(database->GetRootGroup(), nullptr);
  }
};

// Both commands get the same argument, but only dir acts on it: it shows light lists and returns
// true, while hira prints the bare tree and returns false. Yard is expected ahead of Shed although
// Shed was added first.
TEST_F(SceneConsoleTest, DirDumpsTheTreeToTheDepthGivenAndHiraToNone) {
  LoadTown();
  EXPECT_TRUE(Run("dir", "3"));
  EXPECT_TRUE(LogHasInOrder({"ZROOM::ROOT", "::Yard", "::Shed"}));
  // With a depth the light list of a node is shown too.
  EXPECT_TRUE(log.Contains("LL is empty!"));
  EXPECT_FALSE(Run("hira", "3"));
  EXPECT_TRUE(LogHasInOrder({"ZROOM::ROOT", "::Yard", "::Shed"}));
  EXPECT_FALSE(log.Contains("LL is empty!"));
}

// Case is ignored and nothing past the tenth character counts. "killscriptnow" is cut to
// "killscript", and "scriptstatus" shares "scriptstat" with "ScriptStatistics", so both reach the
// same branch as the full name. A null argument and "0" both get the usage line.
TEST_F(SceneConsoleTest, ScriptCommandsAnswerOverTheirFirstTenCharacters) {
  for (const char* argument : {static_cast<const char*>(nullptr), "0"}) {
    EXPECT_FALSE(Run("KillScript", argument));
    EXPECT_TRUE(log.Contains("Usage: KillScript int"));
  }
  EXPECT_FALSE(Run("killscriptnow", "4"));
  EXPECT_TRUE(log.Contains("KillScript cmd not implemented yet"));
  Run("ScriptStatistics");
  EXPECT_TRUE(log.Contains("Script Engine not running"));
  ZScriptDll scripts;
  // The engine is a local object, so the global pointer has to be set back to null before the test
  // body ends, or it would outlive what it points to.
  ScriptEngine = &scripts;
  Run("scriptstatus");
  EXPECT_FALSE(log.Contains("Script Engine not running"));
  ScriptEngine = nullptr;
}

TEST_F(SceneConsoleTest, CommandsWithoutABranchGetTheCatchAllReply) {
  // The reply repeats the name in the case it was typed, and a null argument is printed as
  // pData:0.
  for (const char* name : {"ReloadScripts", "HiraClip", "DirClip", "Dump", "Frobnicate"}) {
    EXPECT_FALSE(Run(name));
    EXPECT_TRUE(log.Contains(std::string("Unknown pFunction :") + name + ", pData:0")) << name;
  }
}

TEST_F(SceneConsoleTest, TheFixedRepliesAndTheCheat) {
  EXPECT_FALSE(Run("Msg"));
  EXPECT_TRUE(log.Contains("PrintMsgList only works with DisablePack"));
  EXPECT_TRUE(Run("DUMPTREES"));
  EXPECT_TRUE(log.Contains("This function is disabled!"));
  Run("dumpusedresources");
  EXPECT_TRUE(log.Contains("ERROR: DumpUsedResources only works when ENABLE_RESOURCE_PROFILING is enabled!"));
  Run("InfAmmo");
  EXPECT_TRUE(log.Contains("Infinte ammo added"));
  EXPECT_EQ(database->GetCheatFlag(), 1);
  // Puts one value into the scene's store so that ZDefines has a known name to list.
  database->GetSceneCom()->SetLongTyped("lLives", 3, COMTYPE_LONG);
  Run("ZDefines");
  EXPECT_TRUE(log.Contains("lLives"));
  Run("disableCUI");
  EXPECT_TRUE(log.Contains("Cannot disable CUI - no root"));
}

TEST_F(SceneConsoleTest, TheCuiCommandsMessageTheGeomNamedByTheSceneDefines) {
  LoadTown();
  // Loading may have noted calls of its own, so the list is emptied to leave just the two messages
  // in the comparison.
  g_sceneCalls.clear();
  Run("disableCUI");
  Run("EnableCUI");
  EXPECT_EQ(g_sceneCalls,
            (std::vector<std::string>{"Shed:message disablecui 0", "Shed:message enablecui 0"}));
  // The memory dumps and the frame-update list dump run over the loaded scene.
  Run("dumpgeommem");
  // The dumps carry no expectation about their text; the test only needs them to run to the end
  // over a real tree.
  Run("dumpeventmem");
  Run("dumpframeupdate");
}

TEST_F(SceneConsoleTest, CamsListsTheCamerasOfTheFirstRenderWindowInOrder) {
  LoadTown();
  // Made as the frame runs: handles are refused between frames.
  system->ClearBusyFlag();
  auto* side = static_cast<ZCAMERA*>(database->GetRootGroup()->CreateChild("Side", "ZCAMERA", false, true));
  ASSERT_NE(side, nullptr);
  // The view rectangle is in fractions of the 640 by 480 window: 0.5 * 640 = 320 and 0.25 * 480 =
  // 120 for the corner, then 320 by 240 for the size, as the listing below expects.
  side->SetViewRect(0.5f, 0.25f, 0.5f, 0.5f);
  side->DisableRendering();
  // The 7 is printed as 7.000000 and puts Side after DefaultCam, which stands at 0.
  window->AddRootGeom(side, 7);
  EXPECT_FALSE(Run("Cams"));
  EXPECT_TRUE(
      LogHasInOrder({"Camera  DefaultCam 0.000000 [0.000 0.000 640.000 480.000] Looking at unknown",
                     "Camera (inactive) Side 7.000000 [320.000 120.000 320.000 240.000] Looking at unknown"}))
      << log.text();
}

// The client notes, inside each callback, which stores already hold it. "attach 3" with nothing
// after it shows that it had joined neither store yet, and "detach scene global" shows that it was
// still in both.
TEST_F(SceneConsoleTest, ComClientsAttachBeforeJoiningBothStoresAndDetachBeforeLeavingThem) {
  struct Client : CComClient {
    explicit Client(ZEngineDataBase* db) : database(db) {}
    std::string Joined() {
      return std::string(database->GetSceneCom()->HasClient(this) ? " scene" : "") +
             (GlobalCom.HasClient(this) ? " global" : "");
    }
    void Attach(int value) override { calls.push_back("attach " + std::to_string(value) + Joined()); }
    void Detach() override { calls.push_back("detach" + Joined()); }
    ZEngineDataBase* database;
    std::vector<std::string> calls;
  } client(database);
  database->AddComClient(&client);
  EXPECT_EQ(client.Joined(), " scene global");
  database->RemoveComClient(&client);
  EXPECT_EQ(client.Joined(), "");
  EXPECT_EQ(client.calls, (std::vector<std::string>{"attach 3", "detach scene global"}));
}

TEST_F(SceneConsoleTest, XpressQuitEndsTheRunThroughTheNormalShutdown) {
  // Raised first so that the last check proves the quit lowered it.
  system->SetBusyFlag();
  Run("XpressQuit");
  EXPECT_TRUE(system->IsQuitRequested());
  EXPECT_FALSE(system->GetBusyFlag());
}

// Scene defines -----------------------------------------------------------------------------------

class SceneDefinesTest : public SceneLoadTest {
 protected:
  // Parses the names over the block the writer fills; returns the names text afterwards.
  template <class Fill>
  std::string Parse(const char* names, Fill fill) {
    std::vector<u8> block = SceneWriter::Block(fill);
    // The names are copied with their closing zero into a writable buffer, since the parser cuts
    // the text in place. The block is freed when Parse returns, so whatever a test reads
    // afterwards has to be the store's own copy.
    text.assign(names, names + strlen(names) + 1);
    database->ParseSceneDefines(text.data(), block.data());
    return std::string(text.data(), text.size() - 1);
  }
  CCom* Com() { return database->GetSceneCom(); }
  // Gives -1 for a name the store doesn't have.
  int TypeOf(const char* name) {
    const CComType* type = Com()->GetType(name);
    return type ? type->id : -1;
  }
  std::vector<char> text;
};

TEST_F(SceneDefinesTest, ArraysAreStoredWholeAndTheNamesAreCutInPlace) {
  std::vector<u8> block = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteDouble(1.5);
    w.WriteFloat(2.5f);
    w.WriteLong(4);
    w.WriteLong(5);
    w.WriteLong(6);
  });
  // The second value of each pair continues the array begun by the one before.
  block[4 + 9] |= DBLK_ARRAY;
  // Entries begin at offset 4 and are a tag byte plus the value: the double at 4 takes 9 bytes,
  // the float at 13 takes 5, and the longs follow at 18, 23 and 28. The flag is thus set on the
  // float and on the long 5.
  block[4 + 9 + 5 + 5] |= DBLK_ARRAY;
  char names[] = "speeds,counts,single";
  database->ParseSceneDefines(names, block.data());
  float speeds[2] = {};
  // The double 1.5 and the float 2.5 come back as two 4-byte floats, hence 8 bytes.
  EXPECT_EQ(Com()->GetFloats("speeds", speeds, 2), 8u);
  EXPECT_EQ(speeds[1], 2.5f);
  EXPECT_EQ(TypeOf("speeds"), COMTYPE_FLOAT);
  s32 counts[2] = {};
  EXPECT_EQ(Com()->GetLongs("counts", counts, 2), 8u);
  EXPECT_EQ(counts[1], 5);
  s32 single = 0;
  Com()->GetLongValue("single", &single);
  EXPECT_EQ(single, 6);
  // Each comma has become a zero. The length 20 is given outright (6 + 1 + 6 + 1 + 6), because a
  // string built from the literal alone would stop at the first zero.
  EXPECT_EQ(std::string(names, sizeof names - 1), std::string("speeds\0counts\0single", 20));
}

TEST_F(SceneDefinesTest, ValuesOfEveryTypeAreStored) {
  u8 bytes[] = {1, 2, 3, 4, 5};
  u32 refs[] = {7, 0, 9};
  Parse("speed,count,title,map,blob,target,doors,signal,bell", [&](DBLKWriter& w) {
    w.WriteDouble(1.5);
    w.WriteLong(4);
    w.WriteString("Harbour");
    w.WriteText(DBLK_FILE, "maps\\harbour.map");
    w.WritePayload(DBLK_DATA, bytes, sizeof bytes);
    w.WriteGeomRef(0x400000E0);
    w.WritePayload(DBLK_GEOMREFTAB, refs, sizeof refs);
    w.WriteMsg(12);
    w.WriteSndRef(99);
  });
  const struct {
    const char* name;
    int type;
  } expected[] = {{"speed", COMTYPE_FLOAT},      {"count", COMTYPE_LONG},     {"title", COMTYPE_STRING},
                  {"map", COMTYPE_FILE},         {"blob", COMTYPE_DATA},      {"target", COMTYPE_GEOMREF},
                  {"doors", COMTYPE_GEOMREFTAB}, {"signal", COMTYPE_MESSAGE}, {"bell", COMTYPE_SOUNDREF}};
  for (const auto& e : expected) EXPECT_EQ(TypeOf(e.name), e.type) << e.name;
  float speed = 0.0f;
  Com()->GetFloatValue("speed", &speed);
  EXPECT_EQ(speed, 1.5f);
  s32 value = 0;
  Com()->GetLongValue("target", &value);
  EXPECT_EQ(u32(value), 0x400000E0u);
  EXPECT_STREQ(Com()->GetText("title"), "Harbour");
  EXPECT_STREQ(Com()->GetText("map"), "maps\\harbour.map");
  s32 table[3] = {};
  // The reference table keeps its size and the references that are set.
  EXPECT_EQ(Com()->GetLongs("doors", table, 3), 12u);
  // The size word counts itself: 4 bytes plus two references of 4 make 12, and the 0 between 7 and
  // 9 is dropped.
  EXPECT_EQ(table[0], 12);
  EXPECT_EQ(table[1], 7);
  EXPECT_EQ(table[2], 9);
}

TEST_F(SceneDefinesTest, AGroupEndOrAnUnknownTypeEndsTheDefines) {
  Parse("first,second,third", [](DBLKWriter& w) {
    w.WriteLong(1);
    w.WriteGroup();
    w.WriteLong(3);
  });
  EXPECT_TRUE(Com()->Exists("first", 0));
  EXPECT_FALSE(Com()->Exists("second", 0));
  EXPECT_FALSE(Com()->Exists("third", 0));
  // Empties the store so that the second half starts without "first".
  Com()->Clear();
  std::vector<u8> block = SceneWriter::Block([](DBLKWriter& w) { w.WriteLong(1); });
  block[4] = 0;  // the entry's tag becomes type 0
  char names[] = "odd";
  database->ParseSceneDefines(names, block.data());
  EXPECT_TRUE(log.Contains("ERROR:GetZDefines got unknown type 0"));
  EXPECT_FALSE(Com()->Exists("odd", 0));
}

}  // namespace
