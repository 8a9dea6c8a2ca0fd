// The collision-line query record that characters, vehicles, physics and the game fill in and hand
// to the scene's collision queries.
#pragma once

#include "engine/zstdlib/zvec3.h"

class ZGEOM;
class ZLoadGame;
class ZSaveGame;

struct ZColiLine {
  // Set up ready for a query: nothing hit yet (fraction 1.0), no hit object, flag byte 1. The caller
  // then sets start and delta.
  ZColiLine();

  ZVec3 start;
  ZVec3 delta;  // from the start to the end of the line
  // Filled by the collision queries; a query keeps the nearest hit by lowering the fraction, so 1.0
  // afterwards means the line is free.
  ZVec3 hitPoint;
  float hitFraction;
  ZGEOM* hitObject;
  ZVec3 hitTriangle[3];  // corners of the hit triangle in the hit object's frame
  u8 flags;
};

// A line kept in a saved game goes field by field, its hit object as the GeomRef of the object in the
// running scene (0 for none): start, delta, hit point, hit fraction, hit object, the three triangle
// corners and the flag byte. Never as the record's memory image, which holds a pointer.
void SaveColiLine(ZSaveGame* writer, const ZColiLine& line);
// Reads what SaveColiLine wrote; a hit object that is no longer in the scene reads as none. False,
// with the line unchanged, when the save runs short.
bool LoadColiLine(ZLoadGame* reader, ZColiLine* line);
