// The routine library: the engine's catalogue of ready-made routines that level data attaches to
// geoms by class name. Every class derives from ZRoutineBase (engine/geomsbase/zroutinebase.h) and
// registers its record in its own unit with ZROUT_CLASSINFO; the library is linked whole, so no
// record can be dropped and the link operation has nothing to do.
#pragma once

// Kept for the program's force-link list; empty.
void EventsBaseLink();
