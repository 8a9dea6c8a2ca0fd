/*
 * Splits one placed object into an owner and a companion node that takes over its primitive.
 * ReadProperties triggers the split, and afterwards the three setters apply a transform first to
 * the object and then to the companion. The two are tied by a reference that is resolved anew at
 * each use, not by a stored pointer.
 */
#include "engine/geomsbase/zboxstdobj.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxcompanion.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZBOXSTDOBJ, "ZSTDOBJ", GEOMTYPE_ZBOXSTDOBJ, 0);

namespace {
constexpr u32 LowByte = ZBaseGeom::TreeBits;
// The companion counts as initialised from the start: the scene's initialisation leaves it alone.
constexpr u32 CompanionFlags = ZBaseGeom::Initialised;
// The box object keeps tree bit 0x1 and leaves the room lists.
constexpr u32 BoxFlags = ZBaseGeom::NoRoomLists | 0x1;
}  // namespace

ZBOXSTDOBJ::~ZBOXSTDOBJ() {
  if (ZGEOM* companion = Companion()) {
    ZBaseGeom* node = companion->GetNode();
    node->Delete();
    node->Release();
  }
  m_companionRef = 0;
}

// A companion that no longer exists gives null here, so the setters and the destructor skip it.
ZGEOM* ZBOXSTDOBJ::Companion() const { return RefAlive(m_companionRef) ? GeomOf(m_companionRef) : nullptr; }

void ZBOXSTDOBJ::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  block->NextGroup();
  MakeCompanion();
}

void ZBOXSTDOBJ::MakeCompanion() {
  ZBaseGeom* node = GetNode();
  if (!node) return;
  // Saved before anything changes them: the tree bits go to the companion, the other bits stay
  // with this node.
  u32 flags = node->GetFlags();
  ZMat3 mat;
  ZVec3 pos;
  GetWorldMatPos(&mat, &pos);
  ZBoxCompanion* companion = ZBoxCompanion::Create(GetShownName());
  if (!companion) return;
  companion->SetOwner(RefOf(this));
  ZGEOM* parent = GetParent();
  if (parent && parent->IsGroup()) static_cast<ZGROUP*>(parent)->AddChildGeom(companion, false, true);
  ZBaseGeom* companionNode = companion->GetNode();
  companionNode->SetPrimitive(node->GetPrimitive());
  companionNode->ModifyFlags((flags & LowByte) | CompanionFlags, 0);
  parent ? companion->SetRootTM(mat, pos) : companion->ZGEOM::SetMatPos(mat, pos);
  m_companionRef = RefOf(companion);
  GetBounds();
  // Only the difference is applied: bits wanted but not set are added, bits set but not wanted are
  // cleared. The current flags are read after GetBounds for that reason.
  u32 wanted = (flags & ~LowByte) | BoxFlags, now = node->GetFlags();
  node->ModifyFlags(wanted & ~now, now & ~wanted);
}

void ZBOXSTDOBJ::SetMat(const ZMat3& mat) {
  ZGEOM::SetMat(mat);
  if (ZGEOM* companion = Companion()) companion->SetMat(mat);
}

void ZBOXSTDOBJ::SetPos(const ZVec3& pos) {
  ZGEOM::SetPos(pos);
  if (ZGEOM* companion = Companion()) companion->SetPos(pos);
}

void ZBOXSTDOBJ::SetMatPos(const ZMat3& mat, const ZVec3& pos) {
  ZGEOM::SetMatPos(mat, pos);
  if (ZGEOM* companion = Companion()) companion->SetMatPos(mat, pos);
}
