// The front end's start in the toolkit scene: the level controller's first frame opens the window
// published as "rGameMenu" over whatever the scene holds open, as the front end does when it starts.
#include "tests/LWGui/frontendtestsupport.h"

namespace {

class FrontEndStartTest : public FrontEndTest {
 protected:
  // A window of the class that nothing but the front end's start may open, and a sound menu.
  void Build(const char* firstName) {
    first = AddMenuWindow(firstName);
    firstRoutine = static_cast<CBaseWindow*>(AttachRoutine(first, "ZWINDOW_AutoSave", {0}));
    sound = AddMenuWindow("SoundMenu");
    soundRoutine = static_cast<CBaseWindow*>(AttachRoutine(sound, "ZWINDOW_SoundMenu", {}));
  }
  std::vector<u32> Stack() const { return windows->GetWindowStack(); }

  ZWINDOW* first = nullptr;
  ZWINDOW* sound = nullptr;
  CBaseWindow* firstRoutine = nullptr;
  CBaseWindow* soundRoutine = nullptr;
};

TEST_F(FrontEndStartTest, AnAutoSaveWindowNobodyOpensLeavesAnotherWindowsOpeningAlone) {
  Build("AutoSave");
  Open(sound);
  EXPECT_EQ(Stack(), std::vector<u32>{Ref(sound)});
  EXPECT_EQ(soundRoutine->GetStatus(), CBaseWindow::STATUS_OPEN);
  EXPECT_FALSE(soundRoutine->IsBusy());
  EXPECT_EQ(firstRoutine->GetStatus(), CBaseWindow::STATUS_CLOSED);
}

TEST_F(FrontEndStartTest, AWindowTheGameMenuCoversWhileItOpensFinishesItsOpeningWhenItComesBack) {
  Build("rGameMenu");
  Open(sound);
  // The first frame opened the game menu over the sound menu, which waits for its turn.
  EXPECT_EQ(Stack(), (std::vector<u32>{Ref(sound), Ref(first)}));
  EXPECT_EQ(firstRoutine->GetStatus(), CBaseWindow::STATUS_OPEN);
  EXPECT_EQ(soundRoutine->GetStatus(), CBaseWindow::STATUS_OPENING);
  KeyDown(first, CBaseWindow::KeyBack);
  Run(1024);
  EXPECT_EQ(Stack(), std::vector<u32>{Ref(sound)});
  EXPECT_EQ(soundRoutine->GetStatus(), CBaseWindow::STATUS_OPEN);
  EXPECT_FALSE(soundRoutine->IsBusy());
}

}  // namespace
