// Batch classification of node boxes against a camera's view frustum and the view volumes of the
// portals it looks through: a 2-bit code per box, packed 32 to a 64-bit word.
//
// A box is a room-table record (ZRoomTableRecord: centre, radius, axes, half sizes) in the room's
// frame. The planes are given in the camera's frame with outward normals: a point p is inside a plane
// when n . p + w <= 0. Frustum planes carry an offset; portal planes pass through the camera's
// position. The room's frame in the camera's frame carries the planes into the room once per call.
//
// Codes: 0 the box may be visible; 2 its sphere is inside but its box outside (of the frustum, or of
// every portal whose sphere test it passes); 3 its sphere is outside (of the frustum, or of every
// portal). With portals a box must lie inside the frustum and inside at least one portal volume, by
// sphere and box, to keep code 0. Record k's code lies in bits 2k mod 64 and 2k + 1 mod 64 of word
// k / 32. Nothing is kept between calls.
#pragma once

#include "engine/drawing/zdrawentry.h"
#include "engine/zstdlib/extpolymath.h"

// The view volume of a portal: four planes through the camera's position, a list through next.
struct ZPortalVolume {
  ZVec3 normals[4];
  ZPortalVolume* next;
};

enum : u32 {
  CLASSIFY_VISIBLE = 0,
  CLASSIFY_OUTSIDE_BOX = 2,
  CLASSIFY_OUTSIDE_SPHERE = 3,
};

// The room's frame expressed in the camera's frame: its axes and its origin.
struct ZRoomInCamera {
  ZMat3 mat;
  ZVec3 pos;
};

// Writes the codes of count records into output ((count + 31) / 32 words) against the six frustum
// planes and the first portalCount volumes of the portal list (none when 0).
void ClassifyRecords(const ZRoomTableRecord* records, u32 count, const ZPlane frustum[6],
                     const ZPortalVolume* portals, u32 portalCount, u64* output, const ZRoomInCamera& room);

// The code of record k of an output.
inline u32 ClassifiedCode(const u64* output, u32 k) { return u32(output[k / 32] >> (2 * (k % 32))) & 3; }
