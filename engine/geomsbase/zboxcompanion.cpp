/*
 * Makes companion objects under the standard object's class record and forwards their messages and
 * events to an owner. The owner is known only after SetOwner, so Create alone gives a companion
 * that forwards nothing. Each call resolves the owner's ref again, which lets the owner disappear
 * first.
 */
#include "engine/geomsbase/zboxcompanion.h"

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsysinterface.h"

extern "C" ZGEOMCLASSINFO ZSTDOBJ_ClassInfo;

namespace {
constexpr u32 CompanionExtraFlag = 0x2;
// Rounds up to a multiple of 16: 33 becomes 48, and 48 stays 48.
constexpr u32 RoundUp16(u32 size) { return (size + 15) & ~15u; }
}  // namespace

// The object store gives back as much memory as the class record says: the companion must fit in
// the standard object's rounded size.
static_assert(RoundUp16(sizeof(ZBoxCompanion)) == RoundUp16(sizeof(ZSTDOBJ)),
              "a box companion is freed as a standard object");

ZBoxCompanion* ZBoxCompanion::Create(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  GeomBuffer* store = database ? database->GetGeomStore() : nullptr;
  ZBaseGeom* node = store ? store->AllocNode() : nullptr;
  if (!node) return nullptr;
  ZGEOMCLASSINFO* info = &ZSTDOBJ_ClassInfo;
  auto* companion = ConstructInGeomMemory<ZBoxCompanion>(sizeof(ZBoxCompanion), nullptr, info, name, node);
  // The node was taken before the object was made, so a failure here has to give it back.
  if (!companion) store->FreeNode(node);
  return companion;
}

ZGEOM* ZBoxCompanion::Owner() const { return RefAlive(m_ownerRef) ? GeomOf(m_ownerRef) : nullptr; }

void ZBoxCompanion::SetOwner(u32 ref) {
  m_ownerRef = ref;
  SetExtraFlags(CompanionExtraFlag, CompanionExtraFlag);
}

void* ZBoxCompanion::OnMessage(u32 message, uword data) {
  // The owner's answer is dropped; the caller gets null either way.
  if (ZGEOM* owner = Owner()) owner->OnMessage(message, data);
  return nullptr;
}

int ZBoxCompanion::CallEvent(int type, uword second, uword first, ZGEOM* sender) {
  ZGEOM* owner = Owner();
  return owner ? owner->CallEvent(type, second, first, sender) : 1;
}
