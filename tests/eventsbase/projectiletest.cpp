#include "tests/eventsbase/projectiletest.h"

#include <algorithm>
#include <array>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zcoliline.h"
#include "tests/geomsbase/primtestsupport.h"

ZGEOM_CLASSINFO(ShotTarget, "ZSTDOBJ", 0x207F71, 0);
ZGEOM_CLASSINFO(BoxRoom, "ZROOM", 0x107F72, 0);

void* ShotTarget::OnMessage(u32 message, uword data) {
  heard.push_back(u16(message));
  heardData.push_back(data);
  if (const ZProjectileHitRecord* hit = ZMsgRecord<ZProjectileHitRecord>::From(data)) {
    hits.push_back(*hit);
    hits.back().query = nullptr;
    if (onHit) onHit(this);
  }
  if (const ZImpactRecord* impact = ZMsgRecord<ZImpactRecord>::From(data)) impacts.push_back(*impact);
  return ZSTDOBJ::OnMessage(message, data);
}

int ShotTarget::Count(const char* message) const {
  return int(std::count(heard.begin(), heard.end(), EngineMessageId(message)));
}

std::vector<uword> ShotTarget::DataOf(const char* message) const {
  std::vector<uword> data;
  for (size_t i = 0; i < heard.size(); ++i)
    if (heard[i] == EngineMessageId(message)) data.push_back(heardData[i]);
  return data;
}

bool BoxRoom::CollideQueryWithRenderer(ZColiLine* query, uword, uword classMask, uword, uword, uword) {
  ++queries;
  bool hit = false;
  for (const Box& box : boxes) {
    ZBaseGeom* node = box.geom->GetNode();
    if (!node || node->IsSwitchedOff() || !(node->GetFlags() & classMask)) continue;
    // The slabs: the line enters the box at the largest entry of its three axes.
    float enter = 0.0f, leave = query->hitFraction;
    int axis = -1;
    bool misses = false;
    for (int a = 0; a < 3 && !misses; ++a) {
      float start = query->start[a], delta = query->delta[a];
      if (delta == 0.0f) {
        misses = start < box.low[a] || start > box.high[a];
        continue;
      }
      float t0 = (box.low[a] - start) / delta, t1 = (box.high[a] - start) / delta;
      if (t0 > t1) std::swap(t0, t1);
      if (t0 > enter) enter = t0, axis = a;
      leave = std::min(leave, t1);
      misses = enter > leave;
    }
    if (misses || enter >= query->hitFraction) continue;
    query->hitFraction = enter;
    query->hitPoint = query->start + query->delta * enter;
    query->hitObject = box.geom;
    // A small triangle in the face entered (the box's geom stands at the origin, unturned).
    ZVec3 u{}, v{};
    u[(axis + 1) % 3] = 1.0f;
    v[(axis + 2) % 3] = 1.0f;
    if (axis < 0) u = {1.0f, 0.0f, 0.0f}, v = {0.0f, 1.0f, 0.0f};
    query->hitTriangle[0] = query->hitPoint;
    query->hitTriangle[1] = query->hitPoint + u;
    query->hitTriangle[2] = query->hitPoint + v;
    hit = true;
  }
  return hit;
}

ProjectileTest::ProjectileTest(u32 nodes, u32 objectBytes) : GeomTest(nodes, objectBytes) {
  room = static_cast<BoxRoom*>(Add("Yard", "BoxRoom"));
  database->SetRootGroup(room);
  bullet = static_cast<ShotTarget*>(Add("Bullet", "ShotTarget", room));
  ZSysInterface::SceneClock clock = system->GetSceneClock();
  clock.engineTime = clock.previousEngineTime = 1024;
  system->SetSceneClock(clock);
}

ShotTarget* ProjectileTest::AddTarget(const char* name, const ZVec3& low, const ZVec3& high, u32 classes) {
  auto* target = static_cast<ShotTarget*>(Add(name, "ShotTarget", room));
  target->GetNode()->ModifyFlags(classes, 0);
  room->boxes.push_back({target, low, high});
  return target;
}

ZGEOM_Projectile* ProjectileTest::MakeProjectile(ZGEOM* geom, const Setup& properties) {
  auto* projectile = static_cast<ZGEOM_Projectile*>(geom->CreateEvent("Projectile", 0));
  ::Properties block;
  block.WriteGeomRef(0);
  block.WriteFloat(properties.timer);
  block.WriteBool(properties.deactivate);
  block.WriteSndRef(0);
  block.WriteBool(properties.canPenetrate);
  block.WriteGroup();
  DBLK data = block.Read();
  DBREAD reader(data);
  projectile->ReadProperties(&reader);
  projectile->CallTimed(EVENT_INIT, 0, 0);  // messages reach it once it is initialised
  return projectile;
}

void ProjectileTest::Frame(s32 ticks, ZGEOM_Projectile* projectile) {
  system->CountFrame();
  ZSysInterface::SceneClock clock = system->GetSceneClock();
  clock.previousEngineTime = clock.engineTime;
  clock.engineTime += ticks;
  system->SetSceneClock(clock);
  if (projectile) projectile->OnFrameUpdate();
}

void ProjectileTest::Fire(ZGEOM* geom, const ZShotRecord& shot) {
  ZShotRecord copy = shot;
  ZMsgRecord<ZShotRecord> sent(&copy);
  geom->ReceiveMessage(Msg("Activate"), sent.Data(), nullptr);
}
