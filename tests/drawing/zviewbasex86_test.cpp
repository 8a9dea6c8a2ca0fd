// The processor-side view: the walk over the sorted entries, and each camera's viewport, fog and
// clear.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/camera/zcamera.h"
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/_wintel/zviewx86.h"
#include "engine/drawing/zrenderdraw.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

// A view whose walk writes what it does into a log.
class WalkView : public ZViewX86 {
 public:
  using ZViewBaseX86::WalkEntries;
  using ZViewX86::ZViewX86;
  // The log takes the camera's ordinal, so a test can see at which entry the walk changes camera.
  // The overrides below write text in place of drawing, which lets the view run with a null
  // window.
  void StampFrame(ZViewCamera* camera) override { log += "stamp" + std::to_string(camera->ordinal) + " "; }
  void BeginState(u32 state) override { log += "begin" + std::to_string(state) + " "; }
  void EndState(u32 state) override { log += "end" + std::to_string(state) + " "; }
  void SetTexture(ZTextureEntry* texture, u32) override { log += "tex" + std::to_string(texture->id) + " "; }
  void DrawEntry(ZViewPrimInst* item, u32) override { log += "draw" + std::to_string(item->drawOrder) + " "; }
  std::string log;
};

// One drawn item with its camera and texture.
struct Item {
  // Links the records the walk follows: from the instance over its geom to the camera, and over
  // its shared entry and primitive to the texture in slot 0. The pointers lead into the same Item,
  // so a copied or moved Item would still point at the old one.
  Item(u8 number, u8 cameraOrdinal, u16 textureId) {
    camera.ordinal = cameraOrdinal;
    geom.camera = &camera;
    inst.geom = &geom;
    inst.shared = &shared;
    inst.drawOrder = number;
    shared.prim = &prim;
    prim.textures[0] = &textureRecord;
    textureRecord.texture = &texture;
    texture.id = textureId;
  }
  ZViewCamera camera;
  ZViewGeom geom;
  ZViewPrimInst inst;
  ZPrimInstEntry shared;
  ZPrimEntry prim;
  ZTextureDrawEntry textureRecord;
  ZTextureEntry texture;
};

// Packs a key with the camera group from bit 27, the texture from bit 4 and the kind in the low
// four bits. Key(1, 7, 0) is 0x08000070 and Key(2, 7, 1) is 0x10000071. Draw order and material
// class stay 0.
u32 Key(u32 group, u32 texture, u32 kind) { return (group << 27) | (texture << 4) | kind; }

struct WalkTest : ::testing::Test {
  // The entries of the items with their keys.
  void Add(Item* item, u32 key) { entries.push_back({key, &item->inst}); }
  // Hands over the whole table on each call. The view keeps its own position in it, so a second
  // Walk goes on where the first one ended. True means that the walk met a stop entry, false that
  // it reached the end.
  bool Walk() { return view.WalkEntries(entries.data(), u32(entries.size())); }

  WalkView view{nullptr, nullptr, 0, 0};
  std::vector<ZViewSortTable::Entry> entries;
};

// Kind 9 marks the stop entry. The first pass draws entries 0 to 2 and sets only what changes
// between neighbours: the second entry has the key of the first and adds just a draw, the third
// changes the texture alone.
TEST_F(WalkTest, AStopEntryEndsThePassAndTheNextPassGoesOnBehindIt) {
  Item a(0, 1, 7), b(2, 1, 8), stop(3, 1, 0), c(4, 2, 7);
  Add(&a, Key(1, 7, 0));
  Add(&a, Key(1, 7, 0));  // the same key: drawn without any set-up
  Add(&b, Key(1, 8, 0));
  Add(&stop, Key(1, 0, 9));
  Add(&c, Key(2, 7, 1));
  EXPECT_TRUE(Walk());
  EXPECT_EQ(view.log, "stamp1 begin0 tex7 draw0 draw0 tex8 draw2 end0 ");
  EXPECT_EQ(view.GetEntryPosition(), 4u) << "just behind the stop entry";
  view.log.clear();
  EXPECT_FALSE(Walk());
  // The texture is set again although the first pass also used 7: a new pass takes over no state
  // from the one before, and the state it begins follows the new kind, 1.
  EXPECT_EQ(view.log, "stamp2 begin1 tex7 draw4 end1 ");
  view.log.clear();
  EXPECT_FALSE(Walk());
  EXPECT_EQ(view.log, "") << "nothing is left";
}

// With the stop entry in front there is no open state to end, so not even an "end" may be logged.
// The position must still move to 1, or the next pass would meet the same stop entry again.
TEST_F(WalkTest, AStopEntryFirstDrawsNothingAndStepsOverIt) {
  Item stop(0, 1, 0), a(1, 1, 7);
  Add(&stop, Key(1, 0, 9));
  Add(&a, Key(1, 7, 0));
  EXPECT_TRUE(Walk());
  EXPECT_EQ(view.log, "");
  EXPECT_EQ(view.GetEntryPosition(), 1u);
}

// Group 15 is the hidden one. Its entry is put first, against the key order, because the first
// entry is where the walk sets up its camera, state and texture. The log shows that this set-up
// comes from the first entry that is drawn.
TEST_F(WalkTest, EntriesOfTheHiddenCameraGroupAreNotDrawnEvenWhereTheyOpenTheWalk) {
  Item hidden(0, 1, 7), shown(1, 1, 7);
  Add(&hidden, Key(15, 7, 1));
  Add(&shown, Key(1, 7, 0));
  EXPECT_FALSE(Walk());
  EXPECT_EQ(view.log, "stamp1 begin0 tex7 draw1 end0 ");
}

// Cameras ------------------------------------------------------------------------------------------

// A window that records the viewports, clears and fog the view sets.
class CameraWindow : public ZRenderDraw {
 public:
  void DrawCursor(int) override {}
  void SetViewport(float x, float y, float width, float height) override {
    log += "viewport(" + Text(x) + "," + Text(y) + "," + Text(width) + "," + Text(height) + ") ";
  }
  void Clear(u32 flags, u32 colour) override {
    log += "clear" + std::to_string(flags) + ":" + std::to_string(colour) + " ";
  }
  void SetFog(float start, float end, u32 colour) override {
    // Fog is kept in fields and not in the log, so the expected viewport and clear texts need not
    // mention it.
    fog = {start, end};
    fogColour = colour;
  }
  // Cuts the fraction off. The expected texts therefore compare whole pixels, and the rectangles
  // in the cases are chosen to give whole numbers, such as 300 * 0.25 = 75.
  static std::string Text(float value) { return std::to_string(int(value)); }
  std::string log;
  std::vector<float> fog;
  u32 fogColour = 0;
};

// The camera is reached from the record through the shared entry, as PrepareCamera and StampFrame
// get only the record. The window of 400 by 300 turns the fractions of a view rectangle into the
// pixels the tests expect.
struct CameraTest : GeomTest {
  CameraTest() {
    window = std::make_unique<CameraWindow>();
    window->SetSize(400, 300);
    view = std::make_unique<ZViewX86>(window.get(), nullptr, 0, 0);
    camera = Camera("Cam");
    shared.camera = camera;
    record.shared = &shared;
  }
  ZCAMERA* Camera(const char* name) { return static_cast<ZCAMERA*>(Add(name, "ZCAMERA")); }

  std::unique_ptr<CameraWindow> window;
  // Holds a plain pointer to the window. Members are destroyed in reverse order, so the view must
  // stay declared behind the window to go first.
  std::unique_ptr<ZViewX86> view;
  ZCAMERA* camera;
  ZCameraEntry shared;
  ZViewCamera record;
};

// Start and end are fractions of the far distance: 0.5 of 1000 gives 500 and 0.75 gives 750. An
// end of 0 stands for the far distance itself.
TEST_F(CameraTest, FogEndsAtTheFarDistanceWhenTheCameraGivesNoEnd) {
  camera->SetFar(1000.0f);
  camera->SetFog(0.5f, 0.0f);
  camera->SetBackColor(1);  // the packed 1 is black
  view->PrepareCamera(&record);
  EXPECT_EQ(window->fog, (std::vector<float>{500.0f, 1000.0f}));
  EXPECT_EQ(window->fogColour, 0u);
  camera->SetFog(0.5f, 0.75f);
  view->PrepareCamera(&record);
  EXPECT_EQ(window->fog, (std::vector<float>{500.0f, 750.0f}));
}

// Worked in pixels: x = -200 is raised to 0, y = 150 stays, the width of 800 is cut to 400 and the
// height of 150 fits. As the whole log is compared, the test also shows that PrepareCamera clears
// nothing.
TEST_F(CameraTest, TheViewportIsTheClampedRectangleOfTheView) {
  camera->SetViewRect(-0.5f, 0.5f, 2.0f, 0.5f);
  view->PrepareCamera(&record);
  EXPECT_EQ(window->log, "viewport(0,150,400,150) ");
}

// The rectangle is in fractions of the window. The expected text holds only what follows the
// camera's own viewport, which the test puts in front itself.
struct ClearCase {
  s32 mode;
  u32 background;
  ZViewRect rect;
  const char* expected;
};

class ClearModeTest : public CameraTest, public ::testing::WithParamInterface<ClearCase> {};

// Nothing between the two StampFrame calls begins a new frame, so the second one may set the
// viewport again but must leave out the clear and the letterbox strips.
TEST_P(ClearModeTest, TheCameraIsClearedOncePerFrameByItsMode) {
  const ClearCase& c = GetParam();
  camera->SetLetterboxMode(c.mode);
  camera->SetBackColor(c.background);
  camera->SetViewRect(c.rect.x, c.rect.y, c.rect.w, c.rect.h);
  view->StampFrame(&record);
  const std::string prepared = "viewport(" + CameraWindow::Text(400 * c.rect.x) + "," +
                               CameraWindow::Text(300 * c.rect.y) + "," + CameraWindow::Text(400 * c.rect.w) +
                               "," + CameraWindow::Text(300 * c.rect.h) + ") ";
  EXPECT_EQ(window->log, prepared + c.expected);
  window->log.clear();
  view->StampFrame(&record);
  EXPECT_EQ(window->log, prepared) << "cleared once in a frame";
}

// The colour 0x123456 is 1193046 in the log. In mode 4 the strips above and below the picture are
// cleared to 0 first; for y = 0.25 and height 0.5 they are 75 high and start at 0 and 225. The
// picture's viewport comes last, so it is the one left set for drawing. With background 0 one
// clear of the full window replaces the three.
INSTANTIATE_TEST_SUITE_P(
    Modes, ClearModeTest,
    ::testing::Values(
        ClearCase{0, 0x123456, {0, 0, 1, 1}, "clear3:1193046 "},
        ClearCase{5, 0x123456, {0, 0, 1, 1}, "clear2:0 "}, ClearCase{7, 0x123456, {0, 0, 1, 1}, "clear3:0 "},
        // A letterbox of full height: two empty strips, then the picture.
        ClearCase{4,
                  0x123456,
                  {0, 0, 1, 1},
                  "viewport(0,0,400,0) clear3:0 viewport(0,300,400,0) clear3:0 "
                  "viewport(0,0,400,300) clear3:1193046 "},
        ClearCase{4,
                  0x123456,
                  {0, 0.25f, 1, 0.5f},
                  "viewport(0,0,400,75) clear3:0 viewport(0,225,400,75) clear3:0 "
                  "viewport(0,75,400,150) clear3:1193046 "},
        ClearCase{4, 0, {0, 0.25f, 1, 0.5f}, "viewport(0,0,400,300) clear3:0 viewport(0,75,400,150) "}));

// A camera that draws only sprites (a menu's window system) has no entry in the walk: it is set up
// and cleared by its mode before its sprites are drawn, once a frame; a sprite of no camera clears
// nothing.
TEST_F(CameraTest, ACameraOfSpritesAloneIsClearedBeforeTheyAreDrawn) {
  camera->SetBackColor(0x123456);
  const ZSpriteQuad quad{};
  ZMat3 identity;
  identity.SetIdentity();
  // A sprite without a camera must pass through StampSpriteCameras without being followed as one,
  // hence the empty log.
  view->GetSpriteQueue().Add(0, 0, 0, &quad, 1, identity, {}, nullptr);
  view->StampSpriteCameras();
  EXPECT_EQ(window->log, "");
  view->GetSpriteQueue().Add(0, 0, 0, &quad, 1, identity, {}, &record);
  // Two sprites share one camera, yet the log below has one viewport and one clear. The queue is
  // not emptied by stamping either: the later call finds the camera again.
  view->GetSpriteQueue().Add(1, 0, 0, &quad, 1, identity, {}, &record);
  view->StampSpriteCameras();
  EXPECT_EQ(window->log, "viewport(0,0,400,300) clear3:1193046 ");
  window->log.clear();
  view->StampSpriteCameras();
  EXPECT_EQ(window->log, "viewport(0,0,400,300) ") << "cleared once in a frame";
}

TEST_F(CameraTest, ACameraThatAsksForNoClearIsNotCleared) {
  camera->SetCameraFlags(ZViewBaseX86::NoClearFlag, ZViewBaseX86::NoClearFlag);
  view->StampFrame(&record);
  // Looks only for the clear, since the viewport is still allowed to be set for such a camera.
  EXPECT_EQ(window->log.find("clear"), std::string::npos);
}

}  // namespace
