// What the animation routines share: the engine clock they play by, the owner's marks (animated
// placement, view notification) and the end of a non-looping animation, which deletes the owner
// (or the group it alone fills), deactivates it, or only stops the routine's frame updates.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/system/zengineclock.h"
#include "engine/zstdlib/zvec3.h"

class REFTAB;
class ZBaseGeom;

// Persistent extra-data bit of a geom whose placement an animation drives: the drawing core
// refreshes its world placement while drawing it.
constexpr u32 GEOMEXTRA_ANIMATED = 0x2;

// Marks the owner's placement as animated (making its extra data).
void MarkAnimatedPlacement(ZGEOM* owner);

// Asks the engine for the owner's view messages ("CAM_ENTERCAMERA", "CAM_LEAVECAMERA").
void SetViewNotify(ZGEOM* owner, bool on);

// How a non-looping animation ends.
struct ZAnimEnd {
  bool deleteOwner;
  bool deleteEmptyParent;
  bool deactivate;
};

// Ends the routine's animation: deletes the owner (its parent instead when asked and the owner is
// the parent's only child), else deactivates it, else stops the routine's frame updates. The
// routine may be gone afterwards: callers read nothing of it.
void EndAnimation(ZRoutineBase* routine, const ZAnimEnd& end);

// Whether the entry at the reader's cursor is of the data-block type.
bool NextEntryIs(DBREAD* reader, int type);

// The leading flags of an animation's properties, which the speed (a FLOAT) follows: run off
// screen and loop; older data has the loop flag alone, and runs on screen only.
void ReadPlayFlags(DBREAD* reader, bool* runOffScreen, bool* loop);

// Appends every reference of the source table to the target, each with its record's words.
void AppendRefTab(REFTAB* target, REFTAB* source);

// A flag of a saved routine state: one byte.
void WriteFlag(ZSaveGame* writer, bool value);
void ReadFlag(ZLoadGame* reader, bool* value);

// Whether a message is the registered one (0 names none).
inline bool IsMessage(u16 message, u16 registered) { return registered != 0 && message == registered; }

// Gives the node a private copy of its primitive when it shares one of the scene's; nothing
// without a primitive or primitive control.
void MakePrimitiveUnique(ZBaseGeom* node);

// The geom of the GeomRef in the running scene; null for 0, without a database or when it no
// longer resolves.
ZGEOM* GeomOfRef(s32 ref);

// The world position of the geom's bounding-box centre; false (out untouched) without a node.
bool WorldBoundCentre(ZGEOM* geom, ZVec3* out);
