/*
 * Forwards a mark texture lookup to marks geoms; a null or other geom yields 0.
 */
#include "engine/dynamics/zprojectmarks.h"

u32 ZProjectMarks::FindTextureForMaterial(ZGEOM* marks, u32 type) {
  auto* projected = dynamic_cast<ZProjectMarks*>(marks);
  return projected ? projected->FindTexture(type) : 0;
}
