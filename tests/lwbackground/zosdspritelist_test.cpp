// The sprite widgets: instance operations of the quad list, the anchored icon's layout, the
// nine-piece frame and the screen edge line, one sprite draw per frame, and their saved records.
#include "LWBackground/zosdspritelist.h"

#include "LWBackground/zosdedgeline.h"
#include "LWBackground/zosdframe.h"
#include "LWBackground/zosdicon.h"
#include "engine/camera/zcamera.h"
#include "tests/common/savedrecord.h"
#include "tests/lwbackground/osdtestsupport.h"

namespace {

constexpr ZOSDTexture BorderTexture = {7, 128, 32};
constexpr ZOSDTexture IconTexture = {9, 64, 32};

class OSDSpriteTest : public OSDTest {};

TEST_F(OSDSpriteTest, AFrameAnchoredToTheRightAndTopPlacesItsCornerAndTopPiece) {
  ZOSDFrame frame;
  frame.Create(&BorderTexture, 0, 0, 0, 0);
  frame.SetWidth(102);
  frame.SetHeight(64);
  frame.SetFrameAnchor(2, 1, 48, 34);
  EXPECT_EQ(frame.Draw(view.get(), nullptr), 1);
  // 640 - 102 - 48 = 490: an anchor to the right counts the offset from the view's right edge to
  // the frame's right edge. From the top the offset is simply the y position.
  EXPECT_EQ(frame.GetX(), 490.0f);
  EXPECT_EQ(frame.GetY(), 34.0f);
  EXPECT_EQ(frame.GetPlacement(0).x, 490);
  EXPECT_EQ(frame.GetPlacement(0).y, 34);
  // The top piece begins after the 8-pixel corner, at 490 + 8 = 498, and spans what the two
  // corners leave: 102 - 8 - 8 = 86 pixels.
  EXPECT_EQ(frame.GetPlacement(1).x, 498);
  EXPECT_EQ(frame.GetPlacement(1).y, 34);
  EXPECT_EQ(frame.GetInstance(1).displayWidth, 86);
  EXPECT_EQ(frame.GetInstance(1).displayHeight, 8);
  // The last piece is the corner diagonally opposite piece 0. It ends flush with the frame's right
  // and bottom edges, so its own 8 pixels are taken off: x is 584 and y is 90.
  EXPECT_EQ(frame.GetPlacement(8).x, 490 + 102 - 8);
  EXPECT_EQ(frame.GetPlacement(8).y, 34 + 64 - 8);
  // The top piece samples texel centres of its rectangle (96, 8, 16, 8).
  EXPECT_FLOAT_EQ(frame.GetQuad(1).u0, 96.5f / 128.0f);
  EXPECT_FLOAT_EQ(frame.GetQuad(1).u1, 111.5f / 128.0f);
  // Of the two, v1 belongs to the rectangle's first texel row and v0 to its last: 8 + 0.5 = 8.5
  // and 8 + 8 - 0.5 = 15.5. Swapping them would turn the piece upside down.
  EXPECT_FLOAT_EQ(frame.GetQuad(1).v1, 8.5f / 32.0f);
  EXPECT_FLOAT_EQ(frame.GetQuad(1).v0, 15.5f / 32.0f);
}

// A split screen's quarter is its player's screen: a frame anchored to its right and bottom edges
// stands at them, and stands at the window's again once the view takes the whole window.
TEST_F(OSDSpriteTest, AFrameAnchoredToTheRightAndBottomStandsAtTheEdgesOfTheViewItIsDrawnIn) {
  ZOSDFrame frame;
  frame.Create(&BorderTexture, 0, 0, 0, 0);
  frame.SetWidth(102);
  frame.SetHeight(64);
  frame.SetFrameAnchor(2, 2, 48, 34);
  // The four values are left, top, right and bottom, so this view is 320 by 240 pixels. The
  // expected positions count from the view's own corner, not the window's: x is 170 and y is 142.
  view->SetViewport({320, 240, 640, 480});
  EXPECT_EQ(frame.Draw(view.get(), nullptr), 1);
  EXPECT_EQ(frame.GetX(), 320.0f - 102.0f - 48.0f);
  EXPECT_EQ(frame.GetY(), 240.0f - 64.0f - 34.0f);
  view->SetViewport({0, 0, 640, 480});
  // No setter is called between the two draws, so the frame has to notice the view's new size by
  // itself. It moves to x 490 and y 382.
  frame.Draw(view.get(), nullptr);
  EXPECT_EQ(frame.GetX(), 640.0f - 102.0f - 48.0f);
  EXPECT_EQ(frame.GetY(), 480.0f - 64.0f - 34.0f);
}

TEST_F(OSDSpriteTest, ASixteenPixelFrameHasEdgeAndCentrePiecesOfNoSize) {
  ZOSDFrame frame;
  frame.Create(&BorderTexture, 0, 0, 0, 0);
  frame.SetWidth(16);
  frame.SetHeight(16);
  frame.Draw(view.get(), nullptr);
  // The pieces run row by row from the top left. The corners keep their 8 pixels, and 16 - 8 - 8 =
  // 0 remains for the middle column's width and the middle row's height.
  const int widths[ZOSDFrame::Pieces] = {8, 0, 8, 8, 0, 8, 8, 0, 8};
  const int heights[ZOSDFrame::Pieces] = {8, 8, 8, 0, 0, 0, 8, 8, 8};
  for (int i = 0; i < ZOSDFrame::Pieces; ++i) {
    EXPECT_EQ(frame.GetInstance(i).displayWidth, widths[i]) << "piece " << i;
    EXPECT_EQ(frame.GetInstance(i).displayHeight, heights[i]) << "piece " << i;
  }
}

TEST_F(OSDSpriteTest, IndexMinusOneAppliesToEveryInstanceAndAnIndexOutOfRangeToNone) {
  ZOSDSpriteList list(3);
  list.Create(&IconTexture, 0, 0, 0, 0);
  // The scale reaches the quads at once, with no draw in between: the 64 by 32 texture at scale 2
  // gives quads of 128 by 64.
  list.SetScale(2.0f, ZOSDSpriteList::All);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.GetInstance(i).scaleX, 2.0f);
    EXPECT_EQ(list.GetInstance(i).scaleY, 2.0f);
    EXPECT_EQ(list.GetQuad(i).width, 128.0f);
    EXPECT_EQ(list.GetQuad(i).height, 64.0f);
  }
  // For three instances 3 is the first index past the end, and -2 lies just below the value that
  // means all instances. A check for negative numbers alone would confuse the last one with it.
  for (int index : {3, 100, -2}) {
    list.SetScale(5.0f, index);
    list.SetColour(0x11223344u, index);
    list.SetTextureRect(0, 0, 8, 8, index);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.GetInstance(i).scaleX, 2.0f);
    // Each value still stands where it was before the loop: scale 2 from the call above, and
    // opaque white and a rectangle width of 0 from the creation.
    EXPECT_EQ(list.GetQuad(i).colour, 0xFFFFFFFFu);
    EXPECT_EQ(list.GetInstance(i).rectWidth, 0);
  }
}

TEST_F(OSDSpriteTest, HalfAlphaOnAnOpaqueColourKeepsTheColourBits) {
  ZOSDSpriteList list(2);
  list.Create(&IconTexture, 0, 0, 0, 0);
  list.SetColour(0xFF123456u, ZOSDSpriteList::All);
  list.SetAlpha(0.5f, 1);
  // Half of 255 is 127.5, and the fraction is dropped, giving 0x7F in the top byte. The lower 24
  // bits stay, and instance 0 keeps its full alpha.
  EXPECT_EQ(list.GetQuad(1).colour, 0x7F123456u);
  EXPECT_EQ(list.GetQuad(0).colour, 0xFF123456u);
}

TEST_F(OSDSpriteTest, SettingTheSameAnchorOrPositionAgainLeavesTheWidgetClean) {
  ZOSDIcon icon(2);
  icon.Create(&IconTexture, 0, 0, 0, 0);
  icon.SetAnchor(1, 2, 5, 6, ZOSDSpriteList::All);
  EXPECT_TRUE(icon.IsDirty());
  // The draw clears the dirty mark, so the checks that follow see only what the later setters do.
  icon.Draw(view.get(), nullptr);
  EXPECT_FALSE(icon.IsDirty());
  icon.SetAnchor(1, 2, 5, 6, ZOSDSpriteList::All);
  // The single-axis setter with one index is held to the same rule as the setter for all
  // instances. The position 0, 0 counts as unchanged because instance 1 was never moved.
  icon.SetHorizontalAnchor(1, 5, 0);
  icon.SetPosition(0, 0, 1);
  EXPECT_FALSE(icon.IsDirty());
  // The anchor stays 2 and only the offset goes from 6 to 7, which is enough to need a new layout.
  icon.SetVerticalAnchor(2, 7, 0);
  EXPECT_TRUE(icon.IsDirty());

  ZOSDFrame frame;
  frame.Create(&BorderTexture, 0, 0, 0, 0);
  frame.SetFrameAnchor(2, 1, 4, 4);
  frame.Draw(view.get(), nullptr);
  frame.SetFrameAnchor(2, 1, 4, 4);
  // 256 is the width a created frame already has, so setting it changes nothing.
  frame.SetWidth(256);
  EXPECT_FALSE(frame.IsDirty());
  frame.SetWidth(100);
  EXPECT_TRUE(frame.IsDirty());
}

// One side and the rectangle expected for it on a 640 by 480 view: 0 is the top, 1 the bottom, 2
// the left and 3 the right.
struct EdgeCase {
  s32 side;
  int x, y, width, height;
};
class OSDEdgeLineTest : public OSDTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(OSDEdgeLineTest, TheLineRunsAlongItsSideOfTheWindow) {
  const EdgeCase& edge = GetParam();
  ZOSDEdgeLine line;
  line.Create(&IconTexture, 0, 0, 1, 1);
  line.SetSide(edge.side);
  line.Draw(view.get(), nullptr);
  EXPECT_EQ(line.GetPlacement(0).x, edge.x);
  EXPECT_EQ(line.GetPlacement(0).y, edge.y);
  EXPECT_EQ(line.GetInstance(0).displayWidth, edge.width);
  EXPECT_EQ(line.GetInstance(0).displayHeight, edge.height);
  EXPECT_EQ(line.GetQuad(0).colour, ZOSDEdgeLine::Colour);
  ASSERT_EQ(view->draws.size(), 1u);
  EXPECT_EQ(view->draws[0].layer, 2);
}

// The line is one pixel thick and must lie inside the view, so the bottom one starts at 480 - 1 =
// 479 and the right one at 640 - 1 = 639.
INSTANTIATE_TEST_SUITE_P(Sides, OSDEdgeLineTest,
                         ::testing::Values(EdgeCase{0, 0, 0, 640, 1}, EdgeCase{1, 0, 479, 640, 1},
                                           EdgeCase{2, 0, 0, 1, 480}, EdgeCase{3, 639, 0, 1, 480}));

// Counts the layouts an icon makes.
class CountingIcon : public ZOSDIcon {
 public:
  using ZOSDIcon::ZOSDIcon;
  // The count goes up before the call is passed to the base class, so the icon still gets real
  // quads and behaves as an uncounted one would.
  void Layout(ZViewBase* v, ZCAMERA* camera) override {
    ++layouts;
    ZOSDIcon::Layout(v, camera);
  }
  int layouts = 0;
};

TEST_F(OSDSpriteTest, AStaticWidgetMakesOneSpriteDrawAFrameAndLaysOutOnlyWhenChanged) {
  CountingIcon icon(4);
  icon.Create(&IconTexture, 0, 0, 0, 0);
  for (int frame = 0; frame < 3; ++frame) icon.Draw(view.get(), nullptr);
  EXPECT_EQ(icon.layouts, 1);
  // Skipping the layout must not skip the draw: the view gets a draw in each of the three frames,
  // with all four quads in one call.
  ASSERT_EQ(view->draws.size(), 3u);
  for (const OSDSpriteDraw& draw : view->draws) {
    EXPECT_TRUE(draw.onPlane);
    EXPECT_EQ(draw.texture, 9u);
    EXPECT_EQ(draw.quadCount, 4u);
    EXPECT_EQ(draw.layer, 3);
  }
  // Nothing about the icon has changed here, so the second layout comes from the invalidation
  // alone.
  icon.Invalidate();
  icon.Draw(view.get(), nullptr);
  EXPECT_EQ(icon.layouts, 2);

  ZOSDSpriteList list(2);
  list.Create(&IconTexture, 0, 0, 0, 0);
  list.SetLayer(5);
  view->draws.clear();
  EXPECT_EQ(list.Draw(view.get(), nullptr), 1);
  ASSERT_EQ(view->draws.size(), 1u);
  // A plain list is drawn flat and on the layer it was given, while the icon above went onto a
  // plane on layer 3 without being told a layer.
  EXPECT_FALSE(view->draws[0].onPlane);
  EXPECT_EQ(view->draws[0].layer, 5);
}

// A camera whose projection changed after an icon was laid out: the icon's next draw puts its quads
// where an icon laid out through the changed camera puts them, with nothing else telling it.
struct ProjectionCase {
  // Used only in failure messages, so it may hold spaces, unlike a name that becomes part of a
  // test's name.
  const char* change;
  float fov, width, height;
  bool orthographic;
};
class OSDIconProjectionTest : public OSDTest, public ::testing::WithParamInterface<ProjectionCase> {};

TEST_P(OSDIconProjectionTest, ALaidOutIconFollowsItsCamerasProjection) {
  const ProjectionCase& c = GetParam();
  auto* camera = static_cast<ZCAMERA*>(Add("Camera", "ZCAMERA"));
  camera->SetupProjection(1.0f, 1.0f, 1000.0f, 640.0f, 480.0f, 1.0f);
  // One recipe for both icons leaves their history as the only difference: one was laid out before
  // the camera changed, the other only after. Instance 1 has a position and a scale of its own, so
  // both are carried through the projection.
  auto make = [](ZOSDIcon& icon) {
    icon.Create(&IconTexture, 0, 0, 0, 0);
    icon.SetAnchor(2, 3, 20, -10, 0);
    icon.SetPosition(100, 50, 1);
    icon.SetScale(2.0f, 1);
  };
  ZOSDIcon icon(2), fresh(2);
  make(icon);
  icon.Draw(view.get(), camera);
  // This has to be a copy, because the next draw rewrites the icon's quads in place.
  const ZSpriteQuad before = icon.GetQuad(1);
  camera->SetCameraFlags(c.orthographic ? CAMFLAG_ORTHOGRAPHIC : 0u, CAMFLAG_ORTHOGRAPHIC);
  camera->SetupProjection(c.fov, 1.0f, 1000.0f, c.width, c.height, 1.0f);
  icon.Draw(view.get(), camera);
  make(fresh);
  fresh.Draw(view.get(), camera);
  // This guards the comparison below. If the change did not move the quads at all, an icon that
  // kept its old layout would pass as well.
  EXPECT_NE(icon.GetQuad(1).y, before.y) << c.change << " moves the quads";
  EXPECT_EQ(icon.GetPlaneOrigin(), fresh.GetPlaneOrigin()) << c.change;
  for (int i = 0; i < 2; ++i) {
    const ZSpriteQuad &drawn = icon.GetQuad(i), &expected = fresh.GetQuad(i);
    EXPECT_EQ(drawn.x, expected.x) << c.change << ", instance " << i;
    EXPECT_EQ(drawn.y, expected.y) << c.change << ", instance " << i;
    EXPECT_EQ(drawn.width, expected.width) << c.change << ", instance " << i;
    EXPECT_EQ(drawn.height, expected.height) << c.change << ", instance " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OSDIconProjectionTest,
    ::testing::Values(ProjectionCase{"a wider field of view", 1.3f, 640.0f, 480.0f, false},
                      ProjectionCase{"a wide screen", 1.0f, 640.0f, 360.0f, false},
                      ProjectionCase{"an orthographic camera", 1.0f, 640.0f, 480.0f, true}));

// Only the shown instances are laid out: one shown later is laid out before it is drawn.
TEST_F(OSDSpriteTest, AnInstanceShownLaterIsLaidOutBeforeItIsDrawn) {
  auto* camera = static_cast<ZCAMERA*>(Add("Camera", "ZCAMERA"));
  camera->SetupProjection(1.0f, 1.0f, 1000.0f, 640.0f, 480.0f, 1.0f);
  ZOSDIcon icon(3), all(3);
  for (ZOSDIcon* each : {&icon, &all}) {
    each->Create(&IconTexture, 0, 0, 0, 0);
    each->SetPosition(40, 30, 2);
  }
  // The first draw lays out instance 0 alone. When the count rises to 3, the camera and the
  // placements are unchanged, so the new count by itself must lead to a layout of the other two.
  icon.SetShownCount(1);
  icon.Draw(view.get(), camera);
  icon.SetShownCount(3);
  icon.Draw(view.get(), camera);
  all.Draw(view.get(), camera);
  // Were the expected x zero, a quad that was never laid out could match it by chance and the next
  // checks would prove nothing.
  EXPECT_NE(all.GetQuad(2).x, 0.0f);
  EXPECT_EQ(icon.GetQuad(2).x, all.GetQuad(2).x);
  EXPECT_EQ(icon.GetQuad(2).y, all.GetQuad(2).y);
  EXPECT_EQ(icon.GetQuad(2).width, all.GetQuad(2).width);
}

// A list filled at once is laid out as it is filled: its draw lays out nothing, and draws the quads a
// list placed one by one draws, also with scales that change from icon to icon, and again after its
// camera's projection changed.
TEST_F(OSDSpriteTest, IconsPlacedAllAtOnceDrawAsIconsPlacedOneByOne) {
  auto* camera = static_cast<ZCAMERA*>(Add("Camera", "ZCAMERA"));
  camera->SetupProjection(1.0f, 1.0f, 1000.0f, 640.0f, 480.0f, 1.0f);
  // The values cover fractions, a position left of the view, and scales that go 1, 2, 2, 0.5, so a
  // scale kept from the icon before would show. There are five icons for a capacity of four, and
  // the last must be dropped.
  const ZOSDIcon::PixelIcon icons[] = {{100.7f, 50.2f, 1.0f, 0xFF0000FFu},
                                       {-20.0f, 300.0f, 2.0f, 0xFF00FF00u},
                                       {320.0f, 240.0f, 2.0f, 0xFFFF0000u},
                                       {600.0f, 10.0f, 0.5f, 0xFFFFFFFFu},
                                       {5.0f, 5.0f, 1.0f, 0xFFFFFFFFu}};
  CountingIcon atOnce(4);
  ZOSDIcon oneByOne(4);
  for (ZOSDIcon* each : {static_cast<ZOSDIcon*>(&atOnce), &oneByOne}) {
    each->Create(&IconTexture, 0, 0, 0, 0);
    // Both lists are drawn once before they are filled, so the count of layouts can be set to zero
    // with that first layout already behind them.
    each->Draw(view.get(), camera);
  }
  atOnce.layouts = 0;
  atOnce.PlaceAll(view.get(), camera, icons, 5);
  // The casts drop the fractions, 100.7 to 100 and 50.2 to 50. The quads can be equal only if
  // filling at once drops them too.
  for (int i = 0; i < 4; ++i)
    oneByOne.PlaceAt(i, int(icons[i].x), int(icons[i].y), icons[i].scale, icons[i].colour);
  oneByOne.SetShownCount(4);
  auto expectSameQuads = [&](const char* frame) {
    atOnce.Draw(view.get(), camera);
    oneByOne.Draw(view.get(), camera);
    // A failed assertion here leaves only the lambda, not the test. It still keeps the loop from
    // comparing quads of a list with the wrong count.
    ASSERT_EQ(atOnce.GetShownCount(), 4) << frame << ": at most the capacity";
    for (int i = 0; i < 4; ++i) {
      const ZSpriteQuad &drawn = atOnce.GetQuad(i), &expected = oneByOne.GetQuad(i);
      EXPECT_EQ(drawn.x, expected.x) << frame << ", icon " << i;
      EXPECT_EQ(drawn.y, expected.y) << frame << ", icon " << i;
      EXPECT_EQ(drawn.width, expected.width) << frame << ", icon " << i;
      EXPECT_EQ(drawn.height, expected.height) << frame << ", icon " << i;
      EXPECT_EQ(drawn.colour, expected.colour) << frame << ", icon " << i;
    }
  };
  expectSameQuads("the frame it was filled in");
  // Checked right after the first common draw and before the camera changes, because the new
  // projection may well call for a layout.
  EXPECT_EQ(atOnce.layouts, 0) << "filled, laid out and carried already";
  camera->SetupProjection(1.3f, 1.0f, 1000.0f, 640.0f, 480.0f, 1.0f);
  expectSameQuads("a wider field of view");
}

TEST_F(OSDSpriteTest, AWidgetWithoutQuadsOrHiddenDrawsNothing) {
  // This icon was never created, so it has no quads. The next has quads but shows none of them,
  // and the third is hidden: three separate reasons to draw nothing.
  ZOSDIcon never(2);
  EXPECT_EQ(never.Draw(view.get(), nullptr), 0);
  ZOSDIcon none(2);
  none.Create(&IconTexture, 0, 0, 0, 0);
  none.SetShownCount(0);
  EXPECT_EQ(none.Draw(view.get(), nullptr), 0);
  ZOSDSpriteList hidden(2);
  hidden.Create(&IconTexture, 0, 0, 0, 0);
  hidden.SetVisible(false);
  EXPECT_EQ(hidden.Draw(view.get(), nullptr), 0);
  EXPECT_TRUE(view->draws.empty());
}

TEST_F(OSDSpriteTest, EverySpriteWidgetSavesAndLoadsBackEqual) {
  ZOSDFrame frame, frameBack;
  frame.Create(&BorderTexture, 0, 0, 0, 0);
  frame.SetFrameAnchor(2, 1, 48, 34);
  frame.SetAlpha(0.25f, ZOSDSpriteList::All);
  // The draw turns the anchor into placements and clears the dirty mark, and both matter to the
  // checks after the load.
  frame.Draw(view.get(), nullptr);
  ExpectSavesAndLoadsBackEqual(frame, frameBack);
  // 640 - 256 - 48 + 8 = 344, read without drawing the loaded frame, so the placement must have
  // come from the record.
  EXPECT_EQ(frameBack.GetPlacement(1).x, 640 - 256 - 48 + 8);
  // The saved frame was clean after its draw, but the loaded one must be dirty so that its next
  // draw lays it out for the view it then meets.
  EXPECT_TRUE(frameBack.IsDirty());

  ZOSDEdgeLine line, lineBack;
  line.Create(&IconTexture, 0, 0, 1, 1);
  line.SetSide(3);
  line.Draw(view.get(), nullptr);
  ExpectSavesAndLoadsBackEqual(line, lineBack);

  ZOSDSpriteList list(3), listBack(3);
  list.Create(&IconTexture, 1, 2, 0, 0);
  list.SetTextureRect(4, 4, 8, 8, 2);
  ExpectSavesAndLoadsBackEqual(list, listBack);
  // Quads 40 bytes and instance records 44 bytes each.
  ZOSDSpriteList empty(3);
  // A list that was never created has no instances to write, so its record gives the size of the
  // fixed part. What the filled list adds must be exactly its three instances.
  const size_t emptyBytes = SavedRecord(empty).size();
  EXPECT_EQ(SavedRecord(list).size(), emptyBytes + 3 * ZOSDSpriteList::InstanceBytes);
}

TEST_F(OSDSpriteTest, ALoadOfAnotherCapacityOrACutRecordFails) {
  ZOSDIcon two(2), three(3);
  two.Create(&IconTexture, 0, 0, 0, 0);
  const std::vector<u8> record = SavedRecord(two);
  // The record is whole and the widget's type is right, so the capacity of 3 against 2 is the only
  // reason to refuse it.
  EXPECT_FALSE(ReadBack(record, [&](ZLoadGame* reader) { return three.Load(reader); }));
  // Here the capacity fits and only the end is missing, so the load has to report that the data
  // ran out instead of keeping a half-filled icon as a success.
  const std::vector<u8> cut(record.begin(), record.begin() + long(record.size() / 2));
  ZOSDIcon other(2);
  EXPECT_FALSE(ReadBack(cut, [&](ZLoadGame* reader) { return other.Load(reader); }));
}

}  // namespace
