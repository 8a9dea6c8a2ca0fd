// Rows of text in a bordered box: new lines are appended at the bottom (add mode 1) or inserted at
// the top (0), and one line goes every line time (3 seconds unless set) after the last change. A text holding
// backslash and "n" pairs is shown as lines in order from the top. The box follows its anchors (0 and 1 from
// the left or top, 2 from the right or bottom, 3 centred vertically) and hides itself and its
// frame when no row shows text.
#pragma once

#include <memory>
#include <vector>

#include "LWBackground/zosdframe.h"
#include "LWBackground/zosdtext.h"

class ZOSDTextBox : public ZOSDWidget {
 public:
  static constexpr float LineSeconds = 3.0f;

  explicit ZOSDTextBox(int objectsPerRow = 1);
  ~ZOSDTextBox() override;

  u8 Draw(ZViewBase* view, ZCAMERA* camera) override;
  void Invalidate() override;
  bool Load(ZLoadGame* reader) override;
  void Save(ZSaveGame* writer) override;
  void RemapTextures(const ZOSDTextureRemap& remap) override;
  virtual void AddText(const char* text, u32 colour);

  void Create(u32 parentRef, u32 fontRef, const ZOSDTexture* frameTexture, int rows,
              const ZOSDTexture* icons);
  void AddLine(const char* text, u32 length, u32 colour);
  // One frame's expiry, by the frame's game time.
  virtual void Update();
  void SetAlpha(float alpha);
  void SetAnchor(s32 horizontal, s32 vertical, s32 xOffset, s32 yOffset);
  void SetWidth(s32 width);
  void SetHeight(s32 height);
  void SetAddMode(s32 mode) { m_addMode = mode; }
  void SetFadeRows(bool fade) { m_fadeRows = fade ? 1 : 0; }
  void SetLineGap(s32 gap) { m_lineGap = gap; }
  void SetMarginX(s32 margin) { m_marginX = margin; }
  void SetMarginY(s32 margin) { m_marginY = margin; }
  void SetAutoWidth(bool on) { m_autoWidth = on ? 1 : 0; }
  void SetTextOffset(s32 x, s32 y) { m_textOffsetX = x, m_textOffsetY = y; }
  // The seconds a line stays after the last change; not saved: the owner sets it as it makes the box.
  void SetLineSeconds(float seconds) { m_lineSeconds = seconds; }

  bool IsVisible() const { return m_visible != 0; }
  int GetUsedRows() const { return m_usedRows; }
  int GetRowCount() const { return int(m_rows.size()); }
  ZOSDText* GetRow(int index) const { return m_rows[size_t(index)].text.get(); }
  u32 GetRowColour(int index) const { return m_rows[size_t(index)].colour; }
  ZOSDFrame* GetFrame() const { return m_frame.get(); }
  s32 GetLeft() const { return m_left; }
  s32 GetTop() const { return m_top; }
  s32 GetLineHeight() const { return m_lineHeight; }

 protected:
  struct Row {
    std::unique_ptr<ZOSDText> text;
    u32 colour;
  };
  void RotateFirstToEnd();
  void PlaceFrame(float width, float height);
  // Places and draws the used rows, top to bottom.
  void DrawRows(ZViewBase* view, ZCAMERA* camera);

  u8 m_visible = 1;
  std::vector<Row> m_rows;
  s32 m_addMode = 1;
  std::unique_ptr<ZOSDFrame> m_frame;
  s32 m_usedRows = 0;
  ZMat3 m_matrix;
  float m_lineTimer = 0.0f;
  float m_lineSeconds = LineSeconds;
  s32 m_boxWidth = 256;
  s32 m_boxHeight = 256;
  s32 m_fadeRows = 1;
  s32 m_lineGap = 15;
  s32 m_marginX = 5;
  s32 m_marginY = 4;
  s32 m_horizontalAnchor = 0;
  s32 m_verticalAnchor = 0;
  s32 m_xOffset = 0;
  s32 m_yOffset = 0;
  u8 m_autoWidth = 0;
  s32 m_lineHeight = 0;
  s32 m_textOffsetX = 0;
  s32 m_textOffsetY = 0;
  u8 m_dirty = 1;
  s32 m_left = 0;
  s32 m_top = 0;
  s32 m_objectsPerRow;
};
