// The sound event controller of a scene: AI sound events (a type, two values, a position, the time
// and the source) and the geoms that listen for them. The module makes one at every scene push and
// deletes it at the pop. Each frame one listener of each side is served: it receives, as one list,
// the events since its last service that it could hear; events live until every listener has been
// served after them.
//
// Listeners are kept in registration order by their GeomRefs and resolved on every use: a listener
// whose geom is gone is removed, never reached. Side 1 holds the listeners whose node has flag
// 0x1000 and not 0x800, side 0 every other; each side has a cursor on the listener it served last.
// The tables are members that keep their room, so a frame allocates nothing once they have grown.
#pragma once

#include <vector>

#include "engine/audio/soundengine/zsoundeventlist.h"
#include "engine/eventsbase/ztime.h"

class ZDllSound;
class REFTAB;
class ZGEOM;
class ZSaveGame;

class ZSoundEventController {
 public:
  // The geom type of actors, which hear through their own ears.
  static constexpr u32 ActorType = 0x2007d0;
  enum : u32 { LISTENER_ACTOR = 1, LISTENER_GEOM = 2 };
  // Reach of events of type 1 and of every other type, in units.
  static constexpr float FarReach = 10000.0f;
  static constexpr float NearReach = 1000.0f;
  // How far outside a hearing area an event is still heard.
  static constexpr float HearingMargin = 10.0f;

  struct Event {
    u32 type;
    u32 first;
    u32 second;
    ZVec3 position;
    u32 source;      // GeomRef
    float distance;  // to the listener being served
    ZTime time;
  };
  struct Listener {
    u32 ref;
    u32 kind;
    ZTime lastServed;
  };

  // Registers "Msg_SoundEvent" with the engine database; the module's graph decides what is heard.
  explicit ZSoundEventController(ZDllSound* module);

  // Registers the geom (once) as the last listener, served from now on.
  void AddListener(ZGEOM* geom);
  // Takes the geom off; a cursor on it moves to its successor. Unknown geoms are ignored.
  void RemoveListener(ZGEOM* geom);
  int GetListenerCount() const { return int(m_listeners.size()); }
  const std::vector<Listener>& GetListeners() const { return m_listeners; }
  // A new event stamped with the engine time; the caller fills it.
  Event* AllocEvent();
  const std::vector<Event>& GetEvents() const { return m_events; }
  // The frame: both cursors move on, their listeners are served, events every listener has seen go.
  void Update();
  // The GeomRef of the side's cursor; 0 for none.
  u32 GetCursor(int side) const { return m_cursors[side]; }
  // The listeners' GeomRefs in registration order, as a table dump.
  void Save(ZSaveGame* writer);

 private:
  // The first listener of the side after the given one (after the first listener for 0), wrapping
  // around, the given one tried last; 0 for none.
  u32 FindNextListener(u32 after, int side);
  int SideOf(const Listener& listener);
  int IndexOf(u32 ref) const;
  // Takes the listener off; a cursor on it moves to its successor.
  void Unregister(size_t index);
  void RemoveGoneListeners();
  void DeliverEvents(u32 ref);
  void GatherEvents(Listener* listener, const ZVec3& point);
  void FilterEvents(ZGEOM* geom, const ZVec3& point);
  bool Hears(ZGEOM* geom, const Event& event, const ZVec3& point);
  // Whether one of an actor's hearing areas (its reference table) holds the world position, within
  // HearingMargin of its bounds.
  static bool InHearingArea(REFTAB* areas, const ZVec3& position);
  void Merge(const Event& event);
  void Deliver(ZGEOM* geom, bool actor);
  ZTime GetOldestListenerTime() const;

  ZDllSound* m_module;
  std::vector<Event> m_events;
  std::vector<Listener> m_listeners;
  u16 m_messageId = 0;
  int m_frameCounter = 0;
  u32 m_cursors[2] = {};
  std::vector<const Event*> m_gathered;
  std::vector<ZHeardSoundEvent> m_delivered;
};
