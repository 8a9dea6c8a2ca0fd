/*
 * Adds stain decals while blood is enabled and the image index yields a sub-part, and publishes
 * the object before the base loads its state.
 */
#include "engine/geomsbase/zbloodstains.h"

#include "engine/geomsbase/zclassinfo.h"

ZGEOM_CLASSINFO(ZBloodStains, "ZSTDOBJ", GEOMTYPE_ZBLOODSTAINS, 0);

bool ZBloodStains::Load(ZLoadGame* reader) {
  Publish();
  return ZProjectMarks::Load(reader);
}

void ZBloodStains::AddStain(const ZColiLine* line, int image, float size) {
  u32 subPart = GetImage(image);
  if (BloodEnabled() && subPart) AddDecalMark(line, subPart, size, Extra);
}
