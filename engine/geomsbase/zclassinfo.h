// The class registry: one static record per reflected class, for scene-object classes (geoms) and
// for routine classes. Each record links itself into one global list from its static initialiser,
// before the program's entry runs, and is an exported data symbol of the program named after its
// class with "_ClassInfo" appended, so that the class listing of the executable finds it.
//
// The engine database resolves the parents and answers lookups by name and type identifier
// (ZEngineDataBase::ResolveClassInfos, FindClassInfo, FindGeomClassInfoByTypeId).
#pragma once

#include <new>
#include <utility>

#include "engine/geomsbase/geomalloc.h"
#include "engine/zstdlib/ztypes.h"

class ZGEOM;
class ZBaseGeom;
class ZEventBase;
class ZGEOMCLASSINFO;

// Kinds of record.
enum : u32 {
  CLASSINFO_GEOM = 0,
  CLASSINFO_ROUTINE = 1,
};

// Families of geom type identifiers: the high bits; a class carries the bit of each family it
// belongs to. The low bits number the class.
enum : u32 {
  GEOMTYPE_GROUP = 0x100000,
  GEOMTYPE_STDOBJ = 0x200000,
  GEOMTYPE_CAMERA = 0x400000,
  GEOMTYPE_LIGHT = 0x800000,
  GEOMTYPE_SHAPE = 0x4000000,
  GEOMTYPE_LIST = 0x8000000,
  GEOMTYPE_BASE_ONLY = 0x80000000,  // serves only as a base class
};

// The head both kinds of record share. Records are never copied; they live as long as the program.
class ZCLASSINFO {
 public:
  ZCLASSINFO(const ZCLASSINFO&) = delete;
  ZCLASSINFO& operator=(const ZCLASSINFO&) = delete;

  const char* GetName() const { return m_name; }
  u32 GetKind() const { return m_kind; }
  u32 GetResolution() const { return m_resolution; }
  void ClearResolution() { m_resolution = 0; }
  // The resolution word counts the instances a scene load makes: the number of this one, then the
  // count moves on.
  u32 TakeCreationNumber() { return m_resolution++; }
  // The parent geom class; null until resolved, and always for ZGEOM and routine records.
  ZGEOMCLASSINFO* GetParent() const { return m_parent; }
  void SetParent(ZGEOMCLASSINFO* parent) { m_parent = parent; }
  ZCLASSINFO* GetPrev() const { return m_prev; }
  ZCLASSINFO* GetNext() const { return m_next; }
  u32 GetInstanceSize() const { return m_instanceSize; }
  u8 GetFlags() const { return m_flags; }
  // 0 for the first record registered, else the index of the record that was last before it + 1.
  u16 GetIndex() const { return m_index; }

 protected:
  // Appends the record to the global list.
  ZCLASSINFO(const char* name, u32 kind, u32 instanceSize);
  // Unlinks it.
  ~ZCLASSINFO();

 private:
  const char* m_name;  // a static literal, not copied
  u32 m_kind;
  u32 m_resolution = 0;
  ZGEOMCLASSINFO* m_parent = nullptr;
  ZCLASSINFO* m_prev = nullptr;
  ZCLASSINFO* m_next = nullptr;
  u32 m_instanceSize;
  u8 m_flags = 0;
  u16 m_index = 0;
};

// The global list of every record of both kinds, in the order the static initialisers ran.
extern ZCLASSINFO* ClassInfoListHead;
extern ZCLASSINFO* ClassInfoListTail;

// Creates a geom: (name, node, the class's record, memory at which to re-create it or null).
using ZGeomFactory = ZGEOM* (*)(const char* name, ZBaseGeom* node, ZGEOMCLASSINFO* info, void* memory);
// Creates a routine of the instance size.
using ZRoutineFactory = ZEventBase* (*)(u32 instanceSize);

class ZGEOMCLASSINFO : public ZCLASSINFO {
 public:
  // Whether a record takes the type id of another class on purpose (a test's stand-in).
  enum class Role : u8 { OwnsTypeId, StandsIn };

  // parentName is null for ZGEOM; classParameter is 0 for every class but the light overlay. A type
  // id that another class owns already is a failed check naming both, unless one of the two stands
  // in for the other.
  ZGEOMCLASSINFO(const char* name, u32 instanceSize, const char* parentName, u32 typeId, u32 classParameter,
                 ZGeomFactory factory, Role role = Role::OwnsTypeId);
  ~ZGEOMCLASSINFO() = default;

  // The factory's new geom, or null.
  ZGEOM* CreateInstance(const char* name, ZBaseGeom* node, void* memory);
  // Whether this class or one of its (resolved) parents has exactly the type identifier.
  bool IsKindOf(u32 typeId) const;

  ZGeomFactory GetFactory() const { return m_factory; }
  u32 GetTypeId() const { return m_typeId; }
  u32 GetClassParameter() const { return m_classParameter; }
  const char* GetParentName() const { return m_parentName; }
  bool StandsIn() const { return m_role == Role::StandsIn; }

 private:
  ZGeomFactory m_factory;
  u32 m_typeId;
  u32 m_classParameter;
  const char* m_parentName;
  Role m_role;
};

class ZROUTCLASSINFO : public ZCLASSINFO {
 public:
  // fullName is the owner class name, "_" and the short name, given as its own literal.
  ZROUTCLASSINFO(const char* fullName, u32 instanceSize, const char* shortName, const char* ownerName,
                 u32 priority, u32 eventMask, ZRoutineFactory factory);
  ~ZROUTCLASSINFO() = default;

  // The factory's new routine, or null.
  ZEventBase* CreateInstance();

  const char* GetShortName() const { return m_shortName; }
  const char* GetOwnerName() const { return m_ownerName; }
  u32 GetPriority() const { return m_priority; }
  u32 GetEventMask() const { return m_eventMask; }
  ZRoutineFactory GetFactory() const { return m_factory; }

 private:
  const char* m_shortName;
  const char* m_ownerName;
  u32 m_priority;
  u32 m_eventMask;
  ZRoutineFactory m_factory;
};

// Constructs a T in scene-object memory: claimed at memory when given (a geom re-created where it
// was), else from GeomAlloc. Null when no memory could be had. When the constructor throws, the
// memory goes back and the exception goes on.
template <class T, class... Args>
T* ConstructInGeomMemory(u32 size, void* memory, Args&&... args) {
  void* block = memory ? GeomAllocAt(size, memory) : GeomAlloc(size);
  if (!block) return nullptr;
  try {
    return new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    memory ? GeomFreeAt(block) : GeomFree(block);
    throw;
  }
}

// Constructs a T in routine memory of the size; null when there is none.
template <class T>
T* ConstructInEventMemory(u32 size) {
  void* block = EventAlloc(size);
  if (!block) return nullptr;
  try {
    return new (block) T();
  } catch (...) {
    EventFree(block);
    throw;
  }
}

// The factory of every geom class: the class's constructor takes (record, name, node).
template <class T>
ZGEOM* GeomFactory(const char* name, ZBaseGeom* node, ZGEOMCLASSINFO* info, void* memory) {
  return ConstructInGeomMemory<T>(info->GetInstanceSize(), memory, info, name, node);
}

// The factory of every routine class. A routine-library class that keeps the library's event routing
// is told so: its frames can skip the routing.
template <class T>
ZEventBase* RoutineFactory(u32 instanceSize) {
  T* routine = ConstructInEventMemory<T>(instanceSize);
  if constexpr (requires { T::template RoutesHere<T>(); }) {
    if (routine) routine->SetRoutedHere(T::template RoutesHere<T>());
  }
  return routine;
}

// Defines the exported record of a geom class, at namespace scope in the class's unit.
#define ZGEOM_CLASSINFO(Class, parentName, typeId, classParameter)                            \
  extern "C" ZGEOMCLASSINFO Class##_ClassInfo;                                                \
  ZGEOMCLASSINFO Class##_ClassInfo(#Class, sizeof(Class), parentName, typeId, classParameter, \
                                   &GeomFactory<Class>)

// Defines the exported record of a test's geom class that stands in for a product class under its
// type id: type checks take it for that class, and a lookup by the id still finds the product class.
#define ZGEOM_STANDIN_CLASSINFO(Class, parentName, typeId, classParameter)                    \
  extern "C" ZGEOMCLASSINFO Class##_ClassInfo;                                                \
  ZGEOMCLASSINFO Class##_ClassInfo(#Class, sizeof(Class), parentName, typeId, classParameter, \
                                   &GeomFactory<Class>, ZGEOMCLASSINFO::Role::StandsIn)

// Defines the exported record of a routine class named Owner_Short ("ZGEOM_ChkObjInObj").
#define ZROUT_CLASSINFO(Class, shortName, ownerName, priority, eventMask)                            \
  extern "C" ZROUTCLASSINFO Class##_ClassInfo;                                                       \
  ZROUTCLASSINFO Class##_ClassInfo(#Class, sizeof(Class), shortName, ownerName, priority, eventMask, \
                                   &RoutineFactory<Class>)
