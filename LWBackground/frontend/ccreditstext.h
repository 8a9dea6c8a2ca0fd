// The credits roll: a list of lines, each with its kind (0 centred, 1 left column ending 5 pixels
// left of the screen centre, 2 right column starting 5 pixels right of it), that scrolls upwards at
// 32 pixels a second through 28 text rows 16 pixels high. The first line shown is the scroll
// position over the row height, counted round the list, so after its last line the roll starts
// again at line 0. The top five rows fade in and the bottom four fade out. The roll keeps copies of
// its lines; with no line it only advances and draws nothing.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "LWBackground/zosdtext.h"
#include "LWBackground/zosdwidget.h"
#include "engine/zstdlib/ztypes.h"

class CCreditsText : public ZOSDWidget {
 public:
  enum : s32 { KIND_CENTRED = 0, KIND_LEFT = 1, KIND_RIGHT = 2 };
  static constexpr int RowCount = 28;
  static constexpr float RowHeight = 16.0f;
  static constexpr float PixelsPerSecond = 32.0f;
  static constexpr int ColumnGap = 5;
  static constexpr int RollHeight = 448;  // the rows' height, centred on the screen
  static constexpr int FadeInRows = 5;
  static constexpr int FadeOutFrom = 24;

  struct Line {
    s32 kind;
    const char* text;  // the roll's own copy
    u32 reserved;      // stays 0
  };

  CCreditsText();
  ~CCreditsText() override;

  // Makes the rows under the parent with the font (GeomRefs), centred and 16 pixels apart.
  virtual void Layout(u32 parentRef, u32 fontRef);
  void AddLine(const char* text) { Add(KIND_LEFT, text); }
  void AddLine2(const char* text) { Add(KIND_RIGHT, text); }
  // One frame of scrolling by the frame's game time.
  virtual void Scroll();
  // Back to the start of the roll.
  void Rewind();
  // The index of the first line shown.
  int GetPosition() const { return m_firstLine; }

  // Fills the rows from the first line on and draws them.
  u8 Draw(ZViewBase* view, ZCAMERA* camera) override;
  void Invalidate() override {}
  bool Load(ZLoadGame*) override { return true; }
  void Save(ZSaveGame*) override {}

  float GetScrollPosition() const { return m_position; }
  int GetLineCount() const { return int(m_lines.size()); }
  const Line& GetLine(int index) const { return m_lines[size_t(index)]; }
  u32 GetParentRef() const { return m_parentRef; }
  u32 GetFontRef() const { return m_fontRef; }
  int GetRowsUsed() const { return m_rowsUsed; }
  float GetTop() const { return m_top; }
  // The row's widget; null before Layout.
  ZOSDText* GetRow(int index) const;

 private:
  void Add(s32 kind, const char* text);

  std::vector<std::unique_ptr<ZOSDText>> m_rows;
  int m_rowsUsed = 0;
  float m_position = 0.0f;
  std::vector<Line> m_lines;
  std::deque<std::string> m_texts;  // stable storage the lines point into
  int m_firstLine = 0;
  float m_top = 0.0f;
  u32 m_parentRef = 0;
  u32 m_fontRef = 0;
};
