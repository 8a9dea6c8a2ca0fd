// The level's cover list: a routine on one geom of a level that turns the designers' cover markers
// (geoms named "*coverbox*", "*coverarrow*" or "*coverspline*") into cover spots when the level
// starts, deletes the markers, and then answers the AI's questions for the best free cover near a
// point, near a leader or against a threat. The spot it answers with is reserved for the asker for
// a few seconds; every frame a slice of the held spots is watched, and the holder is told by message
// when the cover no longer protects ("CoverNoGood") or its hold ran out ("RenewCover", answered by
// "Msg_TakeCover" to keep it).
//
// Invariants: the spots are sorted by ascending x of their position (a search finds the start of its
// x range by a binary search and stops at its end), there are at most MaxSpots of them, and after
// generation the array holds exactly their number. Spots change afterwards only in their
// reservations. The watch visits at most WatchPerFrame spots a frame, so its cost does not grow
// with the level.
//
// The saved state: the spot count (4 bytes), every spot's 44 bytes, then the player geom's GeomRef.
// A load that names more than MaxSpots spots, runs past the stream's end, or holds spots that are
// not finite and sorted fails and leaves the list as it was.
#pragma once

#include <vector>

#include "LWBackground/reservable.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zmat3.h"

class CConsoleCommandFloat;
class ZLWActor;
class ZPathfinder3;

class LWCoverList : public ZRoutineBase {
 public:
  static constexpr int MaxSpots = 2048;
  static constexpr int WatchPerFrame = 256;
  // Spacing of candidate points along edges and splines.
  static constexpr float Spacing = 75.0f;
  static constexpr float HoldSeconds = 5.0f;
  static constexpr float RenewSeconds = 3.0f;
  // Squared distances a spot keeps from the player (enemies: 200, others: 75), from the threat
  // (450), and below which a new spot is a duplicate of an old one.
  static constexpr float EnemyPlayerDistanceSq = 40000.0f;
  static constexpr float PlayerDistanceSq = 5625.0f;
  static constexpr float ThreatDistanceSq = 202500.0f;
  static constexpr float DuplicateDistanceSq = 15.0f;
  // A held spot facing the other way this near in front of a spot rules that spot out.
  static constexpr float OpposingReach = 350.0f;
  static constexpr s32 EnemyTeam = 1;

  // Registers the messages and the console variable "Show_Covers".
  LWCoverList();
  // Frees the spots, unregisters the console variable and leaves the game data.
  ~LWCoverList() override;

  // Generation: registers in the game data, turns the markers into spots, deletes the markers.
  void OnInit() override;
  // The debug display, then the watch of the next slice of spots.
  void OnFrameUpdate() override;
  // "Msg_TakeCover": a ScriptEventRecord {name, holder GeomRef, index} renews the spot.
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  // False (the list as it was) for a damaged record; registers in the game data again.
  bool LoadState(ZLoadGame* reader) override;

  // The queries: each answers the index of the spot found and reserved for the requester, or -1.
  // Near a point, within the radius in x and z, no threat, not strict.
  int FindCoverNear(ZGEOM* requester, const ZVec3& centre, float radius);
  // Near the leader, on the way toward the threat and facing it strictly.
  int FindCoverNearLeader(ZGEOM* requester, ZGEOM* threat, ZGEOM* leader);
  // Between along minimum and maximum toward the threat from the requester, within the lateral
  // limit, nearest to the point the preferred distance toward the threat.
  int FindCoverThreat(ZGEOM* requester, ZGEOM* threat, float alongMin, float alongMax, float lateral,
                      float preferred, bool strict);
  // Takes (take) or tests the spot for the holder against the threat: true when it is free or the
  // holder's and faces the threat strictly. A held spot that no longer faces it is freed by take.
  bool ReserveSpot(ZGEOM* holder, ZGEOM* threat, int index, bool take);

  // The common search behind the queries (search frame: row 0 the search direction, row 1 up,
  // row 2 lateral). threat may be null.
  struct Search {
    ZGEOM* requester = nullptr;
    ZGEOM* threat = nullptr;
    ZMat3 frame = {};
    ZVec3 origin = {0.0f, 0.0f, 0.0f};
    float alongMin = 0.0f;
    float alongMax = 0.0f;
    float lateral = 0.0f;
    ZVec3 preferred = {0.0f, 0.0f, 0.0f};
    bool strict = false;
  };
  int FindCover(const Search& search);

  // The spots, sorted by x.
  const std::vector<CoverSpot>& GetSpots() const { return m_spots; }
  CoverSpot* GetSpot(int index);
  int GetSpotCount() const { return int(m_spots.size()); }
  // What the last search found, for the script interface.
  float GetLastAlong() const { return m_lastAlong; }
  float GetLastDirectionLength() const { return m_lastDirectionLength; }

  // Adds a spot made from the point (generation's last step); false when none was added.
  bool AddSpot(const ZVec3& position, const ZVec3& side, const ZVec3& direction, bool check,
               CoverSpot::Kind kind, u32 parentRef);
  // The spots of a cover box of the kind; the box is deleted.
  void AddBoxSpots(ZGEOM* box, CoverSpot::Kind kind);

  // The spot count and spots of a saved state into the array; false for a count above MaxSpots, a
  // stream too short for it, or spots not finite and sorted by x. The array is left empty then.
  static bool ReadSpots(ZLoadGame* reader, std::vector<CoverSpot>* spots);
  static void WriteSpots(ZSaveGame* writer, const std::vector<CoverSpot>& spots);

  // The candidate points' distances from an edge's start: the even pattern, or (corner) two runs
  // from the ends. The corner pattern's last point from the end depends on whether the last point
  // from the start became a spot, so the caller passes a test that makes the spot.
  template <class MakeSpot>
  static void ForEachEdgePoint(float length, bool corner, MakeSpot makeSpot);

 private:
  struct Messages {
    u16 renewCover = 0;
    u16 coverHere = 0;
    u16 coverNoGood = 0;
    u16 takeCover = 0;
  };

  void RegisterInGameData();
  // Generation steps.
  // The markers below the scene root, at most MaxSpots of them (the rest warned about), by GeomRef.
  std::vector<u32> CollectMarkers();
  void MakeSpots(ZGEOM* marker);
  void AddEdgeSpots(const ZVec3& from, const ZVec3& to, float probeLength, CoverSpot::Kind kind,
                    u32 parentRef);
  void AddArrowSpot(ZGEOM* arrow, CoverSpot::Kind kind);
  void AddSplineSpots(ZGEOM* spline);
  // Whether the standing point in front of the spot is walkable, moved onto walkable ground when
  // near it.
  bool StandingPointIsWalkable(ZPathfinder3* pathfinder, const ZVec3& position, const ZVec3& direction,
                               CoverSpot::Kind kind);
  // The spot closer than the duplicate distance to the point; -1 when none.
  int FindDuplicate(const ZVec3& position) const;
  // The first spot with x at or above the value.
  int LowerBound(float x) const;

  // Search rules.
  bool IsCandidate(const Search& search, const CoverSpot& spot, float playerDistanceSq, ZGEOM* player,
                   ZPathfinder3* pathfinder) const;
  bool HasOpposingHeldSpot(const CoverSpot& spot) const;
  static bool ParentIsActive(const CoverSpot& spot);

  // The per-frame steps.
  void UpdateDebugDisplay();
  void DrawSpot(CoverSpot& spot, float mode);
  void RemoveSpotDrawing(CoverSpot& spot);
  void WatchSpot(int index);

  void RenewByMessage(u32 holderRef, s32 index);

  std::vector<CoverSpot> m_spots;
  Messages m_msg;
  CConsoleCommandFloat* m_showCoversCommand = nullptr;
  int m_watchCursor = 0;
  // Spots that did not fit into the array during this generation.
  int m_overflow = 0;
  float m_lastAlong = 0.0f;
  float m_lastDirectionLength = 0.0f;
};

// The team of a requester that is one of the game's actors; -1 when it has none.
s32 CoverRequesterTeam(ZLWActor* actor);

// The routine class the level data names.
class ZGEOM_LWCoverList : public LWCoverList {};

template <class MakeSpot>
void LWCoverList::ForEachEdgePoint(float length, bool corner, MakeSpot makeSpot) {
  int n = int(length / Spacing);
  if (n <= 0) {
    n = 1;
    corner = false;
  }
  if (!corner) {
    const float first = (length - Spacing * float(n) + Spacing) * 0.5f;
    for (int k = 0; k < n; ++k) makeSpot(first + Spacing * float(k));
    return;
  }
  const int c = (n + 1) / 2;
  bool lastFromStartMade = false;
  for (int i = 0; i < c; ++i) lastFromStartMade = makeSpot(Spacing * (float(i) + 0.5f));
  for (int i = 0; i < c; ++i) {
    // The middle of a short edge is not used twice.
    if (i == c - 1 && 2.0f * Spacing * float(c) > length && lastFromStartMade) break;
    makeSpot(length - Spacing * 0.5f - Spacing * float(i));
  }
}
