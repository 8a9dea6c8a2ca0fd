// Samples its picture object at the camera's position every frame and publishes the fog distances
// the colour there encodes: red for "CameraFogBegin", blue for "CameraFogFull" (each 0..1).
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZPICOBJ_CameraFog : public ZRoutineBase {
 public:
  // The camera (a geom reference).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // Nothing while the camera does not resolve or the owner is no picture object.
  void OnFrameUpdate() override;

  u32 GetCamera() const { return m_camera; }

 private:
  u32 m_camera = 0;
};
