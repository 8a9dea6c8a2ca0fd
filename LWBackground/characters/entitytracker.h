// The level's character tracker: a routine on the list "TrackLinkObjects" that keeps the list's
// characters (linked objects with a team record) sorted by x, so that close combat, the HUD, the
// aiming helper and scripts find the characters near a point with a binary search and a short scan.
// Every frame it refreshes a slice of the positions round robin and, in a single-player game with
// sleeping allowed, wakes the one character that came near the hero's view or puts to sleep the one
// that has been far from it for more than four seconds (at most one change a frame).
//
// Invariants: m_order holds every record index once, sorted by the records' x; each record's
// orderIndex is its place in m_order. Characters are kept by GeomRef: one that no longer resolves
// is skipped by the queries and dropped at its next refresh. At most MaxRecords (order indices are
// 16 bits) characters are tracked; the rest are warned about once and stay awake.
//
// The saved state: sleep switch (byte), view hero GeomRef, count, cursor, per-frame count (each
// 32 bits), margin (float), then per record GeomRef, x, y, z, awake (byte), last near (ticks),
// order index (16 bits) and the order-array entry at the same place (16 bits). A count past MaxRecords or
// the stream, or an order that is no permutation of finite positions sorted by x, fails the load and leaves
// the tracker as it was.
#pragma once

#include <vector>

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZLIST;
class ZLNKOBJ;

class EntityTracker : public ZRoutineBase {
 public:
  static constexpr int MaxRecords = 65535;
  static constexpr float Margin = 500.0f;
  // A character must stay far this long before it sleeps.
  static constexpr ZTime SleepDelay = 4096;
  static constexpr s32 HeroRole = 4;
  static constexpr s32 NeutralTeam = 2;
  static constexpr u32 AllTeams = 0xFFFFFFFFu;

  struct Record {
    u32 character = 0;  // GeomRef
    ZVec3 position = {0.0f, 0.0f, 0.0f};
    u8 awake = 1;
    ZTime lastNear = 0;
    u16 orderIndex = 0;
  };

  // Registers the two messages, reads the sleep option and enters the game data.
  EntityTracker();
  ~EntityTracker() override;

  // Builds the records from the list's members and sorts them.
  void OnInit() override;
  // The round-robin refresh, then at most one wake-up or sleep.
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  // False (the tracker as it was) for a damaged record.
  bool LoadState(ZLoadGame* reader) override;

  // The next character within radius + Margin of the point whose team is in the mask and whose node
  // is active; start with *iterator -1. Null, with *iterator -1, at the end.
  ZLNKOBJ* FindNear(const ZVec3& point, float radius, int* iterator, u32 teamMask = AllTeams);
  // As FindNear with the horizontal distance, |height difference| < maxHeight, and the margin only
  // when exact is false.
  ZLNKOBJ* FindNearFlat(const ZVec3& point, float radius, float maxHeight, int* iterator, bool exact,
                        u32 teamMask = AllTeams);
  // The next record in storage order whose character matches the mask and is active; null, with
  // *iterator -1, at the end.
  ZLNKOBJ* NextTracked(int* iterator, u32 teamMask = AllTeams);
  // Refreshes the character's record; nothing for an untracked one.
  void Refresh(ZGEOM* character);
  // Refreshes record index when it is below the count.
  void RefreshAt(int index);
  // Reads the character's position and restores the x order around the record.
  void RefreshRecord(Record* record);

  int GetCount() const { return int(m_records.size()); }
  const Record& GetRecord(int index) const { return m_records[size_t(index)]; }
  // The record indices in x order.
  const std::vector<u16>& GetOrder() const { return m_order; }
  bool IsSleepEnabled() const { return m_sleepEnabled; }

 private:
  struct Query {
    ZVec3 point;
    float reach;
    float maxHeight;  // negative: no height limit, full distance
    u32 teamMask;
  };
  ZLNKOBJ* Find(const Query& query, int* iterator);
  bool Qualifies(const Query& query, const Record& record, ZLNKOBJ** out) const;
  // The first order entry with x at or above the value.
  int LowerBound(float x) const;
  void Build(ZLIST* list);
  void SortOrder();
  void DropRecord(int index);
  void RefreshSlice();
  void UpdateSleep();
  // Whether the character at the record counts as near the view (camera position, unit direction).
  bool IsNear(const Record& record, ZLNKOBJ* character, const ZVec3& camera, const ZVec3& view) const;
  void Wake(Record* record, ZLNKOBJ* character);
  void Sleep(Record* record, ZLNKOBJ* character);
  void RegisterInGameData();
  // The view hero in a single-player game; null in multiplayer or without one.
  static ZGEOM* FindViewHero();

  std::vector<Record> m_records;
  std::vector<u16> m_order;
  int m_cursor = 0;
  int m_perFrame = 1;
  float m_margin = Margin;
  bool m_sleepEnabled = true;
  u32 m_viewHero = 0;
  u16 m_msgHibernate = 0;
  u16 m_msgWakeUp = 0;
};

// The routine class the level data and the actors name.
class ZLIST_EntityTracker : public EntityTracker {};
