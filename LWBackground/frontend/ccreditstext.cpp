/*
 * Rolls a list of text lines through a fixed set of row widgets. Layout makes the rows, Scroll
 * turns elapsed time into a first line, row heights and fades, and Draw puts the lines into the
 * rows from that first line on. Layout must come before the other two have rows to work with.
 */
#include "LWBackground/ccreditstext.h"

#include <cmath>

#include "engine/drawing/zrenderdraw.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr u32 White = 0xFFFFFFFFu;
constexpr float FadeRange = 64.0f;
constexpr float FadeOutEnd = 432.0f;

}  // namespace

CCreditsText::CCreditsText() = default;
CCreditsText::~CCreditsText() = default;

void CCreditsText::Add(s32 kind, const char* text) {
  // Null becomes empty text. The line points into the deque, whose stored strings stay put as more
  // are added.
  m_texts.emplace_back(text ? text : "");
  m_lines.push_back({kind, m_texts.back().c_str(), 0});
}

ZOSDText* CCreditsText::GetRow(int index) const {
  return index >= 0 && index < int(m_rows.size()) ? m_rows[size_t(index)].get() : nullptr;
}

void CCreditsText::Layout(u32 parentRef, u32 fontRef) {
  m_parentRef = parentRef;
  m_fontRef = fontRef;
  ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1);
  const int height = window ? window->GetHeight() : ZRenderDraw::DefaultHeight;
  // A window 480 high gives (480 - 448) / 2 = 16.
  m_top = float((height - RollHeight) / 2);
  m_rows.clear();
  for (int i = 0; i < RowCount; ++i) {
    auto row = std::make_unique<ZOSDText>(1);
    row->Create(parentRef, fontRef, nullptr, false);
    row->SetColour(White);
    row->SetVisible(true);
    row->SetText("The quick brown fox");
    row->SetAnchor(3, 1, 0, s32(m_top) + int(RowHeight) * i);
    m_rows.push_back(std::move(row));
  }
}

void CCreditsText::Scroll() {
  m_position += (SysInterface ? SysInterface->GetTimeDelta() : 0.0f) * PixelsPerSecond;
  if (m_lines.empty()) {
    m_firstLine = 0;
  } else {
    const double rows = std::floor(double(m_position) / double(RowHeight));
    m_firstLine = int(std::fmod(rows, double(m_lines.size())));
    // fmod keeps the sign, so a position below zero needs lifting back into the list.
    if (m_firstLine < 0) m_firstLine += int(m_lines.size());
  }
  const int phase = int(std::fmod(std::trunc(double(m_position)), double(RowHeight)));
  for (int i = 0; i < int(m_rows.size()); ++i) {
    const int y = int(m_top) + int(RowHeight) * i - phase;
    const float h = float(std::max(0, int(RowHeight) * i - phase));
    float alpha = 1.0f;
    if (i < FadeInRows) alpha = h / FadeRange;
    // With phase 0, row 24 has h = 384 and alpha 48 / 64 = 0.75, and row 27 has h = 432 and alpha
    // 0.
    if (i >= FadeOutFrom) alpha = (FadeOutEnd - h) / FadeRange;
    m_rows[size_t(i)]->SetVerticalAnchor(1, y);
    m_rows[size_t(i)]->SetAlpha(alpha);
  }
}

void CCreditsText::Rewind() {
  m_position = 0.0f;
  m_firstLine = 0;
}

u8 CCreditsText::Draw(ZViewBase* view, ZCAMERA* camera) {
  m_rowsUsed = 0;
  if (m_lines.empty()) return 0;
  // Does not wrap: past the last line the remaining rows are not drawn.
  for (size_t line = size_t(m_firstLine); line < m_lines.size() && m_rowsUsed < int(m_rows.size()); ++line) {
    const Line& entry = m_lines[line];
    // A line of another kind is skipped without using up a row.
    if (entry.kind < KIND_CENTRED || entry.kind > KIND_RIGHT) continue;
    ZOSDText* row = m_rows[size_t(m_rowsUsed)].get();
    row->SetText(entry.text);
    // Measured after SetText, since the offset depends on this line's width: 100 wide gives -55 on
    // the left, 55 on the right.
    const s32 width = row->GetWidth();
    s32 offset = 0;
    if (entry.kind == KIND_LEFT) offset = -(width / 2) - ColumnGap;
    if (entry.kind == KIND_RIGHT) offset = width / 2 + ColumnGap;
    row->SetHorizontalAnchor(3, offset);
    row->Draw(view, camera);
    ++m_rowsUsed;
  }
  return 1;
}
