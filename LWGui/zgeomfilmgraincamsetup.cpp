/*
 * Reads the references of a camera and a set from the routine's properties and resolves both at
 * start, when it hands the set to the camera and enables rendering.
 */
#include "LWGui/zgeomfilmgraincamsetup.h"

#include "engine/camera/zcamera.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_FilmGrainCamSetup, "FilmGrainCamSetup", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT);

void ZGEOM_FilmGrainCamSetup::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_cameraRef = u32(reader->GetInt());
  m_setRef = u32(reader->GetInt());
}

void ZGEOM_FilmGrainCamSetup::OnStart() {
  auto* camera = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_cameraRef));
  if (!camera) return;
  camera->SetDrawRoomRef(m_setRef);
  // A set that is no group keeps its flags, yet the camera is still configured and enabled.
  if (auto* set = dynamic_cast<ZGROUP*>(ZGEOM::GeomOf(m_setRef))) set->ModifyGroupFlags(OverlaySetFlag, 0);
  camera->SetCameraFlags(OverlayCameraFlags, ~0u);
  camera->SetLetterboxMode(0);
  camera->EnableRendering();
}
