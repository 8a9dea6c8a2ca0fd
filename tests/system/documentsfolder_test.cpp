// The documents folder the profiles and saves go below: $XDG_DOCUMENTS_DIR, else the entry of the
// user's user-dirs.dirs read as the shell reads it (xdg-user-dir sources the file), else
// ~/Documents.
#include <optional>
#include <string>

#include "platform/win/pregistry.h"
#include "tests/common/lwtest.h"

namespace {

// A home and a settings folder (the test's folder) of the test's own, and no documents folder in
// the environment.
class DocumentsFolderTest : public testing::Test {
 protected:
  std::string Home() const { return dir.File("home"); }
  void WriteUserDirs(const std::string& lines) const { dir.Write("user-dirs.dirs", lines); }
  // "~" at the start stands for the test's home.
  std::string Expanded(const std::string& path) const {
    return path[0] == '~' ? Home() + path.substr(1) : path;
  }

  TempDir dir;
  ScopedEnvironmentVariable home{"HOME", Home().c_str()};
  ScopedEnvironmentVariable config{"XDG_CONFIG_HOME", dir.path().c_str()};
  ScopedEnvironmentVariable documents{"XDG_DOCUMENTS_DIR", nullptr};
};

// Which place decides: the environment, then the file, then ~/Documents; a relative or empty
// variable names no folder.
struct OrderCase {
  const char* what;
  const char* environment;  // null: not set
  const char* fileEntry;    // null: no file
  const char* folder;
};

class DocumentsFolderOrderTest : public DocumentsFolderTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(DocumentsFolderOrderTest, TheFirstPlaceThatNamesAFolderDecides) {
  const OrderCase& c = GetParam();
  if (c.fileEntry) WriteUserDirs(std::string("XDG_DOCUMENTS_DIR=\"") + c.fileEntry + "\"\n");
  ScopedEnvironmentVariable variable("XDG_DOCUMENTS_DIR", c.environment);
  EXPECT_EQ(PlatformGetUserDocumentsFolder(), Expanded(c.folder));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DocumentsFolderOrderTest,
    testing::Values(OrderCase{"EnvironmentFirst", "/env/docs", "/file/docs", "/env/docs/"},
                    OrderCase{"ThenTheFile", nullptr, "$HOME/Dokumente", "~/Dokumente/"},
                    OrderCase{"EmptyVariable", "", "/file/docs", "/file/docs/"},
                    OrderCase{"RelativeVariable", "docs", "/file/docs", "/file/docs/"},
                    OrderCase{"EnvironmentWithoutAFile", "/env/docs/", nullptr, "/env/docs/"},
                    OrderCase{"ThenHomeDocuments", nullptr, nullptr, "~/Documents/"}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.what); });

// Lines of user-dirs.dirs as a person or a tool may write them, and the folder the shell reads
// from them; what only a shell could read (another variable, a command) names no folder.
struct UserDirsCase {
  const char* what;
  const char* lines;
  const char* folder;
};

class UserDirsLineTest : public DocumentsFolderTest, public testing::WithParamInterface<UserDirsCase> {};

TEST_P(UserDirsLineTest, IsReadAsTheShellReadsIt) {
  WriteUserDirs(GetParam().lines);
  EXPECT_EQ(PlatformGetUserDocumentsFolder(), Expanded(GetParam().folder));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UserDirsLineTest,
    testing::Values(
        UserDirsCase{"EscapedQuotes", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Games\\\"\"\n", "~/My \"Games\"/"},
        UserDirsCase{"EscapedDollarBackquoteBackslash", "XDG_DOCUMENTS_DIR=\"$HOME/a\\$b \\`c\\` d\\\\e\"\n",
                     "~/a$b `c` d\\e/"},
        UserDirsCase{"OtherBackslashesStay", "XDG_DOCUMENTS_DIR=\"$HOME/keep\\n as\\ written\"\n",
                     "~/keep\\n as\\ written/"},
        UserDirsCase{"LoneDollarStays", "XDG_DOCUMENTS_DIR=\"/cost $ 5\"\n", "/cost $ 5/"},
        UserDirsCase{"SingleQuotesKeepEverything", "XDG_DOCUMENTS_DIR='/srv/$HOME \\x'\n", "/srv/$HOME \\x/"},
        UserDirsCase{"BareWordUpToAComment", "  XDG_DOCUMENTS_DIR=${HOME}/bare\\ word # mine\n",
                     "~/bare word/"},
        UserDirsCase{"PartsJoin", "XDG_DOCUMENTS_DIR=\"$HOME/My \"Games\" here\"\n", "~/My Games here/"},
        UserDirsCase{"LastLineHolds",
                     "# XDG_DOCUMENTS_DIR=\"/commented\"\nXDG_DOCUMENTS_DIR=\"/first\"\n"
                     "XDG_DOCUMENTS_DIR=\"/second\"\n",
                     "/second/"},
        UserDirsCase{"OtherVariable", "XDG_DOCUMENTS_DIR=\"$OTHER/x\"\n", "~/Documents/"},
        UserDirsCase{"LongerName", "XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", "~/Documents/"},
        UserDirsCase{"Command", "XDG_DOCUMENTS_DIR=\"/x/`date`\"\n", "~/Documents/"},
        UserDirsCase{"UnclosedQuote", "XDG_DOCUMENTS_DIR=\"/x\n", "~/Documents/"},
        UserDirsCase{"Relative", "XDG_DOCUMENTS_DIR=\"Documents2\"\n", "~/Documents/"},
        UserDirsCase{"UnreadableLastLine", "XDG_DOCUMENTS_DIR=\"/first\"\nXDG_DOCUMENTS_DIR=\"$OTHER\"\n",
                     "~/Documents/"}),
    [](const testing::TestParamInfo<UserDirsCase>& info) { return std::string(info.param.what); });

// A folder set with xdg-user-dirs-update: the folder the program takes is the one xdg-user-dir
// answers, and the one named, save where the tool writes a quote unescaped and the shell joins the
// quoted parts around it.
struct NamedFolderCase {
  const char* what;
  const char* named;
  const char* folder;
};

class UserDirsUpdateTest : public DocumentsFolderTest, public testing::WithParamInterface<NamedFolderCase> {};

TEST_P(UserDirsUpdateTest, FolderSetWithTheToolIsTheOneXdgUserDirAnswers) {
  const std::string named = Expanded(GetParam().named);
  if (!ProgramOutput({"xdg-user-dirs-update", "--set", "DOCUMENTS", named.c_str()}))
    GTEST_SKIP() << "xdg-user-dirs is not available (scripts/install-deps.sh installs it)";
  std::optional<std::string> answer = ProgramOutput({"xdg-user-dir", "DOCUMENTS"});
  ASSERT_TRUE(answer);
  const std::string folder = Expanded(GetParam().folder) + "/";
  EXPECT_EQ(*answer, folder.substr(0, folder.size() - 1) + "\n");
  EXPECT_EQ(PlatformGetUserDocumentsFolder(), folder) << dir.Read("user-dirs.dirs");
}

INSTANTIATE_TEST_SUITE_P(Tool, UserDirsUpdateTest,
                         testing::Values(NamedFolderCase{"BelowHome", "~/My Games", "~/My Games"},
                                         NamedFolderCase{"Escaped", "~/cost $5 `tick` back\\slash",
                                                         "~/cost $5 `tick` back\\slash"},
                                         NamedFolderCase{"Elsewhere", "/srv/Dokumente", "/srv/Dokumente"},
                                         NamedFolderCase{"Quotes", "~/My \"Games\"", "~/My Games"}),
                         [](const testing::TestParamInfo<NamedFolderCase>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
