// The show-message routine in a loaded scene with a locale: every trigger shows the localised
// notice on player 1's HUD, in white and without an announcer; an unknown key shows an empty one.
#include "LWBackground/lwshowmessage.h"

#include <gtest/gtest.h>

#include "LWBackground/levelobjectaids.h"
#include "tests/lwbackground/levelobjectscene.h"
#include "tools/scenewriter/localewriter.h"

namespace {

class ShowMessageTest : public LevelObjectSceneTest {
 protected:
  void LoadSign(const char* key) {
    SceneWriter scene = SceneWithMessages({"Read", "Other"});
    LocaleNode locale;
    locale.Leaf("BridgeAhead", "The bridge is ahead");
    scene.SetPart("loc", locale.Bytes());
    AddLevelController(scene);
    const int sign = scene.Add("Sign", TestTypeStdObj);
    scene[sign].routines = {{"ZGEOM_LWShowMessage", 0.0f}};
    scene[sign].properties = SceneWriter::Block([key](DBLKWriter& w) {
      w.WriteString(key);
      w.WriteMsg(1);
      w.WriteGroup();
    });
    LoadLevel(scene);
  }
};

TEST_F(ShowMessageTest, EveryTriggerShowsTheNoticeAndOtherMessagesNone) {
  LoadSign("BridgeAhead");
  auto* routine = RoutineOf<LWShowMessage>("Sign", "LWShowMessage");
  ASSERT_NE(routine, nullptr) << log.text();
  EXPECT_STREQ(routine->GetKey(), "BridgeAhead");
  Send(Find("Sign"), "Other", 0);
  EXPECT_TRUE(hud.notices.empty());
  Send(Find("Sign"), "Read", 0);
  Send(Find("Sign"), "Read", 0);
  EXPECT_EQ(hud.notices, (std::vector<std::string>{"The bridge is ahead", "The bridge is ahead"}));
  EXPECT_EQ(hud.noticeColours, (std::vector<u32>{LevelObjects::NoticeWhite, LevelObjects::NoticeWhite}));
  EXPECT_EQ(hud.announcers, (std::vector<s32>{0, 0}));
  ExpectSaveLoadSaveSame(routine);
}

TEST_F(ShowMessageTest, AKeyTheLocaleDoesNotKnowShowsAnEmptyNotice) {
  LoadSign("NoSuchKey");
  Send(Find("Sign"), "Read", 0);
  EXPECT_EQ(hud.notices, std::vector<std::string>{""});
}

}  // namespace
