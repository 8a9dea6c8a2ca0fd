/*
 * Both routines take one reference table out of their properties and store nothing from it; the
 * register then marks itself for removal.
 */
#include "engine/eventsbase/zgeomboundroutines.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

ZROUT_CLASSINFO(ZGEOM_BoundDeactivator, "BoundDeactivator", "ZGEOM", 10100, EVENT_INIT | EVENT_FRAME);
ZROUT_CLASSINFO(ZGEOM_BoundDeactivateRegister, "BoundDeactivateRegister", "ZGEOM", 10100, EVENT_INIT);

namespace {

// The table entry is read past and its references dropped.
void SkipRefTab(DBREAD* reader) {
  // The table is a local, so what was read goes when the function returns.
  SMALLREFTAB refs;
  reader->GetRefTab(&refs);
}

}  // namespace

void ZGEOM_BoundDeactivator::ReadRoutineProperties(ZGEOM*, DBREAD* reader) { SkipRefTab(reader); }

void ZGEOM_BoundDeactivateRegister::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  SkipRefTab(reader);
  MarkForRemoval();
}
