// The product's own install and uninstall: the install step's record (install.log and InstallDir),
// the carried uninstaller script, and the built launcher running it on an installed tree.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/pregistry.h"
#include "testpaths.h"
#include "tests/uninstall/uninstallfixture.h"
#include "uninstall/uninstalllauncher.h"

namespace {

// Runs the real install record script and the real uninstaller script against the temporary
// machine. The record step writes to a store below Config(), not to the registry.txt that the base
// fixture plants.
class InstallStepTest : public UninstallMachine {
 protected:
  // The install step's last part, as `cmake --install` runs it after copying `installed`.
  int RecordInstall(const std::vector<std::string>& installed) {
    // CMake separates list items with semicolons, so two files become "first;second" in one
    // argument.
    std::string manifest;
    for (const std::string& file : installed) manifest += (manifest.empty() ? "" : ";") + file;
    // The -D definitions have to come before -P, or the script does not see them. XDG_CONFIG_HOME
    // keeps the record out of the real user's configuration, and the blank DESTDIR replaces any
    // staging prefix set in the calling environment.
    return RunProgram({testpaths::CMakeCommand, "-DCMAKE_INSTALL_PREFIX=" + Install(),
                       "-DCMAKE_INSTALL_MANIFEST_FILES=" + manifest, "-P", testpaths::InstallRecordScript},
                      m_root.path(), EnvironmentWith({"XDG_CONFIG_HOME=" + Config(), "DESTDIR="}), "");
  }

  // Runs the carried uninstaller as the launcher starts it.
  int RunUninstaller() {
    const std::string uninstaller = Install() + "/unwise.exe";
    // The script is executed directly, so it needs the execute permission. It runs from inside the
    // install folder, which lets the relative name install.log be found, and it can be listed in
    // that log for its own removal.
    WriteFile(uninstaller, ReadFile(testpaths::UninstallerScript), 0755);
    return RunProgram({uninstaller, "/Z", "/A", "install.log"}, Install(), EnvironmentWith({}), "");
  }

  std::string Config() const { return m_root.File("config"); }
  std::string ConfigStore() const { return Config() + "/LarkspurWarden/registry.txt"; }
  std::string InstalledFile(const std::string& name) {
    if (size_t slash = name.rfind('/'); slash != std::string::npos)
      MakeFolders(Install() + "/" + name.substr(0, slash));
    // The content is the file's own relative name, so a test can later tell that a surviving file
    // is unchanged.
    WriteFile(Install() + "/" + name, name);
    return Install() + "/" + name;
  }
};

TEST_F(InstallStepTest, RecordsTheLogAndInstallDirKeepingTheStoresOtherValues) {
  MakeFolders(Config() + "/LarkspurWarden");
  WriteFile(ConfigStore(),
            "HKEY_CURRENT_USER\\Software\\Other\\Value=kept; with a semicolon\n"
            "HKEY_LOCAL_MACHINE\\Software\\Halcyon Works\\Larkspur\\InstallDir=/old/place\n");
  const std::string program = InstalledFile("bin/LarkspurWarden");
  ASSERT_EQ(RecordInstall({program}), 0);
  // Only the program was passed in; the record adds the uninstaller and the log itself, in that
  // order, and replaces the log planted by the fixture.
  EXPECT_EQ(ReadFile(Install() + "/install.log"),
            program + "\n" + Install() + "/unwise.exe\n" + Install() + "/install.log\n");
  std::string value;
  ASSERT_TRUE(PlatformReadRegistryValue(ConfigStore(), kInstallKey, kInstallDirValue, &value));
  EXPECT_EQ(value, Install());
  ASSERT_TRUE(
      PlatformReadRegistryValue(ConfigStore(), "HKEY_CURRENT_USER\\Software\\Other", "Value", &value));
  EXPECT_EQ(value, "kept; with a semicolon");
  EXPECT_EQ(ReadFile(ConfigStore()).find("/old/place"), std::string::npos);
}

TEST_F(InstallStepTest, UninstallerRemovesOnlyListedFilesInsideTheInstallFolder) {
  const std::string program = InstalledFile("LarkspurWarden");
  InstalledFile("data/scenes/Town.gms");
  InstalledFile("data/user/options.ini");  // written later by the player, not listed
  symlink(Outside().c_str(), (Install() + "/link-out").c_str());
  symlink((Outside() + "/keep.txt").c_str(), (Install() + "/file-link").c_str());
  // The entries mix an absolute path with a CRLF ending, a relative path, a path through a link,
  // an outside path, one climbing with "..", a folder, a link inside the install folder, and a
  // last line without a newline.
  WriteFile(Install() + "/install.log",
            program + "\r\n" + "data/scenes/Town.gms\n" + Install() + "/link-out/keep.txt\n" + Outside() +
                "/keep.txt\n" + "../outside/keep.txt\n" + Install() + "/data/..\n" + Install() +
                "/file-link\n" + Install() + "/unwise.exe\n" + Install() + "/install.log");
  EXPECT_EQ(RunUninstaller(), 0);
  EXPECT_FALSE(Exists(program));
  // The scenes folder goes because its only file was listed, while data stays because the unlisted
  // options.ini still lies below it.
  EXPECT_FALSE(Exists(Install() + "/data/scenes"));
  EXPECT_EQ(ReadFile(Install() + "/data/user/options.ini"), "data/user/options.ini");
  // Only a path through this link was listed, not the link itself, so it stays. The link to a file
  // was listed by its own name and is removed without touching its target.
  EXPECT_TRUE(IsLink(Install() + "/link-out"));
  EXPECT_FALSE(Exists(Install() + "/file-link"));
  EXPECT_TRUE(OutsideUntouched());
  EXPECT_FALSE(Exists(Install() + "/unwise.exe"));
  EXPECT_FALSE(Exists(Install() + "/install.log"));
}

TEST_F(InstallStepTest, UninstallerRemovesTheInstallFolderOnceEmpty) {
  ASSERT_EQ(RecordInstall({InstalledFile("LarkspurWarden"), InstalledFile("data/a/b.bin")}), 0);
  EXPECT_EQ(RunUninstaller(), 0);
  EXPECT_FALSE(Exists(Install()));
  EXPECT_TRUE(Exists(m_root.path()));
}

TEST_F(InstallStepTest, InstalledProductUninstallsThroughTheLauncherProgram) {
  ASSERT_EQ(RecordInstall({InstalledFile("LarkspurWarden"), InstalledFile("data/a/b.bin")}), 0);
  // This must follow RecordInstall: WriteFile creates no folders, and Config() comes into being
  // when the record step writes its store there.
  WriteFile(Config() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + Documents() + "\"\n");
  // The answers confirm the uninstall and decline to keep the save games. The environment points
  // the launcher at this test's store and documents folder instead of the user's own.
  EXPECT_EQ(RunProgram({testpaths::UninstallLauncher}, m_root.path(),
                       EnvironmentWith(
                           {"XDG_CONFIG_HOME=" + Config(), "HOME=" + m_root.path(), "XDG_DOCUMENTS_DIR="}),
                       "y\nn\n"),
            0);
  EXPECT_FALSE(Exists(Savegames()));
  EXPECT_TRUE(OutsideUntouched());
  // The launcher does not wait for the uninstaller it started.
  EXPECT_TRUE(WaitUntil([&] { return !Exists(Install()); }));
}

}  // namespace
