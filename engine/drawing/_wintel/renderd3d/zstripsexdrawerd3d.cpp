/*
 * Extends the plain strip drawing with a culling test, a depth bias with pull-back and an optional
 * second pass for reflections. Draw computes the eye matrix once and uses it for both the test and
 * the placement. The second pass submits the same strips again, relying on the transforms and
 * buffers that the first one left set.
 */
#include "engine/drawing/_wintel/renderd3d/zstripsexdrawerd3d.h"

#include "engine/drawing/_wintel/renderd3d/zmeshhandlerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/system/zsysinterface.h"

namespace {

// The normal turned by the matrix's rotation (row vectors).
ZVec3 Rotated(const ZVec3& n, const d3d8::Matrix& m) {
  return {n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0],
          n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
          n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2]};
}

}  // namespace

// The camera is the origin of eye space and the matrix's fourth row is the instance's position.
// With a unit normal (0,0,1) after turning and distance 2, position z = 5 gives 3 and counts as
// outside, while z = 1 gives -1 and keeps the instance visible. One plane that fails is enough to
// draw it.
bool ZStripsExDrawerD3D::IsCulled(const ZMeshRecordD3D& record, const d3d8::Matrix& eye) {
  ZVec3 normals[2];
  float distances[2];
  if (!record.GetCullPlanes(normals, distances)) return false;
  const ZVec3 position = {eye.m[3][0], eye.m[3][1], eye.m[3][2]};
  for (int i = 0; i < 2; ++i) {
    const ZVec3 n = Rotated(normals[i], eye);
    if (!(Vec3Dot(n, position - n * distances[i]) > 0.0f)) return false;
  }
  return true;
}

void ZStripsExDrawerD3D::Draw(const ZViewD3DPrimInst* record, ZRenderD3D* window) {
  ZProfileScope scope("StripsEx");
  if (!CanDraw()) return;
  const ZMeshRecordD3D prim = m_handler->Record();
  const d3d8::Matrix eye = EyeMatrixOf(record);
  if (IsCulled(prim, eye)) return;
  DrawStrips(record, window, eye, prim.GetZBias(), prim.GetPullBack());
  if (!DrawReflectionPass(prim, window)) return;
  // The pass replaced the texture and material state, so both are set again for whatever is drawn
  // next.
  window->SetTexture(prim.GetTextureId(), 0, true);
  window->SetMaterialState(0, 0, 0);
}

bool ZStripsExDrawerD3D::DrawReflectionPass(const ZMeshRecordD3D& record, ZRenderD3D* window) {
  const u32 flags = record.GetFlags();
  // The bump pass needs the full set of its flag bits, whereas any bit of ReflectionPass is enough
  // for the plain one.
  const bool bump = (flags & ZMeshRecordD3D::BumpReflectionPass) == ZMeshRecordD3D::BumpReflectionPass;
  if (!bump && !(flags & ZMeshRecordD3D::ReflectionPass)) return false;
  window->SetMaterialState((flags & ZMeshRecordD3D::KeptInPasses) | 0x40002, 0, 0);
  const u32 environment = record.GetPassParameter<u32>(0);
  const float strength = record.GetPassParameter<float>(1);
  if (bump) {
    window->SetBumpReflectionMap(true, environment, record.GetPassParameter<u32>(2), strength,
                                 record.GetPassParameter<float>(3), record.GetPassParameter<float>(4),
                                 record.GetPassParameter<float>(5), 0, 0);
  } else {
    window->SetReflectionMap(true, environment, 0, strength);
  }
  ZPrimHandlerD3D::SubmitStrips(m_handler->GetIndexRanges(), m_vertices.count);
  // The map is switched off right after its strips, otherwise it would stay in effect for later
  // draws.
  if (bump)
    window->SetBumpReflectionMap(false, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0);
  else
    window->SetReflectionMap(false, 0, 0, 0.0f);
  return true;
}
