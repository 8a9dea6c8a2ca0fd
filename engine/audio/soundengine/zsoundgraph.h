// The sound graph of a scene: rooms joined by exits (the scene's gates) and a route table saying
// through which exit, or pair of exits, one room hears another. The graph is built from a block of
// outside data (four counts, then exit, exit-pair, room and route records and a name block); the
// block is checked whole before anything is taken from it, so every route index read later lies
// inside its table. A block that fails leaves an empty graph: sounds then play unoccluded.
//
// Routes between rooms a and b are stored under min(a, b), sorted by destination max(a, b).
//
// Each frame Update rebuilds the chain table: chain 0 is the listener's room (its reverb, a morph
// towards the room beyond a near gate, or the default reverb), the others the routes of sounds from
// other rooms; sounds with equal item lists share a chain. At most MaxChains chains, MaxChainItems
// items a chain: sounds that would need more are left without a path (and a log line).
#pragma once

#include <vector>

#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class ZDllSound;
struct ZSoundObject;
class ZGEOM;
class ZROOM;

// One filter item of a chain: its value (exit index or reverb reference), kind and parameter.
struct SoundChainItem {
  s32 value;
  s32 kind;
  float parameter;
};

// One filter chain of a frame: whether the synth has it from the frame before (flag 0: it has, and
// word is its index there), its item keys and items.
struct SoundChain {
  static constexpr int MaxItems = 8;
  u32 newFlag;
  s32 word;
  s32 keys[MaxItems];
  s32 count;
  SoundChainItem items[MaxItems];

  // Same item count, keys and kinds.
  bool SameItems(const SoundChain& other) const;
};

class ZSoundGraph {
 public:
  static constexpr u32 HeaderSize = 16;
  static constexpr u32 ExitRecordSize = 164;
  static constexpr u32 ExitPairRecordSize = 12;
  static constexpr u32 RoomRecordSize = 8;
  static constexpr u32 RouteSize = 4;
  static constexpr int MaxChainItems = SoundChain::MaxItems;
  static constexpr int MaxChains = 32;
  // Value and key of the default-reverb item.
  static constexpr s32 DefaultReverbMarker = 0x12345678;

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

  // Gives every gate and room of the scene below the root its exit or graph index by name (-1 for a
  // name without entry), from the name block of the block not yet consumed.
  void BindScene();
  // The frame's chains: moves every id of candidates that has a path to the listener (or needs none)
  // into audible and gives its record the chain; what stays in candidates has no path. Records that
  // are gone leave candidates. The list of chains to remove is rebuilt.
  virtual void Update(ZDllSound* module, ZROOM* listenerRoom, const ZVec3& listener,
                      std::vector<REF>* candidates, std::vector<REF>* audible);
  // The hearing test of sound events: accepts every event.
  virtual bool RoomTest(const ZVec3& listener, const ZVec3& event, s32 sourceRoom, s32 listenerRoom, int mode,
                        float* distance);
  // Whether the listener near a gate of its room hears the room beyond morphed in: that room's
  // reverb reference and the ratio (openness x (1 - d^2) x 0.5, d the distance / 200).
  bool FindListenerNode(ZROOM* listenerRoom, const ZVec3& listener, u32* target, float* ratio);
  // The table becomes one chain holding the default reverb alone (the extra listeners' mode).
  void SetDefaultReverbChain();

  const SoundChain* GetChains() const { return m_chains; }
  int GetChainCount() const { return m_chainCount; }
  // Indices (in the previous frame's table) of the chains this frame no longer has.
  const std::vector<s32>& GetRemovedChains() const { return m_removedChains; }
  float GetMorphRatio() const { return m_morphRatio; }
  u32 GetMorphTarget() const { return m_morphTarget; }
  bool GetMorph() const { return m_morph; }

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

  // The chain the object's route needs appended (shared when it exists); -1 when the table is full.
  s32 PlaceChain(const SoundChain& chain);
  void StartListenerChain(ZROOM* listenerRoom, const ZVec3& listener, bool morph);
  // Whether the record's sound is heard unfiltered, through chain 0 or a route: its chain is set;
  // false when no route joins its room to the listener's.
  bool RouteRecord(ZDllSound* module, ZSoundObject* record, ZROOM* listenerRoom, const ZVec3& listener);
  void CollectRemovedChains();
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
  float m_morphRatio = 0.0f;
  s32 m_listenerRoomIndex = -1;
  u32 m_morphTarget = 0;
  bool m_morph = false;
  std::vector<s32> m_removedChains;
  int m_chainCount = 0;
  SoundChain m_chains[MaxChains] = {};
  int m_previousCount = 0;
  SoundChain m_previous[MaxChains] = {};
  bool m_tableFullLogged = false;
};
