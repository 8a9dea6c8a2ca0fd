/*
 * Runs a thrown bottle from throw message to burnt-out fire. Throw and Burst set the state and
 * switch frame updates on, OnFrameUpdate passes the frame to FlyFrame or BurnFrame by that state,
 * and GoOut switches the updates off. During the fire the impact time is the clock: burn time
 * left, flame rate, sound fade and the end are computed from it. Light, bottle and ground are kept
 * as GeomRefs and resolved at use. The fire controller is given the addresses of slots inside
 * m_blobs, so they have to be taken out before the routine goes.
 */
#include "LWBackground/cexplodemolotov.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/firesound.h"
#include "LWBackground/levelobjectaids.h"
#include "LWBackground/particlesink.h"
#include "LWBackground/zlwhero.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGROUP_ExplodeMolotov = CExplodeMolotov;
ZROUT_CLASSINFO(ZGROUP_ExplodeMolotov, "ExplodeMolotov", "ZGROUP", 0, 0x827);

namespace {

constexpr ZVec3 Zero = {0.0f, 0.0f, 0.0f};
constexpr ZVec3 Up = {0.0f, 1.0f, 0.0f};
constexpr ZVec3 Gravity = {0.0f, -982.0f, 0.0f};
constexpr float Drag = 0.5f;
// The fire starts this far off the surface hit.
constexpr float OriginLift = 5.0f;
// The bounce keeps an eighth of the speed into the surface, reversed.
constexpr float ReboundFactor = 1.125f;
// Each blob loses up to this share of the rebound speed in a random direction.
constexpr float LaunchSpread = 0.5f;
// Scales a unit direction, so a trail particle sits exactly this far from the bottle's path. The
// flight flames below scatter in a cube instead, up to 20 units off along each axis.
constexpr float TrailSpread = 10.0f;
constexpr float FlightFlameSpread = 20.0f;
constexpr float LandedFlameRadius = 100.0f;
constexpr float LandedFlameLift = 10.0f;
// The light stands back from the fire, against the impact's direction.
constexpr float LightStandBack = 200.0f;
// The last second of burning slows the flames down to this factor of the interval.
constexpr float LastSecondSlowdown = 9.0f / 5.0f;
// Paired by index with SoundNames, m_soundNames and m_sounds.
constexpr float SoundVolumes[2] = {100.0f, 90.0f};
constexpr const char* SoundNames[2] = {"*Explode_Molotov*", "*Molotov_Stand"};
// Segments of the blobs meet every class of geom.
constexpr int BlobCollisionKind = 0;
constexpr u32 BlobClassMask = ~0u;

// A random direction of unit length; straight up should the draws give no direction.
ZVec3 RandomDirection() {
  // Taking a half off the draws centres them on zero, so negative directions come up too.
  ZVec3 direction = {EngineRandomUnit() - 0.5f, EngineRandomUnit() - 0.5f, EngineRandomUnit() - 0.5f};
  return direction.NormalizeUnlessZero() > 0.0f ? direction : Up;
}

// MoveBlob starts its collision segment at this time, so the segments of successive frames join
// up.
float PreviousSeconds() {
  return SysInterface ? ZTimeToSeconds(SysInterface->GetPreviousEngineTime()) : 0.0f;
}

// A saved accumulator lies within an interval of 0; one far off would owe flames without end.
bool Plausible(float accumulator) { return std::isfinite(accumulator) && std::fabs(accumulator) <= 1.0f; }

// Anything but a hero counts as not dead, null included. MoveBlob asks this to let blobs pass a
// dead hero instead of sticking to him.
bool IsDeadHero(ZGEOM* geom) {
  auto* hero = geom && geom->IsKindOf(ZLWHERO::TypeId) ? dynamic_cast<ZLWHERO*>(geom) : nullptr;
  return hero && hero->IsDead();
}

// The normal of the hit triangle in world space; up for a degenerate one.
ZVec3 HitNormal(const ZCollisionBoxHit& hit, ZGEOM* geom) {
  // The cross product of two edges stands at right angles to the triangle. With a geom it is
  // turned from local to world space first, and normalised last so that its length does not
  // matter.
  ZVec3 normal = Vec3Cross(hit.b - hit.a, hit.c - hit.a);
  if (geom) normal = geom->LocalToWorldDir(normal);
  return normal.NormalizeUnlessZero() > 0.0f ? normal : Up;
}

}  // namespace

// The slots are members, so their addresses must leave the controller before the memory goes.
CExplodeMolotov::~CExplodeMolotov() {
  RemoveSlots();
  StopSounds();
}

ZGEOM* CExplodeMolotov::Light() const { return ZGEOM::GeomOf(m_light); }
ZGEOM* CExplodeMolotov::Bottle() const { return ZGEOM::GeomOf(m_bottle); }

void CExplodeMolotov::RegisterMessages() { m_msgImpact = LevelObjects::Message("EXPLODE_Explode_Impact"); }

// The reads follow the order of the data. The optional entry has to be consumed before GetWord,
// which would otherwise meet it in place of the throw message.
void CExplodeMolotov::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_kept = u32(reader->GetInt());
  m_particles = u32(reader->GetInt());
  if (NextEntryIs(reader, DBLK_LONG) || NextEntryIs(reader, DBLK_FLOAT) || NextEntryIs(reader, DBLK_GEOMREF))
    reader->GetInt();
  m_throwMessage = reader->GetWord();
  RegisterMessages();
}

// A name stays 0 without a sound module, and StartSounds skips such a name.
void CExplodeMolotov::FindSounds() {
  ZSoundDllBase* module = EngineSoundModule();
  for (int i = 0; i < 2; i++) m_soundNames[i] = module ? module->FindSound(SoundNames[i]) : 0;
}

void CExplodeMolotov::OnInit() {
  RegisterMessages();
  FindSounds();
  auto* group = GetOwnerAs<ZGROUP>();
  ZGEOM* light = group ? group->FindChild("Omni01") : nullptr;
  ZGEOM* bottle = group ? group->FindChild("Molotov") : nullptr;
  if (!light)
    SysCom->SetSource(ZSRC)->Printf("WARNING: CExplodeMolotov::Init() Lightsource Omni01 not found");
  if (!bottle) SysCom->SetSource(ZSRC)->Printf("WARNING: CExplodeMolotov::Init() Geom Molotov not found");
  m_light = ZGEOM::RefOf(light);
  m_bottle = ZGEOM::RefOf(bottle);
  // The light leaves the thrown group for the root group, as FlyFrame and PlaceLight give it
  // positions in world space.
  if (light && light->GetNode()) {
    ZEngineDataBase* database = EngineDataBase();
    if (ZROOM* root = database ? database->GetRootGroup() : nullptr) root->AddChild(light->GetNode());
    light->GetNode()->SetDynamic(true);
    light->GetNode()->ModifyFlags(ZBaseGeom::RoomAssign, 0);
    light->Deactivate();
  }
  if (bottle) bottle->Deactivate();
}

// Slots and sounds ---------------------------------------------------------------------------------

void CExplodeMolotov::AddSlots() {
  FireController* controller = FireController::Level();
  if (!controller) return;
  m_controller = controller;
  for (Blob& blob : m_blobs)
    if (!controller->HasFire(&blob.slot)) controller->AddFire(&blob.slot);
}

void CExplodeMolotov::RemoveSlots() {
  // A controller that went first has left the game data: its address is not touched.
  if (m_controller && m_controller == FireController::Level())
    for (Blob& blob : m_blobs) m_controller->RemoveFire(&blob.slot);
  m_controller = nullptr;
}

// Needs both the sound module and an attached geom to carry the sounds; without either the fire
// burns silently.
void CExplodeMolotov::StartSounds() {
  ZGEOM* geom = GetAttachedGeom();
  if (!EngineSoundModule() || !geom) return;
  for (int i = 0; i < 2; i++) {
    if (!m_soundNames[i]) continue;
    m_sounds[i] = geom->AddSound3D(nullptr, Zero, m_soundNames[i], SOUNDKIND_BANKEVENT, 0, 0);
    if (ZSoundObject* sound = FireSound::Of(m_sounds[i])) {
      sound->volume = SoundVolumes[i];
      sound->flags &= ~u32(SOUNDFLAG_OCCLUDABLE);
    }
  }
}

// Zeroing the entry keeps a stopped sound from being faded or stopped again through its old
// reference.
void CExplodeMolotov::StopSounds() {
  for (u32& sound : m_sounds) {
    FireSound::Stop(sound);
    sound = 0;
  }
}

// Messages -----------------------------------------------------------------------------------------

int CExplodeMolotov::OnMessage(u16 message, uword data) {
  if (IsMessage(message, m_throwMessage)) {
    Throw(data);
  } else if (IsMessage(message, m_msgImpact)) {
    // Data that yields no impact record is ignored, and the state stays as it was.
    if (const ZImpactRecord* impact = ZMsgRecord<ZImpactRecord>::From(data)) Impact(*impact);
  }
  return 0;
}

// Restarts from any state. The old slots leave the controller before the blobs are reset, so it
// does not see emptied slots as fires.
void CExplodeMolotov::Throw(uword data) {
  ZGEOM* geom = GetAttachedGeom();
  if (!geom) return;
  StopSounds();
  RemoveSlots();
  for (Blob& blob : m_blobs) blob = Blob{};
  m_state = Flying;
  UpdateTimer(EVENT_FRAME);
  // The trail's first stretch begins where the bottle is now; an older position would draw flames
  // across the level.
  m_trailLast = WorldPositionOf(geom);
  m_trailAccumulator = 0.0f;
  if (ZGEOM* bottle = Bottle()) bottle->Activate();
  // The light gets the same throw message and data, with this geom as sender.
  if (ZGEOM* light = Light()) light->ReceiveMessage(m_throwMessage, data, geom);
}

// The bottle disappears on either outcome. A hit geom that no longer resolves, or has no node,
// counts as not flammable.
void CExplodeMolotov::Impact(const ZImpactRecord& impact) {
  if (ZGEOM* bottle = Bottle()) bottle->Deactivate();
  ZGEOM* hit = ZGEOM::GeomOf(impact.hitGeom);
  ZBaseGeom* node = hit ? hit->GetNode() : nullptr;
  if (!node || !node->Has(FlammableNode)) {
    GoOut();
    return;
  }
  Burst(impact);
}

// The impact normal has to be of unit length for the lift and the rebound to come out right.
void CExplodeMolotov::Burst(const ZImpactRecord& impact) {
  const ZTime now = EngineNow();
  m_thrower = impact.shooter;
  m_impactTime = ZTimeToSeconds(now);
  m_impactPosition = impact.position;
  m_impactNormal = impact.normal;
  m_impactVelocity = impact.velocity;
  const ZVec3 origin = impact.position + impact.normal * OriginLift;
  // For a velocity of (300, -800, 0) on level ground the dot product is -800, so 900 is added
  // upwards and the rebound is (300, 100, 0). The speed along the surface is kept.
  ZVec3 base = impact.velocity - impact.normal * (ReboundFactor * Vec3Dot(impact.velocity, impact.normal));
  // NormalizeUnlessZero returns the old length, here about 316, which is then capped at 800. With
  // no rebound the speed is 0, the spread is 0 too, and the blobs simply fall.
  const float speed = std::min(base.NormalizeUnlessZero(), MaxBlobSpeed);
  base = base * speed;
  for (Blob& blob : m_blobs) {
    blob = Blob{};
    const ZVec3 away = RandomDirection();
    const ZVec3 launch = base - away * (EngineRandomUnit() * LaunchSpread * speed);
    blob.motion.Start(origin, launch, Gravity, Drag, m_impactTime);
    blob.moving = true;
    blob.slot.centre = origin;
    blob.slot.halfSize = BlobHalfSize;
    blob.slot.orientation.SetIdentity();
    blob.slot.owner = m_thrower;
    blob.slot.fBurnTime = BurnTime;
  }
  m_flameAccumulator = 0.0f;
  m_cursor = 0;
  m_state = Burning;
  UpdateTimer(EVENT_FRAME);
  // Comes after the loop, so the controller receives slots with position, owner and burn time
  // filled in.
  AddSlots();
  StartSounds();
}

// Leaves slots and sounds alone; BurnOut clears those before it calls this.
void CExplodeMolotov::GoOut() {
  ClearTimerFlags(EVENT_FRAME, false);
  m_state = Out;
  if (ZGEOM* geom = GetAttachedGeom()) geom->Deactivate();
  if (ZGEOM* light = Light()) light->Deactivate();
}

// The burn times become exactly 0, where the last frame may have left them slightly negative.
void CExplodeMolotov::BurnOut() {
  RemoveSlots();
  for (Blob& blob : m_blobs) blob.slot.fBurnTime = 0.0f;
  StopSounds();
  GoOut();
}

// The frame ----------------------------------------------------------------------------------------

void CExplodeMolotov::OnFrameUpdate() {
  const float delta = FireController::FrameTime();
  if (m_state == Flying) FlyFrame(delta);
  if (m_state == Burning) BurnFrame(delta);
}

// The accumulator is the time until the next particle; below 0 it tells how long ago one was due.
// From 0.004 s, a frame of 0.016 s brings it to -0.012, so particles are born 0.012 s and 0.002 s
// ago and 0.008 s carries over.
void CExplodeMolotov::FlyFrame(float delta) {
  ZGEOM* geom = GetAttachedGeom();
  if (!geom) return;
  ZMat3 mat;
  ZVec3 position{};
  geom->GetWorldMatPos(&mat, &position);
  if (ZGEOM* light = Light()) light->SetPos(position);
  const ParticleSink sink = ParticleSink::Of(m_particles);
  const ZTime now = EngineNow();
  m_trailAccumulator -= delta;
  for (; m_trailAccumulator < 0.0f; m_trailAccumulator += TrailInterval) {
    // Without particles the loop still pays off the accumulator, so no debt builds up.
    if (!sink) continue;
    // The particle left where the bottle was that long ago along this frame's way.
    const float along = delta > 0.0f ? std::clamp(1.0f + m_trailAccumulator / delta, 0.0f, 1.0f) : 1.0f;
    // A particle due 0.012 s ago in a 0.016 s frame lies a quarter of the way from the last
    // position to this one.
    const ZVec3 at =
        m_trailLast + (position - m_trailLast) * along + mat.LocalToParent(RandomDirection() * TrailSpread);
    sink.Emit(at, Zero, ZTimeAddSeconds(now, m_trailAccumulator));
  }
  m_trailLast = position;
}

// The blobs move first, because the light and the flames are placed from their new positions.
void CExplodeMolotov::BurnFrame(float delta) {
  const float now = EngineSeconds();
  const float previous = PreviousSeconds();
  const float elapsed = now - m_impactTime;
  bool lightMoves = true;
  // MoveBlob stands left of the && so that it runs for each blob, even after one has returned
  // false. One blob meeting a dead hero is enough to hold the light still for this frame.
  for (Blob& blob : m_blobs) lightMoves = MoveBlob(&blob, previous, now) && lightMoves;
  if (lightMoves) PlaceLight();
  for (Blob& blob : m_blobs) blob.slot.fBurnTime = BurnTime - elapsed;
  EmitFlames(delta, BurnTime - elapsed);
  // The factor is applied once per frame and is not scaled by the frame time.
  if (elapsed >= FadeStart)
    for (u32 sound : m_sounds) FireSound::Fade(sound, FadeFactor);
  if (elapsed >= BurnTime) BurnOut();
}

// Tests the whole way since the previous frame, so a fast blob cannot skip over a thin surface. A
// landed blob skips the test and rests where its motion holds it.
bool CExplodeMolotov::MoveBlob(Blob* blob, float previous, float now) {
  ZVec3 position{};
  blob->motion.GetPosition(&position, now);
  if (blob->moving) {
    ZVec3 start{};
    blob->motion.GetPosition(&start, previous);
    ZCollisionBase* collision = GetRendererCollisionObject();
    ZCollisionBoxHit hit;
    if (collision && collision->CollideSegment(&hit, BlobCollisionKind, start, position - start,
                                               BlobClassMask, 0, true, true)) {
      // Returns before the slot is updated, so the fire box stays where it was last frame. The
      // motion is untouched, and the next segment starts further along the same arc.
      if (IsDeadHero(hit.node ? hit.node->GetOwner() : nullptr)) return false;
      Land(blob, hit);
      position = hit.point;
    }
  }
  blob->slot.centre = position;
  blob->slot.halfSize = BlobHalfSize;
  blob->slot.orientation.SetIdentity();
  return true;
}

// Only a geom with a dynamic node is remembered as ground; on static ones ground stays 0 and
// EmitFlame has nothing to follow. A character is told which molotov set it alight.
void CExplodeMolotov::Land(Blob* blob, const ZCollisionBoxHit& hit) {
  ZGEOM* geom = hit.node ? hit.node->GetOwner() : nullptr;
  blob->ground = 0;
  if (geom && hit.node->Has(ZBaseGeom::Dynamic | ZBaseGeom::InDynamicGroup)) {
    blob->ground = ZGEOM::RefOf(geom);
    blob->groundOrigin = WorldPositionOf(geom);
    if (auto* character = dynamic_cast<ZCTRLIKLNKOBJ*>(geom))
      character->SetBurningMolotov(ZGEOM::RefOf(GetAttachedGeom()));
  }
  // A motion without velocity, gravity or drag stays at the hit point, so later GetPosition calls
  // need no special case for landed blobs.
  blob->motion.Start(hit.point, Zero, Zero, 0.0f, EngineSeconds());
  blob->moving = false;
  blob->normal = HitNormal(hit, geom);
}

// Uses the middle of the box around the blob centres, not their average: four blobs at x = 0 and
// one at 100 give 50. For a bottle falling straight down the light then stands 200 units above
// that.
void CExplodeMolotov::PlaceLight() {
  ZGEOM* light = Light();
  if (!light) return;
  ZVec3 low = m_blobs[0].slot.centre, high = low;
  for (const Blob& blob : m_blobs)
    for (int axis = 0; axis < 3; axis++) {
      low[axis] = std::min(low[axis], blob.slot.centre[axis]);
      high[axis] = std::max(high[axis], blob.slot.centre[axis]);
    }
  ZVec3 back = m_impactVelocity;
  if (back.NormalizeUnlessZero() == 0.0f) back = Zero;
  light->SetPos((low + high) * 0.5f - back * LightStandBack);
}

// Flames ---------------------------------------------------------------------------------------------

void CExplodeMolotov::EmitFlames(float delta, float remaining) {
  // With half a second left the interval is 1.9 times the normal one, and 2.8 times at the very
  // end, so the fire thins out.
  const float interval =
      remaining >= 1.0f ? FlameInterval : FlameInterval * (1.0f + LastSecondSlowdown * (1.0f - remaining));
  const ParticleSink sink = ParticleSink::Of(m_particles);
  m_flameAccumulator -= delta;
  // The running time is negative and becomes the flame's birth time relative to now. The cursor
  // outlives the frame, so the next frame goes on with the next blob.
  for (float running = m_flameAccumulator; running < 0.0f; running += interval / BlobCount) {
    Blob* blob = &m_blobs[m_cursor];
    m_cursor = (m_cursor + 1) % BlobCount;
    EmitFlame(sink, blob, delta, running);
  }
  while (m_flameAccumulator < 0.0f) m_flameAccumulator += interval;
}

void CExplodeMolotov::EmitFlame(const ParticleSink& sink, Blob* blob, float delta, float bornAgo) {
  const ZTime born = ZTimeAddSeconds(EngineNow(), bornAgo);
  ZVec3 velocity = {0.0f, FlameRise, 0.0f};
  ZVec3 position{};
  if (blob->moving) {
    // Takes the position at the birth time, which spreads the flames of one frame along the arc.
    blob->motion.GetPosition(&position, ZTimeToSeconds(born));
    position +=
        ZVec3{EngineRandomUnit(), EngineRandomUnit(), EngineRandomUnit()} * (2.0f * FlightFlameSpread) -
        ZVec3{FlightFlameSpread, FlightFlameSpread, FlightFlameSpread};
    sink.Emit(position, velocity, born);
    return;
  }
  blob->motion.GetPosition(&position, ZTimeToSeconds(born));
  if (ZGEOM* ground = ZGEOM::GeomOf(blob->ground)) {
    // Follow the geom the blob sticks to.
    const ZVec3 origin = WorldPositionOf(ground);
    // Only the shift of the geom's origin is followed, not its rotation. The motion restarts at
    // the shifted place, and MoveBlob brings the fire slot there on the next frame.
    const ZVec3 moved = origin - blob->groundOrigin;
    position += moved;
    blob->motion.Start(position, Zero, Zero, 0.0f, EngineSeconds());
    // Turns the shift into a speed so the flame drifts along: 6 units in 0.02 s add 300 units per
    // second. The test avoids a division by zero.
    if (delta > 0.0f) velocity += moved * (1.0f / delta);
    blob->groundOrigin = origin;
  }
  ZVec3 spread = RandomDirection();
  // Removing the part along the normal leaves a direction within the surface. If nothing remains,
  // the flame starts at the blob's own place.
  spread -= blob->normal * Vec3Dot(spread, blob->normal);
  if (spread.NormalizeUnlessZero() > 0.0f)
    position += spread * (LandedFlameRadius * std::sqrt(EngineRandomUnit()));
  sink.Emit(position + blob->normal * LandedFlameLift, velocity, born);
}

// Saved state ----------------------------------------------------------------------------------------

bool CExplodeMolotov::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(s32(m_state));
  writer->Write(m_thrower);
  writer->Write(m_impactTime);
  writer->Write(m_trailAccumulator);
  writer->Write(m_trailLast);
  writer->Write(m_flameAccumulator);
  writer->Write(m_cursor);
  writer->Write(m_impactPosition);
  writer->Write(m_impactNormal);
  writer->Write(m_impactVelocity);
  writer->Write(m_light);
  writer->Write(m_bottle);
  for (const Blob& blob : m_blobs) {
    blob.motion.Save(writer);
    writer->Write(s32(blob.moving));
    writer->Write(blob.slot.centre);
    writer->Write(blob.slot.halfSize);
    writer->Write(blob.slot.orientation);
    writer->Write(blob.slot.owner);
    writer->Write(blob.slot.fBurnTime);
    writer->Write(blob.ground);
    writer->Write(blob.groundOrigin);
    writer->Write(blob.normal);
  }
  return true;
}

bool CExplodeMolotov::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // The impact message and the sound names are not in the record and are looked up anew.
  RegisterMessages();
  FindSounds();
  // The old slots have to leave the controller before the record overwrites them.
  RemoveSlots();
  StopSounds();
  s32 state = 0;
  reader->Read(&state);
  reader->Read(&m_thrower);
  reader->Read(&m_impactTime);
  reader->Read(&m_trailAccumulator);
  reader->Read(&m_trailLast);
  reader->Read(&m_flameAccumulator);
  reader->Read(&m_cursor);
  reader->Read(&m_impactPosition);
  reader->Read(&m_impactNormal);
  reader->Read(&m_impactVelocity);
  reader->Read(&m_light);
  reader->Read(&m_bottle);
  for (Blob& blob : m_blobs) {
    s32 moving = 0;
    blob.motion.Load(reader);
    reader->Read(&moving);
    blob.moving = moving != 0;
    reader->Read(&blob.slot.centre);
    reader->Read(&blob.slot.halfSize);
    reader->Read(&blob.slot.orientation);
    reader->Read(&blob.slot.owner);
    reader->Read(&blob.slot.fBurnTime);
    reader->Read(&blob.ground);
    reader->Read(&blob.groundOrigin);
    reader->Read(&blob.normal);
  }
  // Checked before the state is cast and the cursor used: a cursor of 5 would already lie past the
  // last blob.
  if (reader->HasFailed() || state < Idle || state > Out || m_cursor < 0 || m_cursor >= BlobCount ||
      !Plausible(m_trailAccumulator) || !Plausible(m_flameAccumulator) || !std::isfinite(m_impactTime)) {
    // Nothing read from a damaged record may burn or index the blobs.
    m_state = Idle;
    m_cursor = 0;
    for (Blob& blob : m_blobs) blob = Blob{};
    reader->SetFailed();
    return false;
  }
  m_state = State(state);
  // A reference that no longer resolves is dropped to 0.
  if (!Light()) m_light = 0;
  if (!Bottle()) m_bottle = 0;
  // Slots are registered only after the whole record has passed the checks. Without a controller
  // m_controller stays null and RemoveSlots has nothing to do.
  if (m_state == Burning)
    if (FireController* controller = FireController::Level()) {
      m_controller = controller;
      for (Blob& blob : m_blobs)
        if (blob.slot.fBurnTime != 0.0f && !controller->HasFire(&blob.slot)) controller->AddFire(&blob.slot);
    }
  return true;
}
