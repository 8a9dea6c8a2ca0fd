// The drawer of a static mesh instance that needs more than the plain strips: the primitive's depth
// bias and pull-back, two cull planes (an instance whose position lies on the outer side of both is
// not drawn) and a reflection or bump-reflection pass over the strips after they are drawn. Its
// vertices are kept as the plain drawer keeps them.
#pragma once

#include "engine/drawing/_wintel/renderd3d/zstripsdrawerd3d.h"

class ZStripsExDrawerD3D : public ZStripsDrawerD3D {
 public:
  using ZStripsDrawerD3D::ZStripsDrawerD3D;

  using ZStripsDrawerD3D::Draw;
  // Profile scope "StripsEx"; nothing without vertices or index ranges, or when culled.
  void Draw(const ZViewD3DPrimInst* record, ZRenderD3D* window) override;

  // Whether the cull planes of the record hide an instance with the eye matrix (the planes turned
  // by its orientation, tested at its position); false without planes.
  static bool IsCulled(const ZMeshRecordD3D& record, const d3d8::Matrix& eye);

 private:
  // The reflection or bump-reflection pass the primitive's flags ask for; false when none.
  bool DrawReflectionPass(const ZMeshRecordD3D& record, ZRenderD3D* window);
};
