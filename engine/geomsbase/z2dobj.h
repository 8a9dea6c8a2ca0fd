// A sprite that turns towards the camera: its draw matrix keeps the camera's facing while its own up
// direction stays as upright as it can.
#pragma once

#include "engine/geomsbase/zstdobj.h"

class Z2DOBJ : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x20000B;

  Z2DOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}

  // The standard bounds made a cube of their largest half-size.
  bool GetBounds() override;
  bool HasCustomDraw() override { return true; }
  // The per-view matrix is set for each camera.
  bool NeedsOwnMatrix() override { return true; }
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  // Sets this view's matrix from the camera's and the node's; true keeps it redrawn every frame.
  bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) override;
  // Drawn at a bone: the local position carried by the bone's matrix; nothing when the bone's last
  // diagonal element exceeds 0.3.
  void DrawAtBone(ZViewBase* view, const ZMat3& boneMat, const ZVec3& bonePos);

  // The facing matrix for a draw matrix (identity when fixed or looking along the up axis).
  ZMat3 FacingMatrix(const ZMat3& mat) const;
  // The view matrix from the camera's (b) and the node's (c) world matrices.
  ZMat3 ViewMatrix(const ZMat3& b, const ZMat3& c) const;

  bool IsFixed() const { return m_fixed; }

 private:
  bool m_fixed = false;
};
