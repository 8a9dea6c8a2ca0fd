/*
 * Draws an object for one camera only, turned towards it when a billboard mode is set. CustomDraw
 * passes the camera to OrientForCamera, which turns away any but the one kept in m_cameraRef and
 * sets the matrix that BillboardMat works out.
 */
#include "LWBackground/zlwprivatestdobj.h"

#include <algorithm>
#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zmat3.h"

ZGEOM_CLASSINFO(ZLWPRIVATESTDOBJ, "ZSTDOBJ", ZLWPRIVATESTDOBJ::TypeId, 0);

bool ZLWPRIVATESTDOBJ::GetBounds() {
  if (!ZSTDOBJ::GetBounds()) return false;
  ZBaseGeom* node = GetNode();
  const ZVec3& half = node->GetBoundSize();
  float size = std::max({half.x, half.y, half.z});
  // Half sizes 2, 5 and 1 become 5, 5 and 5, so no axis is favoured as the object turns.
  node->SetBox(node->GetBoundCenter(), ZVec3{size, size, size});
  return true;
}

bool ZLWPRIVATESTDOBJ::Save(ZSaveGame* writer) {
  if (!ZSTDOBJ::Save(writer)) return false;
  writer->Write(s32(m_cameraRef))->Write(m_mode);
  return true;
}

bool ZLWPRIVATESTDOBJ::Load(ZLoadGame* reader) {
  if (!ZSTDOBJ::Load(reader)) return false;
  s32 camera = 0;
  reader->Read(&camera);
  reader->Read(&m_mode);
  m_cameraRef = u32(camera);
  return !reader->HasFailed();
}

bool ZLWPRIVATESTDOBJ::CustomDraw(ZViewDrawContext* context, ZGEOM* camera) {
  (void)context;
  return OrientForCamera(camera);
}

bool ZLWPRIVATESTDOBJ::OrientForCamera(ZGEOM* camera) {
  if (!camera || RefOf(camera) != m_cameraRef) return false;
  // The camera matched, so the answer is still true; there is just nothing to turn.
  if (m_mode == BillboardNone || !GetNode() || !camera->GetNode()) return true;
  ZMat3 cameraMat;
  ZVec3 cameraPos;
  camera->GetWorldMatPos(&cameraMat, &cameraPos);
  SetMat(BillboardMat(m_mode, GetNode()->GetMat(), cameraMat));
  return true;
}

ZMat3 ZLWPRIVATESTDOBJ::BillboardMat(s32 mode, const ZMat3& own, const ZMat3& camera) {
  if (mode == BillboardNone) return own;
  const ZVec3& view = camera.ZAxis();
  const ZVec3& axis = own.YAxis();
  // With the axis nearly along the view, their cross product shrinks towards zero and gives no
  // usable right vector.
  if (mode == BillboardFull || std::fabs(Vec3Dot(axis, view)) > AxisAlignedLimit) return camera;
  // The kept axis stays; right and forward are rebuilt so forward leans along the view.
  ZMat3 out;
  out.YAxis() = axis;
  // Axis (0,1,0) and view (0,0,1) give right (1,0,0) and forward (0,0,1).
  out.XAxis() = Vec3Cross(axis, view);
  out.ZAxis() = Vec3Cross(out.XAxis(), axis);
  for (ZVec3& row : out.r) row.NormalizeUnlessZero();
  return out;
}

void ZLWPRIVATESTDOBJ::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  bool switches[2] = {};
  block->GetBools(switches, 2);
  // The first switch wins when both are set.
  m_mode = switches[0] ? BillboardFull : switches[1] ? BillboardAxis : BillboardNone;
  block->NextGroup();
}

void ZLWPRIVATESTDOBJ::CopyFrom(ZGEOM* other) {
  ZSTDOBJ::CopyFrom(other);
  // Only the mode is taken over here; m_cameraRef is not.
  if (auto* source = dynamic_cast<ZLWPRIVATESTDOBJ*>(other)) m_mode = source->m_mode;
}
