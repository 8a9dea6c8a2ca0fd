// The on-screen display as a scene object: published per player, its widgets made from its texture
// table and laid out for one player or split screen, drawn on the recording view by mode and
// camera, and saved with its widgets made anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwcameraclass.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/zspritesystem.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zconsole.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/common/savedrecord.h"
#include "tests/lwbackground/osdtestsupport.h"

namespace {

// Texture entry i of the table has the sprite handle TextureBase + i.
constexpr s32 TextureBase = 100;
// Twenty of these steps make one second; the tests that count frames rely on it.
constexpr float Frame = 0.05f;

// A name that is not in the template has index -1 and gives 99, a handle outside the table. A
// misspelt name therefore finds no draws, and a check that expects none would pass without testing
// anything.
s32 Handle(const char* texture) { return TextureBase + ZOnScreenDisplay::TextureIndex(texture); }

// The geoms a display's properties name: the 18 crosshairs and the 18 wheel pieces in property
// order (0: none).
struct DisplayRefs {
  // The round brackets matter: with braces the vector would hold the two values 18 and 0 instead
  // of 18 zeros. MakeDisplay writes as many references as it finds here, so the length must stay
  // 18 for the later properties to keep their places.
  std::vector<u32> crossHairs = std::vector<u32>(18, 0u);
  std::vector<u32> wheelPieces = std::vector<u32>(18, 0u);
  // With 0 the text widgets have no text objects and draw nothing, which the tests that count
  // draws depend on.
  u32 widgetParent = 0;  // the group the text widgets' objects go below
};

// A view callback's context that keeps the geoms a display adds to the view and where.
class GeomRecordingContext : public ZViewDrawContext {
 public:
  // The matrix and position are kept by value, so they can be read after the display's call has
  // returned. The node is only pointed to and stays the scene's.
  struct Added {
    ZBaseGeom* node;
    ZMat3 mat;
    ZVec3 position;
    u8 drawOrder;
  };
  explicit GeomRecordingContext(ZViewBase* view) : m_view(view) {}
  ZViewBase* GetView() override { return m_view; }
  void AddGeom(ZBaseGeom* node, const ZMat3& mat, const ZVec3& position, u8 drawOrder) override {
    added.push_back({node, mat, position, drawOrder});
  }
  std::vector<Added> added;

 private:
  ZViewBase* m_view;
};

class DisplaySceneTest : public OSDTest {
 protected:
  // The two sizes are passed on so that a test with many scene objects can ask for a larger scene.
  explicit DisplaySceneTest(u32 nodes = NodeCount, u32 objectBytes = ObjectBytes)
      : OSDTest(nodes, objectBytes) {
    camera = static_cast<ZCAMERA*>(Add("PlayerCamera", "ZCAMERA"));
    // The camera keeps its own field of view and gets the 640 x 480 screen that the expected
    // positions are computed for.
    camera->SetupProjection(camera->GetFov(), 1.0f, 1000.0f, 640.0f, 480.0f, 1.0f);
    view->SetCamera(camera);
  }
  // The profile store outlives the test, so the split screen setting is put back. Otherwise the
  // next display made would get the layout for several players.
  ~DisplaySceneTest() override { CProfileStore::PutLong("Multiplayer", 0); }

  // A display of the player with every texture 128 x 32, initialised as the scene load does.
  ZOnScreenDisplay* MakeDisplay(s32 player = 1, const char* name = "Hud", const DisplayRefs& refs = {}) {
    auto* display = static_cast<ZOnScreenDisplay*>(Add(name, "ZOnScreenDisplay"));
    // ReadProperties takes the values by position. The writes below must keep the template's
    // order, as one left out or added would shift everything after it.
    DBLKWriter properties(nullptr, 0);
    for (s32 id : textureIds) properties.WriteLong(id);
    for (u32 ref : refs.crossHairs) properties.WriteGeomRef(ref);
    properties.WriteLong(player);
    for (int i = 0; i < 2; ++i) properties.WriteGeomRef(0);  // help font, chMoveFriend
    for (u32 ref : refs.wheelPieces) properties.WriteGeomRef(ref);
    properties.WriteGeomRef(0);  // font
    properties.WriteGeomRef(refs.widgetParent);
    for (int i = 0; i < 4; ++i) properties.WriteGeomRef(0);  // the order markers' models
    // The table has three numbers per texture, its handle, width and height, in the order of the
    // template's textures.
    std::vector<s32> table;
    for (int i = 0; i < ZOnScreenDisplay::TextureCount; ++i)
      table.insert(table.end(), {TextureBase + i, 128, 32});
    properties.WriteLongArray(table.data(), int(table.size()));
    properties.WriteGroup();
    DBLK block(properties.GetBlock());
    display->ReadProperties(&block);
    // The writer's block is freed only after the display has read its properties out of it.
    EngineFree(properties.GetBlock());
    // The widgets are made here, so the properties, and any profile setting the layout depends on,
    // must be in place before.
    display->Initialise();
    return display;
  }
  // One frame: the update, then the pass for the camera.
  void DrawFrame(ZOnScreenDisplay* display, ZCAMERA* drawing, float step = Frame) {
    // The update comes first because it advances the blinks and fades that the pass then draws.
    // The record is emptied in between, so that it holds the draws of this pass alone.
    display->Update(step);
    view->draws.clear();
    display->DrawPass(view.get(), drawing);
  }
  // The recorded sprite draws of a texture.
  std::vector<const OSDSpriteDraw*> DrawsOf(const char* texture) const {
    // The pointers lead into the view's own list and are no longer valid once the next frame
    // clears it. Use them before drawing again.
    std::vector<const OSDSpriteDraw*> found;
    for (const OSDSpriteDraw& draw : view->draws)
      if (draw.texture == u32(Handle(texture))) found.push_back(&draw);
    return found;
  }
  static int Width(const ZOSDIcon* icon) { return icon->GetInstance(0).displayWidth; }

  ZCAMERA* camera = nullptr;
  // The scene texture each texture entry names (0: none).
  std::vector<s32> textureIds = std::vector<s32>(ZOnScreenDisplay::TextureCount, 0);
};

// Publication --------------------------------------------------------------------------------------

struct PublishCase {
  s32 player;
  const char* name;
};

class DisplayPublishTest : public DisplaySceneTest, public ::testing::WithParamInterface<PublishCase> {};

TEST_P(DisplayPublishTest, PublishesItselfUnderItsPlayersName) {
  ZOnScreenDisplay* display = MakeDisplay(GetParam().player);
  // The reference is stored in the scene's variables as a signed long, so it is cast back before
  // the comparison.
  s32 ref = 0;
  database->GetSceneCom()->GetLongValue(GetParam().name, &ref);
  EXPECT_EQ(u32(ref), Ref(display));
}

// The first player's name carries no number. Player numbers outside 1 to 4, here 0 and 7, fall
// back to that name.
INSTANTIATE_TEST_SUITE_P(Players, DisplayPublishTest,
                         ::testing::Values(PublishCase{1, "ObjectDrawOSD"}, PublishCase{2, "ObjectDrawOSD2"},
                                           PublishCase{3, "ObjectDrawOSD3"}, PublishCase{4, "ObjectDrawOSD4"},
                                           PublishCase{0, "ObjectDrawOSD"}, PublishCase{7, "ObjectDrawOSD"}));

TEST_F(DisplaySceneTest, WithoutAHeroTheDisplayIsAttachedToTheWindowsFirstCamera) {
  ASSERT_EQ(FirstRenderWindow(), window.get());
  // The camera has to belong to the window before the display is made, because the display looks
  // for it while it is initialised.
  window->AddRootGeom(camera, 1.0f);
  ZOnScreenDisplay* display = MakeDisplay();
  EXPECT_TRUE(display->IsKindOf(ZOnScreenDisplay::TypeId));
  ASSERT_NE(display->GetWidgets(), nullptr);
  ASSERT_EQ(camera->GetAttachedCount(), 1);
  EXPECT_EQ(camera->GetAttachedNode(0), display->GetNode());
  // The camera's views hand the attached display their context: it draws and asks for no draw of
  // its own node.
  EXPECT_FALSE(display->CustomDraw(view->GetDrawContext(), camera));
  // The draws come from the CustomDraw call alone: no DrawPass was made in this test.
  EXPECT_FALSE(view->draws.empty());
}

// The crosshair and the wheel pieces --------------------------------------------------------------

class DisplayGeomsTest : public DisplaySceneTest {
 protected:
  // The vectors follow the order of the properties, not the kind or segment numbers, so a test
  // must index them by property place.
  DisplayGeomsTest() {
    for (int i = 0; i < 18; ++i) {
      refs.crossHairs[size_t(i)] = Ref(Add(("CrossHair" + std::to_string(i)).c_str(), "ZSTDOBJ"));
      refs.wheelPieces[size_t(i)] = Ref(Add(("Piece" + std::to_string(i)).c_str(), "ZSTDOBJ"));
    }
  }
  // Runs one frame through the view callback and returns the nodes added to the view, in order.
  // The full entries stay in the member last, where the caller can look at their positions until
  // the next call.
  std::vector<ZBaseGeom*> AddedNodes(ZOnScreenDisplay* display) {
    GeomRecordingContext context(view.get());
    display->Update(Frame);
    view->draws.clear();
    // CustomDraw is used instead of DrawPass because crosshair and wheel pieces are geoms: they
    // need the callback's context to be added to.
    display->CustomDraw(&context, camera);
    std::vector<ZBaseGeom*> nodes;
    for (const GeomRecordingContext::Added& added : context.added) {
      nodes.push_back(added.node);
      EXPECT_EQ(added.drawOrder, ZOnScreenDisplay::HudDrawOrder);
    }
    last = context.added;
    return nodes;
  }
  // Each segment has two neighbouring entries, the plain piece at 2 * pair and the highlighted one
  // at 2 * pair + 1. Pair 8 is thus 16 and 17.
  ZBaseGeom* PieceNode(int propertyIndex) {
    return ZGEOM::GeomOf(refs.wheelPieces[size_t(propertyIndex)])->GetNode();
  }

  DisplayRefs refs;
  std::vector<GeomRecordingContext::Added> last;
};

// The camera's frame places it, wherever the display itself stands: a camera that moves and turns
// (a follow camera) carries the crosshair along.
TEST_F(DisplayGeomsTest, TheShownCrossHairGoesInFrontOfTheCameraAtItsOffset) {
  ZOnScreenDisplay* display = MakeDisplay(1, "Hud", refs);
  // Turned a quarter about the upright: it looks along +x from (100, 50, -300).
  const ZMat3 turned = {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  const ZVec3 cameraAt = {100.0f, 50.0f, -300.0f};
  camera->SetRootTM(turned, cameraAt);
  display->SetCrossHairMode(1);
  display->SetCrossHairOffset(0.1f, -0.05f);
  ZGEOM* crossHair = display->GetCrossHairGeom(1);
  ASSERT_NE(crossHair, nullptr);
  EXPECT_EQ(AddedNodes(display), std::vector<ZBaseGeom*>{crossHair->GetNode()});
  // The view's size is given again here and must match the one the fixture set up, or the expected
  // depth would differ from the one drawn.
  const ZOnScreenDisplay::HudView hud = ZOnScreenDisplay::HudViewOf(camera, 640.0f, 480.0f);
  const ZVec3 local =
      ZOnScreenDisplay::CrossHairPosition(1, hud, 0.1f, -0.05f, crossHair->GetNode()->GetBoundSize());
  // A depth of 0 would put the crosshair in the camera's own plane, and the comparison below would
  // mean little.
  ASSERT_GT(local.z, 0.0f);
  const ZVec3 expected = cameraAt + turned.LocalToParent(local);
  EXPECT_NEAR(last[0].position.x, expected.x, 1e-3f);
  EXPECT_NEAR(last[0].position.y, expected.y, 1e-3f);
  EXPECT_NEAR(last[0].position.z, expected.z, 1e-3f);
  EXPECT_GT(last[0].position.x, cameraAt.x) << "ahead of the camera";
  EXPECT_EQ(last[0].mat, turned) << "turned as the camera is";
  display->SetCrossHairMode(0);
  EXPECT_TRUE(AddedNodes(display).empty()) << "kind 0 shows no crosshair";
}

TEST_F(DisplayGeomsTest, AnOpenWheelDrawsItsNinePiecesWithTheSegmentHighlightedAndNoCrossHair) {
  ZOnScreenDisplay* display = MakeDisplay(1, "Hud", refs);
  // A crosshair is chosen first, so that its absence from the nine nodes is the work of the open
  // wheel.
  display->SetCrossHairMode(1);
  display->SetWheelOpen(1);
  const std::vector<ZBaseGeom*> nodes = AddedNodes(display);
  ASSERT_EQ(nodes.size(), 9u);
  // The centre (property pair 8) is highlighted at first; the top (pair 0) is not.
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), PieceNode(17)), nodes.end());
  EXPECT_EQ(std::find(nodes.begin(), nodes.end(), PieceNode(16)), nodes.end());
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), PieceNode(0)), nodes.end());
  // The camera has not been moved sideways and the pieces sit in the centre of its view, so x
  // stays at 0.
  for (const GeomRecordingContext::Added& added : last) EXPECT_NEAR(added.position.x, 0.0f, 1e-3f);
  // Drawn from the scene's own pass (no view callback), nothing is added and nothing breaks.
  display->DrawPass(view.get(), camera);
}

// Layout -------------------------------------------------------------------------------------------

TEST_F(DisplaySceneTest, HealthBarIsValueTimes119PlusOnePixelsAndYellowAtHalf) {
  ZOnScreenDisplay* display = MakeDisplay();
  const ZOSDIcon* bar = display->GetWidgets()->healthBar.get();
  // A full bar is 1 * 119 + 1 = 120 pixels. At one half the sum is 60.5 and is cut to 60. An empty
  // bar is a case of its own: the formula would leave one pixel, but the width must be 0.
  display->SetHealthBar(1.0f);
  EXPECT_EQ(Width(bar), 120);
  display->SetHealthBar(0.5f);
  EXPECT_EQ(Width(bar), 60);
  EXPECT_EQ(bar->GetQuad(0).colour, 0xFFFFFF00u);
  display->SetHealthBar(0.0f);
  EXPECT_EQ(Width(bar), 0);
}

TEST_F(DisplaySceneTest, LowHealthHidesTheDrawnBarATenthOfASecondInEveryThree) {
  ZOnScreenDisplay* display = MakeDisplay();
  display->SetHealthBar(0.25f);
  std::string pattern;
  // A step of 1/64 s is exact in binary, so the times add up without rounding. Each period of 0.3
  // s hides the bar for 0.1 s, or 6.4 frames, which makes about 32 hidden frames in five periods;
  // the tolerance of 5 allows one frame per period.
  for (int i = 0; i < 96; ++i) {  // 1.5 s, five periods
    DrawFrame(display, camera, 1.0f / 64.0f);
    // The charisma bar shares the texture and is always drawn.
    pattern += DrawsOf("hlthInd").size() == 2 ? '+' : '-';
  }
  int hiddenRuns = 0;
  // A hidden run is counted where it begins after a shown frame, so one at the very start would
  // not count. The blink therefore has to start with the bar shown.
  for (size_t i = 1; i < pattern.size(); ++i) hiddenRuns += pattern[i] == '-' && pattern[i - 1] == '+';
  EXPECT_EQ(hiddenRuns, 5) << pattern;
  EXPECT_NEAR(std::count(pattern.begin(), pattern.end(), '-'), 32, 5) << pattern;
  // At 0.3 the bar no longer blinks. The 32 frames last half a second, longer than a whole period,
  // so a blink could not slip through.
  display->SetHealthBar(0.3f);
  for (int i = 0; i < 32; ++i) {
    DrawFrame(display, camera, 1.0f / 64.0f);
    ASSERT_EQ(DrawsOf("hlthInd").size(), 2u) << "health and charisma bars, frame " << i;
  }
}

TEST_F(DisplaySceneTest, TwelveSquadIconsFillTheCharismaBarAndAThirteenthIsIgnored) {
  ZOnScreenDisplay* display = MakeDisplay();
  const ZOnScreenDisplay::Widgets* w = display->GetWidgets();
  display->SetCharismaBar(50);
  EXPECT_EQ(Width(w->charismaBar.get()), 60);
  // The kinds repeat 0 to 4. The thirteenth icon has kind 12 % 5 = 2, so it is the count of
  // visible icons that would give it away, not the two textures looked at below.
  for (int i = 0; i < 13; ++i) display->AddSquadBarIcon(i % 5);
  EXPECT_EQ(Width(w->charismaBar.get()), 120);
  int shown = 0;
  for (const auto& icon : w->squadIcons) shown += icon->IsVisible();
  EXPECT_EQ(shown, 12);
  DrawFrame(display, camera);
  EXPECT_EQ(DrawsOf("csAttack").size(), 3u) << "icons 0, 5 and 10";
  EXPECT_EQ(DrawsOf("csWounded").size(), 2u) << "icons 4 and 9; the thirteenth is not shown";
  display->ResetSquadBar();
  // The width returns to that of the value 50, so the squad icons add to the drawn bar without
  // changing the value that was set.
  EXPECT_EQ(Width(w->charismaBar.get()), 60);
}

TEST_F(DisplaySceneTest, SplitScreenHasANarrowHealthBarAndNoNoticeBox) {
  // The setting must be stored before the display is made, because the layout is chosen as the
  // widgets are created.
  CProfileStore::PutLong("Multiplayer", 1);
  ZOnScreenDisplay* display = MakeDisplay();
  const ZOnScreenDisplay::Widgets* w = display->GetWidgets();
  ASSERT_TRUE(display->IsMultiplayer());
  display->SetHealthBar(1.0f);
  EXPECT_EQ(Width(w->healthBar.get()), 56);
  // Widgets that the split screen layout lacks are null, so code that uses them has to check
  // first.
  EXPECT_EQ(w->noticeBox, nullptr);
  EXPECT_EQ(w->charismaBar, nullptr);
  // There is no notice box to take the text; the call must pass over that and leave the frame
  // drawable.
  display->ShowNotice("Enemy spotted", 0xFFFFFFFFu);
  DrawFrame(display, camera);
  EXPECT_TRUE(DrawsOf("imgBorders").size() >= 2u) << "the item and health frames";
  display->SetItemText("12 / 30");
  // The item frame grows from 32 to 44 pixels to make room for the text line, and shrinks again
  // when the text is emptied.
  EXPECT_EQ(w->itemFrame->GetHeight(), 44);
  display->SetItemText("");
  EXPECT_EQ(w->itemFrame->GetHeight(), 32);
  display->ShowMultiplayerTimer("1:30");
  EXPECT_TRUE(w->timerFrame->IsVisible());
  EXPECT_TRUE(w->timerText->IsVisible());
  // The clock's text, placed from the right edge by its left end, begins inside its frame and leaves
  // the frame's width but the inset for "00:00".
  const s32 frameLeft = ZOnScreenDisplay::TimerFrameRight + ZOnScreenDisplay::TimerFrameWidth;
  // Offsets from the right edge grow towards the left. The frame's left side is its right offset
  // plus its width, and a smaller text offset lies inside it.
  EXPECT_LT(w->timerText->GetXOffset(), frameLeft);
  EXPECT_GE(w->timerText->GetXOffset() - ZOnScreenDisplay::TimerFrameRight, 40);
}

struct OverlayCase {
  s32 slot;
  bool shown;
};

class DisplayOverlayTest : public DisplaySceneTest, public ::testing::WithParamInterface<OverlayCase> {};

// Text mode belongs to the window camera: in split screen it shows the player's blood overlays there
// and nothing in the player's own camera.
TEST_P(DisplayOverlayTest, TextModeShowsTheBloodOverlaysOfAPlayerSlotOnlyInTheWindowCamera) {
  CProfileStore::PutLong("Multiplayer", 1);
  // The slot is read while the display is made, so it can be put back directly afterwards. The
  // fixture resets only the split screen setting, and a slot left behind would reach later tests.
  CProfileStore::PutLong("MP_Player0Slot", GetParam().slot);
  ZOnScreenDisplay* display = MakeDisplay();
  CProfileStore::PutLong("MP_Player0Slot", 0);
  auto* windowCamera = static_cast<ZCAMERA*>(Add("WindowCamera", "ZCAMERA"));
  display->SetWindowCamera(windowCamera);
  display->SetMode(ZOnScreenDisplay::ModeText);
  // With a full flash the overlays would show if they were allowed, so an empty frame is down to
  // the camera or the slot.
  display->SetFadeValue(1.0f);
  DrawFrame(display, camera);
  EXPECT_TRUE(view->draws.empty());
  DrawFrame(display, windowCamera);
  const auto overlays = DrawsOf("imgBloodScreen");
  ASSERT_EQ(overlays.size(), GetParam().shown ? 1u : 0u);
  if (GetParam().shown) {
    // The overlay is one sprite draw that carries two quads, not two draws.
    EXPECT_EQ(overlays[0]->quadCount, 2u);
  }
  EXPECT_EQ(view->draws.size(), overlays.size()) << "nothing else in text mode";
}

// Slots 0 to 3 belong to players; the values just outside, 4 and -1, show no overlay.
INSTANTIATE_TEST_SUITE_P(Slots, DisplayOverlayTest,
                         ::testing::Values(OverlayCase{0, true}, OverlayCase{3, true}, OverlayCase{4, false},
                                           OverlayCase{-1, false}));

TEST_F(DisplaySceneTest, ActionProgressCentresABarOfValueTimes120Pixels) {
  ZOnScreenDisplay* display = MakeDisplay();
  const ZOnScreenDisplay::Widgets* w = display->GetWidgets();
  EXPECT_FALSE(w->progressBar->IsVisible());
  display->ShowActionProgress(0.5f);
  EXPECT_TRUE(w->progressFrame->IsVisible());
  EXPECT_EQ(Width(w->progressBar.get()), 60);
  // The offset is minus half the width, -60 / 2 = -30, which keeps the bar centred as it grows.
  EXPECT_EQ(w->progressBar->GetPlacement(0).horizontalOffset, -30);
  display->HideActionProgress();
  EXPECT_FALSE(w->progressBar->IsVisible());
  EXPECT_FALSE(w->progressFrame->IsVisible());
}

TEST_F(DisplaySceneTest, PromptWidgetPulsesWhileRefreshedAndIsGoneWithinASecond) {
  ZOnScreenDisplay* display = MakeDisplay();
  const ZOSDText* prompt = display->GetWidgets()->promptText.get();
  // The prompt is renewed in each of 40 frames, two seconds in all, so it has to outlast its own
  // second as long as it is refreshed. Its alpha swings between one half and one and does not fade
  // out.
  for (int i = 0; i < 40; ++i) {
    display->ShowActionPrompt("Press $TapUse$");
    display->Update(Frame);
    ASSERT_TRUE(prompt->IsVisible()) << i;
    ASSERT_GE(prompt->GetAlpha(), 0.5f) << i;
    ASSERT_LE(prompt->GetAlpha(), 1.0f) << i;
  }
  // Twenty-one frames are 1.05 s. The extra frame keeps rounding in the added steps from leaving
  // the prompt just short of its second.
  for (int i = 0; i < 21; ++i) display->Update(Frame);
  EXPECT_FALSE(prompt->IsVisible());
}

TEST_F(DisplaySceneTest, NoticeHintAndDialogBoxesReceiveTheirTexts) {
  ZOnScreenDisplay* display = MakeDisplay();
  const ZOnScreenDisplay::Widgets* w = display->GetWidgets();
  display->ShowNotice("Enemy spotted", 0xFFFF0000u);
  EXPECT_EQ(w->noticeBox->GetUsedRows(), 1);
  EXPECT_EQ(w->noticeBox->GetRowColour(0), 0xFFFF0000u);
  display->ShowHintBox("Use the wheel", 1);
  EXPECT_EQ(w->hintBox->GetState(), ZOSDFadingTextBox::STATE_FADING_IN);
  // Closing starts the fade out instead of removing the box at once, so the box is still there in
  // a state of its own.
  display->CloseHintBox();
  EXPECT_EQ(w->hintBox->GetState(), ZOSDFadingTextBox::STATE_FADING_OUT);
  display->ShowDialogText("Sergeant", "Move out", 3.0f);
  EXPECT_TRUE(w->dialogBox->IsActive());
}

// A notice stays long enough to be read, past the text boxes' usual three seconds.
TEST_F(DisplaySceneTest, ANoticeStaysForItsReadingTime) {
  ZOnScreenDisplay* display = MakeDisplay();
  const ZOSDTextBox* notices = display->GetWidgets()->noticeBox.get();
  display->ShowNotice("Beat both guards", 0xFFFFFFFFu);
  const float step = 0.5f;
  // The step is given to the system as well as to Update, so that time runs at the same pace
  // whichever of the two a text box counts by.
  system->SetTimeDelta(step);
  // Steps of 0.5 s are exact in binary. The notice must be there up to and including its reading
  // time, and the single step after the loop must remove it.
  for (float shown = step; shown <= ZOnScreenDisplay::NoticeSeconds; shown += step) {
    display->Update(step);
    ASSERT_EQ(notices->GetUsedRows(), 1) << "gone after " << shown << " s";
  }
  display->Update(step);
  EXPECT_EQ(notices->GetUsedRows(), 0);
}

TEST_F(DisplaySceneTest, BloodFlashGrowsToOneAndFadesByTheFrameTime) {
  ZOnScreenDisplay* display = MakeDisplay();
  const ZOSDIcon* flash = display->GetWidgets()->bloodFlash.get();
  EXPECT_FALSE(flash->IsVisible());
  // Two flashes of 0.7 would add up to 1.4; the value is held at 1.
  display->SetFadeValue(0.7f);
  display->SetFadeValue(0.7f);
  EXPECT_EQ(display->GetBloodFlash(), 1.0f);
  EXPECT_TRUE(flash->IsVisible());
  for (int i = 0; i < 10; ++i) display->Update(0.1f);
  // Ten steps of 0.1 s need not add up to exactly one second in floating point, so the check
  // allows a value at or just below 0.
  EXPECT_LE(display->GetBloodFlash(), 0.0f);
  EXPECT_FALSE(flash->IsVisible());
}

TEST_F(DisplaySceneTest, ItemIconFollowsTheItemClassAndKeepsItForAnUnknownOne) {
  ZOnScreenDisplay* display = MakeDisplay();
  const ZOSDIcon* icon = display->GetWidgets()->itemIcon.get();
  // Before an item is given the icon shows the empty hands.
  DrawFrame(display, camera);
  EXPECT_EQ(DrawsOf("EmptyHands").size(), 1u);
  display->InventoryAdd("RPG7VRocket");
  DrawFrame(display, camera);
  EXPECT_EQ(DrawsOf("imgDragunov").size(), 1u);
  display->InventoryAdd("Rpg7V");
  // The unknown class must leave the launcher's icon from the call before in place, and not fall
  // back to the empty hands.
  display->InventoryAdd("Teapot");
  DrawFrame(display, camera);
  EXPECT_EQ(DrawsOf("imgRPG7V").size(), 1u);
  EXPECT_EQ(icon->GetInstance(0).baseWidth, 102);
}

// Crosshair ----------------------------------------------------------------------------------------

TEST_F(DisplaySceneTest, DisableCrossHairHidesEveryCrossHair) {
  auto console = std::make_unique<ZConsole>();
  // The console is in place before the display is made, since the DisableCrossHair command given
  // below has to reach this display.
  system->SetConsole(console.get());
  ZOnScreenDisplay* display = MakeDisplay();
  display->SetMode(ZOnScreenDisplay::ModeInitial);
  display->SetCrossHairMode(3);
  EXPECT_EQ(display->GetShownCrossHair(), 3);
  system->ExecuteConsoleLine("DisableCrossHair 1");
  EXPECT_EQ(display->GetDisableCrossHair(), 1.0f);
  // The switch is tested against each kind from 1 up, so a kind with special handling, such as 16
  // or 17, cannot get round it.
  for (s32 kind = 1; kind < ZOnScreenDisplay::CrossHairKinds; ++kind) {
    display->SetCrossHairMode(kind);
    EXPECT_EQ(display->GetShownCrossHair(), 0) << kind;
  }
  system->ExecuteConsoleLine("DisableCrossHair 0");
  display->SetCrossHairMode(16);
  EXPECT_EQ(display->GetShownCrossHair(), 16);
  // Only the crosshair bit is cleared and kind 16 stays chosen, so the 0 below comes from the mode
  // alone.
  display->SetMode(ZOnScreenDisplay::ModeInitial & ~ZOnScreenDisplay::ModeCrossHairBit);
  EXPECT_EQ(display->GetShownCrossHair(), 0) << "the mode's crosshair bit is off";
  // The console is a local and is destroyed at the end of the test, before the fixture takes its
  // scene down. The display is tied to it by the command, so it goes first.
  delete display;
  // The system must not keep a pointer to a console that is about to be destroyed.
  system->SetConsole(nullptr);
}

// Modes and cameras --------------------------------------------------------------------------------

TEST_F(DisplaySceneTest, MapModeDrawsOnlyInTheWindowCameraAndModeOffDrawsAndCountsNothing) {
  ZOnScreenDisplay* display = MakeDisplay();
  auto* windowCamera = static_cast<ZCAMERA*>(Add("WindowCamera", "ZCAMERA"));
  display->SetWindowCamera(windowCamera);
  // The blood flash is at its full value, so a mode that let it through in the wrong camera would
  // leave a draw.
  display->SetFadeValue(1.0f);
  DrawFrame(display, camera);
  const size_t playDraws = view->draws.size();
  EXPECT_GT(playDraws, 5u);

  display->SetMode(ZOnScreenDisplay::ModeMap);
  DrawFrame(display, camera);
  EXPECT_TRUE(view->draws.empty()) << "the player's camera shows no map";
  display->SetMode(ZOnScreenDisplay::ModeText);
  DrawFrame(display, camera);
  EXPECT_TRUE(view->draws.empty());

  display->SetMode(ZOnScreenDisplay::ModeOff);
  u32 before[ZOnScreenDisplay::StatCount], after[ZOnScreenDisplay::StatCount];
  display->GetStats(before);
  // Both cameras are tried, because the modes before this one each belonged to just one of them.
  for (ZCAMERA* each : {camera, windowCamera}) {
    DrawFrame(display, each);
    EXPECT_TRUE(view->draws.empty());
  }
  // A shot counted while the display is off must not change the statistics, which are compared
  // before and after.
  display->CountHeroShot();
  display->GetStats(after);
  EXPECT_EQ(std::vector<u32>(before, before + 8), std::vector<u32>(after, after + 8));
}

// A window gives the display its camera as it opens: the display is drawn there from then on, in
// the map and text modes, while its play view stays with the player's camera (drawn in both, it
// would show twice over a level, its crosshair in front of the windows).
TEST_F(DisplaySceneTest, TheWindowCameraGivenDrawsTheDisplayOnceButNeverItsPlayView) {
  ZOnScreenDisplay* display = MakeDisplay();
  auto* windowCamera = static_cast<ZCAMERA*>(Add("WindowCamera", "ZCAMERA"));
  display->SetWindowCamera(windowCamera);
  // The same camera is given twice on purpose: a second attachment would make the display draw
  // twice in one frame.
  display->SetWindowCamera(windowCamera);
  int attached = 0;
  for (int i = 0; i < windowCamera->GetAttachedCount(); ++i)
    if (windowCamera->GetAttachedNode(i) == display->GetNode()) ++attached;
  EXPECT_EQ(attached, 1);
  display->SetFadeValue(1.0f);
  DrawFrame(display, windowCamera);
  EXPECT_TRUE(view->draws.empty()) << "no play view in the windows' camera";
  DrawFrame(display, camera);
  EXPECT_FALSE(view->draws.empty());
}

// A map window fits its camera as it opens, and the camera takes its new projection only as it is
// drawn, after the icons were placed: they follow it, and the camera's moves.
TEST_F(DisplaySceneTest, MapIconsFollowTheMapCamerasProjectionAndPlace) {
  ZOnScreenDisplay* display = MakeDisplay();
  auto* windowCamera = static_cast<ZCAMERA*>(Add("WindowCamera", "ZCAMERA"));
  auto* mapCamera = static_cast<ZCAMERA*>(Add("MapCamera", "ZCAMERA"));
  // The projection is set for the same 640 x 480 screen that the expected position is computed
  // with below.
  mapCamera->SetupProjection(mapCamera->GetFov(), 1.0f, 1000.0f, 640.0f, 480.0f, 1.0f);
  display->SetWindowCamera(windowCamera);
  display->SetMapCamera(mapCamera);
  display->SetMode(ZOnScreenDisplay::ModeMap);
  const ZVec3 at = {20.0f, -10.0f, 100.0f};
  ASSERT_EQ(display->AddMapIcon(at, 0, 1, 0), 0);
  // Draws a frame and asks whether the icon's corner is 20 pixels left of and above the point
  // where the map camera sees it now. The comparison can be exact because the expected value comes
  // from the display's own ProjectToScreen.
  auto placedWhereSeen = [&] {
    DrawFrame(display, windowCamera);
    const ZVec3 seen = ZOnScreenDisplay::ProjectToScreen(mapCamera, at, 640.0f, 480.0f);
    const ZOnScreenDisplay::MapIconPlacement& placed = display->GetMapIconPlacement(0);
    return placed.shown && placed.x == seen.x - 20.0f && placed.y == seen.y - 20.0f;
  };
  EXPECT_TRUE(placedWhereSeen());
  // The icon itself is untouched from here on. A placement renewed only when the icons change
  // would stay where it was, so the camera's projection and place have to trigger it too.
  mapCamera->SetupProjection(0.2f, 1.0f, 1000.0f, 640.0f, 480.0f, 1.0f);
  EXPECT_TRUE(placedWhereSeen()) << "a narrower view";
  mapCamera->SetPos({0.0f, 0.0f, 50.0f});
  EXPECT_TRUE(placedWhereSeen()) << "the camera moved";
}

TEST_F(DisplaySceneTest, ThePlayViewDrawsOneSpriteDrawPerVisibleWidget) {
  ZOnScreenDisplay* display = MakeDisplay();
  display->SetHealthBar(1.0f);
  display->ShowActionProgress(0.5f);
  DrawFrame(display, camera);
  // Item icon and frame, health bar and frame, charisma bar (no width) and frame, progress frame and
  // bar: the texts have no text objects without a parent group.
  EXPECT_EQ(DrawsOf("imgBorders").size(), 4u);
  // The charisma bar has no width at this point but still makes its draw, which is why there are
  // two.
  EXPECT_EQ(DrawsOf("hlthInd").size(), 2u);
  EXPECT_EQ(DrawsOf("imgProgressIdc").size(), 1u);
  // The eight draws are the item icon, four frames, two bars with the health texture and the
  // progress bar. A widget that becomes visible by default changes this number.
  EXPECT_EQ(view->draws.size(), 8u);
}

TEST_F(DisplaySceneTest, AThirteenthIconOfAKindAndA257thItemIconAreNotShown) {
  ZOnScreenDisplay* display = MakeDisplay();
  const ZVec3 ahead = {0.0f, 0.0f, 100.0f};
  // A kind holds 12 icons on the screen, the item kind 256. Each loop adds one more than fits, and
  // the extra one must be dropped without disturbing the rest.
  for (int i = 0; i < 13; ++i) display->AddProjectedIcon(ahead, 3, 1.0f, 0xFFFFFFFFu);
  for (int i = 0; i < 257; ++i)
    display->AddProjectedIcon(ahead, ZOnScreenDisplay::ItemIconKind, 1.0f, 0xFFFFFFFFu);
  // Kind 13 is the first number past the known kinds and must be ignored.
  display->AddProjectedIcon(ahead, 13, 1.0f, 0xFFFFFFFFu);
  display->AddProjectedIcon({0.0f, 0.0f, -100.0f}, 1, 1.0f, 0xFFFFFFFFu);
  DrawFrame(display, camera);
  ASSERT_EQ(DrawsOf("amAttack").size(), 1u);
  // Icons of one kind share a texture and go out as a single draw with one quad per icon.
  EXPECT_EQ(DrawsOf("amAttack")[0]->quadCount, 12u);
  ASSERT_EQ(DrawsOf("amItem").size(), 1u);
  EXPECT_EQ(DrawsOf("amItem")[0]->quadCount, 256u);
  EXPECT_TRUE(DrawsOf("amTalk").empty()) << "an icon behind the camera";
  display->ClearIconLists();
  DrawFrame(display, camera);
  EXPECT_TRUE(DrawsOf("amAttack").empty());
}

TEST_F(DisplaySceneTest, AnIconListFollowsItsIconsPlaceAndScaleAndKeepsItsLayoutWhileTheyStay) {
  ZOnScreenDisplay* display = MakeDisplay();
  // Replaces the icon, draws a frame and returns a copy of its quad, since the view's record is
  // cleared by the next frame. If there is not exactly one draw with one quad, the result is a
  // zeroed quad, which the width check below catches for the first call.
  auto drawnAttackIcon = [&](const ZVec3& at, float scale, u32 colour) {
    display->ClearIconLists();
    display->AddProjectedIcon(at, 3, scale, colour);
    DrawFrame(display, camera);
    const std::vector<const OSDSpriteDraw*> draws = DrawsOf("amAttack");
    return draws.size() == 1 && draws[0]->quadCount == 1 ? draws[0]->quads[0] : ZSpriteQuad{};
  };
  const ZVec3 ahead = {0.0f, 0.0f, 100.0f};
  const ZSpriteQuad first = drawnAttackIcon(ahead, 1.0f, 0xFFFFFFFFu);
  ASSERT_GT(first.width, 0.0f);
  // Place and scale are the same and only the colour differs, so the quad must keep its layout
  // while its colour is renewed.
  const ZSpriteQuad still = drawnAttackIcon(ahead, 1.0f, 0xFF00FF00u);
  EXPECT_EQ(still.x, first.x);
  EXPECT_EQ(still.y, first.y);
  EXPECT_EQ(still.width, first.width) << "the laid-out size stays";
  EXPECT_EQ(still.colour, 0xFF00FF00u) << "a new colour shows without a layout";

  const ZVec3 aside = {20.0f, -10.0f, 100.0f};
  const ZSpriteQuad moved = drawnAttackIcon(aside, 1.0f, 0xFFFFFFFFu);
  EXPECT_GT(moved.x, first.x) << "right of the centre";
  EXPECT_NE(moved.y, first.y);
  EXPECT_EQ(moved.width, first.width);
  // The place stays and the scale doubles. Width and height have to follow, so the scale must
  // count as a change of layout as well.
  const ZSpriteQuad scaled = drawnAttackIcon(aside, 2.0f, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(scaled.width, 2.0f * first.width);
  EXPECT_FLOAT_EQ(scaled.height, 2.0f * first.height);

  // Going back to the first state must give exactly the first numbers: sizes and places are worked
  // out anew each time and do not build on the previous frame's.
  const ZSpriteQuad back = drawnAttackIcon(ahead, 1.0f, 0xFFFFFFFFu);
  EXPECT_EQ(back.x, first.x);
  EXPECT_EQ(back.y, first.y);
  EXPECT_EQ(back.width, first.width);
}

// A frame whose camera, view and icons are those of the last one leaves the lists as they were
// filled: a camera moved, a new projection or a view of another size must each place a still icon
// anew, where the camera now sees it.
TEST_F(DisplaySceneTest, AStillIconFollowsTheCameraItsProjectionAndTheViewSize) {
  ZOnScreenDisplay* display = MakeDisplay();
  const ZVec3 at = {20.0f, -10.0f, 100.0f};
  display->AddProjectedIcon(at, 3, 1.0f, 0xFFFFFFFFu);
  // Compares exactly, since the display and the test use the same projection function. The width
  // and height passed in must be those of the view at that moment.
  auto placedWhereSeen = [&](float width, float height) {
    DrawFrame(display, camera);
    const ZVec3 seen = ZOnScreenDisplay::ProjectToScreen(camera, at, width, height);
    const std::vector<ZOnScreenDisplay::ScreenIcon>& icons = display->GetScreenIcons(3);
    return icons.size() == 1 && icons[0].x == seen.x && icons[0].y == seen.y;
  };
  EXPECT_TRUE(placedWhereSeen(640.0f, 480.0f));
  // Nothing changed here, so the lists may be left as they were; the icon must still be in them.
  EXPECT_TRUE(placedWhereSeen(640.0f, 480.0f)) << "a still frame";
  camera->SetPos({5.0f, 3.0f, 0.0f});
  EXPECT_TRUE(placedWhereSeen(640.0f, 480.0f)) << "the camera moved";
  camera->SetupProjection(1.2f, 1.0f, 1000.0f, 640.0f, 480.0f, 1.0f);
  EXPECT_TRUE(placedWhereSeen(640.0f, 480.0f)) << "a wider field of view";
  // Only the view's size changes. The camera keeps its place and projection, so a test for changes
  // that looked at the camera alone would miss it.
  view->SetViewport({0, 0, 320, 240});
  EXPECT_TRUE(placedWhereSeen(320.0f, 240.0f)) << "a view of a quarter of the screen";
}

// A frame in which nothing changed hands the view what the last one drew; a change of any kind
// reaches the screen in the frame it is made, drawn bit for bit as a display made in the changed
// state draws its first frame, and stays there.

// An attack icon at the place, of the scale and colour, and an item icon.
void AddIcons(ZOnScreenDisplay* display, const ZVec3& at, float scale, u32 colour) {
  // Clearing first makes a second call replace the icons. Without it the changes below would add
  // to the old icons and not move, scale or colour them.
  display->ClearIconLists();
  display->AddProjectedIcon(at, 3, scale, colour);
  display->AddProjectedIcon({-30.0f, 5.0f, 150.0f}, ZOnScreenDisplay::ItemIconKind, 1.0f, 0xFFFFFFFFu);
}

// Bars, the progress bar, an open wheel and projected icons of two kinds.
void ShowHud(ZOnScreenDisplay* display) {
  // The values are fixed, so that two displays set up by this function start from the same
  // picture. The health lies above the range in which the bar blinks.
  display->SetHealthBar(0.75f);
  display->SetCharismaBar(40);
  display->ShowActionProgress(0.5f);
  s32 counts[ZOnScreenDisplay::InventoryCountValues] = {1, 1, 1, 1, 1, 1, 0, 0, 1, 1};
  display->SetInventoryCounts(counts);
  display->SetWheelOpen(1);
  AddIcons(display, {20.0f, -10.0f, 100.0f}, 1.0f, 0xFFFFFFFFu);
}

// The change is a plain function pointer, so all the functions below share one signature and leave
// the arguments they do not need unnamed.
struct DrawChangeCase {
  const char* name;
  void (*change)(ZOnScreenDisplay* display, ZCAMERA* camera, ZViewBase* view);
};

// The field of view is the value under test; the screen stays 640 x 480.
void WiderFieldOfView(ZOnScreenDisplay*, ZCAMERA* camera, ZViewBase*) {
  camera->SetupProjection(1.2f, 1.0f, 1000.0f, 640.0f, 480.0f, 1.0f);
}
void CameraMoved(ZOnScreenDisplay*, ZCAMERA* camera, ZViewBase*) { camera->SetPos({5.0f, 3.0f, 0.0f}); }
void QuarterView(ZOnScreenDisplay*, ZCAMERA*, ZViewBase* view) { view->SetViewport({0, 0, 320, 240}); }
void IconMoved(ZOnScreenDisplay* display, ZCAMERA*, ZViewBase*) {
  AddIcons(display, {-20.0f, 10.0f, 100.0f}, 1.0f, 0xFFFFFFFFu);
}
// There is no clearing here: the new icon joins the one already in its kind's list, so the same
// draw must carry one more quad.
void IconAdded(ZOnScreenDisplay* display, ZCAMERA*, ZViewBase*) {
  display->AddProjectedIcon({0.0f, 0.0f, 100.0f}, 3, 1.0f, 0xFFFFFFFFu);
}
void IconScaled(ZOnScreenDisplay* display, ZCAMERA*, ZViewBase*) {
  AddIcons(display, {20.0f, -10.0f, 100.0f}, 2.0f, 0xFFFFFFFFu);
}
// Place and scale repeat those of ShowHud, so the colour alone has to bring the change to the
// screen.
void IconColoured(ZOnScreenDisplay* display, ZCAMERA*, ZViewBase*) {
  AddIcons(display, {20.0f, -10.0f, 100.0f}, 1.0f, 0xFF00FF00u);
}
void ProgressHidden(ZOnScreenDisplay* display, ZCAMERA*, ZViewBase*) { display->HideActionProgress(); }
void SquadIconShown(ZOnScreenDisplay* display, ZCAMERA*, ZViewBase*) { display->AddSquadBarIcon(0); }
// The value falls into the range where the bar blinks, but Frame lets no time pass, so the bar is
// shown shorter and not hidden.
void HealthBarShortened(ZOnScreenDisplay* display, ZCAMERA*, ZViewBase*) { display->SetHealthBar(0.25f); }
void WheelClosed(ZOnScreenDisplay* display, ZCAMERA*, ZViewBase*) { display->SetWheelOpen(0); }

class DisplayDrawChangeTest : public DisplaySceneTest, public ::testing::WithParamInterface<DrawChangeCase> {
 protected:
  // Draws without an update, so no time passes and blinks and fades stand still between two
  // frames. It returns a copy of the draws, which the next frame cannot change. Inside this
  // fixture the name hides the frame time constant.
  std::vector<OSDSpriteDraw> Frame(ZOnScreenDisplay* display) {
    view->draws.clear();
    display->DrawPass(view.get(), camera);
    return view->draws;
  }
  // Bit for bit: the same calls with the same quads at the same places.
  static bool Same(const std::vector<OSDSpriteDraw>& a, const std::vector<OSDSpriteDraw>& b) {
    // The quad counts are compared before the bytes, so that memcmp does not read past the shorter
    // list. Comparing bytes is stricter than comparing floats: 0 and -0 count as different.
    const auto same = [](const OSDSpriteDraw& x, const OSDSpriteDraw& y) {
      return x.onPlane == y.onPlane && x.texture == y.texture && x.quadCount == y.quadCount &&
             x.layer == y.layer && x.quads.size() == y.quads.size() &&
             std::memcmp(x.quads.data(), y.quads.data(), x.quads.size() * sizeof(ZSpriteQuad)) == 0 &&
             std::memcmp(&x.at, &y.at, sizeof(ZVec3)) == 0;
    };
    // Both ends are given to std::equal, so lists of different length are unequal and neither is
    // read past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
  }
};

TEST_P(DisplayDrawChangeTest, AChangeReachesTheScreenInItsFrameAndAStillFrameDrawsTheLastOnesDraws) {
  ZOnScreenDisplay* display = MakeDisplay();
  ShowHud(display);
  const std::vector<OSDSpriteDraw> first = Frame(display);
  // More than eight draws show that the wheel and icons really are in the picture, so the
  // comparisons below have something to compare.
  ASSERT_GT(first.size(), 8u);
  for (int still = 0; still < 2; ++still) EXPECT_TRUE(Same(Frame(display), first)) << "still frame " << still;
  GetParam().change(display, camera, view.get());
  const std::vector<OSDSpriteDraw> changed = Frame(display);
  // If the picture stayed the same, the still frames after it would prove nothing about the
  // change.
  EXPECT_FALSE(Same(changed, first));
  for (int still = 0; still < 2; ++still)
    EXPECT_TRUE(Same(Frame(display), changed)) << "still frame " << still;

  // The second display has drawn nothing yet, so nothing can be left over in it from an earlier
  // frame. Its first frame is the measure for what the first display shows after the change.
  ZOnScreenDisplay* made = MakeDisplay(1, "MadeChanged");
  ShowHud(made);
  // Camera and view are shared with the first display and already changed. Their change functions
  // set fixed values, so running one again leaves them as they are.
  GetParam().change(made, camera, view.get());
  EXPECT_TRUE(Same(Frame(made), changed));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DisplayDrawChangeTest,
    ::testing::Values(DrawChangeCase{"WiderFieldOfView", WiderFieldOfView},
                      DrawChangeCase{"CameraMoved", CameraMoved}, DrawChangeCase{"QuarterView", QuarterView},
                      DrawChangeCase{"IconMoved", IconMoved}, DrawChangeCase{"IconAdded", IconAdded},
                      DrawChangeCase{"IconScaled", IconScaled}, DrawChangeCase{"IconColoured", IconColoured},
                      DrawChangeCase{"ProgressHidden", ProgressHidden},
                      DrawChangeCase{"SquadIconShown", SquadIconShown},
                      DrawChangeCase{"HealthBarShortened", HealthBarShortened},
                      DrawChangeCase{"WheelClosed", WheelClosed}),
    [](const ::testing::TestParamInfo<DrawChangeCase>& info) { return std::string(info.param.name); });

TEST_F(DisplaySceneTest, APlayPassClearsTheObjectCamerasFlagAndANewCameraLaysEveryWidgetOut) {
  auto* objectCamera = static_cast<ZLWCameraClass*>(Add("ObjectCamera", "ZLWCameraClass"));
  // The object camera is published before the pass, which has no other way of being told about it
  // here.
  objectCamera->Publish();
  objectCamera->SetFlag(1);
  ZOnScreenDisplay* display = MakeDisplay();
  DrawFrame(display, camera);
  EXPECT_EQ(objectCamera->GetFlag(), 0);
  EXPECT_EQ(display->GetLastCamera(), camera);
  auto* other = static_cast<ZCAMERA*>(Add("OtherCamera", "ZCAMERA"));
  // The second camera is handed to the pass without being attached or set up first; the pass alone
  // must make it the last camera.
  DrawFrame(display, other);
  EXPECT_EQ(display->GetLastCamera(), other);
}

// Selection wheel ----------------------------------------------------------------------------------

TEST_F(DisplaySceneTest, AnOpenWheelShowsTheCarriedItemsAndTheChosenSegmentBlinksAfterClosing) {
  ZOnScreenDisplay* display = MakeDisplay();
  s32 counts[ZOnScreenDisplay::InventoryCountValues] = {};
  counts[1] = 2;  // molotovs
  counts[9] = 1;  // primary kind: the rifle
  display->SetInventoryCounts(counts);
  display->SetWheelOpen(1);
  display->SelectSegment(2);
  DrawFrame(display, camera);
  EXPECT_EQ(DrawsOf("imgMolotov").size(), 1u);
  EXPECT_EQ(DrawsOf("imgAK").size(), 1u);
  // An item with a count of 0 gets no icon on the wheel.
  EXPECT_TRUE(DrawsOf("imgC4").empty());
  EXPECT_EQ(display->GetShownCrossHair(), 0) << "no crosshair over the open wheel";
  display->SetWheelOpen(0);
  EXPECT_TRUE(display->IsWheelClosing());
  // After 0.02 s the chosen segment is still lit. At 0.07 s the blink is in its dark part, where
  // no segment is named, and at 0.37 s the closing is over. The steps are chosen to land inside
  // these phases and not on their borders.
  display->Update(0.02f);
  EXPECT_EQ(display->GetWheelSegment(), 2);
  display->Update(0.05f);
  EXPECT_EQ(display->GetWheelSegment(), ZOnScreenDisplay::WheelNone);
  display->Update(0.3f);
  EXPECT_FALSE(display->IsWheelClosing());
}

TEST_F(DisplaySceneTest, TheCentreIsHighlightedOnlyAfterTheDeselectDelay) {
  ZOnScreenDisplay* display = MakeDisplay();
  display->SetWheelOpen(1);
  display->SelectSegment(4);
  // Going to the centre does not take effect at once: segment 4 must still be lit 0.1 s later.
  display->SelectSegment(ZOnScreenDisplay::WheelCentre);
  display->Update(0.1f);
  EXPECT_EQ(display->GetWheelSegment(), 4);
  display->SelectSegment(5);
  // The wait of 0.3 s is longer than the 0.25 s that is enough for a deselect below, so a pending
  // one that had not been cancelled would have shown by now.
  display->Update(0.3f);
  EXPECT_EQ(display->GetWheelSegment(), 5) << "a new segment cancels the pending deselect";
  display->SelectSegment(ZOnScreenDisplay::WheelCentre);
  display->Update(0.25f);
  EXPECT_EQ(display->GetWheelSegment(), ZOnScreenDisplay::WheelCentre);
}

// Sprites of the textures the data names ----------------------------------------------------------

class DisplaySpritesTest : public DisplaySceneTest {
 protected:
  static constexpr s32 BarTexture = 5;
  static constexpr s32 BorderTexture = 6;

  // The renderer has to be installed before a display is made, because the display asks the sprite
  // system for its sprites then. Only these two entries name a texture; the others keep 0.
  DisplaySpritesTest() {
    renderer->SetPrimControl(prims);
    system->InstallRenderer(renderer);
    textureIds[size_t(ZOnScreenDisplay::TextureIndex("hlthInd"))] = BarTexture;
    textureIds[size_t(ZOnScreenDisplay::TextureIndex("imgBorders"))] = BorderTexture;
  }
  // A derived destructor runs before its base's, so the scene's geoms would still be alive when
  // the renderer goes. They are deleted here first.
  ~DisplaySpritesTest() override {
    // The displays give their sprites back before the sprite system goes.
    DeleteGeoms();
    // The renderer is taken out of the system before it is deleted, so the system is not left with
    // a pointer to it.
    system->InstallRenderer(nullptr);
    delete renderer;
  }
  // Takes the handle itself, as the sprite system gives out its own handles and these do not
  // follow the TextureBase numbering that DrawsOf relies on.
  size_t DrawsWith(s32 handle) const {
    return size_t(std::count_if(view->draws.begin(), view->draws.end(),
                                [handle](const OSDSpriteDraw& draw) { return draw.texture == u32(handle); }));
  }

  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  ZPrimControlBase* prims = new ZPrimControlWintel();
};

TEST_F(DisplaySpritesTest, ATextureTheDataNamesDrawsThroughABlendedSpriteOfTheDisplaysOwn) {
  ZSpriteSystem* sprites = GetSpriteSystem();
  ASSERT_NE(sprites, nullptr);
  const u32 before = sprites->GetSpriteCount();
  ZOnScreenDisplay* display = MakeDisplay();
  const ZOSDTexture* bar = display->Texture("hlthInd");
  const ZSpriteEntry* sprite = sprites->GetSprite(u32(bar->handle));
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->texture, u32(BarTexture));
  EXPECT_NE(sprite->drawMode & ZSpriteSystem::DrawModeBlend, 0u);
  EXPECT_EQ(bar->width, 128) << "the size is the table's";
  // An entry whose texture id is 0 gets no sprite and keeps the handle from the table.
  EXPECT_EQ(display->Texture("EmptyHands")->handle, Handle("EmptyHands")) << "an entry naming no texture";
  display->SetHealthBar(1.0f);
  DrawFrame(display, camera);
  EXPECT_EQ(DrawsWith(bar->handle), 2u) << "the health and charisma bars";
  // Two entries name a texture, so two sprites were made, however many widgets draw with them.
  EXPECT_EQ(sprites->GetSpriteCount(), before + 2);
  // The texture entry read above belongs to the display, so bar must not be used after this.
  delete display;
  EXPECT_EQ(sprites->GetSpriteCount(), before) << "the display gives its sprites back";
}

TEST_F(DisplaySpritesTest, ALoadedDisplayDrawsWithItsOwnSpritesNotThoseItsRecordNames) {
  ZOnScreenDisplay* saved = MakeDisplay(1, "Saved");
  saved->SetHealthBar(1.0f);
  const std::vector<u8> record = SavedRecord(saved);
  // The handles are copied out as numbers so that they can be compared after the load.
  const s32 savedBar = saved->Texture("hlthInd")->handle, savedBorders = saved->Texture("imgBorders")->handle;
  ZOnScreenDisplay* loaded = MakeDisplay(1, "Loaded");
  const s32 bar = loaded->Texture("hlthInd")->handle, borders = loaded->Texture("imgBorders")->handle;
  // Both displays name the same textures but hold separate sprites. Without a difference here the
  // checks after the load could not tell whose sprites are drawn.
  ASSERT_NE(bar, savedBar);
  ASSERT_TRUE(LoadRecord(loaded, record));
  EXPECT_EQ(loaded->Texture("hlthInd")->handle, bar);
  DrawFrame(loaded, camera);
  EXPECT_EQ(DrawsWith(bar), 2u);
  EXPECT_EQ(DrawsWith(borders), 3u) << "the item, health and charisma frames";
  // A loaded display that took over the handles in the record would draw with sprites that the
  // other display owns and gives back.
  EXPECT_EQ(DrawsWith(savedBar) + DrawsWith(savedBorders), 0u);
}

// Save and load ------------------------------------------------------------------------------------

TEST_F(DisplaySceneTest, ADisplaySavesAndLoadsWithItsWidgetsMadeAnew) {
  ZOnScreenDisplay* saved = MakeDisplay(1, "Saved");
  // The values set here differ from those a new display starts with, so that a field the load
  // leaves out is noticed.
  saved->SetHealthBar(0.5f);
  saved->SetCrossHairMode(7);
  saved->SetCrossHairOffset(0.25f, -0.5f);
  saved->SetMode(0x41);
  saved->ShowActionProgress(0.25f);
  s32 counts[ZOnScreenDisplay::InventoryCountValues] = {};
  counts[0] = 3;
  saved->SetInventoryCounts(counts);
  const std::vector<u8> record = SavedRecord(saved);

  ZOnScreenDisplay* loaded = MakeDisplay(1, "Loaded");
  const ZOnScreenDisplay::Widgets* before = loaded->GetWidgets();
  // The old pointer is kept for its address alone. The load replaces the widgets, so it must not
  // be followed afterwards.
  const ZOSDIcon* oldHealthBar = before->healthBar.get();
  ASSERT_TRUE(LoadRecord(loaded, record));
  ASSERT_NE(loaded->GetWidgets(), nullptr);
  EXPECT_NE(loaded->GetWidgets()->healthBar.get(), oldHealthBar) << "widgets are made anew";
  EXPECT_EQ(loaded->GetHealth(), 0.5f);
  EXPECT_EQ(loaded->GetCrossHairMode(), 7);
  EXPECT_EQ(loaded->GetCrossHairOffset()[0], 0.25f);
  EXPECT_EQ(loaded->GetMode(), 0x41u);
  EXPECT_EQ(loaded->GetInventoryCounts()[0], 3);
  EXPECT_TRUE(loaded->GetWidgets()->progressBar->IsVisible());
  // Half health gives 60 pixels again, so the new widgets were laid out from the loaded values and
  // not left at their starting size.
  EXPECT_EQ(Width(loaded->GetWidgets()->healthBar.get()), 60);
  // Saving the loaded display and comparing the bytes also covers the fields that have no check of
  // their own above.
  EXPECT_EQ(SavedRecord(loaded), record) << "the loaded display saves the same record";
}

// The text widgets' objects are scene objects made at run time: a loaded game restores them with the
// scene's others, and the widgets made anew name them again rather than making more.
class DisplayTextObjectsTest : public DisplaySceneTest {
 protected:
  // Room for the text objects of two displays.
  DisplayTextObjectsTest() : DisplaySceneTest(512, 256 * 1024) {}
};

TEST_F(DisplayTextObjectsTest, ALoadedDisplaysTextWidgetsNameTheSavedObjectsAndMakeNoMore) {
  DisplayRefs refs;
  ZGROUP* texts = AddGroup("Texts");
  refs.widgetParent = ZGEOM::RefOf(texts);
  ZOnScreenDisplay* saved = MakeDisplay(1, "Saved", refs);
  // The number of objects one display makes is taken from the scene, so the test holds when a text
  // widget is added or removed.
  const u32 made = texts->GetChildCount();
  ASSERT_GT(made, 0u) << "the text widgets made their objects below the parent";
  ZCHAROBJ* item = saved->GetWidgets()->itemText->GetTextObject(0);
  ASSERT_NE(item, nullptr);
  const std::vector<u8> record = SavedRecord(saved);

  ZOnScreenDisplay* loaded = MakeDisplay(1, "Loaded", refs);
  // The second display made its own objects before the load, hence twice the number.
  ASSERT_EQ(texts->GetChildCount(), 2 * made);
  ASSERT_TRUE(LoadRecord(loaded, record));
  EXPECT_EQ(texts->GetChildCount(), 2 * made) << "the load made no objects";
  // The loaded display now names the text object of the saved one. The reference in the record
  // decides, not the object made when this display was initialised.
  EXPECT_EQ(loaded->GetWidgets()->itemText->GetTextObject(0), item);
  EXPECT_EQ(SavedRecord(loaded), record);
}

TEST_F(DisplaySceneTest, ALoadFailsForAMarkerPoolOfMoreThanTwelvePairsOrACutRecord) {
  ZOnScreenDisplay* saved = MakeDisplay(1, "Saved");
  std::vector<u8> record = SavedRecord(saved);
  ZOnScreenDisplay* loaded = MakeDisplay(1, "Loaded");
  // The undamaged record is loaded first, so that the failures below can only come from the
  // damage.
  ASSERT_TRUE(LoadRecord(loaded, record));
  // The record ends with the two pools, each its pair count (12) and twelve pairs of GeomRefs.
  constexpr size_t PoolBytes = 4 + 12 * 8;
  std::vector<u8> tooMany = record;
  // Checks that the computed place really is the last pool's count before it is overwritten. If
  // the end of the record ever changes, the test stops here instead of damaging some other value.
  ASSERT_EQ(tooMany[tooMany.size() - PoolBytes], 12);
  tooMany[tooMany.size() - PoolBytes] = 13;
  EXPECT_FALSE(LoadRecord(loaded, tooMany));
  // Half of the record ends long before the pools, so here the load must fail on missing data and
  // not on a count.
  std::vector<u8> cut(record.begin(), record.begin() + std::ptrdiff_t(record.size() / 2));
  EXPECT_FALSE(LoadRecord(loaded, cut));
}

}  // namespace
