/*
 * Keeps the typed UTF-8 text in m_text, copies it to the child text objects and places the caret
 * by measuring the first of them. Key-downs and repeats go through HandleKey to InsertChar or the
 * backspace case, and both end in SetText, which moves the cursor as well. Gaining focus starts
 * the blinking, takes the input hold and adds the key listener; m_holdsInput and m_listening
 * record what losing focus or the destructor has to undo. The font reference must be read before
 * PostInit, which without a font collects no text objects and makes no caret.
 */
#include "engine/zwindows/zeditcontrol.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zfont.h"
#include "engine/zwindows/zwindows.h"

ZGEOM_CLASSINFO(ZEditControl, "ZCONTROL", WINTYPE_ZEDITCONTROL, 0);

namespace {

// The caret's place beside the text before the first placement.
constexpr ZVec3 CaretStart = {4.0f, -4.0f, 0.0f};
constexpr u8 CaretAlign = 1;
// Characters a profile name must not hold (they mean something to file names and the text store).
constexpr char Reserved[] = "*<>:;";
constexpr u32 ReservedCode = 0x80;

// The number of UTF-8 characters of the text.
s32 CharCount(const char* text) {
  // Null counts as empty, and decoding stops at the terminator's zero. "a" followed by a two-byte
  // character is three bytes but counts 2.
  s32 count = 0;
  for (const char* cursor = text ? text : ""; Utf8DecodeChar(&cursor);) ++count;
  return count;
}

// The order of the tests matters. Zero is caught by the first, since strchr would find it as the
// terminator of Reserved. The bound of 0x80 is needed because strchr narrows its argument to a
// char: 0x12A would become 0x2A and be refused as '*'.
bool IsRefused(u32 c) { return c < 0x20 || c == ReservedCode || (c < 0x80 && strchr(Reserved, int(c))); }

}  // namespace

ZEditControl* AsEditControl(ZGEOM* geom) { return dynamic_cast<ZEditControl*>(geom); }

ZEditControl::~ZEditControl() {
  // The two flags are undone separately, because a control focused while input was already
  // disabled listens without holding it.
  ZWINDOWS* system = (m_holdsInput || m_listening) ? GetSystem() : nullptr;
  if (!system) return;
  if (m_holdsInput) system->EnableInput();
  if (m_listening) system->RemoveListener(KeyEvents, 0, this);
}

ZCHAROBJ* ZEditControl::GetCaret() { return AsCharObj(GeomOf(m_caretRef)); }
ZCHAROBJ* ZEditControl::GetFirstTextObject() { return AsCharObj(GeomOf(m_firstTextRef)); }
ZFONT* ZEditControl::GetFont() { return AsFont(GeomOf(m_fontRef)); }

// Properties and set-up -----------------------------------------------------------------------------------

void ZEditControl::ReadProperties(DBLK* block) {
  ZCONTROL::ReadProperties(block);
  s32 values[4] = {};
  block->GetInts(values, 4);
  block->NextGroup();
  m_fontRef = u32(values[0]);
  m_keptValue = values[1];
  m_caretColour = u32(values[2]);
  m_maxWidth = values[3];
  if (m_fontRef && !GetFont()) {
    zstring name;
    GetName(&name, true);
    SysCom->SetSource(ZSRC)->Printf("Font parameter for %s if not a ZFONT", name.c_str());
  }
  // Also clears a reference that resolves to some other kind of geom, so later tests see a plain
  // 0.
  if (!GetFont()) m_fontRef = 0;
}

void ZEditControl::CopyFrom(ZGEOM* other) {
  ZCONTROL::CopyFrom(other);
  if (ZEditControl* source = AsEditControl(other)) {
    m_fontRef = source->m_fontRef;
    m_keptValue = source->m_keptValue;
  }
}

void ZEditControl::PostInit() {
  ZCONTROL::PostInit();
  if (!GetFont()) return;
  // Emptied first, so that a repeated call does not list the same children twice.
  m_textObjects.clear();
  for (ZBaseGeom* child = GetFirstChild(); child; child = child->GetNextSibling()) {
    if (ZCHAROBJ* text = AsCharObj(child->GetOwner())) m_textObjects.push_back(RefOf(text));
  }
  m_firstTextRef = m_textObjects.empty() ? 0 : m_textObjects.front();
  // Made after the walk above, which would otherwise collect it as a text object and let SetText
  // overwrite its "I".
  if (!GetCaret()) MakeCaret();
}

void ZEditControl::MakeCaret() {
  ZCHAROBJ* caret = AsCharObj(CreateChild("Carret", "ZCHAROBJ", false, true));
  if (!caret) return;
  m_caretRef = RefOf(caret);
  caret->PreInit();
  caret->CallEvent(EVENT_INIT, 0, 0, nullptr);
  caret->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
  caret->SetFont(GetFont());
  // Stays hidden until OnFocusGained shows it.
  caret->SetHidden(true);
  caret->SetAlign(CaretAlign);
  caret->SetColor(m_caretColour);
  caret->SetText("I");
  caret->SetPos(CaretStart);
}

ZWINOBJ* ZEditControl::CreateCaretObject() {
  ZWINOBJ* caret = AsWindowObject(CreateChild("Caret", "ZWINOBJ", false, true));
  m_blinkTime = 0.0f;
  if (!caret) return nullptr;
  caret->Reset();
  caret->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
  caret->PreInit();
  caret->SetHidden(false);
  SysCom->SetSource(ZSRC)->Printf("ZEditControl::CreateCaretObject is no longer used");
  caret->SetDrawMode(2, 255);
  return caret;
}

// Text and caret --------------------------------------------------------------------------------------------

void ZEditControl::SetText(const char* text) {
  // The text is stored before the objects receive it, so they are handed m_text's own buffer and
  // not the caller's, which in InsertChar is a temporary gone after the call.
  m_text = text ? text : "";
  for (u32 ref : m_textObjects) {
    if (ZCHAROBJ* object = AsCharObj(GeomOf(ref))) object->SetText(m_text.c_str());
  }
  SetCursor(CharCount(m_text.c_str()));
}

void ZEditControl::Clear() {
  SetText("");
  if (GetCaret()) SetCursor(0);
}

void ZEditControl::SetCursor(s32 n) {
  ZCHAROBJ* caret = GetCaret();
  ZCHAROBJ* first = GetFirstTextObject();
  // Without a caret or a text object m_cursor keeps its old value too.
  if (!caret || !first) return;
  // Fresh bounds: the text may have changed since the frame last measured it.
  first->GetBounds();
  ZBaseGeom* node = first->GetNode();
  const float left = node->GetBoundCenter().x - node->GetBoundSize().x;
  const float x = std::trunc(float(first->GetTextWidth(u32(n < 0 ? 0 : n))) - left);
  if (caret->GetNode()->GetPos().x != x) caret->SetPos({x, 0.0f, 0.0f});
  m_cursor = n;
}

void ZEditControl::ShowCaret(bool on) {
  if (ZCHAROBJ* caret = GetCaret()) caret->SetHidden(!on);
}

// The time is stored in seconds. At tick 2048 the stored value is 2355 / 1024, about 2.3 s; Update
// turns it back into 2355 and toggles from tick 2356 on.
void ZEditControl::ToggleCaretAfterBlink(s32 now) { m_blinkTime = float(now + BlinkTicks) / 1024.0f; }

void ZEditControl::Update() {
  const s32 now = ZWINDOWS::ClockTicks();
  ZCHAROBJ* caret = GetCaret();
  if (!caret || now <= s32(m_blinkTime * 1024.0f)) return;
  // Counted from now and not from the missed time, so a long frame causes one toggle and no burst
  // to catch up.
  ToggleCaretAfterBlink(now);
  // The node's Hidden flag is the blink state itself: a hidden caret is shown, a shown one hidden.
  ShowCaret(caret->GetNode()->Has(ZBaseGeom::Hidden));
}

// Keys ------------------------------------------------------------------------------------------------------

void ZEditControl::InsertChar(u32 key) {
  ZCHAROBJ* first = GetFirstTextObject();
  if (!first) return;
  // No system interface, or a key that gives no character, ends as 0, which IsRefused turns away.
  const int given = SysInterface ? SysInterface->KeyToAscii(int(key)) : 0;
  const u32 c = given > 0 ? u32(given) : 0;
  if (IsRefused(c)) return;
  ZFONT* font = GetFont();
  // HasGlyph is asked because GetGlyph would log a missing character and answer with a substitute
  // glyph.
  if (!font || !font->HasGlyph(c)) return;
  const s32 width = first->GetTextWidth(u32(m_cursor));
  // The width is measured before the new character is added, so the last one may reach past the
  // limit: with a maximum of 100, a text 98 wide still takes a character 12 wide.
  if ((width == 0 && c == ' ') || width >= m_maxWidth) return;
  // Room for the longest UTF-8 character, four bytes, and the terminator.
  char bytes[5];
  Utf8EncodeChar(bytes, c);
  // Kept because SetText moves m_cursor to the end of the new text. Typing "c" after "ab" takes it
  // from 2 to 3.
  const s32 cursor = m_cursor;
  SetText((m_text + bytes).c_str());
  SetCursor(cursor + 1);
}

bool ZEditControl::HandleKey(u32 key) {
  if (m_textObjects.empty()) return false;
  switch (key) {
    case KEY_BACKSPACE:
      // Cuts from the start of the last character, not from its last byte, so a multi-byte
      // character goes as a whole. Empty text is left alone, yet the key still counts as handled.
      if (const int length = m_text.length(); length > 0) {
        const char* text = m_text.c_str();
        // A copy: SetText replaces the text it is cut from.
        const std::string rest(text, size_t(Utf8FindCharStart(text + length - 1, 3) - text));
        SetText(rest.c_str());
      }
      break;
    case KEY_TAB:
    // Swallowed: nothing changes, but the true below reports the key as handled.
    case KEY_ENTER:
      break;
    case KEY_ESCAPE:
      if (ZWINDOWS* system = GetSystem()) system->ReleaseFocus(this, true);
      break;
    case KEY_ARROW_LEFT:
    case KEY_ARROW_UP:
    case KEY_ARROW_RIGHT:
    case KEY_ARROW_DOWN:
      // Marks the key without moving the focus; OnKeyUp does that. The index is the offset from
      // the left arrow, so right, 0x27, sets entry 2.
      m_arrows[key - KEY_ARROW_LEFT] = 1;
      break;
    default:
      InsertChar(key);
      break;
  }
  return true;
}

bool ZEditControl::OnKeyUp(u32 key) {
  // Arrow keys in key-table order (left, up, right, down) and the neighbour each leads to.
  static constexpr int Directions[4] = {NEIGHBOUR_LEFT, NEIGHBOUR_UP, NEIGHBOUR_RIGHT, NEIGHBOUR_DOWN};
  // An arrow with no down or repeat since the focus arrived has no mark, so its release moves
  // nothing. The range test also keeps the index within the four entries.
  if (key >= KEY_ARROW_LEFT && key <= KEY_ARROW_DOWN && m_arrows[key - KEY_ARROW_LEFT]) {
    // A direction without a neighbour leaves the focus here.
    if (ZCONTROL* neighbour = GetNeighbour(Directions[key - KEY_ARROW_LEFT])) neighbour->TakeFocus();
  }
  return true;
}

// Focus -----------------------------------------------------------------------------------------------------

bool ZEditControl::OnFocusGained(u32 previousRef) {
  ZCONTROL::OnFocusGained(previousRef);
  // The menus a name is typed in run over the paused game: the caret blinks on.
  AddClassCall(EVENT_FRAME | EVENT_RUNWHILEPAUSED, 0);
  // Shown for a whole blink before its first toggle, so that it is seen at once.
  ShowCaret(true);
  ToggleCaretAfterBlink(ZWINDOWS::ClockTicks());
  // Only a hold this control took is given back: input already held by someone else stays so.
  ZWINDOWS* system = GetSystem();
  // The m_holdsInput test keeps a second focus gain from disabling input again, as a single
  // EnableInput gives it back later.
  if (system && !m_holdsInput && system->IsInputEnabled()) {
    system->DisableInput();
    m_holdsInput = true;
  }
  // Marks left from an earlier focus would let a stray key-up move on at once.
  for (u8& arrow : m_arrows) arrow = 0;
  ZCHAROBJ* first = GetFirstTextObject();
  if (!first) return false;
  // Counts what the text object shows, which need not have come through SetText.
  SetCursor(CharCount(first->GetText()));
  if (system) {
    system->AddListener(KeyEvents, 0, this, 0.0f, false);
    m_listening = true;
  }
  return true;
}

bool ZEditControl::OnFocusLost(u32 nextRef) {
  ZCONTROL::OnFocusLost(nextRef);
  DisableClassCall(EVENT_FRAME);
  ShowCaret(false);
  ZWINDOWS* system = GetSystem();
  // Input that was already disabled when the focus came is not enabled here.
  if (system && m_holdsInput) system->EnableInput();
  m_holdsInput = false;
  if (system) system->RemoveListener(KeyEvents, 0, this);
  // Both flags are cleared so that the destructor does not undo the same things again.
  m_listening = false;
  return true;
}
