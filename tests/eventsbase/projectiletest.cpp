/*
 * Stages shots in a room of boxes and notes what they cause. A ShotTarget stores each message with
 * its data and copies the hit and impact records out of it. The fixture gives targets their boxes,
 * builds the projectile routine from a hand-written property block, and moves the clock on before
 * each update.
 */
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

void* ShotTarget::OnMessage(u32 message, uword data) {
  // Message and data are pushed together, so one index serves both lists; DataOf relies on this.
  heard.push_back(u16(message));
  heardData.push_back(data);
  if (const ZProjectileHitRecord* hit = ZMsgRecord<ZProjectileHitRecord>::From(data)) {
    hits.push_back(*hit);
    hits.back().query = nullptr;
    // Runs after the hit is stored, so the callback already finds it in hits.
    if (onHit) onHit(this);
  }
  if (const ZImpactRecord* impact = ZMsgRecord<ZImpactRecord>::From(data)) {
    impacts.push_back(*impact);
    // Taken now because the geom may have moved by the time the test looks.
    impactPlaces.push_back(GetNode()->GetPos());
  }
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
  // The order of these writes is the order in which ReadProperties takes the values.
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
  // The old time is kept before the ticks are added, so the two times differ by exactly this
  // frame's ticks.
  clock.previousEngineTime = clock.engineTime;
  clock.engineTime += ticks;
  system->SetSceneClock(clock);
  if (projectile) projectile->OnFrameUpdate();
}

void ProjectileTest::Fire(ZGEOM* geom, const ZShotRecord& shot) {
  // The message needs a record it may write to, and the copy keeps the caller's shot unchanged.
  ZShotRecord copy = shot;
  ZMsgRecord<ZShotRecord> sent(&copy);
  geom->ReceiveMessage(Msg("Activate"), sent.Data(), nullptr);
}
