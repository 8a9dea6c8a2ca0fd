#include "LWBackground/center.h"

#include "engine/drawing/zrenderdraw.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/zvec3.h"

// The level data names the class by its owner and short name.
using ZGEOM_Center = Center;
ZROUT_CLASSINFO(ZGEOM_Center, "Center", "ZGEOM", 1, EVENT_INIT);

void Center::OnInit() {
  ZGEOM* geom = GetAttachedGeom();
  ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1);
  if (geom && window) geom->SetPos({float(window->GetWidth() / 2), float(window->GetHeight() / 2), 0.0f});
  MarkForRemoval();
}
