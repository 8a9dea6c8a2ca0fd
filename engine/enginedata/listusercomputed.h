// The computed light-list store: the ListUser of a scene without precomputed lists.
#pragma once

#include "engine/enginedata/listuser.h"

// The store of a scene without precomputed lists (world files): it keeps no lists and finds the
// lights of a node when they are asked for. A node's handle is its 1-based pool index.
class ListUserComputed : public ListUser {
 public:
  static constexpr int MaxLights = 8;
  static constexpr u32 RoomType = 0x100021;
  static constexpr u32 EnvironmentType = 0x80000D;
  static constexpr u32 InstanceType = 0x1000EA;

  // Every node the table names (GeomRefs in its records' first words) gets itself as its handle.
  explicit ListUserComputed(REFTAB* created);

  void SetList(int count, ZBaseGeom* node) override { (void)count, (void)node; }
  bool Contains(u32 handle, const ZBaseGeom* node) override { return (void)handle, (void)node, false; }
  // The lights of the node: the environment above it first, then the room's lights whose shape
  // reaches one of the node's triangles; at most 8 ("WARNING: More than 8 lights on %s").
  ZBaseGeom** GetList(int* count, u32 handle) override;
  // A program-wide array of 512.
  ZBaseGeom** GetScratch(int* capacity) override;
  void RemoveNode(ZBaseGeom* node) override { MarkLitNodes(node); }
  void MarkListChanged(ZBaseGeom* node) override { MarkLitNodes(node); }
  void ResolveRefs() override {}
  u32 GetSize() override { return 0; }
  const u8* GetBlock() override { return nullptr; }
  u32 NewRuntimeList(ZBaseGeom* node) override;
  void FreeRuntimeList(ZBaseGeom* node) override { (void)node; }

  // A light marks the nodes of its room its box meets; a group its children; anything else itself.
  void MarkLitNodes(ZBaseGeom* node);
  // The environment nearest above the room: each group's children from the last backwards, up to
  // the first child that is a group, from the room up through its parents; null when none.
  static ZBaseGeom* FindEnvironment(ZBaseGeom* room);

 private:
  ZBaseGeom* m_lights[MaxLights] = {};
};
