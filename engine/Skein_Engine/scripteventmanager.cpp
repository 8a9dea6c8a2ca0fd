/*
 * Posts notifications to processes as script events: the event id indexes a table of argument
 * factories, the factory found builds the event, and the virtual machine queues and delivers it.
 * Factories are registered by name and are not owned, so one must be unregistered before it is
 * destroyed.
 */
#include "engine/Skein_Engine/scripteventmanager.h"

#include "engine/Skein_Engine/scriptevent.h"
#include "engine/Skein_Engine/scripteventnametable.h"
#include "engine/system/zsyscom.h"

ScriptEventManager_t::ScriptEventManager_t(ScriptEventReceiver_t* vm)
    : m_vm(vm), m_factories(InitialFactories, nullptr) {}

u16 ScriptEventManager_t::EventId(const char* eventName) {
  ScriptEventNameTable_t* names = GetScriptEventNames();
  if (!Z_CHECK(names)) return 0;
  return names->GetId(eventName);
}

ScriptEventArgsFactory_t* ScriptEventManager_t::GetFactory(u16 eventId) const {
  return eventId < m_factories.size() ? m_factories[eventId] : nullptr;
}

void ScriptEventManager_t::PostEvent(Process_t* process, u16 eventId, void* datum) {
  if (!Z_CHECK(m_vm && m_vm->IsProcessAlive(process))) return;
  ScriptEventArgsFactory_t* factory = GetFactory(eventId);
  if (!factory) return;
  if (ScriptEvent_t* event = factory->CreateEvent(process, eventId, datum))
    m_vm->QueueAndDeliver(process, event);
}

void ScriptEventManager_t::RegisterEvent(const char* eventName, ScriptEventArgsFactory_t* factory) {
  u16 id = EventId(eventName);
  // Id 0 is never given to a name.
  if (id == 0) return;
  // Ids index the table directly: id 200 in a table of 200 slots grows it to 201, the new slot
  // being null until the next line.
  if (id >= m_factories.size()) m_factories.resize(size_t(id) + 1, nullptr);
  m_factories[id] = factory;
}

void ScriptEventManager_t::UnregisterEvent(const char* eventName) {
  // The lookup enters an unknown name, whose new id then has no factory to remove.
  u16 id = EventId(eventName);
  if (id < m_factories.size()) m_factories[id] = nullptr;
}

void ScriptEventManager_t::UnregisterEvent(const char* eventName, const ScriptEventArgsFactory_t* factory) {
  u16 id = EventId(eventName);
  if (id < m_factories.size() && m_factories[id] == factory) m_factories[id] = nullptr;
}
