// The sound event controller of a scene: the geoms that listen for AI sound events, in the order
// they registered. The module makes one at every scene push and deletes it at the pop; a listener
// is kept by its GeomRef and resolved on every use, so a geom that is gone is never reached.
//
// Kept to its listener table for now: the events themselves and their delivery come with the
// module's per-frame pass. Listener record: the GeomRef, then its kind (1 an actor, 2 any other
// geom) and the engine time it was last served.
#pragma once

#include "engine/zstdlib/linkreftab.h"

class ZGEOM;
class ZSaveGame;

class ZSoundEventController {
 public:
  // The geom type of actors, which hear through their own ears.
  static constexpr u32 ActorType = 0x2007d0;
  enum : uword { LISTENER_ACTOR = 1, LISTENER_GEOM = 2 };

  ZSoundEventController();

  // Registers the geom (once): its kind, now as its last-served time, at the end of the order.
  // Returns its record's extra words (kind, last-served time); null for a geom without GeomRef.
  uword* AddListener(ZGEOM* geom);
  // Takes the geom off the table; unknown geoms are ignored.
  void RemoveListener(ZGEOM* geom);
  int GetListenerCount() { return m_listeners.GetCount(); }
  // The listeners' GeomRefs in registration order, each once, as a table dump.
  void Save(ZSaveGame* writer);

 private:
  LINKREFTAB m_listeners;
};
