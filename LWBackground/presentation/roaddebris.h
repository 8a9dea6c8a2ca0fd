// Loose debris drifting through a stretch of level: copies of one template geom appear at random
// points of the source boxes (the entries of the owner list), fly at a randomised constant velocity
// and vanish five seconds after they were last seen or once they leave their box by more than 200
// units. New pieces appear near the player's camera, and beyond 5000 units only inside the 90-degree
// wedge the camera looks along, so the effect is seen where the player is and costs nothing
// elsewhere. At most five pieces per routine; their geoms are made once and reused.
//
// Invariant: a flying record (free = 0) has an active geom; a free record's geom, if any, is
// deactivated. Geoms and the player are GeomRefs resolved at each use: a record whose geom is gone
// reads as free. In multiplayer there is no one player: distances are measured from "MainCamera"
// and every spawn in range is taken without a view test.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZLIST;

struct RoadDebrisRecord {
  ZTime spawn = 0;   // engine clock when the piece appeared or was last seen
  u32 geom = 0;      // the piece's GeomRef (0 until first used; kept when freed)
  s32 source = 0;    // index of its source box in the owner list
  ZVec3 velocity{};  // world units per second
  u8 free = 1;
};

class RoadDebris : public ZRoutineBase {
 public:
  static constexpr int MaxRecords = 5;
  static constexpr ZTime Lifetime = 5120;  // 5 s unseen
  static constexpr float BoxMargin = 200.0f;
  static constexpr float NearDistanceSq = 25000000.0f;  // 5000 units: spawn wherever
  static constexpr float FarDistanceSq = 56250000.0f;   // 7500 units: spawn only in view
  static constexpr float SpawnsPerSecond = 0.3f;

  // The view the spawns and sightings are measured from: the camera's position and the two
  // horizontal wedge normals (no wedge: everything counts as seen).
  struct View {
    ZVec3 camera{};
    ZVec3 a{};
    ZVec3 b{};
    bool wedge = false;
    bool Sees(const ZVec3& point) const;
  };

  // Template GeomRef (int32), record count (int32, 0-5), base velocity and spread (3 floats each).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Notes whether the scene is a multiplayer one.
  void OnStart() override;
  void OnFrameUpdate() override;
  // Per record: spawn time, geom (GeomRef), source (s32), velocity (3 floats), free (byte).
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // The index of a free record after moving the flying pieces (the highest free one), or -1.
  int UpdateFlying(const View& view);
  // A uniform point of the source geom's box.
  static ZVec3 RandomPointInSource(ZGEOM* source);
  // Puts record k in flight at p from the source box.
  void Spawn(const ZVec3& p, int k, s32 source);
  // The view of this frame; false when there is nothing to measure from.
  bool CurrentView(View* view) const;
  // The wedge of a camera facing along forward: forward turned by -45 and +45 degrees about the
  // vertical, levelled.
  static View ViewFrom(const ZVec3& camera, const ZVec3& forward);
  // A loaded record is sound when its geom resolves, its source indexes the list and its velocity is
  // finite; any other is made free.
  static bool LoadedRecordUsable(const RoadDebrisRecord& record, int sourceCount);

  int GetRecordCount() const { return m_recordCount; }
  const RoadDebrisRecord& GetRecord(int k) const { return m_records[k]; }
  int FlyingCount() const;

 private:
  ZLIST* OwnerList() const;
  ZGEOM* SourceGeom(int index) const;
  void TrySpawn(const View& view, int k);
  void FreeRecord(RoadDebrisRecord& record);

  u32 m_template = 0;
  s32 m_recordCount = 0;
  ZVec3 m_baseVelocity{};
  ZVec3 m_velocitySpread{};
  RoadDebrisRecord m_records[MaxRecords];
  s32 m_checkIndex = 0;
  s32 m_sourceCount = 0;
  s32 m_sourceIndex = 0;
  bool m_multiplayer = false;
};
