// The view's sort table: the keys, the frame's compaction and merge, the sentinel and the skinned
// marks (see the header's model).
#include "engine/drawing/zviewsorttable.h"

#include <algorithm>

#include "engine/drawing/zprimheader.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/system/zsyscom.h"

void ZViewFrameList::Append(ZViewPrimInst* inst) {
  if (Z_CHECK(m_items.size() < Capacity)) m_items.push_back(inst);
}

u32 ZViewSortTable::MakeKey(u32 cameraOrdinal, u8 drawOrder, u32 materialClass, u32 textureId, u16 primType) {
  return (cameraOrdinal << CameraShift) | (u32(drawOrder) << 19) | (materialClass << 15) |
         ((textureId & 0x7FF) << 4) | primType;
}

u32 ZViewSortTable::MaterialClass(u16 type, u8 markerByte, u32 flags) {
  u32 result = 0;
  switch (type) {
    case 0:
      result = (flags & 0x6) ? 5 : (flags & 0x402601) ? 4 : 1;
      break;
    case 1:
      result = 2;
      break;
    case 2:
      result = 6;
      break;
    case 3:
    case 4:
      result = 3;
      break;
    case 5:
      result = 0;
      break;
    default:
      Z_CHECK(type <= 5);
      return 0;
  }
  // Primitives of another vertex layout than the common one draw in their own classes.
  return markerByte != 16 ? result + 7 : result;
}

u32 ZViewSortTable::MaterialClassOf(u8* record) {
  const ZPrimHeader header(record);
  return MaterialClass(header.GetType(), ZPrimRecord::Get<u8>(record, ZPrimRecord::MarkerByteAt),
                       header.GetMaterialWord());
}

void ZViewSortTable::Place(u32 index, const Entry& entry) {
  m_entries[index] = entry;
  entry.inst->sortIndex = u16(index);
}

// Keeps the leading run of settled entries in place, moves the other kept ones down, drops retired
// instances and hands those to re-key to the frame list. Answers the number kept.
u32 ZViewSortTable::Compact(ZViewFrameList& frameList) {
  const u32 count = Count();
  u32 kept = 0;
  while (kept < count && m_entries[kept].inst->IsActive() &&
         !(m_entries[kept].inst->flags & ZDrawEntry::Rekey)) {
    ++kept;
  }
  for (u32 i = kept; i < count; ++i) {
    const Entry entry = m_entries[i];
    ZViewPrimInst* inst = entry.inst;
    if (!inst->IsActive()) {
      inst->sortIndex = ZViewPrimInst::NotSorted;
    } else if (inst->flags & ZDrawEntry::Rekey) {
      inst->sortIndex = ZViewPrimInst::NotSorted;
      frameList.Append(inst);
    } else {
      Place(kept++, entry);
    }
  }
  m_entries.resize(kept);
  return kept;
}

// Merges the sorted new entries into the kept ones from the back, a new entry going before kept
// entries of an equal key.
void ZViewSortTable::Merge(std::vector<Entry>& added) {
  const u32 kept = Count();
  m_entries.resize(kept + added.size());
  s64 i = s64(kept) - 1;
  s64 j = s64(added.size()) - 1;
  s64 out = s64(m_entries.size()) - 1;
  while (i >= 0 && j >= 0) {
    if (added[j].key > m_entries[i].key) {
      Place(u32(out--), added[j--]);
    } else {
      Place(u32(out--), m_entries[i--]);
    }
  }
  for (s64 k = 0; k <= j; ++k) Place(u32(k), added[k]);
}

void ZViewSortTable::Sort(ZViewFrameList& frameList, ZSortKeySource& keys) {
  Compact(frameList);
  std::vector<Entry> added;
  for (u32 k = 0; k < frameList.Count(); ++k) {
    ZViewPrimInst* inst = frameList.At(k);
    // An instance already in the table (listed twice) keeps its place.
    if (inst->IsActive() && inst->sortIndex == ZViewPrimInst::NotSorted) {
      inst->flags &= u8(~ZDrawEntry::Rekey);
      added.push_back({keys.KeyOf(*inst), inst});
    }
  }
  if (added.empty()) return;
  std::stable_sort(added.begin(), added.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  if (!Z_CHECK(Count() + added.size() <= Capacity)) {
    added.resize(Capacity - Count());
  }
  Merge(added);
}

void ZViewSortTable::AddSentinel(ZViewPrimInst* sentinel) {
  if (!Z_CHECK(Count() < Capacity)) return;
  sentinel->flags |= ZDrawEntry::InUse;
  sentinel->stamp = 0xFFFFFFFF;
  sentinel->sortIndex = u16(Count());
  m_entries.push_back({SentinelKey, sentinel});
}

bool ZViewSortTable::CheckOrder() const {
  for (u32 i = 1; i < Count(); ++i) {
    if (!Z_CHECK(m_entries[i].key >= m_entries[i - 1].key)) return false;
  }
  return true;
}

void ZViewSortTable::MarkSkinned(const ZViewFrameList& skinned) {
  for (u32 k = 0; k < skinned.Count(); ++k) {
    const u16 index = skinned.At(k)->sortIndex;
    if (index != ZViewPrimInst::NotSorted) m_entries[index].key |= SkinnedMark;
  }
  m_cursor = 0;
}

void ZViewSortTable::RestoreSkinned(const ZViewFrameList& skinned, ZSortKeySource& keys) {
  m_cursor = -1;
  for (u32 k = 0; k < skinned.Count(); ++k) {
    const ZViewPrimInst* inst = skinned.At(k);
    if (inst->sortIndex == ZViewPrimInst::NotSorted) continue;
    u32& key = m_entries[inst->sortIndex].key;
    key = (key & ~SkinnedMark) | (keys.CameraOrdinalOf(*inst) << CameraShift);
  }
}

void ZViewSortTable::Clear() {
  for (const Entry& entry : m_entries) entry.inst->sortIndex = ZViewPrimInst::NotSorted;
  m_entries.clear();
  m_cursor = -1;
}
