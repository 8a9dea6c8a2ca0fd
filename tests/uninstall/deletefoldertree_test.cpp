// Deleting the save folder: everything below it goes, nothing outside it does, whatever links it holds.
#include "uninstall/deletefoldertree.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tests/uninstall/uninstallfixture.h"

namespace {

using DeleteFolderTreeTest = UninstallMachine;

TEST_F(DeleteFolderTreeTest, DeletesEverythingBelowAndRemovesLinksAsLinks) {
  MakeFolders(Savegames() + "/a/b/c/d");
  WriteFile(Savegames() + "/a/b/c/d/deep.bin", "deep");
  // Opening a FIFO for reading waits for a writer, and none ever comes here.
  mkfifo((Savegames() + "/a/pipe").c_str(), 0600);  // must not block the walk
  symlink("/nonexistent/target", (Savegames() + "/a/dangling").c_str());
  DeleteFolderTree(Documents(), "Larkspur Wardens");
  EXPECT_FALSE(Exists(Savegames()));
  EXPECT_TRUE(Exists(Documents()));
  EXPECT_TRUE(OutsideUntouched());
  EXPECT_TRUE(Exists(Outside()));
}

TEST_F(DeleteFolderTreeTest, SaveFolderThatIsALinkIsRemovedAsALink) {
  // Clears the real folder first, because symlink fails when its name is already taken.
  DeleteFolderTree(Documents(), "Larkspur Wardens");
  symlink(Outside().c_str(), Savegames().c_str());
  DeleteFolderTree(Documents(), "Larkspur Wardens");
  EXPECT_FALSE(Exists(Savegames()));
  EXPECT_TRUE(OutsideUntouched());
}

TEST_F(DeleteFolderTreeTest, MissingFolderIsNoFailure) {
  // First the folder is missing below an existing parent, then the parent itself is missing.
  DeleteFolderTree(Documents(), "No Such Folder");
  DeleteFolderTree(m_root.File("nowhere"), "Larkspur Wardens");
  EXPECT_TRUE(SavegamesUntouched());
}

class DeleteFolderTreeNames : public UninstallMachine, public testing::WithParamInterface<const char*> {};

TEST_P(DeleteFolderTreeNames, NameThatIsNotOneFolderBelowTheParentIsRefused) {
  // The parent is one level below the save folder, so a name that climbs would hit planted files:
  // both ".." and "1/../.." lead to the save folder itself, while ".", "" and "/" lead back to the
  // parent. The save games must survive each of them.
  DeleteFolderTree(Savegames() + "/Savegame", GetParam());
  EXPECT_TRUE(SavegamesUntouched());
  EXPECT_TRUE(OutsideUntouched());
}

INSTANTIATE_TEST_SUITE_P(Names, DeleteFolderTreeNames, testing::Values("..", ".", "", "1/../..", "/"));

}  // namespace
