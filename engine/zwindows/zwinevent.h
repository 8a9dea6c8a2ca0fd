// What the whole window toolkit shares: the type identifiers of its classes, the GUI event record
// and its event types, and the key codes of key events.
//
// A GUI event reaches a geom as message WinEventMessage whose data word is the address of a
// ZWinEvent, registered for the send by a ZMsgRecord<ZWinEvent> scope. Receivers take the record
// back only with ZMsgRecord<ZWinEvent>::From: an integer someone sends under that number is no event.
#pragma once

#include "engine/zstdlib/ztypes.h"

// Type identifiers of the toolkit classes (0x100000 marks groups, 0x200000 standard objects).
enum : u32 {
  WINTYPE_ZWINGROUP = 0x10002E,
  WINTYPE_ZWINDOWS = 0x100030,
  WINTYPE_ZWINDOW = 0x100031,
  WINTYPE_ZCONTROL = 0x80100032,  // abstract
  WINTYPE_ZBUTTON = 0x100033,
  WINTYPE_ZSLIDER = 0x100034,
  WINTYPE_ZPANEL = 0x100037,
  WINTYPE_ZSCROLLAREA = 0x10003B,
  WINTYPE_ZSCROLLBAR = 0x100040,
  WINTYPE_ZEDITCONTROL = 0x100042,
  WINTYPE_ZWINGFXHANDLER = 0x100047,
  WINTYPE_ZWINOBJ = 0x20002C,
  WINTYPE_ZCHAROBJ = 0x20002D,
  WINTYPE_ZFONT = 0x20002F,
  WINTYPE_ZLINEOBJ = 0x200038,
  WINTYPE_ZTTFONT = 0x20003A,
  WINTYPE_ZFRAME = 0x200045,
  WINTYPE_ZWINPIC = 0x200046,
  WINTYPE_ZWINOBJSPRITEHOLDER = 0x8000049,
};

// The engine message that carries a GUI event (a fixed number, not registered by name).
constexpr u32 WinEventMessage = 0x8000;

// Event types, one bit each. Types from WINEVENT_VALUECHANGED up reach listeners only.
enum : u32 {
  WINEVENT_COMMAND = 0x1,            // a control was activated: its value
  WINEVENT_POINTERMOVE = 0x2,        // the captured control, each frame: pointer x, y
  WINEVENT_KEYDOWN = 0x4,            // key code
  WINEVENT_KEYREPEAT = 0x8,          // key code
  WINEVENT_KEYUP = 0x10,             // key code
  WINEVENT_FOCUSGAINED = 0x20,       // ref of the previous focus
  WINEVENT_FOCUSLOST = 0x40,         // ref of the new focus (0 when released)
  WINEVENT_CLICK = 0x80,             // pointer x, y
  WINEVENT_SHOW = 0x100,             // ref of the window replaced; 1 on push, 0 on pop
  WINEVENT_HIDE = 0x200,             // ref of the window that replaces it; 0 on push, 1 on pop
  WINEVENT_VALUECHANGED = 0x10000,   // ref of the slider, new value
  WINEVENT_SCROLLED = 0x80000,       // ref of the scrollbar, position / range (float bits)
  WINEVENT_FOCUSCHANGED = 0x100000,  // ref of the old focus, ref of the new one
  WINEVENT_STATECHANGED = 0x200000,  // ref of the control, new state
  WINEVENT_LISTENERSONLY = WINEVENT_VALUECHANGED,
};

// Key codes of key events: 0 to 255 index the system's key table (index 1 the left mouse button);
// the navigation actions follow.
enum : int {
  WINKEY_LBUTTON = 1,
  WINKEY_DOWN = 256,
  WINKEY_UP = 257,
  WINKEY_LEFT = 258,
  WINKEY_RIGHT = 259,
  WINKEY_SELECT = 260,
  WINKEY_CANCEL = 261,
  WINKEY_COUNT = 262,
};

// The event record: four 32-bit words and a byte. Floats travel as their bit patterns.
struct ZWinEvent {
  u32 target;  // GeomRef of the geom the event is being delivered to
  u32 type;    // one of WINEVENT_*
  u32 value1;
  u32 value2;
  u8 handled;  // set by the receiver that handled it; delivery stops
};

// Float parameters as the event words carry them.
u32 WinEventFloatBits(float value);
float WinEventFloat(u32 bits);
