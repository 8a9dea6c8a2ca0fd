// The action interface: it names its geom under the scene value "CUI", binds the action a character
// registers and sends that action's message to the character when fired, takes back only the action
// it holds, and fires nothing while disabled.
#include "engine/eventsbase/zgeomactioninterface.h"

#include <string>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/ccom.h"
#include "tests/common/savedrecord.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// Fits in 32 bits, so a binding that carries it survives the save and load test, unlike the wide
// address used in the last test.
constexpr uword Handle = 0x1234;

// Loads a scene of two objects: "Interface" carries the routine under test and "Hero" logs the
// messages it receives. Actions are added and removed by messages to the "Interface" geom, so the
// tests cover the routine's message handling as well as its methods.
class ActionInterfaceTest : public RoutineSceneTest {
 protected:
  ActionInterfaceTest() {
    SceneWriter scene;
    int cui = scene.Add("Interface", TestTypeStdObj);
    scene[cui].routines = {{"ActionInterface", 0.0f}};
    // The order matters: the first string comes back as the input name and the second as the map
    // name.
    scene[cui].properties = SceneWriter::Block([](DBLKWriter& w) {
      w.WriteString("TapUse");
      w.WriteString("T1Control");
      w.WriteGroup();
    });
    scene[scene.Add("Hero", TestTypeStdObj)].routines = {{"MessageLog", 0.0f}};
    Load(scene);
    ui = RoutineOf<ZGEOM_ActionInterface>("Interface", "ActionInterface");
  }

  // What a character sends to register its action: the message it wants back and the handle.
  void Add(const char* name, const char* message = "ActivateObject", uword handle = Handle) {
    CCom values;
    values.SetText("strActionName", name);
    values.SetLongTyped("rNotifyGeom", s32(Ref(Find("Hero"))), COMTYPE_REF);
    // The handle goes in as raw bytes under the pointer type, at the full width of uword, so the
    // same helper can also pass a real address. The key length, sizeof "pData", is 6 because it
    // counts the terminating zero.
    values.SetRaw("pData", sizeof "pData", CComTypeById(COMTYPE_POINTER), sizeof handle, &handle);
    values.SetLongTyped("msgMessage", s32(Msg(message)), COMTYPE_MESSAGE);
    ZMsgRecord<CCom> record(&values);
    Send(Find("Interface"), "MSG_ADDACTION", record.Data());
  }
  void Remove(const char* name) {
    CCom values;
    values.SetText("strActionName", name);
    ZMsgRecord<CCom> record(&values);
    Send(Find("Interface"), "MSG_REMOVEACTION", record.Data());
  }
  // Fires and answers what the hero heard.
  std::vector<std::string> Fired() {
    // Drops whatever was logged before, so the answer holds only what this one Fire caused.
    TakeCalls();
    ui->Fire();
    return TakeCalls();
  }

  // Stays null if the routine isn't found, so each test asserts it before use.
  ZGEOM_ActionInterface* ui = nullptr;
};

TEST_F(ActionInterfaceTest, ReadsItsInputAndNamesItsGeomAsTheSceneValue) {
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->GetInputName(), "TapUse");
  EXPECT_EQ(ui->GetMapName(), "T1Control");
  s32 value = 0;
  ASSERT_TRUE(database->GetSceneCom()->GetLongValue(ZGEOM_ActionInterface::SceneValueName, &value));
  EXPECT_EQ(u32(value), Ref(Find("Interface")));
}

TEST_F(ActionInterfaceTest, FiringSendsTheRegisteredActionsMessageAndHandleToItsGeom) {
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(Fired().empty()) << "nothing is bound yet";
  Add("Open");
  EXPECT_TRUE(ui->HasAction());
  EXPECT_EQ(ui->GetActionName(), "Open");
  EXPECT_EQ(Fired(), std::vector<std::string>{Heard("Hero", "ActivateObject", Handle)});
  // A later registration replaces the bound action.
  Add("Close", "CloseIt");
  // Comparing the whole list also shows that the replaced "Open" no longer sends its
  // "ActivateObject".
  EXPECT_EQ(Fired(), std::vector<std::string>{Heard("Hero", "CloseIt", Handle)});
}

TEST_F(ActionInterfaceTest, OnlyTheBoundActionsNameTakesItBack) {
  ASSERT_NE(ui, nullptr);
  Add("Open");
  Remove("Close");
  EXPECT_EQ(Fired().size(), 1u) << "another name leaves the action bound";
  Remove("Open");
  EXPECT_FALSE(ui->HasAction());
  EXPECT_TRUE(Fired().empty());
}

TEST_F(ActionInterfaceTest, ADisabledInterfaceKeepsItsActionButFiresNothing) {
  ASSERT_NE(ui, nullptr);
  Add("Open");
  Send(Find("Interface"), "DisableCUI", 0);
  EXPECT_FALSE(ui->IsEnabled());
  EXPECT_TRUE(Fired().empty());
  // No second Add comes before the next firing, so the one call it logs proves the binding was
  // kept while disabled.
  Send(Find("Interface"), "EnableCUI", 0);
  EXPECT_EQ(Fired().size(), 1u);
}

TEST_F(ActionInterfaceTest, AnActionWhoseGeomIsGoneIsNotSent) {
  ASSERT_NE(ui, nullptr);
  Add("Open");
  Find("Hero")->GetNode()->Delete();
  // The deleted hero was also the listener, so an empty log would prove nothing; the result of
  // Fire is checked instead.
  EXPECT_FALSE(ui->Fire());
}

TEST_F(ActionInterfaceTest, TheBoundActionAndTheSwitchOutliveASaveAndALoad) {
  ASSERT_NE(ui, nullptr);
  Add("Open", "CloseIt");
  Send(Find("Interface"), "DisableCUI", 0);
  // Taken while the action is bound and the interface disabled. The next two steps reverse both,
  // so the checks after loading can pass only if the record restores them.
  const std::vector<u8> record = SavedStateRecord(ui);
  Remove("Open");
  Send(Find("Interface"), "EnableCUI", 0);
  ASSERT_TRUE(LoadStateRecord(ui, record));
  EXPECT_EQ(ui->GetActionName(), "Open");
  EXPECT_FALSE(ui->IsEnabled());
  Send(Find("Interface"), "EnableCUI", 0);
  EXPECT_EQ(Fired(), std::vector<std::string>{Heard("Hero", "CloseIt", Handle)});
}

TEST_F(ActionInterfaceTest, AnAddressAsTheActionsDataIsSavedAsNoBinding) {
  ASSERT_NE(ui, nullptr);
  static int somewhere = 0;
  const uword address = uword(&somewhere);
  // An address this small couldn't be told from a plain handle such as 0x1234, so the case can't
  // be tested there.
  if (address <= 0xFFFFFFFFu) GTEST_SKIP() << "addresses fit 32 bits here";
  Add("Open", "ActivateObject", address);
  const std::vector<u8> record = SavedStateRecord(ui);
  // "Open" is still bound at this point, so loading has to clear the live binding, not merely
  // leave an empty one alone.
  ASSERT_TRUE(LoadStateRecord(ui, record));
  EXPECT_FALSE(ui->HasAction());
  EXPECT_TRUE(Fired().empty());
}

}  // namespace
