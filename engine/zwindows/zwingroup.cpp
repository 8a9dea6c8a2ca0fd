#include "engine/zwindows/zwingroup.h"

#include <algorithm>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinpicklist.h"
#include "engine/zwindows/zwinpickquery.h"

ZGEOM_CLASSINFO(ZWINGROUP, "ZGROUP", WINTYPE_ZWINGROUP, 0);

namespace {

// The group's children that are neither inactive nor hidden and have a geom, in order. The geoms lie
// apart in memory, away from their nodes: the next one is asked for while this one is handled, so a
// walk over a large group does not wait for memory at every child.
template <class F>
void ForEachVisibleChild(ZGROUP* group, F f) {
  for (ZBaseGeom* node = group->GetFirstChild(); node; node = node->GetNextSibling()) {
    if (ZBaseGeom* next = node->GetNextSibling()) __builtin_prefetch(next->GetOwner());
    if (node->Has(ZBaseGeom::Inactive | ZBaseGeom::Hidden) || !node->GetOwner()) continue;
    f(node, node->GetOwner());
  }
}

constexpr ZMat3 Identity = {{{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}};

}  // namespace

ZWINGROUP* AsWinGroup(ZGEOM* geom) { return dynamic_cast<ZWINGROUP*>(geom); }

void ZWINGROUP::SetPos(const ZVec3& pos) {
  ZBaseGeom* node = GetNode();
  const bool moved = node && !(node->GetPos() == pos);
  ZGROUP::SetPos(pos);
  if (!moved) return;
  for (ZBaseGeom* child = GetFirstChild(); child; child = child->GetNextSibling()) {
    if (ZWinObjInterface* object = AsWinObj(child->GetOwner())) object->InvalidatePlacement();
  }
}

void ZWINGROUP::PreInit() {
  ZGROUP::PreInit();
  Reset();
}

void ZWINGROUP::Reset() {
  ZMat3 identity;
  identity.SetIdentity();
  SetMat(identity);
}

void* ZWINGROUP::OnMessage(u32 message, uword data) {
  if (message != WinEventMessage) return ZGROUP::OnMessage(message, data);
  // An integer sent under the event's number is no event: it is taken and ignored.
  if (ZWinEvent* event = ZMsgRecord<ZWinEvent>::From(data)) event->handled = HandleEvent(event) ? 1 : 0;
  return this;
}

void ZWINGROUP::CopyFrom(ZGEOM* other) {
  ZBaseGeom* node = GetNode();
  const bool hidden = node && node->Has(ZBaseGeom::Hidden);
  ZGROUP::CopyFrom(other);
  if (node && node->Has(ZBaseGeom::Hidden) != hidden) node->SetHidden(hidden);
}

ZWINDOWS* ZWINGROUP::GetSystem() {
  if (m_systemRef) {
    if (auto* system = dynamic_cast<ZWINDOWS*>(GeomOf(m_systemRef))) return system;
    m_systemRef = 0;
  }
  ZWINDOWS* system = dynamic_cast<ZWINDOWS*>(this);
  if (!system) {
    ZWINGROUP* parent = AsWinGroup(GetParent());
    system = parent ? parent->GetSystem() : nullptr;
  }
  if (system) m_systemRef = RefOf(system);
  return system;
}

void ZWINGROUP::Pick(ZWinPickQuery* query, const ZVec3& offset, const ZMat3& matrix) {
  ZBaseGeom* node = GetNode();
  if (!node) return;
  // Toolkit groups keep the identity orientation unless turned on purpose (Reset): an unturned
  // group hands its parent's matrix down as it is, without a product.
  const ZMat3& orientation = node->GetMat();
  const bool turned = !(orientation == Identity);
  const ZVec3 local = offset + node->GetPos();
  const ZVec3 position = turned ? orientation.LocalToParent(local) : local;
  ZMat3 product;
  if (turned) Mat3MultiplyTo(product, orientation, matrix);
  const ZMat3& combined = turned ? product : matrix;
  ForEachVisibleChild(this, [&](ZBaseGeom*, ZGEOM* child) {
    if (ZWINGROUP* group = query->groups.Cast(child)) {
      if (!(group->GetGroupFlags() & WINGROUPFLAG_OWNLAYER)) group->Pick(query, position, combined);
    } else if (ZWinObjInterface* object = query->objects.Cast(child)) {
      query->gather ? query->gather->Add(object, RefOf(child), position, combined)
                    : object->PickTest(query, position, combined);
    }
  });
}

void ZWINGROUP::Invalidate() {
  // Marking the node moved has the frame's bounds pass compute its box again.
  if (ZBaseGeom* node = GetNode()) node->SetPosMoved(node->GetPos());
}

void ZWINGROUP::GetBounds2D(ZVec3* centre, ZVec3* halfExtent) {
  constexpr float Far = 1e38f;
  ZVec3 low = {Far, Far, Far}, high = {-Far, -Far, -Far};
  auto add = [&](const ZVec3& boxCentre, const ZVec3& boxHalf, const ZVec3& at) {
    Vec3Min(low, at + boxCentre - boxHalf);
    Vec3Max(high, at + boxCentre + boxHalf);
  };
  ForEachVisibleChild(this, [&](ZBaseGeom* node, ZGEOM* child) {
    if (ZWINGROUP* group = AsWinGroup(child)) {
      ZVec3 c, h;
      group->GetBounds2D(&c, &h);
      add(c, h, node->GetPos());
    } else if (AsWinObj(child)) {
      add(node->GetBoundCenter(), node->GetBoundSize(), node->GetPos());
    }
  });
  *centre = (low + high) * 0.5f;
  *halfExtent = (high - low) * 0.5f;
}
