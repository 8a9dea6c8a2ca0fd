// Groups with a spatial index of the dynamic nodes inside them, kept to what groups and scene nodes
// use until the index is built: the listing flag B, the self-contained switch, the notifications
// of nodes coming and going, and the entries of the index (none are made yet).
#pragma once

#include "engine/geomsbase/zgroup.h"

class ZTreeGroup : public ZGROUP {
 public:
  ZTreeGroup(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGROUP(info, name, node) {}

  int GetCollisionKey() override { return 4; }
  virtual bool GetFlagB() { return true; }
  virtual bool IsSelfContained() { return false; }
  virtual void InsertSubtree(ZBaseGeom* node) { (void)node; }
  virtual void RemoveSubtreeFromTree(ZBaseGeom* node) { (void)node; }
  virtual void OnNodeAdded(ZBaseGeom* node) { (void)node; }
  virtual void OnNodeRemoved(ZBaseGeom* node) { (void)node; }
  // The node's entry in the index, 0 when not inserted.
  virtual u32 InsertNode(ZBaseGeom* node) { return (void)node, 0; }
  virtual void MoveNode(ZBaseGeom* node) { (void)node; }
  virtual void RemoveNode(ZBaseGeom* node) { (void)node; }
};
