#include "engine/geomsbase/dedivugeom.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(DEdivuGeom, "ZGEOM", GEOMTYPE_DEBUGGEOM, 0);

void DEdivuGeom::ReadProperties(DBLK* block) {
  ZGEOM::ReadProperties(block);
  s32 dropped = 0;
  if (block->GetType() != DBLK_NONE && block->GetType() != DBLK_END) block->GetInts(&dropped, 1);
  block->NextGroup();
}
