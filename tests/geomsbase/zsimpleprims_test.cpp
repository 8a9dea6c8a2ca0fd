// The small classes levels place directly: box volumes, the box standard object, the picture object
// and the camera-facing sprite.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/drawing/zviewbase.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/geomsbase/z2dobj.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zpicobj.h"
#include "engine/geomsbase/zstdobjbox.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

// Wraps the values that fill writes in a finished block and has the geom read its properties from
// it. The group closes the section, so it has to come after the values. The writer's buffer is
// released by hand, and only once ReadProperties has returned, because the block was made from it.
template <class Fill>
void ReadBlock(ZGEOM* geom, Fill fill) {
  DBLKWriter writer(nullptr, 0);
  fill(writer);
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  geom->ReadProperties(&block);
  EngineFree(writer.GetBlock());
}

ZMat3 Identity() {
  ZMat3 m;
  m.SetIdentity();
  return m;
}

using PrimitiveTest = GeomTest;

// Records the primitives a geom draws.
class PrimitiveView : public ZViewBase {
 public:
  // Nothing is rendered. Each call is kept with its arguments, so a test can check the number of
  // draws as well as the matrix passed.
  void DrawPrimitive(u32 primitive, const ZMat3& mat, const ZVec3& pos) override {
    drawn.push_back({primitive, mat, pos});
  }
  struct Drawn {
    u32 primitive;
    ZMat3 mat;
    ZVec3 pos;
  };
  std::vector<Drawn> drawn;
};

TEST_F(PrimitiveTest, BoxPrimitiveContainsAndOverlaps) {
  auto* box = static_cast<ZBoxPrimitive*>(Add("volume", "ZBoxPrimitive"));
  EXPECT_EQ(box->GetNode()->GetPrimitive(), 0u);
  ReadBlock(box, [](DBLKWriter& w) {
    // The middle value goes in as an integer and the half size still comes out as {10, 20, 30}:
    // the reader takes either number type.
    w.WriteFloat(10.0f);
    w.WriteLong(20);
    w.WriteFloat(30.0f);
  });
  EXPECT_EQ(box->HalfSize(), (ZVec3{10, 20, 30}));
  EXPECT_TRUE(box->GetNode()->Has(ZBaseGeom::Moved));
  ASSERT_TRUE(box->GetBounds());
  EXPECT_EQ(box->GetNode()->GetBoundSize(), (ZVec3{10, 20, 30}));
  // The margin is taken off each half size, so a negative one grows the box, and a point on a face
  // counts as inside. With -10 the x reach is 10 + 10 = 20, which holds 15; with 6 it is 10 - 6 =
  // 4, which leaves 5 out; in z, 30 + 10 = 40 misses 40.5.
  struct Case {
    ZVec3 point;
    float margin;
    bool inside;
  } cases[] = {{{10, 0, 0}, 0, true},   {{10.01f, 0, 0}, 0, false}, {{15, 0, 0}, -10, true},
               {{0, -20, 30}, 0, true}, {{5, 0, 0}, 6, false},      {{0, 0, -40.5f}, -10, false}};
  for (const Case& c : cases)
    EXPECT_EQ(box->ContainsPoint(c.point, c.margin), c.inside) << c.point.x << " " << c.margin;
  ZMat3 turned = Identity();
  // Turned 45 degrees about y, the second box points a corner along x. Its reach there is 5 *
  // 0.7071 + 5 * 0.7071 = 7.07, so from 16 it comes in to 8.93, within the first box's 10.
  // Unturned it stops at 11.
  turned.r[0] = {0.70710677f, 0, 0.70710677f};
  turned.r[2] = {0.70710677f, 0, -0.70710677f};
  EXPECT_TRUE(box->OverlapsBox(Identity(), {15, 0, 0}, {5, 5, 5})) << "touching";
  EXPECT_FALSE(box->OverlapsBox(Identity(), {16, 0, 0}, {5, 5, 5}));
  EXPECT_TRUE(box->OverlapsBox(turned, {16, 0, 0}, {5, 5, 5})) << "turned, its corner reaches in";

  auto* copy = static_cast<ZBoxPrimitive*>(Add("copy", "ZBoxPrimitive"));
  copy->CopyFrom(box);
  EXPECT_EQ(copy->HalfSize(), box->HalfSize());
}

TEST_F(PrimitiveTest, StdObjBoxUsesItsNodesBox) {
  auto* box = static_cast<ZStdObjBox*>(Add("crate", "ZStdObjBox"));
  // The half size checked below is the one set on the node here, not a value from the property
  // block.
  box->GetNode()->SetBoundSize({4, 5, 6});
  ReadBlock(box, [](DBLKWriter& w) { w.WriteLong(255); });
  box->PreInit();
  EXPECT_EQ(box->HalfSize(), (ZVec3{4, 5, 6}));
  EXPECT_TRUE(box->ContainsPoint({4, -5, 6}, 0));
  EXPECT_FALSE(box->ContainsPoint({4, -5, 6.5f}, 0));
  // Touching counts as overlap: from 8 the other box reaches down to 8 - 2 = 6, this one's face,
  // while from 9 it stops at 7.
  EXPECT_TRUE(box->OverlapsBox(Identity(), {0, 0, 8}, {1, 1, 2}));
  EXPECT_FALSE(box->OverlapsBox(Identity(), {0, 0, 9}, {1, 1, 2}));
}

TEST_F(PrimitiveTest, SpriteFlagAndFacing) {
  // An entry of exactly 1 fixes the sprite; 2 and -1 are nonzero too and leave it unfixed.
  struct Case {
    s32 entry;
    bool fixed;
  } cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
  for (const Case& c : cases) {
    auto* sprite = static_cast<Z2DOBJ*>(Add("sprite", "Z2DOBJ"));
    ReadBlock(sprite, [&](DBLKWriter& w) { w.WriteLong(c.entry); });
    EXPECT_EQ(sprite->IsFixed(), c.fixed) << c.entry;
  }
  auto* sprite = static_cast<Z2DOBJ*>(Add("facing", "Z2DOBJ"));
  // A draw matrix leaning forward: the facing matrix looks along z with an upright side axis.
  ZMat3 mat = Identity();
  mat.r[1] = {0.0f, 0.8f, 0.6f};
  // The side row must be square to the leaning up row and of unit length. The cross product of z
  // with {0, 0.8, 0.6} is only 0.8 long, so it takes a normalising step to get there.
  ZMat3 facing = sprite->FacingMatrix(mat);
  EXPECT_EQ(facing.r[0], (ZVec3{0, 0, 1}));
  EXPECT_NEAR(facing.r[2].Length(), 1.0f, 1e-6f);
  EXPECT_NEAR(Vec3Dot(facing.r[2], mat.r[1]), 0.0f, 1e-6f);
  EXPECT_NEAR(Vec3Dot(facing.r[1], facing.r[0]), 0.0f, 1e-6f);
  EXPECT_NEAR(facing.r[1].y, 1.0f, 1e-6f);
  // Along the axis it keeps the identity.
  mat.r[1] = {0.0f, 0.1f, 0.995f};
  // With the up row almost along z, that cross product shrinks to about 0.1 and gives no
  // dependable side axis, so the identity's first row is expected here instead of z.
  EXPECT_EQ(sprite->FacingMatrix(mat).r[0], Identity().r[0]);

  // The view matrix follows the camera's facing and keeps the node's up.
  ZMat3 camera = Identity();
  camera.r[0] = {1, 0, 0};
  camera.r[2] = {0, 0, -1};
  ZMat3 node = Identity();
  ZMat3 view = sprite->ViewMatrix(camera, node);
  EXPECT_EQ(view.r[0], camera.r[0]);
  // The side row is rebuilt and not copied: the camera's own is {0, 0, -1}, while x cross y gives
  // {0, 0, 1}.
  EXPECT_EQ(view.r[2], Vec3Cross(camera.r[0], node.r[1]));
  EXPECT_EQ(view.r[1], (ZVec3{0, 1, 0}));
  EXPECT_EQ(sprite->ViewMatrix(node, node).r[2], node.r[2])
      << "looking along its own axis keeps the camera's";
}

TEST_F(PrimitiveTest, SpriteCopiesItsFlagOnlyFromSprites) {
  auto* fixed = static_cast<Z2DOBJ*>(Add("fixed", "Z2DOBJ"));
  ReadBlock(fixed, [](DBLKWriter& w) { w.WriteLong(1); });
  auto* copy = static_cast<Z2DOBJ*>(Add("copy", "Z2DOBJ"));
  copy->CopyFrom(Add("plain", "ZSTDOBJ"));
  EXPECT_FALSE(copy->IsFixed());
  copy->CopyFrom(fixed);
  EXPECT_TRUE(copy->IsFixed());
}

TEST_F(PrimitiveTest, PictureSampling) {
  auto* picture = static_cast<ZPICOBJ*>(Add("fog", "ZPICOBJ"));
  picture->GetNode()->SetBoundSize({50, 50, 50});
  EXPECT_EQ(picture->SampleAtWorldPoint({0, 0, 0}, 0), 0u) << "no pixel source in this class";
  EXPECT_EQ(picture->SampleBilinear(0, 0.5f, 0.5f, false), 0u) << "no pictures";

  auto pixels = [](std::vector<u32> colours) {
    std::vector<u8> bytes;
    for (u32 c : colours)
      for (int s = 0; s < 32; s += 8) bytes.push_back(u8(c >> s));
    return bytes;
  };
  picture->AddLevel(1, 1, ZPICOBJ::PICTURE_32, pixels({0}));  // entry 0, not a level
  // Sampling levels count from the second entry added, so this 2 x 2 picture is level 0 and the 1
  // x 4 one after it is level 1.
  picture->AddLevel(2, 2, ZPICOBJ::PICTURE_32, pixels({0x00000000, 0xFF0000FF, 0x0000FF00, 0xFFFFFFFF}));
  picture->AddLevel(1, 4, ZPICOBJ::PICTURE_32, pixels({1, 2, 3, 4}));
  // Coordinates scale by the picture size: u = 0.25 of width 2 is x = 0.5, halfway between texels
  // 0 and 1. Each channel blends alone and is cut to a whole number, so 0 and 0xFF give 127.5,
  // stored as 0x7F. With v = 0.25 the two rows blend as well, and red goes from 0x00 and 0x7F to
  // 0x3F. Coordinates off the picture give 0.
  struct Case {
    int level;
    float u, v;
    u32 colour;
  } cases[] = {
      {0, 0.0f, 0.0f, 0x00000000}, {0, 0.25f, 0.0f, 0x7F00007F}, {0, 0.25f, 0.25f, 0x7F3F7F7F},
      {0, 1.0f, 0.5f, 0},          {0, 0.5f, -1.0f, 0},          {1, 0.0f, 0.0f, 0},  // too narrow
      {5, 0.1f, 0.1f, 0},                                                             // missing level
  };
  for (const Case& c : cases)
    EXPECT_EQ(picture->SampleBilinear(c.level, c.u, c.v, false), c.colour)
        << c.level << " " << c.u << " " << c.v;
  EXPECT_EQ(picture->LerpColour(0x10203040, 0x30405060, 0.5f), 0x20304050u);
}

TEST_F(PrimitiveTest, PicturePaletteTexels) {
  auto* picture = static_cast<ZPICOBJ*>(Add("pal", "ZPICOBJ"));
  const u8 bytes8[] = {1, 2, 3, 4, 5, 6};
  u32 out[4];
  // Fetches the 2 x 2 block with its corner at x = 1, y = 0, at 3 bytes a row: 2, 3 from the first
  // row, then 5, 6 from the second. The results are palette indices, not colours.
  picture->FetchTexels(1, 0, bytes8, 3, out, ZPICOBJ::PICTURE_8);
  EXPECT_EQ(std::vector<u32>(out, out + 4), (std::vector<u32>{2, 3, 5, 6}));
  const u8 bytes4[] = {0x12, 0x34, 0x56, 0x78};
  // Two texels share a byte, the high half first. From x = 1 the pair straddles two bytes: 2 is
  // the low half of 0x12 and 3 the high half of 0x34.
  picture->FetchTexels(1, 0, bytes4, 2, out, ZPICOBJ::PICTURE_4);
  EXPECT_EQ(std::vector<u32>(out, out + 4), (std::vector<u32>{2, 3, 6, 7}));
  picture->AddLevel(1, 1, ZPICOBJ::PICTURE_32, std::vector<u8>(4));
  picture->AddLevel(2, 2, ZPICOBJ::PICTURE_8, {1, 2, 3, 4});
  // A palette picture samples as 0. The same call is made twice so that the log check below can
  // tell one message from two.
  EXPECT_EQ(picture->SampleBilinear(0, 0.2f, 0.2f, false), 0u);
  EXPECT_EQ(picture->SampleBilinear(0, 0.2f, 0.2f, false), 0u);
  const std::string& text = log.text();
  size_t first = text.find("palette pictures");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("palette pictures", first + 1), std::string::npos) << "logged once";
}

}  // namespace

namespace {

TEST_F(PrimitiveTest, PictureDrawsItsRowsScaledByTheScaleInReverseOrder) {
  auto* picture = static_cast<ZPICOBJ*>(Add("screen", "ZPICOBJ"));
  PrimitiveView view;
  ZMat3 mat;
  mat.r[0] = {1, 2, 3};
  mat.r[1] = {4, 5, 6};
  mat.r[2] = {7, 8, 9};
  picture->Draw(&view, nullptr, mat, {10, 20, 30});
  EXPECT_TRUE(view.drawn.empty()) << "no primitive, nothing drawn";

  picture->GetNode()->SetPrimitive(40);
  // Three different factors show which one lands on which row: 4 on the first, 3 on the second and
  // 2 on the third, so {4, 5, 6} becomes {12, 15, 18}. The position is passed on unscaled.
  picture->SetScale({2, 3, 4});
  picture->Draw(&view, nullptr, mat, {10, 20, 30});
  ASSERT_EQ(view.drawn.size(), 1u);
  EXPECT_EQ(view.drawn[0].primitive, 40u);
  // The engine's rows run z, y, x: the first row takes the third component.
  EXPECT_EQ(view.drawn[0].mat.r[0], (ZVec3{4, 8, 12}));
  EXPECT_EQ(view.drawn[0].mat.r[1], (ZVec3{12, 15, 18}));
  EXPECT_EQ(view.drawn[0].mat.r[2], (ZVec3{14, 16, 18}));
  EXPECT_EQ(view.drawn[0].pos, (ZVec3{10, 20, 30}));
}

}  // namespace
