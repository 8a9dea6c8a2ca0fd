// Shots in a scene of boxes: the root is a room whose line queries meet the boxes of its target
// list (BoxRoom). Targets note the messages they receive.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/eventsbase/zgeomprojectile.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zstdobj.h"
#include "tests/geomsbase/geomtestsupport.h"

// A geom that notes every message it receives, and the records of the shot messages.
class ShotTarget : public ZSTDOBJ {
 public:
  ShotTarget(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  void* OnMessage(u32 message, uword data) override;

  std::vector<u16> heard;
  std::vector<uword> heardData;            // the data of each message heard
  std::vector<ZProjectileHitRecord> hits;  // the query pointer is not kept
  std::vector<ZImpactRecord> impacts;
  std::vector<ZVec3> impactPlaces;  // where the geom stood as it heard each impact
  // Run on "ProjectileHit" (empty: nothing).
  std::function<void(ShotTarget* self)> onHit;
  int Count(const char* message) const;
  // The data of every message of the name, in order.
  std::vector<uword> DataOf(const char* message) const;
};

class ProjectileTest : public GeomTest {
 protected:
  // Larger scenes than the default ask for more nodes and object memory.
  explicit ProjectileTest(u32 nodes = NodeCount, u32 objectBytes = ObjectBytes);

  // A target below the root whose box spans low to high, with the tree classes given.
  ShotTarget* AddTarget(const char* name, const ZVec3& low, const ZVec3& high, u32 classes);
  // The projectile routine on the geom, from these properties.
  struct Setup {
    float timer = 0.0f;
    bool deactivate = true;
    bool canPenetrate = true;
  };
  ZGEOM_Projectile* MakeProjectile(ZGEOM* geom, const Setup& properties);
  // A new frame of the ticks; the projectile's update runs when given.
  void Frame(s32 ticks, ZGEOM_Projectile* projectile = nullptr);
  // Sends the projectile's geom "Activate" with the shot.
  void Fire(ZGEOM* geom, const ZShotRecord& shot);
  u16 Msg(const char* name) { return EngineMessageId(name); }

  BoxRoom* room;
  ShotTarget* bullet;
};
