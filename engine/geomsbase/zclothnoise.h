// Gradient noise for the cloth's turning wind: three-dimensional lattice noise over 256 gradients
// and a permutation of 256 entries (both tables repeated to 514 entries so that no lookup wraps).
// The tables are made on first use from the engine's generators (gradients from the system
// interface's RandomFloat, the permutation's swaps from CRand), so a replay or a seeded test draws
// the same field. Main thread only: the tables are shared and made without a lock.
#pragma once

#include "engine/zstdlib/zvec3.h"

// (Re)makes the tables: permutation[i] = i, gradient[i] = three RandomFloat values normalised
// (unless all are 0); then permutation[i] swapped with permutation[CRand() & 255] for i = 0..255.
void ClothNoiseInit();
// The noise at the point: 0 at every lattice point, smooth between them. Coordinates are offset by
// 4096 before their integer parts are taken; a non-finite or huge coordinate reads as 0.
float ClothNoise(const ZVec3& point);
