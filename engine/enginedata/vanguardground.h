// The player objects of the running scene: the geoms the level names in its scene values
// "VanguardGround" (player 0) and "VanguardGround2" to "VanguardGround4" (players 1 to 3). Routines,
// sounds and characters that follow or measure against a player look it up here at every use, never
// keeping the geom: the values change as player objects come and go.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZGEOM;

// Players a scene names objects for.
constexpr int VanguardPlayerCount = 4;

// The GeomRef the scene value of player 0 to 3 holds; 0 when the value is missing, for any other
// index, and without an engine database.
u32 VanguardGroundRef(int player = 0);
// The geom of that reference; null when it is 0 or no longer names a geom.
ZGEOM* VanguardGround(int player = 0);
