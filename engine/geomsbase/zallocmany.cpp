/*
 * Hands out ready-made scene objects in turn instead of creating new ones. PreInit collects the
 * children of the source group, PostInit initialises and deactivates them, and the duplicate
 * operations then activate the next one and return it. Each copy is kept as a pointer and, at the
 * same index, as a reference; the reference decides whether it still exists. A pool marked as a
 * member holds no copies and only points to the pool that owns it.
 */
#include "engine/geomsbase/zallocmany.h"

#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zmalloc.h"

ZGEOM_CLASSINFO(ZAllocMany, "ZGROUP", GEOMTYPE_ZALLOCMANY, 0);

namespace {

// A saved pool larger than this cannot be right: there are not as many scene objects.
constexpr s32 MaxSavedCount = 0x10000;

ZAllocMany* AsPool(ZGEOM* geom) {
  return geom && geom->IsKindOf(GEOMTYPE_ZALLOCMANY) ? static_cast<ZAllocMany*>(geom) : nullptr;
}

ZBaseGeom* LiveNode(u32 ref) {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->NodeFromRef(ref) : nullptr;
}

}  // namespace

ZAllocMany::~ZAllocMany() { FreeArrays(); }

// The pointers are cleared because the other methods test them for null to tell that there are no
// copies, and because the arrays may be freed again later.
void ZAllocMany::FreeArrays() {
  EngineFree(m_copies);
  EngineFree(m_copyRefs);
  m_copies = nullptr;
  m_copyRefs = nullptr;
}

void ZAllocMany::AllocArrays() {
  FreeArrays();
  m_copies = static_cast<ZGEOM**>(EngineAlloc(sizeof(ZGEOM*) * size_t(m_count)));
  m_copyRefs = static_cast<u32*>(EngineAlloc(sizeof(u32) * size_t(m_count)));
  // Slots that are never filled must read as null and reference 0, since a source may have fewer
  // children than the count.
  for (s32 i = 0; i < m_count; ++i) {
    m_copies[i] = nullptr;
    m_copyRefs[i] = 0;
  }
}

// Properties and saved state ------------------------------------------------------------------------

void ZAllocMany::ReadProperties(DBLK* block) {
  ZGROUP::ReadProperties(block);
  // Both values are cleared first because their entries are optional: the type of the next entry
  // tells whether each is present.
  m_member = 0;
  m_sourceGroup = 0;
  block->GetInts(&m_count, 1);
  block->GetMsgs(&m_message, 1);
  if (block->GetType() == DBLK_LONG) {
    s32 member = 0;
    block->GetInts(&member, 1);
    m_member = member != 0;
  }
  if (block->GetType() == DBLK_GEOMREF) {
    s32 source = 0;
    block->GetInts(&source, 1);
    m_sourceGroup = u32(source);
  }
  block->NextGroup();
}

void ZAllocMany::CopyFrom(ZGEOM* other) {
  ZGROUP::CopyFrom(other);
  // Only the count is taken over; the arrays stay with the other pool, and PreInit builds new ones
  // for this one.
  if (ZAllocMany* pool = AsPool(other)) m_count = pool->m_count;
}

bool ZAllocMany::Save(ZSaveGame* writer) {
  if (!ZGROUP::Save(writer)) return false;
  // The member flag goes first because loading chooses the layout of the rest by it. Any change to
  // the order here must be made in Load too.
  writer->Write(m_member)->Write(m_message);
  if (m_member) {
    writer->Write(static_cast<ZGEOM*>(m_poolOwner));
    return true;
  }
  writer->Write(m_count)->Write(m_nextIndex);
  // Exactly count entries are written even without arrays, so the loader always finds the number
  // it expects.
  for (s32 i = 0; i < m_count; ++i) writer->Write(m_copies ? m_copies[i] : nullptr);
  for (s32 i = 0; i < m_count; ++i) writer->Write(m_copyRefs ? m_copyRefs[i] : 0u);
  return true;
}

bool ZAllocMany::Load(ZLoadGame* reader) {
  if (!ZGROUP::Load(reader)) return false;
  reader->Read(&m_member);
  reader->Read(&m_message);
  FreeArrays();
  if (m_member) {
    s32 ref = 0;
    reader->Read(&ref);
    m_poolOwner = AsPool(GeomOf(u32(ref)));
    m_count = m_nextIndex = 0;
    return true;
  }
  m_poolOwner = nullptr;
  s32 count = 0;
  reader->Read(&count);
  reader->Read(&m_nextIndex);
  // The count is checked before it sizes the arrays; a bad one leaves an empty pool that hands out
  // nothing.
  if (count < 0 || count > MaxSavedCount || reader->HasFailed()) {
    m_count = m_nextIndex = 0;
    return false;
  }
  m_count = count;
  AllocArrays();
  for (s32 i = 0; i < m_count; ++i) {
    s32 ref = 0;
    reader->Read(&ref);
    m_copies[i] = GeomOf(u32(ref));
  }
  for (s32 i = 0; i < m_count; ++i) reader->Read(&m_copyRefs[i]);
  return !reader->HasFailed();
}

// Filling and preparing the pool ------------------------------------------------------------------

void ZAllocMany::PreInit() {
  ZGROUP::PreInit();
  if (m_count <= 0) return;
  if (m_member) {
    Deactivate();
    return;
  }
  AllocArrays();
  // The index is 1-based and starts at the last slot, as copies are handed out from the end.
  m_nextIndex = m_count;
  ZGEOM* source = GeomOf(m_sourceGroup);
  // The pool takes at most count children; a source with fewer leaves the rest of the turns empty.
  s32 i = 0;
  for (ZBaseGeom* child = source ? source->FirstChildNode() : nullptr; child && i < m_count;
       child = child->GetNextSibling(), ++i) {
    ZGEOM* copy = child->GetOwner();
    m_copies[i] = copy;
    // A child that is itself a pool learns its owner here, which is the pointer a member saves.
    if (ZAllocMany* member = AsPool(copy)) member->m_poolOwner = this;
    m_copyRefs[i] = RefOf(copy);
  }
}

void ZAllocMany::PostInit() {
  ZGROUP::PostInit();
  if (m_member || !m_copies) return;
  for (s32 i = 0; i < m_count; ++i) {
    // Preparing one copy may delete others: each is looked up again by its reference.
    ZBaseGeom* node = LiveNode(m_copyRefs[i]);
    if (node && node->GetOwner() && !node->Has(ZBaseGeom::Initialised)) PrepareCopy(node->GetOwner());
  }
}

void ZAllocMany::PrepareCopy(ZGEOM* copy) {
  // All references are gathered before any geom's code runs, since that code may delete nodes and
  // break the walk.
  std::vector<u32> refs;
  ZBaseGeom* node = copy->GetNode();
  refs.push_back(RefOf(copy));
  for (copy->GetNextChild(&node); node; copy->GetNextChild(&node)) refs.push_back(RefOf(node->GetOwner()));
  for (u32 ref : refs) {
    ZBaseGeom* at = LiveNode(ref);
    ZGEOM* geom = at ? at->GetOwner() : nullptr;
    if (!geom || at->Has(ZBaseGeom::Initialised)) continue;
    // Each call may delete the geom, so its reference is looked up again before the next step
    // touches it.
    geom->PreInit();
    if (!LiveNode(ref)) continue;
    geom->CallEvent(EVENT_INIT, 0, 0, nullptr);
    if (!LiveNode(ref)) continue;
    geom->CallEvent(EVENT_START, 0, 0, nullptr);
    if (!LiveNode(ref)) continue;
    // The flag is set before PostInit, so a nested preparation reached from there skips this geom.
    at->ModifyFlags(ZBaseGeom::Initialised, 0);
    geom->PostInit();
    if (LiveNode(ref)) at->Deactivate();
  }
}

// Handing out -------------------------------------------------------------------------------------

ZGEOM* ZAllocMany::TakeNextCopy() {
  if (m_count <= 0 || !m_copyRefs) return nullptr;
  if (m_nextIndex < 1 || m_nextIndex > m_count) m_nextIndex = m_count;
  // With a count of 3 the slots go out as 2, 1, 0 and then 2 again. Nothing marks a copy as in
  // use, so it returns when its turn comes round.
  u32 ref = m_copyRefs[m_nextIndex - 1];
  if (--m_nextIndex == 0) m_nextIndex = m_count;
  // A deleted copy gives null but has used up its turn; the next call moves on to the following
  // slot.
  return RefAlive(ref) ? GeomOf(ref) : nullptr;
}

ZGEOM* ZAllocMany::DuplicateInto(ZGROUP* group, DBLK*, const char*, ZGEOMCLASSINFO*, bool) {
  // The block, name and class arguments are ignored, because the copy already exists.
  ZGEOM* copy = TakeNextCopy();
  if (!copy) return nullptr;
  copy->Activate();
  if (m_message) copy->ReceiveMessage(m_message, 0, nullptr);
  if (group) group->AddChildGeom(copy, false, true);
  return copy;
}

ZGEOM* ZAllocMany::DuplicateAndInit(ZGROUP* group, const ZMat3* mat, const ZVec3* pos, DBLK*, const char*,
                                    ZGEOMCLASSINFO*, bool) {
  ZGEOM* copy = TakeNextCopy();
  if (!copy) return nullptr;
  // The group and place are set before activation, so the activation and the message find the copy
  // where it belongs. Without both matrix and position it keeps its old place.
  if (group) group->AddChildGeom(copy, false, true);
  if (mat && pos) copy->SetMatPos(*mat, *pos);
  copy->Activate();
  if (m_message) copy->ReceiveMessage(m_message, 0, nullptr);
  return copy;
}
