#pragma once

#include <initializer_list>

#include "engine/zstdlib/ztypes.h"

class ZGEOM;
class ZBaseGeom;

// Clears a query bit on the nodes of a few geoms for the time of a scope, so that lines never meet
// them; each bit comes back however the scope is left. Geoms may be null.
class ZQueryBitsOut {
 public:
  static constexpr int Capacity = 2;
  ZQueryBitsOut(std::initializer_list<ZGEOM*> geoms, u32 bits);
  ~ZQueryBitsOut();
  ZQueryBitsOut(const ZQueryBitsOut&) = delete;
  ZQueryBitsOut& operator=(const ZQueryBitsOut&) = delete;

 private:
  ZBaseGeom* m_nodes[Capacity] = {};
  u32 m_bits[Capacity] = {};
};
