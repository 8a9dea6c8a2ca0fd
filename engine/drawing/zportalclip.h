// The geometry of looking through portals: a camera's view volume is four planes through its
// position (outward normals, in the camera's own frame; a point p is inside plane k when
// k . p <= 0), and every portal the view passes narrows it to the planes through the camera and the
// portal's edges. A portal is passed only when the camera lies on its positive side and the frustum
// reaches through its plane.
//
// Also the level-of-detail distance of a geom: its distance from the camera scaled by the field of
// view, so that detail follows the size on screen.
#pragma once

#include "engine/drawing/zfrustumclassify.h"

namespace ZPortalClip {

// Planes of the camera's view volume through four corners of its screen at some depth:
// normalize(P0 x P1), ..., normalize(P3 x P0), a zero cross product staying zero. Corners wound
// clockwise as the camera sees them (y up, looking along +z) give outward normals; portals are
// wound the same way.
void ScreenNormals(const ZVec3 corners[4], ZVec3 normals[4]);

// The portal's corners (room frame) in the camera's frame, when the camera lies on the portal's
// positive side and one of the frustum's far corners lies behind its plane; false otherwise.
bool SetupPortal(const ZVec3 portal[4], const ZRoomInCamera& room, const ZVec3 farCorners[4],
                 ZVec3 corners[4]);

// The view volume narrowed to the portal's corners (camera frame): fails when every corner is outside
// one plane of the volume. An edge whose corners are both outside a plane keeps that plane (the
// highest such), any other edge gives the plane through the camera and the edge.
bool ClipPortalPlanes(const ZVec3 corners[4], const ZVec3 volume[4], ZVec3 normals[4]);

// The factor that turns a distance into a level-of-detail distance for a field of view in radians
// (capped at 81).
float LodScale(float fov);
// A distance times the scale as a byte: its integer part clamped to 0..255.
u8 DistanceByte(float distance, float scale);

}  // namespace ZPortalClip
