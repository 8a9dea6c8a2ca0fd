// The level's pathfinder: one scene object per level that answers every AI character's question of
// how to walk from one point to another. It carries the level's walkable space as a packed octree
// (from its DATA property), keeps a queue of path requests and answers each with the message
// "PathResponse" sent to the requester. A straight walk is answered at once; anything else is queued
// and searched in time slices over frames (engine/pathfinder/timeslicing.h), one request at a time.
// Found paths get the level's door crossings as extra vertices, and a path ending against a gate the
// level marks (gate flag 3) is refused.
//
// "PathResponse" carries a PathResponseData inside a ZMsgRecord scope. A receiver that keeps it sets
// its `kept` flag and then owns it and the path in it (ReleaseResponse); a response nobody kept is
// freed once the message returns, so a receiver that does not know the message leaks nothing. A
// requester that is gone gets nothing and its path is freed; requests still queued when the
// pathfinder goes are dropped. The queue and the next request number are kept
// in saved games; paths never are.
//
// Main thread only. The request processing: engine/pathfinder/zpathfinder3requests.cpp; loading,
// doors and gates: engine/pathfinder/zpathfinder3.cpp.
#pragma once

#include <memory>

#include "engine/geomsbase/zstdobj.h"
#include "engine/pathfinder/pathrequest.h"
#include "engine/pathfinder/zpathfinderblocker.h"
#include "engine/zstdlib/zvec3.h"

class CClassFrameUpdateContext;
class CPathRequestQueue;
class CRespondToRequestContext;
class CTimeSlice;
class SMALLREFTAB;
class ZPfOctreePacked;
struct ZPfPath;

// The answer to a request, the data of "PathResponse".
struct PathResponseData {
  ZVec3 start;
  ZVec3 goal;
  s32 requestNumber;  // -1 for an answer given at once
  ZPfPath* path;      // null: no path
  bool kept;          // set by the receiver that takes the response over
};

// Four corners in world space and the door's number (1-based; 0 for a gate).
struct BlockerQuad {
  ZVec3 corners[4];
  s32 doorNumber;
};

class ZPathfinder3 : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x200075;
  static constexpr u32 ControlledIkTypeId = 0x200074;  // ZCTRLIKLNKOBJ
  // The scene value under which the level's pathfinder is found.
  static constexpr const char* SceneValueName = "rEnemyPathFinder3";
  static constexpr u32 SliceBudget = 3000000;
  static constexpr u32 SliceCount = 60;
  static constexpr s32 DefaultArraySize = 20000;
  static constexpr float StartRaise = 30.0f;

  // Registers "FindPath", "PathResponse" and "msg_OpenBoxes", enters itself under SceneValueName
  // and makes the time slice, the frame context and the request queue.
  ZPathfinder3(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZPathfinder3() override;
  // The level's pathfinder, under its scene value; null without one.
  static ZPathfinder3* Published();

  // The geom's state, the next request number, then the queue.
  bool Save(ZSaveGame* writer) override;
  // Fails for a queue that is not one the pathfinder writes.
  bool Load(ZLoadGame* reader) override;
  // Registers MSG_EDITORCALCTABLE and builds the door and gate quads.
  void PostLoad() override;
  // The frame class call and MSG_EDITORCALCTABLE.
  void PreInit() override;
  // One frame of request processing.
  void FrameUpdate() override;
  // DATA (the octree), the doors, then the positional switches (see the .cpp).
  void ReadProperties(DBLK* block) override;

  // The request number, -1 when answered at once, 0 on failure. requester is a GeomRef (-1: nobody
  // waits); start and goal as the requester stands and wants to go; unused is not read.
  virtual s32 RequestPath(s32 requester, const ZVec3* start, const ZVec3* goal, s32 unused, float maxCost,
                          bool noStartPoint, bool noGoalPoint);
  // Moves the position onto the nearest walkable cell found within depth cells below and radius
  // cells around it; false, the position unchanged, when there is none.
  virtual bool FindNearestWalkable(ZVec3* position, float depth, float radius, float heightWeight);
  // Opens or closes the pathway links with an end inside the world box; answers how many changed.
  virtual int SetBoxState(const ZVec3& centre, const ZVec3& halfSize, bool open);
  virtual bool IsWalkable(const ZVec3& position);
  virtual bool CanWalkStraight(const ZVec3& from, const ZVec3& to);
  // Null for 0 and numbers past the doors, else the record of door doorNumber.
  virtual DoorRecord* GetDoorRecord(s32 doorNumber);

  // Advances the request processing; with runToCompletion the time slice is off for the call, so
  // the pass in hand ends within it.
  void UpdateRequests(bool runToCompletion);
  // Not offered: logs that and answers 0.
  float FindPathLength(const ZVec3& from, const ZVec3& to);
  // Reads the DATA payload: magic, pack byte, octree. False for missing, unknown (the pathfinder is
  // then corrupt), unpacked or refused data.
  bool SaveLoad(const u8* data, u32 size);
  // The gate quads (gates with flag 3) and the door quads and records of the collected doors; runs
  // only while the collected door list exists, which it consumes.
  void BuildBlockerQuads();
  // The path to deliver: null (the path freed) for fewer than 2 vertices or an end against a gate;
  // otherwise the path, or a new one with a vertex at each door crossing.
  ZPfPath* PostProcessPath(ZPfPath* path);

  // Frees a response and its path; null is nothing.
  static void ReleaseResponse(PathResponseData* response);

  // Accessors for the level's code and the tests.
  ZPfOctreePacked* GetOctree() const { return m_pOctree.get(); }
  CPathRequestQueue* GetRequestQueue() const { return m_pRequestQueue.get(); }
  CTimeSlice* GetTimeSlice() const { return m_pTimeSlice.get(); }
  bool IsCorrupt() const { return m_bCorrupt; }
  s32 GetNextRequestId() const { return m_nNextRequestId; }
  float GetHeightOffset() const { return m_fHeightOffset; }
  s32 GetArraySize() const { return m_iArraySize; }
  int GetGateQuadCount() const { return m_nGateQuads; }
  int GetDoorQuadCount() const { return m_nDoorQuads; }
  const BlockerQuad* GetDoorQuads() const { return m_pDoorQuads.get(); }
  const BlockerQuad* GetGateQuads() const { return m_pGateQuads.get(); }
  u16 GetPathResponseMessage() const { return m_msgPathResponse; }

 private:
  // The steps of a pass (zpathfinder3requests.cpp).
  void RespondToRequest(CRespondToRequestContext& ctx, const PathRequest& request);
  // Sends the response to the requester's geom, or frees it when there is none.
  void Deliver(s32 requester, PathResponseData* response);
  void CancelRequestsOf(s32 requester);
  // The request's start: the controlled character's move position when it is one.
  ZVec3 RequestStart(const PathRequest& request) const;
  // Moves a first vertex 10 to 200 from the stored start onto it; warns beyond.
  static void MoveFirstVertexToStart(ZPfPath* path, const ZVec3& start);
  // The quads ------------------------------------------------------------------------------------
  void BuildGateQuads();
  void BuildDoorQuads();
  // Crossings of the segment with the door quads (at most MaxCrossings), each point and door given
  // to the visit when there is one.
  int WalkDoorCrossings(const ZVec3& from, const ZVec3& to, ZVec3* points, s32* doors) const;
  void ReadDoors(DBLK* block);

  std::unique_ptr<CTimeSlice> m_pTimeSlice;
  std::unique_ptr<CClassFrameUpdateContext> m_pFrameContext;
  float m_fHeightOffset = 0.0f;
  bool m_bCorrupt = false;
  s32 m_iUnpackedParam = 3;
  std::unique_ptr<SMALLREFTAB> m_pDoorList;
  bool m_bPacked = true;
  std::unique_ptr<SMALLREFTAB> m_pDiscardedList;
  int m_nGateQuads = 0;
  std::unique_ptr<BlockerQuad[]> m_pGateQuads;
  int m_nDoorQuads = 0;
  std::unique_ptr<BlockerQuad[]> m_pDoorQuads;
  bool m_bRetiredFlag = false;
  bool m_bHasPathwayFlags = false;
  bool m_bHasPathwayPoints = false;
  std::unique_ptr<ZPfOctreePacked> m_pOctree;
  s32 m_iArraySize = DefaultArraySize;
  s32 m_nNextRequestId = 1;
  std::unique_ptr<CPathRequestQueue> m_pRequestQueue;
  std::unique_ptr<DoorRecord[]> m_pDoorRecords;
  u16 m_msgEditorCalcTable = 0;
  u16 m_msgFindPath = 0;
  u16 m_msgPathResponse = 0;
  u16 m_msgOpenBoxes = 0;
};
