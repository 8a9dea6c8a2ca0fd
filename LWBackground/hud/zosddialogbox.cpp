/*
 * Breaks a text into lines at spaces, shows them two at a time and turns the pages by the engine
 * clock. ShowText copies the strings and runs Show, which has BreakLines fill m_lineStarts,
 * divides the duration among the pages and lets NextPage fill the rows. From then on Update calls
 * NextPage when a time is up, and NextPage closes the box once no line is left. m_pageLine ties
 * these together: it indexes the next page's first line, so it is already past the page in view.
 */
#include "LWBackground/zosddialogbox.h"

#include <cstring>

#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zcharobj.h"

namespace {

constexpr int RowObjects = 3;
// The last page of a text with several pages stays at least this long, even if its share of the
// duration is shorter.
constexpr float TailSeconds = 2.0f;
constexpr s32 FrameHeight = 40;

}  // namespace

// The three rows exist from construction on, but m_frame stays null until Create gets a texture or
// Load finds a saved frame, hence the null checks on it.
ZOSDDialogBox::ZOSDDialogBox()
    : m_line1(std::make_unique<ZOSDText>(RowObjects)),
      m_line2(std::make_unique<ZOSDText>(RowObjects)),
      m_speaker(std::make_unique<ZOSDText>(RowObjects)) {}

ZOSDDialogBox::~ZOSDDialogBox() = default;

float ZOSDDialogBox::LayoutWidth() const {
  if (m_layoutWidth > 0.0f) return m_layoutWidth;
  ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1);
  return float(window ? window->GetWidth() : ZRenderDraw::DefaultWidth);
}

// A split screen's half or quarter is its player's screen: the lines break at its width, not the
// window's. The page being shown stays in view, broken anew.
void ZOSDDialogBox::TakeLayoutWidth(ZViewBase* view) {
  float width = 0.0f, height = 0.0f;
  LayoutSize(view, &width, &height);
  if (width <= 0.0f || width == m_layoutWidth) return;
  m_layoutWidth = width;
  if (m_frame) {
    m_frame->SetWidth(s32(width) - 2 * m_margin + 16);
    m_frame->Invalidate();
  }
  if (!m_active || !m_hasText) return;
  // Read before BreakLines overwrites the table. NextPage has already moved m_pageLine on by two,
  // so the page in view starts two entries back.
  const s32 shownFrom = m_pageLine >= 2 ? m_lineStarts[m_pageLine - 2] : 0;
  BreakLines();
  s32 page = 0;
  // Finds the last page that starts at or before the old one and still has text. With the old page
  // at byte 80 and new starts 0, 30, 60, 90, 120, it stops at index 2: 60 is not past 80, but 120
  // is.
  while (page + 3 < LineStarts && m_lineStarts[page + 2] <= shownFrom &&
         m_lineStarts[page + 2] != m_lineStarts[page + 3])
    page += 2;
  // NextPage restarts the page's time; putting the old deadline back keeps a width change from
  // prolonging the page.
  const float nextPageTime = m_nextPageTime;
  m_pageLine = page;
  // NextPage only ever hides the second row, so it has to be shown again in case the new page
  // fills it.
  m_line2->SetVisible(true);
  NextPage();
  m_nextPageTime = nextPageTime;
}

void ZOSDDialogBox::Create(u32 parentRef, u32 fontRef, const ZOSDTexture* icons, bool shadow,
                           const ZOSDTexture* frameTexture) {
  for (ZOSDText* row : {m_line1.get(), m_line2.get(), m_speaker.get()})
    row->Create(parentRef, fontRef, icons, shadow);
  m_speaker->SetColour(SpeakerColour);
  m_speaker->SetText("SPEAKER NAME ( you shouldnt see this! )");
  m_speaker->SetVisible(false);
  if (frameTexture) {
    // The frame is given the address of the box's own copy, not of the caller's texture.
    m_frameTexture = *frameTexture;
    m_frame = std::make_unique<ZOSDFrame>();
    m_frame->Create(&m_frameTexture, 0, 0, 0, 0);
    m_frame->SetWidth(s32(LayoutWidth()) - 2 * m_margin + 16);
    m_frame->SetHeight(FrameHeight);
    m_frame->Invalidate();
    m_frame->SetVisible(false);
  }
  SetLayout(m_horizontalAnchor, m_verticalAnchor, m_xOffset, m_yOffset);
}

void ZOSDDialogBox::SetLayout(s32 horizontal, s32 vertical, s32 xOffset, s32 yOffset) {
  m_horizontalAnchor = horizontal, m_verticalAnchor = vertical;
  // Kept as 16 bits, so offsets must fit that range: later calls lay the box out again from these
  // values.
  m_xOffset = s16(xOffset), m_yOffset = s16(yOffset);
  const s32 x = xOffset + 3;
  // Rows stand 16 apart. Without a speaker row the two lines take the offsets 35 and 19, leaving
  // no gap where the name would be.
  if (m_speakerEnabled) {
    m_speaker->SetAnchor(horizontal, vertical, x, yOffset + 35);
    m_line1->SetAnchor(horizontal, vertical, x, yOffset + 19);
    m_line2->SetAnchor(horizontal, vertical, x, yOffset + 3);
  } else {
    m_line1->SetAnchor(horizontal, vertical, x, yOffset + 35);
    m_line2->SetAnchor(horizontal, vertical, x, yOffset + 19);
  }
  if (m_frame) {
    m_frame->SetFrameAnchor(horizontal, vertical, xOffset - 3, yOffset);
    m_frame->Invalidate();
  }
}

void ZOSDDialogBox::GetLayout(s32* horizontal, s32* vertical, s32* xOffset, s32* yOffset) const {
  *horizontal = m_horizontalAnchor, *vertical = m_verticalAnchor, *xOffset = m_xOffset, *yOffset = m_yOffset;
}

void ZOSDDialogBox::SetSpeakerEnabled(bool enabled) {
  m_speakerEnabled = enabled ? 1 : 0;
  m_speaker->SetVisible(enabled && m_hasSpeaker && m_active);
  SetLayout(m_horizontalAnchor, m_verticalAnchor, m_xOffset, m_yOffset);
}

void ZOSDDialogBox::SetFrameVisible(bool visible) {
  m_drawFrame = visible ? 1 : 0;
  if (!m_frame) return;
  m_frame->SetVisible(visible);
  m_frame->Invalidate();
}

void ZOSDDialogBox::Invalidate() {
  for (ZOSDText* row : {m_line1.get(), m_line2.get(), m_speaker.get()}) row->Invalidate();
  if (m_frame) m_frame->Invalidate();
}

s32 ZOSDDialogBox::MeasureWidth(const char* text, u32 bytes) {
  // The first row's own text object serves as the ruler and is left holding the measured text, so
  // a caller of BreakLines must run NextPage afterwards to set the row again. Without an object
  // every width is 0 and nothing breaks.
  ZCHAROBJ* object = m_line1->GetTextObject(0);
  if (!object) return 0;
  object->SetTextN(text, bytes);
  return object->GetTextWidth(~0u);
}

void ZOSDDialogBox::ShowText(const char* speaker, const char* text, float durationSeconds) {
  m_pageTime = durationSeconds;
  m_text = text ? text : "";
  m_hasText = text != nullptr;
  m_pageLine = 0;
  m_hasSpeaker = speaker != nullptr;
  m_speakerText = speaker ? speaker : "";
  if (speaker) m_speaker->SetText(m_speakerText.c_str());
  Show(durationSeconds);
}

int ZOSDDialogBox::BreakLines() {
  // Starts past the last line's repeat the text's end: no page follows.
  for (s32& start : m_lineStarts) start = s32(m_text.size()) - 1;
  const float limit = LayoutWidth() - 2.0f * float(m_margin);
  int count = 1;
  m_lineStarts[0] = 0;
  s32 lineStartWidth = 0, spaceWidth = 0;
  s32 lastSpace = -1;
  for (u32 at = 0; at < m_text.size();) {
    // Steps over UTF-8 continuation bytes, so that no character is measured in part.
    u32 next = at + 1;
    while (next < m_text.size() && (u8(m_text[next]) & 0xC0) == 0x80) ++next;
    if (m_text[at] == ' ') {
      lastSpace = s32(at);
      spaceWidth = MeasureWidth(m_text.c_str(), at);
    }
    const s32 width = MeasureWidth(m_text.c_str(), next);
    // Widths run from the start of the text, so the line's own width is the difference. With a
    // limit of 340, a space at width 320 and the next word reaching 345, the line breaks at that
    // space and the new one measures 25. A word wider than the limit is not split, as no space
    // lies past the line's start.
    if (float(width - lineStartWidth) > limit && lastSpace > m_lineStarts[count - 1]) {
      if (count < LineStarts) m_lineStarts[count++] = lastSpace;
      lineStartWidth = spaceWidth;
    }
    at = next;
  }
  return count;
}

void ZOSDDialogBox::Show(float durationSeconds) {
  if (m_text.empty()) return Close();
  const int starts = BreakLines();
  const float now = EngineSeconds();
  if (starts <= 2) {
    m_pageTime = durationSeconds;
    m_endTime = now + durationSeconds;
  } else {
    // For 200 bytes over 10 seconds with starts 0, 45, 90, 135, 180 there are 3 pages. The last
    // holds 20 bytes, a share of 1 second, so the first two get 4.5 each. As 1 is under
    // TailSeconds, the end moves to 9 + 2 = 11 seconds.
    const int pages = (starts + 1) / 2;
    const float lastChars = float(m_text.size()) - float(m_lineStarts[2 * (pages - 1)]);
    const float last = durationSeconds * (lastChars / float(m_text.size()));
    m_pageTime = (durationSeconds - last) / float(pages - 1);
    m_endTime =
        last < TailSeconds ? now + m_pageTime * float(pages - 1) + TailSeconds : now + durationSeconds;
  }
  m_reserved = 0;
  m_line1->SetVisible(true);
  m_line2->SetVisible(true);
  if (m_frame) m_frame->SetVisible(true);
  NextPage();
  if (!m_active && m_pageLine == 0) return;
  m_nextPageTime = now + m_pageTime;
  m_speaker->SetVisible(m_hasSpeaker && m_speakerEnabled);
  m_active = 1;
}

void ZOSDDialogBox::NextPage() {
  const s32 p = m_pageLine;
  // Equal neighbouring starts mark the end of the text. After Load there is no text, so the first
  // page turn closes the box.
  if (!m_hasText || p < 0 || p > LineStarts - 2 || m_lineStarts[p] == m_lineStarts[p + 1]) return Close();
  const char* text = m_text.c_str();
  // The extra byte takes in the space at the break, or the text's final byte on the last line,
  // whose following start is the size less one.
  m_line1->SetTextRange(text + m_lineStarts[p], u32(m_lineStarts[p + 1] - m_lineStarts[p] + 1));
  // A page's second line needs a start after it inside the table.
  if (p + 2 >= LineStarts || m_lineStarts[p + 1] == m_lineStarts[p + 2])
    m_line2->SetVisible(false);
  else
    m_line2->SetTextRange(text + m_lineStarts[p + 1], u32(m_lineStarts[p + 2] - m_lineStarts[p + 1] + 1));
  m_pageLine = p + 2;
  m_nextPageTime = EngineSeconds() + m_pageTime;
}

void ZOSDDialogBox::Close() {
  m_active = 0;
  for (ZOSDText* row : {m_line1.get(), m_line2.get(), m_speaker.get()}) row->SetVisible(false);
  if (m_frame) m_frame->SetVisible(false);
}

void ZOSDDialogBox::Update() {
  if (!m_active) return;
  const float now = EngineSeconds();
  if (now >= m_nextPageTime || now >= m_endTime) NextPage();
}

u8 ZOSDDialogBox::Draw(ZViewBase* view, ZCAMERA* camera) {
  // Done even while inactive, so that the next text is broken at this view's width.
  TakeLayoutWidth(view);
  if (!m_active) return 0;
  // The frame first: its lines share its layer, which draws in the order it is queued.
  if (m_drawFrame && m_frame) {
    m_frame->Invalidate();
    m_frame->Draw(view, camera);
  }
  for (ZOSDText* row : {m_speaker.get(), m_line1.get(), m_line2.get()}) row->Draw(view, camera);
  return 1;
}

void ZOSDDialogBox::RemapTextures(const ZOSDTextureRemap& remap) {
  for (ZOSDWidget* part :
       {static_cast<ZOSDWidget*>(m_line1.get()), static_cast<ZOSDWidget*>(m_line2.get()),
        static_cast<ZOSDWidget*>(m_speaker.get()), static_cast<ZOSDWidget*>(m_frame.get())})
    if (part) part->RemapTextures(remap);
  // Save writes this handle apart from the frame's own data, so it must follow the remap too.
  m_frameTexture.handle = remap(m_frameTexture.handle);
}

void ZOSDDialogBox::Save(ZSaveGame* writer) {
  // The order of writes is the format: Load reads the same fields in the same order, and the
  // frame's data follows only if its presence byte is 1.
  for (ZOSDText* row : {m_line1.get(), m_line2.get(), m_speaker.get()}) row->Save(writer);
  for (s32 start : m_lineStarts) writer->Write(start);
  writer->Write(m_pageLine)->Write(m_margin)->Write(m_reserved)->Write(m_pageTime)->Write(m_endTime);
  writer->Write(m_nextPageTime)->Write(m_active)->Write(m_xOffset)->Write(m_yOffset)->Write(m_drawFrame);
  writer->Write(m_horizontalAnchor)
      ->Write(m_verticalAnchor)
      ->Write(m_speakerEnabled)
      ->Write(u8(m_frame ? 1 : 0));
  if (!m_frame) return;
  writer->Write(m_frameTexture.handle)->Write(m_frameTexture.width)->Write(m_frameTexture.height);
  m_frame->Save(writer);
}

bool ZOSDDialogBox::Load(ZLoadGame* reader) {
  for (ZOSDText* row : {m_line1.get(), m_line2.get(), m_speaker.get()}) {
    if (!row->Load(reader)) return false;
  }
  for (s32& start : m_lineStarts) reader->Read(&start);
  reader->Read(&m_pageLine), reader->Read(&m_margin), reader->Read(&m_reserved), reader->Read(&m_pageTime);
  reader->Read(&m_endTime), reader->Read(&m_nextPageTime), reader->Read(&m_active), reader->Read(&m_xOffset);
  reader->Read(&m_yOffset), reader->Read(&m_drawFrame), reader->Read(&m_horizontalAnchor);
  reader->Read(&m_verticalAnchor), reader->Read(&m_speakerEnabled);
  u8 framePresent = 0;
  reader->Read(&framePresent);
  // A loaded box shows its rows as they were saved; the text it paged is gone.
  m_text.clear(), m_hasText = false, m_speakerText.clear(), m_hasSpeaker = false;
  // Checked before the presence byte is used; on failure the old frame stays, though rows and
  // fields may already be overwritten.
  if (reader->HasFailed()) return false;
  m_frame.reset();
  if (!framePresent) return true;
  reader->ReadRecord(&m_frameTexture.handle, &m_frameTexture.width, &m_frameTexture.height);
  m_frame = std::make_unique<ZOSDFrame>();
  return m_frame->Load(reader) && !reader->HasFailed();
}
