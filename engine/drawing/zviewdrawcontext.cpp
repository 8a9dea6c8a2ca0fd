// The view draw context (see the header's model).
#include "engine/drawing/zviewdrawcontext.h"

#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"

int ZViewDrawContext::GetWidth() { return m_view->GetViewport().right - m_view->GetViewport().left; }

int ZViewDrawContext::GetHeight() { return m_view->GetViewport().bottom - m_view->GetViewport().top; }

float ZViewDrawContext::GetWindowAspect() { return m_window ? m_window->GetPixelAspect() : 1.0f; }

// Measures against the first render window rather than this view's, so views shown in different
// windows share one reference size.
float ZViewDrawContext::GetPixelAspect() {
  ZRenderDraw* first = ZRenderDraw::GetRenderWindow(1);
  if (!first) first = m_window;
  if (!first) return 1.0f;
  const float width = float(GetWidth()) / float(first->GetWidth());
  const float height = float(GetHeight()) / float(first->GetHeight());
  // An empty view or window has no aspect to speak of.
  if (!(width > 0.0f) || !(height > 0.0f)) return 1.0f;
  // A view of 320x480 in a 640x480 window gives width 0.5 and height 1, so the result is 2.
  return height / width;
}

ZViewPrimInst* ZViewDrawContext::AddPrimInst(u32 primitive, const void* source, const ZMat3& mat,
                                             const ZVec3& pos, u8 drawOrder, bool extra) {
  // The first word is read before the view is asked for an instance, so an empty source uses none
  // up; a non-null source must have four readable bytes.
  if (!source || *static_cast<const u32*>(source) == 0) return nullptr;
  ZViewPrimInst* inst = m_view->AddPrimInst(primitive, drawOrder, extra);
  if (!inst) return nullptr;
  if (inst->matrix) *inst->matrix = {mat, pos};
  // Only the pointer is kept, so the caller's record must outlive every use of the instance.
  inst->source = source;
  return inst;
}

void ZViewDrawContext::AddGeomWith(ZBaseGeom* node, const ZMat3& mat, const ZVec3& pos, u8 drawOrder,
                                   bool extra) {
  ZViewGeom* geom = m_view->AddGeomEntry(m_room, node, true, extra);
  if (!geom) return;
  if (geom->matrix) *geom->matrix = {mat, pos};
  // 255 is the sentinel, so it cannot be requested as an actual draw order.
  if (drawOrder != KeepDrawOrder) geom->drawOrder = drawOrder;
}

void ZViewDrawContext::AddGeom(ZBaseGeom* node, const ZMat3& mat, const ZVec3& pos, u8 drawOrder) {
  AddGeomWith(node, mat, pos, drawOrder, false);
}

void ZViewDrawContext::AddGeomExtra(ZBaseGeom* node, const ZMat3& mat, const ZVec3& pos, u8 drawOrder) {
  AddGeomWith(node, mat, pos, drawOrder, true);
}

ZMatPos* ZViewDrawContext::GetGeomMatrix() {
  if (!m_geom || !m_geom->matrix) return nullptr;
  ZBaseGeom* node = m_geom->shared ? m_geom->shared->node : nullptr;
  // The refresh overwrites the record's own matrix, so later readers see it too.
  // ZViewBase::DrawGeom takes the distance before the custom draw, so a refresh made there leaves
  // that distance unchanged.
  if (node && node->Has(ZBaseGeom::InDynamicGroup | ZBaseGeom::Dynamic))
    node->GetWorldMatPos(&m_geom->matrix->mat, &m_geom->matrix->pos);
  return m_geom->matrix;
}

ZMatPos* ZViewDrawContext::GetSharedMatrix() {
  if (!m_geom || !m_geom->shared) return nullptr;
  // Writing through the result leaves the shared entry untouched. The context has a single buffer,
  // so a call for another geom overwrites it as well.
  m_shared = {m_geom->shared->mat, m_geom->shared->pos};
  return &m_shared;
}

const ZMatPos* ZViewDrawContext::GetCameraMatrix() { return &m_view->GetCameraMatPos(); }

const ZMatPos* ZViewDrawContext::GetViewMatrix() { return &m_view->GetViewMatPos(); }
