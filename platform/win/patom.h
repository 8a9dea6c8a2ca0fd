// Stand-in for the global atom table and registered window messages: texts named by 16-bit numbers
// from 0xC000 up, compared without regard to ASCII case. Atoms are counted: each add of an equal
// text needs its own delete. Registered message names are never deleted. Process-local.
#pragma once

#include "engine/zstdlib/ztypes.h"

// 0 when no atom can be made (empty text, longer than 255 characters, all 256 atoms in use).
u16 PlatformAddAtom(const char* text);
// Copies the atom's text into the buffer (cut to fit, always terminated); returns its length, 0 for
// an unknown atom.
int PlatformGetAtomName(u16 atom, char* buffer, int size);
void PlatformDeleteAtom(u16 atom);
// The same number for the same name, for the life of the process.
u32 PlatformRegisterWindowMessage(const char* name);
