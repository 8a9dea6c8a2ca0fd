/*
 * Draws an icon, a frame and a text as one widget with a shared anchor and visibility. The panel
 * keeps the anchor itself and hands it to its parts in Draw, so a change made through SetAnchor
 * takes effect at the next visible draw. The parts are owned here and are replaced as a whole by
 * Load.
 */
#include "LWBackground/zosdiconpanel.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

namespace {

constexpr int TextObjects = 3;
constexpr s32 TextInsetX = 8;
constexpr s32 TextInsetY = 15;

}  // namespace

ZOSDIconPanel::ZOSDIconPanel()
    : m_icon(std::make_unique<ZOSDIcon>(1)),
      m_frame(std::make_unique<ZOSDFrame>()),
      m_text(std::make_unique<ZOSDText>(TextObjects)) {}

ZOSDIconPanel::~ZOSDIconPanel() = default;

void ZOSDIconPanel::Create(const ZOSDTexture* iconTexture, const ZOSDTexture* frameTexture, u32 parentRef,
                           u32 fontRef) {
  m_icon->Create(iconTexture, 0, 0, Width, Height);
  // The frame's size comes from SetWidth and SetHeight, from which its layout sizes the nine
  // pieces, so the size given here is left at zero.
  m_frame->Create(frameTexture, 0, 0, 0, 0);
  m_frame->SetWidth(Width);
  m_frame->SetHeight(Height);
  m_text->Create(parentRef, fontRef, nullptr, false);
  m_text->SetText("Speaker Name");
  m_text->SetColour(0xFFFFFFFFu);
  // A new panel draws nothing until SetVisible(true) is called.
  SetVisible(false);
}

void ZOSDIconPanel::SetAnchor(s32 horizontal, s32 vertical, s32 xOffset, s32 yOffset) {
  if (horizontal == m_horizontalAnchor && vertical == m_verticalAnchor && xOffset == m_xOffset &&
      yOffset == m_yOffset)
    return;
  m_horizontalAnchor = horizontal, m_verticalAnchor = vertical, m_xOffset = xOffset, m_yOffset = yOffset;
  // Reached only when a value differs, so repeating the same anchor does not invalidate the parts.
  Invalidate();
}

void ZOSDIconPanel::SetVisible(bool visible) {
  m_visible = visible ? 1 : 0;
  m_icon->SetVisible(visible);
  m_frame->SetVisible(visible);
  m_text->SetVisible(visible);
}

void ZOSDIconPanel::Invalidate() {
  m_icon->Invalidate();
  m_frame->Invalidate();
  m_text->Invalidate();
}

u8 ZOSDIconPanel::Draw(ZViewBase* view, ZCAMERA* camera) {
  if (!m_visible) return 0;
  // Only anchor 2 across and anchor 1 down are passed on; with other values the parts keep the
  // anchors they have. The frame and icon ignore unchanged values, so setting them on each draw
  // does not force a layout.
  if (m_horizontalAnchor == 2) {
    m_frame->SetFrameHorizontal(2, m_xOffset);
    m_icon->SetHorizontalAnchor(2, m_xOffset, ZOSDSpriteList::All);
    // With an offset of 20 the text's offset is 102 + 20 - 8 = 114 from the right.
    m_text->SetHorizontalAnchor(2, m_frame->GetWidth() + m_xOffset - TextInsetX);
  }
  if (m_verticalAnchor == 1) {
    m_frame->SetFrameVertical(1, m_yOffset);
    m_icon->SetVerticalAnchor(1, m_yOffset, ZOSDSpriteList::All);
    // With an offset of 30 the text's offset is 64 + 30 - 15 = 79 from the top.
    m_text->SetVerticalAnchor(1, m_frame->GetHeight() + m_yOffset - TextInsetY);
  }
  m_icon->Draw(view, camera);
  m_frame->Draw(view, camera);
  m_text->Draw(view, camera);
  return 1;
}

void ZOSDIconPanel::RemapTextures(const ZOSDTextureRemap& remap) {
  for (ZOSDWidget* part : {static_cast<ZOSDWidget*>(m_icon.get()), static_cast<ZOSDWidget*>(m_frame.get()),
                           static_cast<ZOSDWidget*>(m_text.get())})
    if (part) part->RemapTextures(remap);
}

void ZOSDIconPanel::Save(ZSaveGame* writer) {
  writer->Write(m_visible)
      ->Write(m_horizontalAnchor)
      ->Write(m_verticalAnchor)
      ->Write(m_xOffset)
      ->Write(m_yOffset);
  m_icon->Save(writer);
  m_frame->Save(writer);
  m_text->Save(writer);
}

bool ZOSDIconPanel::Load(ZLoadGame* reader) {
  reader->Read(&m_visible), reader->Read(&m_horizontalAnchor), reader->Read(&m_verticalAnchor);
  reader->Read(&m_xOffset), reader->Read(&m_yOffset);
  if (reader->HasFailed()) return false;
  // Fresh parts replace the old ones, so pointers taken earlier from GetIcon, GetFrame or GetText
  // are dangling after this.
  m_icon = std::make_unique<ZOSDIcon>(1);
  m_frame = std::make_unique<ZOSDFrame>();
  m_text = std::make_unique<ZOSDText>(TextObjects);
  // The parts must be read in the order Save writes them; the first failure stops the rest.
  return m_icon->Load(reader) && m_frame->Load(reader) && m_text->Load(reader);
}
