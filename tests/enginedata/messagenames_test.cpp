// Message names: numbers per name whatever the case, the reserved camera messages, the end of the
// automatic numbers, room for a name at every number, and the names of a saved game.
#include <cstring>
#include <string>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

// Registers names in a new database for each test, then checks the numbers given back and the
// names read by number. A known name, compared without regard to case, returns the number it
// already has. A new one takes the requested number or, when 0 is requested, an automatic one
// between 1 and 1023. The numbers 1024 and 1025 belong to the camera names, and a refused name
// returns 0 and leaves an error in the log. The last test carries the names through a save buffer
// into a second database.
class MessageNamesTest : public EngineTest {
 protected:
  u16 Register(const char* name, u16 requested = 0) {
    return database.RegisterMessageName(name, requested, ZSRC);
  }
  ZEngineDataBase database{"test"};
};

TEST_F(MessageNamesTest, ANameKeepsItsNumberWhateverItsCase) {
  EXPECT_EQ(Register("MSG_ITEMSETSTATE"), 1);
  EXPECT_EQ(Register("Msg_NewGoal"), 2);
  EXPECT_EQ(Register("msg_itemsetstate"), 1);
  EXPECT_EQ(Register("MSG_NEWGOAL", 77), 2);  // a known name keeps its number
  EXPECT_STREQ(database.GetMessageName(2), "msg_newgoal");
  EXPECT_EQ(database.GetMessageName(0), nullptr);
}

TEST_F(MessageNamesTest, TheCameraMessagesAreReservedInEveryScene) {
  EXPECT_EQ(Register("Cam_EnterCamera"), ZEngineDataBase::MsgCamEnter);
  EXPECT_EQ(Register("CAM_LEAVECAMERA"), ZEngineDataBase::MsgCamLeave);
  EXPECT_STREQ(database.GetMessageName(1025), "cam_entercamera");
  database.ClearMessageNames();
  EXPECT_EQ(database.GetMessageName(1025), nullptr);
  // Clearing drops the camera names as well. They are back once this first registration returns,
  // so 1024 has its name again below without having been registered here.
  EXPECT_EQ(Register("first"), 1);
  EXPECT_STREQ(database.GetMessageName(1024), "cam_leavecamera");
}

TEST_F(MessageNamesTest, RequestedNumbersAreUsedAndAutomaticOnesGoAroundThem) {
  EXPECT_EQ(Register("fixed", 2), 2);
  EXPECT_EQ(Register("a"), 1);
  EXPECT_EQ(Register("b"), 3);
  EXPECT_STREQ(database.GetMessageName(2), "fixed");
  // A number beyond the name slots is refused.
  EXPECT_EQ(Register("far", 1026), 0);
  EXPECT_TRUE(log.Contains("ERROR: Message number 1026 of \"far\" is out of range"));
}

TEST_F(MessageNamesTest, AutomaticNumbersEndBelowTheReservedOnes) {
  char name[16];
  for (int i = 1; i <= 1023; ++i) {
    snprintf(name, sizeof name, "m%d", i);
    ASSERT_EQ(Register(name), i);
  }
  EXPECT_EQ(Register("one too many"), 0);
  EXPECT_TRUE(log.Contains("ERROR: No free message number left for \"one too many\""));
  EXPECT_STREQ(database.GetMessageName(1024), "cam_leavecamera");
  EXPECT_STREQ(database.GetMessageName(1025), "cam_entercamera");
  EXPECT_EQ(Register("m17"), 17);
}

TEST_F(MessageNamesTest, EveryNumberTakesANameOfSixtyCharacters) {
  ScopedFatalHook hook(ScopedFatalHook::Count);
  char name[64];
  for (int i = 1; i <= 1023; ++i) {
    // "Msg_", four digits and an underscore make 9 characters; 51 more make 60, which with the
    // ending zero fits the 64 bytes.
    snprintf(name, sizeof name, "Msg_%04d_%s", i, std::string(51, 'x').c_str());
    ASSERT_EQ(strlen(name), 60u);
    ASSERT_EQ(Register(name), i);
  }
  EXPECT_EQ(Register(("MSG_0007_" + std::string(51, 'X')).c_str()), 7);
  EXPECT_STREQ(database.GetMessageName(1025), "cam_entercamera");
  EXPECT_EQ(hook.calls(), 0);
}

TEST_F(MessageNamesTest, ANameThePoolHasNoRoomForIsRefusedByNameAndTakesNoNumber) {
  ScopedFatalHook hook(ScopedFatalHook::Count);
  u16 number = 0;
  int made = 0;
  std::string name;
  do {
    name = "Long" + std::to_string(++made) + "_" + std::string(4000, 'y');
    number = Register(name.c_str());
  } while (number != 0 && made < 100);
  // made counts the refused name too: the names before it took 1 to made - 1, so made itself is
  // still free for "short" below.
  ASSERT_EQ(number, 0);
  EXPECT_TRUE(log.Contains("ERROR: No room left in the string pool for message name \"long" +
                           std::to_string(made) + "_yyy"));
  EXPECT_EQ(hook.calls(), 0);
  // The refused name took no number: the next name that fits gets the one after the last given.
  EXPECT_EQ(Register("short"), made);
  EXPECT_EQ(database.GetMessageName(u16(made) + 1), nullptr);
}

TEST_F(MessageNamesTest, NamesComeBackFromASavedGame) {
  char name[16];
  for (int i = 1; i <= 40; ++i) {
    snprintf(name, sizeof name, "Name%d", i);
    Register(name);
  }
  ZSaveGame writer;
  database.SaveMessageNames(&writer);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_MESSAGES, writer.GetBuffer(SAVEBUFFER_MESSAGES));

  ZEngineDataBase restored("test");
  // "lost" takes number 1 here. Loading must replace this table, because 1 belongs to "name1" in
  // the saved one.
  restored.RegisterMessageName("lost", 0, ZSRC);
  restored.LoadMessageNames(&reader);
  EXPECT_EQ(restored.RegisterMessageName("NAME40", 0, ZSRC), 40);
  EXPECT_EQ(restored.RegisterMessageName("cam_entercamera", 0, ZSRC), 1025);
  // "lost" is unknown after the load and is numbered anew: one past 42, the 40 saved names plus
  // the two camera names, and not 41.
  EXPECT_EQ(restored.RegisterMessageName("lost", 0, ZSRC), 43);
  EXPECT_STREQ(restored.GetMessageName(7), "name7");
}

}  // namespace
