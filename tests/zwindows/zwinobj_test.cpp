// Window objects: their properties, draw mode and alpha, placement in the 2D pass, the sprite
// holder, saving, and the resources they are built from.
#include <gtest/gtest.h>

#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/common/lwtest.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/zwindows/winobjtestsupport.h"

namespace {

// A window object read from the four values (and the layer when given).
struct ObjectProperties {
  // The defaults describe an opaque object of type 0. The layer is a list so that "no layer in the
  // block" can be told apart from layer 0: an empty list writes nothing and the object keeps its
  // default layer.
  s32 type = 0, drawMode = 0, alpha = 255, align = 0;
  std::vector<s32> layer = {};
};

// The block is positional, so the values go in as type, draw mode, alpha and align, with the layer
// behind them and the group mark last. PreInit comes after ReadProperties, as the getters are
// checked on an object that has been through both.
ZWINOBJ* ReadObject(ZWINOBJ* object, const ObjectProperties& values) {
  Properties properties;
  for (s32 value : {values.type, values.drawMode, values.alpha, values.align}) properties.WriteLong(value);
  for (s32 value : values.layer) properties.WriteLong(value);
  properties.WriteGroup();
  DBLK block = properties.Read();
  object->ReadProperties(&block);
  object->PreInit();
  return object;
}

class WinObjPropertyTest : public WinObjTest {
 protected:
  // The name "Object" matters: the draw mode test looks for it in the logged message. Each call
  // adds a further object under the window system, so one test can read several blocks.
  ZWINOBJ* Read(const ObjectProperties& values) {
    return ReadObject(static_cast<ZWINOBJ*>(Add("Object", "ZWINOBJ", windows)), values);
  }
};

struct AlignCase {
  s32 number;
  u8 bits;
};

class AlignNumberTest : public WinObjPropertyTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(AlignNumberTest, TheNumberGivesItsBitsAndNumbersPastTheTableKeepTheDefault) {
  EXPECT_EQ(Read({.align = GetParam().number})->GetAlign(), GetParam().bits);
}

// 15 is the last number of the table and clears every bit. 16 and -1 lie just outside it on either
// side and both give 0x11, the same bits as number 0.
INSTANTIATE_TEST_SUITE_P(Table, AlignNumberTest,
                         ::testing::Values(AlignCase{0, 0x11}, AlignCase{1, 0x12}, AlignCase{5, 0x24},
                                           AlignCase{8, 0x44}, AlignCase{9, 0x01}, AlignCase{14, 0x40},
                                           AlignCase{15, 0x00}, AlignCase{16, 0x11}, AlignCase{-1, 0x11}));

struct DrawModeCase {
  s32 number;
  u32 flags;
};

class DrawModeNumberTest : public WinObjPropertyTest, public ::testing::WithParamInterface<DrawModeCase> {};

TEST_P(DrawModeNumberTest, TheNumberResolvesToItsRenderFlags) {
  // The capture has to stand before Read, because the message is logged while the object is being
  // read.
  LogCapture log;
  EXPECT_EQ(Read({.drawMode = GetParam().number})->GetDrawMode(), GetParam().flags);
  // This checks both directions: numbers up to 6 must not log the message, and 7 must. An invalid
  // number still gives usable flags, 0x60010, the same as mode 0.
  EXPECT_EQ(log.Contains("Invalid drawmode specified for ZWINOBJ Object"), GetParam().number > 6);
}

INSTANTIATE_TEST_SUITE_P(Table, DrawModeNumberTest,
                         ::testing::Values(DrawModeCase{0, 0x60010}, DrawModeCase{1, 0x60012},
                                           DrawModeCase{3, 0x60011}, DrawModeCase{4, 0x60018},
                                           DrawModeCase{6, 0x60211}, DrawModeCase{7, 0x60010}));

// Type 3 becomes the bit 1 << 3 = 0x08, and alpha 300 is cut to 255.
TEST_F(WinObjPropertyTest, TypeAlphaAndLayerAreReadAndLimited) {
  ZWINOBJ* plain = Read({.type = 3, .alpha = 300});
  EXPECT_EQ(plain->GetTypeBit(), 0x08);
  EXPECT_EQ(plain->GetAlpha(), 255);
  EXPECT_EQ(plain->GetLayer(), ZWINOBJ::DefaultLayer);
  EXPECT_EQ(Read({.layer = {3}})->GetLayer(), 3);
  EXPECT_EQ(Read({.layer = {17}})->GetLayer(), 16);
  // A negative layer goes to 16, not to the nearer end at 0, so -1 and 17 end up alike.
  EXPECT_EQ(Read({.layer = {-1}})->GetLayer(), 16);
  // Alpha below 255 blends.
  EXPECT_EQ(Read({.alpha = 128})->GetDrawMode(), 0x60011u);
}

TEST_F(WinObjTest, AlphaOf255SwitchesBlendingOffAndAnyOtherOn) {
  ZCHAROBJ* text = AddText("Text", "%AB");
  text->SetAlpha(254);
  EXPECT_EQ(text->GetDrawMode() & 1, 1u);
  // Both glyphs share the font's texture, so the text has a single sprite. Its record carries its
  // own copy of the draw flags, which must follow the object's when the alpha changes.
  EXPECT_EQ(SpritesOf(text), (std::vector<std::pair<u32, u32>>{{FontTexture, text->GetDrawMode()}}));
  // The alpha is the top byte of a quad's colour. The second quad is looked at here to show that
  // the change reaches past the first one.
  EXPECT_EQ(text->GetQuads()[1].colour >> 24, 254u);
  text->SetAlpha(255);
  EXPECT_EQ(text->GetDrawMode() & 1, 0u);
  EXPECT_EQ(SpritesOf(text)[0].second & 1, 0u);
  EXPECT_EQ(text->GetQuads()[0].colour, 0xFFFFFFFFu);
}

// The colour is packed as alpha, red, green, blue: 0x80 stays from SetAlpha, 255 gives FF, 0 gives
// 00, and 127.5 gives 7F because the fraction is dropped rather than rounded up to 80.
TEST_F(WinObjTest, SetColorKeepsTheAlphaAndRewritesEveryQuad) {
  ZCHAROBJ* text = AddText("Text", "%AB");
  text->SetAlpha(0x80);
  text->SetColorVec(255.0f, 0.0f, 127.5f);
  EXPECT_EQ(text->GetColour(), 0x80FF007Fu);
  EXPECT_EQ(text->GetQuads()[0].colour, 0x80FF007Fu);
  EXPECT_EQ(text->GetQuads()[1].colour, 0x80FF007Fu);
}

// Drawing -------------------------------------------------------------------------------------------------

// A render window whose views project with pixels of the given shape, as full screen on a screen not
// shaped 4:3 does.
class StretchedPixelsWindow : public ZRenderDraw {
 public:
  explicit StretchedPixelsWindow(float aspect) : m_aspect(aspect) {}
  float GetPixelAspect() override { return m_aspect; }

 private:
  float m_aspect;
};

class TextPlacementTest : public WinObjTest {
 protected:
  // Draws "AB" at 100 x 50: its two glyphs are queued at their pixels of a view of that height.
  void ExpectGlyphsAt100x50(float viewHeight = float(WinTestHeight)) {
    ZCHAROBJ* text = AddText("Text", "%AB");
    text->SetPos({100.0f, 50.0f, 0.0f});
    text->GetBounds();
    Draw(text);
    const auto queued = Queued();
    // One queued sprite holds both glyphs as its quads. The count is asserted because the lines
    // below index into the list.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].first.texture, FontTexture);
    ASSERT_EQ(queued[0].second.size(), 2u);
    // Top alignment puts the pen on the baseline 0.8 font heights down, the glyphs' tops above it; the
    // half-pixel shift centres pixels.
    const float top = 50.0f + 8.0f - float(SmallBitmapFont::AboveBaseline) - 0.5f;
    // With the font's seven rows above the baseline this is 50 + 8 - 7 - 0.5 = 50.5. It does not
    // depend on viewHeight: only the conversion back to pixels does, so every view must give the
    // same numbers.
    const std::vector<float> a =
        ScreenRect(queued[0].first, queued[0].second[0], float(WinTestWidth), viewHeight);
    const std::vector<float> b =
        ScreenRect(queued[0].first, queued[0].second[1], float(WinTestWidth), viewHeight);
    // The rectangles are left, top, right, bottom. A is six pixels wide from 100 and B starts
    // eight further on at 108, each moved by the half pixel to 99.5 and 107.5.
    const std::vector<float> expectA = {99.5f, top, 105.5f, top + 8.0f};
    const std::vector<float> expectB = {107.5f, top, 113.5f, top + 8.0f};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(a[size_t(i)], expectA[size_t(i)], 0.01f) << i;
      EXPECT_NEAR(b[size_t(i)], expectB[size_t(i)], 0.01f) << i;
    }
  }
};

TEST_F(TextPlacementTest, TextAt100x50QueuesItsGlyphRectanglesThere) { ExpectGlyphsAt100x50(); }

TEST_F(TextPlacementTest, TextAt100x50IsThereAlsoWhenTheWindowsPixelsAreNotSquare) {
  constexpr float PixelAspect = 4.0f / 3.0f;
  StretchedPixelsWindow window(PixelAspect);
  window.SetSize(WinTestWidth, WinTestHeight);
  ZCAMERA* camera = windows->GetCamera();
  // The camera is given the same 4:3 pixel aspect that the window reports. The expected rectangles
  // stay those of square pixels, so the stretch has to cancel out in the placement.
  camera->SetupProjection(camera->GetFov(), 1.0f, 20000.0f, float(WinTestWidth), float(WinTestHeight),
                          PixelAspect);
  ExpectGlyphsAt100x50();
}

// A split screen's view takes half the window's height while its camera is laid out on the whole
// window: the view is its player's screen, and the text stands on the same pixels of it, as large, as
// on a screen of its own (not the whole window's layout squeezed into the half).
TEST_F(TextPlacementTest, TextAt100x50StandsOnThosePixelsOfAViewOfHalfTheWindowsHeight) {
  // The viewport and the projection must both be halved. The pixel aspect stays 1, since the
  // pixels themselves keep their shape when the view gets shorter.
  view.SetViewport({0, 0, WinTestWidth, WinTestHeight / 2});
  ZCAMERA* camera = windows->GetCamera();
  camera->SetupProjection(camera->GetFov(), 1.0f, 20000.0f, float(WinTestWidth), float(WinTestHeight / 2),
                          1.0f);
  ExpectGlyphsAt100x50(float(WinTestHeight / 2));
}

TEST_F(WinObjTest, DrawQueuesTheSpritesInTheObjectsLayerForTheViewsCurrentCameraOnly) {
  // The layer 16 text is drawn first and yet expected last, so the order can only come from the
  // layers. The texts differ in length, one glyph against two, which is how the queue entries are
  // told apart below.
  ZCHAROBJ* top = AddText("Top", "%A");
  top->SetLayer(16);
  ZCHAROBJ* middle = AddText("Middle", "%BB");
  ZMat3 identity;
  identity.SetIdentity();
  // A view that has no camera yet places nothing.
  top->Draw(&view, nullptr, identity, {100.0f, 50.0f, 0.0f});
  EXPECT_EQ(view.GetSpriteQueue().GetSpriteCount(), 0u);
  view.SetCamera(windows->GetCamera());
  top->Draw(&view, nullptr, identity, {100.0f, 50.0f, 0.0f});
  middle->Draw(&view, nullptr, identity, {100.0f, 50.0f, 0.0f});
  const auto queued = Queued();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].second.size(), 2u) << "layer 8 first";
  EXPECT_EQ(queued[1].second.size(), 1u);
  // The walk of another camera than the view's current one leaves the object out.
  view.AfterPasses();
  ZCAMERA* other = AddCamera("Other");
  // The second camera draws the same group as the first, so the text is not left out for lying
  // outside its tree; what differs is that the view's current camera is still the window system's.
  other->SetDrawRoomRef(Ref(windows));
  top->CustomDraw(view.GetDrawContext(), other);
  EXPECT_EQ(view.GetSpriteQueue().GetSpriteCount(), 0u);
}

TEST_F(WinObjTest, ANewTextWorksOutItsBoxAtOnceExceptWhileASavedGameIsRestored) {
  ZCHAROBJ* text = AddText("Text", "%A");
  ZBaseGeom* node = text->GetNode();
  // A spans pixels 0-6; A and B 0-14.
  EXPECT_FLOAT_EQ(node->GetBoundSize().x, 3.0f);
  // The bound size is half the extent: A is 6 pixels wide, giving size 3 around centre 3, and AB
  // is 14 wide, giving 7 around 7.
  EXPECT_FLOAT_EQ(node->GetBoundCenter().x, 3.0f);
  database->SetRestoringSaveGame(true);
  text->SetText("AB");
  EXPECT_FLOAT_EQ(node->GetBoundSize().x, 3.0f) << "the restore brings the saved box back";
  database->SetRestoringSaveGame(false);
  // The text changed while the restore flag was set, so the box is still that of "A". Invalidate,
  // called once the flag is off, works it out for "AB".
  text->Invalidate();
  EXPECT_FLOAT_EQ(node->GetBoundSize().x, 7.0f);
  EXPECT_FLOAT_EQ(node->GetBoundCenter().x, 7.0f);
  text->SetText("A");
  EXPECT_FLOAT_EQ(node->GetBoundSize().x, 3.0f);
  // Centred, the box lies around the position.
  text->SetAlign(ZWINOBJ::ALIGN_HCENTRE | ZWINOBJ::ALIGN_TOP);
  // The same 6 pixel box now runs from -3 to 3.
  EXPECT_FLOAT_EQ(node->GetBoundCenter().x, 0.0f);
}

TEST_F(WinObjTest, TextOutsideTheCamerasGroupIsNeverQueued) {
  ZCHAROBJ* outside = AddText("Outside", "%AB", "ZCHAROBJ", root);
  Draw(outside);
  EXPECT_EQ(view.GetSpriteQueue().GetSpriteCount(), 0u);
  // A group nested below the window system counts as inside it, so the text need not be a direct
  // child.
  ZWINGROUP* page = static_cast<ZWINGROUP*>(Add("Page", "ZWINGROUP", windows));
  Draw(AddText("Inside", "%AB", "ZCHAROBJ", page));
  EXPECT_EQ(view.GetSpriteQueue().GetSpriteCount(), 1u);
}

TEST_F(WinObjTest, AnObjectOnOrBehindTheCameraPlaneDrawsNothing) {
  ZCHAROBJ* text = AddText("Text", "%AB");
  // This depth puts the text exactly on the camera's plane, the limit case; -20 below puts it
  // behind.
  text->SetPos({100.0f, 50.0f, -ZWINOBJ::PlaneDepth});
  Draw(text);
  text->SetPos({100.0f, 50.0f, -20.0f});
  Draw(text);
  EXPECT_EQ(view.GetSpriteQueue().GetSpriteCount(), 0u);
}

TEST_F(WinObjTest, ATextOfLayer16IsDrawnAfterLayer8) {
  ZCHAROBJ* top = AddText("Top", "%A");
  top->SetLayer(16);
  ZCHAROBJ* middle = AddText("Middle", "%BB");
  Draw(top);
  Draw(middle);
  const auto queued = Queued();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].second.size(), 2u);
  EXPECT_EQ(queued[1].second.size(), 1u);
}

TEST_F(WinObjTest, AHandleNamingNoSpriteQueuesNothingAndTheQueueEmptiesAfterThePasses) {
  ZCHAROBJ* text = AddText("Text", "%AB");
  ZMat3 identity;
  identity.SetIdentity();
  // The record and quads are valid in both calls, so the handle alone, 0 or an unknown number, is
  // what keeps the sprite out.
  view.DrawSprite(0, text->GetSpriteRecords()[0], text->GetQuads(), identity, {0, 0, 6}, 8);
  view.DrawSprite(12345, text->GetSpriteRecords()[0], text->GetQuads(), identity, {0, 0, 6}, 8);
  EXPECT_EQ(view.GetSpriteQueue().GetSpriteCount(), 0u);
  // A valid handle is queued here so that the emptying after the passes has something to remove.
  view.DrawSpriteOnPlane(text->GetSpriteHandles()[0], text->GetSpriteRecords()[0], text->GetQuads(),
                         {0, 0, 6}, 8);
  EXPECT_EQ(view.GetSpriteQueue().GetQuadCount(), 2u);
  view.AfterPasses();
  EXPECT_EQ(view.GetSpriteQueue().GetSpriteCount(), 0u);
}

TEST_F(WinObjTest, AFontIsNeverDrawn) {
  EXPECT_TRUE(font->GetNode()->Has(ZBaseGeom::Hidden));
  // Hiding the node is not the only guard: a direct call to CustomDraw, past the walk of the tree,
  // must refuse as well.
  EXPECT_FALSE(font->CustomDraw(view.GetDrawContext(), windows->GetCamera()));
  EXPECT_EQ(view.GetSpriteQueue().GetSpriteCount(), 0u);
}

// Sprite holder ---------------------------------------------------------------------------------------------

TEST_F(WinObjTest, ASecondSpriteHolderReachesTheFatalHook) {
  // In this mode the hook counts the calls and lets the test go on, so the state after the error
  // can be checked.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  LogCapture log;
  Add("Second", "ZWINOBJSPRITEHOLDER");
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_TRUE(log.Contains("(der er både Holder og Second)"));
  // The first holder stays in charge; the newcomer does not replace it.
  EXPECT_EQ(ZWINOBJ::FindHolder(), holder);
}

TEST_F(WinObjTest, WithoutASpriteHolderAllocatingASpriteReachesTheFatalHook) {
  // The fixture has already made a holder, so it has to go before the text asks for a sprite.
  holder->GetNode()->Delete();
  ScopedFatalHook hook(ScopedFatalHook::Count);
  LogCapture log;
  AddText("Text", "%A");
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_TRUE(log.Contains("ZWINOBJSPRITEHOLDER et sted i scenen"));
}

TEST_F(WinObjTest, NewTextsReuseTheHoldersSprites) {
  ZCHAROBJ* first = AddText("First", "%AB");
  const u32 handle = first->GetSpriteHandles()[0];
  // Counted while the first text is alive. The same total after the second text shows that a
  // sprite was reused and none was created.
  const u32 live = GetSpriteSystem()->GetSpriteCount();
  first->GetNode()->Delete();
  EXPECT_EQ(holder->GetFreeCount(), 1u);
  ZCHAROBJ* second = AddText("Second", "%CD");
  EXPECT_EQ(holder->GetFreeCount(), 0u);
  EXPECT_EQ(second->GetSpriteHandles()[0], handle);
  EXPECT_EQ(GetSpriteSystem()->GetSpriteCount(), live);
  // A changed text gives its sprite back and takes it again.
  second->SetText("EF");
  // No sprite was free before SetText, so the same handle shows that the old one is returned
  // before a new one is taken.
  EXPECT_EQ(second->GetSpriteHandles()[0], handle);
}

// Saving ---------------------------------------------------------------------------------------------------

TEST_F(WinObjTest, TextSavesAndLoadsWithItsLayer16AndShowsItsTextAgain) {
  ZCHAROBJ* text = AddText("Text", "%AB");
  // 16 is one more than four bits can hold, which makes it the layer most easily lost in a save.
  text->SetLayer(16);
  text->SetAlpha(200);
  text->SetLineSpacing(3);
  auto* restored = static_cast<ZCHAROBJ*>(Add("Restored", "ZCHAROBJ", windows));
  ASSERT_TRUE(SaveAndLoad(text, restored));
  // The text is checked only after PostLoad, which follows the load; the quads must be there again
  // by then.
  restored->PostLoad();
  EXPECT_EQ(restored->GetLayer(), 16);
  EXPECT_EQ(restored->GetAlpha(), 200);
  EXPECT_STREQ(restored->GetText(), "AB");
  EXPECT_EQ(restored->GetFont(), font);
  EXPECT_EQ(restored->GetQuadCount(), 2u);
  // A layer that fits 4 bits comes back as it was.
  text->SetLayer(9);
  ASSERT_TRUE(SaveAndLoad(text, restored));
  EXPECT_EQ(restored->GetLayer(), 9);
}

TEST_F(WinObjTest, LineObjectSavesItsUnwrappedText) {
  auto* line = AddText<ZLINEOBJ>("Line", "%ABCDE", "ZLINEOBJ");
  line->SetWrapWidth(20);
  auto* restored = static_cast<ZLINEOBJ*>(Add("Restored", "ZLINEOBJ", windows));
  ASSERT_TRUE(SaveAndLoad(line, restored));
  restored->PostLoad();
  EXPECT_EQ(restored->GetWrapWidth(), 20);
  EXPECT_STREQ(restored->GetUnwrappedText(), "ABCDE");
  // The line break comes from wrapping at the restored width. Had the wrapped text been saved, the
  // break would also show up in the unwrapped text above.
  EXPECT_STREQ(restored->GetText(), "AB\nCDE");
}

TEST_F(WinObjTest, FontSavesItsResourceAndLoadsItsGlyphsAgain) {
  auto* restored = static_cast<ZTTFONT*>(Add("Restored", "ZTTFONT", windows));
  ASSERT_TRUE(SaveAndLoad(font, restored));
  EXPECT_EQ(restored->GetFontHandle(), fontHandle);
  EXPECT_EQ(restored->GetKerning('A', 'V'), KerningAV);
}

TEST_F(WinObjTest, TruncatedSavesFailTheLoad) {
  ZCHAROBJ* text = AddText("Text", "%AB");
  std::vector<u8> bytes = SavedRecord(text, SAVEBUFFER_EVENTSDATA);
  // Six bytes are cut from the end of an otherwise good record. Only the failed result is checked,
  // not what the object holds afterwards.
  bytes.resize(bytes.size() - 6);
  EXPECT_FALSE(
      LoadRecord(static_cast<ZCHAROBJ*>(Add("Restored", "ZCHAROBJ", windows)), bytes, SAVEBUFFER_EVENTSDATA));
}

}  // namespace
