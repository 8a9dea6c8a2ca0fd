/*
 * Emits particles from a geom at a fixed interval, through the controller its particle template
 * supplies. ReadProperties and OnInit settle the template, Start sets the clock, and OnFrameUpdate
 * works out the time owed since the last emission and has Emit create the particles for it. The
 * emission clock is split in two: m_lastEmission holds whole ticks, m_remainder the fraction of a
 * tick left over, in seconds. When its active time is over, the emitter deactivates or deletes its
 * geom. The debug variant triggers an emitter by key.
 */
#include "engine/eventsbase/zgeomparticleemitter.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zparticlecontroller.h"
#include "engine/geomsbase/zparticletemplate.h"
#include "engine/geomsextend/zitem.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmat3.h"

ZROUT_CLASSINFO(ZGEOM_ParticleEmitter, "ParticleEmitter", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_KEEPDATA);
ZROUT_CLASSINFO(ZGEOM_ParticleEmitterDebug, "ParticleEmitterDebug", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

namespace {

constexpr float TwoPi = 6.2831855f;

// Takes the entry only when its type fits. A missing entry gives the fallback and is not consumed,
// so the reads after it stay in step.
float ReadFloat(DBREAD* reader, float fallback) {
  return NextEntryIs(reader, DBLK_FLOAT) || NextEntryIs(reader, DBLK_DOUBLE) ? float(reader->GetFloat())
                                                                             : fallback;
}

bool ReadBool(DBREAD* reader, bool fallback) {
  return NextEntryIs(reader, DBLK_LONG) ? reader->GetBool() : fallback;
}

ZVec3 ReadVector(DBREAD* reader) {
  float v[3] = {};
  if (NextEntryIs(reader, DBLK_FLOAT)) reader->GetFloatArray(v, 3);
  return {v[0], v[1], v[2]};
}

const char* NameOf(ZGEOM* geom) { return geom && geom->GetName() ? geom->GetName() : "<NONAME>"; }

}  // namespace

// ZGEOM_ParticleEmitter ----------------------------------------------------------------------------

ZGEOM_ParticleEmitter::ZGEOM_ParticleEmitter() : m_msgFrameCurrent(EngineMessageId("FrameCurrent")) {}

void ZGEOM_ParticleEmitter::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  ReadFields(reader);
  m_template = m_p.particleTemplate;
  // A reference that resolves wins; the name is only the second way to the template. If both fail,
  // OnInit removes the routine.
  if (GeomOfRef(s32(m_template)) || m_p.templateName.empty()) return;
  m_template = ZParticleTemplate::Find(m_p.templateName.c_str());
  if (!m_template)
    SysCom->SetSource(ZSRC)->Printf("WARNING: Can't find template %s for emitter on %s",
                                    m_p.templateName.c_str(), NameOf(GetAttachedGeom()));
}

void ZGEOM_ParticleEmitter::ReadFields(DBREAD* reader) {
  // Filled as a fresh set and assigned whole, so that a second read from LoadState leaves nothing
  // over from the first. The order of the reads is the order of the entries in the data.
  Properties p;
  p.particleTemplate = NextEntryIs(reader, DBLK_GEOMREF) ? u32(reader->GetInt()) : 0;
  p.global = ReadBool(reader, true);
  p.hide = ReadBool(reader, false);
  p.interval = ReadFloat(reader, 1.0f);
  p.deactivate = ReadFloat(reader, 0.0f);
  p.randomPosition = ReadVector(reader);
  // Cone angles arrive in degrees, while the sine and cosine in Emit need radians.
  p.innerCone = ReadFloat(reader, 0.0f) * DegreesToRadians;
  p.outerCone = ReadFloat(reader, 0.0f) * DegreesToRadians;
  p.speed = ReadVector(reader);
  p.speedVariation = ReadFloat(reader, 0.0f);
  p.msgActivate = NextEntryIs(reader, DBLK_ZMSG) ? reader->GetWord() : EngineMessageId("Activate");
  p.autoStart = ReadBool(reader, true);
  p.deactivateOwner = ReadBool(reader, false);
  p.startDelay = ReadFloat(reader, 0.0f);
  if (NextEntryIs(reader, DBLK_STRING)) p.templateName = reader->GetString();
  m_p = p;
}

void ZGEOM_ParticleEmitter::OnInit() {
  ZGEOM* owner = GetAttachedGeom();
  ZGEOM* source = GeomOfRef(s32(m_template));
  if (!owner || !source || !source->IsKindOf(TemplateTypeId)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: No particle emitter or not a ZParticleTemplate for %s",
                                    NameOf(owner));
    MarkForRemoval();
    return;
  }
  // An interval of 0 or less would never end the emission loop.
  if (!(m_p.interval > 0.0f)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ParticleEmitter on %s: interval must be above 0, removed",
                                    NameOf(owner));
    MarkForRemoval();
    return;
  }
  auto* tmpl = static_cast<ZParticleTemplate*>(source);
  tmpl->GetRootRef(&m_controller, &m_index);
  m_totalAge = 0.0f;
  // The ages of the template and the chain of templates its particles pass on to (each once).
  for (u32 ref = m_template, steps = 0; ref && steps < 64; ++steps) {
    ZParticleTemplate* link = ZParticleTemplate::Of(ref);
    if (!link) break;
    m_totalAge += link->fMaxAge;
    ref = link->rNextTemplate;
    if (ref == m_template) break;
  }
  Start();
}

float ZGEOM_ParticleEmitter::DelayedStart() const {
  // The start time is kept in seconds, at 1024 ticks each: tick 10240 with a delay of 1.5 seconds
  // gives 11.5.
  return float(ZTimeAddSeconds(EngineNow(), m_p.startDelay)) / 1024.0f;
}

void ZGEOM_ParticleEmitter::Start() {
  ZGEOM* owner = GetAttachedGeom();
  if (m_p.hide) owner->SetHidden(true);
  m_lastEmission = 0;
  m_remainder = 0.0f;
  if (!m_p.global) SetViewNotify(owner, true);
  if (m_p.autoStart) {
    m_startTime = DelayedStart();
    // An emitter that is not global gets its frame updates from MsgCamEnter instead.
    if (m_p.global) UpdateTimer(EVENT_FRAME);
  }
  m_previousPos = owner->LocalToWorldPoint({0.0f, 0.0f, 0.0f});
}

void ZGEOM_ParticleEmitter::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* emitter = dynamic_cast<ZGEOM_ParticleEmitter*>(other);
  if (!emitter) return;
  m_p = emitter->m_p;
  m_template = emitter->m_template;
  m_controller = emitter->m_controller;
  m_index = emitter->m_index;
  // The binding to the controller is copied with the properties, but the emission clock and the
  // start time are not.
  m_totalAge = emitter->m_totalAge;
}

int ZGEOM_ParticleEmitter::OnMessage(u16 message, uword) {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return 0;
  if (message == ZEngineDataBase::MsgCamEnter) {
    if (!m_p.global) UpdateTimer(EVENT_FRAME);
  } else if (message == ZEngineDataBase::MsgCamLeave) {
    if (!m_p.global) ClearTimerFlags(EVENT_FRAME, false);
  } else if (IsMessage(message, m_p.msgActivate)) {
    // Position, last emission and remainder are all reset, so neither the time nor the movement
    // before the activation yields particles.
    m_previousPos = owner->LocalToWorldPoint({0.0f, 0.0f, 0.0f});
    m_startTime = DelayedStart();
    m_lastEmission = EngineNow();
    m_remainder = 0.0f;
    owner->Activate();
    if (m_p.global) UpdateTimer(EVENT_FRAME);
  } else if (IsMessage(message, m_msgFrameCurrent)) {
    if (m_p.deactivate != 0.0f)
      m_startTime = float(ZTimeSub(EngineNow(), ZTimeSecondsToTicks(m_p.deactivate))) / 1024.0f;
  }
  return 0;
}

void ZGEOM_ParticleEmitter::OnFrameUpdate() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner || !owner->GetNode()) return;
  ZTime now = EngineNow();
  if (m_lastEmission == 0) m_lastEmission = now;
  ZTime start = ZTimeSecondsToTicks(m_startTime);
  if (now < start) return;
  // No particle is born before the start: the time a start delay ran is not caught up.
  if (m_lastEmission < start) {
    m_lastEmission = start;
    m_remainder = 0.0f;
  }
  if (m_p.deactivate != 0.0f && ZTimeSecondsToTicks(m_p.deactivate + m_startTime) < now) {
    ClearTimerFlags(EVENT_FRAME, false);
    if (m_p.deactivateOwner)
      owner->Deactivate();
    else
      delete owner;  // takes this routine: nothing is touched afterwards
    return;
  }
  if (now < ZTimeAdd(m_lastEmission, ZTimeSecondsToTicks(m_p.interval))) return;
  // Comes after the end test, so an emitter that is not drawn still ends on time. The emission
  // clock stands still meanwhile, and the cap below limits what is made up later.
  if (!m_p.global && !owner->GetNode()->Has(ZBaseGeom::HasDrawEntry)) return;
  // No particle is emitted that would be dead already.
  ZTime oldest = ZTimeSub(now, ZTimeSecondsToTicks(m_totalAge));
  if (m_lastEmission < oldest) {
    m_lastEmission = oldest;
    m_remainder = 0.0f;
  }
  // On an item a character carries, the emitter follows the bone that holds the item, wherever the
  // item's node was last placed.
  ZMat3 mat;
  ZVec3 at;
  if (ZItem* item = ZItem::CarryingItemOf(owner)) {
    item->GetHoldTransformOf(owner, &mat, &at);
  } else {
    owner->GetWorldMatPos(&mat, &at);
  }
  int emitted = Emit(mat, at);
  float span = float(emitted) * m_p.interval;
  // Whole ticks move the clock and the rest is carried, or the rate would drift. One particle at
  // an interval of 0.1 is 102.4 ticks: 102 are added and 0.4 is kept. After three such rounds the
  // remainder holds 1.2 ticks, and one of them moves over.
  ZTime ticks = ZTimeSecondsToTicks(span);
  m_lastEmission = ZTimeAdd(m_lastEmission, ticks);
  m_remainder += span - float(ticks) / 1024.0f;
  ZTime whole = ZTimeSecondsToTicks(m_remainder);
  m_lastEmission = ZTimeAdd(m_lastEmission, whole);
  m_remainder -= float(whole) / 1024.0f;
  // Set only after Emit, which still needs the old position as the start of the path.
  m_previousPos = at;
}

int ZGEOM_ParticleEmitter::Emit(const ZMat3& mat, const ZVec3& at) {
  ZTime now = EngineNow();
  float dt = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  auto* controller = dynamic_cast<ZParticleController*>(GeomOfRef(s32(m_controller)));
  // The time of the next birth relative to now, in seconds and negative for the past. With the
  // last emission 512 ticks ago and an interval of 0.2, births fall at -0.5, -0.3 and -0.1; the
  // next would be at 0.1, so the loop ends with 3.
  float f = float(s32(ZTimeSub(m_lastEmission, now))) / 1024.0f;
  int n = 0;
  ZVec3 axis = mat.LocalToParent(m_p.speed);
  ZMat3 frameA;
  Mat3FromDirection(frameA, &axis, nullptr);
  float speedLength = m_p.speed.Length();
  while (f + m_remainder < 0.0f) {
    // Spreads the births along the path of the last frame instead of bunching them at its end:
    // with a frame of 0.1 seconds, a birth at -0.025 lies three quarters of the way. Without a
    // frame time the current position serves.
    ZVec3 p = dt > 0.0f ? m_previousPos + (at - m_previousPos) * ((f + dt) / dt) : at;
    ZVec3 offset;
    Vec3RandomUnit(offset);
    Vec3MulComponents(offset, m_p.randomPosition);
    p = p + mat.LocalToParent(offset);
    // With a variation of 0.4, a draw of 0.5 gives 0.8 of the speed's length.
    float s = speedLength * (1.0f - EngineRandomUnit() * m_p.speedVariation);
    float a = EngineRandomUnit() * TwoPi;
    // The tilt away from the emission axis lies between the two cones: 10 and 30 degrees with a
    // draw of 0.5 give 20.
    float q = m_p.innerCone + EngineRandomUnit() * (m_p.outerCone - m_p.innerCone);
    ZVec3 direction{std::sin(q) * std::cos(a), std::sin(q) * std::sin(a), std::cos(q)};
    ZMat3 frameB;
    Mat3FromDirection(frameB, &direction, nullptr);
    // Two turns: the inner one tilts the velocity from the z axis into the cone, the outer one
    // lays the cone along the emission axis.
    ZVec3 v = frameA.LocalToParent(frameB.LocalToParent({0.0f, 0.0f, s}));
    // The birth is dated back, so the particle has its true age: -0.3 seconds truncates to -307
    // ticks. Without a controller the births are still counted, and the caller's clock moves on.
    if (controller) controller->Emit(m_index, &p.x, &v.x, ZTimeAdd(now, ZTime(s32(std::trunc(f * 1024.0f)))));
    ++n;
    f += m_p.interval;
  }
  return n;
}

bool ZGEOM_ParticleEmitter::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // LoadState reads these fields in the same order.
  writer->Write(m_controller)
      ->Write(m_index)
      ->Write(s32(m_lastEmission))
      ->Write(m_remainder)
      ->Write(m_startTime);
  writer->Write(m_previousPos)->Write(m_totalAge);
  return true;
}

bool ZGEOM_ParticleEmitter::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_controller);
  reader->Read(&m_index);
  s32 last = 0;
  reader->Read(&last);
  m_lastEmission = last;
  reader->Read(&m_remainder);
  reader->Read(&m_startTime);
  reader->Read(&m_previousPos);
  reader->Read(&m_totalAge);
  // The properties come again from the kept section; the binding to the controller stays.
  u32 size = 0;
  if (u8* block = GetDataBlock(&size)) {
    DBREAD section(block, block + size);
    // Reads the fields alone, not through ReadProperties, so the template is not looked up again.
    // Without a kept block the properties stay as they are.
    ReadFields(&section);
  }
  return true;
}

// ZGEOM_ParticleEmitterDebug -----------------------------------------------------------------------

void ZGEOM_ParticleEmitterDebug::OnFrameUpdate() {
  ZGEOM* owner = GetAttachedGeom();
  // Starts an emitter whose activation message is "Activate", which ReadFields uses when the data
  // names none.
  if (owner && SysInterface && SysInterface->DebugKeyPressed(SpaceKey))
    owner->ReceiveMessage(EngineMessageId("Activate"), 0, nullptr);
}
