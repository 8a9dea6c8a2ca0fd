#include "engine/geomsbase/zgroup.h"

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsysinterface.h"

ZGEOM_CLASSINFO(ZGROUP, "ZGEOM", GEOMTYPE_ZGROUP, 0);
ZGEOM_CLASSINFO(ZTreeGroup, "ZGROUP", GEOMTYPE_ZTREEGROUP, 0);
ZGEOM_CLASSINFO(ZROOM, "ZTreeGroup", GEOMTYPE_ZROOM, 0);

ZGROUP::~ZGROUP() {
  while (m_firstChild) RemoveChild(m_firstChild, true);
}

bool ZGROUP::GetBounds() {
  ZBaseGeom* node = GetNode();
  if (!node) return false;
  ZVec3 low = {}, high = {};
  bool any = false;
  for (ZBaseGeom* child = m_firstChild; child; child = child->GetNextSibling()) {
    ZVec3 centre, halfSize;
    if (child->IsDynamicOrUnbounded() || !child->GetBoundsInParent(&centre, &halfSize)) continue;
    for (int i = 0; i < 3; ++i) {
      float a = centre[i] - halfSize[i], b = centre[i] + halfSize[i];
      low[i] = any && low[i] < a ? low[i] : a;
      high[i] = any && high[i] > b ? high[i] : b;
    }
    any = true;
  }
  if (!any) {
    node->ClearBox();
    return false;
  }
  node->SetBox((high + low) * 0.5f, (high - low) * 0.5f);
  SetBoundCopies(node->GetBoundSize(), node->GetBoundCenter());
  return true;
}

void ZGROUP::AddChild(ZBaseGeom* child, bool, bool) {
  if (!child || !GetNode()) return;
  child->SetParent(GetNode());
  child->SetNextSibling(nullptr);
  child->SetPrevSibling(m_lastChild);
  if (m_lastChild) {
    m_lastChild->SetNextSibling(child);
  } else {
    m_firstChild = child;
  }
  m_lastChild = child;
}

void ZGROUP::RemoveChild(ZBaseGeom* child, bool) {
  if (!child || child->GetParent() != GetNode()) return;
  ZBaseGeom* prev = child->GetPrevSibling();
  ZBaseGeom* next = child->GetNextSibling();
  if (prev) {
    prev->SetNextSibling(next);
  } else {
    m_firstChild = next;
  }
  if (next) {
    next->SetPrevSibling(prev);
  } else {
    m_lastChild = prev;
  }
  child->SetParent(nullptr);
  child->SetNextSibling(nullptr);
  child->SetPrevSibling(nullptr);
}

s32 ZGROUP::GetBoundsSortKey() {
  s32 depth = 0;
  for (ZBaseGeom* node = GetNode() ? GetNode()->GetParent() : nullptr; node; node = node->GetParent())
    ++depth;
  return depth;
}

void ZGROUP::GetNextChild(ZBaseGeom** iterator) {
  ZBaseGeom* node = *iterator;
  ZBaseGeom* first = node ? node->GetFirstChild() : nullptr;
  if (first) {
    *iterator = first;
    return;
  }
  while (node && node != GetNode()) {
    if (node->GetNextSibling()) {
      *iterator = node->GetNextSibling();
      return;
    }
    node = node->GetParent();
  }
  *iterator = nullptr;
}

ZGEOM* ZGROUP::CreateChild(const char* name, const char* className, bool atFront, bool notifyEditor) {
  ZEngineDataBase* database = SysInterface ? SysInterface->GetEngine() : nullptr;
  GeomBuffer* store = database ? database->GetGeomStore() : nullptr;
  ZBaseGeom* node = store ? store->CreateGeomByClassName(name, className, nullptr, nullptr) : nullptr;
  if (!node) return nullptr;
  AddChild(node, atFront, notifyEditor);
  return node->GetOwner();
}

ZGEOM* ZGROUP::CreateChildOfType(const char* name, u32, u32 typeId, bool atFront, bool notifyEditor) {
  ZEngineDataBase* database = SysInterface ? SysInterface->GetEngine() : nullptr;
  GeomBuffer* store = database ? database->GetGeomStore() : nullptr;
  ZBaseGeom* node = store ? store->CreateGeomByType(name, typeId, nullptr) : nullptr;
  if (!node) return nullptr;
  AddChild(node, atFront, notifyEditor);
  return node->GetOwner();
}
