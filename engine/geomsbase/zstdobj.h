// The standard drawable object: a geom whose node holds a renderable primitive. It adds no fields;
// its box and its collision and containment answers come from its primitive.
#pragma once

#include "engine/geomsbase/zgeom.h"

class ZSTDOBJ : public ZGEOM {
 public:
  ZSTDOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}

  // The box of the primitive, through the renderer.
  bool GetBounds() override;
  int GetCollisionKey() override { return 0; }
  // The base switches; the debug display goes off with the last box bit.
  void SetDebugBit8(bool on) override;
  void SetDebugBit4(bool on) override;
  // Standard objects of derived classes carry the marker.
  bool GetDebugBit20() override;
  void PreInit() override;
  // CollideLine, ContainsPoint and TestLine ask the renderer's collision service about the
  // primitive; until the renderer offers it they keep the base answers (nothing hit).

 private:
  void DropDebugDisplayWithoutBoxes();
};
