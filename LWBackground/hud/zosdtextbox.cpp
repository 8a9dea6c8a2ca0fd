/*
 * Keeps a stack of text rows inside a frame, adds lines to it and lets them expire one at a time.
 * The first m_usedRows entries of m_rows are the ones on show; lines are added and removed by
 * rotating the row widgets, which are reused, not made again. In add mode 1 new lines go below the
 * old ones, otherwise on top, so the oldest line is the first row or the last used one. Setters
 * mark the box dirty, and Draw places the frame again before it draws the frame and then the rows.
 */
#include "LWBackground/zosdtextbox.h"

#include <algorithm>
#include <cstring>

#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr u32 White = 0xFFFFFFFFu;
constexpr s32 MinFrameHeight = 16;
constexpr int MaxRows = 256;

// Each of the colour's four bytes times the factor, truncated.
u32 Darkened(u32 colour, float factor) {
  u32 out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= u32(float((colour >> shift) & 0xFF) * factor) << shift;
  return out;
}

}  // namespace

ZOSDTextBox::ZOSDTextBox(int objectsPerRow)
    : m_frame(std::make_unique<ZOSDFrame>()), m_objectsPerRow(objectsPerRow) {
  m_matrix.SetIdentity();
}

ZOSDTextBox::~ZOSDTextBox() = default;

// Create the box before adding text: without rows AddLine drops every line. The row count is held
// to 0 to MaxRows, the same limit Load accepts.
void ZOSDTextBox::Create(u32 parentRef, u32 fontRef, const ZOSDTexture* frameTexture, int rows,
                         const ZOSDTexture* icons) {
  m_frame->Create(frameTexture, 0, 0, 0, 0);
  m_rows.clear();
  for (int i = 0; i < std::clamp(rows, 0, MaxRows); ++i) {
    auto text = std::make_unique<ZOSDText>(m_objectsPerRow);
    text->Create(parentRef, fontRef, icons, false);
    text->SetColour(White);
    m_rows.push_back({std::move(text), White});
  }
  // The line height is that of a sample text in the first row, which is then emptied again.
  m_lineHeight = 0;
  if (m_rows.empty()) return;
  ZOSDText* first = m_rows[0].text.get();
  first->SetText("SPEAKER NAME");
  m_lineHeight = first->GetHeight();
  first->Clear();
}

void ZOSDTextBox::Invalidate() {
  m_dirty = 1;
  m_frame->Invalidate();
  for (Row& row : m_rows) row.text->Invalidate();
}

// Needs at least one row, since it steps one past the beginning; both callers make sure of that
// first.
void ZOSDTextBox::RotateFirstToEnd() { std::rotate(m_rows.begin(), m_rows.begin() + 1, m_rows.end()); }

// The pair is a backslash and the letter n as two characters, not a line feed. The pieces are
// added from the last to the first with add mode 0, which puts each on top, so they end up in
// reading order: "ab\ncd" adds "cd", then "ab" above it. The box's own add mode is put back after
// each piece.
void ZOSDTextBox::AddText(const char* text, u32 colour) {
  if (!text) return;
  const u32 length = u32(strlen(text));
  // Pieces after each backslash-n pair, from the last to the first, go on top of each other.
  u32 end = length;
  bool split = false;
  for (u32 at = length >= 3 ? length - 1 : 0; at >= 2; --at) {
    if (text[at - 1] != '\\' || text[at] != 'n') continue;
    if (!split) split = true;
    const s32 mode = m_addMode;
    m_addMode = 0;
    AddLine(text + at + 1, end - (at + 1), colour);
    m_addMode = mode;
    // The next piece ends before the backslash, and the extra step back keeps the pair from being
    // looked at again.
    end = at - 1;
    --at;
  }
  if (!split) return AddLine(text, length, colour);
  const s32 mode = m_addMode;
  m_addMode = 0;
  AddLine(text, end, colour);
  m_addMode = mode;
}

void ZOSDTextBox::AddLine(const char* text, u32 length, u32 colour) {
  // An empty piece, such as the one after a pair that ends the text, takes up no row.
  if (!text || length == 0 || m_rows.empty()) return;
  const int rows = int(m_rows.size());
  int target = 0;
  if (m_addMode == 1) {
    // When the box is full the oldest row moves to the end and is reused: with 3 rows in use the
    // count drops to 2, the new line goes into row 2, and the count is 3 again.
    if (m_usedRows >= rows) {
      RotateFirstToEnd();
      m_lineTimer = 0.0f;
      --m_usedRows;
    }
    target = m_usedRows++;
  } else {
    if (m_usedRows > 0) {
      // Rotating the other way brings the last row to the top, where the new line overwrites it.
      // In a full box that row held the oldest line. With no rows in use, row 0 can be taken as it
      // is.
      std::rotate(m_rows.rbegin(), m_rows.rbegin() + 1, m_rows.rend());
      m_lineTimer = 0.0f;
    }
    if (m_usedRows < rows) ++m_usedRows;
  }
  Row& row = m_rows[size_t(target)];
  row.colour = colour;
  row.text->SetTextN(text, length);
  row.text->SetColour(colour);
  m_lineTimer = 0.0f;
  // Draw hides the box once it has no rows in use, so a new line has to show it again.
  m_visible = 1;
  if (m_autoWidth) {
    s32 widest = 0;
    // Only the rows in use count, as the others may still hold old text.
    for (int i = 0; i < m_usedRows; ++i) widest = std::max(widest, m_rows[size_t(i)].text->GetWidth());
    SetWidth(widest + 10);
  }
  m_dirty = 1;
}

// Takes away one line each time more than m_lineSeconds have passed since the last line was added
// or removed.
void ZOSDTextBox::Update() {
  m_lineTimer += SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  if (m_lineTimer <= m_lineSeconds) return;
  // In add mode 1 the oldest line is the first row, so it is moved behind the rows in use before
  // the count drops. In the other mode it is already the last one in use, and lowering the count
  // is enough.
  if (m_addMode == 1 && m_usedRows > 0) RotateFirstToEnd();
  if (m_usedRows > 0) {
    --m_usedRows;
    m_dirty = 1;
  }
  m_lineTimer = 0.0f;
}

void ZOSDTextBox::SetAlpha(float alpha) {
  for (Row& row : m_rows) row.text->SetAlpha(alpha);
  m_frame->SetAlpha(alpha, ZOSDSpriteList::All);
}

void ZOSDTextBox::SetAnchor(s32 horizontal, s32 vertical, s32 xOffset, s32 yOffset) {
  // Setting the same anchor again leaves the box clean, so it can be called each frame without
  // placing the frame anew.
  if (horizontal == m_horizontalAnchor && vertical == m_verticalAnchor && xOffset == m_xOffset &&
      yOffset == m_yOffset)
    return;
  m_horizontalAnchor = horizontal, m_verticalAnchor = vertical, m_xOffset = xOffset, m_yOffset = yOffset;
  m_dirty = 1;
}

void ZOSDTextBox::SetWidth(s32 width) {
  if (width != m_boxWidth) m_boxWidth = width, m_dirty = 1;
}

void ZOSDTextBox::SetHeight(s32 height) {
  if (height != m_boxHeight) m_boxHeight = height, m_dirty = 1;
}

// Sets the frame's anchor and works out m_left and m_top, the corner DrawRows places the text
// from. Anchors 0 and 1 are treated alike. From the right, a width of 640, an offset of 20 and a
// box 200 wide give m_left = 420.
void ZOSDTextBox::PlaceFrame(float width, float height) {
  switch (m_horizontalAnchor) {
    case 0:
    case 1:
      m_frame->SetFrameHorizontal(1, m_xOffset), m_left = m_xOffset;
      break;
    case 2:
      m_frame->SetFrameHorizontal(2, m_xOffset), m_left = s32(width) - m_xOffset - m_boxWidth;
      break;
    default:
      break;
  }
  switch (m_verticalAnchor) {
    case 0:
    case 1:
      m_frame->SetFrameVertical(1, m_yOffset), m_top = m_yOffset;
      break;
    case 2:
      m_frame->SetFrameVertical(2, m_yOffset), m_top = s32(height) - m_yOffset - m_boxHeight;
      break;
    // Centred: the rows' top in signed pixels, however the offset compares with the box.
    case 3:
      m_frame->SetFrameVertical(3, m_yOffset),
          m_top = s32(height * 0.5f - float(m_yOffset - m_boxHeight) * 0.5f);
      break;
    default:
      break;
  }
  m_frame->SetWidth(m_boxWidth);
  m_frame->SetHeight(m_boxHeight);
}

u8 ZOSDTextBox::Draw(ZViewBase* view, ZCAMERA* camera) {
  if (!m_visible) return 0;
  float width = 0.0f, height = 0.0f;
  LayoutSize(view, &width, &height);
  if (m_dirty && width > 0.0f) PlaceFrame(width, height);
  if (m_usedRows > 0) {
    m_frame->SetVisible(true);
    // Replaces the height PlaceFrame set with one that fits the rows in use: 3 rows of 20, a gap
    // of 2 and a margin of 4 give 60 + 4 + 8 = 72.
    m_frame->SetHeight(
        std::max(MinFrameHeight, m_usedRows * m_lineHeight + (m_usedRows - 1) * m_lineGap + 2 * m_marginY));
  } else {
    m_frame->SetVisible(false);
    // From the next call on Draw returns at once, until AddLine makes the box visible again.
    m_visible = 0;
  }
  if (m_dirty) {
    m_frame->Invalidate();
    m_dirty = 0;
  }
  // The rows share the frame's layer, where sprites draw in the order they are queued: the frame
  // goes first so its translucent fill lies under the letters, not over them.
  m_frame->Draw(view, camera);
  DrawRows(view, camera);
  return 1;
}

void ZOSDTextBox::DrawRows(ZViewBase* view, ZCAMERA* camera) {
  const float rows = float(m_rows.size()) * 1.5f;
  for (int i = 0; i < m_usedRows; ++i) {
    Row& row = m_rows[size_t(i)];
    row.text->SetAnchor(1, 1, m_left + m_marginX + m_textOffsetX,
                        m_top + i * (m_lineGap + m_lineHeight) + m_textOffsetY + m_marginY);
    // Lower rows are older in this mode and get darker: with 4 rows, row 3 has the factor 1 - 3 /
    // 6 = 0.5. The factor stays above one third, as i is less than the row count. It is applied to
    // the stored row colour, so the darkening does not build up from draw to draw.
    if (m_fadeRows && m_addMode == 0) row.text->SetColour(Darkened(row.colour, 1.0f - float(i) / rows));
    row.text->Draw(view, camera);
  }
}

void ZOSDTextBox::RemapTextures(const ZOSDTextureRemap& remap) {
  if (m_frame) m_frame->RemapTextures(remap);
  for (Row& row : m_rows)
    if (row.text) row.text->RemapTextures(remap);
}

void ZOSDTextBox::Save(ZSaveGame* writer) {
  m_frame->Save(writer);
  writer->Write(m_visible)
      ->Write(u8(m_fadeRows ? 1 : 0))
      ->Write(m_autoWidth)
      ->Write(m_addMode)
      ->Write(m_usedRows);
  writer->Write(m_lineTimer)->Write(m_boxWidth)->Write(m_boxHeight)->Write(m_lineGap)->Write(m_marginX);
  writer->Write(m_marginY)
      ->Write(m_horizontalAnchor)
      ->Write(m_verticalAnchor)
      ->Write(m_xOffset)
      ->Write(m_yOffset);
  writer->Write(m_lineHeight)->Write(m_textOffsetY)->Write(m_textOffsetX)->Write(m_left)->Write(m_top);
  // The object count goes ahead of the rows because a saved row does not hold its own, and Load
  // needs it to read them.
  writer->Write(m_objectsPerRow)->Write(s32(m_rows.size()));
  for (Row& row : m_rows) {
    row.text->Save(writer);
    writer->Write(row.colour);
  }
}

bool ZOSDTextBox::Load(ZLoadGame* reader) {
  if (!m_frame->Load(reader)) return false;
  u8 fade = 0;
  s32 objects = 0, count = 0;
  reader->Read(&m_visible), reader->Read(&fade), reader->Read(&m_autoWidth), reader->Read(&m_addMode);
  reader->Read(&m_usedRows), reader->Read(&m_lineTimer), reader->Read(&m_boxWidth),
      reader->Read(&m_boxHeight);
  reader->Read(&m_lineGap), reader->Read(&m_marginX), reader->Read(&m_marginY),
      reader->Read(&m_horizontalAnchor);
  reader->Read(&m_verticalAnchor), reader->Read(&m_xOffset), reader->Read(&m_yOffset),
      reader->Read(&m_lineHeight);
  reader->Read(&m_textOffsetY), reader->Read(&m_textOffsetX), reader->Read(&m_left), reader->Read(&m_top);
  reader->Read(&objects), reader->Read(&count);
  m_fadeRows = fade;
  // The used count may not exceed the rows that follow, because drawing and adding index m_rows by
  // it.
  if (reader->HasFailed() || objects != m_objectsPerRow || count < 0 || count > MaxRows || m_usedRows < 0 ||
      m_usedRows > count)
    return false;
  // The rows are made anew from the save, so their number need not match the one given to Create.
  m_rows.clear();
  for (int i = 0; i < count; ++i) {
    Row row{std::make_unique<ZOSDText>(m_objectsPerRow), White};
    if (!row.text->Load(reader)) return false;
    reader->Read(&row.colour);
    m_rows.push_back(std::move(row));
  }
  m_dirty = 1;
  return !reader->HasFailed();
}
