// Numeric options: the list of those the program reads, and how a declared option reads its text
// from the system's options.
#include "engine/system/zoptionnumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zstring.h"
#include "tests/common/lwtest.h"

namespace {

// Options are declared before the program's entry, as the program's own are.
const ZOptionNumber LevelOption("OptionNumberTestLevel", {0.0, 3.0});
const ZOptionNumber OnceOption("OptionNumberTestOnce", {0.0, 1.0});
const ZOptionNumber SwitchOption("OptionNumberTestSwitch", AnyNumberRange);
const ZOptionNumber ListenerModeAgain("listenermode", SwitchRange);

class OptionSystem : public ZSysInterfacePack {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
};

class OptionNumberTest : public ::testing::Test {
 protected:
  OptionNumberTest() { GlobalCom.Clear(); }
  ~OptionNumberTest() override { GlobalCom.Clear(); }

  CoreEnvironment env;
  LogCapture log;
  OptionSystem system;
};

long Listed(const char* name) {
  const auto& all = ZOptionNumber::All();
  return std::count_if(all.begin(), all.end(), [name](const ZOptionNumber::Entry& entry) {
    return StrCmpNoCase(entry.name.c_str(), name) == 0;
  });
}

// The engine's and the game's options are listed before the program's entry, each once by name.
TEST(OptionNumberList, HoldsTheProgramsOptionsOnceEach) {
  for (const char* name : {"ListenerMode", "ShadowDetail", "GammaValue", "NumberOfStreams", "Recruits"})
    EXPECT_EQ(Listed(name), 1) << name;
  EXPECT_EQ(Listed("HM_EnemySniperHard"), 1) << "options whose names are made are listed too";
  EXPECT_EQ(Listed("ListenerMode"), 1) << "declared again, under any case";
}

TEST_F(OptionNumberTest, ReadsTheGivenTextThroughItsRange) {
  s32 level = 2;
  EXPECT_FALSE(LevelOption.Read(&level)) << "not given";
  system.SetOption("OptionNumberTestLevel", "3");
  EXPECT_TRUE(LevelOption.Read(&level));
  EXPECT_EQ(level, 3);
  system.SetOption("OptionNumberTestLevel", "-2147483649");
  EXPECT_FALSE(LevelOption.Read(&level));
  EXPECT_EQ(level, 3);
  EXPECT_TRUE(log.Contains(
      "ERROR: OptionNumberTestLevel needs a finite number from 0 to 3: '-2147483649'; it stays 3"));
}

// Options read at every use say a refused text once, not at every use.
TEST_F(OptionNumberTest, ARefusedTextIsSaidOnce) {
  float value = 0.0f;
  system.SetOption("OptionNumberTestOnce", "nan");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(OnceOption.Read(&value));
  system.SetOption("OptionNumberTestOnce", "inf");
  EXPECT_FALSE(OnceOption.Read(&value));
  const std::string said = log.text();
  EXPECT_EQ(said.find("'nan'"), said.rfind("'nan'")) << said;
  EXPECT_TRUE(log.Contains("'inf'")) << "another text is said again";
}

// An option given again on a later line that is refused keeps the value of the line before it, not
// the setting's own; the lines that were replaced are not said. The options file's lines come before
// the command line's.
TEST_F(OptionNumberTest, ARefusedLastLineKeepsTheValueOfTheLineBefore) {
  const std::string file = "OptionNumberTestLevel 2\nOptionNumberTestLevel 9\n";
  system.ParseOptionLines((file + "OptionNumberTestLevel 1\nOptionNumberTestLevel nan\n").c_str(),
                          file.size());
  s32 level = 0;
  EXPECT_TRUE(LevelOption.Read(&level));
  EXPECT_EQ(level, 1);
  EXPECT_TRUE(
      log.Contains("ERROR: OptionNumberTestLevel needs a finite number from 0 to 3: 'nan'; it stays 1"))
      << log.text();
  EXPECT_FALSE(log.Contains("'9'")) << "a replaced line is not refused";
  // Set anew, the option has no earlier lines.
  system.SetOption("OptionNumberTestLevel", "");
  level = 0;
  EXPECT_FALSE(LevelOption.Read(&level));
  EXPECT_EQ(level, 0);
}

// A presence switch given alone and then with a value that is no number stays on.
TEST_F(OptionNumberTest, APresenceSwitchGivenAloneStaysOnAfterARefusedValue) {
  system.ParseOptionLines("OptionNumberTestSwitch\nOptionNumberTestSwitch abc\n");
  bool on = false;
  EXPECT_TRUE(SwitchOption.ReadPresenceSwitch(&on));
  EXPECT_TRUE(on);
  EXPECT_TRUE(log.Contains("'abc'; it stays 1")) << log.text();
}

// A switch is any number but 0; one that counts as on when given alone takes the blank text too.
TEST_F(OptionNumberTest, SwitchesTakeAnyWholeNumberAndPresence) {
  struct Case {
    const char* text;
    bool on;     // after ReadPresenceSwitch, from off
    bool taken;  // by ReadSwitch
  } cases[] = {{"", true, false},
               {"0", false, true},
               {"-7", true, true},
               {"1e11", false, false},
               {"nan", false, false}};
  for (const Case& c : cases) {
    system.SetOption("OptionNumberTestSwitch", c.text);
    bool on = false;
    SwitchOption.ReadPresenceSwitch(&on);
    EXPECT_EQ(on, c.on) << c.text;
    bool read = false;
    EXPECT_EQ(SwitchOption.ReadSwitch(&read), c.taken) << c.text;
  }
}

}  // namespace
