// What groups offer the engine's debugging and editing aids: bounds and reference-grid drawing,
// debug drawing through the scene's debug geom, helper markers, duplication of whole subtrees,
// world-file groups along a path, and the dump of a subtree.
#include <vector>

#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/dedivugeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zhelper.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

namespace {

const char DebugGeomName[] = "DebugGeomIntern";
const char DebugGeomClass[] = "DEdivuGeom";
constexpr u32 HelperNodeBits = 0x3;

}  // namespace

// Drawing ----------------------------------------------------------------------------------------

void ZGROUP::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  // Bounds are drawn only when the node has a primitive or the geom carries GEOMDEBUG_DRAW, so an
  // ordinary group without either costs nothing more here.
  if (!view || !GetNode()) return;
  if (!GetNode()->GetPrimitive() && !(GetFlags() & GEOMDEBUG_DRAW)) return;
  DrawBounds(view, drawList, mat, pos);
  // Only a group without a parent draws the reference grid, so nested groups do not draw it over
  // again in their own frames.
  if (!GetParent()) view->DrawDebugGrid(mat, pos, {5000.0f, 1.0f, 5000.0f});
}

// The base class takes the switch for the group itself, then it goes to the direct children
// through their nodes. A node without an owner geom is passed over.
void ZGROUP::SetDebugBit10(bool on) {
  ZGEOM::SetDebugBit10(on);
  for (ZBaseGeom* child = GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetOwner()) child->SetDebugDisplay(on);
  }
}

// Debug drawing ----------------------------------------------------------------------------------

DEdivuGeom* ZGROUP::FindDebugGeom(bool create) {
  // One debug geom serves every group: its reference is kept in the database, not in the group, so
  // whichever group asks first makes it and the others find it.
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return nullptr;
  ZGEOM* geom = GeomOf(database->GetDebugGeomRef());
  if (!geom && create && database->GetRootGroup()) {
    // It is made below the root group, not below this one, and added at the back so that it does
    // not come before the leading group children.
    geom = database->GetRootGroup()->CreateChild(DebugGeomName, DebugGeomClass, false, true);
    database->SetDebugGeomRef(RefOf(geom));
  }
  // The cast needs this kind check. If the stored reference names a geom of another kind the
  // answer is null even with create set, and no second geom is made.
  return geom && geom->IsKindOf(GEOMTYPE_DEBUGGEOM) ? static_cast<DEdivuGeom*>(geom) : nullptr;
}

ZGEOM* ZGROUP::GetDebugGeom() { return FindDebugGeom(false); }

// The forms that add something ask for the geom to be made and pass on its answer; 0 means that
// there was no debug geom to draw with.
int ZGROUP::DebugDraw3(uword a, uword b, uword c) {
  DEdivuGeom* geom = FindDebugGeom(true);
  return geom ? geom->DebugDraw3(a, b, c) : 0;
}

int ZGROUP::DebugDraw4Create(uword a, uword b, uword c, uword d) {
  DEdivuGeom* geom = FindDebugGeom(true);
  return geom ? geom->DebugDraw4Create(a, b, c, d) : 0;
}

int ZGROUP::DebugDraw5Create(uword a, uword b, uword c, uword d, uword e) {
  DEdivuGeom* geom = FindDebugGeom(true);
  return geom ? geom->DebugDraw5Create(a, b, c, d, e) : 0;
}

// The forms that change or remove something never create the geom. The comma expression drops the
// geom's own answer: true says only that a debug geom was there to receive the call.
bool ZGROUP::DebugDraw4(uword a, uword b, uword c, uword d) {
  DEdivuGeom* geom = FindDebugGeom(false);
  return geom && (geom->DebugDraw4(a, b, c, d), true);
}

bool ZGROUP::DebugDraw1(uword a) {
  DEdivuGeom* geom = FindDebugGeom(false);
  return geom && (geom->DebugDraw1(a), true);
}

bool ZGROUP::DebugDraw5(uword a, uword b, uword c, uword d, uword e) {
  DEdivuGeom* geom = FindDebugGeom(false);
  return geom && (geom->DebugDraw5(a, b, c, d, e), true);
}

bool ZGROUP::DebugDraw1B(uword a) {
  DEdivuGeom* geom = FindDebugGeom(false);
  return geom && (geom->DebugDraw1B(a), true);
}

bool ZGROUP::DebugDraw6(uword a, uword b, uword c, uword d, uword e, uword f) {
  DEdivuGeom* geom = FindDebugGeom(false);
  return geom && (geom->DebugDraw6(a, b, c, d, e, f), true);
}

bool ZGROUP::DebugDraw1C(uword a) {
  DEdivuGeom* geom = FindDebugGeom(false);
  return geom && (geom->DebugDraw1C(a), true);
}

// The debug geom reads the values through their addresses; they live for the call.
int ZGROUP::AddDebugLine(const ZVec3& from, const ZVec3& to, u32 colour) {
  return DebugDraw3(uword(&from), uword(&to), colour);
}

void ZGROUP::RemoveDebugLine(int handle) {
  // The cast to u32 comes first so that a negative handle is not sign-extended where uword is
  // wider: with 64 bits, -1 arrives as 0xFFFFFFFF.
  if (handle) DebugDraw1(uword(u32(handle)));
}

int ZGROUP::AddDebugBox(const ZMat3& mat, const ZVec3& centre, const ZVec3& halfSize, u32 colour, u32 flags) {
  return DebugDraw5Create(uword(&mat), uword(&centre), uword(&halfSize), colour, flags);
}

bool ZGROUP::UpdateDebugBox(int handle, const ZMat3& mat, const ZVec3& centre, const ZVec3& halfSize,
                            u32 colour, u32 flags) {
  return DebugDraw6(uword(u32(handle)), uword(&mat), uword(&centre), uword(&halfSize), colour, flags);
}

void ZGROUP::RemoveDebugBox(int handle) {
  if (handle) DebugDraw1C(uword(u32(handle)));
}

// The marker is added behind the other children. Null comes back when it cannot be created, and a
// geom that is not a helper is returned as it is, without text or marker.
ZGEOM* ZGROUP::CreateHelper(const ZVec3& position, const char* text, u32 colour, const char* name) {
  ZGEOM* geom = CreateChild(name, "ZHELPER", false, true);
  if (!geom || !geom->IsKindOf(GEOMTYPE_ZHELPER)) return geom;
  auto* helper = static_cast<ZHELPER*>(geom);
  helper->SetText(position, text, colour);
  helper->GetNode()->ModifyFlags(0, HelperNodeBits);
  helper->EnableTextMarker(true);
  return helper;
}

// Duplication ------------------------------------------------------------------------------------

void ZGROUP::CollectChildRefs(REFTAB* refs) {
  // Without a database each child is still recorded, as 0, so the table keeps one record per
  // child; DuplicateChildren then finds no geom for it.
  ZEngineDataBase* database = EngineDataBase();
  for (ZBaseGeom* child = GetFirstChild(); child; child = child->GetNextSibling())
    refs->Add(database ? database->RefFromNode(child) : 0);
}

void ZGROUP::DuplicateChildren(REFTAB* children, ZGEOM* copy, bool byRef, u32 ref) {
  // A copy that is not a group cannot hold children, so they are left out without a message.
  if (!copy || !copy->IsGroup()) return;
  auto* target = static_cast<ZGROUP*>(copy);
  ZEngineDataBase* database = EngineDataBase();
  REFTABITER it;
  children->StartLoop(&it);
  while (uword* record = children->GetNextRecordNoCheck(&it)) {
    ZBaseGeom* node = database ? database->NodeFromRef(u32(record[0])) : nullptr;
    ZGEOM* child = node ? node->GetOwner() : nullptr;
    if (child && byRef) {
      // The children go through their own virtual duplication with withChildren set, so a child
      // group collects and copies its own children in turn. The same ref is handed down to every
      // level.
      child->DuplicateIntoByRef(target, ref, nullptr, child->GetShownName(), true);
    } else if (child) {
      child->DuplicateInto(target, nullptr, child->GetShownName(), child->GetClassInfo(), true);
    } else if (byRef) {
      Z_FAIL("every child copied by reference has its geom");
    } else {
      SysCom->SetSource(ZSRC)->Printf("Duplicate m_pExtraGeom=0 skipped");
    }
  }
}

// The children are taken before the copy is made: the copy may be made inside this group.
ZGEOM* ZGROUP::DuplicateInto(ZGROUP* group, DBLK* properties, const char* name, ZGEOMCLASSINFO* info,
                             bool withChildren) {
  // With children A and B and this group as the target, the table holds just A and B. Walking the
  // live list after the copy is linked could reach the copy itself and duplicate it into itself.
  SMALLREFTAB children;
  if (withChildren) CollectChildRefs(&children);
  ZGEOM* copy = ZGEOM::DuplicateInto(group, properties, name, info, withChildren);
  if (withChildren) DuplicateChildren(&children, copy, false, 0);
  return copy;
}

ZGEOM* ZGROUP::DuplicateIntoByRef(ZGROUP* group, u32 ref, DBLK* properties, const char* name,
                                  bool withChildren) {
  SMALLREFTAB children;
  if (withChildren) CollectChildRefs(&children);
  ZGEOM* copy = ZGEOM::DuplicateIntoByRef(group, ref, properties, name, withChildren);
  if (withChildren) DuplicateChildren(&children, copy, true, ref);
  return copy;
}

// Recursion reaches the topmost parent first and moves *result down one level on the way back. For
// root/A/B it finds or copies A below the starting group, then B below that. The parentless root
// ends the recursion and is not matched itself.
void ZGROUP::FindOrDuplicateWorldGroup(ZGEOM* geom, ZGROUP** result) {
  if (!geom || !geom->GetParent() || !*result) return;
  FindOrDuplicateWorldGroup(geom->GetParent(), result);
  ZGROUP* target = *result;
  for (ZBaseGeom* node = target->GetFirstChild(); node; node = node->GetNextSibling()) {
    ZGEOM* owner = node->GetOwner();
    if (!owner || WildcardCompare(owner->GetShownName(), geom->GetShownName()) != 0) continue;
    // A loaded world group of the same name does not count as a match; the search goes on among
    // the siblings behind it.
    if (owner->IsGroup() && (static_cast<ZGROUP*>(owner)->GetGroupFlags() & GROUPFLAG_LOADEDWORLD)) continue;
    // A match that is not a group still ends the search, so nothing is copied and *result stays at
    // the level above.
    if (owner->IsGroup()) *result = static_cast<ZGROUP*>(owner);
    return;
  }
  // Copied without children, since only the levels along the path are wanted. If the copy fails,
  // *result is unchanged and the next level is sought in the same group.
  ZGEOM* copy = geom->DuplicateInto(target, nullptr, nullptr, nullptr, false);
  if (copy && copy->IsGroup()) *result = static_cast<ZGROUP*>(copy);
}

ZGROUP* ZGROUP::MirrorParentChain(ZGEOM* geom) {
  ZEngineDataBase* database = EngineDataBase();
  ZGEOM* root = database ? database->GetRootGroup() : nullptr;
  std::vector<ZGEOM*> chain;
  // The chain is gathered from the nearest parent upwards, so it is walked in reverse below: for
  // root/A/B/geom it holds B, A and is mirrored as A, then B.
  for (ZGEOM* parent = geom ? geom->GetParent() : nullptr; parent && parent != root && parent != this;
       parent = parent->GetParent())
    chain.push_back(parent);
  ZGROUP* at = this;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    ZGEOM* found = nullptr;
    for (ZBaseGeom* node = at->GetFirstChild(); node && !found; node = node->GetNextSibling()) {
      ZGEOM* owner = node->GetOwner();
      // Unlike FindOrDuplicateWorldGroup, this compares without wildcards, passes over non-groups
      // of the same name and accepts loaded world groups.
      if (owner && owner->IsGroup() && StrCmpNoCase(owner->GetShownName(), (*it)->GetShownName()) == 0)
        found = owner;
    }
    if (!found) found = (*it)->DuplicateInto(at, nullptr, nullptr, nullptr, false);
    if (!found || !found->IsGroup()) return at;
    at = static_cast<ZGROUP*>(found);
  }
  return at;
}

// Dump -------------------------------------------------------------------------------------------

void ZGROUP::DebugDump(int indent, int level) {
  zstring spaces = IndentString(indent);
  if (GetGroupFlags() & GROUPFLAG_LOADEDWORLD)
    SysCom->SetSource(ZSRC)->Printf("%sLoaded world file", spaces.c_str());
  if (GetGroupFlags() & GROUPFLAG_MASTERWORLD)
    SysCom->SetSource(ZSRC)->Printf("%sMaster world file", spaces.c_str());
  // The reset state is always printed, so the flags text is never empty; the other words appear
  // only when their bit is set.
  zstring flags = GetGroupFlags() & GROUPFLAG_RESET ? "(Reset)" : "(NoReset)";
  ZBaseGeom* node = GetNode();
  if (node->Has(ZBaseGeom::Dynamic)) flags += "Dynamic ";
  if (node->Has(ZBaseGeom::Hidden)) flags += "Hidden ";
  if (node->Has(ZBaseGeom::Inactive)) flags += "Inactive ";
  if (GetGroupFlags() & GROUPFLAG_SHINESIN) flags += "ShinesIn ";
  if (GetGroupFlags() & GROUPFLAG_SHINESOUT) flags += "ShinesOut ";
  if (GetGroupFlags() & GROUPFLAG_LIGHT) flags += "ContainsLight ";
  if (node->Has(ZBaseGeom::RoomAssign)) AppendRoomPath(&flags);
  DumpLine(indent, flags.c_str());
  SysCom->SetSource(ZSRC)->Printf("%s{\n", spaces.c_str());
  for (ZBaseGeom* child = GetFirstChild(); child; child = child->GetNextSibling()) {
    // The call is virtual, so a child group prints its own braces four columns further in, while
    // level is passed on unchanged.
    if (child->GetOwner()) child->GetOwner()->DebugDump(indent + 4, level);
  }
  SysCom->SetSource(ZSRC)->Printf("%s}\n", spaces.c_str());
}
