// The light-list store of a scene, kept to what the scene nodes, the lights and the geom dump use
// until light lists are built: the run-time light list of a node made while the scene runs, taking
// a node out of every list, the lights of a node's list, and the two updates a light asks for when
// it is switched on or off or deleted.
#pragma once

#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/ztypes.h"

class ZBaseGeom;

class ListUser {
 public:
  ListUser() = default;
  // The static store over a scene's light-list block (engine memory, owned from now on).
  ListUser(u8* block, u32 size) : m_block(block), m_size(size) {}
  ListUser(const ListUser&) = delete;
  ListUser& operator=(const ListUser&) = delete;
  virtual ~ListUser() { EngineFree(m_block); }
  // Turns the block's node references into the scene's nodes; nothing to turn until lists are built.
  virtual void ResolveRefs() {}
  const u8* GetBlock() const { return m_block; }
  u32 GetBlockSize() const { return m_size; }
  // The handle of a new run-time light list for the node; 0 when none could be made.
  virtual u32 NewRuntimeList(ZBaseGeom* node) {
    (void)node;
    return 0;
  }
  // The node's light list must be built again (world files, whose nodes are not in rooms).
  virtual void MarkListChanged(ZBaseGeom* node) { (void)node; }
  // Switches the light on or off in the lists of the nodes it reaches.
  virtual void SetLightActive(ZBaseGeom* light, bool on) { (void)light, (void)on; }

  virtual void FreeRuntimeList(u32 handle) { (void)handle; }
  virtual void RemoveNode(ZBaseGeom* node) { (void)node; }
  // The light nodes of the node's light list, through the array pointer; returns their number.
  virtual int GetNodeLights(ZBaseGeom* node, ZBaseGeom*** lights) {
    (void)node;
    *lights = nullptr;
    return 0;
  }
  // The nodes the light lights that are marked for a new light list get it (ZBaseGeom::UpdateLitNodes).
  virtual void UpdateLitNodes(ZBaseGeom* light) { (void)light; }
  // The node's own light list is built again (ZBaseGeom::CalcLightList).
  virtual void CalcLightList(ZBaseGeom* node) { (void)node; }
  // The nodes the light reaches are found again (ZBaseGeom::UpdateLightList).
  virtual void UpdateLightList(ZBaseGeom* light) { (void)light; }

 private:
  u8* m_block = nullptr;
  u32 m_size = 0;
};
