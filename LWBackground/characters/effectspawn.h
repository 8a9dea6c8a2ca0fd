// Effects the level registers by number in the engine database's effect table (220 the close-combat
// hit, 181 the water splash): the template group named for the number is copied below the scene's
// root group at a world placement, its routines started. A number without a group, or a name that
// finds no group in the scene, shows nothing.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZGEOM;

// Whether the number names a template group that is in the scene.
bool HasEffectGroup(u32 key);
// The copy of the effect's template group; null when nothing was copied.
ZGEOM* SpawnEffectGroup(u32 key, const ZMat3& mat, const ZVec3& pos);
