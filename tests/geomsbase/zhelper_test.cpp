// The debugging marker: its exclusive shapes, the boxes it gives and the placing setters.
#include "engine/geomsbase/zhelper.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

class HelperTest : public GeomTest {
 protected:
  // The cast is unchecked and relies on the class name passed here.
  ZHELPER* AddHelper() { return static_cast<ZHELPER*>(Add("marker", "ZHELPER")); }
};

TEST_F(HelperTest, BoxesAndTheLineExcludeOneAnother) {
  ZHELPER* helper = AddHelper();
  EXPECT_TRUE(helper->GetNode()->Has(ZBaseGeom::Dynamic));
  helper->EnableBoxA(true);
  // Box A is on already, so this call and the next one are ignored. The first of the three to be
  // switched on keeps the place; a later one does not push it out.
  helper->EnableLine(true);
  helper->EnableBoxB(true);
  EXPECT_EQ(helper->GetShapeFlags(), u32(HELPERSHAPE_BOXA));
  // The cross and the text stand outside this rule and can join any of them.
  helper->EnableCross(true);
  helper->EnableTextMarker(true);
  EXPECT_EQ(helper->GetShapeFlags(), u32(HELPERSHAPE_BOXA | HELPERSHAPE_CROSS | HELPERSHAPE_TEXT));
  // Switching box A off frees the place, and now the line is accepted.
  helper->EnableBoxA(false);
  helper->EnableLine(true);
  EXPECT_EQ(helper->GetShapeFlags(), u32(HELPERSHAPE_LINE | HELPERSHAPE_CROSS | HELPERSHAPE_TEXT));
}

// The shapes to switch on and the half size that GetBounds should then give.
struct BoundsCase {
  const char* name;
  u32 shapes;
  ZVec3 halfSize;
};

TEST_F(HelperTest, TheBoxCoversEachShapeAndTheLineReplacesThem) {
  const BoundsCase cases[] = {
      {"cross", HELPERSHAPE_CROSS, {70, 70, 70}},
      {"text", HELPERSHAPE_TEXT, {70, 70, 70}},
      {"box A", HELPERSHAPE_BOXA, {3, 200, 4}},
      {"box A and cross", HELPERSHAPE_BOXA | HELPERSHAPE_CROSS, {70, 200, 70}},
      {"line and cross", HELPERSHAPE_LINE | HELPERSHAPE_CROSS, {0.1f, 0.1f, 2.5f}},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZHELPER* helper = AddHelper();
    // The setters below act only while their shape is on, so the switches must come first.
    helper->EnableCross(c.shapes & HELPERSHAPE_CROSS);
    helper->EnableTextMarker(c.shapes & HELPERSHAPE_TEXT);
    helper->EnableBoxA(c.shapes & HELPERSHAPE_BOXA);
    helper->EnableLine(c.shapes & HELPERSHAPE_LINE);
    ZMat3 mat;
    mat.SetIdentity();
    helper->SetBoxA(mat, {0, 0, 0}, {3, 200, 4}, 7);
    helper->SetLine({0, 0, 0}, {0, 3, 4}, 9);
    ASSERT_TRUE(helper->GetBounds());
    ZBaseGeom* node = helper->GetNode();
    // Joined shapes take the larger value on each axis: (3, 200, 4) with the cross's 70 gives (70,
    // 200, 70). The line from (0, 0, 0) to (0, 3, 4) is 5 long, so it gives 2.5 along z, and the
    // cross is left out.
    EXPECT_EQ(node->GetBoundSize(), c.halfSize);
    EXPECT_EQ(node->GetBoundCenter(), (ZVec3{0, 0, 0}));
    EXPECT_FLOAT_EQ(node->GetExtent(), c.halfSize.Length() + 1.0f);
  }
}

TEST_F(HelperTest, SettersPlaceTheMarkerOnlyWhileTheirShapeIsOn) {
  ZHELPER* helper = AddHelper();
  ZMat3 mat;
  mat.SetIdentity();
  // Box A is off, so the call has no effect at all: the half size stays 1 instead of 2, and the
  // colour and position keep their first values.
  helper->SetBoxA(mat, {5, 5, 5}, {2, 2, 2}, 1);
  EXPECT_EQ(helper->GetBoxAHalfSize(), (ZVec3{1, 1, 1}));
  EXPECT_EQ(helper->GetBoxColour(), 15020851u);
  EXPECT_EQ(helper->GetNode()->GetPos(), (ZVec3{0, 0, 0}));

  helper->EnableLine(true);
  helper->SetLine({1, 0, 0}, {1, 6, 8}, 0xFF00FF);
  EXPECT_FLOAT_EQ(helper->GetLineLength(), 10.0f);
  EXPECT_EQ(helper->GetLineColour(), 0xFF00FFu);
  // The marker goes to the middle of the line, and its length is the root of 6 * 6 + 8 * 8, which
  // is 10. That makes the direction (0, 0.6, 0.8).
  EXPECT_EQ(helper->GetNode()->GetPos(), (ZVec3{1, 3, 4}));
  // The line runs along the marker's z axis.
  ZVec3 along = helper->GetNode()->GetMat().ZAxis();
  EXPECT_NEAR(along.y, 0.6f, 1e-5f);
  EXPECT_NEAR(along.z, 0.8f, 1e-5f);
}

class ShapeView : public ZViewBase {
 public:
  void DrawDebugCross(const ZMat3&, const ZVec3&) override { ++crosses; }
  // The line arrives here too, since it is drawn as a thin box.
  void DrawDebugBox(const ZMat3&, const ZVec3&, const ZVec3& halfSize) override { boxes.push_back(halfSize); }
  int crosses = 0;
  std::vector<ZVec3> boxes;
};

TEST_F(HelperTest, DrawingShowsEveryShapeThatIsOn) {
  ZHELPER* helper = AddHelper();
  helper->EnableCross(true);
  helper->EnableLine(true);
  helper->SetLine({0, 0, 0}, {0, 0, 4}, 1);
  helper->GetBounds();
  ShapeView view;
  ZMat3 mat;
  mat.SetIdentity();
  helper->Draw(&view, nullptr, mat, {0, 0, 0});
  EXPECT_EQ(view.crosses, 1);
  ASSERT_EQ(view.boxes.size(), 1u);
  // Half of the line's length of 4 lies along z, with 0.1 to each side.
  EXPECT_EQ(view.boxes[0], (ZVec3{0.1f, 0.1f, 2.0f}));
}

}  // namespace
