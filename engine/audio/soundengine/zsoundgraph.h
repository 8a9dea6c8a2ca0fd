// The sound graph of a scene: rooms joined by exits (the scene's gates) and a route table saying
// through which exit, or pair of exits, one room hears another. The graph is built from a block of
// outside data (four counts, then exit, exit-pair, room and route records and a name block); the
// block is checked whole before anything is taken from it, so every route index read later lies
// inside its table. A block that fails leaves an empty graph: sounds then play unoccluded.
//
// Routes between rooms a and b are stored under min(a, b), sorted by destination max(a, b).
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

// One filter item of a chain: its value (exit index or reverb reference), kind and parameter.
struct SoundChainItem {
  s32 value;
  s32 kind;
  float parameter;
};

class ZSoundGraph {
 public:
  static constexpr u32 HeaderSize = 16;
  static constexpr u32 ExitRecordSize = 164;
  static constexpr u32 ExitPairRecordSize = 12;
  static constexpr u32 RoomRecordSize = 8;
  static constexpr u32 RouteSize = 4;
  static constexpr int MaxChainItems = 8;

  enum RouteKind { ROUTE_EXIT = 0, ROUTE_EXITPAIR = 1, ROUTE_ROOM = 2, ROUTE_INVALID = 3 };
  enum ItemKind {
    ITEM_OCCLUSION = 1,
    ITEM_REVERB = 2,
    ITEM_DEFAULTREVERB = 3,
    ITEM_REVERBMORPH = 5,
    ITEM_OBSTRUCTION = 7
  };

  ZSoundGraph() = default;
  ZSoundGraph(const ZSoundGraph&) = delete;
  ZSoundGraph& operator=(const ZSoundGraph&) = delete;
  virtual ~ZSoundGraph() = default;

  // Keeps a copy of the block until Initialize consumes it.
  void SetData(const u8* data, u32 size);
  // Checks the block and takes its tables; a bad block logs an "ERROR:" line and leaves the graph
  // empty. The block is released either way. Answers whether the graph was taken.
  virtual bool Initialize();
  // Empties the graph and drops a block not yet consumed.
  virtual void Clear();

  // The value after the first name of the block's name block equal to name in any case; -1 when
  // none (an entry cut short by the block's end ends the walk).
  static s32 FindNameIndex(const char* name, const u8* block, u32 length);
  // FindNameIndex over the name block of the block not yet consumed (-1 without one).
  s32 FindName(const char* name) const;

  // Whether a route joins rooms a and b; writes its items (at most MaxChainItems) and their keys.
  bool FindPath(s32 a, s32 b, const ZVec3& listener, SoundChainItem* items, s32* keys, int* count);
  // Whether rooms a and b are joined by an open route (with log: whether b is a destination of a).
  virtual bool DumpConnections(s32 a, s32 b, bool log);

  // Sets an exit's openness: -1 is ignored, another index outside the table is logged, openness
  // outside 0..1 is logged and stored.
  void AdjustExit(s32 exit, float openness);
  float GetOpenness(s32 exit) const;

  s32 GetExitCount() const { return s32(m_exits.size()); }
  s32 GetExitPairCount() const { return s32(m_exitPairs.size()); }
  s32 GetRoomCount() const { return s32(m_rooms.size()); }
  s32 GetRouteCount() const { return s32(m_routes.size()); }
  // The tables in the block's layout: counts (exits, pairs, rooms, routes), then the four arrays.
  std::vector<u8> SaveData() const;

  bool GetSuspend() const { return m_suspend; }
  void SetSuspend(bool suspend) { m_suspend = suspend; }

 protected:
  // Where the exit's gate is and which way it faces, in world space; false when the gate is gone.
  virtual bool ExitGate(s32 exit, ZVec3* position, ZVec3* normal);

 private:
  struct ExitPair {
    s32 first;
    s32 second;
    s32 unused;
  };
  struct Room {
    s32 routeCount;
    s32 firstRoute;
  };
  struct Exit {
    u8 bytes[ExitRecordSize];
  };
  struct Span {
    s32 first;  // first route with the destination; -1 when none
    s32 end;
  };

  static u32 RouteIndex(u32 route) { return route & 0xffff; }
  static u32 RouteDestination(u32 route) { return (route >> 16) & 0x3fff; }
  static u32 RouteKindOf(u32 route) { return route >> 30; }

  bool CheckBlock(const u8* data, u32 size);
  bool CheckRoute(u32 route, u32 at) const;
  bool Refuse(const char* what, u32 offset) const;
  void TakeTables(const u8* data);
  Span RoutesBetween(s32 a, s32 b) const;
  bool RouteOpen(u32 route) const;
  float ExitDistanceSq(s32 exit, const ZVec3& listener);
  float GateFacing(const ZVec3& listener, s32 exit);

  std::vector<u8> m_data;
  std::vector<Exit> m_exits;
  std::vector<ExitPair> m_exitPairs;
  std::vector<Room> m_rooms;
  std::vector<u32> m_routes;
  bool m_suspend = false;
};
