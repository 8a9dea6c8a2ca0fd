// The list: a set of member geoms in the order they joined, held by GeomRef without being their
// parent, with watchers that are told by message when a member comes or goes. Lists carry routines
// of their own, and other geom classes derive from it.
#pragma once

#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/reftab.h"

class ZLIST : public ZGEOM {
 public:
  static constexpr u32 TypeId = 0x800001A;
  static constexpr int MemberRecords = 32;
  static constexpr int WatcherRecords = 2;

  ZLIST(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}
  // The watchers hear every watcher record leave.
  ~ZLIST() override;

  // A list has no bounds of its own and stays out of its group's.
  bool GetBounds() override;
  bool IsExcludedFromBounds() override { return true; }
  // The list first, then every member.
  int ReceivePostedMessage(u32 message, uword data, ZGEOM* sender) override;
  // Whether any member contains the point.
  bool ContainsPoint(const ZVec3& point, float margin) override;
  void PreInit() override { ZGEOM::PreInit(); }
  // The members of the entry, as they resolve.
  void ReadProperties(DBLK* block) override;
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;

  virtual void SendToMembers(u32 message, uword data);
  virtual void AddGeom(ZGEOM* geom);
  // Watchers are told also when the geom was a member already.
  virtual void AddRef(u32 ref);
  // The watchers hear of the removal first; the other members keep their order.
  virtual bool RemoveGeom(ZGEOM* geom);
  virtual bool RemoveRef(u32 ref);
  // A watcher can be entered twice; it then hears everything twice.
  virtual void AddWatcher(u32 ref, u16 messageOnAdd, u16 messageOnRemove);
  virtual void RemoveWatcher(u32 ref);
  virtual void NotifyWatchers(u32 ref, bool added);
  virtual bool ListQuery(uword argument) { return (void)argument, false; }
  virtual void CollectMemberRefs(REFTAB* table, u32 typeMask);
  // The index-th member's GeomRef; 0 past the end.
  virtual u32 GetMember(int index);
  virtual int GetMemberCount();

  REFTAB* GetMemberTable() const { return m_members; }
  // Calls visit(ref) with every member's GeomRef in order; visit must not change the list.
  template <class Visit>
  void ForEachMemberRef(Visit&& visit) const {
    if (m_members) m_members->ForEachBlockRecord([&visit](const uword* record) { visit(u32(record[0])); });
  }
  REFTAB* GetWatcherTable() const { return m_watchers; }

 private:
  void FreeTables();
  // Takes the member out of the table, the members after it moving up one place each, so that a
  // walk by position that drops members as it goes meets every other member once. A reference that
  // is no member is warned about, as the table does.
  bool RemoveMember(u32 ref);

  // Plain tables (ForEachMemberRef walks their blocks).
  REFTAB* m_members = nullptr;
  REFTAB* m_watchers = nullptr;
};
