// Particle systems in saved games: the typed sequence written, the bit-exact round trip into a
// system built the same way, and damaged saves failing with nothing changed.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/savedrecord.h"
#include "tests/dynamics/physicstest.h"

namespace {

constexpr u32 ParticleBytes = 4 * 12;
// A rest length and two 32-bit particle indices. SameBytes uses the same 12 bytes as the stride of
// the arrays in memory, so both layouts have to stay equal.
constexpr u32 PairBytes = 12;

class SaveTest : public PhysicsTest {
 protected:
  // A ragdoll in motion: its specials taken, a few frames run and a hit taken.
  std::unique_ptr<ConstrainedParticleSystem> MovingRagdoll() {
    auto body = std::make_unique<ConstrainedParticleSystem>(RagdollBody);
    body->SatisfyConstraints();
    body->ApplyImpulseAt({0, 200, 0}, 0.2f, {1, 0, 0});
    for (int i = 0; i < 3; ++i) body->Update(0.03f, false, 0.0f);
    return body;
  }
  // The flag must match the one later given to Load: bytes written with particlesOnly carry no
  // counts, so the full Load would take particle data for a count.
  static std::vector<u8> Saved(ConstrainedParticleSystem& body, bool particlesOnly = false) {
    return SavedBytes(
        [&](ZSaveGame* writer) {
          EXPECT_TRUE(particlesOnly ? body.SaveParticles(writer) : body.Save(writer));
        },
        SAVEBUFFER_RENDER);
  }
  static bool Load(ConstrainedParticleSystem& body, const std::vector<u8>& bytes,
                   bool particlesOnly = false) {
    return ReadBack(
        bytes,
        [&](ZLoadGame* reader) { return particlesOnly ? body.LoadParticles(reader) : body.Load(reader); },
        SAVEBUFFER_RENDER);
  }
  // Compares bits, not float values, so even 0.0 and -0.0 differ. The counts come first because &&
  // then keeps memcmp from running over arrays of unequal length.
  static bool SameBytes(const ConstrainedParticleSystem& a, const ConstrainedParticleSystem& b) {
    return a.GetNumParticles() == b.GetNumParticles() && a.GetNumConstraints() == b.GetNumConstraints() &&
           a.GetNumSpecConstraints() == b.GetNumSpecConstraints() &&
           memcmp(a.GetParticles(), b.GetParticles(),
                  size_t(a.GetNumParticles()) * sizeof(ConstrainedParticle)) == 0 &&
           memcmp(a.GetConstraints(), b.GetConstraints(), size_t(a.GetNumConstraints()) * PairBytes) == 0 &&
           memcmp(a.GetSpecialConstraints(), b.GetSpecialConstraints(),
                  size_t(a.GetNumSpecConstraints()) * PairBytes) == 0;
  }
};

TEST_F(SaveTest, RagdollRoundTripIsBitExact) {
  auto moving = MovingRagdoll();
  std::vector<u8> bytes = Saved(*moving);
  // 4 + 768 + 4 + 288 + 4 + 156 = 1224 bytes.
  EXPECT_EQ(bytes.size(), 4 + 16 * ParticleBytes + 4 + 24 * PairBytes + 4 + 13 * PairBytes);
  EXPECT_TRUE(log.Contains("Saving constraint #0: 30.000000 0 1"));

  ConstrainedParticleSystem loaded(RagdollBody);
  EXPECT_TRUE(Load(loaded, bytes));
  EXPECT_TRUE(SameBytes(*moving, loaded));
  EXPECT_TRUE(log.Contains("Loading constraint #23: 100.000000 2 3")) << "the record before the read";

  // Both go on alike.
  moving->Update(0.03f, false, 0.0f);
  // A further step with equal arguments can pull the two apart if the motion depends on state that
  // is neither saved nor compared by SameBytes.
  loaded.Update(0.03f, false, 0.0f);
  EXPECT_TRUE(SameBytes(*moving, loaded));
}

TEST_F(SaveTest, SequenceIsCountsThenRecords) {
  ConstrainedParticleSystem body(1, 2);
  body.PlaceParticle(0, {1, 2, 3});
  body.SetAcceleration(0, {4, 5, 6});
  body.InitConstraint(0, 0, 1);
  body.SetNumConstraints(1);
  body.SetNumSpecConstraints(0);
  // Offsets in these 120 bytes: particle count 0, particles 4, constraint count 100, its one pair
  // 104, special count 116.
  std::vector<u8> bytes = Saved(body);
  ASSERT_EQ(bytes.size(), 4 + 2 * ParticleBytes + 4 + PairBytes + 4);
  EXPECT_EQ(LoadLE32(bytes.data()), 2u);
  // Particle 0 as four vectors of three floats, so indices 0, 3, 6 and 9 are their x values.
  // PlaceParticle fills the first three alike; the value given to SetAcceleration turns up in the
  // fourth.
  float first[12];
  memcpy(first, bytes.data() + 4, sizeof first);
  EXPECT_EQ(first[0], 1.0f);  // position
  EXPECT_EQ(first[3], 1.0f);  // last position
  EXPECT_EQ(first[6], 1.0f);  // previous position
  EXPECT_EQ(first[9], 4.0f);  // velocity
  const u8* constraints = bytes.data() + 4 + 2 * ParticleBytes;
  EXPECT_EQ(LoadLE32(constraints), 1u);
  EXPECT_EQ(LoadLE32(constraints + 8), 0u);   // first particle, after the rest length
  EXPECT_EQ(LoadLE32(constraints + 12), 1u);  // second
  EXPECT_EQ(LoadLE32(bytes.data() + bytes.size() - 4), 0u) << "the special count, and nothing after it";
}

TEST_F(SaveTest, ParticlesAloneForTheCountTheSystemHas) {
  ConstrainedParticleSystem body(ConstrainedParticleSystem::KindRefusingUpdate, 5);
  body.PlaceParticle(4, {9, 9, 9});
  std::vector<u8> bytes = Saved(body, true);
  // Five particles of four vectors, 240 bytes. No count is written, so the receiving system has to
  // be built with the same number of particles.
  EXPECT_EQ(bytes.size(), 20u * 12) << "twenty vectors";
  ConstrainedParticleSystem other(ConstrainedParticleSystem::KindRefusingUpdate, 5);
  EXPECT_TRUE(Load(other, bytes, true));
  EXPECT_EQ(other.GetParticles()[4].position, (ZVec3{9, 9, 9}));
  bytes.resize(bytes.size() - 1);
  ConstrainedParticleSystem short1(ConstrainedParticleSystem::KindRefusingUpdate, 5);
  ZVec3 before = short1.GetParticles()[0].position;
  EXPECT_FALSE(Load(short1, bytes, true));
  EXPECT_EQ(short1.GetParticles()[0].position, before);
}

struct Damage {
  const char* name;
  u32 offset;  // of the 32-bit word to overwrite; ~0u: cut the save short instead
  s32 value;
  const char* reason;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test beside the one SaveTest already has.
class DamagedSaveTest : public SaveTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedSaveTest, FailsWithTheSystemUnchanged) {
  auto moving = MovingRagdoll();
  std::vector<u8> bytes = Saved(*moving);
  const Damage& d = GetParam();
  if (d.offset == ~0u)
    bytes.resize(bytes.size() - 6);
  else
    StoreLE32(bytes.data() + d.offset, u32(d.value));
  ConstrainedParticleSystem loaded(RagdollBody);
  loaded.SatisfyConstraints();
  ConstrainedParticleSystem reference(RagdollBody);
  // Copied before the load attempt, so it holds the state that a failed Load has to leave in
  // place.
  reference.CopyFrom(loaded);
  EXPECT_FALSE(Load(loaded, bytes));
  EXPECT_TRUE(log.Contains(std::string("ERROR: ConstrainedParticleSystem::Load: damaged save (") + d.reason));
  EXPECT_TRUE(SameBytes(loaded, reference));
}

// 772 here and 1064 for the specials; both hold only for a body of 16 particles and 24
// constraints.
constexpr u32 ConstraintsAt = 4 + 16 * ParticleBytes;
constexpr u32 SpecialsAt = ConstraintsAt + 4 + 24 * PairBytes;

// The too_many cases ask for one more than the body has: 17, 25 and 14 against 16, 24 and 13.
// Offset 784 is the second index of constraint 0, where 16 is one past the last particle. Offset
// 1072 is the first index of special pair 0, whose second index stays as saved. The short case
// leaves 1218 of 1224 bytes, ending inside the last special pair.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedSaveTest,
    ::testing::Values(Damage{"too_many_particles", 0, 17, "particle count"},
                      Damage{"negative_particles", 0, -1, "particle count"},
                      Damage{"too_many_constraints", ConstraintsAt, 25, "constraint count"},
                      Damage{"too_many_specials", SpecialsAt, 14, "special constraint count"},
                      Damage{"constraint_past_the_particles", ConstraintsAt + 4 + 8, 16,
                             "a constraint joins"},
                      Damage{"half_a_default_pair", SpecialsAt + 4 + 4, -1, "a constraint joins"},
                      Damage{"short", ~0u, 0, "the save ends early"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
