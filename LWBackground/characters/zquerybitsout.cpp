/*
 * Takes query bits off up to two nodes and puts them back on destruction.
 */
#include "LWBackground/zquerybitsout.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"

ZQueryBitsOut::ZQueryBitsOut(std::initializer_list<ZGEOM*> geoms, u32 bits) {
  int n = 0;
  for (ZGEOM* geom : geoms) {
    ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
    if (!node || n >= Capacity) continue;
    // A node named twice keeps the bits it had before the first.
    if (n > 0 && m_nodes[0] == node) continue;
    m_nodes[n] = node;
    // Only bits that were set are recorded, so the destructor does not switch on one that was
    // clear before.
    m_bits[n] = node->GetFlags() & bits & ZBaseGeom::TreeBits;
    if (m_bits[n]) node->ModifyFlags(0, m_bits[n]);
    n++;
  }
}

ZQueryBitsOut::~ZQueryBitsOut() {
  for (int i = 0; i < Capacity; i++)
    if (m_nodes[i] && m_bits[i]) m_nodes[i]->ModifyFlags(m_bits[i], 0);
}
