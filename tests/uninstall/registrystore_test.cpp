// The registry text store the launcher reads InstallDir from.
#include <cstdlib>

#include "platform/win/pregistry.h"
#include "tests/uninstall/uninstallfixture.h"

namespace {

const char* const kKey = "HKEY_LOCAL_MACHINE\\Software\\Halcyon Works\\Larkspur";

class RegistryStoreTest : public testing::Test {
 protected:
  // The value starts as "untouched" so that a test can see whether a failed lookup wrote to it.
  std::string Read(const std::string& lines, bool* found) {
    WriteFile(m_folder.File("registry.txt"), lines);
    std::string value = "untouched";
    *found = PlatformReadRegistryValue(m_folder.File("registry.txt"), kKey, "InstallDir", &value);
    return value;
  }

  TempDir m_folder;
};

// The first line differs from the wanted key only in case and gives /first, which the second line
// overrides. The value begins after the first "=" that follows the name, so /opt/a=b c keeps its
// own "=", and the carriage return is dropped.
TEST_F(RegistryStoreTest, KeyAndNameMatchWithoutCaseAndTheLastLineWins) {
  bool found = false;
  EXPECT_EQ(Read("hkey_local_machine\\SOFTWARE\\halcyon works\\larkspur\\installdir=/first\r\n"
                 "HKEY_LOCAL_MACHINE\\Software\\Halcyon Works\\Larkspur\\InstallDir=/opt/a=b c\r\n",
                 &found),
            "/opt/a=b c");
  EXPECT_TRUE(found);
}

// The three leading bytes are the UTF-8 mark. Left in place, they would become part of the key and
// the line would not match.
TEST_F(RegistryStoreTest, AByteOrderMarkIsNotPartOfTheFirstLine) {
  bool found = false;
  EXPECT_EQ(Read("\xEF\xBB\xBFHKEY_LOCAL_MACHINE\\Software\\Halcyon Works\\Larkspur\\InstallDir=/opt/lw\r\n",
                 &found),
            "/opt/lw");
  EXPECT_TRUE(found);
}

TEST_F(RegistryStoreTest, OtherValuesAndKeysDoNotAnswer) {
  bool found = true;
  // The near misses are a longer value name, a longer key, another root, a name without a key, and
  // a line without "=".
  EXPECT_EQ(Read("HKEY_LOCAL_MACHINE\\Software\\Halcyon Works\\Larkspur\\InstallDirX=/x\n"
                 "HKEY_LOCAL_MACHINE\\Software\\Halcyon Works\\Larkspur2\\InstallDir=/y\n"
                 "HKEY_CURRENT_USER\\Software\\Halcyon Works\\Larkspur\\InstallDir=/z\n"
                 "InstallDir=/w\nnot a value line\n",
                 &found),
            "untouched");
  EXPECT_FALSE(found);
  std::string value = "untouched";
  EXPECT_FALSE(PlatformReadRegistryValue(m_folder.File("missing.txt"), kKey, "InstallDir", &value));
  EXPECT_EQ(value, "untouched");
}

TEST_F(RegistryStoreTest, StoreLivesInTheConfigFolder) {
  // The environment belongs to the whole process, so both variables are saved here and put back at
  // the end. The checks between are EXPECT, not ASSERT, so a failure still reaches the restoring
  // lines.
  std::string config = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "/config", 1);
  EXPECT_EQ(PlatformRegistryStorePath(), "/config/LarkspurWarden/registry.txt");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(PlatformRegistryStorePath(), "/home/player/.config/LarkspurWarden/registry.txt");
  config.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  home.empty() ? unsetenv("HOME") : setenv("HOME", home.c_str(), 1);
}

}  // namespace
