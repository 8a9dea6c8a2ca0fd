// The geom's routines and class call, event delivery, messages and the attached script.
//
// The event table holds memory handles, never pointers: a routine deleted elsewhere simply stops
// resolving, and every loop drops such handles when it meets them. Delivery runs over a copy of the
// table and checks the geom's reference after each handler, because handlers may add or remove
// routines and delete the geom itself.
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/ScriptInterfaces/scriptinterfacemodule.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/Skein_Shared/skeinhostdataexchange.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgeomliveref.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

namespace {

constexpr u32 ClassCallKinds = EVENT_TIMER | EVENT_FRAME | EVENT_RUNWHILEPAUSED;
constexpr u32 DisabledKinds = ClassCallKinds | EVENT_FLAG;
constexpr int EventTableRecords = 2;
constexpr u32 ScriptColour = 0x80C0FF;
const char ThisGeomRef[] = "<ThisGeomRef>";

REF HandleOf(ZEventBase* routine) { return SysMem ? SysMem->RefOf(routine) : 0; }

// The live routine of an event-table handle, or null. Resolved inline: every delivery resolves each
// handle of the table twice (copying it, then visiting it).
ZEventBase* RoutineOf(uword handle) {
  return SysMem && handle ? static_cast<ZEventBase*>(SysMem->PointerOf(REF(handle))) : nullptr;
}

// The live handles of a table, in order, copied where no visit can change them; dead ones leave the
// table on the way. Most geoms carry a few routines: their handles stay on the stack.
class LiveHandles {
 public:
  // The table is read straight from its blocks (every event table is a plain REFTAB); only a table
  // that holds a dead handle is walked a second time to drop it.
  explicit LiveHandles(REFTAB* table) {
    bool dead = false;
    table->ForEachBlockRecord([&](const uword* record) {
      if (Resolves(record[0])) {
        Add(record[0]);
      } else {
        dead = true;
      }
    });
    if (dead) DropDead(table);
  }
  const uword* begin() const { return m_spilled.empty() ? m_inline : m_spilled.data(); }
  const uword* end() const { return begin() + m_count; }

 private:
  static constexpr size_t InlineHandles = 16;

  static bool Resolves(uword handle) { return RoutineOf(handle) != nullptr; }
  static void DropDead(REFTAB* table) {
    REFTABITER it;
    table->StartLoop(&it);
    while (uword* record = table->GetNextRecordNoCheck(&it))
      if (!Resolves(record[0])) table->RemoveAt(&it);
  }

  void Add(uword handle) {
    if (m_count < InlineHandles) {
      m_inline[m_count++] = handle;
      return;
    }
    if (m_spilled.empty()) m_spilled.assign(m_inline, m_inline + InlineHandles);
    m_spilled.push_back(handle);
    m_count++;
  }

  uword m_inline[InlineHandles];
  std::vector<uword> m_spilled;
  size_t m_count = 0;
};

// Calls the visit with every live routine of the table (and its handle, for a visit that takes it).
// The loop runs over a copy of the handles, so a visit may add or remove routines or delete the geom;
// a routine gone meanwhile is passed over. A visit that answers false ends the loop, and the answer
// is then false.
template <class Visit>
bool VisitLiveRoutines(REFTAB* table, Visit visit) {
  const LiveHandles live(table);
  for (uword handle : live) {
    ZEventBase* routine = RoutineOf(handle);
    if (!routine) continue;
    if constexpr (std::is_invocable_v<Visit, ZEventBase*, uword>) {
      if (!visit(routine, handle)) return false;
    } else if (!visit(routine)) {
      return false;
    }
  }
  return true;
}

template <class T>
T* NewInEngineMemory() {
  void* memory = EngineAlloc(sizeof(T));
  return memory ? new (memory) T() : nullptr;
}

}  // namespace

ZEventBase* ZGEOM::EventFromHandle(uword handle) { return RoutineOf(handle); }

bool ZGEOM::IsClassCall(const ZEventBase* object) const { return object->GetOwnerRef() != 0; }

// Routines ---------------------------------------------------------------------------------------

ZEventBase* ZGEOM::CreateEvent(const char* className, s32 priority) {
  ZEngineDataBase* database = EngineDataBase();
  ZEventBase* routine = database ? database->CreateEvent(className, 0, nullptr) : nullptr;
  if (!routine) return nullptr;
  routine->Attach(this);
  ZGeomExtraData* extra = GetExtraData();
  if (!extra->eventTable) extra->eventTable = new REFTAB(EventTableRecords, 0);
  extra->eventTable->Add(HandleOf(routine));
  RegisterEvent(routine, priority);
  return routine;
}

ZEventBase* ZGEOM::CreateEventMarked(const char* className, s32 priority) {
  ZEventBase* routine = CreateEvent(className, priority);
  if (routine) routine->ModifyFlags(ROUTINE_MARKED, ~0u);
  return routine;
}

void ZGEOM::RegisterEvent(ZEventBase* routine, s32) {
  u32 mask = routine->GetEventMask();
  if (!mask) return;
  if (m_node && m_node->Has(ZBaseGeom::Inactive) && !(mask & EVENT_INACTIVEOWNER)) return;
  ZGeomExtraData* extra = GetExtraData();
  extra->eventMask |= mask;
  // The class timer pass needs the event timer of every geom whose routines take timer calls;
  // one removed with the last routine is made again.
  if ((mask & EVENT_TIMER) && !extra->eventTimer) {
    if ((extra->eventTimer = static_cast<ZGeomEventTimer*>(EngineAlloc(sizeof(ZGeomEventTimer)))))
      *extra->eventTimer = {0, this};
  }
  routine->UpdateTimer(mask);
}

void ZGEOM::SuspendEvent(ZEventBase* routine, bool keepMask) {
  if (HasEvents()) routine->ClearTimerFlags(routine->GetEventMask(), keepMask);
}

void ZGEOM::SuspendEvents(bool keepMask) {
  if (!HasEvents()) return;
  VisitLiveRoutines(m_extra->eventTable, [&](ZEventBase* routine) {
    SuspendEvent(routine, keepMask);
    return true;
  });
}

void ZGEOM::ResumeEvents() {
  if (!HasEvents()) return;
  VisitLiveRoutines(m_extra->eventTable, [&](ZEventBase* routine) {
    RegisterEvent(routine, routine->GetPriority());
    return true;
  });
}

ZEventBase* ZGEOM::FindEvent(const char* pattern) {
  if (!HasEvents()) return nullptr;
  ZEventBase* found = nullptr;
  VisitLiveRoutines(m_extra->eventTable, [&](ZEventBase* routine) {
    const char* name = routine->GetName();
    if (!name || WildcardCompare(name, pattern ? pattern : "") != 0) return true;
    found = routine;
    return false;
  });
  return found;
}

int ZGEOM::DetachEvent(ZEventBase* routine) {
  if (routine && routine->GetOwner() == this) routine->Detach();
  if (!HasEvents()) return 0;
  REF handle = HandleOf(routine);
  m_extra->eventTable->TryRemove(handle);
  if (m_extra->eventTimer && handle && m_extra->eventTimer->handle == handle) m_extra->eventTimer->handle = 0;
  int left = m_extra->eventTable->GetCount();
  if (left == 0) RemoveAllEvents();
  return left;
}

int ZGEOM::RemoveEvent(ZEventBase* routine) {
  if (!HasEvents() || !routine) return 0;
  REF handle = HandleOf(routine);
  if (!m_extra->eventTable->Contains(handle)) return m_extra->eventTable->GetCount();
  if ((routine->GetFlags() & ROUTINE_INITIALISED) && (m_extra->eventMask & (EVENT_INIT | EVENT_DEINIT))) {
    u32 ref = RefOf(this);
    routine->CallTimed(EVENT_DEINIT, 0, 0);
    // The handler may have deleted the geom or removed the routine itself. One that stays is no
    // longer initialised, so its removal below gives it no second deinit.
    if (ref && !RefAlive(ref)) return 0;
    if (EventFromHandle(handle) != routine) return HasEvents() ? m_extra->eventTable->GetCount() : 0;
  }
  if (m_extra->eventTimer && m_extra->eventTimer->handle == handle) m_extra->eventTimer->handle = 0;
  routine->Remove(this);
  return HasEvents() ? m_extra->eventTable->GetCount() : 0;
}

int ZGEOM::RemoveEventByName(const char* pattern) {
  ZEventBase* routine = FindEvent(pattern);
  return routine ? RemoveEvent(routine) : 0;
}

void ZGEOM::FreeEventTimer() {
  if (!m_extra || !m_extra->eventTimer) return;
  EngineFree(m_extra->eventTimer);
  m_extra->eventTimer = nullptr;
}

void ZGEOM::RemoveAllEvents() {
  if (!m_extra) return;
  FreeEventTimer();
  // Each removal detaches the routine, which frees the table once it is empty; the table is read
  // afresh every time.
  while (m_extra->eventTable && m_extra->eventTable->GetCount() > 0) {
    uword handle = m_extra->eventTable->GetAt(0);
    ZEventBase* routine = EventFromHandle(handle);
    if (routine) routine->Remove(this);
    // A routine deleted elsewhere, or one that did not leave, is dropped here.
    if (m_extra->eventTable && m_extra->eventTable->GetCount() > 0 && m_extra->eventTable->GetAt(0) == handle)
      m_extra->eventTable->RemoveRecord(m_extra->eventTable->GetRecordAt(0));
  }
  delete m_extra->eventTable;
  m_extra->eventTable = nullptr;
}

void ZGEOM::CopyEventsFrom(ZGEOM* other) {
  RemoveAllEvents();
  if (m_extra) m_extra->eventMask = 0;
  if (!other || !other->HasEvents()) return;
  ZGeomExtraData* extra = GetExtraData();
  if (!extra->eventTable) extra->eventTable = new REFTAB(EventTableRecords, 0);
  VisitLiveRoutines(other->m_extra->eventTable, [&](ZEventBase* old) {
    if (other->IsClassCall(old)) {
      AddClassCall(old->GetEventMask(), old->GetPriority());
      return true;
    }
    ZROUTCLASSINFO* info = old->GetClassInfo();
    ZEventBase* copy = info ? CreateEvent(info->GetName(), old->GetPriority()) : nullptr;
    if (!copy) return true;
    copy->CopyFrom(old);
    // The copy is initialised and started again.
    copy->ModifyFlags((old->GetFlags() | copy->GetFlags()) & ~(ROUTINE_INITIALISED | ROUTINE_STARTED), 0);
    copy->SetDataBlockIndex(old->GetDataBlockIndex());
    return true;
  });
}

void ZGEOM::ForEachEvent(const std::function<bool(ZEventBase*)>& visit) {
  if (HasEvents()) VisitLiveRoutines(m_extra->eventTable, visit);
}

void ZGEOM::NotifyEvents(uword a, uword b, uword c, uword d) {
  if (!HasEvents()) return;
  VisitLiveRoutines(m_extra->eventTable, [&](ZEventBase* routine) {
    routine->OnNotify(a, b, c, d);
    return true;
  });
}

void ZGEOM::NotifyEventsPair(uword a, uword b) {
  if (!HasEvents()) return;
  VisitLiveRoutines(m_extra->eventTable, [&](ZEventBase* routine) {
    routine->OnNotifyPair(a, b);
    return true;
  });
}

// Delivery ---------------------------------------------------------------------------------------

int ZGEOM::CallEvent(int type, uword second, uword first, ZGEOM* sender) {
  if (!HasEvents()) return 1;
  const ZGeomLiveRef self(this);
  bool geomLives = VisitLiveRoutines(m_extra->eventTable, [&](ZEventBase* routine, uword handle) {
    return DeliverEvent(routine, handle, type, second, first, sender, self);
  });
  if (!geomLives) return 0;
  if (type == EVENT_INIT && m_node && HasEvents()) m_node->ModifyFlags(ZBaseGeom::Initialised, 0);
  return 1;
}

bool ZGEOM::DeliverEvent(ZEventBase* routine, uword handle, int type, uword second, uword first,
                         ZGEOM* sender, const ZGeomLiveRef& self) {
  u32 flags = routine->GetFlags(), mask = routine->GetEventMask();
  bool initialised = (flags & ROUTINE_INITIALISED) != 0;
  if ((type & EVENT_INIT) && initialised) return true;
  if ((type & EVENT_START) && (flags & ROUTINE_STARTED)) return true;
  if (type == int(EVENT_DEINIT) && !initialised) return true;
  if (!initialised && (mask & EVENT_INIT) && type != int(EVENT_INIT)) {
    const char* name = routine->GetName();
    SysCom->SetSource(ZSRC)->PrintfRepeated(
        "IMPORTANT: '%s->%s's callevent was ejected, no init (called from '%s')", GetShownName(),
        name ? name : "", sender ? sender->GetShownName() : "NULL");
    return true;
  }
  if (IsClassCall(routine)) return true;
  if (!(mask & u32(type)) && type != int(EVENT_DEINIT) && type != int(EVENT_MESSAGE)) return true;
  routine->HandleEvent(u32(type), first, second);
  // A handler that deleted the geom ends the delivery.
  if (self.Ref() && !self.Alive()) return false;
  if (EventFromHandle(handle) != routine) return true;
  if (type & EVENT_INIT) routine->ModifyFlags(ROUTINE_INITIALISED, ~0u);
  if (type & EVENT_START) routine->ModifyFlags(ROUTINE_STARTED, ~0u);
  if (type == int(EVENT_DEINIT)) routine->ModifyFlags(0, ~u32(ROUTINE_INITIALISED));
  if (routine->GetFlags() & ROUTINE_REMOVE) routine->Remove(this);
  return true;
}

// Class calls ------------------------------------------------------------------------------------

ZEventBase* ZGEOM::AddClassCall(u32 kinds, s32 priority) {
  kinds &= ClassCallKinds;
  ZEngineDataBase* database = EngineDataBase();
  ZGeomExtraData* extra = GetExtraData();
  if (!database || !extra) return nullptr;
  if (!extra->eventTable) extra->eventTable = new REFTAB(EventTableRecords, 0);
  ZEventBase* call = nullptr;
  VisitLiveRoutines(extra->eventTable, [&](ZEventBase* object) {
    if (IsClassCall(object)) call = object;
    return true;
  });
  if (call) {
    // Only the time update reads the due time. A frame call registered again (a window's start
    // run again as a saved game comes back) keeps the one it has, so the record saves as it was.
    if (kinds & EVENT_TIMER) call->SetNextDue(EngineNow());
    call->SetEventMask(call->GetEventMask() | kinds);
  } else {
    if (!(call = database->CreateGeomCallEvent(this))) return nullptr;
    call->SetEventMask(kinds);
    extra->eventTable->Add(HandleOf(call));
  }
  call->SetPriority(priority);
  RegisterEvent(call, priority);
  if ((call->GetEventMask() & EVENT_TIMER) && m_extra->eventTimer)
    m_extra->eventTimer->handle = HandleOf(call);
  return call;
}

void ZGEOM::DisableClassCall(u32 kinds) {
  if (!m_extra) return;
  if (!m_extra->eventTable) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: Unable to disable class-call when class-call was not set up on %s", GetShownName());
    return;
  }
  kinds &= DisabledKinds;
  VisitLiveRoutines(m_extra->eventTable, [&](ZEventBase* call) {
    if (!IsClassCall(call) || !(call->GetEventMask() & kinds)) return true;
    call->ClearTimerFlags(kinds, false);
    call->SetEventMask(call->GetEventMask() & ~kinds);
    call->Remove(this);
    return true;
  });
}

void ZGEOM::SetClassTimerInterval(float seconds) {
  // The first class call that takes timer calls gets the interval and ends the loop.
  auto setInterval = [&](ZEventBase* call) {
    if (!IsClassCall(call) || !(call->GetEventMask() & EVENT_TIMER)) return true;
    call->SetInterval(seconds);
    return false;
  };
  if (HasEvents() && !VisitLiveRoutines(m_extra->eventTable, setInterval)) return;
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: Trying to set classtimerinterval for %s when timer update isn't enabled", GetShownName());
}

ZGeomEventTimer* ZGEOM::GetEventTimer() { return m_extra ? m_extra->eventTimer : nullptr; }

// Messages ---------------------------------------------------------------------------------------

int ZGEOM::SendMessage(ZGEOM* target, u32 message, uword data) {
  if (!target) return 0;
  u32 ref = RefOf(target);
  target->OnMessage(message, data);
  // The hook may have deleted the target (a sound source that cannot start deletes itself).
  if (ref && !RefAlive(ref)) return 0;
  return target->CallEvent(EVENT_MESSAGE, data, message & 0xFFFF, this);
}

int ZGEOM::SendMessageToRef(u32 ref, u32 message, uword data) {
  ZGEOM* target = GeomOf(ref);
  return target ? SendMessage(target, message, data) : 0;
}

int ZGEOM::ReceiveMessage(u32 message, uword data, ZGEOM* sender) {
  const ZGeomLiveRef self(this);
  OnMessage(message, data);
  if (self.Ref() && !self.Alive()) return 0;
  return CallEvent(EVENT_MESSAGE, data, message & 0xFFFF, sender);
}

int ZGEOM::PostMessageToRef(u32 ref, u32 message, uword data) {
  ZGEOM* target = GeomOf(ref);
  return target ? target->ReceivePostedMessage(message, data, this) : 0;
}

int ZGEOM::ReceivePostedMessage(u32 message, uword data, ZGEOM* sender) {
  return ReceiveMessage(message, data, sender);
}

void* ZGEOM::OnMessage(u32 message, uword data) {
  SendScriptMessage(message, data);
  return nullptr;
}

// Scripts ----------------------------------------------------------------------------------------

void ZGEOM::AttachScript(const char* scriptName, SkeinHostDataExchange_t* exchange) {
  FreeScript();
  ZGeomExtraData* extra = GetExtraData();
  auto* script = NewInEngineMemory<ZGeomScript>();
  auto* info = NewInEngineMemory<ZGeomScriptInfo>();
  size_t length = scriptName ? strlen(scriptName) + 1 : 0;
  char* name = length ? static_cast<char*>(EngineAlloc(length)) : nullptr;
  if (!extra || !script || !info || (length && !name)) {
    EngineFree(script);
    EngineFree(info);
    EngineFree(name);
    delete exchange;
    return;
  }
  if (name) memcpy(name, scriptName, length);
  *info = {nullptr, name, exchange};
  script->info = info;
  extra->script = script;
}

void ZGEOM::SendScriptMessage(u32 message, uword data) {
  ZGeomScriptInfo* info = m_extra && m_extra->script ? m_extra->script->info : nullptr;
  if (!ScriptEngine || !info || !info->process) return;
  // A "ScriptEvent" message hands over its record (the event name, then the arguments, one
  // pointer-width word each) only when its sender registered it; a number sent under that name
  // (a script may send any) names no record and reaches no script.
  if (ScriptEngine->IsScriptEventMessage(u16(message))) {
    if (ScriptEventRecord* record = ZMsgRecord<ScriptEventRecord>::From(data))
      ScriptEngine->SendMessageEvent(info->process, u16(message), record->words);
    return;
  }
  // A script event sent under its own name brings its record: the arguments follow the name.
  if (ScriptEventRecord* record = ZMsgRecord<ScriptEventRecord>::From(data)) {
    ScriptEngine->SendMessageEvent(info->process, u16(message), record->words + 1);
    return;
  }
  // Any other message is one argument, its data word whole: an event's factory takes a number's
  // low 32 bits, or the registered record the word names. The words after it are zero, so a factory
  // that reads more words than a plain message has stays inside them.
  uword arguments[ScriptEventArgumentWords] = {data};
  ScriptEngine->SendMessageEvent(info->process, u16(message), arguments);
}

void ZGEOM::SendScriptEvent(const char* name, uword* arguments) {
  ZGeomScriptInfo* info = m_extra && m_extra->script ? m_extra->script->info : nullptr;
  if (ScriptEngine && info && info->process) ScriptEngine->SendNamedEvent(info->process, name, arguments);
}

void ZGEOM::PostInit() { StartScript(); }

void ZGEOM::StartScript() {
  ZGeomScriptInfo* info = m_extra && m_extra->script ? m_extra->script->info : nullptr;
  // A script starts once: a started record has given up its name and holds its process.
  if (!ScriptEngine || !info || info->process || !info->name) return;
  u32 colour = SysMem ? SysMem->SetColour(ScriptColour) : 0;
  u32 ref = RefOf(this);
  if (ScriptInterfaces) ScriptInterfaces->AddScriptReference(ref, "Geom_If", ThisGeomRef, info->exchange);
  Process_t* process = ScriptEngine->CreateProcess(info->name ? info->name : "", info->exchange, s32(ref));
  if (process) {
    ScriptEngine->StartProcess(process);
  } else {
    SysCom->SetSource(ZSRC)->Printf("Script load for %s failed (maybe missing .ppo file?)", GetShownName());
  }
  info->process = process;
  EngineFree(info->name);
  info->name = nullptr;
  ScriptEngine->DeleteDataExchange(info->exchange);
  info->exchange = nullptr;
  if (!process && SysInterface && SysInterface->GetSettings().scriptSanityCheck) {
    FreeScript();
    ScriptEngine->AddPendingRelease(ref);
  }
  if (SysMem) SysMem->SetColour(colour);
}

bool ZGEOM::DetachScriptProcess(Process_t* process) {
  ZGeomScriptInfo* info = m_extra && m_extra->script ? m_extra->script->info : nullptr;
  if (!info || !process || info->process != process) return false;
  // The process has ended: the record goes, the process is not killed again.
  info->process = nullptr;
  FreeScript();
  return true;
}

void ZGEOM::AttachScriptProcess(Process_t* process) {
  AttachScript(nullptr, nullptr);
  if (m_extra && m_extra->script) m_extra->script->info->process = process;
}

void ZGEOM::FreeScript() {
  ZGeomScript* script = m_extra ? m_extra->script : nullptr;
  if (!script) return;
  if (script->info && script->info->process && ScriptEngine) {
    // Ending the process lets the script engine detach the record, which may be gone afterwards.
    ScriptEngine->KillProcess(script->info->process);
    if (!(script = m_extra->script)) return;
  }
  if (ZGeomScriptInfo* info = script->info) {
    if (ScriptEngine) {
      ScriptEngine->DeleteDataExchange(info->exchange);
    } else {
      delete info->exchange;
    }
    EngineFree(info->name);
    EngineFree(info);
  }
  EngineFree(script);
  m_extra->script = nullptr;
}

void ZGEOM::FreeExtraData() {
  if (!m_extra) return;
  FreeNamedEntries();
  RemoveAllEvents();
  ZEngineDataBase* database = EngineDataBase();
  if (m_extra->propertyChunk && !(database && database->IsInNamePool(m_extra->propertyChunk)))
    EngineFree(m_extra->propertyChunk);
  m_extra->propertyChunk = nullptr;
  FreeEventTimer();
  FreeScript();
  m_extra->~ZGeomExtraData();
  EngineFree(m_extra);
  m_extra = nullptr;
}
