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
// definition lacks calls the fatal-error hook and the filling stops there.
//
// Records that a subsystem above the engine owns (the game's typed message records) are read by the
// one reader it installs: when word 0 names such a record, the record's consecutive 32-bit words are
// the arguments in place of the words themselves.
#pragma once

#include "engine/Skein_Engine/scripteventmanager.h"
#include "engine/Skein_Engine/zscriptdll.h"

class ScriptEvent_t;

// The 32-bit payloads of an event's arguments, in argument order.
struct EventArgumentWords {
  u32 words[ScriptEventArgumentWords] = {};
};

// Copies the typed record the data word names into the payloads and answers true; false (the
// payloads untouched) when the word names no record the reader knows.
using EventRecordReader = bool (*)(uword word, EventArgumentWords* payloads);

// Installs the reader of typed records (null: none) and answers the one it replaces.
EventRecordReader SetEventRecordReader(EventRecordReader reader);

// The payloads of a datum's first count words (null: all zero): a typed record named by word 0,
// else the low 32 bits of each word. No word past count is read.
EventArgumentWords ReadEventWords(const void* datum, u32 count);

// The process's event for the id with its argument window over all its arguments; null when there
// is no process or its script has no handler for the event.
ScriptEvent_t* NewScriptEvent(Process_t* process, u16 eventId);

// The process's event for the id with argument i filled from payload i of the datum for each kind
// letter (ReadEventWords, FillEventArguments); a null datum leaves the arguments as defined.
ScriptEvent_t* NewNumberEvent(Process_t* process, u16 eventId, const void* datum, const char* kinds);

// Stores payload i into argument i for each kind letter: 'i' an integer, 'f' a float bit for bit.
// A position past the event's arguments calls the fatal-error hook and stops the filling.
void FillEventArguments(ScriptEvent_t* event, const EventArgumentWords& payloads, const char* kinds);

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
