// Records sent by address in a message's data word.
//
// A message's data word is only a number to whoever receives it: scripts, relays and forwarding
// routines send any integer under any message name. A sender that means an address opens a
// ZMsgRecord scope around the send: the scope registers the record's address together with its kind
// (the record's type) for as long as it lives. A receiver turns a data word back into a record only
// through ZMsgRecord<T>::From, which answers null for every word that is not the address of a live
// record of that kind, so integer data sent by name never becomes an address.
//
// Scopes live on the stack of the sending code, nest (a receiver may send records of its own while
// answering) and are unregistered on every way out. Messages are sent on the main thread; the
// registry is kept per thread all the same, so a scope on another thread never answers here.
#pragma once

#include "engine/zstdlib/ztypes.h"

// The untyped registration behind ZMsgRecord: an address and a kind tag.
class ZMsgRecordScope {
 public:
  ZMsgRecordScope(const ZMsgRecordScope&) = delete;
  ZMsgRecordScope& operator=(const ZMsgRecordScope&) = delete;

  // The registered address of the kind that equals the data word; null when there is none.
  static void* Find(uword data, const void* kind);

 protected:
  // A record of a const type (a text) is registered all the same; From gives it back as that type.
  ZMsgRecordScope(const void* address, const void* kind);
  ~ZMsgRecordScope();

  void* m_address;

 private:
  const void* m_kind;
  ZMsgRecordScope* m_outer;
};

template <class T>
class ZMsgRecord : public ZMsgRecordScope {
 public:
  // Registers the record (which must outlive the scope) until the scope ends.
  explicit ZMsgRecord(T* record) : ZMsgRecordScope(record, Kind()) {}

  // The data word to send: the record's address.
  uword Data() const { return uword(m_address); }
  // The live record of this kind that the data word names; null for any other word.
  static T* From(uword data) { return static_cast<T*>(Find(data, Kind())); }

 private:
  // One tag per record type, the same in every unit.
  static const void* Kind() {
    static const char tag = 0;
    return &tag;
  }
};
