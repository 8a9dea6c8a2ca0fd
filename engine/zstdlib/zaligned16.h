// 16-byte aligned blocks straight from the C heap, outside the memory system.
#pragma once

#include <cstddef>

// Null when the C heap has no room.
void* AllocAligned16(size_t size);
// Accepts null.
void FreeAligned16(void* block);
