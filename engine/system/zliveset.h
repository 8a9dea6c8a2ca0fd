// The objects of one kind alive now, so that a handle that came from outside (a script, a saved
// game, a scene value) turns back into an object only while one of them lives. A handle is a
// reference word of the memory system; a stale one, or one naming a block of another kind, answers
// null instead of a dangling or mistyped pointer.
//
// Each kind keeps one set as a function-local static and adds and removes its objects in its own
// constructor and destructor. Nothing locks: routines are made, found and freed on the game's
// thread.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/system/zsysmem.h"

template <class T>
class ZLiveSet {
 public:
  void Add(T* object) { m_live.push_back(object); }
  // The last object out gives the set's storage back: the set is a static that outlives the memory
  // system's report of what was not freed, so a kind whose objects are all gone holds nothing.
  void Remove(T* object) {
    std::erase(m_live, object);
    if (m_live.empty()) std::vector<T*>().swap(m_live);
  }

  // The live object the handle names; null for 0, for a freed block and for a block not in the set.
  T* FromHandle(REF handle) const {
    void* block = SysMem && handle ? SysMem->RefToPointer(handle) : nullptr;
    if (!block) return nullptr;
    const auto found = std::find(m_live.begin(), m_live.end(), static_cast<T*>(block));
    return found == m_live.end() ? nullptr : *found;
  }

 private:
  std::vector<T*> m_live;
};
