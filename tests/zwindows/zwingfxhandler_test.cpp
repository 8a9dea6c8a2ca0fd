// The window graphics handler: its properties, and the texts, buttons, frames and yes/no dialogs it
// builds from them, including what it leaves behind when a part cannot be made.
#include "engine/zwindows/zwingfxhandler.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/zwindows/zbutton.h"
#include "engine/zwindows/zpanel.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/zwindows/winobjtestsupport.h"

namespace {

constexpr u32 NormalColour = 0x102030;

// The defaults describe a handler from which a whole dialog can be built, so a test changes just
// the field it is about.
struct HandlerSpec {
  bool withFrame = true;
  bool withFrame2 = false;
  bool withFont = true;
  const char* yes = "%Yes";
  const char* no = "%No";
};

class GfxTest : public PictureTest {
 protected:
  // The pieces are made here because AddHandler builds both frame templates from them, and parent
  // starts without children so that a test can count what a call leaves under it.
  GfxTest() {
    for (int i = 0; i < ZFRAME::PieceCount; ++i) pieces.push_back(AddPicture("Piece", SquareResource(70)));
    parent = AddProbe("Parent", windows);
  }
  // A handler read from its properties and initialised, its frame templates below it.
  ZWinGfxHandler* AddHandler(const HandlerSpec& spec) {
    // The templates are made before the properties are written, since the block holds references
    // to them.
    auto* handler = AddAs<ZWinGfxHandler>("Gfx", "ZWinGfxHandler", windows);
    ZFRAME* frame = spec.withFrame ? AddFrame(pieces, 50, 50, "Template", handler) : nullptr;
    ZFRAME* frame2 = spec.withFrame2 ? AddFrame(pieces, 60, 60, "Template2", handler) : nullptr;
    Properties properties;
    properties.WriteGroup();  // the group's section
    for (int i = 0; i < 3; ++i) properties.WriteGeomRef(0);
    // Written even without a frame, so that the fields behind it keep their place.
    properties.WriteGeomRef(Ref(frame));
    // Left out altogether when there is no second template, which makes the block one reference
    // shorter. The handler must then report 0 for it and still read the font, colours and texts
    // correctly.
    if (spec.withFrame2) properties.WriteGeomRef(Ref(frame2));
    properties.WriteSndRef(0);
    properties.WriteSndRef(0);
    properties.WriteGeomRef(spec.withFont ? Ref(font) : 0);
    properties.WriteLong(s32(NormalColour));
    // Gives 0x000000, 0x010101 and so on up to 0x040404. None equals NormalColour, so a read that
    // slips by one colour shows in the test of GetNormalColour.
    for (int i = 0; i < 5; ++i) properties.WriteLong(0x010101 * i);
    properties.WriteString(spec.yes);
    properties.WriteString(spec.no);
    properties.WriteGroup();
    // The writer and the block end with this function while the handler lives on, so the texts it
    // returns later have to be its own copies.
    DBLK block = properties.Read();
    handler->ReadProperties(&block);
    handler->Initialise();
    return handler;
  }
  ZWinGfxHandler* AddHandler() { return AddHandler(HandlerSpec{}); }

  // The group's first child of the class; null without one.
  template <class T>
  static T* PartOf(ZGROUP* group) {
    // Looks at direct children only, in sibling order. The cast also accepts classes derived from
    // T, and an owner of another class is passed over.
    for (ZBaseGeom* child = group->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (auto* part = dynamic_cast<T*>(child->GetOwner())) return part;
    }
    return nullptr;
  }
  // The group's button of the value; null without one.
  static ZBUTTON* ButtonOf(ZGROUP* group, s32 value) {
    for (ZBaseGeom* child = group->GetFirstChild(); child; child = child->GetNextSibling()) {
      // AsButton gives null for the frame and the text of a dialog, hence the test before the
      // value is read.
      ZBUTTON* button = AsButton(child->GetOwner());
      if (button && button->GetValue() == value) return button;
    }
    return nullptr;
  }

  std::vector<ZGEOM*> pieces;
  WinProbe* parent = nullptr;
};

TEST_F(GfxTest, TheHandlerHidesItselfAndKeepsCopiesOfItsButtonTexts) {
  ZWinGfxHandler* handler = AddHandler();
  EXPECT_TRUE(handler->GetNode()->Has(ZBaseGeom::Hidden));
  EXPECT_STREQ(handler->GetYes(), "%Yes");
  EXPECT_STREQ(handler->GetNo(), "%No");
  EXPECT_EQ(handler->GetNormalColour(), NormalColour);
  EXPECT_EQ(handler->GetDefaultFontRef(), Ref(font));
}

TEST_F(GfxTest, WithoutFrame2TheSecondStyleMakesNoFrame) {
  ZWinGfxHandler* handler = AddHandler();
  EXPECT_EQ(handler->GetFrame2Ref(), 0u);
  // The second style does not fall back on the first template: the result is null and the parent
  // stays empty.
  EXPECT_EQ(handler->CreateFrame(parent, 80, 40, true), nullptr);
  EXPECT_EQ(parent->GetChildCount(), 0u);
  ZFRAME* frame = handler->CreateFrame(parent, 80, 40, false);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetParent(), parent);
  // The size comes from the call, not from the template's 50 by 50, while the pieces are the
  // template's own.
  EXPECT_EQ(frame->GetFrameWidth(), 80);
  EXPECT_EQ(frame->GetFrameHeight(), 40);
  EXPECT_EQ(frame->GetPiece(0), Ref(pieces[0]));
}

TEST_F(GfxTest, WithFrame2TheSecondStyleCopiesIt) {
  HandlerSpec spec;
  spec.withFrame2 = true;
  ZWinGfxHandler* handler = AddHandler(spec);
  ASSERT_NE(handler->GetFrame2Ref(), 0u);
  ZFRAME* frame = handler->CreateFrame(parent, 30, 20, true);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetFrameWidth(), 30);
  EXPECT_EQ(frame->GetQuadCount(), u32(ZFRAME::PieceCount));
}

TEST_F(GfxTest, TextsAreShownLiterallyInTheStylesFontAndColour) {
  ZWinGfxHandler* handler = AddHandler();
  ZCHAROBJ* text = handler->CreateText(parent, "%Yes", WINTYPE_ZCHAROBJ);
  ASSERT_NE(text, nullptr);
  // The leading percent sign marks a literal text and is not shown.
  EXPECT_STREQ(text->GetText(), "Yes");
  EXPECT_EQ(text->GetFont(), font);
  // Only the low 24 bits are compared, as the colour may carry more above them.
  EXPECT_EQ(text->GetColour() & 0xFFFFFF, NormalColour);
  EXPECT_TRUE(text->GetNode()->Has(ZBaseGeom::Initialised));
  EXPECT_STREQ(handler->CreateText(parent, "Key", WINTYPE_ZCHAROBJ)->GetText(), "Key");
  ZLINEOBJ* lines = handler->CreateMultiLineText(parent, "%AAA AAA", 40);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->GetWrapWidth(), 40);
  // Both words do not fit into 40 pixels, so the space between them becomes the line break.
  EXPECT_STREQ(lines->GetText(), "AAA\nAAA");
}

TEST_F(GfxTest, WithoutAFontNoTextIsMadeAndNothingIsLeftBehind) {
  HandlerSpec spec;
  spec.withFont = false;
  ZWinGfxHandler* handler = AddHandler(spec);
  EXPECT_EQ(handler->CreateText(parent, "%Yes", WINTYPE_ZCHAROBJ), nullptr);
  EXPECT_EQ(handler->CreateMultiLineText(parent, "%Yes", 100), nullptr);
  // A button needs its text, so the failed text must take the button with it; the child count
  // below would show one left over.
  EXPECT_EQ(handler->CreateTextButton(parent, "%Yes", 1, 0x21), nullptr);
  EXPECT_EQ(parent->GetChildCount(), 0u);
}

TEST_F(GfxTest, AButtonShowsItsTextInEveryLookButTheCheckedOne) {
  ZWinGfxHandler* handler = AddHandler();
  ZBUTTON* button = handler->CreateTextButton(parent, "%Yes", 42, 0x21);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetValue(), 42);
  EXPECT_EQ(button->GetState(), u32(ZCONTROL::STATE_NORMAL));
  EXPECT_EQ(button->GetOwnerRef(), Ref(parent));
  auto* text = PartOf<ZCHAROBJ>(button);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->GetText(), "Yes");
  EXPECT_EQ(text->GetTypeBit(), ZWinGfxHandler::ButtonTextType);
  // The last argument of CreateTextButton arrives as the alignment of the button's text.
  EXPECT_EQ(text->GetAlign(), 0x21);
  for (u32 state : {ZCONTROL::STATE_PRESSED, ZCONTROL::STATE_HIGHLIGHTED, ZCONTROL::STATE_DISABLED}) {
    button->SetState(state);
    EXPECT_FALSE(text->GetNode()->Has(ZBaseGeom::Hidden)) << state;
  }
}

TEST_F(GfxTest, ADialogFramesItsTextAndPutsItsButtonsEitherSideOfTheMiddle) {
  // A font whose one glyph is 60 pixels high.
  std::vector<FontGlyph> glyphs = TestGlyphs();
  for (FontGlyph& glyph : glyphs) {
    if (glyph.code == 'X') glyph.height = 60;
  }
  // Has to come before CreateDialog, which sizes the frame from the text's measurements.
  font->SetFontData(AddResource(FontResourceData(FontHeight, FontHeight, glyphs, {})));
  ZWinGfxHandler* handler = AddHandler();
  ZPANEL* dialog = handler->CreateDialog(parent, 0, "%X", 1, 2, 200);
  ASSERT_NE(dialog, nullptr);
  auto* frame = PartOf<ZFRAME>(dialog);
  auto* text = PartOf<ZLINEOBJ>(dialog);
  ZBUTTON* yes = ButtonOf(dialog, 1);
  ZBUTTON* no = ButtonOf(dialog, 2);
  ASSERT_TRUE(frame && text && yes && no);
  EXPECT_EQ(dialog->GetChildCount(), 4u);
  // The width is the 200 asked for plus 20, and the height is the glyph's 60 plus 40.
  EXPECT_EQ(frame->GetFrameWidth(), 220);
  EXPECT_EQ(frame->GetFrameHeight(), 100);
  // The frame measures its inside and the corner pieces around it.
  const s32 fw = 220 + 2 * s32(PieceSide), fh = 100 + 2 * s32(PieceSide);
  EXPECT_EQ(frame->GetNode()->GetPos(), (ZVec3{0.0f, 0.0f, 100.0f}));
  // Smaller depths are nearer, so the text and buttons at 80 stand in front of the frame at 100.
  // The text sits 8 pixels above the middle.
  EXPECT_EQ(text->GetNode()->GetPos(), (ZVec3{float(fw / 2), float(fh / 2 - 8), 80.0f}));
  EXPECT_EQ(text->GetAlign(), 0x44);
  // The buttons stand 8 pixels to each side of the middle and 12 above the bottom edge: x is 102
  // and 118 plus PieceSide, y is 88 plus twice PieceSide.
  EXPECT_EQ(yes->GetNode()->GetPos(), (ZVec3{float(fw / 2 - 8), float(fh - 12), 80.0f}));
  EXPECT_EQ(no->GetNode()->GetPos(), (ZVec3{float(fw / 2 + 8), float(fh - 12), 80.0f}));
  // Centred on the screen under its parent.
  EXPECT_EQ(dialog->GetNode()->GetPos(),
            (ZVec3{float((WinTestWidth - fw) / 2), float((WinTestHeight - fh) / 2), 0.0f}));
}

TEST_F(GfxTest, ADialogButtonsCommandReachesTheWindowThatMadeIt) {
  ZWinGfxHandler* handler = AddHandler();
  ZPANEL* dialog = handler->CreateDialog(parent, 0, "%Sure?", 5, 6, 200);
  ASSERT_NE(dialog, nullptr);
  parent->handles = WINEVENT_COMMAND;
  // Cleared after the dialog is built, so the log must hold the command alone, with the button's
  // value 6 as its first argument.
  g_winLog.clear();
  ZBUTTON* no = ButtonOf(dialog, 6);
  ASSERT_NE(no, nullptr);
  no->ActivateControl();
  EXPECT_EQ(g_winLog, std::vector<std::string>{EventText("Parent", WINEVENT_COMMAND, 6, 0)});
}

struct BrokenDialogCase {
  const char* what;
  HandlerSpec spec;
};

class BrokenDialogTest : public GfxTest, public ::testing::WithParamInterface<BrokenDialogCase> {};

TEST_P(BrokenDialogTest, LeavesNoHalfBuiltDialog) {
  ZWinGfxHandler* handler = AddHandler(GetParam().spec);
  // Null alone would not show that the panel and the parts already made are gone; the child count
  // does, straight after the call and without a frame in between.
  EXPECT_EQ(handler->CreateDialog(parent, 0, "%Sure?", 1, 2, 200), nullptr);
  EXPECT_EQ(parent->GetChildCount(), 0u);
}

HandlerSpec WithoutFrame() {
  HandlerSpec spec;
  spec.withFrame = false;
  return spec;
}

HandlerSpec WithoutFont() {
  HandlerSpec spec;
  spec.withFont = false;
  return spec;
}

// Test names may hold only letters, digits and underscores, so the character at index 2 is
// replaced: "no frame" becomes "no_frame". A new row needs its only space at that place.
INSTANTIATE_TEST_SUITE_P(Table, BrokenDialogTest,
                         ::testing::Values(BrokenDialogCase{"no frame", WithoutFrame()},
                                           BrokenDialogCase{"no font", WithoutFont()}),
                         [](const auto& info) { return std::string(info.param.what).replace(2, 1, "_"); });

}  // namespace
