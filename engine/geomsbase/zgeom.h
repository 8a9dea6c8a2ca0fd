// The scene-object base class, kept to what the scene nodes and the engine database use until the
// scene-object layer is built: its class record, name and node, the activation hook, the bounds,
// save and load hooks, events and the debug switches. A geom lives in scene-object memory and is
// deleted with `delete`, which gives that memory back.
#pragma once

#include "engine/geomsbase/geomalloc.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class ZBaseGeom;
class ZEventBase;
class ZGEOMCLASSINFO;
class ZLoadGame;
class ZSaveGame;
struct ZVec3;

// Debug-flag bits of a geom.
enum : u32 { GEOMDEBUG_DRAW = 0x1 };

class ZGEOM {
 public:
  ZGEOM(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // A geom outside the scene's store, without class record or node, below the given parent (the
  // script host's tests name geoms this way).
  explicit ZGEOM(const char* name = nullptr, ZGEOM* parent = nullptr);
  ZGEOM(const ZGEOM&) = delete;
  ZGEOM& operator=(const ZGEOM&) = delete;
  virtual ~ZGEOM();
  static void operator delete(void* memory) { GeomFree(memory); }

  // Told when the node is switched on or off.
  virtual void OnActivate(bool active) { (void)active; }
  // Fills the node's box; a standard object takes the box of its primitive.
  virtual bool CalcBounds();
  // Left out of its parent's box.
  virtual bool IsExcludedFromBounds() { return false; }
  virtual void CopyFrom(ZGEOM* other) { (void)other; }
  virtual int CallEvent(int type, uword first, uword second, ZGEOM* sender);
  // Whether the geom has routines attached that receive events.
  virtual bool HasEvents() { return false; }
  // Takes a routine out of the geom's routines and clears its owner.
  virtual void DetachEvent(ZEventBase* routine);
  virtual bool Save(ZSaveGame* writer) {
    (void)writer;
    return true;
  }
  virtual bool Load(ZLoadGame* reader) {
    (void)reader;
    return true;
  }
  virtual void PostLoad() {}
  virtual void PostLoad2() {}
  // The class update the timer queue and the frame list call for geoms whose class asks for it.
  virtual void Update() {}
  // Classes whose nodes carry node flag 0x400000 (gates) give a collision quad: four corners in the
  // node's frame. False for a geom without one.
  virtual bool GetCollisionQuad(ZVec3 corners[4]) {
    (void)corners;
    return false;
  }
  // Whether the collision geometry of such a geom takes part in collision; such classes answer from
  // a switch of theirs.
  virtual bool GetCollisionSwitch() { return true; }

  const char* GetName() const { return m_name.length() ? m_name.c_str() : nullptr; }
  const char* Name() const { return GetName(); }
  ZBaseGeom* GetNode() const { return m_node; }
  ZGEOMCLASSINFO* GetClassInfo() const { return m_info; }
  // The class's type identifier; 0 (ZGEOM's) without a record.
  u32 GetTypeId() const;
  bool IsKindOf(u32 typeId) const;
  bool IsGroup() const;
  // The enclosing group's object; null for a root.
  ZGEOM* GetParent() const;
  u32 GetDebugFlags() const { return m_debugFlags; }
  void SetDebugFlags(u32 value, u32 mask) { m_debugFlags = (m_debugFlags & ~mask) | (value & mask); }
  // The persistent flags kept in the geom's extra data (0 while it has none); bit 0x2 keeps the
  // geom's collision strips out of collision caches that skip flagged geoms.
  u32 GetExtraFlags() const { return m_extraFlags; }
  void SetExtraFlags(u32 value, u32 mask) { m_extraFlags = (m_extraFlags & ~mask) | (value & mask); }

 private:
  ZGEOMCLASSINFO* m_info;
  ZBaseGeom* m_node;
  ZGEOM* m_looseParent = nullptr;
  zstring m_name;
  u32 m_debugFlags = 0;
  u32 m_extraFlags = 0;
};
