// The style source of windows built by code: a hidden window group placed in a scene that holds a
// default font and text colour, two frame templates and the "yes" and "no" button texts (with
// further references and colours it only keeps). Its operations make texts, wrapped texts, text
// buttons, frames and yes/no dialogs under any group, all styled from these properties.
//
// Every object made is a child of the given parent, marked initialised and set up at once. Texts are
// shown literally (a leading "%" dropped), never looked up as keys. An operation whose template,
// font or child cannot be had answers null and leaves nothing behind: a dialog is never returned,
// nor left in its parent, half-built. References are GeomRefs resolved at each use; the two button
// texts are the handler's own copies. Main thread only.
#pragma once

#include <string>

#include "engine/zwindows/zwingroup.h"

class ZBUTTON;
class ZCHAROBJ;
class ZFONT;
class ZFRAME;
class ZLINEOBJ;
class ZPANEL;

class ZWinGfxHandler : public ZWINGROUP {
 public:
  // The properties as the scene editor declares them, in the order they are read.
  static constexpr const char* PropertyTemplate =
      "ZGEOMREF HoriScrollbar;ZGEOMREF VertScrollbar;ZGEOMREF CheckButton;ZGEOMREF Frame;ZGEOMREF "
      "Frame2;SNDREF ClickSnd;SNDREF HoverSnd;ZGEOMREF DefaultFont;COLOR NormalClr;COLOR HoverClr;COLOR "
      "FocusClr;COLOR PushClr;COLOR DisabledClr;COLOR CheckedClr;CHAR* Yes;CHAR* No;";
  // The geom kind code of text objects made here.
  static constexpr u32 TextKind = 0x43484F42;
  // The types a button's text shows in: normal, pressed, highlighted and disabled, not checked.
  static constexpr u8 ButtonTextType = 0x2F;
  // Alignments of the dialog's parts: the text centred both ways, the buttons left and right of
  // the middle.
  static constexpr u8 DialogTextAlign = 0x44;
  static constexpr u8 YesAlign = 0x21;
  static constexpr u8 NoAlign = 0x22;

  ZWinGfxHandler(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZWINGROUP(info, name, node) {}

  // Overrides -----------------------------------------------------------------------------------------
  // The group's reset, then the handler hides itself: it is never drawn.
  void Reset() override;
  // The fields in the template's order; Frame2 only when the next entry is a geom reference.
  void ReadProperties(DBLK* block) override;
  // The group copy, then every field.
  void CopyFrom(ZGEOM* other) override;

  // Builders ------------------------------------------------------------------------------------------
  // A one-line text of the class type (callers pass WINTYPE_ZCHAROBJ); null without DefaultFont.
  virtual ZCHAROBJ* CreateText(ZGROUP* parent, const char* text, u32 typeId);
  // A text wrapped at the width.
  virtual ZLINEOBJ* CreateMultiLineText(ZGROUP* parent, const char* text, s32 wrapWidth);
  // A button of the value whose text shows in every look but the checked one, aligned as asked.
  virtual ZBUTTON* CreateTextButton(ZGROUP* parent, const char* text, s32 value, u8 align);
  // A copy of Frame (Frame2 with the second style) at the parent's origin, of the inside size.
  virtual ZFRAME* CreateFrame(ZGROUP* parent, s32 width, s32 height, bool secondStyle);
  // A panel with the wrapped text in a frame and the Yes and No buttons (the two values), centred on
  // the screen under its parent. The second argument is not used.
  virtual ZPANEL* CreateDialog(ZGROUP* parent, s32 ignored, const char* text, s32 firstValue, s32 secondValue,
                               s32 wrapWidth);

  // Fields.
  u32 GetFrameRef() const { return m_frame; }
  u32 GetFrame2Ref() const { return m_frame2; }
  u32 GetDefaultFontRef() const { return m_defaultFont; }
  u32 GetNormalColour() const { return m_colours[0]; }
  const char* GetYes() const { return m_yes.c_str(); }
  const char* GetNo() const { return m_no.c_str(); }

 private:
  enum { COLOUR_NORMAL, COLOUR_HOVER, COLOUR_FOCUS, COLOUR_PUSH, COLOUR_DISABLED, COLOUR_CHECKED, COLOURS };

  // The text object set up with the style; false when it has no font to show it with.
  bool StyleText(ZCHAROBJ* object, const char* text);
  // A child of the class under the parent, marked initialised; null when it cannot be made.
  static ZGEOM* MakeChild(ZGROUP* parent, const char* name, const char* className);

  u32 m_horiScrollbar = 0;
  u32 m_vertScrollbar = 0;
  u32 m_checkButton = 0;
  u32 m_frame = 0;
  u32 m_frame2 = 0;
  u32 m_clickSound = 0;
  u32 m_hoverSound = 0;
  u32 m_defaultFont = 0;
  u32 m_colours[COLOURS] = {};
  std::string m_yes;
  std::string m_no;
};

// The geom as a graphics handler; null for any other geom.
ZWinGfxHandler* AsWinGfxHandler(ZGEOM* geom);
