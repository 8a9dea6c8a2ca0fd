// The film-grain overlay: a routine that, once at start, gives a 2D camera its overlay set to draw,
// marks the set as such a camera's root, gives the camera the overlay camera flags and the first
// draw mode, and switches the camera on. A camera that does not resolve leaves everything alone.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_FilmGrainCamSetup : public ZRoutineBase {
 public:
  // The flags of the overlay camera (besides the drawing bit), and the set's group flag.
  static constexpr u32 OverlayCameraFlags = 0x218000;
  static constexpr u32 OverlaySetFlag = 0x400;

  // The camera and the overlay set (GeomRefs).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnStart() override;

 private:
  u32 m_cameraRef = 0;
  u32 m_setRef = 0;
};
