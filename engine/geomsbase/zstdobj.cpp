/*
 * Answers for a standard object by asking its node, and switches the debug display off once no box
 * flag is left.
 */
#include "engine/geomsbase/zstdobj.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"

ZGEOM_CLASSINFO(ZSTDOBJ, "ZGEOM", GEOMTYPE_ZSTDOBJ, 0);

bool ZSTDOBJ::GetBounds() { return GetNode() && GetNode()->CalcBounds(true); }

void ZSTDOBJ::DropDebugDisplayWithoutBoxes() {
  if (!(GetFlags() & GEOMDEBUG_BOXES)) SetFlags(0, GEOMDEBUG_DRAW);
}

void ZSTDOBJ::SetDebugBit8(bool on) {
  // The base runs first: the check below reads the flags as they stand after the switch.
  ZGEOM::SetDebugBit8(on);
  DropDebugDisplayWithoutBoxes();
}

void ZSTDOBJ::SetDebugBit4(bool on) {
  ZGEOM::SetDebugBit4(on);
  DropDebugDisplayWithoutBoxes();
}

bool ZSTDOBJ::GetDebugBit20() {
  // Set before the base answers, so the marker is in place by then.
  if (GetClassInfo() && GetTypeId() != GEOMTYPE_ZSTDOBJ) SetFlags(GEOMDEBUG_BIT20, GEOMDEBUG_BIT20);
  return ZGEOM::GetDebugBit20();
}

void ZSTDOBJ::PreInit() {
  if (GetNode() && GetNode()->Has(ZBaseGeom::InDynamicGroup))
    GetNode()->ModifyFlags(ZBaseGeom::LightListDirty, 0);
}
