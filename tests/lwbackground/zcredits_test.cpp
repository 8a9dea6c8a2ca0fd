// The credits roll in a running scene: the lines it builds from the localised text, the film it
// stops when it wraps, and how it starts, on its message or by itself.
#include "LWBackground/zcredits.h"

#include "engine/camera/zcamera.h"
#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwbackground/movietestsupport.h"
#include "tools/scenewriter/localewriter.h"

namespace {

class CreditsTest : public MovieTest {
 protected:
  // A scene of the roll (with its camera), a film recorder published as "MovieControl", and the
  // credits text; the roll is built again from it.
  void LoadCredits(const std::string& list, bool autoStart = false, bool publishFilm = true) {
    SceneWriter scene;
    scene.Add("Film", TestTypeRecorder);
    const int cameraIndex = scene.Add("CreditsCam", CutStage::CameraType);
    const int roll = scene.Add("Credits", ZCredits::TypeId);
    scene[roll].properties = SceneWriter::Block([&](DBLKWriter& w) {
      w.WriteGeomRef(0);
      w.WriteGeomRef(0);
      w.WriteGeomRef(scene.GeomRef(cameraIndex));
      w.WriteBool(autoStart);
      w.WriteGroup();
    });
    LoadScene(scene, "Credits");
    LocaleNode root;
    root.Node("All").Leaf("CreditList", list);
    locale = root.Bytes();
    database->GetLocaleTree()->SetBlock(locale.data(), u32(locale.size()));
    if (publishFilm)
      database->GetSceneCom()->SetLongTyped("MovieControl", s32(RefOf("Film")), COMTYPE_GEOMREF);
    credits = dynamic_cast<ZCredits*>(Find("Credits"));
    ASSERT_NE(credits, nullptr) << log.text();
    camera = dynamic_cast<ZCAMERA*>(Find("CreditsCam"));
    ASSERT_NE(camera, nullptr);
    credits->PreInit();
  }
  // Updates and drawing passes of a frame as long as the seconds say.
  void Frame(float seconds, bool draw = true) {
    system->SetTimeDelta(seconds);
    credits->FrameUpdate();
    if (draw) credits->Draw(nullptr, nullptr, ZMat3{}, ZVec3{});
  }
  // The "StopMovieCut" the film heard since the roll was built.
  size_t Stops() {
    size_t count = 0;
    for (const std::string& line : HeardBy("Film")) count += line == Heard("Film", "StopMovieCut", 0);
    return count;
  }

  std::vector<u8> locale;
  ZCredits* credits = nullptr;
  ZCAMERA* camera = nullptr;
};

TEST_F(CreditsTest, TheLinesFollowThirtyTwoEmptyOnesAndABlankLeadsARightColumnLine) {
  LoadCredits("Title\n Name\n\nEnd");
  const CCreditsText* text = credits->GetText();
  ASSERT_EQ(text->GetLineCount(), ZCredits::LeadingLines + 4);
  for (int i = 0; i < ZCredits::LeadingLines; ++i) {
    ASSERT_EQ(text->GetLine(i).kind, CCreditsText::KIND_RIGHT);
    ASSERT_STREQ(text->GetLine(i).text, "");
  }
  const std::vector<std::pair<s32, std::string>> expected = {{1, "Title"}, {2, "Name"}, {1, ""}, {1, "End"}};
  for (size_t i = 0; i < expected.size(); ++i) {
    const CCreditsText::Line& line = text->GetLine(ZCredits::LeadingLines + int(i));
    EXPECT_EQ(line.kind, expected[i].first) << i;
    EXPECT_EQ(line.text, expected[i].second) << i;
  }
  EXPECT_EQ(camera->GetAttachedCount(), 1) << "the roll is drawn with its camera";
}

TEST_F(CreditsTest, AFinalLineFeedEndsWithAnEmptyLine) {
  LoadCredits("Only\n");
  ASSERT_EQ(credits->GetText()->GetLineCount(), ZCredits::LeadingLines + 2);
  EXPECT_STREQ(credits->GetText()->GetLine(ZCredits::LeadingLines + 1).text, "");
}

TEST_F(CreditsTest, TheWrapFromTheLastLineSendsExactlyOneStopMovieCut) {
  LoadCredits("Title\n Name\n\nEnd");
  const int lines = ZCredits::LeadingLines + 4;
  // Half a second a frame is one line a frame.
  for (int i = 0; i < lines - 1; ++i) Frame(0.5f);
  EXPECT_EQ(credits->GetText()->GetPosition(), lines - 1);
  EXPECT_EQ(Stops(), 0u);
  Frame(0.5f);
  EXPECT_EQ(credits->GetText()->GetPosition(), 0);
  EXPECT_EQ(Stops(), 1u);
  for (int i = 0; i < 10; ++i) Frame(0.5f);
  EXPECT_EQ(Stops(), 1u) << "the text rolls on without stopping the film again";
}

TEST_F(CreditsTest, WithoutAFilmTheWrapSendsNothing) {
  LoadCredits("A", false, false);
  for (int i = 0; i < 40; ++i) Frame(0.5f);
  EXPECT_TRUE(HeardBy("Film").empty());
}

TEST_F(CreditsTest, TheSceneFrameScrollsTheRollFromItsInitialisationOn) {
  LoadCredits("A");
  system->SetTimeDelta(0.5f);
  Tick(100);
  EXPECT_EQ(credits->GetText()->GetScrollPosition(), 16.0f);
  EXPECT_FALSE(credits->IsStarted()) << "its camera waits for the start";
}

TEST_F(CreditsTest, ActivateStartsTheRollAndShowsItsCamera) {
  LoadCredits("A");
  camera->DisableRendering();
  Send(credits, "Msg_Activate", 0);
  EXPECT_TRUE(credits->IsStarted());
  EXPECT_TRUE(camera->IsRendering());
}

TEST_F(CreditsTest, AutoStartRewindsAfterTwoUpdatesWithoutDrawingAndTheNextDrawingStartsTheRoll) {
  LoadCredits("A", true);
  camera->DisableRendering();
  Frame(0.5f, false);
  Frame(0.5f, false);
  EXPECT_EQ(credits->GetText()->GetScrollPosition(), 0.0f) << "rewound";
  EXPECT_FALSE(credits->IsStarted());
  credits->Draw(nullptr, nullptr, ZMat3{}, ZVec3{});
  EXPECT_TRUE(credits->IsStarted());
  EXPECT_TRUE(camera->IsRendering());
  EXPECT_EQ(credits->GetAutoStartCounter(), 0u);
}

// In the running scene the roll is drawn by the camera it is attached to, through its custom
// drawing: that pass starts the auto-started roll and stops the film when the roll wraps.
TEST_F(CreditsTest, TheCamerasPassOverTheAttachedRollStartsItAndStopsTheFilmAtTheWrap) {
  LoadCredits("A", true);
  camera->DisableRendering();
  Frame(0.5f, false);
  Frame(0.5f, false);
  EXPECT_FALSE(credits->CustomDraw(nullptr, camera)) << "the roll alone is drawn";
  EXPECT_TRUE(credits->IsStarted());
  EXPECT_TRUE(camera->IsRendering());
  // Half a second a frame is one line a frame: the roll wraps after its lines.
  for (int i = 0; i < ZCredits::LeadingLines + 1; ++i) {
    system->SetTimeDelta(0.5f);
    credits->FrameUpdate();
    credits->CustomDraw(nullptr, camera);
  }
  EXPECT_EQ(Stops(), 1u);
}

TEST_F(CreditsTest, AutoStartWithACameraAlreadyDrawingRunsFromTheStartWithoutRewinding) {
  LoadCredits("A", true);
  for (int i = 0; i < 4; ++i) Frame(0.5f);
  EXPECT_EQ(credits->GetText()->GetScrollPosition(), 64.0f);
  EXPECT_FALSE(credits->IsStarted());
}

}  // namespace
