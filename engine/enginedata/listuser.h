// The light-list store of a scene, kept to what the scene nodes and the geom dump use until light
// lists are built: the run-time light list of a node made while the scene runs, taking a node out
// of every list, and the lights of a node's list.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZBaseGeom;

class ListUser {
 public:
  virtual ~ListUser() = default;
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
};
