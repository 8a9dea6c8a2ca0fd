// The news broadcast's studio camera, text layer and TV switch on cameras, studio sets and window
// objects of a running scene, with the frame time and clock set by the tests.
#include <gtest/gtest.h>

#include <cmath>

#include "LWBackground/tvonoff.h"
#include "LWBackground/tvosdcamcontrol.h"
#include "LWBackground/tvstudiocam.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zwinobj.h"
#include "tests/lwbackground/broadcasttestsupport.h"

namespace {

// Slack for each rectangle part and coordinate, since the expected values come from float
// arithmetic such as 0.375f * 0.375f. It must stay well below the smallest step a test tells
// apart: at t 1.5 the growing picture is about 0.0009 narrower than the whole area.
constexpr float Tolerance = 1e-4f;

::testing::AssertionResult RectIs(ZCAMERA* camera, float x, float y, float w, float h) {
  // Takes the rectangle once, so the four comparisons and the failure text speak of the same
  // values.
  const ZViewRect r = camera->GetViewRect();
  if (std::fabs(r.x - x) <= Tolerance && std::fabs(r.y - y) <= Tolerance && std::fabs(r.w - w) <= Tolerance &&
      std::fabs(r.h - h) <= Tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h
                                       << "} is not {" << x << ", " << y << ", " << w << ", " << h << "}";
}

// The small picture: x 0.6, y 0.1, 0.3 x 0.3 of the TV area.
constexpr ZViewRect Small = {0.6f, 0.1f, 0.3f, 0.3f};

class StudioCamTest : public BroadcastTest {
 protected:
  // Each test calls this itself rather than having it run before the body, so that it can choose
  // onTop or set the WideScreen variable first. The order of the values written below is the order
  // the routine reads them in: camera, set, two numbers, then the rectangle. The first number is 0
  // here, which shows the referenced camera itself; FindByNameUsesTheRenderWindowsCameraOfThatName
  // passes 1.
  void SetUpStudio(bool onTop = false) {
    camera = AddCamera("StudioCam");
    set = AddGroup("StudioSet");
    holder = Add("Studio", "ZGEOM");
    // The window holds the camera before the routine is attached, so finding it gone afterwards
    // proves that the routine took it out.
    screen->AddRootGeom(camera, 1000.0f);
    studio = Attach<TVStudioCam>(holder, "ZGEOM_TVStudioCam", [&](PropertyBlock& w) {
      w.WriteGeomRef(Ref(camera));
      w.WriteGeomRef(Ref(set));
      w.WriteLong(0);
      w.WriteLong(onTop ? 1 : 0);
      const float rect[4] = {Small.x, Small.y, Small.w, Small.h};
      w.WriteFloatArray(rect, 4);
    });
    ASSERT_NE(studio, nullptr) << log.text();
  }
  // The camera rectangle of the picture grown by the share s of the way to the whole area.
  ::testing::AssertionResult GrownBy(float s) {
    // The picture's y counts from the opposite edge to the camera's, hence 1 - y - h. With s 0
    // this gives y 1 - 0.1 - 0.3 = 0.6, with s 1 it gives 0. With s 0.5625, x is 0.4375 x 0.6 =
    // 0.2625 and the height 0.3 + 0.7 x 0.5625 = 0.69375.
    return RectIs(camera, (1.0f - s) * Small.x,
                  1.0f - (1.0f - s) * Small.y - (Small.h + (1.0f - Small.h) * s),
                  Small.w + (1.0f - Small.w) * s, Small.h + (1.0f - Small.h) * s);
  }

  ZCAMERA* camera = nullptr;
  ZGROUP* set = nullptr;
  ZGEOM* holder = nullptr;
  TVStudioCam* studio = nullptr;
};

TEST_F(StudioCamTest, StartsHiddenDetachedAndDrawingOnlyItsSet) {
  SetUpStudio();
  EXPECT_TRUE(holder->GetNode()->Has(ZBaseGeom::Hidden));
  EXPECT_FALSE(screen->ContainsRootGeom(camera));
  EXPECT_EQ(camera->GetDrawRoomRef(), Ref(set));
  // Compared with the whole mask, because a test for non-zero would pass with just one of its bits
  // set.
  EXPECT_EQ(camera->GetCameraFlags() & 0x218000u, 0x218000u);
  EXPECT_NE(set->GetGroupFlags() & 0x400u, 0u);
  EXPECT_EQ(studio->GetState(), TVStudioCam::StateHidden);
}

// The growth parameter t runs at half the frame time. The eased value is 0.75 t up to t 1 and then
// 0.75 (1 + sin(3 (t - 1)) / 3), which peaks at 1 when 3 (t - 1) reaches pi/2, at t = 1 + pi/6 or
// about 1.524. That is about 3.05 seconds, and the share of growth is the square of the eased
// value.
TEST_F(StudioCamTest, SmallThenFullGrowsAlongTheEasedCurveSquaredInAboutThreeSeconds) {
  SetUpStudio();
  Send(holder, "StudioCam_Small", 0);
  EXPECT_TRUE(screen->ContainsRootGeom(camera));
  EXPECT_TRUE(camera->IsRendering());
  EXPECT_TRUE(RectIs(camera, 0.6f, 0.6f, 0.3f, 0.3f));
  Send(holder, "StudioCam_Full", 0);
  EXPECT_EQ(studio->GetState(), TVStudioCam::StateFull);
  Frame(studio, 1.0f);  // t 0.5: 0.75 t
  EXPECT_TRUE(GrownBy(0.375f * 0.375f));
  Frame(studio, 1.0f);  // t 1: 0.75
  EXPECT_TRUE(GrownBy(0.5625f));
  Frame(studio, 1.0f);  // t 1.5: 0.75 (1 + sin 1.5 / 3)
  const float e = 0.75f * (1.0f + std::sin(1.5f) / 3.0f);
  EXPECT_TRUE(GrownBy(e * e));
  // The eased value is about 0.9994 here, its square about 0.9987 and the width about 0.9991. This
  // fails if the picture jumps to the whole area too early.
  EXPECT_LT(camera->GetViewRect().w, 1.0f);
  Frame(studio, 0.1f);  // past 1 + pi/6: the whole area
  EXPECT_TRUE(RectIs(camera, 0.0f, 0.0f, 1.0f, 1.0f));
  // The parameter itself has to stop, not just the rectangle, so a later frame must leave it
  // exactly as it is.
  const float t = studio->GetT();
  Frame(studio, 1.0f);
  EXPECT_FLOAT_EQ(studio->GetT(), t) << "the growth ends at the whole area";
  // Small again: the picture shrinks back the same way.
  Send(holder, "StudioCam_Small", 0);
  // Two seconds are short of the 3.05 the way back needs, so the picture must still be larger than
  // its small form; the next two seconds finish it.
  Frame(studio, 2.0f);
  EXPECT_FALSE(GrownBy(0.0f));
  Frame(studio, 2.0f);
  EXPECT_TRUE(GrownBy(0.0f));
}

// Coming from hidden there is no small picture to grow from, so the rectangle is the whole area
// before a frame has run, and the frame after it must not start a growth either. The setup's onTop
// value is what gives the letterbox mode and list priority checked first.
TEST_F(StudioCamTest, FullFromHiddenShowsTheWholeAreaAtOnceAndHideDetaches) {
  SetUpStudio(true);
  EXPECT_EQ(camera->GetLetterboxMode(), 5);
  EXPECT_EQ(camera->GetWindowListPriority(), 2500);
  Send(holder, "StudioCam_Full", 0);
  EXPECT_TRUE(RectIs(camera, 0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_TRUE(screen->ContainsRootGeom(camera));
  Frame(studio, 0.5f);
  EXPECT_TRUE(RectIs(camera, 0.0f, 0.0f, 1.0f, 1.0f));
  Send(holder, "StudioCam_Hide", 0);
  EXPECT_FALSE(screen->ContainsRootGeom(camera));
  EXPECT_FALSE(camera->IsRendering());
  EXPECT_EQ(studio->GetState(), TVStudioCam::StateHidden);
}

TEST_F(StudioCamTest, FindByNameUsesTheRenderWindowsCameraOfThatName) {
  ZCAMERA* named = AddCamera("Named");
  // The two names differ only in case, so the search through the window's cameras has to ignore
  // case to find this one.
  ZCAMERA* shown = AddCamera("NAMED", "ZCAMERA", AddGroup("Elsewhere"));
  ZGEOM* owner = Add("Studio", "ZGEOM");
  auto* routine = Attach<TVStudioCam>(owner, "ZGEOM_TVStudioCam", [&](PropertyBlock& w) {
    w.WriteGeomRef(Ref(named));
    w.WriteGeomRef(0);
    w.WriteLong(1);
    w.WriteLong(0);
    const float rect[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    w.WriteFloatArray(rect, 4);
  });
  Send(owner, "StudioCam_Small", 0);
  EXPECT_FALSE(screen->ContainsRootGeom(named)) << "no camera of that name in the window: nothing";
  // A camera of that name drawn by the window is the one shown, placed and switched.
  Send(owner, "StudioCam_Hide", 0);
  // The camera joins the window only after the first attempt has failed and been hidden again, so
  // both outcomes are seen with one routine.
  screen->AddRootGeom(shown, 1000.0f);
  // Switched off by hand, so that rendering after the message can only be the routine's doing.
  shown->DisableRendering();
  Send(owner, "StudioCam_Small", 0);
  EXPECT_TRUE(shown->IsRendering());
  // The block's rectangle has y 0.5 and height 0.5, which turns into 1 - 0.5 - 0.5 = 0 for the
  // camera.
  EXPECT_TRUE(RectIs(shown, 0.5f, 0.0f, 0.5f, 0.5f));
  Frame(routine, 0.1f);
  EXPECT_FALSE(screen->ContainsRootGeom(named));
  EXPECT_TRUE(RectIs(named, 0.0f, 0.0f, 1.0f, 1.0f)) << "the named camera itself stays as it was";
}

// One row of the mapping: whether the screen is wide, a rectangle in fractions of the TV picture,
// and the camera rectangle it must become.
struct AreaCase {
  bool wide;
  ZViewRect tv;
  ZViewRect camera;
};

class TVAreaTest : public BroadcastTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(TVAreaTest, MapsTVFractionsIntoTheFourByThreeArea) {
  // The variable is set before the area is taken, because the area's offset and width follow from
  // it.
  if (GetParam().wide) database->GetGlobalCom()->SetBoolTyped("WideScreen", 1, COMTYPE_BOOL);
  const TVArea area = TVArea::Current();
  const ZViewRect r = area.Map(GetParam().tv), e = GetParam().camera;
  EXPECT_NEAR(r.x, e.x, Tolerance);
  EXPECT_NEAR(r.y, e.y, Tolerance);
  EXPECT_NEAR(r.w, e.w, Tolerance);
  EXPECT_NEAR(r.h, e.h, Tolerance);
}

// On a wide screen the area starts at 0.125 and is 0.75 wide. The last row gives x 0.125 + 0.75 x
// 0.5 = 0.5, width 0.75 x 0.4 = 0.3 and y 1 - 0.1 - 0.3 = 0.6; heights are not squeezed.
INSTANTIATE_TEST_SUITE_P(
    Table, TVAreaTest,
    ::testing::Values(AreaCase{false, {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}},
                      AreaCase{true, {0.0f, 0.0f, 1.0f, 1.0f}, {0.125f, 0.0f, 0.75f, 1.0f}},
                      AreaCase{true, {0.5f, 0.1f, 0.4f, 0.3f}, {0.5f, 0.6f, 0.3f, 0.3f}}));

TEST_F(StudioCamTest, WideScreenPutsTheFullPictureInTheMiddleThreeQuarters) {
  database->GetGlobalCom()->SetBoolTyped("WideScreen", 1, COMTYPE_BOOL);
  SetUpStudio();
  Send(holder, "StudioCam_Full", 0);
  EXPECT_TRUE(RectIs(camera, 0.125f, 0.0f, 0.75f, 1.0f));
}

class TextLayerTest : public BroadcastTest {
 protected:
  enum {
    CameraA,
    SetA,
    CameraB,
    SetB,
    TickerObj,
    DescriptionObj,
    ReporterObj,
    BadgeObj,
    FrameObj,
    BannerObj
  };

  void SetUpLayer() {
    // No string is given for Description or TextLine_1_1, so the tests can see that the key itself
    // is shown where a text is absent.
    SetLocale("MovieCuts/MC01A/", {{"Name_3", "Anna Reed"},
                                   {"Description_3", "In the square"},
                                   {"ScrollText", "News of the first cut"},
                                   {"TextLine_1_0", "Line A"},
                                   {"TextLine_1_2", "Line C"},
                                   {"Reporter", "Reporter"}});
    cameraA = AddCamera("LayerCamA");
    cameraB = AddCamera("LayerCamB");
    setA = AddGroup("LayerSetA");
    setB = AddGroup("LayerSetB");
    ticker = Text("Ticker");
    description = Text("Description");
    reporter = Text("Reporter");
    badge = AddWinObj("Badge", "ZWINPIC", setA);
    frame = AddWinObj("Frame", "ZWINPIC", setA);
    banner = AddWinObj("Banner", "ZWINPIC", setA);
    for (int i = 0; i < 3; ++i) lines[i] = Text(("Line" + std::to_string(i)).c_str());
    holder = Add("Layer", "ZGEOM");
    // The references go out in the order the routine takes them: each camera followed by its set,
    // then the text and picture objects, then the three lines. Exchanging two of them would bind
    // objects to the wrong roles.
    layer = Attach<TVOSDCamControl>(holder, "ZGEOM_TVOSDCamControl", [&](PropertyBlock& w) {
      for (ZGEOM* geom :
           std::initializer_list<ZGEOM*>{cameraA, setA, cameraB, setB, ticker, description, reporter, badge,
                                         frame, banner, lines[0], lines[1], lines[2]})
        w.WriteGeomRef(Ref(geom));
    });
    ASSERT_NE(layer, nullptr) << log.text();
  }
  ZCHAROBJ* Text(const char* name) { return static_cast<ZCHAROBJ*>(Add(name, "ZCHAROBJ", setA)); }
  static bool Hidden(ZGEOM* geom) { return geom->GetNode()->Has(ZBaseGeom::Hidden); }
  // A null text becomes a readable word, since building a std::string from a null pointer is
  // undefined.
  static std::string TextOf(ZCHAROBJ* text) { return text->GetText() ? text->GetText() : "(none)"; }

  ZCAMERA* cameraA = nullptr;
  ZCAMERA* cameraB = nullptr;
  ZGROUP* setA = nullptr;
  ZGROUP* setB = nullptr;
  ZCHAROBJ* ticker = nullptr;
  ZCHAROBJ* description = nullptr;
  ZCHAROBJ* reporter = nullptr;
  ZWINOBJ* badge = nullptr;
  ZWINOBJ* frame = nullptr;
  ZWINOBJ* banner = nullptr;
  ZCHAROBJ* lines[3] = {};
  ZGEOM* holder = nullptr;
  TVOSDCamControl* layer = nullptr;
};

TEST_F(TextLayerTest, CamerasDrawTheirSetsAndObjectsAreLaidOutHidden) {
  SetUpLayer();
  for (auto [camera, set] : {std::pair{cameraA, setA}, std::pair{cameraB, setB}}) {
    EXPECT_EQ(camera->GetCameraFlags(), 0x218000u | CAMFLAG_RENDERING);
    EXPECT_EQ(camera->GetDrawRoomRef(), Ref(set));
    EXPECT_NE(set->GetGroupFlags() & 0x400u, 0u);
  }
  EXPECT_TRUE(Hidden(badge) && Hidden(ticker) && Hidden(description) && Hidden(reporter) && Hidden(lines[2]));
  EXPECT_FALSE(Hidden(banner));
  EXPECT_EQ(TextOf(reporter), "Reporter");
  EXPECT_EQ(TextOf(description), "Description") << "no text of that key: the key stands";
  EXPECT_EQ(TextOf(lines[1]), " ");
  // Positions are in a design grid 640 wide. The reporter text stands 67 left of its right edge,
  // at x 573.
  EXPECT_VEC3_NEAR(reporter->GetNode()->GetPos(), 640.0f - 67.0f, 42.0f, 0.0f, Tolerance);
  EXPECT_VEC3_NEAR(lines[2]->GetNode()->GetPos(), 320.0f, 180.0f, 0.0f, Tolerance);
  EXPECT_VEC3_NEAR(frame->GetNode()->GetPos(), 0.0f, 482.0f, 0.0f, Tolerance);
}

TEST_F(TextLayerTest, WideScreenSqueezesTheDesignGridIntoTheTVArea) {
  database->GetGlobalCom()->SetBoolTyped("WideScreen", 1, COMTYPE_BOOL);
  SetUpLayer();
  // Only x is scaled, by 0.75 and with no offset added: 640 becomes 480 and the 67 becomes 50.25,
  // so the text stands at 429.75. The height 42 stays.
  EXPECT_VEC3_NEAR(reporter->GetNode()->GetPos(), 480.0f - 67.0f * 0.75f, 42.0f, 0.0f, Tolerance);
  EXPECT_VEC3_NEAR(badge->GetNode()->GetPos(), 480.0f, 34.0f, 0.0f, Tolerance);
  EXPECT_FLOAT_EQ(badge->GetSize().x, 0.75f);
  EXPECT_FLOAT_EQ(badge->GetSize().y, 1.0f);
}

// The fade moves alpha by 500 a second, 50 for each 0.1 s frame. Going up, the sixth frame would
// reach 300 and is held at 254. Going down, five frames leave 4 and the sixth would pass 0, where
// the objects are hidden instead of being given an alpha.
TEST_F(TextLayerTest, SwitchDescriptionSetsTheNamedKeysAndFadesTheNameGroupInThenOut) {
  SetUpLayer();
  Send(holder, "SwitchDescription", 3);
  EXPECT_EQ(TextOf(reporter), "Anna Reed");
  EXPECT_EQ(TextOf(description), "In the square");
  Frame(layer, 0.1f);
  // The texts are converted to window objects because a braced list needs one element type, and
  // badge is already a ZWINOBJ pointer.
  for (ZWINOBJ* object : {badge, AsWindowObject(reporter), AsWindowObject(description)}) {
    EXPECT_FALSE(Hidden(object)) << object->GetShownName();
    EXPECT_EQ(object->GetAlpha(), 50);
  }
  for (int i = 0; i < 4; ++i) Frame(layer, 0.1f);
  EXPECT_EQ(badge->GetAlpha(), 250);
  Frame(layer, 0.1f);
  EXPECT_EQ(badge->GetAlpha(), 254) << "lands on the target after about 0.5 s";
  EXPECT_EQ(layer->GetNameFade().current, 254);
  Send(holder, "SwitchDescription", -1);
  for (int i = 0; i < 5; ++i) Frame(layer, 0.1f);
  EXPECT_EQ(reporter->GetAlpha(), 4);
  EXPECT_FALSE(Hidden(reporter));
  Frame(layer, 0.1f);
  EXPECT_TRUE(Hidden(badge) && Hidden(reporter) && Hidden(description));
  EXPECT_EQ(reporter->GetAlpha(), 4) << "hidden at 0 without an alpha set";
}

TEST_F(TextLayerTest, OutOfRangeValuesAreIgnored) {
  SetUpLayer();
  const std::pair<const char*, std::vector<uword>> cases[] = {
      {"SwitchDescription", {uword(100), uword(-2), uword(1u << 31)}},
      {"SwitchText", {uword(3), uword(-2), uword(100)}},
      {"Activate", {uword(2), uword(-1), uword(254)}}};
  for (const auto& [message, values] : cases) {
    // The values go out as unsigned words, so -2 arrives as a huge number and has to be turned
    // away like one that is too large.
    for (uword value : values) Send(holder, message, value);
  }
  EXPECT_EQ(TextOf(reporter), "Reporter");
  EXPECT_EQ(TextOf(lines[0]), " ");
  EXPECT_EQ(layer->GetNameFade().target, 0);
  EXPECT_EQ(layer->GetLineFade().target, 0);
  // A valid value last shows that the message does reach the fade, so the unchanged targets above
  // are not due to a message nobody handles.
  Send(holder, "Activate", 1);
  EXPECT_EQ(layer->GetNameFade().target, 254);
}

TEST_F(TextLayerTest, SwitchTextSetsTheThreeLinesOfTheSet) {
  SetUpLayer();
  Send(holder, "SwitchText", 1);
  EXPECT_EQ(TextOf(lines[0]), "Line A");
  EXPECT_EQ(TextOf(lines[1]), "TextLine_1_1");
  EXPECT_EQ(TextOf(lines[2]), "Line C");
  Frame(layer, 0.2f);
  EXPECT_FALSE(Hidden(lines[1]));
  // 0.2 s at 500 a second.
  EXPECT_EQ(lines[1]->GetAlpha(), 100);
}

// An id outside the table leaves the section in place, yet the ticker is still filled from it and
// shown. An id in the table changes the section, and as the locale has no ticker text there, the
// key appears.
TEST_F(TextLayerTest, SetMovieCutIDOutsideTheTableKeepsTheSectionButShowsTheTicker) {
  SetUpLayer();
  Send(holder, "SetMovieCutID", 9);
  EXPECT_STREQ(layer->GetSection(), "MovieCuts/MC01A/");
  EXPECT_EQ(TextOf(ticker), "News of the first cut");
  EXPECT_FALSE(Hidden(ticker));
  Send(holder, "SetMovieCutID", 2);
  EXPECT_STREQ(layer->GetSection(), "MovieCuts/MC02/");
  EXPECT_EQ(TextOf(ticker), "ScrollText") << "the new section has no ticker text";
}

class TVSwitchTest : public BroadcastTest {
 protected:
  // The routine sits on the camera that draws the black picture, and its block names only the
  // second camera. Each camera is made inside the group that it has to draw.
  void SetUpSwitch() {
    ZGROUP* blackSet = AddGroup("BlackSet");
    black = AddWinObj("BlackPic", "ZWINPIC", blackSet);
    camera = AddCamera("BlackCam", "ZCAMERA", blackSet);
    ZGROUP* otherSet = AddGroup("PictureSet");
    second = AddCamera("PictureCam", "ZCAMERA", otherSet);
    tv = Attach<TVOnOff>(camera, "ZCAMERA_TVOnOff", [&](PropertyBlock& w) { w.WriteGeomRef(Ref(second)); });
    ASSERT_NE(tv, nullptr) << log.text();
  }
  ZWINOBJ* black = nullptr;
  ZCAMERA* camera = nullptr;
  ZCAMERA* second = nullptr;
  TVOnOff* tv = nullptr;
};

TEST_F(TVSwitchTest, TurnOnKeepsTheBlackPictureJustOverHalfASecond) {
  SetUpSwitch();
  EXPECT_FALSE(camera->IsRendering());
  EXPECT_FLOAT_EQ(black->GetSize().x, 50.0f);
  EXPECT_EQ(camera->GetCameraFlags() & 0x210000u, 0x210000u);
  EXPECT_EQ(camera->GetDrawRoomRef(), Ref(camera->GetParent()));
  EXPECT_EQ(second->GetDrawRoomRef(), Ref(second->GetParent()));
  Send(camera, "TVTurnOn", 0);
  EXPECT_TRUE(camera->IsRendering());
  EXPECT_TRUE(RectIs(camera, 0.0f, 0.0f, 1.0f, 1.0f));
  // A second has 1024 ticks, so two quarters make exactly 512. The limit must be passed and not
  // just met, which the 0.01 s frame below does.
  Frame(tv, 0.25f);
  Frame(tv, 0.25f);  // 512 ticks: not yet more than half a second
  EXPECT_TRUE(camera->IsRendering());
  EXPECT_EQ(tv->GetState(), TVOnOff::StateTurningOn);
  Frame(tv, 0.01f);
  EXPECT_FALSE(camera->IsRendering());
  EXPECT_FALSE(second->IsRendering());
  EXPECT_EQ(tv->GetState(), TVOnOff::StateIdle);
}

TEST_F(TVSwitchTest, TurnOffKeepsTheBlackPictureUntilTurnedOn) {
  database->GetGlobalCom()->SetBoolTyped("WideScreen", 1, COMTYPE_BOOL);
  SetUpSwitch();
  Send(camera, "TVTurnOff", 0);
  // Five seconds, far longer than the half second after which turning on ends, show that the off
  // state has no time limit.
  for (int i = 0; i < 10; ++i) Frame(tv, 0.5f);
  EXPECT_TRUE(camera->IsRendering());
  EXPECT_TRUE(RectIs(camera, 0.125f, 0.0f, 0.75f, 1.0f));
  EXPECT_EQ(tv->GetState(), TVOnOff::StateOff);
}

}  // namespace
