// The hero's states that live beside the level objects they work (world/: opening a fence gate or a
// sewer, raising a flag, placing a demolition charge, manning a machine gun). The hero stands on a
// floor below those objects, so it cannot name these states: each state's unit files a record of
// its factory from a static initialiser, as routine classes file their class-info records, and the
// hero makes one state of each record when it builds its states. A state files itself at its own
// index, so the order of the records does not matter.
#pragma once

#include <new>

class ZLWHERO;
class ZMovement;

class ZLWHeroStateRecord {
 public:
  using Factory = ZMovement* (*)(ZLWHERO* hero);

  // Files the record. Records are static objects that live as long as the program.
  explicit ZLWHeroStateRecord(Factory make);
  ZLWHeroStateRecord(const ZLWHeroStateRecord&) = delete;
  ZLWHeroStateRecord& operator=(const ZLWHeroStateRecord&) = delete;

  // The factory of a state class made from the hero alone; null when out of memory.
  template <class State>
  static ZMovement* Make(ZLWHERO* hero) {
    return new (std::nothrow) State(hero);
  }

  // The records filed so far, newest first; null after the last.
  static const ZLWHeroStateRecord* First() { return s_first; }
  const ZLWHeroStateRecord* Next() const { return m_next; }
  // A new state for the hero, owned by the caller; null when out of memory.
  ZMovement* MakeState(ZLWHERO* hero) const { return m_make(hero); }

 private:
  // Zero before any static initialiser runs, so the order the units are initialised in is no matter.
  static inline const ZLWHeroStateRecord* s_first = nullptr;
  Factory m_make;
  const ZLWHeroStateRecord* m_next;
};
