#include "engine/geomsbase/zclassinfo.h"

// Plain pointers, zero before any static initialiser runs, so records of every unit can append to
// them in whatever order the units are initialised.
ZCLASSINFO* ClassInfoListHead = nullptr;
ZCLASSINFO* ClassInfoListTail = nullptr;

ZCLASSINFO::ZCLASSINFO(const char* name, u32 kind, u32 instanceSize)
    : m_name(name), m_kind(kind), m_instanceSize(instanceSize) {
  m_index = ClassInfoListTail ? u16(ClassInfoListTail->m_index + 1) : 0;
  m_prev = ClassInfoListTail;
  if (ClassInfoListTail) {
    ClassInfoListTail->m_next = this;
  } else {
    ClassInfoListHead = this;
  }
  ClassInfoListTail = this;
}

ZCLASSINFO::~ZCLASSINFO() {
  if (m_prev) {
    m_prev->m_next = m_next;
  } else if (ClassInfoListHead == this) {
    ClassInfoListHead = m_next;
  }
  if (m_next) {
    m_next->m_prev = m_prev;
  } else if (ClassInfoListTail == this) {
    ClassInfoListTail = m_prev;
  }
  m_prev = nullptr;
  m_next = nullptr;
}

ZGEOMCLASSINFO::ZGEOMCLASSINFO(const char* name, u32 instanceSize, const char* parentName, u32 typeId,
                               u32 classParameter, ZGeomFactory factory)
    : ZCLASSINFO(name, CLASSINFO_GEOM, instanceSize),
      m_factory(factory),
      m_typeId(typeId),
      m_classParameter(classParameter),
      m_parentName(parentName) {}

ZGEOM* ZGEOMCLASSINFO::CreateInstance(const char* name, ZBaseGeom* node, void* memory) {
  return m_factory ? m_factory(name, node, this, memory) : nullptr;
}

bool ZGEOMCLASSINFO::IsKindOf(u32 typeId) const {
  for (const ZGEOMCLASSINFO* info = this; info; info = info->GetParent()) {
    if (info->m_typeId == typeId) return true;
  }
  return false;
}

ZROUTCLASSINFO::ZROUTCLASSINFO(const char* fullName, u32 instanceSize, const char* shortName,
                               const char* ownerName, u32 priority, u32 eventMask, ZRoutineFactory factory)
    : ZCLASSINFO(fullName, CLASSINFO_ROUTINE, instanceSize),
      m_shortName(shortName),
      m_ownerName(ownerName),
      m_priority(priority),
      m_eventMask(eventMask),
      m_factory(factory) {}

ZEventBase* ZROUTCLASSINFO::CreateInstance() { return m_factory ? m_factory(GetInstanceSize()) : nullptr; }
