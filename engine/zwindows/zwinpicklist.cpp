/*
 * Flattens a group tree into pick boxes and deferred PickTest calls, so that repeated picks need
 * not walk it. Refresh hangs the list on the query while the root is walked, and the objects met
 * arrive through Add; Pick then replays the entries in the order they came. Boxes and hits share
 * one index and must grow together. Pick does not check for changes, so Refresh has to run before
 * it.
 */
#include "engine/zwindows/zwinpicklist.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/zwindows/zwingroup.h"

void ZWinPickList::Refresh(ZWINGROUP* root, ZWinPickQuery* query) {
  const u32 rootRef = ZGEOM::RefOf(root);
  if (m_gathered && rootRef == m_rootRef && m_changes == ZBaseGeom::PlacementChanges()) return;
  Clear();
  query->gather = this;
  ZMat3 identity;
  identity.SetIdentity();
  root->Pick(query, {0.0f, 0.0f, 0.0f}, identity);
  query->gather = nullptr;
  m_gathered = true;
  m_rootRef = rootRef;
  // Read after the walk, so changes counted during it do not force another gathering.
  m_changes = ZBaseGeom::PlacementChanges();
}

void ZWinPickList::Clear() {
  m_boxes.clear();
  m_hits.clear();
  m_calls.clear();
  m_gathered = false;
}

void ZWinPickList::KeepThrough(u64 before) {
  if (m_gathered && m_changes == before) m_changes = ZBaseGeom::PlacementChanges();
}

void ZWinPickList::Add(ZWinObjInterface* object, u32 ref, const ZVec3& offset, const ZMat3& matrix) {
  ZWinPickRect rect;
  switch (object->GetPickRect(offset, &rect)) {
    case ZWinObjInterface::PickShape::Never:
      return;
    case ZWinObjInterface::PickShape::Rect:
      m_boxes.push_back(rect.box);
      m_hits.push_back({rect.x, rect.y, rect.depth, ref});
      return;
    case ZWinObjInterface::PickShape::Ask:
      // The box count marks the call's place in the order: after 3 boxes it is 3, so Pick scans
      // boxes 0 to 2, makes the call and goes on from box 3.
      m_calls.push_back({m_boxes.size(), ref, offset, matrix});
      return;
  }
}

void ZWinPickList::Pick(ZWinPickQuery* query) const {
  float x = 0.0f, y = 0.0f;
  const bool sized = query->PointInPixels(&x, &y);
  size_t from = 0;
  for (const Call& call : m_calls) {
    if (sized) Scan(query, x, y, from, call.before);
    from = call.before;
    ZWinObjInterface* object = query->objects.Cast(ZGEOM::GeomOf(call.ref));
    if (object) object->PickTest(query, call.offset, call.matrix);
  }
  if (sized) Scan(query, x, y, from, m_boxes.size());
}

void ZWinPickList::Scan(ZWinPickQuery* query, float x, float y, size_t from, size_t to) const {
  for (size_t i = from; i < to; ++i) {
    if (!m_boxes[i].Holds(x, y)) continue;
    const Hit& hit = m_hits[i];
    query->OfferPixels(hit.ref, hit.x, hit.y, hit.depth);
  }
}
