// Registers a guide shape for the level's camera: the shape joins the scene's "T1GuideList" (made
// under the root group by the first guide), is hidden together with its camera plane, and answers
// "MSG_GETCAMERAPLANE" with the plane's GeomRef.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZSHAPE_T1GuideControler : public ZRoutineBase {
 public:
  static constexpr const char* ListName = "T1GuideList";

  // A float that is not used, then the camera plane (a geom reference).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnInit() override;
  void OnDeinit() override {}
  // "MSG_GETCAMERAPLANE" with a live 32-bit answer cell: the cell gets the camera plane. Always 0.
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  u32 GetCameraPlane() const { return m_cameraPlane; }

 private:
  u16 m_msgGetCameraPlane = 0;
  u32 m_cameraPlane = 0;
};
