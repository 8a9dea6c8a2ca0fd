/*
 * Covers two parts of the on-screen display: the pools of order markers in the scene, and the
 * crosshair and selection wheel rules. MakeOrderMarkerPools copies four models into twelve pairs
 * for each of two kinds, all switched off; placing a marker switches on the first free pair and
 * answers its handle, removing one switches the pair off again. The pools hold references to scene
 * objects, so saving and loading them moves references and not models. The crosshair and wheel
 * tests call static functions with plain values and check positions, visibility and piece names
 * against the property template.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LWBackground/zlwprivatestdobj.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/zstdlib/zmat3.h"
#include "tests/camera/cameratestsupport.h"
#include "tests/common/savedrecord.h"

namespace {

using Pool = ZOnScreenDisplay::OrderMarkerPool;
constexpr s32 Defend = ZOnScreenDisplay::DefendMarker;
constexpr s32 Scout = ZOnScreenDisplay::ScoutMarker;

class OrderMarkerTest : public CameraTest {
 protected:
  // Room for the four models and their 48 copies.
  OrderMarkerTest() : CameraTest(256, 64 * 1024) {}

  // The billboard mode is set on the model so that a copy can be checked for having taken it over.
  ZLWPRIVATESTDOBJ* AddModel(const char* name, ZGEOM* parent = nullptr) {
    auto* model = static_cast<ZLWPRIVATESTDOBJ*>(Add(name, "ZLWPRIVATESTDOBJ", parent));
    model->SetBillboardMode(ZLWPRIVATESTDOBJ::BillboardAxis);
    return model;
  }
  void MakePools(ZGEOM* parent = nullptr) {
    // The order is scout upright, scout flat, defend upright, defend flat. C++ leaves open which
    // argument is evaluated first, so nothing may rely on the order in which the models are
    // created.
    display.MakeOrderMarkerPools(Ref(AddModel("amScoutV", parent)), Ref(AddModel("amScoutH", parent)),
                                 Ref(AddModel("amDefendV", parent)), Ref(AddModel("amDefendH", parent)));
  }
  // GetOrderMarkerPool answers null for other kinds, so this may be called with Defend or Scout
  // only.
  const Pool& PoolOf(s32 kind) { return *display.GetOrderMarkerPool(kind); }
  // A reference that names no geom counts as off, the same as one whose node is inactive.
  static bool IsOn(u32 ref) {
    ZGEOM* geom = ZGEOM::GeomOf(ref);
    return geom && !geom->GetNode()->Has(ZBaseGeom::Inactive);
  }
  // The number of copies of both pools switched on.
  int CopiesOn() {
    // Copies are counted, not markers: each placed marker adds two, its upright and its flat part.
    int on = 0;
    for (s32 kind : {Defend, Scout})
      for (const ZOnScreenDisplay::OrderMarkerPair& pair : PoolOf(kind))
        on += IsOn(pair.vertical) + IsOn(pair.horizontal);
    return on;
  }
  // The world position is read because the copies' own positions are relative to a parent that may
  // itself be moved.
  static ZVec3 WorldPos(u32 ref) {
    ZMat3 mat;
    ZVec3 pos;
    ZGEOM::GeomOf(ref)->GetWorldMatPos(&mat, &pos);
    return pos;
  }

  ZOnScreenDisplay display;
  const ZVec3 up = {0.0f, 1.0f, 0.0f};
};

TEST_F(OrderMarkerTest, PoolsHoldSwitchedOffMovingCopiesOfTheModels) {
  MakePools();
  std::vector<u32> seen;
  for (s32 kind : {Defend, Scout}) {
    for (const ZOnScreenDisplay::OrderMarkerPair& pair : PoolOf(kind)) {
      for (u32 ref : {pair.vertical, pair.horizontal}) {
        auto* copy = dynamic_cast<ZLWPRIVATESTDOBJ*>(ZGEOM::GeomOf(ref));
        ASSERT_NE(copy, nullptr) << "a private object like its model";
        EXPECT_TRUE(copy->GetNode()->Has(ZBaseGeom::Inactive));
        EXPECT_TRUE(copy->GetNode()->Has(ZBaseGeom::Dynamic));
        EXPECT_EQ(copy->GetBillboardMode(), ZLWPRIVATESTDOBJ::BillboardAxis) << "the model's mode is copied";
        // All references are compared across both pools, so a copy shared by two pairs or by two
        // kinds is caught. The total is 2 kinds * 12 pairs * 2 parts = 48.
        for (u32 other : seen) EXPECT_NE(other, ref);
        seen.push_back(ref);
      }
    }
  }
  EXPECT_EQ(seen.size(), 48u);
  EXPECT_EQ(display.GetOrderMarkerPool(1), nullptr);
  EXPECT_EQ(display.GetOrderMarkerPool(4), nullptr);
}

TEST_F(OrderMarkerTest, MarkersPlacedAnswerHandlesOneToTwelveAndRemovedOnesAreInactive) {
  MakePools();
  // Handles begin at 1 because 0 is the answer for a marker that was not placed.
  for (s32 handle = 1; handle <= 12; ++handle)
    ASSERT_EQ(display.PlaceOrderMarker({float(handle), 0.0f, 0.0f}, up, Defend), handle);
  EXPECT_EQ(display.PlaceOrderMarker({}, up, Defend), 0) << "a 13th of a kind is ignored";
  EXPECT_EQ(display.PlaceOrderMarker({}, up, Scout), 1) << "each kind has its own pool";
  // Twelve defend markers and one scout marker are 13 pairs, so 26 copies.
  EXPECT_EQ(CopiesOn(), 26);

  display.RemoveOrderMarker(5, Defend);
  // A handle is the pair's index plus one: handle 5 is element 4.
  const ZOnScreenDisplay::OrderMarkerPair fifth = PoolOf(Defend)[4];
  EXPECT_FALSE(IsOn(fifth.vertical));
  EXPECT_FALSE(IsOn(fifth.horizontal));
  EXPECT_EQ(CopiesOn(), 24);
  // Handles are used again, so a handle kept after its marker was removed can come to name a
  // different marker.
  EXPECT_EQ(display.PlaceOrderMarker({}, up, Defend), 5) << "the first free pair is taken again";
}

TEST_F(OrderMarkerTest, APlacedPairStandsAtThePointWithItsPlateAlongTheDirection) {
  // The models' group is moved: the point is a world point all the same.
  ZGEOM* group = AddGroup("markers");
  group->SetPos({100.0f, 0.0f, -50.0f});
  MakePools(group);
  const ZVec3 point = {10.0f, 20.0f, 30.0f};
  // The direction has length 2 on purpose: the plate's z axis must still come out with length 1.
  const ZVec3 normal = {0.0f, 0.0f, -2.0f};
  ASSERT_EQ(display.PlaceOrderMarker(point, normal, Scout), 1);
  const ZOnScreenDisplay::OrderMarkerPair pair = PoolOf(Scout)[0];
  EXPECT_VEC3_NEAR(WorldPos(pair.vertical), 10.0f, 20.0f, 30.0f, 1e-3f);
  EXPECT_VEC3_NEAR(WorldPos(pair.horizontal), 10.0f, 20.0f, 30.0f, 1e-3f);
  // The node's own matrix can stand for the world's here because the group is moved but not
  // turned.
  const ZMat3& plate = ZGEOM::GeomOf(pair.horizontal)->GetNode()->GetMat();
  EXPECT_VEC3_NEAR(plate.ZAxis(), 0.0f, 0.0f, -1.0f, 1e-5f);
  // Only the right angle between the axes is checked; how the plate is turned about its direction
  // is left open.
  EXPECT_NEAR(Vec3Dot(plate.XAxis(), plate.ZAxis()), 0.0f, 1e-5f);
}

TEST_F(OrderMarkerTest, PlacingTellsTheCopiesToTakeTheirNewPlace) {
  display.MakeOrderMarkerPools(Ref(Add("scoutV")), Ref(Add("scoutH")), 0, 0);
  // Whatever was logged while the pools were made is dropped, so that the list below holds the
  // messages of the placing alone.
  g_seen.clear();
  ASSERT_EQ(display.PlaceOrderMarker({}, up, Scout), 1);
  const std::string reload = ":OnMessage:" + std::to_string(EngineMessageId("ReloadRelativePos")) + ":0";
  EXPECT_EQ(g_seen, (std::vector<std::string>{"scoutV" + reload, "scoutH" + reload}));
  EXPECT_EQ(display.PlaceOrderMarker({}, up, Defend), 0) << "no defend models, no defend markers";
}

// Each row makes two requests, a placing with placeKind and a removal with removeHandle and
// removeKind, and both must be refused.
struct IgnoredMarkerCase {
  const char* name;
  s32 placeKind;
  s32 removeHandle;
  s32 removeKind;
};

class IgnoredMarkerTest : public OrderMarkerTest, public ::testing::WithParamInterface<IgnoredMarkerCase> {};

TEST_P(IgnoredMarkerTest, RequestsOutsideThePoolsChangeNothing) {
  MakePools();
  // One marker of each kind is on beforehand, so that a removal that wrongly went through would
  // lower the count from 4.
  ASSERT_EQ(display.PlaceOrderMarker({}, up, Defend), 1);
  ASSERT_EQ(display.PlaceOrderMarker({}, up, Scout), 1);
  EXPECT_EQ(display.PlaceOrderMarker({}, up, GetParam().placeKind), 0);
  display.RemoveOrderMarker(GetParam().removeHandle, GetParam().removeKind);
  EXPECT_EQ(CopiesOn(), 4);
}

// The rows with a wrong kind use handle 1, which is in use in both pools, so only the kind can be
// the reason for the refusal. The rows with a wrong handle use a valid kind, and their handles lie
// just outside 1 to 12.
INSTANTIATE_TEST_SUITE_P(Markers, IgnoredMarkerTest,
                         ::testing::Values(IgnoredMarkerCase{"KindZero", 0, 1, 0},
                                           IgnoredMarkerCase{"KindOne", 1, 1, 1},
                                           IgnoredMarkerCase{"KindFour", 4, 1, 4},
                                           IgnoredMarkerCase{"NegativeKind", -1, 1, -1},
                                           IgnoredMarkerCase{"HandleZero", 0, 0, Defend},
                                           IgnoredMarkerCase{"HandleThirteen", 0, 13, Scout},
                                           IgnoredMarkerCase{"NegativeHandle", 0, -1, Defend}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrderMarkerTest, BoundCopiesAreDrawnByTheirCameraOnly) {
  MakePools();
  ZCAMERA* a = AddCamera("a");
  ZCAMERA* b = AddCamera("b");
  // After binding, CustomDraw answers true for the bound camera and false for another, for each
  // copy of both pools, whether placed or not.
  display.BindOrderMarkers(a);
  for (s32 kind : {Defend, Scout}) {
    for (const ZOnScreenDisplay::OrderMarkerPair& pair : PoolOf(kind)) {
      for (u32 ref : {pair.vertical, pair.horizontal}) {
        ZGEOM* copy = ZGEOM::GeomOf(ref);
        EXPECT_TRUE(copy->CustomDraw(nullptr, a));
        EXPECT_FALSE(copy->CustomDraw(nullptr, b));
      }
    }
  }
}

TEST_F(OrderMarkerTest, PoolsSaveAndLoadTheirCopies) {
  MakePools();
  const std::vector<u8> bytes = SavedBytes([&](ZSaveGame* writer) { display.SaveOrderMarkers(writer); });
  // Each pool is a count of 4 bytes and twelve pairs of two 4-byte references: 2 * (4 + 96) = 200
  // bytes.
  ASSERT_EQ(bytes.size(), 2u * (4u + 12u * 8u));

  // The second display makes no pools of its own, so what it holds afterwards can only come from
  // the record. The references still resolve because the copies live in the same scene.
  ZOnScreenDisplay loaded;
  ASSERT_TRUE(ReadBack(bytes, [&](ZLoadGame* reader) { return loaded.LoadOrderMarkers(reader); }));
  for (s32 kind : {Defend, Scout}) {
    for (size_t i = 0; i < 12; ++i) {
      EXPECT_EQ(loaded.GetOrderMarkerPool(kind)->at(i).vertical, PoolOf(kind)[i].vertical);
      EXPECT_EQ(loaded.GetOrderMarkerPool(kind)->at(i).horizontal, PoolOf(kind)[i].horizontal);
    }
  }
  EXPECT_EQ(loaded.PlaceOrderMarker({}, up, Defend), 1) << "the loaded pools place markers";
}

TEST_F(OrderMarkerTest, ADamagedPoolRecordFailsTheLoadAndKeepsThePools) {
  MakePools();
  const std::vector<u8> good = SavedBytes([&](ZSaveGame* writer) { display.SaveOrderMarkers(writer); });
  std::vector<u8> tooMany = good;
  // The first byte is the low byte of the first pool's count, so this turns 12 into 13.
  tooMany[0] = 13;
  // Dropping four bytes loses just the last reference of the second pool. The first pool is still
  // whole, so a load that stored it before reading the rest would be noticed if it held the pool
  // compared below.
  const std::vector<u8> cutShort(good.begin(), good.end() - 4);
  for (const std::vector<u8>& bytes : {tooMany, cutShort}) {
    ZOnScreenDisplay loaded;
    // Other models are used, so the references differ from those in the record and kept pools can
    // be told from replaced ones.
    loaded.MakeOrderMarkerPools(0, 0, Ref(AddModel("otherV")), Ref(AddModel("otherH")));
    // The pool is copied: a reference would follow any change made by the load and compare equal
    // to itself.
    const Pool before = *loaded.GetOrderMarkerPool(Defend);
    EXPECT_FALSE(ReadBack(bytes, [&](ZLoadGame* reader) {
      const bool result = loaded.LoadOrderMarkers(reader);
      EXPECT_TRUE(reader->HasFailed());
      return result;
    }));
    EXPECT_EQ(loaded.GetOrderMarkerPool(Defend)->at(0).vertical, before[0].vertical);
  }
}

}  // namespace

namespace {

constexpr float Fov70 = 70.0f * ZCAMERA::DegreesToRadians;

struct CrossHairCase {
  const char* name;
  s32 kind;
  float offsetX, offsetY;
  ZVec3 halfSize;
  float scale;  // the crosshair's expected scale: 1, or how much it grows to fill the screen
};

class CrossHairPositionTest : public CameraTest, public ::testing::WithParamInterface<CrossHairCase> {};

// The crosshair lands on the screen at its offset, at the depth where a unit is a pixel / scale.
TEST_P(CrossHairPositionTest, TheCrossHairAppearsAtItsOffset) {
  const CrossHairCase& c = GetParam();
  ZCAMERA* camera = AddCamera("camera");
  camera->SetupProjection(Fov70, 1.0f, 10000.0f, 640.0f, 480.0f, 1.0f);
  const ZOnScreenDisplay::HudView view = ZOnScreenDisplay::HudViewOf(camera, 640.0f, 480.0f);
  const ZVec3 position = ZOnScreenDisplay::CrossHairPosition(c.kind, view, c.offsetX, c.offsetY, c.halfSize);
  const float focal = 0.5f / std::tan(Fov70 / 2.0f);
  // At a depth of focal * 640, about 457, one unit covers one pixel. A scale of 2 brings the
  // crosshair to half that depth, about 228.5, where it looks twice as large.
  EXPECT_NEAR(position.z, focal * 640.0f / c.scale, 1e-2f);
  ZVec3 screen;
  // Offsets are fractions of the screen measured from its centre, with y growing downwards, and
  // the projection answers in the same terms.
  camera->ProjectToScreen(&screen, position);
  EXPECT_NEAR(screen.x, c.offsetX, 1e-5f);
  EXPECT_NEAR(screen.y, c.offsetY, 1e-5f);
}

// For the binoculars the limits are 480 / 48 = 10 and 640 / 32 = 20, and the smaller one wins.
// Kind 19 has a box of 500 and still keeps scale 1, since it does not fill the screen. A box of
// zero size has nothing to divide by and falls back to 1.
INSTANTIATE_TEST_SUITE_P(
    CrossHairs, CrossHairPositionTest,
    ::testing::Values(CrossHairCase{"Centred", 1, 0.0f, 0.0f, {5.0f, 5.0f, 1.0f}, 1.0f},
                      CrossHairCase{"Offset", 3, 0.1f, -0.05f, {5.0f, 5.0f, 1.0f}, 1.0f},
                      CrossHairCase{"OffsetDown", 19, -0.2f, 0.25f, {500.0f, 500.0f, 1.0f}, 1.0f},
                      // Grows until the box meets the nearer edges: min(480 / 120, 640 / 320) = 2.
                      CrossHairCase{"SniperFillsTheWidth", 16, 0.0f, 0.0f, {320.0f, 120.0f, 1.0f}, 2.0f},
                      CrossHairCase{"BinocularsFillTheHeight", 17, 0.05f, 0.0f, {32.0f, 48.0f, 1.0f}, 10.0f},
                      CrossHairCase{"AFillerWithoutBox", 17, 0.0f, 0.1f, {0.0f, 0.0f, 0.0f}, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrossHairMathsTest, WheelPiecesSitInTheCentreAtTheCrossHairDepth) {
  const ZOnScreenDisplay::HudView view = {640.0f, 480.0f, Fov70, 1.0f};
  const ZVec3 crossHair = ZOnScreenDisplay::CrossHairPosition(1, view, 0.0f, 0.0f, {});
  const ZVec3 single = ZOnScreenDisplay::WheelPiecePosition(view, false);
  // With two players the pieces stand twice as far away, about 914 instead of 457, and so appear
  // half as large.
  const ZVec3 twoPlayers = ZOnScreenDisplay::WheelPiecePosition(view, true);
  EXPECT_VEC3_NEAR(single, 0.0f, 0.0f, crossHair.z, 1e-4f);
  EXPECT_VEC3_NEAR(twoPlayers, 0.0f, 0.0f, 2.0f * crossHair.z, 1e-4f);
}

struct CrossHairShownCase {
  const char* name;
  u32 mode;
  bool wheelOpen;
  bool disabled;
  s32 kind;
  s32 drawn;
};

class CrossHairShownTest : public ::testing::TestWithParam<CrossHairShownCase> {};

TEST_P(CrossHairShownTest, ThePlayViewDrawsTheKindOnlyWhenAllowed) {
  const CrossHairShownCase& c = GetParam();
  EXPECT_EQ(ZOnScreenDisplay::CrossHairToDraw(c.mode, c.wheelOpen, c.disabled, c.kind), c.drawn);
}

constexpr u32 Play = ZOnScreenDisplay::ModeInitial;
// Clearing the lowest mode bit takes the crosshair away. Kinds 1 to 19 can be drawn; 0, 20 and -1
// give 0, as do an open wheel and the disable switch.
INSTANTIATE_TEST_SUITE_P(CrossHairs, CrossHairShownTest,
                         ::testing::Values(CrossHairShownCase{"Shown", Play, false, false, 5, 5},
                                           CrossHairShownCase{"LastKind", Play, false, false, 19, 19},
                                           CrossHairShownCase{"ModeWithoutCrossHair", Play & ~1u, false,
                                                              false, 5, 0},
                                           CrossHairShownCase{"WheelOpen", Play, true, false, 5, 0},
                                           CrossHairShownCase{"Disabled", Play, false, true, 16, 0},
                                           CrossHairShownCase{"KindNone", Play, false, false, 0, 0},
                                           CrossHairShownCase{"KindTooHigh", Play, false, false, 20, 0},
                                           CrossHairShownCase{"KindNegative", Play, false, false, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrossHairMathsTest, WheelSegmentsNameTheirPieces) {
  EXPECT_STREQ(ZOnScreenDisplay::WheelPieceName(0, false), "wiRight_0");
  EXPECT_STREQ(ZOnScreenDisplay::WheelPieceName(2, true), "wiTop_1");
  EXPECT_STREQ(ZOnScreenDisplay::WheelPieceName(5, false), "wiBottomLeft_0");
  EXPECT_STREQ(ZOnScreenDisplay::WheelPieceName(7, true), "wiBottomRight_1");
  EXPECT_STREQ(ZOnScreenDisplay::WheelPieceName(8, true), "wiMiddle_1");
  for (s32 segment : {-1, 9, 10})
    EXPECT_EQ(ZOnScreenDisplay::WheelPieceName(segment, false), nullptr) << segment;
  // Every piece is a geom reference of the template, and each appears once.
  std::vector<std::string> names;
  // Nine segments with two states each give 18 names. The search text includes the type before the
  // name and the semicolon after it, so that a name which is only part of a longer one does not
  // count as found.
  for (s32 segment = 0; segment < ZOnScreenDisplay::WheelSegments; ++segment) {
    for (bool highlighted : {false, true}) {
      const std::string name = ZOnScreenDisplay::WheelPieceName(segment, highlighted);
      EXPECT_NE(std::string(ZOnScreenDisplay::PropertyTemplate).find("ZGEOMREF " + name + ";"),
                std::string::npos)
          << name;
      for (const std::string& other : names) EXPECT_NE(other, name);
      names.push_back(name);
    }
  }
}

}  // namespace
