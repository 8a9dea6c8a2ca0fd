// The follow-camera base in its least form.
#include "LWBackground/lwcam.h"

#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/zmat3.h"

ZVec3 LWCam::GetPosition() {
  ZVec3 position{};
  if (ZGEOM* camera = GetAttachedGeom()) {
    ZMat3 mat;
    camera->GetWorldMatPos(&mat, &position);
  }
  return position;
}
