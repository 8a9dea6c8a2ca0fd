// The copy pool: a group that keeps a fixed pool of ready-made copies (the children of its source
// group), prepared once when the scene starts and handed out in turn, from the last to the first,
// whenever something asks the group to duplicate itself. A copy in use is simply taken again when
// its turn comes. A copy goes back to the pool by being switched off (ZGEOM_TimeOutDelete does that
// after a time-out).
//
// The copies are copy pools themselves with the member flag set: a member knows the pool it belongs
// to and only switches itself off when reset.
#pragma once

#include "engine/geomsbase/zgroup.h"

enum : u32 { GEOMTYPE_ZALLOCMANY = 0x1000CA };

class ZAllocMany : public ZGROUP {
 public:
  ZAllocMany(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGROUP(info, name, node) {}
  // Frees both arrays.
  ~ZAllocMany() override;

  // After the group's state: member (8-bit) and message (16-bit); then a member's pool (32-bit
  // GeomRef), or the pool: count, next index, each copy's GeomRef and the reference array.
  bool Save(ZSaveGame* writer) override;
  // False for a saved pool whose count cannot be right.
  bool Load(ZLoadGame* reader) override;
  // Fills the pool from the source group's children (at most count of them); a member switches
  // itself off instead.
  void PreInit() override;
  // Starts the script, then brings every copy not yet prepared through its initialisation and
  // switches it off.
  void PostInit() override;
  // Hands out the next copy into the group: switched on, given the message. Null when the copy is
  // gone; the turn moves on all the same.
  ZGEOM* DuplicateInto(ZGROUP* group, DBLK* properties, const char* name, ZGEOMCLASSINFO* info,
                       bool withChildren) override;
  // The same, placed at the matrix and position.
  ZGEOM* DuplicateAndInit(ZGROUP* group, const ZMat3* mat, const ZVec3* pos, DBLK* properties,
                          const char* name, ZGEOMCLASSINFO* info, bool withChildren) override;
  // After the group's section: count, message, then optionally member and source group.
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;

  s32 GetCount() const { return m_count; }
  s32 GetNextIndex() const { return m_nextIndex; }
  bool IsMember() const { return m_member != 0; }
  ZAllocMany* GetPoolOwner() const { return m_poolOwner; }
  u16 GetMessage() const { return m_message; }
  u32 GetSourceGroup() const { return m_sourceGroup; }
  u32 GetCopyRef(int index) const {
    return m_copyRefs && index >= 0 && index < m_count ? m_copyRefs[index] : 0;
  }

 private:
  void FreeArrays();
  void AllocArrays();
  // The copy whose turn it is (null when gone); the turn moves on.
  ZGEOM* TakeNextCopy();
  // Brings the copy's nodes through their initialisation and switches each off.
  static void PrepareCopy(ZGEOM* copy);

  s32 m_count = 0;
  s32 m_nextIndex = 0;
  ZGEOM** m_copies = nullptr;
  u32* m_copyRefs = nullptr;
  ZAllocMany* m_poolOwner = nullptr;
  u16 m_message = 0;
  u8 m_member = 0;
  u32 m_sourceGroup = 0;
};
