/*
 * Turns the pixel of the owner picture under the camera into two scene values that other code can
 * read by name, with nothing kept between frames but the camera reference.
 */
#include "engine/eventsbase/zpicobjcamerafog.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zpicobj.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZPICOBJ_CameraFog, "CameraFog", "ZPICOBJ", 0, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

void ZPICOBJ_CameraFog::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_camera = reader ? u32(reader->GetInt()) : 0;
}

void ZPICOBJ_CameraFog::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  if (auto* fog = dynamic_cast<ZPICOBJ_CameraFog*>(other)) m_camera = fog->m_camera;
}

void ZPICOBJ_CameraFog::OnFrameUpdate() {
  ZGEOM* camera = GeomOfRef(s32(m_camera));
  ZPICOBJ* picture = GetOwnerAs<ZPICOBJ>();
  ZEngineDataBase* database = EngineDataBase();
  if (!camera || !picture || !database) return;
  // The camera's local origin, taken to world space, is the camera's own position.
  u32 colour = picture->SampleAtWorldPoint(camera->LocalToWorldPoint({0.0f, 0.0f, 0.0f}), 0);
  CCom* values = database->GetSceneCom();
  // Red is bits 16 to 23 and blue bits 0 to 7; the other bits are ignored. A colour of 0xFF0080
  // gives a begin of 1.0 and a full of 128 / 255, about 0.5.
  values->SetFloatTyped("CameraFogBegin", float((colour >> 16) & 0xFF) / 255.0f, COMTYPE_FLOAT);
  values->SetFloatTyped("CameraFogFull", float(colour & 0xFF) / 255.0f, COMTYPE_FLOAT);
}
