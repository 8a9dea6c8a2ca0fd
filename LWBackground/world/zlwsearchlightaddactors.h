// Gives a search light its operators or its guards: at level start the routine sends its own geom
// (a group of actors, or one actor) to the search-light group published under "rSpotLightGroup",
// then removes itself, so it acts once per level start.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZLWSearchLightAddActors : public ZRoutineBase {
 public:
  // m_rSpot (the light's GeomRef), m_bOperators (non-zero: operators, zero: guards).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // "AddOperatorsToSL" or "AddGuardsToSL" to the group, then removal.
  void OnStart() override;
  // The two properties, in their order.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

 private:
  s32 m_spot = 0;
  s32 m_operators = 0;
};
