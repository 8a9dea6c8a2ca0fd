// Named, bindable inputs: fixed lists of keyboard, mouse and controller nodes, joined into one
// global index space (list base + position in the list).
#pragma once

#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

struct ZInputNode {
  const char* name;
  s32 code;
  const char* displayName;
};

struct ZInputNodeList {
  const char* listName;
  const ZInputNode* nodes;  // ends with an all-zero record
  s32 count;                // counts the terminating record
  s32 baseIndex;            // first global index of the list
};

// The lists, in the order of the global index space.
enum : int {
  INPUTLIST_KEYS = 0,
  INPUTLIST_MOUSE = 1,
  INPUTLIST_CONTROLLER1 = 2,  // controllers 2 to 4 follow
  INPUTLIST_COUNT = 6,
};

// Positions in the mouse list and in each controller list.
enum : int {
  MOUSENODE_LBUTTON = 0,
  MOUSENODE_RBUTTON = 1,
  MOUSENODE_MBUTTON = 2,
  MOUSENODE_WHEEL_UP = 5,
  MOUSENODE_WHEEL_DOWN = 6,
  MOUSENODE_UP = 7,
  MOUSENODE_DOWN = 8,
  MOUSENODE_RIGHT = 9,
  MOUSENODE_LEFT = 10,
  CONTROLLERNODE_BUTTON1 = 8,  // buttons 1 to 16 are nodes 8 to 23
};

// The table of lists the system interface points at; ends with a record whose node pointer is null.
extern ZInputNodeList* InputNodeLists;

// Fills in the lists' base indices (the running sums of their counts); returns the total count.
int ComputeInputNodeBases();
int GetInputNodeCount();

// The node records of the list at that position, null past the end.
const ZInputNode* GetInputNodeList(int index);
// The code of the first node of that name (any case), -1 when no list has it.
s32 FindInputNodeByName(const char* name);
// The node record at a global index, null past the end (the terminators are records too).
const ZInputNode* InputNodeAt(int index, int* listOut = nullptr, int* positionOut = nullptr);
// The node's name, null past the end and for the terminators.
const char* InputNodeNameFromIndex(int index);

// A Windows extended scan code (0x100 + code) as the DirectInput key code, unless the keyboard is
// read through DirectInput already (keyboard flag) or the code is not an extended one.
s32 RemapInputScanCode(s32 code, bool keyboardFlag);
// The reverse: a DirectInput key code of the remap table as the extended scan code.
s32 UnmapInputScanCode(s32 code);

// What a node is called on screen: the key's name under the current layout for keyboard nodes
// (UTF-8), the node's display text for every other node; empty past the end.
zstring InputNodeDisplayName(int index);
