// The moved-node list: nodes whose placement changed are collected here and brought up to date
// once per frame (their bounds, tree groups and rooms, and the light lists of the lights among
// them), rather than at every change. A full list is processed at once to make room.
//
// Entries are GeomRefs, so a node deleted before the pass is simply skipped. One list serves the
// program; the scene loader keeps it closed while a scene loads.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZBaseGeom;

class MovedNodeList {
 public:
  static constexpr u32 Capacity = 50;
  // Lights switched on in one batch; a pass with more takes several batches.
  static constexpr int LightBatch = 128;

  // The list of the program.
  static MovedNodeList& Get();

  virtual ~MovedNodeList() = default;
  // Enters a node whose placement changed, once until the next pass.
  virtual void AddMovedNode(ZBaseGeom* node);
  // The frame's pass over the moved nodes.
  virtual void ProcessMovedNodes();
  // Forgets every entry.
  virtual void Clear() { m_count = 0; }
  // The lights among the nodes of the pass, and those in their groups, switched on where they reach.
  virtual void UpdateMovedLights();
  virtual void ActivateLights(ZBaseGeom** nodes, int count);

  // While not accepting, moves are not collected and a pass only empties the list.
  void SetAccepting(bool on) { m_accepting = on ? 1 : 0; }
  bool IsAccepting() const { return m_accepting != 0; }
  u32 GetCount() const { return m_count; }
  u32 GetEntry(u32 index) const { return index < m_count ? m_entries[index] : 0; }

 private:
  // Collects a light of the pass; a full batch is switched on first.
  void TakeLight(ZBaseGeom* light);
  void TakeGroupLights(ZBaseGeom* group);

  u32 m_entries[Capacity] = {};
  u32 m_count = 0;
  u8 m_accepting = 0;
  // The nodes of the running pass, resolved from the entries.
  ZBaseGeom* m_passNodes[Capacity] = {};
  u32 m_passCount = 0;
  ZBaseGeom* m_lights[LightBatch] = {};
  int m_lightCount = 0;
  bool m_lightsOverflowed = false;
};
