// A standard object seen by one camera only: the views skip it for every other camera. It can turn
// towards its camera as a billboard, about its own up axis or fully. The HUD's order markers are
// copies of such objects, bound to the drawing player's camera so each split-screen player sees
// only their own markers.
#pragma once

#include "engine/geomsbase/zstdobj.h"

struct ZMat3;

class ZLWPRIVATESTDOBJ : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x200482;
  // Billboard modes.
  enum : s32 { BillboardNone = 0, BillboardAxis = 1, BillboardFull = 2 };
  // Above this |cosine| between the kept axis and the view direction the axis turn is degenerate.
  static constexpr float AxisAlignedLimit = 0.99f;

  ZLWPRIVATESTDOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  ~ZLWPRIVATESTDOBJ() override = default;

  // A cube of the largest half-size of the standard object's box.
  bool GetBounds() override;
  // The standard object's record, then the camera's GeomRef and the mode.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // The views ask every frame, so the object can stay out of other cameras' pictures.
  bool HasCustomDraw() override { return true; }
  // Not drawn (false) for any camera but its own; turned towards its own camera by the mode.
  bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) override;
  // The standard object's properties, then two switches: the first gives the full billboard, else
  // the second the axis billboard.
  void ReadProperties(DBLK* block) override;
  // Takes the mode of another private object.
  void CopyFrom(ZGEOM* other) override;

  bool HasBillboardMode() const { return m_mode != BillboardNone; }
  s32 GetBillboardMode() const { return m_mode; }
  void SetBillboardMode(s32 mode) { m_mode = mode; }
  ZGEOM* GetCamera() const { return GeomOf(m_cameraRef); }
  void SetCamera(ZGEOM* camera) { m_cameraRef = RefOf(camera); }
  // Whether the object is seen by the camera; its own camera also turns its matrix.
  bool OrientForCamera(ZGEOM* camera);
  // The matrix a billboard of the mode takes for a camera of the orientation.
  static ZMat3 BillboardMat(s32 mode, const ZMat3& own, const ZMat3& camera);

 private:
  s32 m_mode = BillboardNone;
  u32 m_cameraRef = 0;
};
