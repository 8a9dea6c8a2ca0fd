#include "engine/geomsbase/zgeom.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zgroup.h"

ZGEOM_CLASSINFO(ZGEOM, nullptr, GEOMTYPE_ZGEOM, 0);

ZGEOM::ZGEOM(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : m_info(info), m_node(node), m_name(name) {
  if (node) node->SetOwner(this);
}

ZGEOM::ZGEOM(const char* name, ZGEOM* parent)
    : m_info(nullptr), m_node(nullptr), m_looseParent(parent), m_name(name) {}

ZGEOM::~ZGEOM() {
  // A deleted object leaves its parent's children.
  ZGEOM* parent = GetParent();
  if (parent && parent->IsGroup()) static_cast<ZGROUP*>(parent)->RemoveChild(m_node, 1);
}

bool ZGEOM::CalcBounds() { return m_node && m_node->CalcBounds(true); }

int ZGEOM::CallEvent(int, uword, uword, ZGEOM*) { return 0; }

void ZGEOM::DetachEvent(ZEventBase* routine) {
  if (!routine || routine->GetOwner() != this) return;
  routine->Detach();
}

u32 ZGEOM::GetTypeId() const { return m_info ? m_info->GetTypeId() : GEOMTYPE_ZGEOM; }

bool ZGEOM::IsKindOf(u32 typeId) const {
  return m_info ? m_info->IsKindOf(typeId) : typeId == GEOMTYPE_ZGEOM;
}

bool ZGEOM::IsGroup() const { return (GetTypeId() & GEOMTYPE_GROUP) != 0; }

ZGEOM* ZGEOM::GetParent() const { return m_node ? m_node->GetParentGeom() : m_looseParent; }
