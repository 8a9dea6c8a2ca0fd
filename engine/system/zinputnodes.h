// Named, bindable inputs: fixed lists of keyboard, mouse and controller nodes.
#pragma once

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

// The table of lists the system interface points at; ends with a record whose node pointer is null.
// Null until the input node lists are installed.
extern ZInputNodeList* InputNodeLists;
