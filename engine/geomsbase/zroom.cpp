/*
 * Keeps one room's gates, inner nodes, member lists and portals, and answers from them which nodes
 * and lights the room holds. Draw queries walk the dynamic member list through WalkDrawList, which
 * has WalkRange turn each run of the node pool into single nodes; static runs go out unexpanded as
 * word pairs. Lights come from two separate sources, the inner-node table and the group light
 * lists. The collectors write into the caller's buffer and answer the position after the last
 * entry, so a full buffer cuts the result short. Gates follow the gate children, and their
 * presence is flagged up the tree.
 */
#include "engine/geomsbase/zroom.h"

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listusercomputed.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zmemberchunk.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"

ZGEOM_CLASSINFO(ZROOM, "ZTreeGroup", GEOMTYPE_ZROOM, 0);

namespace {

constexpr int GateRecords = 32;
constexpr u32 GatesBelow = ZBaseGeom::RoomObjects;  // node flag 0x400000: the room or a room below has gates
constexpr u32 NotDrawn = ZBaseGeom::Marked;         // node flag 0x10000000: not in room draw lists
// The low three bits of a pair's first word hold its kind; the rest is the address. So 0x1002 is a
// light at 0x1000, and 0x1000 starts a node range.
constexpr uword PairKindBits = 7;
constexpr uword LightKind = 2;
constexpr uword NodeRangeKind = 0;
constexpr u32 HiddenLightGroup = ZBaseGeom::Inactive | ZBaseGeom::Hidden | ZBaseGeom::NoRoomLists | NotDrawn;
// Gate counts of a save game beyond this are taken for damage.
constexpr s32 MostSavedGates = 65536;

GeomBuffer* Store() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetGeomStore() : nullptr;
}

REFTAB* PairList(u32 list) {
  GeomBuffer* store = Store();
  return store ? store->GetWordPairList(list) : nullptr;
}

// The nodes of a range of the node pool, first to last.
template <class Step>
bool WalkRange(uword first, uword last, Step step) {
  // Both bounds are inclusive, and their kind bits must go before they serve as pointers.
  auto* node = reinterpret_cast<ZBaseGeom*>(first & ~PairKindBits);
  auto* end = reinterpret_cast<ZBaseGeom*>(last & ~PairKindBits);
  GeomBuffer* store = Store();
  for (; node && node <= end; ++node) {
    // Leaving the pool ends this range only: the answer is still true, so the caller goes on to
    // its next one. False is kept for a step that wants the whole walk stopped.
    if (!store || !store->IsInNodePool(node)) return true;
    if (node->Has(ZBaseGeom::Free)) continue;
    if (!step(node)) return false;
  }
  return true;
}

bool IsLightNode(const ZBaseGeom* node) { return (node->GetTypeId() & GEOMTYPE_LIGHT) != 0; }

}  // namespace

ZROOM::ZROOM(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZTreeGroup(info, name, node) {
  ModifyGroupFlags(0, GROUPFLAG_DEFAULT);
}

ZROOM::~ZROOM() {
  // With the table gone and its pointer null, a RemoveGate call during the deletion of the
  // children returns at once.
  delete m_gateTable;
  m_gateTable = nullptr;
  DeleteChildren();
  // The inner nodes forget the room.
  while (m_innerTable && m_innerTable->GetCount() > 0) {
    auto* node = reinterpret_cast<ZBaseGeom*>(m_innerTable->GetAt(0));
    // The record goes before the node's room list is touched, so each pass shortens the table and
    // the loop ends even for a node without a room list.
    m_innerTable->RemoveRecord(m_innerTable->GetRecordAt(0));
    if (ZRoomList* record = node->GetRoomList()) record->Remove(this);
  }
  delete m_innerTable;
  m_innerTable = nullptr;
  FreeMemberLists();
  SetPortals(nullptr, 0);
  // Gives up this room's link to the block; CopyFrom adds one link for each room that comes to
  // share it.
  EngineFree(m_sharedBlock);
  m_sharedBlock = nullptr;
}

void ZROOM::FreeMemberLists() {
  GeomBuffer* store = Store();
  for (ZMemberChunk*& list : m_memberLists) {
    if (store) store->ListFree(list);
    list = nullptr;
  }
}

void ZROOM::SetPortals(ZRoomPortal* portals, u32 count) {
  // The old table is freed first, so the caller must not pass the table the room already holds.
  EngineFree(m_portals);
  m_portals = portals;
  m_portalCount = portals ? count : 0;
}

// Children and gates -----------------------------------------------------------------------------

void ZROOM::AddChild(ZBaseGeom* child, bool atFront, bool notifyEditor) {
  ZTreeGroup::AddChild(child, atFront, notifyEditor);
  // Tested after the base call, so that only a child that really ended up under this room
  // registers its gate.
  if (child && child->GetParent() == GetNode() && child->IsKindOf(GEOMTYPE_ZGATE))
    AddGate(RefOf(child->GetOwner()));
}

void ZROOM::RemoveChild(ZBaseGeom* child, bool quiet) {
  // The test reads the parent link, so it must come before the base call takes the child out.
  if (child && child->GetParent() == GetNode() && child->IsKindOf(GEOMTYPE_ZGATE))
    RemoveGate(RefOf(child->GetOwner()));
  ZTreeGroup::RemoveChild(child, quiet);
}

void ZROOM::AddChildGeom(ZGEOM* geom, bool atFront, bool notifyEditor) {
  if (geom) AddChild(geom->GetNode(), atFront, notifyEditor);
}

void ZROOM::AddGate(u32 ref) {
  if (!m_gateTable) m_gateTable = new REFTAB(GateRecords, 0);
  // A gate already listed has flagged the path to the root before, so a repeated add changes
  // nothing.
  if (m_gateTable->Contains(ref)) return;
  m_gateTable->Add(ref);
  for (ZBaseGeom* node = GetNode(); node; node = node->GetParent()) node->ModifyFlags(GatesBelow, 0);
}

void ZROOM::RemoveGate(u32 ref) {
  if (!m_gateTable) return;
  m_gateTable->TryRemove(ref);
  // An emptied table is deleted, since ClearGateFlagUpwards takes any table at all as a sign of
  // gates.
  if (m_gateTable->GetCount() > 0) return;
  delete m_gateTable;
  m_gateTable = nullptr;
  for (ZBaseGeom* child = GetFirstChild(); child && child->GetOwner() && child->GetOwner()->IsGroup();
       child = child->GetNextSibling()) {
    if (child->Has(GatesBelow)) return;
  }
  ClearGateFlagUpwards();
}

void ZROOM::ClearGateFlagUpwards() {
  GetNode()->ModifyFlags(0, GatesBelow);
  for (ZGEOM* up = GetParent(); up && up->IsKindOf(GEOMTYPE_ZROOM); up = up->GetParent()) {
    if (static_cast<ZROOM*>(up)->GetGateTable()) return;
    up->GetNode()->ModifyFlags(0, GatesBelow);
  }
}

int ZROOM::CalcBestRoom(uword, uword, uword, uword) {
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZROOM::CalcBestRoom is not supported anymore!");
  Z_FAIL("ZROOM provides CalcBestRoom");
  return 0;
}

// Inner nodes and collections --------------------------------------------------------------------

bool ZROOM::AddInnerNode(ZBaseGeom* node) {
  if (!m_innerTable) m_innerTable = new SMALLREFTAB();
  // Each node is recorded once, so the single removal in RemoveInnerNode takes it out entirely.
  if (!m_innerTable->Contains(uword(node))) m_innerTable->Add(uword(node));
  return true;
}

void ZROOM::RemoveInnerNode(ZBaseGeom* node) {
  if (m_innerTable) m_innerTable->TryRemove(uword(node));
}

template <class Step>
void ZROOM::WalkDrawList(Step step) {
  ForEachMemberRun(m_memberLists[DynamicList], [&](ZBaseGeom* first, ZBaseGeom* last, u32) {
    return WalkRange(uword(first), uword(last), step);
  });
}

uword* ZROOM::CollectRuns(MemberList which, uword* out, uword* end) {
  ForEachMemberRun(m_memberLists[which], [&](ZBaseGeom* first, ZBaseGeom* last, u32) {
    // A pair is never split: with three words free, one pair is written and the last word stays
    // unused.
    if (end - out < 2) return false;
    *out++ = uword(first);
    *out++ = uword(last);
    return true;
  });
  return out;
}

ZBaseGeom** ZROOM::CollectDrawGeoms(ZBaseGeom** out, ZBaseGeom** end) {
  WalkDrawList([&](ZBaseGeom* node) {
    if (node->Has(NotDrawn)) return true;
    // Tested after the flag, so a buffer that fits the drawable nodes exactly logs nothing.
    if (out >= end) {
      SysCom->SetSource(ZSRC)->Printf("DrawGeomsList too small");
      return false;
    }
    *out++ = node;
    return true;
  });
  return out;
}

ZBaseGeom** ZROOM::CollectVisibleNodes(ZBaseGeom** out, ZBaseGeom** end) {
  WalkDrawList([&](ZBaseGeom* node) {
    // For a node in a dynamic group the flags of its room list node decide, when it has one; the
    // node itself is still what goes out.
    ZBaseGeom* owner =
        node->Has(ZBaseGeom::InDynamicGroup) && node->GetRoomListNode() ? node->GetRoomListNode() : node;
    if (owner->Has(NotDrawn | ZBaseGeom::RoomAssign)) return true;
    if (out >= end) return false;
    *out++ = node;
    return true;
  });
  return out;
}

ZBaseGeom** ZROOM::CollectInnerLights(ZBaseGeom** out, ZBaseGeom** end) {
  if (!m_innerTable) return out;
  REFTABITER it;
  m_innerTable->StartLoop(&it);
  while (uword* record = m_innerTable->GetNextRecordNoCheck(&it)) {
    auto* node = reinterpret_cast<ZBaseGeom*>(record[0]);
    ZGEOM* owner = node->GetOwner();
    if (IsLightNode(node)) {
      if (out >= end) return out;
      *out++ = node;
    } else if (owner && owner->IsGroup() &&
               (static_cast<ZGROUP*>(owner)->GetGroupFlags() & GROUPFLAG_LIGHT)) {
      auto* group = static_cast<ZGROUP*>(owner);
      // The walk starts from the group's own node, which GetNextChild replaces with the next child
      // until it gives null.
      ZBaseGeom* walk = node;
      for (group->GetNextChild(&walk); walk; group->GetNextChild(&walk)) {
        if (!IsLightNode(walk)) continue;
        if (out >= end) return out;
        *out++ = walk;
      }
    }
  }
  return out;
}

uword* ZROOM::CollectRoomLights(uword* out, uword* end) {
  // Groups still to be searched wait here instead of recursing. The last one found is walked
  // first: a range naming groups A and B has B's list walked, with whatever that adds, before A's.
  // A group found while all 256 places are taken is left out.
  ZGROUP* stack[LightGroupStack];
  int depth = 0;
  bool full = false;
  // Walks one light list: lights are collected, node ranges searched for light-holding groups.
  auto walk = [&](ZGROUP* group) {
    REFTAB* pairs = PairList(group->GetLightList());
    if (!pairs) return;
    REFTABITER it;
    pairs->StartLoop(&it);
    while (uword* record = pairs->GetNextRecordNoCheck(&it)) {
      uword kind = record[0] & PairKindBits;
      if (kind == LightKind) {
        if (end - out < 2) {
          full = true;
          return;
        }
        *out++ = record[0] & ~PairKindBits;
        *out++ = record[1] & ~PairKindBits;
      } else if (kind == NodeRangeKind) {
        WalkRange(record[0], record[1], [&](ZBaseGeom* node) {
          ZGEOM* owner = node->GetOwner();
          // Rooms are passed over, so the lights of a room lying in the range are not counted as
          // this room's; one of the hiding flags is enough to drop a group.
          if (!owner || !owner->IsGroup() || owner->IsKindOf(GEOMTYPE_ZROOM) || node->Has(HiddenLightGroup))
            return true;
          if ((static_cast<ZGROUP*>(owner)->GetGroupFlags() & GROUPFLAG_LIGHT) && depth < LightGroupStack)
            stack[depth++] = static_cast<ZGROUP*>(owner);
          return true;
        });
      }
    }
  };
  walk(this);
  while (!full && depth > 0) walk(stack[--depth]);
  return out;
}

// State ------------------------------------------------------------------------------------------

void ZROOM::SetColour(u32 colour) {
  // For example 0xAA112233 is stored as 0xAA332211: the mask keeps bytes two and four, the shifts
  // exchange the other two.
  m_colour = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}

void ZROOM::SetLinkNode(ZBaseGeom* node) {
  ZEngineDataBase* database = EngineDataBase();
  m_linkRef = database ? database->RefFromNode(node) : 0;
}

u32 ZROOM::ModifyRoomFlags(u32 set, u32 clear) {
  // Clearing comes first, so a bit named in both arguments ends up set.
  m_roomFlags = (m_roomFlags & ~clear) | set;
  return m_roomFlags;
}

void ZROOM::SetSharedBlock(void* block, u32 word) {
  // The room takes over the caller's link to the new block, as none is added here; the same block
  // must not be passed again without a link of its own.
  EngineFree(m_sharedBlock);
  m_sharedBlock = block;
  m_blockWord = word;
}

void ZROOM::ReadProperties(DBLK* block) {
  ZTreeGroup::ReadProperties(block);
  auto atEnd = [block] { return block->GetType() == DBLK_END || block->GetType() == DBLK_NONE; };
  Z_CHECK(block->GetType() != DBLK_FLOAT);
  s32 value = 0;
  // A group may end early: each missing value leaves its field as it was.
  if (!atEnd()) {
    block->GetInts(&value, 1);
    m_firstMessage = u32(value);
  }
  if (!atEnd()) {
    block->GetInts(&value, 1);
    m_secondMessage = u32(value);
  }
  // The second switch is looked for only after the first, and a zero in either clears nothing.
  if (block->GetType() == DBLK_LONG) {
    block->GetInts(&value, 1);
    if (value) m_roomFlags |= ROOMFLAG_4;
    if (block->GetType() == DBLK_LONG) {
      block->GetInts(&value, 1);
      if (value) ModifyGroupFlags(GROUPFLAG_80, 0);
    }
  }
  // Repeats the constructor's clearing, so the flag is off whatever the base class read.
  ModifyGroupFlags(0, GROUPFLAG_DEFAULT);
  block->NextGroup();
}

bool ZROOM::Save(ZSaveGame* writer) {
  if (!ZTreeGroup::Save(writer)) return false;
  // Load must read in this same order: second message before first, link, gate count, gate records
  // if any, room flags.
  writer->Write(s32(m_secondMessage))->Write(s32(m_firstMessage))->Write(s32(m_linkRef));
  writer->Write(s32(m_gateTable ? m_gateTable->GetCount() : 0));
  if (m_gateTable) writer->WriteRefTabRecords(m_gateTable);
  writer->Write(s32(m_roomFlags));
  return true;
}

bool ZROOM::Load(ZLoadGame* reader) {
  if (!ZTreeGroup::Load(reader)) return false;
  s32 second = 0, first = 0, link = 0, gates = 0, flags = 0;
  reader->Read(&second);
  reader->Read(&first);
  reader->Read(&link);
  reader->Read(&gates);
  // Checked before the old table is deleted, so a refused count leaves the room's own fields
  // untouched, though the base class has already loaded.
  if (gates < 0 || gates > MostSavedGates) return false;
  delete m_gateTable;
  m_gateTable = gates ? new REFTAB(GateRecords, 0) : nullptr;
  if (m_gateTable) reader->ReadRefTabRecords(m_gateTable);
  reader->Read(&flags);
  m_secondMessage = u32(second);
  m_firstMessage = u32(first);
  m_linkRef = u32(link);
  m_roomFlags = u32(flags);
  return true;
}

void ZROOM::CopyFrom(ZGEOM* other) {
  if (other && other->IsKindOf(GEOMTYPE_ZROOM)) {
    auto* room = static_cast<ZROOM*>(other);
    m_firstMessage = room->m_firstMessage;
    m_secondMessage = room->m_secondMessage;
    // Copying a room onto itself, or from one sharing the block, must skip this: freeing first
    // could release the block before the new link is added.
    if (room->m_sharedBlock != m_sharedBlock) {
      EngineFree(m_sharedBlock);
      m_sharedBlock = room->m_sharedBlock;
      if (m_sharedBlock && SysMem) SysMem->AddLink(m_sharedBlock);
    }
    m_blockWord = room->m_blockWord;
  }
  ZTreeGroup::CopyFrom(other);
}

ZGEOM* ZROOM::GetEnvironment() {
  ZBaseGeom* environment = ListUserComputed::FindEnvironment(GetNode());
  return environment ? environment->GetOwner() : nullptr;
}

// The same search as GetEnvironment, answering the node rather than its owner.
ZBaseGeom* ZROOM::GetLightGroupNode() { return ListUserComputed::FindEnvironment(GetNode()); }
