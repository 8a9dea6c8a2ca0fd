#include "engine/system/zinputnodes.h"

ZInputNodeList* InputNodeLists = nullptr;
