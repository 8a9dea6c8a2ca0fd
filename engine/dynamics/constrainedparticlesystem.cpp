/*
 * Manages the storage and bookkeeping of a particle system: its construction and release, access
 * to single particles, the filling of constraint records and the changing of counts. Constructors
 * set the common fields first, then allocate arrays or build the ragdoll, and finally join a
 * process-wide instance count that the destructor leaves again. Particles must be placed before
 * constraints are initialised, because a constraint takes its length from the positions of that
 * moment. Counts may drop below the allocated capacities, and the records above them stay in
 * memory until the arrays are replaced by exact-size copies.
 */
#include "engine/dynamics/constrainedparticlesystem.h"

#include <algorithm>

#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zcollisioncache.h"

s32 ConstrainedParticleSystem::s_instances = 0;
float ConstrainedParticleSystem::s_gravity = ConstrainedParticleSystem::DefaultGravity;
float ConstrainedParticleSystem::s_bonesOn = 0.0f;
CConsoleCommandFloat* ConstrainedParticleSystem::s_gravityCommand = nullptr;
CConsoleCommandFloat* ConstrainedParticleSystem::s_bonesOnCommand = nullptr;

namespace {

// The null for a count of 0 needs no special case later, since delete[] accepts null. Elements are
// default-constructed, so an array of particles draws three random numbers for each one.
template <typename T>
T* NewArray(s32 count) {
  return count > 0 ? new T[size_t(count)] : nullptr;
}

// A new array of the count holding the first count records of the source (null for 0).
template <typename T>
T* CopyArray(const T* source, s32 count) {
  // The particles of the copy are constructed before they are overwritten, so copying a system
  // also advances the random sequence.
  T* copy = NewArray<T>(count);
  if (copy) std::copy(source, source + count, copy);
  return copy;
}

}  // namespace

// Particles and constraint records ----------------------------------------------------------------

ConstrainedParticle::ConstrainedParticle() {
  float x = EngineRandomSigned();
  float y = EngineRandomSigned();
  float z = EngineRandomSigned();
  position = {x, y, z};
  lastPosition = previousPosition = position;
  velocity = {0.0f, 0.0f, 0.0f};
  mass = 1.0f;
}

// lastPosition is left alone. A particle moved here still has its old sweep start until
// SyncLastPositions or PlaceParticle sets it.
void ConstrainedParticle::Init(const ZVec3& p, const ZVec3& v, float m) {
  position = previousPosition = p;
  velocity = v;
  mass = m;
}

// The indices are stored first because UpdateLength reads them.
void ParticlePair::InitFromParticles(s32 a, s32 b, const ConstrainedParticle* particles) {
  first = a;
  second = b;
  UpdateLength(particles);
}

// Both indices must name existing particles. A default record holds -1 and would read in front of
// the array.
void ParticlePair::UpdateLength(const ConstrainedParticle* particles) {
  length = Vec3Distance(particles[first].position, particles[second].position);
}

// Construction -------------------------------------------------------------------------------------

ConstrainedParticleSystem::ConstrainedParticleSystem() {
  InitCommon();
  m_updateRefused = true;
  AddInstance();
}

// The kind matters only when it equals KindRefusingUpdate. A call with 10 particles gets 40
// distance constraints and 150 special ones, all joining nobody until they are initialised.
ConstrainedParticleSystem::ConstrainedParticleSystem(s32 kind, s32 nMaxNumParticles) {
  InitCommon();
  m_updateRefused = kind == KindRefusingUpdate;
  if (nMaxNumParticles <= 0) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: A particle system has no particles; it does nothing");
    SysCom->SetSource(ZSRC)->Printf("    Missing AUTOASSIGN or empty selector box.");
  } else {
    AllocateArrays(nMaxNumParticles, RigidConstraintsPerParticle * nMaxNumParticles, RigidSpecialCapacity);
    SyncLastPositions();
  }
  // Runs for the empty system too, because the destructor takes one instance off whatever was
  // allocated.
  AddInstance();
}

ConstrainedParticleSystem::ConstrainedParticleSystem(RagdollBodyTag) {
  // Must come before the body is built: InitCommon clears m_skeletonLimits, which a ragdoll needs
  // on.
  InitCommon();
  BuildRagdollBody();
  AddInstance();
}

ConstrainedParticleSystem::~ConstrainedParticleSystem() {
  ReleaseInstance();
  FreeArrays();
  delete m_collisionCache;
  m_collisionCache = nullptr;
}

// Leaves the arrays, the counts and m_updateRefused to their in-class defaults or to the
// constructor that called it.
void ConstrainedParticleSystem::InitCommon() {
  m_soundsMuted = m_soundsMutedBefore = m_overlapsWatchedGeom = false;
  m_watchedGeoms = nullptr;
  m_collisionCache = nullptr;
  m_iterationOverride = 0;
  m_lastTimeStep = -1.0f;
  m_skeletonLimits = false;
}

// Expects a system without arrays, as earlier pointers would be overwritten and leaked. Counts
// start at the capacities, so an owner using fewer records lowers them afterwards.
void ConstrainedParticleSystem::AllocateArrays(s32 particles, s32 constraints, s32 specials) {
  m_particles = NewArray<ConstrainedParticle>(particles);
  m_constraints = NewArray<ParticleConstraint>(constraints);
  m_specialConstraints = NewArray<SpecialConstraint>(specials);
  m_numParticles = m_particleCapacity = particles;
  m_numConstraints = m_constraintCapacity = constraints;
  m_numSpecConstraints = m_specialCapacity = specials;
}

// The counts are not reset. Outside the destructor the caller must install new arrays and counts
// at once, or loops over the counts would run on null pointers.
void ConstrainedParticleSystem::FreeArrays() {
  delete[] m_particles;
  delete[] m_constraints;
  delete[] m_specialConstraints;
  m_particles = nullptr;
  m_constraints = nullptr;
  m_specialConstraints = nullptr;
  m_particleCapacity = m_constraintCapacity = m_specialCapacity = 0;
}

// The console variables live from the first system to the last one.
void ConstrainedParticleSystem::AddInstance() {
  // Only the step from 0 to 1 goes on; a second system sees 1 here, raises it to 2 and returns.
  if (s_instances++ != 0) return;
  s_bonesOnCommand = new CConsoleCommandFloat("d_boneson", nullptr, &s_bonesOn, SwitchRange);
  s_gravityCommand = new CConsoleCommandFloat("gravity", nullptr, &s_gravity, GravityRange);
  if (SysInterface) {
    SysInterface->RegisterConsoleCommand(s_bonesOnCommand);
    SysInterface->RegisterConsoleCommand(s_gravityCommand);
  }
}

void ConstrainedParticleSystem::ReleaseInstance() {
  // Only the step from 1 to 0 goes on, which pairs with the test in AddInstance.
  if (--s_instances != 0) return;
  for (CConsoleCommandFloat** command : {&s_bonesOnCommand, &s_gravityCommand}) {
    // Unregistering comes before the delete, so the console is not left holding a freed command.
    if (SysInterface) SysInterface->UnregisterConsoleCommand(*command);
    delete *command;
    *command = nullptr;
  }
}

void ConstrainedParticleSystem::SyncLastPositions() {
  for (s32 i = 0; i < m_numParticles; ++i) m_particles[i].lastPosition = m_particles[i].position;
}

// Particle state -------------------------------------------------------------------------------------

void ConstrainedParticleSystem::GetParticleState(s32 i, ZVec3* position, ZVec3* velocity, float* mass) const {
  const ConstrainedParticle& p = m_particles[i];
  *position = p.position;
  *velocity = p.velocity;
  *mass = p.mass;
}

void ConstrainedParticleSystem::GetParticleStateEx(s32 i, ZVec3* position, ZVec3* velocity, float* mass,
                                                   ZVec3* previous) const {
  GetParticleState(i, position, velocity, mass);
  *previous = m_particles[i].previousPosition;
}

// Previous and last position stay as they were. As the previous position is the Verlet history, a
// new position alone also changes the motion the particle carries.
void ConstrainedParticleSystem::SetParticleState(s32 i, const ZVec3& position, const ZVec3& velocity,
                                                 float mass) {
  ConstrainedParticle& p = m_particles[i];
  p.position = position;
  p.velocity = velocity;
  p.mass = mass;
}

void ConstrainedParticleSystem::SetParticleStateEx(s32 i, const ZVec3& position, const ZVec3& velocity,
                                                   float mass, const ZVec3& previous) {
  SetParticleState(i, position, velocity, mass);
  m_particles[i].previousPosition = previous;
}

void ConstrainedParticleSystem::SetParticleStateFull(s32 i, const ZVec3& position, const ZVec3& velocity,
                                                     float mass, const ZVec3& previous, const ZVec3& last) {
  SetParticleStateEx(i, position, velocity, mass, previous);
  m_particles[i].lastPosition = last;
}

// Moving both points keeps their difference, and with it the motion: position 5 and previous 4
// shifted by 10 become 15 and 14, still 1 apart. lastPosition stays behind, so the next swept test
// starts from the place before the shift.
void ConstrainedParticleSystem::TranslateParticle(s32 i, const ZVec3& offset) {
  m_particles[i].position += offset;
  m_particles[i].previousPosition += offset;
}

void ConstrainedParticleSystem::Translate(const ZVec3& offset) {
  for (s32 i = 0; i < m_numParticles; ++i) TranslateParticle(i, offset);
}

float ConstrainedParticleSystem::ParticleDistance(s32 a, s32 b) const {
  return Vec3Distance(m_particles[a].position, m_particles[b].position);
}

// With all three points equal, no motion is left in the history and no path to sweep. The velocity
// field and the mass are kept.
void ConstrainedParticleSystem::PlaceParticle(s32 i, const ZVec3& p) {
  ConstrainedParticle& particle = m_particles[i];
  particle.position = particle.previousPosition = particle.lastPosition = p;
}

// Initialising operations --------------------------------------------------------------------------

bool ConstrainedParticleSystem::InitIndexValid(s32 n, s32 count, const char* warning) const {
  // The limit is the current count, not the capacity, and a negative index gets the same "too
  // high" warning.
  if (n >= 0 && n < count) return true;
  // Passing the text through "%s" keeps a percent sign in it from being read as a format.
  SysCom->SetSource(ZSRC)->Printf("%s", warning);
  return false;
}

void ConstrainedParticleSystem::InitParticle(s32 n, const ZVec3& position, const ZVec3& velocity,
                                             float mass) {
  if (!InitIndexValid(n, m_numParticles,
                      "WARNING: ConstrainedParticleSystem::InitParticle(..); particle number too high.\n"))
    return;
  m_particles[n].Init(position, velocity, mass);
}

// The length is fixed here: particles at (0,0,0) and (3,4,0) give 5, and moving them later does
// not change it.
void ConstrainedParticleSystem::InitConstraint(s32 n, s32 a, s32 b) {
  if (!InitIndexValid(n, m_numConstraints,
                      "WARNING: ConstrainedParticleSystem::InitConstraint(..); constraint number too high."))
    return;
  JoinParticles(m_constraints[n], a, b);
}

// Does the same as InitSpecialConstraint; only the warning text differs.
void ConstrainedParticleSystem::InitSpecialConstraintLower(s32 n, s32 a, s32 b) {
  InitSpecial(
      n, a, b,
      "WARNING: ConstrainedParticleSystem::InitSpecialConstraintLower(..); special constraint number too "
      "high.");
}

void ConstrainedParticleSystem::InitSpecialConstraint(s32 n, s32 a, s32 b) {
  InitSpecial(
      n, a, b,
      "WARNING: ConstrainedParticleSystem::InitSpecialConstraint(..); special constraint number too high.");
}

void ConstrainedParticleSystem::InitSpecial(s32 n, s32 a, s32 b, const char* warning) {
  if (InitIndexValid(n, m_numSpecConstraints, warning)) JoinParticles(m_specialConstraints[n], a, b);
}

void ConstrainedParticleSystem::JoinParticles(ParticlePair& pair, s32 a, s32 b) {
  // The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison rejects
  // both ends. A rejected pair keeps its former contents.
  if (Z_CHECK(u32(a) < u32(m_numParticles) && u32(b) < u32(m_numParticles)))
    pair.InitFromParticles(a, b, m_particles);
}

// Counts -----------------------------------------------------------------------------------------------

void ConstrainedParticleSystem::SetCount(s32& field, s32 count, s32 capacity, bool checkCurrent,
                                         const char* message) {
  // With a capacity of 10 and a current count of 6, asking for 8 is refused when checkCurrent is
  // set and accepted when it is not; 12 is refused either way. The arrays are not touched, so
  // records above a lowered count keep their contents.
  if (checkCurrent && count > field) {
    SysCom->SetSource(ZSRC)->Printf("%s", message);
    Z_FAIL("the count is not raised above the current one");
    return;
  }
  if (Z_CHECK(count >= 0 && count <= capacity)) field = count;
}

// With check false this count can rise again up to the capacity, bringing back particles as they
// were left.
void ConstrainedParticleSystem::SetNumParticles(s32 count, bool check) {
  SetCount(m_numParticles, count, m_particleCapacity, check,
           "ERROR: ConstrainedParticleSystem::SetNumParticles(..): Number of particles too high.");
}

void ConstrainedParticleSystem::SetNumConstraints(s32 count) {
  SetCount(m_numConstraints, count, m_constraintCapacity, true,
           "ERROR: ConstrainedParticleSystem::SetNumConstraints(..): Number of constraints too high.");
}

void ConstrainedParticleSystem::SetNumSpecConstraints(s32 count) {
  SetCount(
      m_numSpecConstraints, count, m_specialCapacity, true,
      "ERROR: ConstrainedParticleSystem::SetNumSpecConstraints(..): Number of special constraints too high.");
}

// No solver pass reads the tension count, and nothing holds tension constraints: the count can only
// be lowered from where it is.
void ConstrainedParticleSystem::SetNumTensionConstraints(s32 count) {
  // Passing the current count as the capacity leaves 0 up to that count as the accepted range.
  SetCount(
      m_numTensionConstraints, count, m_numTensionConstraints, true,
      "ERROR: ConstrainedParticleSystem::SetNumTensionConstraints(..): Number of tension constraints too "
      "high.");
}

// Copies of the source's arrays at its counts replace ours; the counts become the capacities.
void ConstrainedParticleSystem::AdoptCopies(const ConstrainedParticleSystem& source) {
  s32 particleCount = source.m_numParticles;
  s32 constraintCount = source.m_numConstraints;
  s32 specialCount = source.m_numSpecConstraints;
  // All three copies are made before FreeArrays because Compact passes this very system as the
  // source.
  ConstrainedParticle* particles = CopyArray(source.m_particles, particleCount);
  ParticleConstraint* constraints = CopyArray(source.m_constraints, constraintCount);
  SpecialConstraint* specials = CopyArray(source.m_specialConstraints, specialCount);
  FreeArrays();
  m_particles = particles;
  m_constraints = constraints;
  m_specialConstraints = specials;
  // Room above the counts is gone from here on. Constraints are copied unchanged, so one naming a
  // dropped particle stays in the table and is skipped by the solver passes.
  m_numParticles = m_particleCapacity = particleCount;
  m_numConstraints = m_constraintCapacity = constraintCount;
  m_numSpecConstraints = m_specialCapacity = specialCount;
}

// Pointers obtained earlier from GetParticles or the constraint getters are invalid afterwards,
// even when no count had been lowered.
void ConstrainedParticleSystem::Compact() { AdoptCopies(*this); }

void ConstrainedParticleSystem::CopyFrom(const ConstrainedParticleSystem& other) {
  // Copying a system onto itself changes nothing, whereas AdoptCopies would shrink its capacities.
  if (&other == this) return;
  // Only arrays and counts are taken over. Settings such as muting, skeleton limits, refusal of
  // Update and the watched geoms stay those of this system, as does its collision cache.
  AdoptCopies(other);
  m_numTensionConstraints = other.m_numTensionConstraints;
}
