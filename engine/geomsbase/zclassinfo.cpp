#include "engine/geomsbase/zclassinfo.h"

#include <cstdio>

#include "engine/system/zsyscom.h"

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

namespace {

// Scenes and saved games name a class by its type id alone: two classes under one id would make the
// class a scene gets depend on the order the program's units were linked in.
void CheckTypeIdIsFree(const ZGEOMCLASSINFO* added) {
  if (added->StandsIn()) return;
  for (const ZCLASSINFO* info = ClassInfoListHead; info; info = info->GetNext()) {
    if (info == added || info->GetKind() != CLASSINFO_GEOM) continue;
    const auto* other = static_cast<const ZGEOMCLASSINFO*>(info);
    if (other->StandsIn() || other->GetTypeId() != added->GetTypeId()) continue;
    // The text must outlive the hook that reads it.
    static thread_local char text[256];
    snprintf(text, sizeof text, "the type id %#x of %s is not taken (%s has it)", added->GetTypeId(),
             added->GetName(), info->GetName());
    ZCheckFailed(text, __FILE__, __LINE__);
    return;
  }
}

}  // namespace

ZGEOMCLASSINFO::ZGEOMCLASSINFO(const char* name, u32 instanceSize, const char* parentName, u32 typeId,
                               u32 classParameter, ZGeomFactory factory, Role role)
    : ZCLASSINFO(name, CLASSINFO_GEOM, instanceSize),
      m_factory(factory),
      m_typeId(typeId),
      m_classParameter(classParameter),
      m_parentName(parentName),
      m_role(role) {
  CheckTypeIdIsFree(this);
}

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
