// The option string, the options file and its preprocessor, the option store and the keys of the
// portable and pack layers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zconsole.h"
#include "game_entry/gameentry.h"
#include "platform/win/pfile.h"
#include "tests/common/lwtest.h"

namespace {

// Takes option text through its stages without a window or a main loop: the command line is split
// into tokens, the options file is preprocessed with the "-D" names and "-o" lines, and the
// resulting lines are split and stored by key. ProcessIniFile runs these stages in one go;
// ReadOptions then has to be called before the typed settings show the stored text. The options
// live in the global GlobalCom, which the fixture clears around each test, while the defined names
// stay with the system object. The derived system stubs out the start and the main loop and makes
// a few inherited fields reachable for the tests.
class PortableSystem : public ZSysInterfacePack {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
  using ZSysInterface::m_appName;
  using ZSysInterface::m_defaultScene;
  using ZSysInterface::m_projectPath;
  using ZSysInterface::m_texturePath;
};

class OptionsTest : public ::testing::Test {
 protected:
  // GlobalCom outlives the fixture, so options left by an earlier test would be found here. This
  // body runs after the members below are made, and the destructor's body runs before they are
  // destroyed.
  OptionsTest() { GlobalCom.Clear(); }
  ~OptionsTest() override { GlobalCom.Clear(); }

  // The expectation does not stop the test, since a fatal one cannot be used in a function that
  // returns a value; the key in the message tells which option was absent.
  std::string Value(ZSysInterface& system, const char* key) {
    zstring value;
    EXPECT_TRUE(system.GetOption(key, &value)) << key;
    return value.c_str();
  }

  CoreEnvironment env;
  LogCapture log;
  TempDir dir;
};

// The preprocessed text of an options file, with the given command line.
std::string Preprocessed(const std::string& file, const std::string& commandLine) {
  // A system of its own for each call keeps the names defined by one case out of the next.
  PortableSystem system;
  // DispatchOptions takes one switch with its argument and moves the cursor behind it. The "-D"
  // names and "-o" lines wait in the system until PreprocessOptions uses them.
  for (const char* cursor = commandLine.c_str(); *cursor;) system.DispatchOptions(&cursor);
  std::string text = file;
  system.PreprocessOptions(&text);
  return text;
}

// Line ends that follow one another come out as one, so a comment or conditional block at the very
// start leaves a single "\n", as in "\nA 2\n". A #define takes its own line end with it: "#define
// X 5\nA $X\n" gives "A 5\n". The order of the text matters too: reading the unknown $U defines it
// as empty, so an #ifdef U further down is true. The "-o" lines are added outside any open #ifdef,
// which is why B=2 survives one that never ends.
TEST_F(OptionsTest, PreprocessorCases) {
  struct Case {
    // Shown when the case fails, as the loop runs them all from one place.
    const char* what;
    const char* file;
    const char* commandLine;
    const char* expected;
  } cases[] = {
      {"empty lines vanish", "A 1\r\n\r\n\r\nB 2\r\n", "", "A 1\nB 2\n"},
      {"comments are cut", "// head\nA 1 // tail\n//end", "", "\nA 1 \n"},
      {"define and expand", "#define X 5\nA $X\n", "", "A 5\n"},
      {"expansion inside a word", "#define P C:\\Games\nPath $P\\Data\n", "", "Path C:\\Games\\Data\n"},
      {"define from macros", "#define X ab\n#define Y $X$X\nA $Y\n", "", "A abab\n"},
      {"define ends at a blank", "#define X 1 2 3\nA $X\n", "", "A 1\n"},
      {"ifdef of an undefined name", "#ifdef X\nA 1\n#else\nA 2\n#endif\n", "", "\nA 2\n"},
      {"ifdef of a -D name", "#ifdef X\nA 1\n#else\nA 2\n#endif\n", "-D X", "\nA 1\n"},
      {"ifndef", "#ifndef X\nA 1\n#endif\nB 2\n", "-d X", "\nB 2\n"},
      {"nested in a false region stays false through its else",
       "#ifdef NO\n#ifdef YES\nA 1\n#else\nA 2\n#endif\n#endif\nB 3\n", "-D YES", "\nB 3\n"},
      {"undef", "#define X 1\n#undef X\n#ifdef X\nA 1\n#endif\n", "", "\n"},
      {"undefined macro expands to nothing and becomes defined", "A $U\n#ifdef U\nB 1\n#endif\n", "",
       "A \nB 1\n"},
      {"-D with a value", "Path $ROOT\n", "-D ROOT=/data/lw", "Path /data/lw\n"},
      {"-D without a value is 1", "Level $FAST\n", "-D FAST", "Level 1\n"},
      {"directives are exact", "#IFDEF X\nA 1\n", "", "#IFDEF X\nA 1\n"},
      {"endif without ifdef", "#endif\n#endif\nA 1\n", "", "\nA 1\n"},
      {"defines in a false region are dropped", "#ifdef NO\n#define X 1\n#endif\n#ifdef X\nA 1\n#endif\n", "",
       "\n"},
      {"-o lines come last", "A 1\n", "-o \"A 2\" -o B=3", "A 1\nA 2\nB=3\n"},
      {"an open ifdef ends with the file", "#ifdef NO\nA 1\n", "-o B=2", "B=2\n"},
      {"a last line without its end stays a line", "A 1", "-o B=2", "A 1\nB=2\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Preprocessed(c.file, c.commandLine), c.expected) << c.what;
}

TEST_F(OptionsTest, ALineWithANulByteIsLeftOutAndSaid) {
  // The length of 14 is given because a string made from the literal alone would end at the NUL.
  // The blank behind "\0" also matters: a digit there would become part of the escape.
  EXPECT_EQ(Preprocessed(std::string("A 1\nB \0 2\nC 3\n", 14), "-o D=4"), "A 1\nC 3\nD=4\n");
  EXPECT_TRUE(log.Contains("ERROR: Options file line 2 holds a NUL byte; the line is left out"));
}

// Each definition doubles the one before; the one that outgrows the options text is refused and
// the name keeps what it had.
TEST_F(OptionsTest, DefinitionsAreBoundedByTheOptionsText) {
  // The lengths are 1000 for D0, then 2000, 4000 and 8000 for D3; D4 would need 16000 and is
  // refused. As D4 stays undefined, $D4 expands to nothing, and the definitions from D5 on are
  // empty rather than too long.
  std::string file = "#define D0 " + std::string(1000, 'x') + "\n";
  for (int i = 1; i <= 20; ++i)
    file +=
        "#define D" + std::to_string(i) + " $D" + std::to_string(i - 1) + "$D" + std::to_string(i - 1) + "\n";
  // D20 is defined a second time to show that the preprocessor still takes definitions after the
  // refusal.
  std::string text = Preprocessed(file + "#define D20 short\nA $D20\nB $D3\n", "");
  EXPECT_EQ(text, "A short\nB " + std::string(8000, 'x') + "\n") << "three doublings still fit";
  EXPECT_TRUE(log.Contains("ERROR: #define D4 is longer than 15999 bytes; it is left out"));
}

// The store is small: what does not fit is refused with a line, and the command line's options,
// stored first, are kept.
TEST_F(OptionsTest, AFullStoreRefusesTheFilesLastLinesAndKeepsTheCommandLine) {
  PortableSystem system;
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "k" + std::to_string(i) + " 1\n";
  // This offset marks where the command line's part of the text begins. It has to be taken before
  // those lines are added, since ParseOptionLines stores what lies behind it first.
  size_t commandLine = text.size();
  text += "k1 from the command line\nLast 2\n";
  system.ParseOptionLines(text.c_str(), commandLine);
  // k1 is also in the file's part with the value 1; the command line's value stays although the
  // file's line comes earlier in the text.
  EXPECT_EQ(Value(system, "k1"), "from the command line");
  EXPECT_EQ(Value(system, "Last"), "2");
  // The file's lines are stored from the top until the room runs out, so k0 is there and k999 is
  // not.
  EXPECT_EQ(Value(system, "k0"), "1");
  EXPECT_FALSE(system.GetOption("k999", nullptr));
  const std::string& said = log.text();
  // The first refused option gets a line of its own; the rest are summed up in one count, so
  // hundreds of refusals do not flood the log.
  size_t first = said.find("ERROR: The options store is full: option");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(said.find("ERROR: The options store is full: option", first + 1), std::string::npos)
      << "said once";
  EXPECT_TRUE(log.Contains("options are left out in all"));
}

// A value that is no number of seconds the engine's ticks can count leaves auto-exit off, said.
TEST_F(OptionsTest, AutoExitOutsideItsRangeIsSaidAndLeavesItOff) {
  // The refused values fail in different ways: "1e309" is too large for a double, "1e30" is finite
  // but above 2000000, and "abc" is no number. Zero lies in the range and gets a plain notice
  // instead of an error.
  struct Case {
    const char* value;
    float seconds;
    // Null where no message is expected; the log is then not looked at.
    const char* said;
  } cases[] = {
      {"2.5", 2.5f, nullptr},
      {"nan", 0.0f, "ERROR: AutoExit needs a finite number from 0 to 2000000: 'nan'; it stays 0"},
      {"inf", 0.0f, "ERROR: AutoExit needs a finite number from 0 to 2000000: 'inf'"},
      {"1e309", 0.0f, "ERROR: AutoExit needs a finite number from 0 to 2000000: '1e309'"},
      {"1e30", 0.0f, "ERROR: AutoExit needs a finite number from 0 to 2000000: '1e30'"},
      {"-1", 0.0f, "ERROR: AutoExit needs a finite number from 0 to 2000000: '-1'"},
      {"abc", 0.0f, "ERROR: AutoExit needs a finite number from 0 to 2000000: 'abc'"},
      {"0", 0.0f, "AutoExit 0: the program does not end by itself"},
  };
  for (const Case& c : cases) {
    PortableSystem system;
    // Without this a message from the case before could satisfy the check.
    log.Clear();
    system.SetOption("AutoExit", c.value);
    system.ReadOptions();
    EXPECT_EQ(system.GetAutoExitTime(), c.seconds) << c.value;
    if (c.said) EXPECT_TRUE(log.Contains(c.said)) << c.value << ": " << log.text();
  }
}

TEST_F(OptionsTest, SplitOptionLineAcceptsBlanksAndEquals) {
  PortableSystem system;
  // The name ends at the first blank or "=", and blanks around that "=" are skipped. So "  Key =
  // a=b  \r\n" gives "Key" and "a=b": the second "=" is part of the value, and blanks and line
  // ends at the end are cut.
  struct Case {
    const char* line;
    const char* key;
    const char* value;
  } cases[] = {
      {"Key Value", "Key", "Value"},
      {"Key=Value with blanks", "Key", "Value with blanks"},
      {"  Key = a=b  \r\n", "Key", "a=b"},
      {"\tKey\t\tlast value\t", "Key", "last value"},
      {"Key", "Key", ""},
      {"Key=", "Key", ""},
  };
  for (const Case& c : cases) {
    // Both strings are made anew for each case, so an expected empty value cannot be hidden by the
    // one before.
    zstring key, value;
    system.SplitOptionLine(c.line, &key, &value);
    EXPECT_STREQ(key.c_str(), c.key) << c.line;
    EXPECT_STREQ(value.c_str(), c.value) << c.line;
  }
}

TEST_F(OptionsTest, CommandLineTokensGroupQuotedBlanks) {
  PortableSystem system;
  // Quotes group blanks and are dropped themselves, even in the middle of a word: part"ly
  // quoted"rest becomes one token. A quote that is never closed runs to the end of the text.
  const char* cursor = "  @\"my dir/main.ini\" -o \"Window 0\"\tpart\"ly quoted\"rest \"unclosed";
  std::vector<std::string> tokens;
  zstring token;
  while (system.TokenizeCommandLine(&cursor, &token)) tokens.push_back(token.c_str());
  EXPECT_EQ(tokens, (std::vector<std::string>{"@my dir/main.ini", "-o", "Window 0", "partly quotedrest",
                                              "unclosed"}));
}

// The program's arguments joined into its option string split back into the same arguments, whatever
// quotes, blanks and line breaks they hold: a value never becomes an option of its own.
TEST_F(OptionsTest, JoinedArgumentsSplitBackIntoTheSameArguments) {
  PortableSystem system;
  // Put between plain quotes, the first value would come back as three tokens, with an "-o" and an
  // EnableConsole of its own. The joining has to mark inner quotes so that the tokenizer takes
  // them as text.
  const std::vector<std::string> arguments = {"-o",    "DifficultyLevel hard\" -o \"EnableConsole",
                                              "-o",    "Name \"\"quoted\"\" twice",
                                              "-o",    "Two\nLines",
                                              "plain", "@my file.ini",
                                              "end\""};
  // The pointers lead into the strings of the vector above, which therefore must not change while
  // they are in use.
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  // The cursor walks through this string's own buffer, so the string has to live until the last
  // token is read.
  const zstring line = JoinCommandLine(int(argv.size()), argv.data());
  const char* cursor = line.c_str();
  std::vector<std::string> tokens;
  zstring token;
  while (system.TokenizeCommandLine(&cursor, &token)) tokens.push_back(token.c_str());
  EXPECT_EQ(tokens, arguments) << line.c_str();
}

// A value holding a line break would make the rest a line, and an option, of its own: it is said and
// left out.
TEST_F(OptionsTest, AnOptionValueWithALineBreakIsSaidAndLeftOut) {
  PortableSystem system;
  system.ProcessIniFile("-o \"DifficultyLevel hard\nEnableConsole\" -o \"Window 0\"");
  // Neither half of the broken value is stored: the whole option is dropped, not cut at the line
  // break. The "-o" after it is read as usual.
  EXPECT_FALSE(system.GetOption("EnableConsole", nullptr));
  EXPECT_FALSE(system.GetOption("DifficultyLevel", nullptr));
  EXPECT_EQ(Value(system, "Window"), "0");
  EXPECT_TRUE(log.Contains("holds a line break; it is left out (give each option with a -o of its own)"))
      << log.text();
}

// A switch without its argument, or with one it cannot take, is said in a line and left out; the
// words after it are read as ever.
TEST_F(OptionsTest, ASwitchWithoutItsArgumentIsSaidAndLeftOut) {
  const struct {
    const char* commandLine;
    const char* said;
  } cases[] = {
      {"-o \"A 1\" -o", "ERROR: -o is given without an option line"},
      {"-o \"A 1\" -i", "ERROR: -i is given without an options file name"},
      {"-o \"A 1\" -D", "ERROR: -D is given without a name to define"},
      {"-o \"A 1\" -d =5", "ERROR: -d =5 is given without a name to define"},
      {"-o \"A 1\" @", "ERROR: @ is given without an options file name"},
      {"-o \"A 1\" -o @b.ini", "ERROR: -o takes an option line, and @b.ini names an options file"},
  };
  for (const auto& c : cases) {
    log.Clear();
    PortableSystem system;
    system.ProcessIniFile(c.commandLine);
    EXPECT_TRUE(log.Contains(c.said)) << c.commandLine << "\n" << log.text();
    EXPECT_EQ(Value(system, "A"), "1") << c.commandLine;
    // A switch without a file name does not empty the name in use; the default stays.
    EXPECT_STREQ(system.GetIniName().c_str(), "main.ini") << c.commandLine;
    // The refused "@b.ini" must not end up as an option of that name either.
    EXPECT_FALSE(system.GetOption("@b.ini", nullptr)) << c.commandLine;
  }
}

// An option that means nothing without its value, given without one, is said and leaves the value
// the options file gave.
TEST_F(OptionsTest, ASceneGivenWithoutItsNameIsSaidAndTheFilesSceneStays) {
  dir.Write("game.ini", "DefaultScene Town\n");
  PortableSystem system;
  // "DefaultScene " holds a name and a blank but no value, so it may not replace the file's Town.
  // Window is complete without a value and is stored as empty text.
  system.ProcessIniFile(("@" + dir.File("game.ini") + " -o \"DefaultScene \" -o Window").c_str());
  EXPECT_TRUE(log.Contains("ERROR: DefaultScene is given without a scene name; the line is left out"))
      << log.text();
  EXPECT_EQ(Value(system, "DefaultScene"), "Town");
  EXPECT_EQ(Value(system, "Window"), "");
}

TEST_F(OptionsTest, OptionsFileLinesAreStored) {
  // A slash as the first or second character makes the line a comment. The last line is longer
  // than an option line may be and is dropped whole, so no shortened "Long" is stored.
  dir.Write("game.ini",
            "ProjectPath = D:/Larkspur\r\n"
            "Window\r\n"
            "DefaultScene \"Levels\\Start.gms\"\r\n"
            "/commented 1\r\n"
            "x/ also a comment\r\n"
            "ConsoleCmd god 1\r\n"
            "consolecmd r_fog 0\r\n"
            "Resolution 800x600\r\n"
            "Long " +
                std::string(600, 'x') + "\r\n");
  PortableSystem system;
  std::string options = "@\"" + dir.File("game.ini") + "\" -o \"Resolution 1024x768\" -TC";
  EXPECT_TRUE(system.ProcessIniFile(options.c_str()));
  EXPECT_EQ(Value(system, "ProjectPath"), "D:/Larkspur");
  EXPECT_EQ(Value(system, "window"), "");
  EXPECT_EQ(Value(system, "Resolution"), "1024x768");  // "-o" overrides the file
  EXPECT_FALSE(system.GetOption("/commented", nullptr));
  EXPECT_FALSE(system.GetOption("x/", nullptr));
  EXPECT_FALSE(system.GetOption("Long", nullptr));
  EXPECT_TRUE(log.Contains("Option line too long 'Long xxx"));
  EXPECT_FALSE(log.Contains("Unknown Option")) << "-TC is the program entry's switch";
  // Console commands are gathered line by line in the order of the file, whatever the case of
  // their key, while the option of that name is overwritten and holds the last one.
  EXPECT_STREQ(system.GetConsoleCommandText().c_str(), "god 1\nr_fog 0\n");
  EXPECT_EQ(Value(system, "ConsoleCmd"), "r_fog 0");

  system.RemoveOption("Window");
  EXPECT_FALSE(system.GetOption("Window", nullptr));
  // A value of another type is an option without text.
  GlobalCom.SetLong("lNumber", 5);
  EXPECT_EQ(Value(system, "lNumber"), "");
}

// The program without an options file of its own reads the default name, which then is missing:
// a notice, not a failure.
TEST_F(OptionsTest, AMissingDefaultOptionsFileIsANoticeThatTheDefaultsApply) {
  PortableSystem system;
  // Giving the default name with "@" counts as having no file of one's own, and the "-o" option
  // applies even though nothing was read.
  system.ProcessIniFile("@main.ini -o \"B 2\"");
  EXPECT_TRUE(log.Contains("No options file main.ini: the defaults apply")) << log.text();
  EXPECT_FALSE(log.Contains("Unable to find"));
  EXPECT_EQ(Value(system, "B"), "2");
}

TEST_F(OptionsTest, MissingTooLargeAndIncludedFiles) {
  PortableSystem system;
  system.ProcessIniFile(("@" + dir.File("absent.ini")).c_str());
  EXPECT_TRUE(log.Contains("Unable to find " + dir.File("absent.ini")));
  // The name given on the command line is kept even if there is no such file.
  EXPECT_STREQ(system.GetIniName().c_str(), dir.File("absent.ini").c_str());

  // The file is four bytes longer than OptionTextSize. It is refused whole, not cut, so even its
  // first line is missing, while the "-o" option still counts.
  dir.Write("big.ini", "A 1\n" + std::string(ZSysInterface::OptionTextSize, '#'));
  system.ProcessIniFile(("-i " + dir.File("big.ini") + " -o \"B 2\"").c_str());
  EXPECT_TRUE(log.Contains("ERROR: Options file " + dir.File("big.ini") + " is larger than 15999 bytes"));
  EXPECT_FALSE(system.GetOption("A", nullptr));
  EXPECT_EQ(Value(system, "B"), "2");

  // Expansion cannot make the text grow past its buffer: what does not fit is dropped by lines.
  std::string grow = "#define X " + std::string(400, 'y') + "\nFirst $X\n";
  // The "//" lines are cut by the preprocessor, but a "/" line is expanded first and dropped
  // later, when the options are stored. Each takes 2 + 400 + 1 = 403 bytes, so 50 of them need
  // 20,150 and outgrow the buffer.
  for (int i = 0; i < 50; ++i) grow += "// $X\n/ $X\n";
  dir.Write("grow.ini", grow + "Last 1\n");
  system.ProcessIniFile(("@" + dir.File("grow.ini")).c_str());
  EXPECT_TRUE(log.Contains("ERROR: The preprocessed options do not fit 15999 bytes"));
  EXPECT_LT(system.GetPreprocessedOptions().size(), ZSysInterface::OptionTextSize);
  // The text ends with a line end because it is cut between lines; a line cut in the middle would
  // be stored with half a value.
  EXPECT_EQ(system.GetPreprocessedOptions().back(), '\n');
  EXPECT_EQ(Value(system, "First"), std::string(400, 'y'));
  EXPECT_FALSE(system.GetOption("Last", nullptr));
}

// Editors on other systems start a UTF-8 file with a byte-order mark; it is not part of the text.
struct MarkedFileCase {
  // Becomes the last part of the test's name, so it may hold letters and digits but no blanks.
  const char* name;
  const char* firstLines;  // the file's text behind the mark
};

class MarkedOptionsFileTest : public OptionsTest, public testing::WithParamInterface<MarkedFileCase> {
 protected:
  // The preprocessed options of the file named on the command line (included with "@" or "-i").
  std::string Read(const std::string& name, const std::string& text, const char* include) {
    dir.Write(name, text);
    PortableSystem system;
    // The include text is joined straight to the file name, which is why "-i " brings its own
    // blank and "@" has none.
    system.ProcessIniFile((include + dir.File(name)).c_str());
    zstring value;
    // The marker tells an option that is not there from one with an empty value.
    options = system.GetOption("A", &value) ? value.c_str() : "<absent>";
    // The text is returned by value, since the system it comes from ends with this call.
    return system.GetPreprocessedOptions();
  }
  // A second result of Read, next to the returned text. The next call overwrites it, so a caller
  // that compares two reads has to copy it in between.
  std::string options;
};

TEST_P(MarkedOptionsFileTest, IsReadAsWithoutTheMark) {
  const std::string text = GetParam().firstLines;
  for (const char* include : {"@", "-i "}) {
    std::string plain = Read("plain.ini", text, include);
    std::string plainA = options;
    EXPECT_EQ(Read("marked.ini", Utf8Bom + text, include), plain) << include;
    EXPECT_EQ(options, plainA) << include;
  }
  EXPECT_EQ(options, "1");
}

// The first line is a comment, a directive and an option in turn, as the mark sits right in front
// of it. In the last case a mark left in the text would become part of the key, and "A" would not
// be found.
INSTANTIATE_TEST_SUITE_P(
    FirstLine, MarkedOptionsFileTest,
    testing::Values(MarkedFileCase{"Comment", "// A 2\r\nA 1\r\n"},
                    MarkedFileCase{"IfdefBlock", "#ifdef UNDEFINED\r\nA 2\r\n#else\r\nA 1\r\n#endif\r\n"},
                    MarkedFileCase{"Option", "A 1\r\nB 2\r\n"}),
    [](const testing::TestParamInfo<MarkedFileCase>& info) { return std::string(info.param.name); });

TEST_F(OptionsTest, DebugSwitchLogsThePreprocessedText) {
  dir.Write("main.ini", "#ifdef FAST\nShadowDetail 0\n#endif\n");
  PortableSystem system;
  system.ProcessIniFile(("@" + dir.File("main.ini") + " -dbg_ini -D FAST").c_str());
  const std::string& text = log.text();
  // The three positions are compared in order, which shows that the text stands between its two
  // title lines. The body is there at all because "-D FAST" opens the #ifdef.
  size_t title = text.find("PreProcessed Ini File:");
  size_t body = text.find("ShadowDetail 0");
  size_t end = text.find("End of preprocessed Ini-file!");
  ASSERT_NE(title, std::string::npos);
  EXPECT_LT(title, body);
  EXPECT_LT(body, end);
  EXPECT_FALSE(log.Contains("Unknown Option"));
}

TEST_F(OptionsTest, DefinesStayForTheNextStartAndOptionsAreOverwritten) {
  dir.Write("a.ini", "Level $LEVEL\nOnlyFirst 1\n");
  PortableSystem system;
  system.ProcessIniFile(("@" + dir.File("a.ini") + " -D LEVEL=3").c_str());
  EXPECT_EQ(Value(system, "Level"), "3");
  // The file is written again without OnlyFirst, and the second start gives no "-D". Level is
  // still 3 because the system keeps its definitions from one start to the next.
  dir.Write("a.ini", "Level $LEVEL\n");
  system.ProcessIniFile(("@" + dir.File("a.ini")).c_str());
  EXPECT_EQ(Value(system, "Level"), "3");
  // A new start writes over the options it finds in the file but does not clear the store, so one
  // that has gone from the file keeps its old value.
  EXPECT_EQ(Value(system, "OnlyFirst"), "1");
}

// A controls file named below the documents folder ("%USERPROFILE%\\...") whose name holds a
// backslash leads into that folder, as the system names it.
TEST_F(OptionsTest, AFileBelowADocumentsFolderWhoseNameHoldsABackslashLeadsIntoIt) {
  PortableSystem system;
  system.m_appName = "Larkspur Wardens";
  // On this platform a backslash is an ordinary character in a folder name, so this is one folder
  // called "back\slash" and not two.
  const std::string documents = dir.File("back\\slash");
  ScopedEnvironmentVariable variable("XDG_DOCUMENTS_DIR", documents.c_str());
  system.SetOption("ConfigFile", "%USERPROFILE%\\cfg\\user.cfg");
  system.ReadOptions();
  // The backslashes written in the option turn into folder separators, while the one in the
  // documents folder's name has to come through as it is.
  EXPECT_EQ(PlatformResolvePath(system.GetSettings().configFile.c_str()),
            documents + "/Larkspur Wardens/cfg/user.cfg");
}

TEST_F(OptionsTest, PortableAndPackKeys) {
  PortableSystem system;
  system.m_appName = "Larkspur Wardens";
  // The documents folder is looked up in user-dirs.dirs below this folder, so pointing it at the
  // temporary one keeps the machine's own settings out of the test.
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  dir.Write("user-dirs.dirs", "# dirs\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
  struct Option {
    const char* key;
    const char* value;
  } options[] = {
      {"EnableCheats", ""},
      {"ProjectPath", "D:/Larkspur"},
      {"TexturePath", "tex"},
      {"LevelOfDetail", "7"},
      {"HeroControlMode", "2"},
      {"NoBlood", "0"},
      {"ProjectFile", "\"My Game\".prj"},
      {"ConfigFile", "%USERPROFILE%\\/cfg\\user.cfg"},
      {"PackPS2PAL", "pal/"},
      {"PackPS2NTSC", "ntsc"},
      {"StreamIdxFile", "idx"},
  };
  for (const Option& o : options) system.SetOption(o.key, o.value);
  system.ReadOptions();
  const ZSysOptionSettings& s = system.GetSettings();
  EXPECT_TRUE(s.cheats);
  // Slashes become backslashes and "Final\" is added, so "D:/Larkspur" gives "D:\Larkspur\Final\".
  EXPECT_STREQ(system.m_projectPath.c_str(), "D:\\Larkspur\\Final\\");
  EXPECT_STREQ(system.m_texturePath.c_str(), "tex\\");
  // The 7 is above the highest level and is brought down to 2.
  EXPECT_EQ(s.levelOfDetail, 2);
  EXPECT_EQ(s.heroControlMode, 2);
  // The value 0 does not turn the key round: NoBlood still means no blood.
  EXPECT_FALSE(s.blood);
  // Both the quotes and the ".prj" ending are taken off.
  EXPECT_STREQ(s.projectFile.c_str(), "My Game");
  EXPECT_STREQ(system.m_defaultScene.c_str(), "");
  // The documents folder and the application's name take the place of %USERPROFILE%, and the "\/"
  // behind it shrinks to one backslash.
  EXPECT_STREQ(s.configFile.c_str(), "/srv/docs/Larkspur Wardens\\cfg\\user.cfg");
  EXPECT_STREQ(s.packTarget.c_str(), "pal\\");  // the first of the PS2 keys present wins
  EXPECT_TRUE(s.alwaysPack);
  EXPECT_STREQ(system.GetStreamIdxFile().c_str(), "idx");
  EXPECT_STREQ(system.GetStreamFile().c_str(), "streams.wav");
  EXPECT_EQ(s.streamIdxPath.length(), 0);

  // Other "%...%" names and a value without its closing "%" stay as written.
  system.SetOption("ConfigFile", "%APPDATA%\\x.cfg");
  system.ReadOptions();
  EXPECT_STREQ(system.GetSettings().configFile.c_str(), "%APPDATA%\\x.cfg");

  const char* home = getenv("HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  std::string savedHome = home ? home : "";
  dir.Write("user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  setenv("HOME", "/home/tester", 1);
  // The file is read again at each call, so the same system sees the rewritten versions below
  // without another ReadOptions.
  EXPECT_STREQ(system.GetUserDocumentsFolder().c_str(), "/home/tester/Dokumente/");
  // A file saved by an editor that marks UTF-8 and ends lines as Windows does.
  dir.Write("user-dirs.dirs", std::string(Utf8Bom) + "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\r\n");
  EXPECT_STREQ(system.GetUserDocumentsFolder().c_str(), "/home/tester/Dokumente/");
  dir.Write("user-dirs.dirs", "");
  // Without an entry in the file the folder falls back to Documents below HOME.
  EXPECT_STREQ(system.GetUserDocumentsFolder().c_str(), "/home/tester/Documents/");
  // A HOME that was not set is removed again, as an empty one would not be the same to later
  // tests.
  if (home) {
    setenv("HOME", savedHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(OptionsTest, LoadFilterWithRawProjectPathIsFatal) {
  PortableSystem system;
  system.SetOption("RawProjectPath", "C:\\raw");
  system.SetOption("LoadFilter", ".wav;.ogg");
  // The hook has to be in place before ReadOptions, which runs into the failing check; counting
  // lets the call finish so that its results can be looked at.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  system.ReadOptions();
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"LoadFilter is not given with RawProjectPath"});
  EXPECT_TRUE(log.Contains("ERROR: Load filter will probably not work with RawProjectPath"));
  EXPECT_STREQ(system.GetSettings().loadFilter.c_str(), ".wav;.ogg");
  // The raw path gets its closing backslash but no "Final\", unlike ProjectPath.
  EXPECT_STREQ(system.m_projectPath.c_str(), "C:\\raw\\");
}

// Writes registrations, removals and executed text into one list, marked "+", "-" and "run", so
// that their order can be compared as well as their content.
class RecordingConsole : public ZConsole {
 public:
  void RegisterCommand(CConsoleCommand* command) override {
    calls.push_back(std::string("+") + command->GetName());
  }
  void UnregisterCommand(CConsoleCommand* command) override {
    calls.push_back(std::string("-") + command->GetName());
  }
  void ExecuteText(const char* text) override { calls.push_back(std::string("run ") + text); }
  std::vector<std::string> calls;
};

// Notes each command as "kind key value" and answers false, so a true result in the tests cannot
// come from here.
class RecordingDatabase : public ZEngineDataBase {
 public:
  RecordingDatabase() : ZEngineDataBase("test") {}
  bool ExecuteConsoleCommand(int kind, const char* key, const char* value) override {
    // Key and value may be null, which cannot be added to a string, so a "-" stands in for either.
    calls.push_back(std::to_string(kind) + " " + (key ? key : "-") + " " + (value ? value : "-"));
    return false;
  }
  std::vector<std::string> calls;
};

TEST_F(OptionsTest, ConsoleCommandsGoToTheConsoleWhenThereIsOne) {
  PortableSystem system;
  // The command holds a pointer to this variable, so it is declared first and outlives the
  // command.
  float speed = 1.0f;
  CConsoleCommandFloat command("ip_timemultiplier", "", &speed, {0.0, 100.0});
  // What is registered without a console is not kept for later: the list below starts with the
  // second registration.
  system.RegisterConsoleCommand(&command);  // no console: dropped
  system.ExecuteConsoleLine("ip_timemultiplier 2");
  RecordingConsole console;
  system.SetConsole(&console);
  system.RegisterConsoleCommand(&command);
  system.ExecuteConsoleLine("ip_timemultiplier 2");
  system.UnregisterConsoleCommand(&command);
  // A null command is ignored and leaves no entry in the list.
  system.UnregisterConsoleCommand(nullptr);
  EXPECT_EQ(console.calls, (std::vector<std::string>{"+ip_timemultiplier", "run ip_timemultiplier 2",
                                                     "-ip_timemultiplier"}));
  // The console is a local object that is destroyed before the system, so the system has to let go
  // of it first. It also clears the way for ReadOptions to make its own.
  system.SetConsole(nullptr);

  // "EnableConsole" makes one console for the system interface's life.
  system.SetOption("EnableConsole", "");
  system.ReadOptions();
  ZConsole* made = system.GetConsole();
  ASSERT_NE(made, nullptr);
  system.ReadOptions();
  EXPECT_EQ(system.GetConsole(), made);
}

TEST_F(OptionsTest, ConsoleWords) {
  PortableSystem system;
  auto* database = new RecordingDatabase();
  system.SetEngine(database);
  // A scene reaches the database as kind 2 with the path as key and no value. "fog=1" is split at
  // its "=" into kind 0, key fog and value 1. "exit" and "?" are handled without the database, so
  // two calls are recorded for four words.
  EXPECT_TRUE(system.HandleConsoleWord("StartScene", "Levels\\A.gms"));
  EXPECT_TRUE(system.HandleConsoleWord("exit", nullptr));
  EXPECT_TRUE(system.HandleConsoleWord("fog=1", nullptr));
  EXPECT_TRUE(system.HandleConsoleWord("?", nullptr));
  EXPECT_EQ(database->calls, (std::vector<std::string>{"2 Levels\\A.gms -", "0 fog 1"}));
  EXPECT_TRUE(log.Contains("Commandline:"));
  EXPECT_TRUE(log.Contains("ReloadEngine, Exit, StartScene=[str]"));
}

}  // namespace
