/*
 * Registers the bound object and, after skipping its property group, keeps its node out of the
 * room lists.
 */
#include "engine/geomsbase/zbound.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZBOUND, "ZSTDOBJ", GEOMTYPE_ZBOUND, 0);

namespace {
constexpr u32 ClearedTreeBits = 0x3;
}

void ZBOUND::ReadProperties(DBLK* block) {
  block->NextGroup();
  if (ZBaseGeom* node = GetNode()) node->ModifyFlags(ZBaseGeom::NoRoomLists, ClearedTreeBits);
}
