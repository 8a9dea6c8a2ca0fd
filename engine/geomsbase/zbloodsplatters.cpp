/*
 * Picks a splatter's width and height from the slope of the surface it hits, passes it to the base
 * class as a decal mark and keeps one size per slot for the fade. AddSplatter has to store that
 * size before it calls SetMarkFade, which reads it back.
 */
#include "engine/geomsbase/zbloodsplatters.h"

#include <algorithm>
#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/zcoliline.h"

ZGEOM_CLASSINFO(ZBloodSplatters, "ZSTDOBJ", GEOMTYPE_ZBLOODSPLATTERS, 0);

bool ZBloodSplatters::Load(ZLoadGame* reader) {
  Publish();
  return ZProjectMarks::Load(reader);
}

// A kept size of 100 adds (100 - 60) * 0.0125 = 0.5 to the fade; from 140 on, the addition alone
// is 1.0.
void ZBloodSplatters::SetMarkFade(int slot, float fade) {
  if (slot >= 0 && slot < Capacity && m_sizes[size_t(slot)] > FadeFreeSize)
    fade += (m_sizes[size_t(slot)] - FadeFreeSize) * FadePerSize;
  ZProjectMarks::SetMarkFade(slot, std::min(fade, 1.0f));
}

ZVec3 ZBloodSplatters::HitNormal(const ZColiLine& line) {
  const ZVec3* t = line.hitTriangle;
  ZVec3 normal = Vec3Cross(t[1] - t[0], t[2] - t[0]);
  normal.NormalizeUnlessZero();
  return line.hitObject->GetNode()->LocalToWorldDir(normal);
}

void ZBloodSplatters::AddSplatter(const ZColiLine* line, int image, float size, bool keepSize) {
  u32 subPart = GetImage(image);
  if (!BloodEnabled() || !subPart) return;
  // The hit object's node turns the triangle's normal into the world.
  if (!line || !line->hitObject || !line->hitObject->GetNode()) return;
  size = std::max(size, MinSize);
  // The absolute value lets ceilings count like floors. A degenerate triangle has a zero normal
  // and so gets the wall shape.
  bool floor = std::fabs(HitNormal(*line).y) >= FloorNormalY;
  float width = floor ? size * 0.75f : size * 1.5f;
  float height = floor ? size * 0.75f : size * 0.6f;
  const float extras[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int slot = AddDecalMark(line, subPart, width, height, extras);
  if (slot < 0) return;
  // Written in both cases, so a size left in this slot by an earlier mark cannot add to the new
  // one's fade.
  m_sizes[size_t(slot)] = keepSize ? width : 0.0f;
  if (keepSize) SetMarkFade(slot, 0.0f);
}
