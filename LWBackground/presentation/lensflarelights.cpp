/*
 * Tells each view's flare controller which list of lights to use, by sending the ref of its own
 * list geom. It runs in OnStart because the controllers publish their refs in OnInit.
 */
#include "LWBackground/lensflarelights.h"

#include "LWBackground/cprofilestore.h"
#include "LWBackground/lensflarecontrol.h"
#include "LWBackground/levelobjectaids.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

// The level data names the class by its owner and short name.
using ZLIST_LensFlareLights = LensFlareLights;
ZROUT_CLASSINFO(ZLIST_LensFlareLights, "LensFlareLights", "ZLIST", 0, 0x07);

void LensFlareLights::OnStart() {
  ZGEOM* list = GetAttachedGeom();
  ZEngineDataBase* database = EngineDataBase();
  if (!list || !database) return;
  const u16 setLights = LevelObjects::Message("LensFlare_SetLights");
  // Four views in multiplayer, otherwise one; both stay within the range for which a controller
  // name exists.
  const int views = CProfileStore::GetLong("Multiplayer", 0) ? 4 : 1;
  for (int view = 0; view < views; ++view) {
    // Reset for each view so that one view's controller is not carried over to the next.
    s32 controller = 0;
    database->GetSceneCom()->GetLongValue(LensFlareControllerName(view), &controller);
    list->SendMessageToRef(u32(controller), setLights, ZGEOM::RefOf(list));
  }
}
