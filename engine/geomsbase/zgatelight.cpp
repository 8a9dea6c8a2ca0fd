/*
 * Lets one light drive a list of others, for three kinds of light, and reads the references that
 * tie a dependent light to its master and gate. ReadProperties fills the master's list; turning
 * the master on or off or setting its multiplier then goes through ForEachSlave to the listed
 * lights before the master's own base class acts. The master also owns the listed geoms and
 * deletes them with itself.
 */
#include "engine/geomsbase/zgatelight.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZGateLightMaster, "ZOMNILIGHT", GEOMTYPE_ZGATELIGHTMASTER, 0);
ZGEOM_CLASSINFO(ZGateLightSpotMaster, "ZSPOTLIGHT", GEOMTYPE_ZGATELIGHTSPOTMASTER, 0);
ZGEOM_CLASSINFO(ZGateLightSquareSpotMaster, "ZSPOTLIGHTSQUARE", GEOMTYPE_ZGATELIGHTSQUARESPOTMASTER, 0);
ZGEOM_CLASSINFO(ZGateLightOmni, "ZOMNILIGHT", GEOMTYPE_ZGATELIGHTOMNI, 0);
ZGEOM_CLASSINFO(ZGateLightSpot, "ZSPOTLIGHT", GEOMTYPE_ZGATELIGHTSPOT, 0);
ZGEOM_CLASSINFO(ZGateLightSquareSpot, "ZSPOTLIGHTSQUARE", GEOMTYPE_ZGATELIGHTSQUARESPOT, 0);

template <class Light>
ZGateLightMasterOf<Light>::~ZGateLightMasterOf() {
  for (int i = 0; i < m_slaves.GetCount(); ++i) {
    ZGEOM* slave = ZGEOM::GeomOf(u32(m_slaves.GetAt(i)));
    // The master may be named in its own list, and deleting it here would enter this destructor
    // again.
    if (slave && slave != this) delete slave;
  }
}

template <class Light>
template <class Step>
void ZGateLightMasterOf<Light>::ForEachSlave(Step step) {
  for (int i = 0; i < m_slaves.GetCount(); ++i) {
    // A slave that is gone, or that names no light, is passed over.
    if (auto* slave = dynamic_cast<ZLIGHT*>(ZGEOM::GeomOf(u32(m_slaves.GetAt(i))))) {
      // The step calls the same virtual method on the slave, so a master that met itself here
      // would recurse without end.
      if (slave != this) step(slave);
    }
  }
}

template <class Light>
void ZGateLightMasterOf<Light>::ReadProperties(DBLK* block) {
  Light::ReadProperties(block);
  block->GetRefTab(&m_slaves);
  block->NextGroup();
}

template <class Light>
void ZGateLightMasterOf<Light>::TurnOff() {
  ForEachSlave([](ZLIGHT* slave) { slave->TurnOff(); });
  Light::TurnOff();
}

template <class Light>
void ZGateLightMasterOf<Light>::TurnOn() {
  ForEachSlave([](ZLIGHT* slave) { slave->TurnOn(); });
  Light::TurnOn();
}

template <class Light>
void ZGateLightMasterOf<Light>::SetMultiplier(float value) {
  ForEachSlave([value](ZLIGHT* slave) { slave->SetMultiplier(value); });
  Light::SetMultiplier(value);
}

template <class Light>
void ZGateLightOf<Light>::ReadProperties(DBLK* block) {
  Light::ReadProperties(block);
  s32 refs[2] = {};
  block->GetInts(refs, 2);
  // The order is fixed by the data: the master's reference first, then the gate's.
  m_masterLight = u32(refs[0]);
  m_gate = u32(refs[1]);
  block->NextGroup();
}

// The template bodies are visible only here, so each light type in use needs its own
// instantiation; a new type must be added to this list or it will not link.
template class ZGateLightMasterOf<ZOMNILIGHT>;
template class ZGateLightMasterOf<ZSPOTLIGHT>;
template class ZGateLightMasterOf<ZSPOTLIGHTSQUARE>;
template class ZGateLightOf<ZOMNILIGHT>;
template class ZGateLightOf<ZSPOTLIGHT>;
template class ZGateLightOf<ZSPOTLIGHTSQUARE>;
