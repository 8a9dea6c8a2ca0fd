// Geoms the running scene publishes by name: a scene value holds the GeomRef of a geom under a name
// ("MainCamera", "rOSD", "CrossHair"), written by the level or by the routine that publishes itself.
// A reference read here may outlive its geom: whoever keeps one resolves it at each use.
#pragma once

#include "engine/zstdlib/ztypes.h"

// The GeomRef the scene value under the name holds; 0 when the value is missing or there is no
// engine database.
u32 SceneRef(const char* name);
// That reference while it names a live geom; 0 otherwise.
u32 LiveSceneRef(const char* name);
