// A ragdoll's activation, pins, impulses and saved form.
#include "engine/drawing/zragdoll.h"

#include "engine/drawing/zragdollpool.h"
#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"

namespace {

// A pin whose target stays farther than this ...
constexpr float PinBreakDistance = 50.0f;
// ... for this many consecutive pins breaks (unless nailgun is on).
constexpr s32 PinBreakCount = 20;
// Impulses lift the push by this part of its length.
constexpr float ImpulseLift = 0.3f;
// Nailing: the lift of the aim, the reach of the search and how far in front of the wall the hand goes.
constexpr float NailLift = 0.4f;
constexpr float NailReach = 4000.0f;
constexpr float NailStandOff = 20.0f;
constexpr uword NailClassMask = 32;
constexpr int NailedParticle = 10;

bool ValidParticle(int particle) { return particle >= 0 && particle < ZRagdoll::ParticleCount; }

}  // namespace

ZRagdoll::~ZRagdoll() { delete m_particles; }

float ZRagdoll::Nailgun() const { return m_pool ? m_pool->GetNailgun() : 0.0f; }

void ZRagdoll::Activate() {
  m_settleAllowed = 1;
  m_countdown = StartCountdown;
  m_threshold = StartThreshold;
  m_motion = StartMotion;
  m_settleCounter = 0;
  m_active = 1;
}

void ZRagdoll::SetSettleAllowed(bool allowed) {
  if (allowed && !m_settleAllowed) {
    m_countdown = StartCountdown;
    m_threshold = StartThreshold;
    m_motion = StartMotion;
    m_settleCounter = 0;
  }
  m_settleAllowed = allowed ? 1 : 0;
}

// Pins ---------------------------------------------------------------------------------------------

bool ZRagdoll::Pin(int particle, const ZVec3& position) {
  if (!Z_CHECK(ValidParticle(particle))) return false;
  if (m_pinned[particle]) {
    ZVec3 at;
    bool far = GetParticle(&at, particle) && Vec3Distance(at, position) > PinBreakDistance;
    if (Nailgun() < ZRagdollPool::NailgunOn && far) {
      if (++m_pinCounters[particle] >= PinBreakCount) {
        m_pinned[particle] = 0;
        m_pinCounters[particle] = 0;
        return false;
      }
    } else {
      m_pinCounters[particle] = 0;
    }
  } else {
    m_pinned[particle] = 1;
    m_pinCounters[particle] = 0;
  }
  m_pins[particle] = position;
  return true;
}

void ZRagdoll::Unpin(int particle) {
  if (Z_CHECK(ValidParticle(particle))) m_pinned[particle] = 0;
}

bool ZRagdoll::IsPinned(int particle) const { return ValidParticle(particle) && m_pinned[particle] != 0; }

bool ZRagdoll::GetParticle(ZVec3* position, int particle) const {
  *position = {};
  if (!m_particles || !ValidParticle(particle)) return false;
  m_particles->GetPosition(particle, position);
  return true;
}

// Impulses -----------------------------------------------------------------------------------------

void ZRagdoll::ApplyImpulse(const ZVec3& point, const ZVec3& direction, float strength) {
  Activate();
  if (!m_particles) return;
  ZVec3 lifted = direction;
  lifted.y += ImpulseLift * direction.Length();
  m_particles->ApplyImpulseAt(
      point, (m_pool ? m_pool->GetForceMult() : ZRagdollPool::DefaultForceMult) * strength, lifted);
  if (Nailgun() < ZRagdollPool::NailgunOn) return;
  ZVec3 aim = direction;
  aim.NormalizeUnlessZero();
  aim.y += NailLift;
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!root) return;
  ZColiLine line;
  m_particles->GetPosition(0, &line.start);
  line.delta = aim * NailReach;
  if (root->CollideLine(&line, NailClassMask)) Pin(NailedParticle, line.hitPoint - aim * NailStandOff);
}

// Saved games --------------------------------------------------------------------------------------

void ZRagdoll::Save(ZSaveGame* writer) {
  u32 ref = m_character ? ZGEOM::RefOf(m_character) : m_characterRef;
  writer->Write(ref);
  writer->Write(m_rootPoint);
  writer->Write(m_active);
  u8 hasParticles = m_particles ? 1 : 0;
  writer->Write(hasParticles);
  if (m_active && hasParticles) m_particles->Save(writer);
}

bool ZRagdoll::Load(ZLoadGame* reader) {
  u32 ref = 0;
  ZVec3 root = {};
  u8 active = 0, hasParticles = 0;
  reader->Read(&ref);
  reader->Read(&root);
  reader->Read(&active);
  reader->Read(&hasParticles);
  // A fresh body for a record that had one: what the saved one held is read into it. A ragdoll that
  // never had a body stays without one (it gets its body when it is first bound), so it saves as it
  // was saved.
  delete m_particles;
  m_particles = hasParticles ? new ConstrainedParticleSystem(RagdollBody) : nullptr;
  if (active && hasParticles && !m_particles->Load(reader)) return false;
  if (reader->HasFailed()) return false;
  m_characterRef = ref;
  m_character = nullptr;
  m_currentBones = nullptr;
  m_rootPoint = root;
  m_active = active ? 1 : 0;
  m_hasParticles = hasParticles ? 1 : 0;
  return true;
}

void ZRagdoll::Reinit() {
  m_character = dynamic_cast<ZLNKOBJ*>(ZGEOM::GeomOf(m_characterRef));
  if (m_hasParticles && m_character) {
    // Binding keeps the loaded body where the save put it.
    Bind(m_character);
    m_currentBones = nullptr;
  }
  if (m_active) m_settleAllowed = 1;
}
