// A script event: a record whose fields are the event's arguments, plus the event's identity.
// Events are made when the engine or a script sends an event to a process, queued on the process
// and delivered to its handlers.
#pragma once

#include "engine/Skein_Engine/opaqueusertype.h"

class ScriptEvent_t : public OpaqueUserType_t {
 public:
  // Room for the arguments, all unset; the creator's datum is kept but never saved.
  ScriptEvent_t(u32 argumentCount, uword creatorDatum, u16 eventId);
  ScriptEvent_t(u32 argumentCount, uword creatorDatum, const char* eventName);
  // Load constructor: the record's form; the name follows.
  explicit ScriptEvent_t(SerialInfo_t* stream);

  // An event re-created from its saved form; its id is looked up again by name.
  static ScriptEvent_t* CreateFromStream(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  s32 ReservedFirst() override;
  // The record's form, then the event name.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;
  void Load(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;
  const char* GetTypeName() override { return "ScriptEvent"; }
  void PrepareSave(OpaqueObjectSerialBuffer_t* buffer) override;

  virtual void ResetArgs();
  // The id of the name in the event-name table, the name being entered when new.
  virtual void SetEventName(const char* name);
  virtual const char* GetEventName();
  virtual void SetEventId(u16 id);
  virtual u16 GetEventId();

  s32 GetArgumentCursor() const { return m_argumentCursor; }
  void SetArgumentCursor(s32 cursor) { m_argumentCursor = cursor; }
  s32 GetArgumentCount() const { return m_argumentCount; }
  uword GetCreatorDatum() const { return m_creatorDatum; }

 private:
  // Reads the name that follows the record's form and takes the event's id from it.
  bool ReadEventName(SerialInfo_t* stream);

  s32 m_argumentCursor = 0;
  s32 m_argumentCount = 0;
  u16 m_eventId = 0;
  uword m_creatorDatum = 0;
};
