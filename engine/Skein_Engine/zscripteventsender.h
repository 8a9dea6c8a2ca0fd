// The one sender of script events as engine messages: a ScriptEventRecord (the event's name, then
// up to ScriptEventArgumentWords argument words) registered as ZMsgRecord<ScriptEventRecord> for
// the send, so that only a receiver that asks for that record type reads it.
//
// The message is "ScriptEvent", whose record names the event, or, at the caller's choice, the
// event's own name: routines and game code listening for that message then hear it too, and the
// geom's script gets the record's argument words all the same (ZGEOM::SendScriptMessage).
#pragma once

#include <bit>
#include <initializer_list>

#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/geomsbase/zmsgrecord.h"

class ZGEOM;

class ZScriptEventSender {
 public:
  // The message an event travels under.
  enum class Name { ScriptEvent, Own };

  // An argument word: a number's 32-bit payload in the low bits, a float bit for bit, or the whole
  // data word of a record registered for the send (a text the event's factory reads), which the
  // caller's scope keeps alive until the send returns.
  class Argument {
   public:
    Argument(s32 value) : m_word(u32(value)) {}
    Argument(u32 value) : m_word(value) {}
    Argument(float value) : m_word(std::bit_cast<u32>(value)) {}
    template <class T>
    Argument(const ZMsgRecord<T>& sent) : m_word(sent.Data()) {}
    uword Word() const { return m_word; }

   private:
    uword m_word;
  };

  // The event's name is kept by address and must outlive every send. More than
  // ScriptEventArgumentWords arguments fail a check; the first ones are kept.
  explicit ZScriptEventSender(const char* eventName, std::initializer_list<Argument> arguments = {},
                              Name name = Name::ScriptEvent);

  // Delivers the event to the target as ZGEOM::ReceiveMessage does, from the sender (null: none),
  // and answers what it answers; 0 without a target or an event name.
  int SendTo(ZGEOM* target, ZGEOM* sender = nullptr);

  const ScriptEventRecord& GetRecord() const { return m_record; }

 private:
  // The message number of the chosen name in the running scene; 0 without a database.
  u16 MessageId() const;

  ScriptEventRecord m_record;
  Name m_name;
};
