// One row of HUD text made of up to 10 text objects of the window toolkit, drawn from the owner's
// draw pass with an optional black drop shadow (2 pixels right and down), screen anchors (0 none,
// 1 from the left or top, 2 from the right or bottom, 3 centred plus the offset) and an alpha.
//
// A "$name$" token in a row without icons shows the key bound to the input action of that name as
// "[key]", or "<N/A>" when there is none; a row with an icon widget splits its text at the tokens
// into its objects instead. An unclosed token, or a name of 32 bytes or more, stays as written.
// Text objects are kept as GeomRefs and resolved at each use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LWBackground/zosdicon.h"
#include "LWBackground/zosdwidget.h"
#include "engine/zstdlib/zmat3.h"

class ZCHAROBJ;
class ZFONT;
class ZGEOM;

class ZOSDText : public ZOSDWidget {
 public:
  static constexpr int MaxObjects = 10;
  static constexpr u32 MaxText = 1023;
  static constexpr u32 MaxTokenName = 31;
  static constexpr int ShadowShift = 2;

  struct Segment {
    s32 iconCode = 0;
    u16 start = 0, end = 0;
    s32 object = 0;  // index of the text object (and its shadow)
  };

  // Answers whether the action of the name has a bound key with a display name, and that name.
  using KeyNameLookup = bool (*)(const char* action, std::string* keyName);

  explicit ZOSDText(int objects);
  ~ZOSDText() override;

  u8 Draw(ZViewBase* view, ZCAMERA* camera) override;
  void Invalidate() override { m_dirty = 1; }
  bool Load(ZLoadGame* reader) override;
  void Save(ZSaveGame* writer) override;
  void RemapTextures(const ZOSDTextureRemap& remap) override {
    if (m_icons) m_icons->RemapTextures(remap);
  }

  // Makes the text objects under the parent (and the shadows with the flag); with an icon texture
  // the row gets an icon widget and splits its texts at tokens.
  void Create(u32 parentRef, u32 fontRef, const ZOSDTexture* iconTexture, bool shadow);
  void SetText(const char* text);
  void SetTextN(const char* text, u32 length);
  // The first object shows the first length bytes as they stand.
  void SetTextRange(const char* text, u32 length);
  // Every object and shadow shows nothing; no segments.
  void Clear();
  void SetVisible(bool visible) { m_visible = visible ? 1 : 0; }
  bool IsVisible() const { return m_visible != 0; }
  void SetAnchor(s32 horizontal, s32 vertical, s32 xOffset, s32 yOffset);
  void SetHorizontalAnchor(s32 anchor, s32 offset) { m_horizontalAnchor = anchor, m_xOffset = offset; }
  void SetVerticalAnchor(s32 anchor, s32 offset) { m_verticalAnchor = anchor, m_yOffset = offset; }
  void SetAlpha(float alpha) { m_alpha = alpha; }
  float GetAlpha() const { return m_alpha; }
  void SetColour(u32 colour);
  s32 GetWidth();
  // Twice the vertical half size of the first piece's text object; 0 without text.
  s32 GetHeight();
  ZFONT* GetFont();
  s32 GetXOffset() const { return m_xOffset; }
  s32 GetYOffset() const { return m_yOffset; }

  // The text with every token replaced by "[key]" or "<N/A>", cut at MaxText bytes.
  static std::string ExpandTokens(const char* text, KeyNameLookup lookup);
  // The key names of the engine's input actions (the first bound node's display name).
  static bool EngineKeyName(const char* action, std::string* keyName);
  static void SetKeyNameLookup(KeyNameLookup lookup) { s_lookup = lookup ? lookup : EngineKeyName; }

  ZCHAROBJ* GetTextObject(int index) const;
  ZCHAROBJ* GetShadowObject(int index) const;
  const std::vector<Segment>& GetSegments() const { return m_segments; }
  ZOSDIcon* GetIcons() const { return m_icons.get(); }

 private:
  ZCHAROBJ* MakeObject(ZGEOM* parent, u32 colour);
  void ShowInObject(int index, const char* text, u32 length);
  void SplitAtTokens(const char* text);
  // Width of a text object in whole pixels.
  static s32 WidthOf(ZCHAROBJ* object);
  void DrawIcon(const Segment& segment, int index, float* x, float y);

  static KeyNameLookup s_lookup;

  u32 m_fontRef = 0;
  u8 m_visible = 1;
  s32 m_horizontalAnchor = 0;
  s32 m_verticalAnchor = 0;
  s32 m_xOffset = 0;
  s32 m_yOffset = 0;
  u8 m_shadow = 0;
  u32 m_objects[MaxObjects] = {};
  u32 m_shadows[MaxObjects] = {};
  std::unique_ptr<ZOSDIcon> m_icons;
  const ZOSDTexture* m_iconTexture = nullptr;
  std::vector<Segment> m_segments;
  float m_alpha = 1.0f;
  u8 m_hasIcons = 0;
  s32 m_objectCount;
  u8 m_dirty = 1;
  ZMat3 m_matrix;
};
