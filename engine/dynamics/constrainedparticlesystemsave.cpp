// A constrained particle system in a saved game, through the save stream's typed values: the particle
// count, then per particle its position, last position, previous position and velocity; the
// distance constraint count, then per constraint its rest length and two particle indices; the
// special constraint count and its records the same way. Masses and settings are not saved: the
// owner builds the system the same way before loading.
//
// A save comes from outside: loading reads it whole into a staging copy and checks it (counts within
// the system's capacities, constraints joining existing particles, nothing missing) before anything
// of the system changes.
#include <vector>

#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"

namespace {

struct SavedParticle {
  ZVec3 position;
  ZVec3 lastPosition;
  ZVec3 previousPosition;
  ZVec3 velocity;
};

struct SavedPair {
  float length;
  s32 first;
  s32 second;
};

void WriteParticle(ZSaveGame* writer, const ConstrainedParticle& p) {
  writer->Write(p.position)->Write(p.lastPosition)->Write(p.previousPosition)->Write(p.velocity);
}

SavedParticle ReadParticle(ZLoadGame* reader) {
  SavedParticle p;
  reader->Read(&p.position);
  reader->Read(&p.lastPosition);
  reader->Read(&p.previousPosition);
  reader->Read(&p.velocity);
  return p;
}

void WritePair(ZSaveGame* writer, const ParticlePair& pair) {
  writer->Write(pair.length)->Write(pair.first)->Write(pair.second);
}

SavedPair ReadPair(ZLoadGame* reader) {
  SavedPair pair;
  reader->Read(&pair.length);
  reader->Read(&pair.first);
  reader->Read(&pair.second);
  return pair;
}

// Every damage of a saved system is reported the same way.
bool Damaged(const char* what) {
  SysCom->SetSource(ZSRC)->Printf("ERROR: ConstrainedParticleSystem::Load: damaged save (%s)", what);
  return false;
}

// A pair joins two particles that exist, or is a default record that joins nobody.
bool PairFits(const SavedPair& pair, s32 particles) {
  ParticlePair check;
  check.Set(pair.first, pair.second, pair.length);
  return check.IsDefault() || check.Joins(particles);
}

// The staged content of a save, read and checked before the system takes it.
struct StagedSystem {
  std::vector<SavedParticle> particles;
  std::vector<SavedPair> constraints;
  std::vector<SavedPair> specials;
};

// A count read from the save; false when it does not fit the capacity.
bool ReadCount(ZLoadGame* reader, s32 capacity, s32* count) {
  reader->Read(count);
  return *count >= 0 && *count <= capacity;
}

void CommitParticle(ConstrainedParticle& p, const SavedParticle& saved) {
  p.position = saved.position;
  p.lastPosition = saved.lastPosition;
  p.previousPosition = saved.previousPosition;
  p.velocity = saved.velocity;
}

// The staged pairs into the records; returns their count.
template <typename Pair>
s32 CommitPairs(Pair* records, const std::vector<SavedPair>& pairs) {
  for (size_t i = 0; i < pairs.size(); ++i) records[i].Set(pairs[i].first, pairs[i].second, pairs[i].length);
  return s32(pairs.size());
}

}  // namespace

bool ConstrainedParticleSystem::Save(ZSaveGame* writer) {
  writer->Write(m_numParticles);
  SaveParticles(writer);
  writer->Write(m_numConstraints);
  for (s32 i = 0; i < m_numConstraints; ++i) {
    const ParticleConstraint& c = m_constraints[i];
    SysCom->SetSource(ZSRC)->Printf("Saving constraint #%i: %f %i %i", i, c.length, c.first, c.second);
    WritePair(writer, c);
  }
  writer->Write(m_numSpecConstraints);
  for (s32 i = 0; i < m_numSpecConstraints; ++i) WritePair(writer, m_specialConstraints[i]);
  return true;
}

bool ConstrainedParticleSystem::SaveParticles(ZSaveGame* writer) {
  for (s32 i = 0; i < m_numParticles; ++i) WriteParticle(writer, m_particles[i]);
  return true;
}

bool ConstrainedParticleSystem::Load(ZLoadGame* reader) {
  StagedSystem staged;
  s32 count = 0;
  if (!ReadCount(reader, m_particleCapacity, &count)) return Damaged("particle count");
  for (s32 i = 0; i < count && !reader->HasFailed(); ++i) staged.particles.push_back(ReadParticle(reader));
  if (!ReadCount(reader, m_constraintCapacity, &count)) return Damaged("constraint count");
  for (s32 i = 0; i < count && !reader->HasFailed(); ++i) {
    const ParticleConstraint& c = m_constraints[i];
    SysCom->SetSource(ZSRC)->Printf("Loading constraint #%i: %f %i %i", i, c.length, c.first, c.second);
    staged.constraints.push_back(ReadPair(reader));
  }
  if (!ReadCount(reader, m_specialCapacity, &count)) return Damaged("special constraint count");
  for (s32 i = 0; i < count && !reader->HasFailed(); ++i) staged.specials.push_back(ReadPair(reader));
  if (reader->HasFailed()) return Damaged("the save ends early");
  s32 particles = s32(staged.particles.size());
  for (const std::vector<SavedPair>* pairs : {&staged.constraints, &staged.specials}) {
    for (const SavedPair& pair : *pairs) {
      if (!PairFits(pair, particles)) return Damaged("a constraint joins particles that do not exist");
    }
  }

  for (s32 i = 0; i < particles; ++i) CommitParticle(m_particles[i], staged.particles[i]);
  m_numParticles = particles;
  m_numConstraints = CommitPairs(m_constraints, staged.constraints);
  m_numSpecConstraints = CommitPairs(m_specialConstraints, staged.specials);
  return true;
}

bool ConstrainedParticleSystem::LoadParticles(ZLoadGame* reader) {
  std::vector<SavedParticle> staged;
  for (s32 i = 0; i < m_numParticles && !reader->HasFailed(); ++i) staged.push_back(ReadParticle(reader));
  if (reader->HasFailed()) return Damaged("the save ends early");
  for (s32 i = 0; i < m_numParticles; ++i) CommitParticle(m_particles[i], staged[i]);
  return true;
}
