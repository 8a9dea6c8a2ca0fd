// A view's primitive instances in one table, ascending by a 32-bit key, so that the renderer draws
// them grouped by camera, draw order, material class, texture and primitive type with few state
// changes.
//
// Invariants: keys ascend through the table; every instance in it knows its index (sortIndex) and
// every instance outside it has sortIndex NotSorted. The table is never rebuilt: each frame it is
// compacted (retired instances dropped, instances to re-key taken out) and the instances keyed this
// frame are sorted among themselves and merged in by one backward pass, a new entry landing before
// kept entries of an equal key. A sentinel entry of primitive type 9 splits the table into the
// entries of the first pass and those of the next one. Around the renderer's passes the skinned
// instances have bits 27-30 of their keys set, which the renderer's walk skips.
#pragma once

#include <vector>

#include "engine/drawing/zviewrecords.h"
#include "engine/zstdlib/ztypes.h"

// Instances collected in a frame: the activated ones, those to re-key, or the skinned ones.
class ZViewFrameList {
 public:
  static constexpr u32 Capacity = 8192;

  ZViewFrameList() { m_items.reserve(Capacity); }
  // Appends the instance; a full list fails the check and drops it.
  void Append(ZViewPrimInst* inst);
  void Clear() { m_items.clear(); }
  u32 Count() const { return u32(m_items.size()); }
  ZViewPrimInst* At(u32 index) const { return m_items[index]; }

 private:
  std::vector<ZViewPrimInst*> m_items;
};

// What the sort asks of its view: the key of an active instance.
class ZSortKeySource {
 public:
  virtual ~ZSortKeySource() = default;
  // The instance's current sort key (ZViewSortTable::MakeKey of its fields).
  virtual u32 KeyOf(const ZViewPrimInst& inst) = 0;
  // Ordinal (1..16) of the camera that sees the instance's geom; 0 when it has none.
  virtual u32 CameraOrdinalOf(const ZViewPrimInst& inst) = 0;
};

class ZViewSortTable {
 public:
  static constexpr u32 Capacity = 8192;
  static constexpr u32 SentinelKey = 0x8068009;
  static constexpr u32 SentinelType = 9;
  static constexpr u32 CameraShift = 27;
  static constexpr u32 SkinnedMark = 0x78000000;  // bits 27-30: the renderer skips the entry

  struct Entry {
    u32 key;
    ZViewPrimInst* inst;
  };

  ZViewSortTable() { m_entries.reserve(Capacity); }

  // The key of an instance from its fields: camera ordinal (0..16), draw order, material class,
  // texture id (11 low bits kept) and primitive type (ORed in unmasked).
  static u32 MakeKey(u32 cameraOrdinal, u8 drawOrder, u32 materialClass, u32 textureId, u16 primType);
  // Material class (0..13) of a primitive from its type, the byte at offset 1 of its header and its
  // flags word; a type outside 0..5 fails the check and gives 0.
  static u32 MaterialClass(u16 type, u8 markerByte, u32 flags);
  // MaterialClass of a record as ZPrimHeader::At hands it out (the flags word read for drawn types).
  static u32 MaterialClassOf(u8* record);

  // Drops retired instances, re-keys those flagged for it and merges in every active instance of
  // the frame list (which receives the flagged ones). The frame list is left as filled.
  void Sort(ZViewFrameList& frameList, ZSortKeySource& keys);
  // Appends the sentinel instance with the sentinel key, marking it active with stamp 0xFFFFFFFF.
  void AddSentinel(ZViewPrimInst* sentinel);
  // Fails the check when a key is smaller than the one before it; answers whether all ascend.
  bool CheckOrder() const;
  // Sets bits 27-30 of every listed instance's key and puts the cursor at the table's start.
  void MarkSkinned(const ZViewFrameList& skinned);
  // Gives every listed instance's key its camera ordinal back and clears the cursor.
  void RestoreSkinned(const ZViewFrameList& skinned, ZSortKeySource& keys);
  // Empties the table (after a flush of the draw base); instances are marked unsorted.
  void Clear();

  u32 Count() const { return u32(m_entries.size()); }
  const Entry& At(u32 index) const { return m_entries[index]; }
  // Index where the renderer's walk starts; -1 while no walk is prepared.
  s32 GetCursor() const { return m_cursor; }

 private:
  u32 Compact(ZViewFrameList& frameList);
  void Merge(std::vector<Entry>& added);
  void Place(u32 index, const Entry& entry);

  std::vector<Entry> m_entries;
  s32 m_cursor = -1;
};
