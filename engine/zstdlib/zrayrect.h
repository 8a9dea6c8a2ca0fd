// Limits a direction to a rectangle of angles around +z: its horizontal angle (x against z) and its
// vertical angle (y against z), each bounded by the bound of its sign.
#pragma once

#include "engine/zstdlib/zvec3.h"

// Normalises dir (a zero dir stays zero) and brings it within the bounds (radians, each below pi/2):
// the horizontal angle within [-negX, posX], the vertical within [-negY, posY]. A direction within
// the bounds keeps its normalised form. measure (when not null) receives the larger of the two angles
// divided by its bound: at most 1 for a direction that was within them.
void RayRectTest(ZVec3* dir, float negX, float negY, float posX, float posY, float* measure);
