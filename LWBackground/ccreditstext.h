// The credits roll's text: a list of lines, each with its kind (0 centred, 1 left column, 2 right
// column), that scrolls upwards at 32 pixels a second through rows 16 pixels high. The first line
// shown is the scroll position over the row height, counted round the list, so after its last line
// the roll starts again at line 0. The texts belong to the caller and must outlive the roll.
//
// This is the roll's bookkeeping only: the rows it draws through are laid out and drawn by the HUD.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

class CCreditsText {
 public:
  enum : s32 { KIND_CENTRED = 0, KIND_LEFT = 1, KIND_RIGHT = 2 };
  static constexpr int RowCount = 28;
  static constexpr float RowHeight = 16.0f;
  static constexpr float PixelsPerSecond = 32.0f;

  struct Line {
    s32 kind;
    const char* text;
    u32 reserved;  // stays 0
  };

  CCreditsText() = default;
  CCreditsText(const CCreditsText&) = delete;
  CCreditsText& operator=(const CCreditsText&) = delete;
  virtual ~CCreditsText() = default;

  // The parent the rows are made under and the font they use (GeomRefs).
  virtual void Layout(u32 parentRef, u32 fontRef);
  void AddLine(const char* text) { m_lines.push_back({KIND_LEFT, text, 0}); }
  void AddLine2(const char* text) { m_lines.push_back({KIND_RIGHT, text, 0}); }
  // One frame of scrolling by the frame's game time.
  virtual void Scroll();
  // Back to the start of the roll.
  void Rewind();
  // The index of the first line shown.
  int GetPosition() const { return m_firstLine; }

  float GetScrollPosition() const { return m_position; }
  int GetLineCount() const { return int(m_lines.size()); }
  const Line& GetLine(int index) const { return m_lines[size_t(index)]; }
  u32 GetParentRef() const { return m_parentRef; }
  u32 GetFontRef() const { return m_fontRef; }

 private:
  std::vector<Line> m_lines;
  float m_position = 0.0f;
  int m_firstLine = 0;
  u32 m_parentRef = 0;
  u32 m_fontRef = 0;
};
