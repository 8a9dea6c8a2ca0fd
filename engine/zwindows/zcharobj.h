// A line (or lines) of UTF-8 text drawn with a font: one quad per printable character, grouped into
// one sprite per glyph texture. The text comes from the scene data or a caller as a source text:
// one beginning with "%" is shown as it stands without the "%", any other is a key of the localized
// texts (shown as the key itself when there is no text for it).
//
// Tabs advance to the next multiple of the tab width, new lines start a line 1.5 line heights
// further down (plus the line spacing), and each finished line is aligned on its own. A character
// the font lacks is drawn with its space glyph. The font is kept as a GeomRef and resolved at each
// use. ZLINEOBJ (zlineobj.h) adds word wrapping.
#pragma once

#include "engine/zwindows/zwinobj.h"

class ZFONT;

class ZCHAROBJ : public ZWINOBJ {
 public:
  static constexpr s32 DefaultTabWidth = 64;

  using ZWINOBJ::ZWINOBJ;
  // Frees the texts.
  ~ZCHAROBJ() override;

  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // Shows the source text again.
  void PostLoad() override;
  // The window object's set-up, then the source text shown.
  void PreInit() override;
  void ReadProperties(DBLK* block) override;
  // The window object's copy (its glyphs' quads), then the font, the texts and their layout
  // settings: a copy lays out a new text as the original would.
  void CopyFrom(ZGEOM* other) override;
  // With text and top alignment the text's first line sits 0.8 font heights below the position.
  void AlignVertical(const ZVec3& centre, const ZVec3& halfExtent) override;
  // Texts rebuild their sprites from the text.
  void SaveSprites(ZSaveGame* writer) override { (void)writer; }
  bool LoadSprites(ZLoadGame* reader) override { return (void)reader, true; }

  // Turns a non-empty source text into the shown text (literal or key).
  virtual void Init();
  // Lays the text out; false without a font or when the quads cannot be had.
  virtual bool BuildSprites();
  virtual void SetFont(ZFONT* font);
  // SetText of at most length bytes, cut before a character that would not fit whole.
  virtual bool SetTextN(const char* text, u32 length);
  // Nothing when equal to the shown text (false); else the text is copied, the source text freed
  // and the sprites built. An empty or missing text frees the sprites and the source text.
  virtual bool SetText(const char* text);
  // The localized text of section and key (the key itself when there is none); nothing for an
  // empty key.
  virtual void SetTextFromResource(const char* section, const char* key);
  virtual void ClearText();
  // Advances of the first n characters (at most the whole text) less the kerning of each pair.
  virtual s32 GetTextWidth(u32 n);

  ZFONT* GetFont();
  const char* GetText() const { return m_text; }
  const char* GetSourceText() const { return m_sourceText; }
  void SetSourceText(const char* text);
  s32 GetTabWidth() const { return m_tabWidth; }
  void SetTabWidth(s32 width) { m_tabWidth = width; }
  void SetLineSpacing(s32 spacing) { m_lineSpacing = spacing; }

 protected:
  // The text the save keeps as the shown one.
  virtual const char* SavedText() const { return m_text; }
  // Shown text from a source text: "%" literal, else the localized text of the key.
  static const char* ShownTextOf(const char* source);
  // Moves the quads of a finished line left by its width (right alignment) or half of it (centre).
  void AlignLine(u32 first, u32 end, s64 width);
  void FreeText(char** text);

  s32 m_lineSpacing = 0;
  char* m_text = nullptr;
  char* m_sourceText = nullptr;
  u32 m_fontRef = 0;
  s32 m_tabWidth = DefaultTabWidth;
};

// The geom as a text object; null for any other geom.
ZCHAROBJ* AsCharObj(ZGEOM* geom);
