// The export table of a program or library file: the symbols its ELF dynamic symbol table defines.
// The file is read with every offset and size checked against it, so a damaged or foreign file lists
// nothing instead of failing.
#pragma once

#include <cstdio>
#include <functional>

#include "engine/zstdlib/ztypes.h"

// Calls onName for every symbol the file defines and exports. False when the file cannot be read or
// has no dynamic symbol table.
bool PlatformListExports(const char* path, const std::function<void(const char*)>& onName);

// File position of an address of the loaded image: the section (of the table at sectionTable, with
// the count and entry size the file's header gives) whose address range holds it supplies its file
// offset. -1 when no section holds the address.
s64 PlatformAddressToFileOffset(FILE* file, u64 sectionTable, u64 address);
