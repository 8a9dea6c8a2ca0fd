/*
 * Builds ready-styled window parts from properties that ReadProperties or CopyFrom stored earlier.
 * The builders stack: a dialog is made of a wrapped text, a frame and two text buttons, and each
 * button holds a text of its own. The two text builders share StyleText, which needs the default
 * font to resolve, while a frame is duplicated from a template geom. Each builder checks what it
 * got and deletes a partly made child before answering null, so a caller needs to test only the
 * result.
 */
#include "engine/zwindows/zwingfxhandler.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zwindows/zbutton.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zfont.h"
#include "engine/zwindows/zframe.h"
#include "engine/zwindows/zlineobj.h"
#include "engine/zwindows/zpanel.h"
#include "engine/zwindows/zwindows.h"

ZGEOM_CLASSINFO(ZWinGfxHandler, "ZWINGROUP", WINTYPE_ZWINGFXHANDLER, 0);

namespace {

// Depths that keep a dialog's text and buttons in front of its frame.
constexpr float FrameDepth = 100.0f;
constexpr float PartDepth = 80.0f;
// Room around a dialog's text inside its frame, and where the parts sit in it.
constexpr s32 DialogWidthMargin = 20;
constexpr s32 DialogHeightMargin = 40;
constexpr s32 TextRaise = 8;
constexpr s32 ButtonGap = 8;
constexpr s32 ButtonRaise = 12;

// A text as the handler shows it: literally, without a leading "%".
const char* Literal(const char* text) {
  // Only one sign goes: "%Save" shows as "Save" and "%%Save" as "%Save". Null becomes an empty
  // text.
  if (!text) return "";
  return text[0] == '%' ? text + 1 : text;
}

// A geom made here and found unusable goes again with everything below it.
void Discard(ZGEOM* geom) {
  // Accepts null, so the builders can pass on whatever a failed creation gave them.
  if (geom && geom->GetNode()) geom->GetNode()->Delete();
}

// Twice the node's bound half-size on the axis, as a whole number of pixels.
s32 MeasuredSize(ZGEOM* geom, int axis) {
  // Called for its effect on the node, before the half-size is read; the result is not used. The
  // cast drops the fraction: a half-size of 45.3 gives 90.
  geom->GetBounds();
  const ZVec3& half = geom->GetNode()->GetBoundSize();
  return s32(2.0f * (axis == 0 ? half.x : half.y));
}

}  // namespace

ZWinGfxHandler* AsWinGfxHandler(ZGEOM* geom) { return dynamic_cast<ZWinGfxHandler*>(geom); }

// Properties ------------------------------------------------------------------------------------------------

void ZWinGfxHandler::Reset() {
  ZWINGROUP::Reset();
  // Must follow the group's reset. PreInit of the base calls Reset, so the handler is hidden from
  // its set-up on.
  SetHidden(true);
}

void ZWinGfxHandler::ReadProperties(DBLK* block) {
  ZWINGROUP::ReadProperties(block);
  s32 words[4] = {};
  block->GetInts(words, 4);
  m_horiScrollbar = u32(words[0]);
  m_vertScrollbar = u32(words[1]);
  m_checkButton = u32(words[2]);
  m_frame = u32(words[3]);
  // Frame2 may be absent from the block. Clearing it first keeps a reference from an earlier read
  // from surviving, and testing the entry's type keeps the click sound from being taken for a
  // frame, which would shift every later field.
  m_frame2 = 0;
  if (block->GetType() == DBLK_GEOMREF) {
    block->GetInts(words, 1);
    m_frame2 = u32(words[0]);
  }
  block->GetInts(words, 3);
  m_clickSound = u32(words[0]);
  m_hoverSound = u32(words[1]);
  m_defaultFont = u32(words[2]);
  s32 colours[COLOURS] = {};
  block->GetInts(colours, COLOURS);
  // The colours arrive in the order of the COLOUR_ enum, so the first is the normal one that
  // StyleText uses.
  for (int i = 0; i < COLOURS; ++i) m_colours[i] = u32(colours[i]);
  // Copies: the data block may go before the handler does.
  const char* yes = block->GetString();
  // A std::string must not be assigned a null pointer, so a missing text becomes an empty one.
  m_yes = yes ? yes : "";
  const char* no = block->GetString();
  m_no = no ? no : "";
  block->NextGroup();
}

void ZWinGfxHandler::CopyFrom(ZGEOM* other) {
  ZWINGROUP::CopyFrom(other);
  ZWinGfxHandler* source = AsWinGfxHandler(other);
  // The group part is copied from any geom, but a source that is no handler leaves these fields as
  // they were.
  if (!source || source == this) return;
  m_horiScrollbar = source->m_horiScrollbar;
  m_vertScrollbar = source->m_vertScrollbar;
  m_checkButton = source->m_checkButton;
  m_frame = source->m_frame;
  m_frame2 = source->m_frame2;
  m_clickSound = source->m_clickSound;
  m_hoverSound = source->m_hoverSound;
  m_defaultFont = source->m_defaultFont;
  for (int i = 0; i < COLOURS; ++i) m_colours[i] = source->m_colours[i];
  m_yes = source->m_yes;
  m_no = source->m_no;
}

// Builders --------------------------------------------------------------------------------------------------

ZGEOM* ZWinGfxHandler::MakeChild(ZGROUP* parent, const char* name, const char* className) {
  ZGEOM* child = parent ? parent->CreateChild(name, className, false, true) : nullptr;
  if (child) child->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
  return child;
}

// Without a font it answers false before touching the object. Otherwise Reset comes first, so that
// it cannot undo the style, and Init last, when font, colour and text are all in place.
bool ZWinGfxHandler::StyleText(ZCHAROBJ* object, const char* text) {
  ZFONT* font = AsFont(GeomOf(m_defaultFont));
  if (!font) return false;
  object->Reset();
  object->SetFont(font);
  object->SetColor(m_colours[COLOUR_NORMAL]);
  object->SetText(Literal(text));
  object->Init();
  return true;
}

ZCHAROBJ* ZWinGfxHandler::CreateText(ZGROUP* parent, const char* text, u32 typeId) {
  // The font is tested before the child is made, so this failure leaves nothing to delete and
  // StyleText's answer need not be checked below.
  if (!parent || !AsFont(GeomOf(m_defaultFont))) return nullptr;
  ZGEOM* child = parent->CreateChildOfType("Text", TextKind, typeId, false, true);
  ZCHAROBJ* object = AsCharObj(child);
  if (!object) {
    // A child can exist and still be no text object, since the caller chooses the type; it must
    // not stay in the parent.
    Discard(child);
    return nullptr;
  }
  object->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
  StyleText(object, text);
  return object;
}

ZLINEOBJ* ZWinGfxHandler::CreateMultiLineText(ZGROUP* parent, const char* text, s32 wrapWidth) {
  if (!AsFont(GeomOf(m_defaultFont))) return nullptr;
  ZGEOM* child = MakeChild(parent, "MultiLineText", "ZLINEOBJ");
  auto* object = dynamic_cast<ZLINEOBJ*>(child);
  if (!object) {
    Discard(child);
    return nullptr;
  }
  object->SetWrapWidth(wrapWidth);
  StyleText(object, text);
  return object;
}

ZBUTTON* ZWinGfxHandler::CreateTextButton(ZGROUP* parent, const char* text, s32 value, u8 align) {
  ZGEOM* child = MakeChild(parent, "TextButton", "ZBUTTON");
  ZBUTTON* button = AsButton(child);
  ZCHAROBJ* label = button ? CreateText(button, text, WINTYPE_ZCHAROBJ) : nullptr;
  if (!label) {
    // Reached when either the button or its label failed. Deleting the button's node takes
    // everything below it along.
    Discard(child);
    return nullptr;
  }
  label->SetType(ButtonTextType);
  button->SetValue(value);
  button->Reset();
  button->PostInit();
  button->SetState(ZCONTROL::STATE_NORMAL);
  label->SetAlign(align);
  return button;
}

ZFRAME* ZWinGfxHandler::CreateFrame(ZGROUP* parent, s32 width, s32 height, bool secondStyle) {
  auto* frameTemplate = dynamic_cast<ZFRAME*>(GeomOf(secondStyle ? m_frame2 : m_frame));
  if (!frameTemplate || !parent) return nullptr;
  ZMat3 identity;
  identity.SetIdentity();
  const ZVec3 origin = {0.0f, 0.0f, 0.0f};
  ZGEOM* copy = frameTemplate->DuplicateAndInit(parent, &identity, &origin, nullptr, nullptr, nullptr, false);
  auto* frame = dynamic_cast<ZFRAME*>(copy);
  if (!frame) {
    Discard(copy);
    return nullptr;
  }
  // The size is set on the copy, so the template serves later frames of other sizes unchanged.
  frame->SetFrameSize(width, height);
  return frame;
}

ZPANEL* ZWinGfxHandler::CreateDialog(ZGROUP* parent, s32, const char* text, s32 firstValue, s32 secondValue,
                                     s32 wrapWidth) {
  auto* dialog = dynamic_cast<ZPANEL*>(MakeChild(parent, "Dialog", "ZPANEL"));
  if (!dialog) return nullptr;
  ZLINEOBJ* body = CreateMultiLineText(dialog, text, wrapWidth);
  // The text is built first because its wrapped height decides the frame's. With a wrap width of
  // 300 and a text 50 high, the frame is asked for 320 by 90.
  ZFRAME* frame = body ? CreateFrame(dialog, wrapWidth + DialogWidthMargin,
                                     MeasuredSize(body, 1) + DialogHeightMargin, false)
                       : nullptr;
  ZBUTTON* yes = nullptr;
  ZBUTTON* no = nullptr;
  if (frame) {
    frame->SetPos({0.0f, 0.0f, FrameDepth});
    // The parts are placed by the frame's measured size, not the size asked for. Measured at 320
    // by 90, it puts the text at 160, 37 and the buttons at 152, 78 and 168, 78.
    const s32 fw = MeasuredSize(frame, 0), fh = MeasuredSize(frame, 1);
    body->SetPos({float(fw / 2), float(fh / 2 - TextRaise), PartDepth});
    body->SetAlign(DialogTextAlign);
    yes = CreateTextButton(dialog, m_yes.c_str(), firstValue, YesAlign);
    no = yes ? CreateTextButton(dialog, m_no.c_str(), secondValue, NoAlign) : nullptr;
    if (no) {
      yes->SetPos({float(fw / 2 - ButtonGap), float(fh - ButtonRaise), PartDepth});
      no->SetPos({float(fw / 2 + ButtonGap), float(fh - ButtonRaise), PartDepth});
      float screenWidth = 0.0f, screenHeight = 0.0f;
      ZWINDOWS::ScreenSize(&screenWidth, &screenHeight);
      const ZVec3& at = parent->GetNode()->GetPos();
      dialog->SetPos(
          {float((s32(screenWidth - at.x) - fw) / 2), float((s32(screenHeight - at.y) - fh) / 2), 0.0f});
    }
  }
  // The second button is made last and only if all before it succeeded, so this one test covers
  // every failure above. Discarding the panel also removes the parts already made in it.
  if (!no) {
    Discard(dialog);
    return nullptr;
  }
  return dialog;
}
