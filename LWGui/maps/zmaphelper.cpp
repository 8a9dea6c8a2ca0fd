/*
 * Passes the drawing of one scene object on to map windows: Register files their handles, and
 * CustomDraw resolves each again at every draw, skipping windows that are gone.
 */
#include "LWGui/zmaphelper.h"

#include <algorithm>

#include "LWGui/cbasemap.h"
#include "engine/geomsbase/zclassinfo.h"

ZGEOM_CLASSINFO(ZMapHelper, "ZSTDOBJ", ZMapHelper::TypeId, 0);

bool ZMapHelper::CustomDraw(ZViewDrawContext* context, ZGEOM*) {
  // Copied first: a window's work may register another one.
  REF windows[Slots];
  std::copy(std::begin(m_windows), std::end(m_windows), windows);
  for (REF handle : windows) {
    if (CBaseMap* map = CBaseMap::FromHandle(handle)) map->OnMapViewDraw(context, m_mapType);
  }
  return true;
}

void ZMapHelper::Register(REF window, s32 mapType) {
  // Set before the early return, so a repeated registration can still change the type.
  m_mapType = mapType;
  if (!window || std::find(std::begin(m_windows), std::end(m_windows), window) != std::end(m_windows)) return;
  REF* slot = std::find(std::begin(m_windows), std::end(m_windows), REF(0));
  if (slot != std::end(m_windows)) *slot = window;
}
