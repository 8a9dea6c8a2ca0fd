// The argument factories of the game's script events. Each is stateless: it asks the receiving
// process for the event object of the id (null when the script has no handler: nothing is queued)
// and stores the event's argument payloads in position order, each an integer or a float (bit for
// bit), as its kind letters say ('i', 'f').
//
// The payloads follow the engine's one rule (engine/ScriptInterfaces/eventargs.h): a word per
// argument, or, when word 0 names a typed record the game registered for the send, the record's
// consecutive 32-bit words. The game's typed records are read by InstallGameEventRecords' reader.
// LWEventArgsDataInt alone takes word 0 itself, whatever it names.
#pragma once

#include "engine/ScriptInterfaces/eventargs.h"

class LWEventArgsFactory : public ScriptEventArgsFactory_t {
 public:
  // The kinds string is kept by address.
  explicit LWEventArgsFactory(const char* kinds) : m_kinds(kinds) {}

  ScriptEvent_t* CreateEvent(Process_t* process, u16 eventId, void* datum) override;
  // The argument kinds in position order, one letter each.
  const char* GetKinds() const { return m_kinds; }

 private:
  const char* m_kinds;
};

// Argument 0 is word 0 itself (the data value of a plain message), never a record's word.
class LWEventArgsDataInt : public LWEventArgsFactory {
 public:
  LWEventArgsDataInt() : LWEventArgsFactory("i") {}
  ScriptEvent_t* CreateEvent(Process_t* process, u16 eventId, void* datum) override;
};

// The other signatures: N an integer, R a float, in position order.
struct LWEventArgsNone : LWEventArgsFactory {
  LWEventArgsNone() : LWEventArgsFactory("") {}
};
struct LWEventArgsN : LWEventArgsFactory {
  LWEventArgsN() : LWEventArgsFactory("i") {}
};
struct LWEventArgsNNN : LWEventArgsFactory {
  LWEventArgsNNN() : LWEventArgsFactory("iii") {}
};
struct LWEventArgsNNNN : LWEventArgsFactory {
  LWEventArgsNNNN() : LWEventArgsFactory("iiii") {}
};
struct LWEventArgsR : LWEventArgsFactory {
  LWEventArgsR() : LWEventArgsFactory("f") {}
};
struct LWEventArgsNRR : LWEventArgsFactory {
  LWEventArgsNRR() : LWEventArgsFactory("iff") {}
};
struct LWEventArgsNRRR : LWEventArgsFactory {
  LWEventArgsNRRR() : LWEventArgsFactory("ifff") {}
};
struct LWEventArgsNNRRR : LWEventArgsFactory {
  LWEventArgsNNRRR() : LWEventArgsFactory("iifff") {}
};
struct LWEventArgsRRR : LWEventArgsFactory {
  LWEventArgsRRR() : LWEventArgsFactory("fff") {}
};
struct LWEventArgsNNNNN : LWEventArgsFactory {
  LWEventArgsNNNNN() : LWEventArgsFactory("iiiii") {}
};
struct LWEventArgsNNNNR : LWEventArgsFactory {
  LWEventArgsNNNNR() : LWEventArgsFactory("iiiif") {}
};
struct LWEventArgsNNNNNRRR : LWEventArgsFactory {
  LWEventArgsNNNNNRRR() : LWEventArgsFactory("iiiiifff") {}
};
// "DamageInfo": the record's four integers, then its eight floats.
struct LWEventArgsDamageInfo : LWEventArgsFactory {
  LWEventArgsDamageInfo() : LWEventArgsFactory("iiiiffffffff") {}
};
struct LWEventArgsRRN : LWEventArgsFactory {
  LWEventArgsRRN() : LWEventArgsFactory("ffi") {}
};
struct LWEventArgsRNN : LWEventArgsFactory {
  LWEventArgsRNN() : LWEventArgsFactory("fii") {}
};
// The sound events: a position and a volume, then two integers.
struct LWEventArgsSound : LWEventArgsFactory {
  LWEventArgsSound() : LWEventArgsFactory("ffffii") {}
};
struct LWEventArgsCoverHere : LWEventArgsFactory {
  LWEventArgsCoverHere() : LWEventArgsFactory("fffiiiif") {}
};
struct LWEventArgsPosDirRN : LWEventArgsFactory {
  LWEventArgsPosDirRN() : LWEventArgsFactory("fffffffi") {}
};
struct LWEventArgsPosDirN : LWEventArgsFactory {
  LWEventArgsPosDirN() : LWEventArgsFactory("ffffffi") {}
};
struct LWEventArgsPosDir : LWEventArgsFactory {
  LWEventArgsPosDir() : LWEventArgsFactory("ffffff") {}
};

// Makes the engine's event reader read the game's typed records (DamageInfo, SE_ProjectileHit, the
// vehicle traffic records, MPObjectTeam, GoalEntry) as their words; answers the reader it replaced.
EventRecordReader InstallGameEventRecords();
// Whether the data word names one of the game's typed records; its words are then the payloads.
bool ReadGameEventRecord(uword word, EventArgumentWords* payloads);
