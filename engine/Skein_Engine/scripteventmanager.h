// Turns engine notifications into script events: maps each script event id to the argument factory
// that builds the event object, and posts events to processes.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

class Process_t;
class ScriptEvent_t;

// Builds the event object of one kind of notification, its arguments filled from the datum.
class ScriptEventArgsFactory_t {
 public:
  virtual ~ScriptEventArgsFactory_t() = default;
  // A new event (count 1) or null.
  virtual ScriptEvent_t* CreateEvent(Process_t* process, u16 eventId, void* datum) = 0;
};

// What the event manager needs of the virtual machine. The virtual machine implements it.
class ScriptEventReceiver_t {
 public:
  virtual ~ScriptEventReceiver_t() = default;
  virtual bool IsProcessAlive(Process_t* process) = 0;
  // Queues the event on the process (the queue takes over the event's reference) and delivers the
  // process's pending events at once when it can take them.
  virtual void QueueAndDeliver(Process_t* process, ScriptEvent_t* event) = 0;
};

class ScriptEventManager_t {
 public:
  static constexpr u32 InitialFactories = 200;

  explicit ScriptEventManager_t(ScriptEventReceiver_t* vm);
  virtual ~ScriptEventManager_t() = default;

  // A live process gets the event its id's factory builds; an id without factory, or a factory
  // that builds nothing, does nothing.
  virtual void PostEvent(Process_t* process, u16 eventId, void* datum);
  // The factory of the event name's id (the name is entered when new); a later registration of the
  // same name replaces it. The table grows for ids beyond it.
  virtual void RegisterEvent(const char* eventName, ScriptEventArgsFactory_t* factory);
  virtual void UnregisterEvent(const char* eventName);
  // Takes the factory off the event name when it is the one registered: a module that goes leaves
  // another module's later registration of the same name alone.
  void UnregisterEvent(const char* eventName, const ScriptEventArgsFactory_t* factory);

  ScriptEventArgsFactory_t* GetFactory(u16 eventId) const;
  // The factory registered for the event name; null for none.
  ScriptEventArgsFactory_t* GetFactory(const char* eventName) const { return GetFactory(EventId(eventName)); }

 private:
  // The id of the name from the event-name table; 0 when there is no table.
  static u16 EventId(const char* eventName);

  ScriptEventReceiver_t* m_vm;
  std::vector<ScriptEventArgsFactory_t*> m_factories;
};
