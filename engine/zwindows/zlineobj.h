// A text object that wraps its text at a width: it keeps the text as given (the unwrapped text) and
// shows it with new lines put in where a line would grow past the wrap width, at the last space or
// tab of the line, else before the character that overflows. A wrap width of 0 wraps nothing.
#pragma once

#include <string>

#include "engine/zwindows/zcharobj.h"

class ZLINEOBJ : public ZCHAROBJ {
 public:
  using ZCHAROBJ::ZCHAROBJ;
  ~ZLINEOBJ() override;

  // Keeps the text as the unwrapped text, then wraps it.
  bool SetText(const char* text) override;
  void ClearText() override;
  // The wrap width, the text object with the unwrapped text as its text, the unwrapped text.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  void ReadProperties(DBLK* block) override;

  // Shows the unwrapped text wrapped at the width; nothing without width or text.
  virtual void Wrap();
  // The advance of the character at the cursor (moving the cursor on); spaces and tabs advance by
  // the space glyph.
  virtual s32 GetAdvance(const char** cursor);
  // Advances of the first n characters of the unwrapped text, without kerning.
  virtual s32 GetTextWidthN(u32 n);
  virtual void SetWrapWidth(s32 width);
  virtual s32 GetWrapWidth() { return m_wrapWidth; }
  const char* GetUnwrappedText() const { return m_unwrapped; }

 protected:
  const char* SavedText() const override { return m_unwrapped; }

 private:
  // The unwrapped text with the new lines of the wrap put in.
  std::string WrappedText(s32 maximum);

  char* m_unwrapped = nullptr;
  s32 m_wrapWidth = 0;
};
