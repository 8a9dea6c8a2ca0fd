/*
 * Fills a grid's cells from its data entry, derives the node's bounds from them and answers
 * whether weather is drawn at all.
 */
#include "engine/geomsbase/zcubegrid.h"

#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZCubeGrid, "ZSTDOBJ", ZCubeGrid::TypeId, 0);

const char ZCubeGrid::PropertyTemplate[] = "data SubBoxes;";

bool ZCubeGrid::GetBounds() {
  if (!GetNode()) return false;
  GetNode()->SetBoundCenter(m_cells.Centre());
  GetNode()->SetBoundSize(m_cells.HalfSize());
  // The radius is the half diagonal plus 1: half sizes 2, 3, 6 give 7 + 1 = 8.
  GetNode()->SetBoundRadius(m_cells.HalfSize().Length() + 1.0f);
  return true;
}

void ZCubeGrid::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  void* data = nullptr;
  u32 size = 0;
  // An entry of another type leaves null and 0, which Read still receives.
  if (block->GetType() == DBLK_DATA) size = block->GetData(&data);
  m_cells.Read(static_cast<const u8*>(data), size);
  block->NextGroup();
}

void ZCubeGrid::CopyFrom(ZGEOM* other) {
  ZSTDOBJ::CopyFrom(other);
  GetBounds();
}

// Not a pure query: any value other than 0 is also passed to the first render window. Without a
// window the answer is still true.
bool ZCubeGrid::WeatherEnabled() {
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  float intensity =
      configuration ? configuration->GetFloat(CConfiguration::WeatherEffectsOption, 1.0f) : 1.0f;
  if (intensity == 0.0f) return false;
  if (ZRenderDraw* window = FirstRenderWindow()) window->SetWeatherIntensity(intensity);
  return true;
}
