// An icon in a frame with a short text beside it (the bomb timer). Anchored to the right (2) and
// the top (1), the frame and icon sit at the offsets and the text just left of and below the frame.
#pragma once

#include <memory>

#include "LWBackground/zosdframe.h"
#include "LWBackground/zosdtext.h"

class ZOSDIconPanel : public ZOSDWidget {
 public:
  static constexpr s32 Width = 102;
  static constexpr s32 Height = 64;

  ZOSDIconPanel();
  ~ZOSDIconPanel() override;

  u8 Draw(ZViewBase* view, ZCAMERA* camera) override;
  void Invalidate() override;
  bool Load(ZLoadGame* reader) override;
  void Save(ZSaveGame* writer) override;
  void RemapTextures(const ZOSDTextureRemap& remap) override;

  void Create(const ZOSDTexture* iconTexture, const ZOSDTexture* frameTexture, u32 parentRef, u32 fontRef);
  void SetAnchor(s32 horizontal, s32 vertical, s32 xOffset, s32 yOffset);
  void SetVisible(bool visible);
  void SetText(const char* text) { m_text->SetText(text); }

  bool IsVisible() const { return m_visible != 0; }
  ZOSDIcon* GetIcon() const { return m_icon.get(); }
  ZOSDFrame* GetFrame() const { return m_frame.get(); }
  ZOSDText* GetText() const { return m_text.get(); }

 private:
  std::unique_ptr<ZOSDIcon> m_icon;
  std::unique_ptr<ZOSDFrame> m_frame;
  std::unique_ptr<ZOSDText> m_text;
  u8 m_visible = 0;
  s32 m_horizontalAnchor = 0;
  s32 m_verticalAnchor = 0;
  s32 m_xOffset = 0;
  s32 m_yOffset = 0;
};
