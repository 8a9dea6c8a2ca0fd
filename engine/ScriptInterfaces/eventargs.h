// The argument factories of the engine's script events. The script engine's event manager calls a
// factory when an engine message or a named event reaches a process; the factory asks the process
// for the event object of the id (null when its script has no handler: nothing is queued) and fills
// the event's arguments from the event's record.
//
// The record (the datum) is an array of pointer-width words, one per argument: a "ScriptEvent"
// message's record after its name, a named event's argument array, or, for any other engine
// message, the message's data word followed by zeros; no factory reads more than
// ScriptEventArgumentWords words. A word holds a script value's 32-bit payload in its low bits, or
// the data word of a record its sender registered (ZMsgRecord): a factory takes an address only
// through ZMsgRecord<T>::From, so a number sent under an event's name is never read as one. A null
// record leaves the arguments as the event's definition initialised them; an argument the script's
// definition lacks calls the fatal-error hook.
#pragma once

#include "engine/Skein_Engine/scripteventmanager.h"

// No arguments.
class EventArgsNone : public ScriptEventArgsFactory_t {
 public:
  ScriptEvent_t* CreateEvent(Process_t* process, u16 eventId, void* datum) override;
};

// Argument 0: integer, word 0.
class EventArgsInt : public ScriptEventArgsFactory_t {
 public:
  ScriptEvent_t* CreateEvent(Process_t* process, u16 eventId, void* datum) override;
};

// Argument 0: integer, word 0 (non-zero is true).
class EventArgsBool : public EventArgsInt {};

// Arguments 0 and 1: integers, words 0 and 1.
class EventArgsVehicleTarget : public ScriptEventArgsFactory_t {
 public:
  ScriptEvent_t* CreateEvent(Process_t* process, u16 eventId, void* datum) override;
};

// Word 0 names the message's named-value store (a registered CCom); argument 0: integer, its value
// "lAnimID" (0 when absent or when the word names no store).
class EventArgsAnimId : public ScriptEventArgsFactory_t {
 public:
  ScriptEvent_t* CreateEvent(Process_t* process, u16 eventId, void* datum) override;
};

// Arguments 0 to 5: floats, words 0 to 5; arguments 6 to 10: integers, words 6 to 10.
class EventArgsProjectileHit : public ScriptEventArgsFactory_t {
 public:
  ScriptEvent_t* CreateEvent(Process_t* process, u16 eventId, void* datum) override;
};

// Arguments 0, 1, 2 and 4: floats; 3, 5, 6 and 7: integers; each from the word of its number.
class EventArgsValues : public ScriptEventArgsFactory_t {
 public:
  ScriptEvent_t* CreateEvent(Process_t* process, u16 eventId, void* datum) override;
};

// Word 0 is a GeomRef; argument 0, the text object the event's definition made, gets the name of
// that geom ("" when it names none or the geom has no name).
class EventArgsSceneRef : public ScriptEventArgsFactory_t {
 public:
  ScriptEvent_t* CreateEvent(Process_t* process, u16 eventId, void* datum) override;
};

// Word 0 names a text (a registered const char); argument 0 becomes a new "String" of the process
// holding it ("" when the word names none).
class EventArgsString : public ScriptEventArgsFactory_t {
 public:
  ScriptEvent_t* CreateEvent(Process_t* process, u16 eventId, void* datum) override;
};
