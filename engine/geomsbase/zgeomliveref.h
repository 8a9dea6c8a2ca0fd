// A geom's GeomRef, taken where the code is about to run handlers that may delete the geom, and
// the answer to whether the geom still lives afterwards. Message delivery asks after every handler:
// while no reference has ended anywhere since the reference was taken (ZBaseGeom::RefEnds), the
// answer needs no look-up.
#pragma once

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"

class ZGeomLiveRef {
 public:
  // A live geom's node names itself: its reference, when it has one, resolves to it.
  explicit ZGeomLiveRef(ZGEOM* geom)
      : m_ref(ZGEOM::RefOf(geom)),
        m_ends(ZBaseGeom::RefEnds()),
        m_lived(m_ref && !geom->GetNode()->Has(ZBaseGeom::Free)) {}

  // The geom's reference; 0 when it has none in the scene's store.
  u32 Ref() const { return m_ref; }
  // What ZGEOM::RefAlive(Ref()) answers now.
  bool Alive() const { return (m_lived && ZBaseGeom::RefEnds() == m_ends) || ZGEOM::RefAlive(m_ref); }

 private:
  u32 m_ref;
  u64 m_ends;
  bool m_lived;
};
