/*
 * Helper functions for animation routines, covering the end of an animation, property reading,
 * saved flags, reference tables, primitives and geom lookup. They keep no state of their own and
 * work on the objects passed in or on the running database and renderer. Most accept a null geom
 * or node and then do nothing or report failure.
 */
#include "engine/eventsbase/zanimroutine.h"

#include <algorithm>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

void MarkAnimatedPlacement(ZGEOM* owner) {
  if (owner) owner->SetExtraFlags(GEOMEXTRA_ANIMATED, GEOMEXTRA_ANIMATED);
}

// The view notification is the geom's extra flag.
void SetViewNotify(ZGEOM* owner, bool on) {
  if (owner) owner->SetExtraFlag(on);
}

void EndAnimation(ZRoutineBase* routine, const ZAnimEnd& end) {
  ZGEOM* owner = routine->GetAttachedGeom();
  if (!owner) return;
  // Deletion is tested first, so it wins when deactivate is set as well.
  if (end.deleteOwner) {
    // A parent that is not a ZGROUP gives null here, and then the owner alone is deleted.
    auto* parent = dynamic_cast<ZGROUP*>(owner->GetParent());
    // Deleting the parent takes the owner, and the routine, with it.
    delete (end.deleteEmptyParent && parent && parent->GetChildCount() == 1 ? static_cast<ZGEOM*>(parent)
                                                                            : owner);
    return;
  }
  if (end.deactivate) {
    owner->Deactivate();
    return;
  }
  routine->ClearTimerFlags(EVENT_FRAME, false);
}

bool NextEntryIs(DBREAD* reader, int type) { return reader->PeekType() == type; }

void ReadPlayFlags(DBREAD* reader, bool* runOffScreen, bool* loop) {
  bool first = reader->GetBool();
  // The type of the second entry tells the layouts apart, so it is peeked before another flag is
  // read. True then FLOAT means loop only; true, false, FLOAT means run off screen without
  // looping.
  bool older = NextEntryIs(reader, DBLK_FLOAT);
  *runOffScreen = !older && first;
  *loop = older ? first : reader->GetBool();
}

void AppendRefTab(REFTAB* target, REFTAB* source) {
  // Word 0 of a record is the reference, which Add stores, so only the words after it are copied,
  // up to the shorter record. With 4 source words and 3 target words, words 1 and 2 are copied and
  // word 3 is dropped.
  int words = std::min(source->GetRecordWords(), target->GetRecordWords()) - 1;
  for (int i = 0; i < source->GetCount(); ++i) {
    uword* from = source->GetRecordAt(i);
    uword* to = target->Add(source->GetAt(i));
    for (int w = 1; w <= words && from; ++w) to[w] = from[w];
  }
}

void WriteFlag(ZSaveGame* writer, bool value) { writer->Write(u8(value ? 1 : 0)); }

void ReadFlag(ZLoadGame* reader, bool* value) {
  // Starts at 0, so a read that delivers nothing gives false.
  u8 byte = 0;
  reader->Read(&byte);
  *value = byte != 0;
}

void MakePrimitiveUnique(ZBaseGeom* node) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  u32 primitive = node ? node->GetPrimitive() : 0;
  // Records made at run time belong to one node already.
  if (!prims || !primitive || prims->IsDynamicPrim(primitive)) return;
  // If no copy can be made the node keeps the shared primitive.
  if (u32 copy = prims->DuplicatePrim(primitive, 0)) node->SetPrimitive(copy);
}

ZGEOM* GeomOfRef(s32 ref) {
  ZEngineDataBase* database = EngineDataBase();
  return database && ref ? database->GeomFromRef(ref) : nullptr;
}

bool WorldBoundCentre(ZGEOM* geom, ZVec3* out) {
  if (!geom || !geom->GetNode()) return false;
  *out = geom->LocalToWorldPoint(geom->GetNode()->GetBoundCenter());
  return true;
}
