// The launcher's whole run on a temporary machine, answered on the terminal (no display in tests):
// what it asks, deletes, writes and starts for each answer, and how it fails.
#include "uninstall/uninstalllauncher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/uninstall/uninstallfixture.h"

namespace {

// The uninstaller the tests carry: it notes its working folder and arguments there.
const std::string kRecordingUninstaller = "#!/bin/sh\n{ pwd -P; printf '%s\\n' \"$@\"; } > started.txt\n";

// The capital N marks the answer that an empty line gives; the second question has no such
// default.
const char* const kConfirmQuestion = "Are you sure that you want to uninstall Larkspur Wardens? [y/N]";
const char* const kKeepQuestion = "Do you wish to keep your savegames? [y/n/c]";
const char* const kErrorText =
    "Neccesary uninstallation information does not exist.\n"
    "You need to reinstall Larkspur Wardens before you can uninstall.";

// The rewind is needed as well to switch the stream from writing to reading. The character stays
// an int until it has been compared, so that EOF differs from every byte value.
std::string Contents(FILE* file) {
  std::string text;
  rewind(file);
  for (int c = fgetc(file); c != EOF; c = fgetc(file)) text.push_back(char(c));
  return text;
}

class LauncherTest : public UninstallMachine {
 protected:
  // Runs the launcher with `input` typed on the terminal; waits for the uninstaller it started.
  int Run(const std::string& input) {
    // Temporary files take the terminal's place: once the typed text is used up, the launcher
    // meets the end of input instead of waiting.
    FILE* in = tmpfile();
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    fputs(input.c_str(), in);
    rewind(in);
    UninstallEnvironment environment;
    // The payload points into m_payload without copying it here, so the string must stay unchanged
    // while the launcher runs.
    environment.payload = {reinterpret_cast<const unsigned char*>(m_payload.data()), m_payload.size()};
    environment.registryStore = Store();
    environment.documentsFolder = m_documents;
    environment.input = in;
    environment.output = out;
    environment.errors = err;
    int code;
    {
      // The inner scope destroys the launcher before its streams are read back and closed.
      UninstallLauncher launcher(environment);
      code = launcher.UninstallMain();
      m_started = launcher.StartedProcess() > 0;
      // Without this wait, started.txt might not be written yet when a test reads it. When nothing
      // was started, m_uninstallerExit keeps its -1.
      if (m_started) m_uninstallerExit = WaitForChild(launcher.StartedProcess());
    }
    m_output = Contents(out);
    m_errors = Contents(err);
    fclose(in);
    fclose(out);
    fclose(err);
    return code;
  }

  std::string Uninstaller() const { return Install() + "/unwise.exe"; }
  bool Contains(const std::string& text, const std::string& part) const {
    return text.find(part) != std::string::npos;
  }

  // Tests that need another payload or documents folder change these members before calling Run.
  std::string m_payload = kRecordingUninstaller;
  std::string m_documents = Documents() + "/";
  std::string m_output, m_errors;
  bool m_started = false;
  int m_uninstallerExit = -1;
};

TEST_F(LauncherTest, YesThenDeleteRemovesSavegamesAndStartsTheUninstallerInTheInstallFolder) {
  // The second answer replies to "keep your savegames", so "n" is the one that deletes them.
  EXPECT_EQ(Run("y\nn\n"), 0);
  EXPECT_TRUE(Contains(m_output, kConfirmQuestion)) << m_output;
  EXPECT_TRUE(Contains(m_output, kKeepQuestion)) << m_output;
  EXPECT_FALSE(Exists(Savegames()));
  EXPECT_TRUE(OutsideUntouched()) << "a link in the save folder was followed";
  EXPECT_EQ(ReadFile(Uninstaller()), m_payload);
  struct stat info;
  ASSERT_EQ(stat(Uninstaller().c_str(), &info), 0);
  // All the permission bits are compared, so the file must be exactly 0755 whatever mask the
  // process has.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  ASSERT_TRUE(m_started);
  EXPECT_EQ(m_uninstallerExit, 0);
  // The recorder prints its physical folder first, then one argument per line. PhysicalPath
  // resolves links in the same way as pwd -P, so the comparison holds even if the temporary folder
  // is reached through a link.
  EXPECT_EQ(ReadFile(Install() + "/started.txt"), PhysicalPath(Install()) + "\n/Z\n/A\ninstall.log\n");
  EXPECT_EQ(m_errors, "");
}

TEST_F(LauncherTest, KeepingSavegamesLeavesThemAndStillUninstalls) {
  // Whole words and capital letters are accepted as answers too.
  EXPECT_EQ(Run("yes\nY\n"), 0);
  EXPECT_TRUE(SavegamesUntouched());
  EXPECT_TRUE(m_started);
}

// Answers that stop the run: nothing is deleted, written or started, and the exit code is 0.
struct StopCase {
  const char* name;
  const char* input;
  bool asksAboutSavegames;
};

class LauncherStops : public LauncherTest, public testing::WithParamInterface<StopCase> {};

TEST_P(LauncherStops, EndsWithZeroHavingChangedNothing) {
  EXPECT_EQ(Run(GetParam().input), 0);
  // Checks both ways: a refusal at the confirmation must not lead on to the savegame question.
  EXPECT_EQ(Contains(m_output, kKeepQuestion), GetParam().asksAboutSavegames) << m_output;
  EXPECT_TRUE(SavegamesUntouched());
  EXPECT_FALSE(Exists(Uninstaller()));
  EXPECT_FALSE(m_started);
}

// An empty line ends the run at the confirmation, but at the savegame question it only repeats the
// question, so that case needs the "c" after it. The end of input stops the run at either
// question.
INSTANTIATE_TEST_SUITE_P(Answers, LauncherStops,
                         testing::Values(StopCase{"NoToConfirmation", "n\n", false},
                                         StopCase{"EmptyLineIsTheDefaultNo", "\n", false},
                                         StopCase{"EndOfInputAtConfirmationIsNo", "", false},
                                         StopCase{"UnknownAnswerIsAskedAgain", "perhaps\nn\n", false},
                                         StopCase{"CancelToSavegameQuestion", "y\nc\n", true},
                                         StopCase{"EndOfInputAtSavegameQuestionIsCancel", "y\n", true},
                                         StopCase{"EmptyLineAtSavegameQuestionAsksAgain", "y\n\nc\n", true}),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// Missing uninstall information: the error text, exit code 1, and the save games untouched although
// the user asked to delete them.
struct MissingCase {
  const char* name;
  const char* store;  // "@" stands for the install folder
  bool withLog;
};

class LauncherMissesInformation : public LauncherTest, public testing::WithParamInterface<MissingCase> {};

TEST_P(LauncherMissesInformation, ShowsTheErrorAndKeepsTheSavegames) {
  std::string store = GetParam().store;
  // The install folder is known only at run time, so the table carries "@" and the real path is
  // filled in here.
  if (size_t at = store.find('@'); at != std::string::npos) store.replace(at, 1, Install());
  WriteStore(store);
  if (!GetParam().withLog) unlink((Install() + "/install.log").c_str());
  // The answers ask for deletion, so this also shows that the missing information is noticed
  // before any save game goes.
  EXPECT_EQ(Run("y\nn\n"), 1);
  EXPECT_TRUE(Contains(m_errors, std::string("Uninstall Larkspur Wardens: ") + kErrorText)) << m_errors;
  EXPECT_TRUE(SavegamesUntouched());
  EXPECT_FALSE(Exists(Uninstaller()));
  EXPECT_FALSE(m_started);
}

// Only the first case lacks the log; the others keep it, so their failure comes from the store
// alone. A relative InstallDir counts as missing, although a folder called install does exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherMissesInformation,
    testing::Values(
        MissingCase{"NoInstallLog", "HKEY_LOCAL_MACHINE\\Software\\Halcyon Works\\Larkspur\\InstallDir=@\n",
                    false},
        MissingCase{"NoInstallDir", "HKEY_LOCAL_MACHINE\\Software\\Halcyon Works\\Larkspur\\Other=@\n", true},
        MissingCase{"EmptyStore", "", true},
        MissingCase{"RelativeInstallDir",
                    "HKEY_LOCAL_MACHINE\\Software\\Halcyon Works\\Larkspur\\InstallDir=install\n", true}),
    [](const testing::TestParamInfo<MissingCase>& info) { return info.param.name; });

TEST_F(LauncherTest, UnknownDocumentsFolderDeletesNothingAndSaysSo) {
  // A bare "/" means the documents folder is unknown. The run still goes on to the uninstaller and
  // ends with 0, unlike a missing install folder.
  m_documents = "/";
  EXPECT_EQ(Run("y\nn\n"), 0);
  EXPECT_TRUE(Contains(m_output, "Your savegames were not deleted")) << m_output;
  EXPECT_TRUE(SavegamesUntouched());
  EXPECT_TRUE(m_started);
}

TEST_F(LauncherTest, IdenticalUninstallerIsKept) {
  WriteFile(Uninstaller(), m_payload, 0755);
  struct stat before, after;
  ASSERT_EQ(stat(Uninstaller().c_str(), &before), 0);
  EXPECT_EQ(Run("y\ny\n"), 0);
  ASSERT_EQ(stat(Uninstaller().c_str(), &after), 0);
  // Equal content would not prove that the file was left alone; an unchanged inode number shows
  // that no new file took its place.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(m_started);
}

TEST_F(LauncherTest, DifferentUninstallerIsReplacedWhole) {
  WriteFile(Uninstaller(), "#!/bin/sh\nexit 3\n", 0755);
  EXPECT_EQ(Run("y\ny\n"), 0);
  EXPECT_EQ(ReadFile(Uninstaller()), m_payload);
  // The old script would have ended with 3, so 0 shows that the new one was run.
  EXPECT_EQ(m_uninstallerExit, 0);
}

TEST_F(LauncherTest, UninstallerLinkIsReplacedNotWrittenThrough) {
  // Writing through this link would overwrite keep.txt, which the last check would notice.
  symlink((Outside() + "/keep.txt").c_str(), Uninstaller().c_str());
  EXPECT_EQ(Run("y\ny\n"), 0);
  EXPECT_FALSE(IsLink(Uninstaller()));
  EXPECT_EQ(ReadFile(Uninstaller()), m_payload);
  EXPECT_TRUE(OutsideUntouched());
}

TEST_F(LauncherTest, PayloadThatCannotStartEndsWithErrorAndKeepsSavegames) {
  // These bytes are neither a "#!" script nor a program the system can load, so the file is
  // written but cannot be executed. Save games asked to be deleted must still be there after such
  // a failure.
  m_payload = std::string(
      "\x7f"
      "not a program\n");
  EXPECT_EQ(Run("y\nn\n"), 1);
  EXPECT_TRUE(Contains(m_errors, "cannot start")) << m_errors;
  EXPECT_TRUE(Contains(m_errors, kErrorText)) << m_errors;
  EXPECT_TRUE(SavegamesUntouched());
  EXPECT_FALSE(m_started);
}

TEST_F(LauncherTest, UninstallerThatCannotBeReplacedEndsWithErrorLeavingNoTemporaryFile) {
  // A folder that is not empty stands where the uninstaller belongs, and a file can neither be
  // written to that path nor renamed over it.
  MakeFolders(Uninstaller() + "/in-the-way");
  EXPECT_EQ(Run("y\nn\n"), 1);
  EXPECT_TRUE(Contains(m_errors, "cannot write " + Uninstaller())) << m_errors;
  EXPECT_TRUE(Contains(m_errors, kErrorText)) << m_errors;
  EXPECT_TRUE(SavegamesUntouched());
  EXPECT_FALSE(m_started);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Install()))
    names.push_back(entry.path().filename());
  // The two entries are install.log and the blocking folder, so a third would be a leftover from
  // the failed attempt.
  EXPECT_EQ(names.size(), 2u) << "a temporary file was left beside install.log and unwise.exe";
}

}  // namespace
