// A dynamic_cast that remembers its answer per dynamic type, for walks that cast many objects of a
// few classes (a tree of window objects, say), where the cast's own search of the class hierarchy
// costs more than the work done with its result.
//
// The answer of dynamic_cast<To*> from a From* depends on the object's most derived class alone:
// null, or the same offset from the From subobject to the To subobject. The cache keeps that answer
// for the last few classes seen, keyed by the address of their type_info; a class whose type_info
// has another address (a copy in another shared object) only misses the cache and is cast again.
// It takes no lock: a cache serves one thread.
#pragma once

#include <cstddef>
#include <typeinfo>

template <class From, class To>
class ZCastCache {
 public:
  static constexpr int Classes = 4;

  // As dynamic_cast<To*>(from).
  To* Cast(From* from) {
    if (!from) return nullptr;
    const std::type_info* type = &typeid(*from);
    for (const Entry& entry : m_entries)
      if (entry.type == type) return entry.castable ? At(from, entry.offset) : nullptr;
    To* to = dynamic_cast<To*>(from);
    Entry& entry = m_entries[m_next];
    m_next = (m_next + 1) % Classes;
    entry.type = type;
    entry.castable = to != nullptr;
    entry.offset = to ? reinterpret_cast<char*>(to) - reinterpret_cast<char*>(from) : 0;
    return to;
  }

 private:
  struct Entry {
    const std::type_info* type = nullptr;
    bool castable = false;
    std::ptrdiff_t offset = 0;
  };

  static To* At(From* from, std::ptrdiff_t offset) {
    return reinterpret_cast<To*>(reinterpret_cast<char*>(from) + offset);
  }

  Entry m_entries[Classes];
  int m_next = 0;
};
