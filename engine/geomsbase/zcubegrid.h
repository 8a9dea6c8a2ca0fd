// A level's open air as a volume of hexahedral cells read from its "SubBoxes" data entry: the base of
// the weather classes that draw into the open cells (ZCubeGridParticles) or fade under the sheltered
// ones (ZCameraOverlay).
#pragma once

#include "engine/geomsbase/zstdobj.h"
#include "engine/geomsbase/zsubboxtable.h"

class ZRenderDraw;

class ZCubeGrid : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x2000E7;
  static const char PropertyTemplate[];

  ZCubeGrid(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}

  // The node's bounds from the grid's centre and half-size.
  bool GetBounds() override;
  // The base's properties, then the cells; a missing or unusable entry leaves one default cube.
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;

  const SubBoxTable& Cells() const { return m_cells; }
  SubBoxTable& Cells() { return m_cells; }

  // The user's "WeatherEffects" setting (1 without a configuration): false when it switches weather
  // drawing off; otherwise the value becomes the first render window's weather intensity.
  static bool WeatherEnabled();

 protected:
  SubBoxTable m_cells;
};
