// The toolkit's one-line text entry (profile names and the like): a control whose child text objects
// show the typed UTF-8 text and whose caret, a text object showing "I", blinks after it.
//
// While it has the focus it listens for key-down, key-repeat and key-up before every other listener,
// turns key codes into characters with the system's keyboard layout and keeps one hold on the game's
// action input, so that typing does not steer the game; losing the focus, or being deleted while it
// has it, gives the hold back. The cursor counts characters, never bytes. Text objects, caret and font
// are GeomRefs resolved at each use. Without a font the control has neither caret nor text objects,
// takes no characters and leaves every key to the ordinary control navigation.
#pragma once

#include <vector>

#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zcontrol.h"

class ZCHAROBJ;
class ZFONT;
class ZWINOBJ;

class ZEditControl : public ZCONTROL {
 public:
  // Engine ticks (1/1024 s) between two toggles of the caret.
  static constexpr s32 BlinkTicks = 307;
  // Events the focused control listens for: key-down, key-repeat and key-up.
  static constexpr u32 KeyEvents = WINEVENT_KEYDOWN | WINEVENT_KEYREPEAT | WINEVENT_KEYUP;
  // Key codes of the system's key table the control handles itself.
  enum : u32 {
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_ESCAPE = 27,
    KEY_ARROW_LEFT = 0x25,
    KEY_ARROW_UP = 0x26,
    KEY_ARROW_RIGHT = 0x27,
    KEY_ARROW_DOWN = 0x28,
  };

  ZEditControl(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZCONTROL(info, name, node) {}
  // A control deleted while focused gives back its hold on the game's input and its key listening.
  ~ZEditControl() override;

  // Overrides -----------------------------------------------------------------------------------------
  // The control's initialisation, then (with a font) the text objects collected and the caret made.
  void PostInit() override;
  // The per-frame call, on only while focused.
  void FrameUpdate() override { Update(); }
  // The control's properties, then font, kept value, caret colour and maximum width. A font reference
  // that is no ZFONT is logged and leaves the font empty.
  void ReadProperties(DBLK* block) override;
  // The control's copy, then font and kept value.
  void CopyFrom(ZGEOM* other) override;
  // Arrows that went down while focused move the focus to that neighbour; true for every key.
  bool OnKeyUp(u32 key) override;
  bool OnKeyDown(u32 key) override { return HandleKey(key); }
  bool OnKeyRepeat(u32 key) override { return HandleKey(key); }
  // Per-frame calls (also while the game is paused), caret shown for a whole blink, input held, keys
  // listened for; the caret placed after the text.
  bool OnFocusGained(u32 previousRef) override;
  // Back to idle: no per-frame calls, caret hidden, input given back, keys no longer listened for.
  bool OnFocusLost(u32 nextRef) override;

  // Edit operations -----------------------------------------------------------------------------------
  // Toggles the caret every BlinkTicks of engine time.
  virtual void Update();
  // Appends the key's character unless refused: no character, a control character, one of
  // "*<>:;" or 0x80, a glyph the font lacks, a leading space, or a text already as wide as allowed.
  virtual void InsertChar(u32 key);
  virtual const char* GetText() { return m_text.c_str(); }
  // Every text object shows the text; the caret goes after its last character.
  virtual void SetText(const char* text);
  // Places the caret after n characters of the first text object's text.
  virtual void SetCursor(s32 n);
  // A child window object "Caret" made and shown; the control itself never calls it.
  virtual ZWINOBJ* CreateCaretObject();
  virtual void Clear();
  virtual void SetMaxWidth(s32 width) { m_maxWidth = width; }
  // The key-down and key-repeat handler; false only without text objects.
  virtual bool HandleKey(u32 key);

  // Accessors.
  s32 GetCursor() const { return m_cursor; }
  s32 GetMaxWidth() const { return m_maxWidth; }
  s32 GetKeptValue() const { return m_keptValue; }
  u32 GetCaretColour() const { return m_caretColour; }
  ZCHAROBJ* GetCaret();
  ZCHAROBJ* GetFirstTextObject();
  ZFONT* GetFont();
  const std::vector<u32>& GetTextObjects() const { return m_textObjects; }
  // Whether the control holds the game's input now.
  bool HoldsInput() const { return m_holdsInput; }

 private:
  void MakeCaret();
  void ShowCaret(bool on);
  // The caret's next toggle comes a blink after now.
  void ToggleCaretAfterBlink(s32 now);

  zstring m_text;
  std::vector<u32> m_textObjects;
  u32 m_firstTextRef = 0;
  u32 m_caretRef = 0;
  u32 m_fontRef = 0;
  s32 m_keptValue = 0;
  u32 m_caretColour = 0;
  float m_blinkTime = 0.0f;
  s32 m_cursor = 0;
  s32 m_maxWidth = 0;
  u8 m_arrows[4] = {};  // left, up, right, down
  bool m_holdsInput = false;
  bool m_listening = false;
};

// The geom as an edit control; null for any other geom.
ZEditControl* AsEditControl(ZGEOM* geom);
