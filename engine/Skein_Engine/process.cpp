// The process: its construction and object factory, texts saved by position, states and their
// handlers, the event queue and handler forwarding, threads, and the trace ring and dumps. The run
// itself is processexecute.cpp's, the instructions are in their own files (see process.h).
#include "engine/Skein_Engine/process.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/Skein_Engine/opaqueusertype.h"
#include "engine/Skein_Engine/scriptevent.h"
#include "engine/Skein_Engine/scriptvm.h"
#include "engine/Skein_Engine/skeineventids.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

// Object factories -------------------------------------------------------------------------------

s32 ScriptEventFactory_t::GetMethodTableSize(const char*) {
  Z_FAIL("events have no method table");
  return 0;
}

// The host is asked first, so a host type hides a user type of the same name. Without an owner the
// global host still serves, but user types are unavailable, since their definitions come from the
// owner's image.
OpaqueType_t* Process_t::ProcFactory_t::Create(const char* typeName, uword datum) {
  ScriptHostInterface_t* host = m_owner ? m_owner->GetHost() : GetScriptHost();
  OpaqueType_t* object = host ? host->CallTypeFunction(this, typeName, datum) : nullptr;
  if (!object) object = CreateUserType(typeName);
  if (object) object->SetMaker(this);
  return object;
}

// The host makes a record with one field per type of the definition, then InitFields fills it,
// using this factory for objects. A host object that is not a record is released here before the
// exception is raised.
OpaqueType_t* Process_t::ProcFactory_t::CreateUserType(const char* typeName) {
  const ScriptSignatureGroup_t* definition =
      m_owner && m_owner->m_image ? m_owner->m_image->FindUserTypeSignature(typeName) : nullptr;
  if (!definition) return nullptr;
  ScriptHostInterface_t* host = m_owner->GetHost();
  OpaqueType_t* object =
      host ? host->CallTypeFunction(this, "UserType", definition->signature.GetTypeCount()) : nullptr;
  auto* record = dynamic_cast<OpaqueUserType_t*>(object);
  if (!record) {
    if (object) object->Release();
    RaiseScriptException(ZSRC, "UserType not supported");
    return nullptr;
  }
  record->InitFields(definition->signature, this);
  return record;
}

void Process_t::ProcFactory_t::ReleaseObject(OpaqueType_t* object) {
  if (object) object->Release();
}

s32 Process_t::ProcFactory_t::GetMethodTableSize(const char*) {
  RaiseScriptException(ZSRC, "NIY");
  return 0;
}

void Process_t::ProcFactory_t::WriteMethodTable(const char*, SerialInfo_t*) {
  RaiseScriptException(ZSRC, "NIY");
}

void Process_t::ProcFactory_t::ReadMethodTable(const char*, SerialInfo_t*) {
  RaiseScriptException(ZSRC, "NIY");
}

OpaqueType_t* Process_t::ProcFactory_t::CreateFromStream(const char*, SerialInfo_t*,
                                                         OpaqueObjectSerialBuffer_t*) {
  RaiseScriptException(ZSRC, "NIY");
  return nullptr;
}

// Construction -----------------------------------------------------------------------------------

void Process_t::ConstructEmpty() {
  m_eventQueue.reserve(10);
  m_threads.reserve(2);
  // The factory always knows its process, so objects made before any check still find the host.
  m_factory.SetOwner(this);
}

// With skipChecks or a null image the data segment stays empty, and DataWord refuses every offset
// until one is set.
Process_t::Process_t(VMImageInfo_t* image, SkeinHostDataExchange_t* exchange, bool skipChecks)
    : m_image(image) {
  ConstructEmpty();
  if (skipChecks || !image) return;
  if (!image->IsInstantiable()) {
    if (ScriptHostInterface_t* host = GetHost())
      host->Print("Script Exception: Tried to instatiate non-instantiable base-script\n");
    Z_FAIL("only an instantiable script makes a process");
  }
  image->InitProcessData(this, exchange);
}

// Climbs to the root first, so a thread spawned by a thread still hangs off the top-level process.
// The stacks start empty and the data segment pointers are only borrowed.
Process_t::Process_t(Process_t* parent, u32 stateAddress, bool runHandlers) {
  ConstructEmpty();
  while (parent->m_parent) parent = parent->m_parent;
  m_parent = parent;
  m_vm = parent->m_vm;
  m_image = parent->m_image;
  m_dataBegin = parent->m_dataBegin;
  m_dataEnd = parent->m_dataEnd;
  m_state = parent->m_state;
  m_pendingState = parent->m_pendingState;
  m_ownerRef = parent->m_ownerRef;
  // The copied record names the parent's state, whose variables live on the parent's stack: the
  // thread builds its own.
  SwitchStateInternal(stateAddress, runHandlers, true);
  // The switch may leave the instruction pointer at the entry handler; this moves it to the
  // state's own code.
  Jump(s32(stateAddress));
}

// The stacks are emptied while the image and data segment still exist, then the queue's references
// are dropped. Only a top-level process gives the segment back, so its threads must not use their
// copied pointers after it is gone.
Process_t::~Process_t() {
  m_dataStack.PopAll();
  m_stateVariables.PopAll();
  for (ScriptEvent_t* event : m_eventQueue) event->Release();
  m_eventQueue.clear();
  if (!m_parent && m_image && m_dataBegin) m_image->ReleaseProcessData(this);
  for (TraceRecord& record : m_trace) free(record.note);
}

// A null begin clears the end too, so the size reads 0 whatever size was passed.
void Process_t::SetDataSegment(u8* begin, u32 size) {
  m_dataBegin = begin;
  m_dataEnd = begin ? begin + size : nullptr;
}

// The global host stands in while no machine is set, as during the construction of a top-level
// process.
ScriptHostInterface_t* Process_t::GetHost() const {
  ScriptHostInterface_t* host = m_vm ? m_vm->GetHost() : nullptr;
  return host ? host : GetScriptHost();
}

float Process_t::HostTime() const {
  ScriptHostInterface_t* host = GetHost();
  return host ? host->GetTime() : 0.0f;
}

void Process_t::RemoveThread(Process_t* thread) {
  for (auto it = m_threads.begin(); it != m_threads.end(); ++it) {
    if (*it == thread) {
      m_threads.erase(it);
      return;
    }
  }
}

OpaqueType_t* Process_t::Create(const char* typeName, uword datum) {
  return m_factory.Create(typeName, datum);
}

void Process_t::ReleaseObject(OpaqueType_t* object) { m_factory.ReleaseObject(object); }

OpaqueType_t* Process_t::CreateFromStream(const char*, SerialInfo_t*, OpaqueObjectSerialBuffer_t*) {
  Z_FAIL("the buffer makes the process's objects from a stream");
  return nullptr;
}

OpaqueType_t* Process_t::CreateObjectByType(const char* typeName) { return m_factory.Create(typeName, 0); }

void Process_t::ReleaseCreatedObject(OpaqueType_t* object) { m_factory.ReleaseObject(object); }

// Events -----------------------------------------------------------------------------------------

ScriptEvent_t* Process_t::CreateEventById(u16 eventId) {
  // The image's signature supplies the field count and initial values, so an event the image does
  // not define yields null.
  const ScriptSignatureGroup_t* definition = m_image ? m_image->FindEventSignature(eventId) : nullptr;
  ScriptHostInterface_t* host = GetHost();
  if (!definition || !host) return nullptr;
  ScriptEvent_t* event = host->CreateEventById(this, eventId, definition->signature.GetTypeCount());
  if (event) event->InitFields(definition->signature, &m_factory);
  return event;
}

// The name is turned into an id only to find the signature; the host still makes the event by
// name.
ScriptEvent_t* Process_t::CreateEventByName(const char* eventName) {
  SKEINEventIds* ids = SKEINEventIds::GetInstance();
  if (!ids) return nullptr;
  const ScriptSignatureGroup_t* definition =
      m_image ? m_image->FindEventSignature(ids->GetId(eventName)) : nullptr;
  ScriptHostInterface_t* host = GetHost();
  if (!definition || !host) return nullptr;
  ScriptEvent_t* event = host->CreateEventByName(this, eventName, definition->signature.GetTypeCount());
  if (event) event->InitFields(definition->signature, &m_factory);
  return event;
}

void Process_t::DeleteEvent(ScriptEvent_t* event) {
  if (ScriptHostInterface_t* host = GetHost()) host->DeleteObject(event);
}

ScriptEvent_t* Process_t::CreateEventFromStream(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  ScriptHostInterface_t* host = GetHost();
  return host ? host->CreateEventFromStream(stream, buffer) : nullptr;
}

u32 Process_t::QueueEvent(ScriptEvent_t* event) {
  auto previous = u32(m_eventQueue.size());
  m_eventQueue.push_back(event);
  return previous;
}

// There is one set of saved position, frame base and flags, so a second event handler must not
// start while one is running. The run and state handlers block delivery as well.
bool Process_t::CanReceiveEvents() const {
  return !(m_flags & (Executing | StateHandlerActive | EventHandlerActive)) && GetRunState() != Constructing;
}

s32 Process_t::StateHandlerFor(u16 eventId) {
  if (eventId == 0) return m_state.defaultHandler;
  // Handlers are matched by event id, which names one event in every image of the chain.
  VMImageInfo_t* image = m_state.definingImage;
  return image ? image->FindListedHandler(m_state.eventTable, eventId) : VMImageInfo_t::NoHandler;
}

// Works in batches. The count is fixed before the inner loop, and events queued by a handler are
// appended behind it: with 2 queued and 1 added on the way, the first pass delivers and erases 2,
// the second delivers the third.
void Process_t::DeliverEvents() {
  if (!CanReceiveEvents() || !m_image) return;
  while (!m_eventQueue.empty()) {
    size_t count = m_eventQueue.size();
    for (size_t k = 0; k < count; ++k) {
      // Fetched by index each time, because a handler that queues an event can make the vector
      // reallocate.
      ScriptEvent_t* event = m_eventQueue[k];
      u16 id = event->GetEventId();
      s32 handler = StateHandlerFor(id);
      // An event the state does not list goes to the default handler; with neither, it skips the
      // run but is still notified and released.
      if (handler == VMImageInfo_t::NoHandler) handler = m_state.defaultHandler;
      if (handler != VMImageInfo_t::NoHandler) {
        // The handler finds the event's handle in the image's current-event slot, and each handler
        // starts with a control word of 0.
        WriteDataWord(m_image->GetCurrentEventSlot(), event->GetHandle());
        SetControlWord(0);
        AddTraceRecord({.kind = TraceRecord::EventReceived, .subject = id});
        EnterEventHandler(handler, event->GetEventName(), id);
        Execute();
        LeaveEventHandler();
      }
      Z_CHECK(event->GetRefCount() > 0);
      // Must follow LeaveEventHandler, which restores the flags saved on entry and would undo an
      // earlier wake-up. It also runs for unhandled events, so a wait can end on an event the
      // state has no handler for.
      NotifyEvent(event->GetEventName());
      event->Release();
    }
    m_eventQueue.erase(m_eventQueue.begin(), m_eventQueue.begin() + ptrdiff_t(count));
  }
}

void Process_t::EnterEventHandler(s32 handler, const char* eventName, u16 eventId) {
  m_savedIp = m_ip;
  m_savedFrameBase = m_frameBase;
  m_savedFlags = m_flags;
  m_currentEventName = eventName ? eventName : "";
  m_currentEventId = eventId;
  Jump(handler);
  // Cleared so that LeaveEventHandler can tell whether this handler asked for a state switch.
  m_pendingState = -1;
  // Set after the flags were saved, so restoring them also ends supervisor mode.
  m_flags |= EventHandlerActive;
}

// The flags are restored before the switch, because with EventHandlerActive still set SwitchState
// would only record the request again. A switch also cancels the sleep or wait that the event
// interrupted.
void Process_t::LeaveEventHandler() {
  m_ip = m_savedIp;
  m_frameBase = m_savedFrameBase;
  m_flags = m_savedFlags;
  m_currentEventName = "<NoCurrentEventName>";
  if (m_pendingState == -1) return;
  SwitchState(u32(m_pendingState), true);
  SetRunState(Running);
  m_wakeTime = 0.0f;
  m_awaitedEventName = nullptr;
}

// A wait without a name ends on the first event delivered. A named wait ignores case and keeps
// waiting on a mismatch, including a null name.
void Process_t::NotifyEvent(const char* eventName) {
  RunState state = GetRunState();
  if (state != WaitForEvent && state != WaitForEventTO) return;
  if (m_awaitedEventName) {
    if (!eventName || StrCmpNoCase(m_awaitedEventName, eventName) != 0) return;
    m_awaitedEventName = nullptr;
  }
  SetRunState(Running);
  m_wakeTime = 0.0f;
}

bool Process_t::TryHandler(u32 tableNumber) {
  s32 handler = m_image->FindHandler(tableNumber, m_currentEventId);
  if (handler == VMImageInfo_t::NoHandler) return false;
  return Jump(handler);
}

void Process_t::GotoHandler(u32 tableNumber) {
  if (!TryHandler(tableNumber)) m_ip.position += 8;
}

// States -----------------------------------------------------------------------------------------

void Process_t::StartAtEntry() {
  if (m_image) Jump(s32(m_image->GetEntryPoint()));
}

const char* Process_t::GetStateName() { return m_state.name; }

void Process_t::SwitchState(u32 state, bool runHandlers) { SwitchStateInternal(state, runHandlers, false); }

// The exit handler runs before the stacks are emptied and the state record is replaced, since it
// belongs to the old state. Without runHandlers the instruction pointer still moves to the entry
// handler's offset, so a later Execute begins there.
void Process_t::SwitchStateInternal(u32 state, bool runHandlers, bool rebuildVariables) {
  // No switch may start from inside an entry or exit handler.
  Z_CHECK(!(m_flags & StateHandlerActive));
  // Only the latest request is kept: a second switch in the same handler replaces the first.
  if (InSupervisorMode()) {
    m_pendingState = s32(state);
    return;
  }
  AddTraceRecord({.kind = TraceRecord::StateSwitch, .subject = u32(m_state.id), .target = state});
  if (m_state.exitOffset != -1) {
    Jump(m_state.exitOffset);
    if (runHandlers) RunStateHandler();
  }
  m_callStack.PopAll();
  m_dataStack.PopAll();
  m_frameBase = 0;
  // Switching to the state already in force keeps its record and variables, though its handlers
  // still run. A new thread forces the rebuild, because its copied record can carry the same id
  // while its own variable stack is empty.
  if (s32(state) != m_state.id || rebuildVariables)
    m_image->SetState(this, state, &m_state, &m_stateVariables, rebuildVariables);
  if (m_state.entryOffset != -1) {
    Jump(m_state.entryOffset);
    if (runHandlers) RunStateHandler();
  } else {
    // A state's id is also the offset of its code.
    Jump(s32(state));
  }
}

// The flag puts the nested Execute in supervisor mode, so a switch requested by the handler is not
// carried out on the spot.
void Process_t::RunStateHandler() {
  m_flags |= StateHandlerActive;
  Execute();
  m_flags &= u16(~StateHandlerActive);
}

void Process_t::SetTerminateRequested() {
  m_flags |= TerminateRequested;
  // The flags a handler ends with are the saved ones.
  if (InCurrentHandler()) m_savedFlags |= TerminateRequested;
}

// Variables --------------------------------------------------------------------------------------

// The inline accessors' checks fail here, named by the condition they test.
ScriptValue_t* Process_t::TypedVariableFailed() {
  Z_FAIL("the variable's position lies below its stack's count");
  return nullptr;
}

bool Process_t::DataWordFailed() { return Z_FAIL("u64(offset) + 4 <= u64(m_dataEnd - m_dataBegin)"); }

u32 Process_t::ControlWord() {
  u32 value = 0;
  ReadDataWord(m_image->GetControlWordSlot(), &value);
  return value;
}

void Process_t::SetControlWord(s32 value) { WriteDataWord(m_image->GetControlWordSlot(), u32(value)); }

bool Process_t::GetTextPosition(const char* text, s32* position) {
  return m_image && m_image->GetTextPosition(text, position);
}

const char* Process_t::GetTextAtPosition(s32 position) {
  return m_image ? m_image->GetTextAtPosition(position) : nullptr;
}

// Trace and dumps --------------------------------------------------------------------------------

void Process_t::AddTraceRecord(TraceRecord record) {
  record.time = HostTime();
  // Repeats of one event merge into the previous record: three in a row with id 7 leave a single
  // record with count 3 and the time of the first. Nothing merges at cursor 0, so a series that
  // crosses the ring's end starts a new record there.
  if (m_traceCursor != 0) {
    TraceRecord& previous = m_trace[m_traceCursor - 1];
    if (record.kind == TraceRecord::EventReceived && previous.kind == TraceRecord::EventReceived &&
        previous.subject == record.subject) {
      ++previous.count;
      return;
    }
  }
  record.count = 1;
  TraceRecord& slot = m_trace[m_traceCursor];
  // The slot owns its note, so text left from the ring's last round is freed before the pointer is
  // overwritten. Other slots hold null, which free accepts.
  free(slot.note);
  slot = record;
  m_traceCursor = (m_traceCursor + 1) % TraceCapacity;
}

// The caller must not free the text afterwards; it lives until its slot is reused or the process
// is destroyed.
void Process_t::AddTraceNote(char* text) {
  TraceRecord record;
  record.kind = TraceRecord::Note;
  record.note = text;
  AddTraceRecord(record);
}

const char* Process_t::GetOwnerName() {
  ScriptHostInterface_t* host = GetHost();
  return host ? host->GetObjectName(m_ownerRef) : "";
}

void Process_t::DumpAI() {
  const std::string line(47, '=');
  ZLOG("%s", line.c_str());
  ZLOG("Dumping ai for %s", GetOwnerName());
  ZLOG("Script: %s", m_image ? m_image->GetName() : "");
  ZLOG("%s", line.c_str());
  ScriptHostInterface_t* host = GetHost();
  SKEINEventIds* ids = SKEINEventIds::GetInstance();
  // The oldest record is under the cursor once the ring has wrapped.
  u32 first = m_trace[m_traceCursor].kind != TraceRecord::Empty ? m_traceCursor : 0;
  // Walks from oldest to newest: in a full ring with the cursor at 5 the order is 5 to 127, then 0
  // to 4. In a ring that has not wrapped, the first empty slot ends the dump.
  for (u32 n = 0; n < TraceCapacity && host; ++n) {
    const TraceRecord& record = m_trace[(first + n) % TraceCapacity];
    switch (record.kind) {
      case TraceRecord::Empty:
        return;
      case TraceRecord::EventReceived: {
        const char* name = ids ? ids->GetName(u16(record.subject)) : nullptr;
        host->Print("[%.2f] Received event %s  (%i times)", double(record.time), name ? name : "",
                    int(record.count));
        break;
      }
      case TraceRecord::StateSwitch:
        host->Print("[%.2f] SwitchState from %s to %s", double(record.time),
                    m_image->GetStateName(record.subject), m_image->GetStateName(record.target));
        break;
      case TraceRecord::Note:
        host->Print("[%.2f] Note '%s'", double(record.time), record.note ? record.note : "");
        break;
      default:
        Z_FAIL("a trace record is of a known kind");
        return;
    }
  }
}

void Process_t::DumpVMStatus() {
  ScriptHostInterface_t* host = GetHost();
  if (!host) return;
  // Indexed by the run state, so the order must match the RunState values 0 to 5. The state field
  // is four bits wide, hence the range test before the lookup.
  static const char* const RunStateNames[] = {"Constructing", "Running",      "Sleeping",
                                              "DelayedSleep", "WaitForEvent", "WaitForEventTO"};
  u32 state = GetRunState();
  host->Print("Dumping VM Status\n~~~~~~~~~~~~~~~~~\n");
  host->Print("Virtual CPU:\n");
  host->Print(InSupervisorMode() ? "    Exec mode           : supervisor\n"
                                 : "    Exec mode           : user\n");
  host->Print("    Local offset        : %i\n", int(m_frameBase));
  if (IsTerminateRequested()) host->Print("    *** Terminate flag raised ***\n");
  host->Print("    Mode                : %s\n", state < 6 ? RunStateNames[state] : "<unknown>");
  host->Print("    Next schedule       : %7.3f (current schedule = %7.3f)\n", double(m_wakeTime),
              double(HostTime()));
  host->Print("Random VM info:\n");
  host->Print("    PPO image name      : %s\n", m_image ? m_image->GetName() : "");
  host->Print("    Process name        : %s\n", GetOwnerName());
  host->Print("    Process type        : %s\n", m_parent ? "Thread" : "Top-level process");
  if (m_parent) host->Print("    Parent              : %p\n", static_cast<void*>(m_parent));
  host->Print("    Priority            : %i\n", int(s16(m_priority)));
  host->Print("VM memory:\n");
  host->Print("    Allocated VM image  : %i\n", int(sizeof(Process_t)));
  // For a thread this is the size of the segment it shares with its parent, not memory of its own.
  host->Print("    Allocated dsegment  : %i\n", int(GetDataSegmentSize()));
  host->Print("Stacks:\n");
  host->Print("    Data stack          : %i (max = %i)\n", int(m_dataStack.GetCount()),
              int(m_dataStack.GetCapacity()));
  host->Print("    Call stack          : %i (max = %i)\n", int(m_callStack.GetCount()),
              int(m_callStack.GetCapacity()));
  // The maximum shown here is the vector's current capacity, which grows as threads are added, and
  // not a fixed limit.
  host->Print("    Thread stack        : %i (max = %i)\n\n", int(m_threads.size()),
              int(m_threads.capacity()));
}
