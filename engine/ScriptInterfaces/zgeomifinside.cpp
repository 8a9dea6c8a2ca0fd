// Geom_If: whether objects and points lie inside box primitives and inside the members of a list.
// A point is inside a geom when the geom, asked with the point in its own frame and a margin,
// contains it; box primitives widen themselves by the negative margin -10.
#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float BoxMargin = -10.0f;

void WarnNotStdObj(const ZGEOM* geom) {
  SysCom->SetSource(ZSRC)->Printf("WARNING: ZGeomIf::Script_IsInsideList(..); '%s' is not a ZStdObj.\n",
                                  geom ? geom->GetShownName() : "<NONAME>");
}

void WarnNoBox() {
  SysCom->SetSource(ZSRC)->Printf(
      "WARNING: ZGeomIf::BoxCheckInside uses reference to zboxprimitive which does not translate to a zgeom");
}

// The box node of a reference, warned about when the reference names none.
ZBaseGeom* BoxNode(ZBaseGeom* box) {
  if (!box) WarnNoBox();
  return box;
}

// Any object is asked all the same; one that is no box primitive is warned about.
void CheckBoxKind(ZBaseGeom* box) {
  if (!box->IsKindOf(ZBoxPrimitive::TypeId))
    SysCom->SetSource(ZSRC)->Printf("WARNING: CheckPointInsideBox has unlegal reference to box object");
}

// Whether the box's object contains the world point, with the box tolerance.
bool BoxContains(ZBaseGeom* box, const ZVec3& worldPoint) {
  ZGEOM* object = box->GetOwner();
  return object && object->ContainsPoint(box->WorldToLocalPoint(worldPoint), BoxMargin);
}

// The first member of the list that contains the world point; null when none does.
ZGEOM* FirstContainingMember(ZLIST* list, const ZVec3& worldPoint) {
  int count = list->GetMemberCount();
  for (int i = 0; i < count; ++i) {
    ZGEOM* member = ZGEOM::GeomOf(list->GetMember(i));
    if (!member) continue;
    u32 type = member->GetTypeId();
    if (type != ZGeomIf::StdObjTypeId && type != ZBoxPrimitive::TypeId) {
      WarnNotStdObj(member);
      continue;
    }
    if (member->ContainsPoint(member->WorldToLocalPoint(worldPoint), 0.0f)) return member;
  }
  return nullptr;
}

}  // namespace

void ZGeomIf::IsInsideList(ScriptCall& c) {
  s32 objectRef = c.CheckedInt(0);
  s32 listRef = c.CheckedInt(1);
  const char* found = nullptr;
  ZBaseGeom* object = NodeOfRef(objectRef);
  if (GetBoundGeom() && object && listRef) {
    ZGEOM* list = ZGEOM::GeomOf(u32(listRef));
    if (list && list->GetTypeId() == ListTypeId) {
      ZGEOM* member = FirstContainingMember(static_cast<ZLIST*>(list), object->LocalToWorldPoint(ZVec3{}));
      if (member) found = member->GetShownName();
    } else {
      WarnNotStdObj(list);
    }
  }
  c.SetNewString(0, found);
}

void ZGeomIf::BoxCheckInside(ScriptCall& c) {
  s32 boxRef = c.CheckedInt(0);
  s32 actorRef = c.CheckedInt(1);
  c.SetInt(0, 0);
  if (!GetBoundGeom()) return;
  ZBaseGeom* box = BoxNode(NodeOfRef(boxRef));
  if (!box) return;
  ZBaseGeom* actor = NodeOfRef(actorRef);
  if (!actor) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: ZGeomIf::BoxCheckInside uses reference to zactor which does not translate to a zgeom");
    return;
  }
  CheckBoxKind(box);
  c.SetBool(0, BoxContains(box, actor->LocalToWorldPoint(actor->GetBoundCenter())));
}

void ZGeomIf::CheckPointInsideBox(ScriptCall& c) {
  s32 boxRef = c.CheckedInt(0);
  ZVec3 point = c.CheckedVector(1);
  c.SetInt(0, 0);
  if (!GetBoundGeom()) return;
  ZBaseGeom* box = BoxNode(NodeOfRef(boxRef));
  if (!box) return;
  CheckBoxKind(box);
  c.SetBool(0, BoxContains(box, point));
}
