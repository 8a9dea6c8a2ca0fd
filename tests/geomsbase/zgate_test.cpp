// Gates: which gates link (facing, distance, parents, sizes), how links follow a moved gate, opening
// and closing through the links, the twin search, properties, save data and debug drawing; and the
// box-gate group's sides.
#include "engine/geomsbase/zgate.h"

#include <gtest/gtest.h>

#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxgategroup.h"
#include "engine/zstdlib/reftab.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

class GateTest : public GeomTest {
 protected:
  ZROOM* AddRoom(const char* name) { return static_cast<ZROOM*>(Add(name, "ZROOM")); }
  // A gate of half width w and half height h at the position in its parent, its normal along +z, or
  // along -z when it faces down.
  ZGATE* AddGate(const char* name, ZGEOM* parent, ZVec3 pos, bool facesDown = false, float w = 2.0f,
                 float h = 2.0f) {
    // The order of the corners alone decides which way the gate faces. From (-w, -h) to (w, -h) to
    // (w, h) the edges' cross product points along +z; starting at (w, -h) and going to (-w, -h)
    // reverses it. The node itself is not turned.
    auto* gate = static_cast<ZGATE*>(Add(name, "ZGATE", parent));
    ZVec3 up[4] = {{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}};
    ZVec3 down[4] = {{w, -h, 0}, {-w, -h, 0}, {-w, h, 0}, {w, h, 0}};
    gate->SetCorners(facesDown ? down : up);
    gate->GetNode()->SetBox({0, 0, 0}, {w, h, 0});
    Place(gate, pos);
    return gate;
  }
  static void Place(ZGEOM* geom, ZVec3 pos) {
    ZMat3 mat;
    mat.SetIdentity();
    geom->GetNode()->SetMatPosQuiet(mat, pos);
  }
  // Looks in one direction, so a test of a mutual link has to ask twice. A gate without links has
  // no table at all, which is why the pointer is checked before the lookup.
  static bool Linked(ZGATE* a, ZGATE* b) {
    REFTAB* links = a->GetLinkedGates();
    return links && links->Contains(ZGEOM::RefOf(b));
  }
  static int LinkCount(ZGATE* gate) {
    return gate->GetLinkedGates() ? gate->GetLinkedGates()->GetCount() : 0;
  }
};

// The distance is signed and runs along the first gate's normal, so a negative one puts the second
// gate behind the first.
struct DistanceCase {
  float distance;
  bool links;
};

class GateDistanceTest : public GateTest, public ::testing::WithParamInterface<DistanceCase> {};

// The limit of 7 is included and counts on both sides, as -6.5 links too. The sideways shift of
// 0.5 leaves 3.5 of the 4 units of width overlapping, so distance decides. One call on front has
// to enter the link in both gates.
TEST_P(GateDistanceTest, FacingGatesLinkUpToSevenUnitsApart) {
  ZGATE* front = AddGate("front", AddRoom("hall"), {0, 0, 0});
  ZGATE* back = AddGate("back", AddRoom("cellar"), {0.5f, 0, GetParam().distance}, true);
  front->LinkGates();
  EXPECT_EQ(Linked(front, back), GetParam().links);
  EXPECT_EQ(Linked(back, front), GetParam().links);
}

INSTANTIATE_TEST_SUITE_P(Gates, GateDistanceTest,
                         ::testing::Values(DistanceCase{0.0f, true}, DistanceCase{7.0f, true},
                                           DistanceCase{8.0f, false}, DistanceCase{-6.5f, true}));

TEST_F(GateTest, GatesThatDoNotFaceEachOtherDoNotLink) {
  ZGATE* front = AddGate("front", AddRoom("hall"), {0, 0, 0});
  // Near enough and in line, but its normal is +z like that of front.
  ZGATE* same = AddGate("same", AddRoom("cellar"), {0, 0, 3});
  // Turned the right way, but it spans x from 18 to 22 while front spans -2 to 2, so the outlines
  // do not meet.
  ZGATE* aside = AddGate("aside", AddRoom("attic"), {20, 0, 3}, true);
  front->LinkGates();
  EXPECT_EQ(front->GetLinkedGates(), nullptr);
  (void)same, (void)aside;
}

TEST_F(GateTest, FacingGatesUnderOneParentNeverLinkAndTheLogNamesBoth) {
  ZROOM* hall = AddRoom("hall");
  ZGATE* front = AddGate("front", hall, {0, 0, 0});
  // At 1 unit and facing front, this gate would link if it stood in another room; the shared
  // parent rules it out.
  AddGate("back", hall, {0, 0, 1}, true);
  front->LinkGates();
  EXPECT_EQ(front->GetLinkedGates(), nullptr);
  EXPECT_TRUE(log.Contains("Found gate same parent hall\\front       hall\\back")) << log.text();
}

// The small gate covers 4 x 4 = 16 square units. The wide one has 8 x 8 = 64, four times as much,
// and the huge one 260 x 4 = 1040, or 65 times. Both face the small gate within reach and cover it
// fully, so the ratio of areas decides.
TEST_F(GateTest, AGateFourTimesLargerLinksOneSixtyFiveTimesLargerDoesNot) {
  ZGATE* small = AddGate("small", AddRoom("hall"), {0, 0, 0});
  ZGATE* wide = AddGate("wide", AddRoom("cellar"), {0, 0, 1}, true, 4.0f, 4.0f);
  ZGATE* huge = AddGate("huge", AddRoom("attic"), {0, 0, 2}, true, 2.0f * 65.0f, 2.0f);
  small->LinkGates();
  EXPECT_TRUE(Linked(small, wide));
  EXPECT_FALSE(Linked(small, huge));
  EXPECT_FLOAT_EQ(huge->GetArea(), 65.0f * small->GetArea());
}

TEST_F(GateTest, OutlinesOverlappingLessThanFivePercentDoNotLink) {
  ZGATE* front = AddGate("front", AddRoom("hall"), {0, 0, 0});
  // Shifted along x: 0.1 of 4 units wide overlaps 2.5%, 0.4 overlaps 10%.
  ZGATE* barely = AddGate("barely", AddRoom("cellar"), {3.9f, 0, 1}, true);
  ZGATE* enough = AddGate("enough", AddRoom("attic"), {-3.6f, 0, 1}, true);
  front->LinkGates();
  EXPECT_FALSE(Linked(front, barely));
  EXPECT_TRUE(Linked(front, enough));
}

TEST_F(GateTest, RelinkingDropsGatesNoLongerFacingOnBothSides) {
  ZGATE* front = AddGate("front", AddRoom("hall"), {0, 0, 0});
  ZGATE* back = AddGate("back", AddRoom("cellar"), {0, 0, 2}, true);
  front->LinkGates();
  ASSERT_TRUE(Linked(back, front));
  // Moving a gate does not touch its links. They are brought up to date by the next LinkGates
  // call, and since 9 units is beyond the limit, that call must also take front out of the table
  // of the gate that moved.
  Place(back, {0, 0, 9});
  front->LinkGates();
  EXPECT_EQ(front->GetLinkedGates(), nullptr);
  EXPECT_EQ(back->GetLinkedGates(), nullptr);
  // Linking again from the other side keeps one link each way.
  Place(back, {0, 0, 2});
  front->LinkGates();
  back->LinkGates();
  // The second call finds a link that the first has already made from the other side, and must not
  // enter it twice.
  EXPECT_EQ(LinkCount(front), 1);
  EXPECT_EQ(LinkCount(back), 1);
}

// The links form a loop, front to back and back to front, so passing a change on has to stop at a
// gate that is already in the new state or it would run forever.
TEST_F(GateTest, ClosingAndOpeningSpreadThroughTheLinksOnce) {
  ZGATE* front = AddGate("front", AddRoom("hall"), {0, 0, 0});
  ZGATE* back = AddGate("back", AddRoom("cellar"), {0, 0, 1}, true);
  front->LinkGates();
  front->Close();
  EXPECT_FALSE(front->IsOpen());
  EXPECT_FALSE(back->IsOpen());
  EXPECT_TRUE(back->WasClosed());
  // Closing the twin again changes nothing; opening it opens both.
  back->Close();
  EXPECT_FALSE(front->IsOpen());
  back->Open();
  EXPECT_TRUE(front->IsOpen());
  EXPECT_TRUE(back->IsOpen());
}

// The twin search works without LinkGates having been called, and it needs the switch on both
// gates: with front alone enabled the answer is still null.
TEST_F(GateTest, TheTwinSearchNeedsBothGatesSwitchedOnAndAThinnerBox) {
  ZGATE* front = AddGate("front", AddRoom("hall"), {0, 0, 0});
  ZGATE* back = AddGate("back", AddRoom("cellar"), {0, 0, 4}, true);
  EXPECT_EQ(front->FindTwinGate(), nullptr);
  front->EnableTwinSearch(true);
  EXPECT_EQ(front->FindTwinGate(), nullptr);
  back->EnableTwinSearch(true);
  EXPECT_EQ(front->FindTwinGate(), back);
  // Beyond the thinner box of 5 units the twin is not found, though the gates would link.
  Place(back, {0, 0, 6});
  EXPECT_EQ(front->FindTwinGate(), nullptr);
  front->LinkGates();
  EXPECT_TRUE(Linked(front, back));
}

TEST_F(GateTest, LinkingMarksSmallObjectsNearTheGate) {
  ZGATE* front = AddGate("front", AddRoom("hall"), {0, 0, 0});
  ZGEOM* near = Add("near", "ZSTDOBJ");
  near->GetNode()->SetBox({0, 0, 0}, {1, 1, 1});
  Place(near, {0, 0, 3});
  ZGEOM* large = Add("large", "ZSTDOBJ");
  // Placed exactly where the near object is, so its half size of 400 is what keeps it from being
  // marked.
  large->GetNode()->SetBox({0, 0, 0}, {400, 400, 1});
  Place(large, {0, 0, 3});
  ZGEOM* far = Add("far", "ZSTDOBJ");
  far->GetNode()->SetBox({0, 0, 0}, {1, 1, 1});
  Place(far, {0, 0, 30});
  front->LinkGates();
  EXPECT_TRUE(near->GetNode()->Has(0x200));
  EXPECT_FALSE(large->GetNode()->Has(0x200));
  EXPECT_FALSE(far->GetNode()->Has(0x200));
}

TEST_F(GateTest, PropertiesSaveDataAndCopies) {
  ZGATE* gate = AddGate("gate", AddRoom("hall"), {0, 0, 0});
  EXPECT_TRUE(gate->GetNode()->Has(ZBaseGeom::RoomObjects));
  EXPECT_TRUE(gate->IsOpen());
  EXPECT_EQ(gate->GetGateValue(), -1);
  // These bits are set beforehand so that the check after reading can show that ReadProperties
  // clears them.
  gate->GetNode()->ModifyFlags(0x13, 0);
  Properties block;
  // The values follow in the order the gate reads them: a double, three switches, four corners of
  // three floats each, and the gate value. A switch is on for a value other than 0, so the 7 reads
  // as true. Corner 3 takes floats 9 to 11.
  block.WriteDouble(1.5);
  block.WriteLong(0);
  block.WriteLong(1);
  block.WriteLong(7);
  for (int i = 0; i < 12; ++i) block.WriteFloat(float(i));
  block.WriteLong(42);
  block.WriteGroup();
  DBLK read = block.Read();
  gate->ReadProperties(&read);
  EXPECT_FALSE(gate->GetGateFlag1());
  EXPECT_TRUE(gate->GetGateFlag2());
  EXPECT_TRUE(gate->GetGateFlag3());
  EXPECT_EQ(gate->GetCorners()[3], (ZVec3{9, 10, 11}));
  EXPECT_EQ(gate->GetGateValue(), 42);
  EXPECT_EQ(gate->GetNode()->GetFlags() & 0x13, 0u);

  // A new gate is open and has the value -1, so a closed gate with the value 42 after loading can
  // only have got both from the save data.
  gate->Close();
  ZGATE* restored = AddGate("restored", AddRoom("cellar"), {0, 0, 0});
  ASSERT_TRUE(SaveAndLoad(gate, restored));
  EXPECT_FALSE(restored->IsOpen());
  EXPECT_EQ(restored->GetGateValue(), 42);
  ZGATE* copy = AddGate("copy", AddRoom("attic"), {0, 0, 0});
  copy->CopyFrom(gate);
  EXPECT_EQ(copy->GetCorners()[1], (ZVec3{3, 4, 5}));
}

// Stands in for the screen and records the first corner and the colour of each triangle, in
// drawing order. The other two corners are not kept.
class TriangleView : public ZViewBase {
 public:
  void DrawDebugTriangle(const ZVec3& a, const ZVec3&, const ZVec3&, u32 colour) override {
    firsts.push_back(a);
    colours.push_back(colour);
  }
  std::vector<ZVec3> firsts;
  std::vector<u32> colours;
};

TEST_F(GateTest, TheDebugDisplayDrawsTwoTrianglesColouredByTheLinks) {
  ZGATE* front = AddGate("front", AddRoom("hall"), {0, 0, 0});
  AddGate("back", AddRoom("cellar"), {0, 0, 1}, true);
  TriangleView view;
  ZMat3 mat;
  mat.SetIdentity();
  // Nothing may be drawn until the debug flag is set. The two later calls draw two triangles each,
  // in colour 52 while the gate has no link and 36 once it has one.
  front->Draw(&view, nullptr, mat, {0, 10, 0});
  EXPECT_TRUE(view.colours.empty());
  front->SetFlags(GEOMDEBUG_DRAW, GEOMDEBUG_DRAW);
  front->Draw(&view, nullptr, mat, {0, 10, 0});
  front->LinkGates();
  front->Draw(&view, nullptr, mat, {0, 10, 0});
  EXPECT_EQ(view.colours, (std::vector<u32>{52, 52, 36, 36}));
  // The triangles start at corners 0 and 2, moved by the position given to Draw: (-2, -2, 0) plus
  // (0, 10, 0) is (-2, 8, 0). The node's own position, the origin, is not what places them.
  EXPECT_EQ(view.firsts[0], (ZVec3{-2, 8, 0}));
  EXPECT_EQ(view.firsts[1], (ZVec3{2, 12, 0}));
}

class BoxGateGroupTest : public GeomTest {
 protected:
  // The position is relative to the parent and the box is centred on it, so a child's position in
  // the parent's box tells which side it belongs to.
  ZBOXGATEGROUP* AddBoxGroup(const char* name, ZGEOM* parent, ZVec3 pos, ZVec3 halfSize) {
    auto* group = static_cast<ZBOXGATEGROUP*>(Add(name, "ZBOXGATEGROUP", parent));
    ZMat3 mat;
    mat.SetIdentity();
    group->GetNode()->SetMatPosQuiet(mat, pos);
    group->GetNode()->SetBox({0, 0, 0}, halfSize);
    return group;
  }
};

TEST_F(BoxGateGroupTest, ChildBoxesAreSortedOntoTheSidesOfTheInnerBox) {
  ZBOXGATEGROUP* house = AddBoxGroup("house", nullptr, {0, 0, 0}, {10, 10, 10});
  ZBOXGATEGROUP* west = AddBoxGroup("west", house, {-10, 0, 0}, {1, 2, 2});
  ZBOXGATEGROUP* east = AddBoxGroup("east", house, {10, 0, 0}, {1, 2, 2});
  ZBOXGATEGROUP* top = AddBoxGroup("top", house, {0, 10, 0}, {2, 1, 2});
  // Setting up the parent alone gives the children their side codes. The inner box ends at the
  // children's inner faces: west, centred at -10 with half width 1, gives -9, and top gives 10 - 1
  // = 9 in y. Sides without a child stay at 1e38 in size, so no ordinary point lies beyond them.
  house->PreInit();
  EXPECT_TRUE(house->HasBoxes());
  EXPECT_EQ(west->GetSideCode(), u32(ZBOXGATEGROUP::SideMinX));
  EXPECT_EQ(east->GetSideCode(), u32(ZBOXGATEGROUP::SideMaxX));
  EXPECT_EQ(top->GetSideCode(), u32(ZBOXGATEGROUP::SideMaxY));
  EXPECT_EQ(house->GetInnerMin(), (ZVec3{-9, -1e38f, -1e38f}));
  EXPECT_EQ(house->GetInnerMax(), (ZVec3{9, 9, 1e38f}));
  // The point is left of -9 and above 9, so two bits are combined. Its z cannot add a bit, as
  // neither z side has a box.
  EXPECT_EQ(house->GetOutcode({-20, 20, 0}), u32(ZBOXGATEGROUP::SideMinX | ZBOXGATEGROUP::SideMaxY));
}

TEST_F(BoxGateGroupTest, AGroupWithOnlyOrdinaryGroupsKeepsItsBoxAndCodes) {
  ZBOXGATEGROUP* house = AddBoxGroup("house", nullptr, {0, 0, 0}, {10, 10, 10});
  AddGroup("plain", house);
  // A code set beforehand must survive, because without child boxes PreInit leaves both the code
  // and the zero inner box as they were.
  house->SetSideCode(5);
  house->PreInit();
  EXPECT_FALSE(house->HasBoxes());
  EXPECT_EQ(house->GetInnerMin(), (ZVec3{0, 0, 0}));
  EXPECT_EQ(house->GetInnerMax(), (ZVec3{0, 0, 0}));
  EXPECT_EQ(house->GetSideCode(), 5u);
}

}  // namespace
