/*
 * Lays one row of text out over several text objects and draws them from left to right, each with
 * its shadow and icon. Setting a text fills the objects and records one segment for each piece;
 * Draw and GetWidth go by the segments, so an object without one is not drawn even if it still
 * holds old text. Create comes first, since it makes the objects and decides whether the row has
 * icons, which in turn decides how SetText treats tokens. Objects are looked up again at each use
 * and may be gone, so every use tests for null.
 */
#include "LWBackground/zosdtext.h"

#include <cstring>

#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/zinputaction.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zfont.h"

// The function ExpandTokens is given for every row; SetKeyNameLookup with null puts this default
// back.
ZOSDText::KeyNameLookup ZOSDText::s_lookup = ZOSDText::EngineKeyName;

namespace {

constexpr u32 White = 0xFFFFFFFFu;
constexpr u32 Black = 0xFF000000u;
constexpr s32 TabWidth = 16;
constexpr s32 IconSpace = 32;

// A reference of 0 means no object, and a missing database gives null as well.
ZGEOM* GeomOf(u32 ref) {
  ZEngineDataBase* database = EngineDataBase();
  return database && ref ? database->GeomFromRef(s32(ref)) : nullptr;
}

// Where a "$name$" token starting at text[at] ends (the closing "$"); null when it is unclosed or
// its name is too long.
const char* TokenEnd(const char* at) {
  const char* close = strchr(at + 1, '$');
  if (!close || u32(close - at - 1) > ZOSDText::MaxTokenName) return nullptr;
  return close;
}

// The icon texture's rectangle of an icon code: u, v (pixels) and width; false for codes without one.
bool IconRect(s32 code, int* u, int* v, int* width) {
  struct Rect {
    s32 codes[4];
    int u, v;
  };
  static constexpr Rect Rects[] = {
      {{1, 19, 39, 0}, 0, 0},     {{2, 20, 40, 0}, 32, 0},    {{3, 21, 41, 0}, 64, 0},
      {{4, 22, 42, 0}, 96, 0},    {{5, 23, 49, 51}, 128, 0},  {{6, 24, 50, 52}, 160, 0},
      {{7, 27, 0, 0}, 0, 32},     {{8, 28, 0, 0}, 32, 32},    {{9, 29, 53, 0}, 64, 32},
      {{10, 30, 45, 0}, 96, 32},  {{11, 31, 46, 0}, 128, 32}, {{12, 32, 48, 0}, 160, 32},
      {{13, 33, 47, 0}, 192, 32}, {{14, 0, 0, 0}, 0, 64},     {{15, 44, 0, 0}, 32, 64},
      {{16, 36, 54, 0}, 224, 32}, {{17, 37, 55, 0}, 96, 64},  {{18, 38, 56, 0}, 128, 64},
      {{25, 43, 0, 0}, 192, 0},   {{26, 0, 0, 0}, 224, 0},    {{34, 0, 0, 0}, 0, 64},
      {{35, 0, 0, 0}, 64, 64},
  };
  for (const Rect& rect : Rects) {
    for (s32 c : rect.codes) {
      // Zeros only fill up the rows of the table, so code 0, a segment without an icon, must not
      // match them.
      if (c != 0 && c == code) {
        *u = rect.u, *v = rect.v, *width = code == 34 ? 64 : 32;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// The count is held to 1 to MaxObjects because it bounds each loop over the fixed arrays m_objects
// and m_shadows.
ZOSDText::ZOSDText(int objects)
    : m_objectCount(objects < 1 ? 1 : (objects > MaxObjects ? MaxObjects : objects)) {
  m_matrix.SetIdentity();
}

// The text objects are held only as reference numbers, so they are not released here; the icon
// widget is owned and goes with the row.
ZOSDText::~ZOSDText() = default;

// An empty display name counts as no key, so the token shows "<N/A>" instead of "[]". On false,
// keyName is left untouched.
bool ZOSDText::EngineKeyName(const char* action, std::string* keyName) {
  ZInputActions* actions = EngineInputActions();
  auto* found = actions ? dynamic_cast<ZInputAction*>(actions->FindAction(action)) : nullptr;
  if (!found) return false;
  const zstring name = found->GetKeyDisplayName(0, true);
  if (!name.c_str() || !*name.c_str()) return false;
  *keyName = name.c_str();
  return true;
}

// With "use" bound to a key named E, "Press $use$" becomes "Press [E]". Replacements are not
// scanned again, so a "$" in a key name opens no token. The text must not be null; the lookup may
// be, and then every token becomes "<N/A>".
std::string ZOSDText::ExpandTokens(const char* text, KeyNameLookup lookup) {
  std::string out;
  for (const char* at = text; *at && out.size() < MaxText;) {
    const char* close = *at == '$' ? TokenEnd(at) : nullptr;
    if (!close) {
      out += *at++;
      continue;
    }
    const std::string name(at + 1, close);
    std::string key;
    out += lookup && lookup(name.c_str(), &key) ? "[" + key + "]" : "<N/A>";
    at = close + 1;
  }
  // The loop tests the length before each step, so the last replacement can run past the limit and
  // is cut here.
  if (out.size() > MaxText) out.resize(MaxText);
  return out;
}

ZCHAROBJ* ZOSDText::GetTextObject(int index) const {
  return index >= 0 && index < m_objectCount ? AsCharObj(GeomOf(m_objects[index])) : nullptr;
}

ZCHAROBJ* ZOSDText::GetShadowObject(int index) const {
  return m_shadow && index >= 0 && index < m_objectCount ? AsCharObj(GeomOf(m_shadows[index])) : nullptr;
}

ZFONT* ZOSDText::GetFont() { return dynamic_cast<ZFONT*>(GeomOf(m_fontRef)); }

// Gives null when the parent is not a group or no text object can be made from its new child. The
// font is resolved here, so m_fontRef must be set before.
ZCHAROBJ* ZOSDText::MakeObject(ZGEOM* parent, u32 colour) {
  auto* group = dynamic_cast<ZGROUP*>(parent);
  ZCHAROBJ* object = group ? AsCharObj(group->CreateChild("OSDText", "ZCHAROBJ", false, false)) : nullptr;
  if (!object) return nullptr;
  object->SetPosition(0.0f, 0.0f, 0.0f);
  object->SetFont(GetFont());
  object->SetColor(colour);
  object->SetTabWidth(TabWidth);
  return object;
}

void ZOSDText::Create(u32 parentRef, u32 fontRef, const ZOSDTexture* iconTexture, bool shadow) {
  m_segments.clear();
  m_fontRef = fontRef;
  m_shadow = shadow ? 1 : 0;
  ZGEOM* parent = GeomOf(parentRef);
  for (int i = 0; i < m_objectCount; ++i) {
    // Objects that still resolve are kept, so a second call makes only the missing ones.
    if (!GetTextObject(i)) m_objects[i] = ZGEOM::RefOf(MakeObject(parent, White));
    if (m_shadow && !GetShadowObject(i)) m_shadows[i] = ZGEOM::RefOf(MakeObject(parent, Black));
  }
  if (iconTexture) {
    m_icons = std::make_unique<ZOSDIcon>(m_objectCount);
    m_icons->Create(iconTexture, 0, 0, 0, 0);
    // The icons stay hidden until Draw has placed them and knows how many to show.
    m_icons->SetVisible(false);
    m_iconTexture = iconTexture;
    m_hasIcons = 1;
  }
}

// The segment is recorded even when the object is gone, which keeps the segments in step with the
// object numbers.
void ZOSDText::ShowInObject(int index, const char* text, u32 length) {
  if (ZCHAROBJ* object = GetTextObject(index)) object->SetTextN(text, length);
  if (ZCHAROBJ* shadow = GetShadowObject(index)) shadow->SetTextN(text, length);
  Segment segment;
  segment.end = u16(length);
  segment.object = index;
  m_segments.push_back(segment);
}

// With 3 objects, "A $x$ B" gives the pieces "A " and " B"; the token itself goes into neither.
// With 2 objects, "A$x$B$y$C" gives "A" and "B$y$C".
void ZOSDText::SplitAtTokens(const char* text) {
  int object = 0;
  const char* piece = text;
  for (const char* at = text; *at;) {
    const char* close = *at == '$' ? TokenEnd(at) : nullptr;
    // Tokens past the last object but one stay in the last object's piece.
    if (!close || object >= m_objectCount - 1) {
      ++at;
      continue;
    }
    ShowInObject(object++, piece, u32(at - piece));
    piece = at = close + 1;
  }
  // The rest is shown even when empty, so a text that ends in a token still gets a last segment.
  ShowInObject(object, piece, u32(strlen(piece)));
}

void ZOSDText::SetText(const char* text) {
  if (m_icons) {
    // In a row with icons null leaves the text as it is; in a row without icons null or an empty
    // text removes the segments.
    if (!text) return;
    m_segments.clear();
    SplitAtTokens(text);
  } else {
    m_segments.clear();
    if (!text || !*text) return;
    const std::string expanded = ExpandTokens(text, s_lookup);
    ShowInObject(0, expanded.c_str(), u32(expanded.size()));
  }
  m_dirty = 1;
}

void ZOSDText::SetTextN(const char* text, u32 length) {
  if (!text) return SetText(nullptr);
  // SetText needs a terminated string, so the bytes are copied, up to the first zero byte or
  // MaxText.
  const std::string copy(text, strnlen(text, length > MaxText ? MaxText : length));
  SetText(copy.c_str());
}

// Goes around SetText, so tokens are neither expanded nor split, and MaxText does not apply.
void ZOSDText::SetTextRange(const char* text, u32 length) {
  m_segments.clear();
  ShowInObject(0, text ? text : "", text ? u32(strnlen(text, length)) : 0);
  m_dirty = 1;
}

void ZOSDText::Clear() {
  m_segments.clear();
  for (int i = 0; i < m_objectCount; ++i) {
    if (ZCHAROBJ* object = GetTextObject(i)) object->ClearText();
    if (ZCHAROBJ* shadow = GetShadowObject(i)) shadow->ClearText();
  }
  m_dirty = 1;
}

void ZOSDText::SetAnchor(s32 horizontal, s32 vertical, s32 xOffset, s32 yOffset) {
  SetHorizontalAnchor(horizontal, xOffset);
  SetVerticalAnchor(vertical, yOffset);
}

void ZOSDText::SetColour(u32 colour) {
  for (int i = 0; i < m_objectCount; ++i) {
    if (ZCHAROBJ* object = GetTextObject(i)) object->SetColor(colour);
  }
}

s32 ZOSDText::WidthOf(ZCHAROBJ* object) { return object ? object->GetTextWidth(~0u) : 0; }

s32 ZOSDText::GetWidth() {
  s32 width = 0;
  for (const Segment& segment : m_segments) {
    width += WidthOf(GetTextObject(segment.object));
    int u, v, w;
    if (segment.iconCode && IconRect(segment.iconCode, &u, &v, &w)) width += w;
  }
  return width;
}

// The text's height on the screen, from its object's bounds (its size is only the object's scale).
s32 ZOSDText::GetHeight() {
  if (m_segments.empty()) return 0;
  ZCHAROBJ* object = GetTextObject(m_segments[0].object);
  ZBaseGeom* node = object ? object->GetNode() : nullptr;
  return node ? s32(node->GetBoundSize().y * 2.0f) : 0;
}

// x moves on past the icon, ready for the next piece. Codes 15 and 35 get 10 pixels on either
// side: from x = 100 the icon is placed at 110 and x ends at 152. Other codes move x by their
// width alone.
void ZOSDText::DrawIcon(const Segment& segment, int index, float* x, float y) {
  int u, v, width;
  if (!IconRect(segment.iconCode, &u, &v, &width)) return;
  const bool spaced = segment.iconCode == 15 || segment.iconCode == 35;
  m_icons->SetAlpha(m_alpha, index);
  m_icons->SetTextureRect(u, v, width, 32, index);
  if (spaced) *x += 10.0f;
  m_icons->SetPosition(int(*x), int(y - 10.0f), index);
  *x += float(width) + (spaced ? 10.0f : 0.0f);
}

u8 ZOSDText::Draw(ZViewBase* view, ZCAMERA* camera) {
  if (!m_visible) return 0;
  float w = 0.0f, h = 0.0f;
  LayoutSize(view, &w, &h);
  // The total width is needed before the first piece is placed, because centring starts from the
  // row's left edge.
  s32 total = 0;
  for (const Segment& segment : m_segments)
    total += WidthOf(GetTextObject(segment.object)) + (segment.iconCode && m_icons ? IconSpace : 0);
  float x = 0.0f, y = 0.0f;
  switch (m_horizontalAnchor) {
    case 1:
      x = float(m_xOffset);
      break;
    case 2:
      // The offset runs from the right edge to the start of the row, with no width taken off: 640
      // wide and offset 150 start the row at 490.
      x = w - float(m_xOffset);
      break;
    case 3:
      // With a width of 640, a total of 101 and no offset, x is 320 - 50 = 270; the integer
      // division keeps the half pixel out.
      x = w * 0.5f - float(total / 2) + float(m_xOffset);
      break;
    default:
      break;
  }
  switch (m_verticalAnchor) {
    case 1:
      y = float(m_yOffset);
      break;
    case 2:
      y = h - float(m_yOffset);
      break;
    case 3:
      y = h * 0.5f + float(m_yOffset);
      break;
    default:
      break;
  }
  // Also a loaded alpha that is not a number draws as 0.
  const float clamped = m_alpha > 0.0f ? (m_alpha < 1.0f ? m_alpha : 1.0f) : 0.0f;
  const u8 alpha = u8(clamped * 255.0f);
  int icon = 0;
  for (const Segment& segment : m_segments) {
    ZCHAROBJ* object = GetTextObject(segment.object);
    if (!object) continue;
    object->SetAlpha(alpha);
    if (m_dirty) object->Invalidate();
    object->DrawSprites(view, m_matrix, camera, {x, y, 0.0f}, 2);
    if (ZCHAROBJ* shadow = GetShadowObject(segment.object)) {
      shadow->SetAlpha(alpha);
      shadow->Invalidate();
      shadow->DrawSprites(view, m_matrix, camera, {x + ShadowShift, y + ShadowShift, 0.0f}, 1);
    }
    x += float(WidthOf(object));
    if (m_icons && segment.iconCode && icon < m_icons->GetCapacity()) DrawIcon(segment, icon++, &x, y);
  }
  if (m_icons) {
    // DrawIcon only sets up the quads; the icons go out together here, once their number is known.
    m_icons->SetShownCount(icon);
    m_icons->SetVisible(true);
    m_icons->Draw(view, camera);
  }
  m_dirty = 0;
  return 1;
}

// The characters are not written, only the references of the objects that hold them. The object
// count is not written either, so the row must be loaded into one made with the same count;
// ZOSDTextBox saves and checks that count for its rows.
void ZOSDText::Save(ZSaveGame* writer) {
  writer->Write(m_shadow)->Write(m_visible)->Write(m_hasIcons);
  writer->Write(s32(m_fontRef))->Write(m_horizontalAnchor)->Write(m_verticalAnchor)->Write(m_xOffset);
  writer->Write(m_yOffset)->Write(m_alpha);
  for (int i = 0; i < m_objectCount; ++i) {
    writer->Write(s32(m_objects[i]));
    if (m_shadow) writer->Write(s32(m_shadows[i]));
  }
  if (m_hasIcons && m_icons) m_icons->Save(writer);
  writer->Write(s32(m_segments.size()));
  for (const Segment& segment : m_segments)
    writer->Write(segment.iconCode)->Write(segment.start)->Write(segment.end);
}

bool ZOSDText::Load(ZLoadGame* reader) {
  s32 font = 0;
  reader->Read(&m_shadow), reader->Read(&m_visible), reader->Read(&m_hasIcons);
  reader->Read(&font), reader->Read(&m_horizontalAnchor), reader->Read(&m_verticalAnchor);
  reader->Read(&m_xOffset), reader->Read(&m_yOffset), reader->Read(&m_alpha);
  m_fontRef = u32(font);
  for (int i = 0; i < m_objectCount; ++i) {
    s32 ref = 0, shadow = 0;
    reader->Read(&ref);
    // Shadow references are in the save only when the shadow flag was set, so the flag has to be
    // read before this loop.
    if (m_shadow) reader->Read(&shadow);
    m_objects[i] = u32(ref), m_shadows[i] = u32(shadow);
  }
  m_icons.reset();
  if (m_hasIcons) {
    m_icons = std::make_unique<ZOSDIcon>(m_objectCount);
    if (!m_icons->Load(reader)) return false;
  }
  s32 count = 0;
  reader->Read(&count);
  // Each segment has an object of its own, so there cannot be more segments than objects.
  if (reader->HasFailed() || count < 0 || count > m_objectCount) return false;
  m_segments.assign(size_t(count), Segment{});
  for (int i = 0; i < count; ++i) {
    Segment& segment = m_segments[size_t(i)];
    reader->ReadRecord(&segment.iconCode, &segment.start, &segment.end);
    // The object number is not saved: pieces fill the objects in order from 0, so it equals the
    // segment's position.
    segment.object = i;
  }
  m_dirty = 1;
  return !reader->HasFailed();
}
