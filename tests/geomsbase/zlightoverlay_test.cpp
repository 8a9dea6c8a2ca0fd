// The light overlay: its fade off the view axis, the occlusion by scenery, the flares it adds for a
// camera, its properties and the records it keeps for the drawing core.
#include "engine/geomsbase/zlightoverlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zcollisionbox.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

// Segment queries answered by a rule of the test; every query is recorded.
class SegmentCollision : public ZCollisionBase {
 public:
  // Keeps the segment's end rather than its delta, so a test can compare it directly with the
  // light's position or a ring point.
  struct Query {
    ZVec3 end;
    u32 classMask;
    s32 surface;
    bool testStatic, testMoving;
  };
  // The query is recorded before the rule is asked, so the index passed to the blocker is the
  // query's place in the list: 0 for the first one after a clear. Without a rule, or when the rule
  // returns null, nothing is hit and the hit record stays untouched.
  bool CollideSegment(ZCollisionBoxHit* hit, int, const ZVec3& start, const ZVec3& delta, u32 classMask,
                      s32 surface, bool testStatic, bool testMoving) override {
    queries.push_back({start + delta, classMask, surface, testStatic, testMoving});
    ZBaseGeom* node = blocker ? blocker(int(queries.size()) - 1) : nullptr;
    if (!node) return false;
    hit->node = node;
    hit->t = 0.5f;
    return true;
  }
  // Returns the node that blocks the given query, or null to let the segment through.
  std::function<ZBaseGeom*(int query)> blocker;
  std::vector<Query> queries;
};

// A draw context that records the instances added.
class RecordingContext : public ZViewDrawContext {
 public:
  ZViewPrimInst* AddPrimInst(u32 primitive, const void* source, const ZMat3&, const ZVec3& pos, u8 drawOrder,
                             bool extra) override {
    // Only the source pointer is kept, so a test that looks at the record behind it sees its state
    // after the whole draw, not at the moment of this call. The null result means the overlay has
    // to manage without an instance.
    added.push_back({primitive, source, pos, drawOrder, extra});
    return nullptr;
  }
  struct Added {
    u32 primitive;
    const void* source;
    ZVec3 pos;
    u8 drawOrder;
    bool extra;
  };
  std::vector<Added> added;
};

class FlareTest : public GeomTest {
 protected:
  // The renderer and the collision object already exist here, since their member initialisers run
  // before this body. The collision object is set before the renderer is installed, so the system
  // never sees a renderer without it.
  FlareTest() {
    renderer->SetCollisionObject(collision);
    system->InstallRenderer(renderer);
    camera = static_cast<ZCAMERA*>(Add("eye", "ZCAMERA"));
    wall = Add("wall");
  }
  ~FlareTest() override {
    // Uninstalled before it is deleted, so that the system is not left holding a dangling pointer
    // while the base fixture is torn down.
    system->InstallRenderer(nullptr);
    delete renderer;
  }
  // The identity matrix leaves the position as the only thing that varies between overlays. Each
  // one is named "sun", so a test that adds two has two geoms of the same name.
  ZLightOverlay* AddOverlay(ZVec3 at) {
    auto* overlay = static_cast<ZLightOverlay*>(Add("sun", "ZLightOverlay"));
    ZMat3 mat;
    mat.SetIdentity();
    overlay->GetNode()->SetMatPosQuiet(mat, at);
    return overlay;
  }
  // The alpha is the top byte of the colour: 0xC8FFFFFF gives 0xC8, which is 200.
  static u8 Alpha(u32 colour) { return u8(colour >> 24); }

  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  SegmentCollision* collision = new SegmentCollision();
  ZCAMERA* camera;
  ZGEOM* wall;
};

struct FadeCase {
  float x;  // off the axis at depth 1000, where the half screen plus the radius is 600
  u8 alpha;
};

TEST_F(FlareTest, TheFadeFollowsTheDistanceFromTheViewAxis) {
  ZLightOverlay* overlay = AddOverlay({0, 0, 1000});
  // Full alpha lasts to half of the 600 limit and then falls linearly to zero: at 450 it is (600 -
  // 450) / 300 * 255 = 127.5, cut to 127, and at 540 it is 0.2 * 255 = 51. Past the limit it stays
  // 0 instead of wrapping round in the u8.
  const FadeCase cases[] = {{0, 255}, {299, 255}, {450, 127}, {540, 51}, {600, 0}, {601, 0}};
  for (const FadeCase& c : cases)
    EXPECT_EQ(overlay->DistanceFade(camera, {c.x, 0, 1000}), c.alpha) << "x = " << c.x;
  EXPECT_EQ(overlay->DistanceFade(camera, {0, -450, 1000}), 127) << "the distance, not the axis";
}

TEST_F(FlareTest, HiddenRingPointsLowerTheAlphaAndAHiddenLightHidesItAll) {
  ZLightOverlay* overlay = AddOverlay({0, 0, 1000});
  // Three of the eight ring segments (queries 2, 4 and 7; query 0 goes to the light) are blocked.
  collision->blocker = [&](int query) {
    return query == 2 || query == 4 || query == 7 ? wall->GetNode() : nullptr;
  };
  // Five of the eight ring segments are free, so the alpha is 255 * 5 / 8 = 159.375, cut to 159.
  EXPECT_EQ(Alpha(overlay->OcclusionColour(camera, {0, 0, 1000}, 255)), 159);
  ASSERT_EQ(collision->queries.size(), 9u);
  EXPECT_EQ(collision->queries[0].end, (ZVec3{0, 0, 1000}));
  // The segment to the light itself leaves static scenery out and uses surface 2, while the ring
  // segments include it and use surface 1.
  EXPECT_FALSE(collision->queries[0].testStatic);
  EXPECT_EQ(collision->queries[0].surface, 2);
  EXPECT_EQ(collision->queries[1].end, (ZVec3{0, 10, 1000})) << "the ring lies at a tenth of the radius";
  EXPECT_TRUE(collision->queries[1].testStatic);
  EXPECT_EQ(collision->queries[1].surface, 1);

  // Clearing the record also restarts the numbering that the blocker sees, so query 0 is again the
  // segment to the light.
  collision->queries.clear();
  collision->blocker = [&](int query) { return query == 0 ? overlay->GetNode() : nullptr; };
  EXPECT_EQ(overlay->OcclusionColour(camera, {0, 0, 1000}, 200), 0xC8FFFFFFu) << "its own node hides nothing";

  collision->queries.clear();
  collision->blocker = [&](int query) { return query == 0 ? wall->GetNode() : nullptr; };
  // A foreign node on the first segment brings the alpha to 0 although the ring is free; the
  // colour part stays white.
  EXPECT_EQ(overlay->OcclusionColour(camera, {0, 0, 1000}, 200), 0x00FFFFFFu);

  // With no check lines the incoming alpha passes through unchanged (77 is 0x4D) and not even the
  // segment to the light is tested.
  overlay->SetNrCheckLines(0);
  collision->queries.clear();
  EXPECT_EQ(overlay->OcclusionColour(camera, {0, 0, 1000}, 77), 0x4DFFFFFFu);
  EXPECT_TRUE(collision->queries.empty());
}

TEST_F(FlareTest, DrawingAddsTheFlaresAlongTheLineToTheScreenCentre) {
  ZLightOverlay* overlay = AddOverlay({0, 0, 1000});
  // Each flare is a picture, a depth along the line and a size. Only 0 and 3 have both a picture
  // and a size, so exactly two instances are expected below; 4 and 5 are zeroed to keep default
  // flares out of the count.
  overlay->SetFlare(0, {0x100, 0.0f, 2.0f});
  overlay->SetFlare(1, {0, 0.5f, 1.0f});      // no picture: skipped
  overlay->SetFlare(2, {0x300, 0.5f, 0.0f});  // no size: no source, never drawn
  overlay->SetFlare(3, {0x400, 1.0f, 1.0f});
  overlay->SetFlare(4, {0, 0.0f, 0.0f});
  overlay->SetFlare(5, {0, 0.0f, 0.0f});
  // Must follow the SetFlare calls, because the sizes decide which flares get a source.
  overlay->MakeFlareSources();
  EXPECT_EQ(overlay->GetFlareSource(2), nullptr);
  ASSERT_NE(overlay->GetFlareSource(0), nullptr);
  EXPECT_EQ(overlay->GetFlareSource(0)->tag, 1u);
  EXPECT_EQ(overlay->GetFlareSource(0)->record->words[5], 0xFFFFFFFFu);

  RecordingContext context;
  EXPECT_FALSE(overlay->CustomDraw(&context, camera));
  EXPECT_EQ(camera->GetFlareAlpha(), 255);
  ASSERT_EQ(context.added.size(), 2u);
  EXPECT_EQ(context.added[0].primitive, 0x100u);
  EXPECT_EQ(context.added[0].source, overlay->GetFlareSource(0));
  EXPECT_EQ(context.added[0].drawOrder, 1);
  EXPECT_FALSE(context.added[0].extra);
  EXPECT_EQ(context.added[1].primitive, 0x400u);
  // The light is in the screen centre: every flare lies on the axis at depth 6.
  EXPECT_EQ(context.added[0].pos, (ZVec3{0, 0, 6}));
  const u32* words = overlay->GetFlareSource(0)->record->words;
  // Words 3 and 5 of the record hold the size, as float bits, and the colour. The bits are copied
  // out because reading a u32 through a float pointer would break the aliasing rules.
  float size = 0.0f;
  memcpy(&size, &words[3], sizeof size);
  EXPECT_FLOAT_EQ(size, 12.0f) << "the size at depth 6";
  EXPECT_EQ(words[5], 0xFFFFFFFFu);
}

TEST_F(FlareTest, NearbyLightsAndLightsOffTheScreenDrawNoFlares) {
  ZLightOverlay* overlay = AddOverlay({0, 0, 5.5f});
  overlay->MakeFlareSources();
  RecordingContext context;
  // 99 is a marker value: if it survives the draw, the overlay returned before it reported an
  // alpha to the camera.
  camera->SetFlareAlpha(99);
  EXPECT_FALSE(overlay->CustomDraw(&context, camera));
  EXPECT_TRUE(context.added.empty());
  EXPECT_EQ(camera->GetFlareAlpha(), 99) << "too near: the camera is not told";

  // At depth 1000 the fade ends 600 off the axis, so 5000 gives alpha 0. Unlike the near case,
  // this zero is reported to the camera.
  overlay->GetNode()->SetPosMoved({5000, 0, 1000});
  EXPECT_FALSE(overlay->CustomDraw(&context, camera));
  EXPECT_TRUE(context.added.empty());
  EXPECT_EQ(camera->GetFlareAlpha(), 0);
}

TEST_F(FlareTest, PropertiesTakeThePackedFlareWordsAndResetsRenewTheRecords) {
  ZLightOverlay* overlay = AddOverlay({0, 0, 1000});
  Properties block;
  block.WriteLong(4);
  block.WriteFloat(50.0f);
  block.WriteFloat(0.25f);
  block.WriteFloat(0.75f);
  // Word 0 is the feedback value, followed by six triples of picture, depth and size in words 1 to
  // 18; words 19 and 20 stay zero. Flare 2, for example, starts at word 7.
  s32 words[21] = {0x700};
  for (int i = 0; i < 6; ++i) {
    // Flare 5 gets no size, which is why it has no source after PreInit further down.
    float depth = 0.1f * float(i), size = i == 5 ? 0.0f : 3.0f;
    words[1 + 3 * i] = 0x800 + i;
    memcpy(&words[2 + 3 * i], &depth, 4);
    memcpy(&words[3 + 3 * i], &size, 4);
  }
  for (s32 word : words) block.WriteLong(word);
  block.WriteGroup();
  // The last 20 LONGs continue the array the first one begins (entries of 5 bytes after the header).
  u8* bytes = static_cast<u8*>(block.GetBlock());
  // Entries 0 to 3 are the count and the three floats, and entry 4 is the first packed word, so k
  // = 1 marks entry 5 at byte 4 + 5 * 5 = 29. The marks must be in place before the block is read.
  for (int k = 1; k < 21; ++k) bytes[4 + 5 * (4 + k)] |= DBLK_ARRAY;
  DBLK read = block.Read();
  overlay->ReadProperties(&read);
  // Reaching the end mark shows that the reader consumed the whole array and left nothing for a
  // later reader to misinterpret.
  EXPECT_EQ(read.GetType(), DBLK_END);
  EXPECT_EQ(overlay->GetNrCheckLines(), 4);
  EXPECT_FLOAT_EQ(overlay->GetRadius(), 50.0f);
  EXPECT_FLOAT_EQ(overlay->GetHotSpot(), 0.25f);
  EXPECT_FLOAT_EQ(overlay->GetFallOff(), 0.75f);
  EXPECT_EQ(overlay->GetFeedBack(), 0x700u);
  EXPECT_EQ(overlay->GetFlare(2).primitive, 0x802u);
  EXPECT_FLOAT_EQ(overlay->GetFlare(2).depth, 0.2f);
  EXPECT_FLOAT_EQ(overlay->GetFlare(2).size, 3.0f);

  ASSERT_TRUE(overlay->GetBounds());
  EXPECT_EQ(overlay->GetNode()->GetBoundSize(), (ZVec3{50, 50, 50}));
  EXPECT_FLOAT_EQ(overlay->GetNode()->GetExtent(), 50.0f);

  // Each reset and load makes the records anew; the old ones go (the leak check would see them).
  overlay->PreInit();
  overlay->PreInit();
  EXPECT_EQ(overlay->GetFlareSource(5), nullptr);
  auto* loaded = AddOverlay({0, 0, 0});
  // Gives the target records of its own, so that the load has to replace existing ones and not
  // just fill an empty overlay.
  loaded->PreInit();
  ASSERT_TRUE(SaveAndLoad(overlay, loaded));
  EXPECT_NE(loaded->GetFlareSource(0), nullptr);
}

TEST_F(FlareTest, CopyingAnOverlayIsFatalAndCopiesTheFlaresWhenTheHookReturns) {
  ZLightOverlay* source = AddOverlay({0, 0, 0});
  source->SetFadeValues(30.0f, 0.1f, 0.9f);
  source->SetNrCheckLines(3);
  source->SetFlare(4, {0x44, 0.5f, 2.0f});
  ZLightOverlay* copy = AddOverlay({0, 0, 0});
  // The counting hook lets the fatal call return, so the copy goes on and its result can be
  // examined.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  copy->CopyFrom(source);
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_FLOAT_EQ(copy->GetRadius(), 30.0f);
  EXPECT_FLOAT_EQ(copy->GetFallOff(), 0.9f);
  EXPECT_EQ(copy->GetFlare(4).primitive, 0x44u);
  // The number of check lines is not copied: the source has 3, but the copy keeps the 8 that a new
  // overlay starts with.
  EXPECT_EQ(copy->GetNrCheckLines(), 8);
}

}  // namespace
