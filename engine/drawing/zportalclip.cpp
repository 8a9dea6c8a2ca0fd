// Portal clipping and level-of-detail distances (see the header's model).
#include "engine/drawing/zportalclip.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float MaxFov = 81.0f;
// Half the field of view at which level-of-detail distances are the plain distances scaled by 0.01.
constexpr float LodReferenceAngle = 0.588176f;
constexpr float LodUnit = 0.01f;

ZVec3 CrossNormal(const ZVec3& a, const ZVec3& b) {
  ZVec3 n = Vec3Cross(a, b);
  n.NormalizeUnlessZero();
  return n;
}

ZVec3 ToCamera(const ZRoomInCamera& room, const ZVec3& p) { return room.mat.LocalToParent(p) + room.pos; }

// Bit j set when the corner lies outside plane j.
u32 OutsideMask(const ZVec3& corner, const ZVec3 volume[4]) {
  u32 mask = 0;
  for (u32 j = 0; j < 4; ++j) {
    if (Vec3Dot(corner, volume[j]) > 0.0f) mask |= 1u << j;
  }
  return mask;
}

}  // namespace

void ZPortalClip::ScreenNormals(const ZVec3 corners[4], ZVec3 normals[4]) {
  for (u32 i = 0; i < 4; ++i) normals[i] = CrossNormal(corners[i], corners[(i + 1) % 4]);
}

bool ZPortalClip::SetupPortal(const ZVec3 portal[4], const ZRoomInCamera& room, const ZVec3 farCorners[4],
                              ZVec3 corners[4]) {
  // Wound like the corners that give the view volume outward planes, the portal's normal faces the
  // camera that may look through it.
  const ZVec3 n = room.mat.LocalToParent(Vec3Cross(portal[1] - portal[0], portal[2] - portal[0]));
  corners[0] = ToCamera(room, portal[0]);
  const float d = -Vec3Dot(n, corners[0]);
  if (d <= 0.0f) return false;
  const bool reaches =
      std::any_of(farCorners, farCorners + 4, [&](const ZVec3& c) { return Vec3Dot(n, c) + d < 0.0f; });
  if (!reaches) return false;
  for (u32 i = 1; i < 4; ++i) corners[i] = ToCamera(room, portal[i]);
  return true;
}

bool ZPortalClip::ClipPortalPlanes(const ZVec3 corners[4], const ZVec3 volume[4], ZVec3 normals[4]) {
  u32 outside[4];
  for (u32 i = 0; i < 4; ++i) outside[i] = OutsideMask(corners[i], volume);
  if (outside[0] & outside[1] & outside[2] & outside[3]) return false;
  for (u32 i = 0; i < 4; ++i) {
    const u32 next = (i + 1) % 4;
    const u32 common = outside[i] & outside[next];
    if (common) {
      u32 highest = 3;
      while (!(common & (1u << highest))) --highest;
      normals[i] = volume[highest];
    } else {
      normals[i] = CrossNormal(corners[i], corners[next]);
    }
  }
  return true;
}

float ZPortalClip::LodScale(float fov) {
  return std::tan(std::min(fov, MaxFov) * 0.5f) / std::tan(LodReferenceAngle) * LodUnit;
}

u8 ZPortalClip::DistanceByte(float distance, float scale) {
  const float scaled = distance * scale;
  // Compared as floats first: a far or non-finite distance must not overflow the conversion.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return u8(scaled);
}
