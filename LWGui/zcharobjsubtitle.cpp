/*
 * Turns a message's text and duration into timed pages on a text object and its shadow. Each
 * accepted message sets the target and the requester before Write, which cuts, wraps, splits and
 * times the text in that order, since each step works on what the one before left in the shared
 * buffer. The timer then moves the read position from page to page until the text runs out. Pages
 * stay in that one buffer, parted by zero bytes, so saving the buffer, the read position and the
 * times is enough to go on after a load.
 */
#include "LWGui/zcharobjsubtitle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zsaydialogrecord.h"
#include "engine/eventsbase/zsndobjsoundsegment.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zfont.h"
#include "engine/zwindows/zwindows.h"

ZROUT_CLASSINFO(ZCHAROBJ_Subtitle, "Subtitle", "ZCHAROBJ", 1, EVENT_INIT | EVENT_TIMER | EVENT_MESSAGE);

namespace {

// The layouts of the picture: drawn for a wide screen (the render window's flag or the global
// value "WideScreen"), and three screens wide.
struct Layout {
  bool wide = false;
  bool triple = false;
};

Layout CurrentLayout() {
  Layout layout;
  GetLayoutFlags(&layout.wide, &layout.triple);
  layout.wide = layout.wide || GlobalWideScreen();
  return layout;
}

}  // namespace

ZCHAROBJ_Subtitle::ZCHAROBJ_Subtitle()
    : m_msgWrite(EngineMessageId("MSG_WRITESUBTITLE")),
      m_msgSayDialog(EngineMessageId("MSG_SayDialog")),
      m_msgHide(EngineMessageId("MSG_HideSubTitle")),
      m_msgExternal(EngineMessageId("MSG_ExternalSubTitle")) {}

// Rounds down to whole steps: 720 rows give 720 / 448 / 0.5 = 3.2, so 3 steps and a scale of 1.5.
// At 400 rows one step would give 0.5, which is raised to 1.
float ZCHAROBJ_Subtitle::TextScale(float screenHeight) {
  const float steps = std::floor(screenHeight / LayoutHeight / TextScaleStep);
  return std::max(1.0f, steps * TextScaleStep);
}

ZCHAROBJ* ZCHAROBJ_Subtitle::Target() { return AsCharObj(ZGEOM::GeomOf(m_targetRef)); }
ZCHAROBJ* ZCHAROBJ_Subtitle::Shadow() { return AsCharObj(ZGEOM::GeomOf(m_shadowRef)); }

void ZCHAROBJ_Subtitle::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  // A plain long in first place is taken as the shadow too, so the layout flag is read only from a
  // long that follows it.
  if (reader->PeekType() == DBLK_GEOMREF || reader->PeekType() == DBLK_LONG)
    m_shadowRef = u32(reader->GetInt());
  if (reader->PeekType() == DBLK_LONG) m_layoutAware = reader->GetBool();
  // A loaded game does not initialise the line again: the scene's place is kept from here.
  if (owner && owner->GetNode()) TakeScenePlace(owner->GetNode()->GetPos());
}

void ZCHAROBJ_Subtitle::TakeScenePlace(const ZVec3& place) {
  m_scenePlace = place;
  m_hasScenePlace = true;
}

// Set-up ------------------------------------------------------------------------------------------------

void ZCHAROBJ_Subtitle::OnInit() {
  ZCHAROBJ* line = GetOwnerAs<ZCHAROBJ>();
  if (!line) return;
  m_targetRef = ZGEOM::RefOf(line);
  if (ZEngineDataBase* database = EngineDataBase()) {
    database->GetSceneCom()->SetLongTyped("SubTitle", s32(m_targetRef), COMTYPE_GEOMREF);
    database->GetSceneCom()->SetLongTyped("SubTitle2", s32(SysMem ? SysMem->RefOf(this) : 0), COMTYPE_REF);
  }
  TakeScenePlace(line->GetNode()->GetPos());
  // The left edge becomes the margin that Write takes off both sides of the width when it wraps.
  m_margin = s32(PlaceInWindow(line));
  line->SetHidden(true);
  m_showing = false;
  if (ZCHAROBJ* shadow = Shadow()) shadow->SetHidden(true);
}

float ZCHAROBJ_Subtitle::PlaceInWindow(ZCHAROBJ* line) {
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  const Layout layout = CurrentLayout();
  // Starts from the kept scene place and not from the line's present position, so placing the line
  // again after a load does not scale a position already scaled.
  ZVec3 p = m_scenePlace;
  if (m_layoutAware && layout.wide) p.x /= 2.0f;
  if (!m_layoutAware && layout.triple) {
    p.x += TripleWidthShift * width;
    p.y /= 2.0f;
  }
  // Scene heights count up from the bottom edge, window positions down from the top: a y of 48 in
  // a window 896 high gives 896 - 96 = 800. The cast drops the fraction to land on a whole pixel.
  const ZVec3 at = {p.x, float(s32(height - height * p.y / LayoutHeight)), 0.0f};
  // The letters grow with the window as the line's place does: a line that keeps its pixels in a
  // larger window cannot be read.
  const float scale = TextScale(height);
  line->SetPos(at);
  line->SetSize(scale, scale);
  if (ZCHAROBJ* shadow = Shadow()) {
    shadow->SetPos({at.x + ShadowOffset, at.y + ShadowOffset, at.z});
    shadow->SetSize(scale, scale);
  }
  return p.x;
}

// Messages ----------------------------------------------------------------------------------------------

int ZCHAROBJ_Subtitle::OnMessage(u16 message, uword data) {
  ZCHAROBJ* own = GetOwnerAs<ZCHAROBJ>();
  if (message == m_msgWrite) {
    const ZSubtitleRecord* record = ZMsgRecord<const ZSubtitleRecord>::From(data);
    if (record && own) {
      // An external subtitle may have left the target on another object. The line takes it back
      // and forgets the requester, so the end of this text sends no message.
      m_targetRef = ZGEOM::RefOf(own);
      m_requesterRef = 0;
      Write(record->text, record->playLength);
    }
    return 1;
  }
  if (message == m_msgSayDialog) {
    const ZSayDialogRecord* record = ZMsgRecord<const ZSayDialogRecord>::From(data);
    ZEngineDataBase* database = EngineDataBase();
    if (record && own && database) {
      char key[16];
      std::snprintf(key, sizeof(key), "%u", record->localeId);
      m_targetRef = ZGEOM::RefOf(own);
      m_requesterRef = 0;
      // 50 frames at 0.04 s show the text for 2 seconds.
      Write(database->GetLocaleText("", key), float(record->frames) * SecondsPerFrame);
    }
  } else if (message == m_msgHide) {
    // Clearing the flag stops the timer from turning further pages. The requester is told nothing
    // here; it hears only of a text that ran out in NextPage.
    m_showing = false;
    // The shadow goes too: it would stay on the screen with the text's words.
    ShowPage(nullptr);
  } else if (message == m_msgExternal) {
    const ZExternalSubtitleRecord* record = ZMsgRecord<const ZExternalSubtitleRecord>::From(data);
    ZCHAROBJ* target = record ? AsCharObj(ZGEOM::GeomOf(record->textObject)) : nullptr;
    if (target && record->requester) {
      m_targetRef = ZGEOM::RefOf(target);
      m_requesterRef = record->requester;
      m_margin = record->margin;
      Write(record->text, record->duration);
    }
  }
  return 0;
}

// Saved state -------------------------------------------------------------------------------------------

bool ZCHAROBJ_Subtitle::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // LoadState reads these fields in the same order and widths, so a change here needs the same
  // change there.
  writer->Write(u8(m_showing ? 1 : 0))->Write(m_nextPageTime)->Write(m_pageDuration)->Write(m_endTime);
  writer->Write(s32(m_length))->Write(s32(m_readPos))->Write(s32(m_pages))->Write(m_margin);
  writer->Write(m_targetRef)->Write(m_requesterRef);
  // The pages with the ends between them, and the terminator.
  writer->WriteBytes(m_text, u32(m_length) + 1);
  return true;
}

bool ZCHAROBJ_Subtitle::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  u8 showing = 0;
  s32 length = 0, readPos = 0, pages = 0;
  reader->Read(&showing);
  reader->Read(&m_nextPageTime);
  reader->Read(&m_pageDuration);
  reader->Read(&m_endTime);
  reader->Read(&length);
  reader->Read(&readPos);
  reader->Read(&pages);
  reader->Read(&m_margin);
  reader->Read(&m_targetRef);
  reader->Read(&m_requesterRef);
  // Saves written before the read position stopped at the text's end may hold the place just past it.
  const bool fits =
      length >= 0 && length <= MaxTextBytes && readPos >= 0 && readPos <= length + 1 && pages >= 0;
  // The length is checked before it is used as a byte count: the longest allowed, 2051, plus the
  // terminator just fills the 2052 bytes of m_text.
  if (fits) reader->ReadBytes(m_text, u32(length) + 1);
  if (!fits || reader->HasFailed()) {
    ZGEOM* owner = GetOwner();
    SysCom->SetSource(ZSRC)->Printf("ERROR: the saved subtitle of %s is damaged",
                                    owner ? owner->GetShownName() : "NULL");
    reader->SetFailed();
    m_showing = false;
    m_length = m_readPos = m_pages = 0;
    m_text[0] = '\0';
    return false;
  }
  // The terminator is set again whatever byte was read, because paging relies on strlen within the
  // buffer.
  m_text[length] = '\0';
  m_length = length;
  m_readPos = std::min(readPos, length);
  m_pages = pages;
  m_showing = showing != 0;
  return true;
}

// The saved place and letters are those of the window the game was saved in: the line takes this
// window's. An external subtitle's target is another object's, which places it itself.
void ZCHAROBJ_Subtitle::PostLoad(int pass) {
  if (pass != 1) return;
  ZCHAROBJ* own = GetOwnerAs<ZCHAROBJ>();
  if (own && m_hasScenePlace) PlaceInWindow(own);
  if (m_showing) ShowPage(m_text + m_readPos);
}

// Pages -------------------------------------------------------------------------------------------------

void ZCHAROBJ_Subtitle::TakeText(const char* text) {
  if (!text) text = "";
  size_t length = strlen(text);
  if (length > size_t(MaxTextBytes)) {
    // Cut before the character that would not fit whole.
    length = size_t(Utf8FindCharStart(text + MaxTextBytes, 3) - text);
    SysCom->SetSource(ZSRC)->Printf("WARNING: Subtitle of %zu bytes cut to %zu bytes", strlen(text), length);
  }
  memcpy(m_text, text, length);
  m_text[length] = '\0';
  m_length = int(length);
  // After this the only line breaks in the buffer are those WrapLines puts in, which SplitPages
  // counts to find the page ends.
  for (int i = 0; i < m_length; ++i) {
    if (m_text[i] == '\n' || m_text[i] == '\r') m_text[i] = ' ';
  }
}

// Breaks replace blanks in place, so the length stays the same. With advances of 10, no kerning
// and a width of 100, "hello there" passes the width at its eleventh character; the blank becomes
// a break and "there" starts the new line at 50. Without a font the text stays unbroken and makes
// one page.
void ZCHAROBJ_Subtitle::WrapLines(float width) {
  ZCHAROBJ* target = Target();
  ZFONT* font = target ? target->GetFont() : nullptr;
  if (!font) return;
  const char* cursor = m_text;
  s64 lineWidth = 0;
  u32 previous = 0;
  char* lastBlank = nullptr;
  while (*cursor) {
    char* at = m_text + (cursor - m_text);
    const u32 code = Utf8DecodeChar(&cursor);
    if (code == ' ') lastBlank = at;
    if (previous) lineWidth -= font->GetKerning(previous, code);
    lineWidth += font->GetGlyph(code).advance;
    previous = code;
    // A word wider than the line has no blank to break at, so it runs past the width until the
    // next blank comes.
    if (float(lineWidth) <= width || !lastBlank) continue;
    // The line restarts after the blank: what follows it is measured again.
    *lastBlank = '\n';
    lineWidth = 0;
    previous = 0;
    // If the character that passed the width is itself the blank, nothing follows it yet and the
    // new line starts at zero.
    for (const char* again = lastBlank + 1; again < cursor;) {
      const u32 next = Utf8DecodeChar(&again);
      if (previous) lineWidth -= font->GetKerning(previous, next);
      lineWidth += font->GetGlyph(next).advance;
      previous = next;
    }
    lastBlank = nullptr;
  }
}

void ZCHAROBJ_Subtitle::SplitPages() {
  m_pages = 1;
  int breaks = 0;
  for (int i = 0; i < m_length; ++i) {
    // Odd breaks stay as the break inside a page, even ones become page ends. Five lines have four
    // breaks: the second and fourth turn to zero bytes, giving three pages of two, two and one
    // lines.
    if (m_text[i] != '\n' || ++breaks % 2) continue;
    m_text[i] = '\0';
    ++m_pages;
  }
}

void ZCHAROBJ_Subtitle::TimePages(float duration, float now) {
  // Also keeps the divisions below from dividing by zero, by the length or by the number of pages
  // before the last.
  if (m_length == 0 || m_pages == 1) {
    m_pageDuration = duration;
    m_endTime = now + duration;
    return;
  }
  int lastPage = m_length;
  while (lastPage > 0 && m_text[lastPage - 1]) --lastPage;
  // The last page gets a share by its bytes, the others split the rest evenly. With 100 bytes in
  // three pages, the last from byte 80, 10 seconds give 2 to the last and 4 to each other page.
  // With 5 seconds the last share is 1, below the minimum, so the end moves to 2 + 2 + 2 = 6
  // seconds from now.
  const float last = duration * (float(m_length - lastPage) / float(m_length));
  m_pageDuration = (duration - last) / float(m_pages - 1);
  m_endTime =
      last < LastPageMinimum ? now + m_pageDuration * float(m_pages - 1) + LastPageMinimum : now + duration;
}

void ZCHAROBJ_Subtitle::ShowPage(const char* page) {
  for (ZCHAROBJ* object : {Target(), Shadow()}) {
    if (!object) continue;
    if (page) object->SetText(page);
    object->SetHidden(page == nullptr);
  }
}

void ZCHAROBJ_Subtitle::Write(const char* text, float duration) {
  ZCHAROBJ* target = Target();
  if (!target) return;
  target->SetHidden(true);
  TakeText(text);
  // The target measures with its font: it takes the text first.
  target->SetText(m_text);
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  if (m_layoutAware) {
    const Layout layout = CurrentLayout();
    if (layout.wide) width *= WideScreenShare;
    if (layout.triple) width *= TripleWidthShare;
  }
  // The font's advances are measured at the letters' own size; the target draws them at its scale.
  const float scale = target->GetSize().x > 0.0f ? target->GetSize().x : 1.0f;
  // Dividing by the scale brings the window's pixels to the font's units: 1280 wide with a margin
  // of 40 and a scale of 1.5 leaves 1200 / 1.5 = 800 for a line.
  WrapLines((width - 2.0f * float(m_margin)) / scale);
  SplitPages();
  // One reading of the clock serves both the end time and the first page's time, so the two agree.
  const float now = EngineSeconds();
  TimePages(duration, now);
  m_readPos = 0;
  ShowPage(m_text);
  m_showing = true;
  m_nextPageTime = now + m_pageDuration;
}

void ZCHAROBJ_Subtitle::NextPage() {
  // The last page's end is the text's end: the read position stops there, where a saved line reads
  // it back.
  if (m_readPos < m_length) m_readPos = std::min(m_readPos + int(strlen(m_text + m_readPos)) + 1, m_length);
  if (m_readPos < m_length) {
    ShowPage(m_text + m_readPos);
    m_showing = true;
    m_nextPageTime = EngineSeconds() + m_pageDuration;
    return;
  }
  ShowPage(nullptr);
  m_showing = false;
  // Sent last, once the line is hidden and its state settled, so a new text the requester writes
  // in answer is not hidden again by this call.
  if (m_requesterRef) {
    if (ZGEOM* owner = GetOwner()) owner->SendMessageToRef(m_requesterRef, m_msgHide, 0);
  }
}

void ZCHAROBJ_Subtitle::OnTimer() {
  if (!m_showing) return;
  const float now = EngineSeconds();
  // The end time can come before the page's own time, as when the last page's share is shorter
  // than m_pageDuration. A late tick still turns only one page.
  if (now >= m_nextPageTime || now >= m_endTime) NextPage();
}
