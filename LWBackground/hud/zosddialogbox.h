// Subtitles and voice-overs: a speaker row and two text lines that page through a text by time.
// The text is broken at spaces into lines no wider than the screen less twice the margin (at most
// 32 line starts); two lines make a page. The screen is the view the box was last drawn in (a split
// screen's half or quarter), the render window's before its first draw. The box keeps its own copies of the
// text and the speaker name; an empty text shows nothing and closes the box.
#pragma once

#include <memory>
#include <string>

#include "LWBackground/zosdframe.h"
#include "LWBackground/zosdtext.h"

class ZOSDDialogBox : public ZOSDWidget {
 public:
  static constexpr int LineStarts = 32;
  static constexpr u32 SpeakerColour = 0xFFA0A000u;

  ZOSDDialogBox();
  ~ZOSDDialogBox() override;

  u8 Draw(ZViewBase* view, ZCAMERA* camera) override;
  void Invalidate() override;
  bool Load(ZLoadGame* reader) override;
  void Save(ZSaveGame* writer) override;
  void RemapTextures(const ZOSDTextureRemap& remap) override;

  void Create(u32 parentRef, u32 fontRef, const ZOSDTexture* icons, bool shadow,
              const ZOSDTexture* frameTexture);
  void SetLayout(s32 horizontal, s32 vertical, s32 xOffset, s32 yOffset);
  void GetLayout(s32* horizontal, s32* vertical, s32* xOffset, s32* yOffset) const;
  void SetSpeakerEnabled(bool enabled);
  void SetFrameVisible(bool visible);
  // Pages the text over the duration in seconds; a null speaker shows no speaker row.
  void ShowText(const char* speaker, const char* text, float durationSeconds);
  void Show(float durationSeconds);
  void NextPage();
  // Per frame: the next page when it is due or the text's time is over.
  void Update();

  bool IsActive() const { return m_active != 0; }
  int GetPageLine() const { return m_pageLine; }
  s32 GetLineStart(int index) const { return m_lineStarts[index]; }
  float GetPageTime() const { return m_pageTime; }
  float GetEndTime() const { return m_endTime; }
  ZOSDText* GetLine1() const { return m_line1.get(); }
  ZOSDText* GetLine2() const { return m_line2.get(); }
  ZOSDText* GetSpeaker() const { return m_speaker.get(); }

 protected:
  // The width in pixels of the text's first bytes, in the font of the first line.
  virtual s32 MeasureWidth(const char* text, u32 bytes);

 private:
  int BreakLines();
  void Close();
  float LayoutWidth() const;
  // Keeps the view's width; a new one breaks the shown text again.
  void TakeLayoutWidth(ZViewBase* view);

  std::string m_text;
  bool m_hasText = false;
  s32 m_lineStarts[LineStarts] = {};
  s32 m_pageLine = 0;
  s32 m_margin = 150;
  s32 m_reserved = 0;
  float m_pageTime = 0.0f;
  float m_endTime = 0.0f;
  float m_nextPageTime = 0.0f;
  u8 m_active = 0;
  std::unique_ptr<ZOSDText> m_line1, m_line2, m_speaker;
  std::string m_speakerText;
  bool m_hasSpeaker = false;
  std::unique_ptr<ZOSDFrame> m_frame;
  u8 m_drawFrame = 0;
  u8 m_speakerEnabled = 1;
  s16 m_xOffset = 48;
  s16 m_yOffset = 70;
  s32 m_horizontalAnchor = 1;
  s32 m_verticalAnchor = 2;
  ZOSDTexture m_frameTexture = {0, 0, 0};
  float m_layoutWidth = 0.0f;  // the last view's width; 0 before the first draw
};
