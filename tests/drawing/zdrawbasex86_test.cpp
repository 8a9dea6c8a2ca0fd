// The processor-side draw bases: collecting an item's lights, the light pass, the skinning matrices,
// and the Direct3D draw base's allocators and handler choice.
#include "engine/drawing/_wintel/zdrawbasex86.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/zdrawx86.h"
#include "engine/drawing/_wintel/zpriminstdrawentryx86.h"
#include "engine/drawing/zdrawentry.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/drawing/drawbasetestsupport.h"

namespace {

// A processor draw base without device objects.
class TestDrawX86 : public ZDrawX86 {
 public:
  // Nothing in these tests needs data on a device, so none is made.
  ZPrimDeviceX86* CreateDeviceData(ZPrimEntry*) override { return nullptr; }
};

// An instance draw entry that counts its relights.
class CountingDrawEntry : public ZPrimInstDrawEntryX86 {
 public:
  void Draw(ZRenderWintel*) override {}
  bool Relight(ZDrawBaseX86*, const ZVertexLight*, int count) override {
    ++relights;
    lightCount = count;
    // Returning true asks the light pass to keep the node marked and call again in its next pass.
    return again;
  }
  int relights = 0;
  // The -1 tells an entry that was never relit from one that was relit with no lights.
  int lightCount = -1;
  bool again = false;
};

class DrawBaseX86Test : public DrawBaseTest {
 protected:
  DrawBaseX86Test() {
    x86 = new TestDrawX86();
    // The window now has another draw base, so the base fixture's pointer is cleared and the tests
    // go through x86 instead. The memory size has to be set before Init.
    window->SetDrawBase(x86, true);
    drawBase = nullptr;
    x86->SetMemorySize(1 << 20);
    x86->Init();
    lists = new FixedLights();
    database->SetListUser(lists);
  }
  ~DrawBaseX86Test() override {
    // The geom list may hold the address of the item member, so it is swept while the item still
    // exists. The collection uses a frame far ahead of the current one, so that the lights just
    // discarded are old enough to go.
    for (ZLightEntry* light : lights) x86->DiscardLight(light);
    x86->GetFrameList(ZDrawBase::LIST_GEOMS).Sweep([](ZDrawEntry*) { return false; }, [](ZDrawEntry*) {});
    x86->CollectGarbage(0, Frame() + 100);
  }

  // A point light node at the position, drawn (with a light entry) unless told otherwise.
  ZBaseGeom* AddLight(const ZVec3& position, bool drawn = true) {
    ZLightRecord data;
    data.kind = LIGHTKIND_POINT;
    data.colour = 0xFFFFFF;
    data.multiplier = 1.0f;
    data.nearRange = 1.0f;
    data.farRange = 100.0f;
    ZBaseGeom* node = Add("lamp")->GetNode();
    node->SetPrimitive(AddLightRecord(data));
    lists->nodes.push_back(node);
    // An undrawn light stays in the light list but has no light entry, which is the case
    // CollectLights has to skip.
    if (!drawn) return node;
    ZLightEntry* entry = x86->AcquireLight(node);
    // The transform is written to the entry and the node is left alone, so the positions the tests
    // expect can only come from the entry.
    entry->mat.SetIdentity();
    entry->pos = position;
    lights.push_back(entry);
    return node;
  }
  // A static item at the origin with a light list.
  void MakeItem() {
    item.node = Add("item")->GetNode();
    item.node->SetLightListHandle(1);
    item.mat.SetIdentity();
    item.flags |= ZDrawEntry::InUse;
  }

  TestDrawX86* x86;
  FixedLights* lists;
  std::vector<ZLightEntry*> lights;
  ZGeomEntry item;
};

// Fourteen lights are listed, and the undrawn first one takes up no slot. A light at (1, 0, 0)
// seen from an item at (0, 0, 10) is at (1, 0, -10), and the twelfth drawn one, at x 12, is the
// last to fit.
TEST_F(DrawBaseX86Test, AnItemCollectsItsFirstTwelveDrawnLightsInItsFrame) {
  MakeItem();
  AddLight({0, 0, 0}, false);  // not drawn: skipped
  for (int i = 0; i < 13; ++i) AddLight({float(i + 1), 0, 0});
  item.pos = {0, 0, 10};
  alignas(16) ZVertexLight out[VERTEXLIGHT_MAX_LIGHTS];
  ASSERT_EQ(x86->CollectLights(out, &item), 12) << "the 13th drawn light is left out";
  EXPECT_EQ(out[0].position, (ZVec3{1, 0, -10}));
  EXPECT_EQ(out[11].position, (ZVec3{12, 0, -10}));
  EXPECT_EQ(out[0].kind, u32(LIGHTKIND_POINT));

  item.node->SetLightListHandle(0);
  EXPECT_EQ(x86->CollectLights(out, &item), 0) << "no light list, no lights";
}

TEST_F(DrawBaseX86Test, TheLightPassRelightsUntilNoInstanceAsksAgain) {
  MakeItem();
  AddLight({0, 5, 0});
  ZPrimInstEntry instance;
  auto* drawEntry = new CountingDrawEntry();
  instance.device = drawEntry;
  ZPrimPair pair = {&instance, 0, 0};
  item.pairs = &pair;
  item.primCount = 1;
  x86->GetFrameList(ZDrawBase::LIST_GEOMS).Add(&item);
  // The pass only relights items whose node carries this flag; setting it stands in for a change
  // of light.
  item.node->ModifyFlags(ZDrawBaseX86::LightChangedFlag, 0);

  drawEntry->again = true;
  // Three passes follow. The first relights and keeps the flag because again is true, the second
  // relights and clears it, and the third finds no flag, so the count stays at 2.
  x86->UpdateLight();
  EXPECT_EQ(drawEntry->relights, 1);
  EXPECT_EQ(drawEntry->lightCount, 1);
  EXPECT_TRUE(item.node->Has(ZDrawBaseX86::LightChangedFlag)) << "asked to be called again";
  drawEntry->again = false;
  x86->UpdateLight();
  EXPECT_FALSE(item.node->Has(ZDrawBaseX86::LightChangedFlag));
  x86->UpdateLight();
  EXPECT_EQ(drawEntry->relights, 2) << "nothing changed since";
  x86->ReleaseInstanceData(&instance);
  EXPECT_EQ(instance.device, nullptr);
}

TEST(SkinMatrixTest, TheBindPositionLandsOnTheBonesWorldPosition) {
  ZMatPos world, bind;
  // A quarter turn about y: the x axis becomes -z.
  world.mat.XAxis() = {0, 0, -1};
  world.mat.YAxis() = {0, 1, 0};
  world.mat.ZAxis() = {1, 0, 0};
  world.pos = {10, 20, 30};
  bind.mat.SetIdentity();
  bind.pos = {1, 2, 3};
  // The result is three rows of four floats, each row a turn followed by an offset. The turn takes
  // (1, 2, 3) to (3, 2, -1), so the offsets are 10 - 3 = 7, 20 - 2 = 18 and 30 + 1 = 31, which
  // puts the bind position on (10, 20, 30).
  float out[12];
  ZDrawX86::SkinMatrix(out, world, bind);
  auto skin = [&out](const ZVec3& p) {
    ZVec3 moved;
    for (int row = 0; row < 3; ++row)
      moved[row] = out[row * 4] * p.x + out[row * 4 + 1] * p.y + out[row * 4 + 2] * p.z + out[row * 4 + 3];
    return moved;
  };
  EXPECT_EQ(skin(bind.pos), world.pos);
  // A point one unit along the bone's x axis follows the bone's x axis into the world.
  EXPECT_EQ(skin(bind.pos + ZVec3{1, 0, 0}), world.pos + world.mat.XAxis());
  EXPECT_EQ(skin(bind.pos + ZVec3{0, 0, 1}), world.pos + world.mat.ZAxis());
}

// Three bones, each below the one before, the root off the origin and every bone turned: relative
// to their parents in the bind records, as the primitive keeps them.
struct TurnedChain {
  TurnedChain() {
    const ZVec3 axes[3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    const ZVec3 offsets[3] = {{30, 90, -12}, {0, 25, 4}, {6, 18, 0}};
    for (int i = 0; i < 3; ++i) {
      Mat3FromAxisAngle(bind[size_t(i)].mat, axes[i], 0.4f + 0.3f * float(i));
      bind[size_t(i)].pos = offsets[i];
      u8* record = records.data() + size_t(i) * ZSkeletonData::BoneRecordBytes;
      const s32 parent = i - 1;
      // The parent index is copied as bytes because the record is a plain byte block. The root
      // gets -1, the others the bone before them.
      memcpy(record + ZSkeletonData::ParentAt, &parent, sizeof parent);
    }
    // The skeleton points into the two vectors of this struct, so the chain must outlive every use
    // of it and must not be copied: a copy's skeleton would still point into the first one.
    skeleton.boneCount = 3;
    skeleton.bindBones = bind.data();
    skeleton.boneRecords = records.data();
  }
  std::vector<ZMatPos> bind = std::vector<ZMatPos>(3);
  std::vector<u8> records = std::vector<u8>(3 * ZSkeletonData::BoneRecordBytes, 0);
  ZSkeletonData skeleton;
};

TEST(SkinMatrixTest, ATurnedChainAtItsDefaultPoseSkinsWithIdentities) {
  TurnedChain chain;
  // The default pose: the bind records composed down the chain, which the skin entry's bones hold.
  std::vector<u8> block(ZSkinEntry::BlockBytes(3, false), 0);
  auto* skin = reinterpret_cast<ZSkinEntry*>(block.data());
  chain.skeleton.BindToModel(3, skin->GetBoneMatrices());
  // The parent turns about y, which leaves heights alone, so bone 1 ends up at y 90 + 25 = 115,
  // where its own record says only 25.
  const ZVec3 spine = chain.bind[0].mat.LocalToParent(chain.bind[1].pos) + chain.bind[0].pos;
  EXPECT_EQ(skin->GetBoneMatrices()[1].pos, spine) << "composed with the parent, not the record alone";
  ZGeomEntry entry;
  entry.skin = skin;
  entry.boneCount = 3;
  ZDrawX86::BuildSkinMatrices(&entry, chain.skeleton);
  const float* out = reinterpret_cast<const float*>(skin->GetBoneMatrices2(3));
  // Each bone takes 12 floats, and column 3 is the offset. At the default pose the bone's
  // transform cancels its bind transform, leaving ones on the diagonal and zeros elsewhere.
  for (int bone = 0; bone < 3; ++bone) {
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 4; ++col)
        EXPECT_NEAR(out[bone * 12 + row * 4 + col], row == col ? 1.0f : 0.0f, 1e-4f) << bone << row << col;
    }
  }
}

// The Direct3D draw base ---------------------------------------------------------------------------

TEST_F(DrawBaseTest, TheDirect3DDrawBaseMakesItsAllocatorsOncePerInitialisation) {
  auto* d3d = new ZDrawD3D();
  window->SetDrawBase(d3d, true);
  drawBase = nullptr;
  // Release has to cope with a draw base that was never initialised, and there are no allocators
  // at this point.
  d3d->Release();  // not initialised: nothing
  EXPECT_EQ(d3d->GetStripVertexAllocator(), nullptr);
  d3d->SetMemorySize(1 << 20);
  d3d->Init();
  ZRangeAllocator* strips = d3d->GetStripVertexAllocator();
  ASSERT_NE(strips, nullptr);
  EXPECT_EQ(strips->GetSize(), ZDrawD3D::StripVertexCapacity);
  EXPECT_EQ(d3d->GetStripIndexAllocator()->GetSize(), ZDrawD3D::StripIndexCapacity);
  EXPECT_EQ(d3d->GetSkinVertexAllocator()->GetSize(), ZDrawD3D::SkinVertexCapacity);
  // Making new allocators here would lose track of the ranges already handed out, so the pointer
  // has to stay the same.
  d3d->Init();
  EXPECT_EQ(d3d->GetStripVertexAllocator(), strips) << "a second Init makes nothing";
  d3d->Release();
  EXPECT_EQ(d3d->GetStripVertexAllocator(), nullptr);
}

TEST(DrawD3DTest, EachPrimitiveTypeGetsItsHandlerKind) {
  // Type 1 is listed twice because its handler depends on vertex shaders. Types 5 and 6 give
  // HANDLER_COUNT, which stands for no handler.
  const struct {
    u32 type;
    bool vertexShaders;
    ZDrawD3D::HandlerKind kind;
  } cases[] = {{0, true, ZDrawD3D::HANDLER_MESH},     {1, true, ZDrawD3D::HANDLER_SKIN_VS},
               {1, false, ZDrawD3D::HANDLER_SKIN_SW}, {2, false, ZDrawD3D::HANDLER_SPRITE},
               {3, false, ZDrawD3D::HANDLER_LINE},    {4, true, ZDrawD3D::HANDLER_LINE},
               {5, true, ZDrawD3D::HANDLER_COUNT},    {6, true, ZDrawD3D::HANDLER_COUNT}};
  for (const auto& c : cases)
    EXPECT_EQ(ZDrawD3D::HandlerKindOf(c.type, c.vertexShaders), c.kind) << "type " << c.type;
}

}  // namespace

TEST_F(DrawBaseX86Test, SkinnedItemsTakeTheirLightingEveryFrame) {
  MakeItem();
  ZSkinEntry skin{};
  // A value of -1 marks a light record that has not been filled yet; the update replaces it with
  // 0.
  skin.light[ZSkinEntry::LightFreshAt] = -1.0f;
  item.skin = &skin;
  ZDrawPtrList<ZDrawEntry>& skinned = x86->GetFrameList(ZDrawBase::LIST_SKINNED);
  ASSERT_TRUE(skinned.Add(&item));
  x86->UpdateSkinnedItems();
  EXPECT_EQ(skin.light[ZSkinEntry::LightFreshAt], 0.0f) << "the light record was filled";
  EXPECT_EQ(skin.light[17], 1.0f) << "a fresh record takes the group direction (0, 1, 0) at once";
  // The fixture's destructor sweeps only the geom list, so this test has to take the item off the
  // skinned list itself, before the local skin goes out of scope.
  skinned.Sweep([](ZDrawEntry*) { return false; }, [](ZDrawEntry*) {});
}
