// Breath, blood spray and motion blur on characters whose bone services the tests answer: the effects
// are asked to draw as the view asks them (DrawAttached with the bone's world transform), without a
// view, so only their bindings and particles are looked at here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/geomsbase/zbloodspray.h"
#include "engine/geomsbase/zbreath.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmotionblur.h"
#include "engine/geomsextend/zlnkobj.h"
#include "tests/geomsbase/geomtestsupport.h"

// A character whose skeleton is the identity map of bone keys, every bone box of the volume given,
// and which notes what hangs on it.
class BoneHost : public ZLNKOBJ {
 public:
  BoneHost(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLNKOBJ(info, name, node) {}
  // The call is noted before the answer is given, so a refused request shows up in calls too. Only
  // the bone key is kept; the effect and its offset are ignored.
  bool AttachBaseGeomToBone(ZBaseGeom*, u32 boneKey, const ZMat3*, const ZVec3*) override {
    calls.push_back("attach " + std::to_string(boneKey));
    return accept;
  }
  void DetachBaseGeom(ZBaseGeom*, u32 boneKey) override {
    calls.push_back("detach " + std::to_string(boneKey));
  }
  // An index is the key plus 100, so the two cannot be mixed up unseen: key 15 becomes index 115,
  // which has a volume, while a raw 15 passed to GetBoneBoxVolume gets -1.
  int GetBoneIndex(int boneId) override { return boneId + 100; }
  float GetBoneBoxVolume(int bone) override { return bone >= 100 ? volume : -1.0f; }

  std::vector<std::string> calls;
  bool accept = true;
  // Stays 0 unless a test sets it. Set it before Spray, because the binding's intensity can be
  // read as soon as Spray returns.
  float volume = 0.0f;
};
ZGEOM_CLASSINFO(BoneHost, "ZLNKOBJ", 0x2F0C31, 0);

namespace {

// Keeps its own frame clock next to the system's. Both start at 1000, and Frame copies frameTime
// over the system's time, so a time set by hand lasts only until the next Frame.
class BoneEffectTest : public GeomTest {
 protected:
  BoneEffectTest() : GeomTest(64, 65536) {
    identity.SetIdentity();
    system->SetEngineTime(1000);
    system->SetFrameDuration(1.0f / 30.0f);
  }
  BoneHost* Host(const char* name) { return static_cast<BoneHost*>(Add(name, "BoneHost")); }
  // The class name also serves as the object's name. The cast is unchecked, so T must be the class
  // that className names.
  template <class T>
  T* Effect(const char* className) {
    auto* effect = static_cast<T*>(Add(className, className));
    effect->PreInit();
    return effect;
  }
  // One frame: the clock moves on and the effect is asked to draw on the bone.
  void Frame(ZGEOM* effect, ZGEOM* host, u32 bone, const ZVec3& at = {}) {
    // Time moves on before the draw, so the first Frame of a test draws at 1034 and the effect
    // sees time passed since a request made at 1000.
    frameTime += 34;
    system->SetEngineTime(frameTime);
    effect->DrawAttached(int(bone), nullptr, host, identity, at, 0);
  }

  ZMat3 identity;
  ZTime frameTime = 1000;
};

// Breath -------------------------------------------------------------------------------------------

TEST_F(BoneEffectTest, BreathIsPublishedAndBindsTheHeadOnRequest) {
  auto* breath = Effect<ZBreath>("ZBreath");
  s32 ref = 0;
  database->GetSceneCom()->GetLongValue("rBreath", &ref);
  EXPECT_EQ(u32(ref), Ref(breath));
  BoneHost* hero = Host("hero");
  breath->Breathe(hero);
  breath->Breathe(hero);
  // Both requests share one binding: the second only raises pending, which is why the head is
  // attached once.
  ASSERT_EQ(breath->GetBindingCount(), 1);
  EXPECT_EQ(breath->Binding(0).pending, 2);
  EXPECT_EQ(breath->Binding(0).boneKey, ZBoneParticle::HeadBone);
  EXPECT_EQ(hero->calls, (std::vector<std::string>{"attach 23"}));
  EXPECT_TRUE(breath->GetNode()->Has(ZBaseGeom::TreeHidden)) << "it is only drawn on bones";
}

TEST_F(BoneEffectTest, ARefusedOrOverflowingBreathRequestIsIgnored) {
  auto* breath = Effect<ZBreath>("ZBreath");
  BoneHost* shy = Host("shy");
  shy->accept = false;
  breath->Breathe(shy);
  EXPECT_EQ(breath->GetBindingCount(), 0);
  std::vector<BoneHost*> crowd;
  // One host more than the table is expected to hold. The refused host before them took no place,
  // so the first eight can all be bound.
  for (int i = 0; i < 9; ++i) crowd.push_back(Host(("c" + std::to_string(i)).c_str()));
  for (BoneHost* host : crowd) breath->Breathe(host);
  EXPECT_EQ(breath->GetBindingCount(), ZBreath::Bindings);
  EXPECT_TRUE(crowd[8]->calls.empty()) << "a full table does not ask the character";
}

TEST_F(BoneEffectTest, ABreathRequestOnFiveParticlesIsConsumedWithoutNewOnes) {
  auto* breath = Effect<ZBreath>("ZBreath");
  BoneHost* hero = Host("hero");
  breath->Breathe(hero);
  Frame(breath, hero, ZBoneParticle::HeadBone);
  BoneBinding& binding = breath->Binding(0);
  ASSERT_EQ(binding.count, 4);
  // A fifth particle, as a second puff's remains would leave it.
  binding.sim[4] = binding.sim[0];
  // Simulation and render data are parallel arrays under one count, so the made-up particle needs
  // its entry in both before count is raised.
  binding.render[4] = binding.render[0];
  binding.count = 5;
  breath->Breathe(hero);
  Frame(breath, hero, ZBoneParticle::HeadBone);
  // The request is used up although nothing is added. Each particle loses one step of alpha a
  // frame, so none has faded after two frames, and a count of 5 means no puff was started.
  EXPECT_EQ(binding.pending, 0);
  EXPECT_EQ(binding.count, 5);
}

TEST_F(BoneEffectTest, APuffLeavesTheMouthDrawnAsScriptedAndFades) {
  auto* breath = Effect<ZBreath>("ZBreath");
  BoneHost* hero = Host("hero");
  breath->Breathe(hero);
  // Bias draw 0.5 (sideways -0.25), base 0.2, then size, growth and three velocity draws per particle.
  system->Push({0.5f, 0.2f, 0.4f, 0.6f, 0.0f, 0.5f, 0.5f});
  Frame(breath, hero, ZBoneParticle::HeadBone, {100, 0, 0});
  BoneBinding& binding = breath->Binding(0);
  ASSERT_EQ(binding.count, 4);
  const BoneParticleSim& first = binding.sim[0];
  EXPECT_FLOAT_EQ(first.growth, 0.6f * 0.25f + 0.25f);
  // One whole step: x and z moved by the velocity, then damped; y rose by w = 1 step of lift.
  EXPECT_NEAR(first.position.x, 115.0f + 0.2f, 1e-4f);
  // Position moved by the full 0.2 while the velocity left behind is 0.2 * 0.85 = 0.17: the move
  // comes before the damping, and swapping them would break the position check.
  EXPECT_NEAR(first.velocity.x, 0.2f * 0.85f, 1e-5f);
  EXPECT_NEAR(first.velocity.z, -0.25f * 0.85f, 1e-5f);
  EXPECT_NEAR(first.velocity.y, 0.0125f, 1e-6f);
  // The drawn 0.4 plus 0.1 is the starting size, and one step adds the growth of 0.6 * 0.25 + 0.25
  // = 0.4, which makes 0.9.
  EXPECT_NEAR(binding.render[0].size, 0.4f + 0.1f + 0.4f, 1e-5f);
  // The colour is built from the alpha before this step's fade: 63 * 0x4000000 puts 252 into the
  // top byte above white, while the simulated alpha already stands at 62.
  EXPECT_EQ(binding.render[0].colour, 63u * 0x4000000u + 0xFFFFFFu);
  EXPECT_FLOAT_EQ(first.alpha, 62.0f);
  // 63 steps of 1/30 s later every particle has faded and the binding lets the head go.
  for (int frame = 0; frame < 70 && breath->GetBindingCount(); ++frame)
    Frame(breath, hero, ZBoneParticle::HeadBone, {100, 0, 0});
  // The loop ends early once the binding is gone. With 62 steps of alpha left and one lost per
  // frame, its 70 frames leave some room, and a binding that never let go would fail here.
  EXPECT_EQ(breath->GetBindingCount(), 0);
  EXPECT_EQ(hero->calls.back(), "detach 23");
}

TEST_F(BoneEffectTest, TheSecondUpdateCarriesTheMouthsMovementOnce) {
  auto* breath = Effect<ZBreath>("ZBreath");
  BoneHost* hero = Host("hero");
  breath->Breathe(hero);
  Frame(breath, hero, ZBoneParticle::HeadBone);
  const ZVec3 before = breath->Binding(0).sim[0].velocity;
  Frame(breath, hero, ZBoneParticle::HeadBone, {0, 0, 8});
  const ZVec3 after = breath->Binding(0).sim[0].velocity;
  // The mouth moved 8 along z between the first two draws; that is added to the velocity before
  // damping. From a z velocity of 0 it would give 6.8.
  EXPECT_NEAR(after.z, (before.z + 8.0f) * 0.85f, 1e-4f);
  // The mouth moves another 8, yet the velocity is merely damped, from 6.8 to 5.78 in that
  // example.
  Frame(breath, hero, ZBoneParticle::HeadBone, {0, 0, 16});
  EXPECT_NEAR(breath->Binding(0).sim[0].velocity.z, after.z * 0.85f, 1e-4f) << "only once";
}

TEST_F(BoneEffectTest, BindingsOfTheSameFrameShareItsSteps) {
  auto* breath = Effect<ZBreath>("ZBreath");
  BoneHost* one = Host("one");
  BoneHost* two = Host("two");
  breath->Breathe(one);
  breath->Breathe(two);
  system->SetEngineTime(2000);
  // DrawAttached is called directly because Frame would move the clock for each host. Both
  // bindings must lose one step, 63 to 62; if the first draw used up the frame's time, the second
  // would still be at 63.
  breath->DrawAttached(int(ZBoneParticle::HeadBone), nullptr, one, identity, {}, 0);
  breath->DrawAttached(int(ZBoneParticle::HeadBone), nullptr, two, identity, {}, 0);
  EXPECT_FLOAT_EQ(breath->Binding(0).sim[0].alpha, 62.0f);
  EXPECT_FLOAT_EQ(breath->Binding(1).sim[0].alpha, 62.0f);
}

TEST_F(BoneEffectTest, AnIdleBreathBindingIsReleasedAtTheNextRequest) {
  auto* breath = Effect<ZBreath>("ZBreath");
  BoneHost* hero = Host("hero");
  BoneHost* other = Host("other");
  breath->Breathe(hero);
  // One tick past the idle limit. The clock alone releases nothing: the old binding goes during
  // the next Breathe, here one for another character.
  system->SetEngineTime(1000 + ZBreath::IdleTicks + 1);
  breath->Breathe(other);
  ASSERT_EQ(breath->GetBindingCount(), 1);
  EXPECT_EQ(breath->Binding(0).character, Ref(other));
  EXPECT_EQ(hero->calls, (std::vector<std::string>{"attach 23", "detach 23"}));
}

TEST_F(BoneEffectTest, ABindingWhoseCharacterIsGoneIsReleasedWithoutCallingIt) {
  auto* breath = Effect<ZBreath>("ZBreath");
  BoneHost* hero = Host("hero");
  breath->Breathe(hero);
  // The binding holds the character by reference value, not by pointer, so it can find out that
  // the character no longer exists.
  delete hero;
  system->SetEngineTime(1000 + ZBreath::IdleTicks + 1);
  // A null character still triggers the clearing of idle bindings but gets none of its own, hence
  // the count of 0.
  breath->Breathe(nullptr);
  EXPECT_EQ(breath->GetBindingCount(), 0);
}

TEST_F(BoneEffectTest, DetachingLetsEveryBoundBoneGoAndAttachingBindsItAgain) {
  auto* breath = Effect<ZBreath>("ZBreath");
  BoneHost* hero = Host("hero");
  breath->Breathe(hero);
  // Detaching lets the bone go but keeps what was bound, since attaching again binds the head
  // without a new Breathe.
  breath->SetDetached(true);
  breath->SetDetached(false);
  EXPECT_EQ(hero->calls, (std::vector<std::string>{"attach 23", "detach 23", "attach 23"}));
}

// Blood --------------------------------------------------------------------------------------------

struct IntensityCase {
  // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
  // digits and underscores.
  const char* what;
  u32 bone;
  float volume;
  float intensity;
};

// The fixture already is a googletest Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SprayIntensityTest : public BoneEffectTest, public ::testing::WithParamInterface<IntensityCase> {};

TEST_P(SprayIntensityTest, IntensityFollowsTheBoneVolume) {
  const IntensityCase& c = GetParam();
  auto* blood = Effect<ZBloodSpray>("ZBloodSpray");
  BoneHost* hero = Host("hero");
  hero->volume = c.volume;
  blood->Spray(hero, c.bone, {1, 0, 0}, false);
  ASSERT_EQ(blood->GetBindingCount(), 1);
  EXPECT_FLOAT_EQ(blood->Binding(0).intensity, c.intensity);
}

// The expected values divide the volume by 500 for the arm and by 50 for the head, capped at 1:
// 100 / 500 = 0.2 and 20 / 50 = 0.4, while 100 / 50 = 2 and 900 / 500 = 1.8 are cut.
INSTANTIATE_TEST_SUITE_P(Cases, SprayIntensityTest,
                         ::testing::Values(IntensityCase{"arm", 15, 100.0f, 0.2f},
                                           IntensityCase{"head", 23, 20.0f, 0.4f},
                                           IntensityCase{"head_capped", 23, 100.0f, 1.0f},
                                           IntensityCase{"large_arm_capped", 15, 900.0f, 1.0f}),
                         [](const ::testing::TestParamInfo<IntensityCase>& info) { return info.param.what; });

TEST_F(BoneEffectTest, SprayQueuesAtMostTwoNormalisedDirectionsAndZeroStaysZero) {
  auto* blood = Effect<ZBloodSpray>("ZBloodSpray");
  BoneHost* hero = Host("hero");
  blood->Spray(hero, 15, {0, 0, 0}, false);
  blood->Spray(hero, 15, {0, 3, 4}, false);
  blood->Spray(hero, 15, {1, 0, 0}, false);
  BoneBinding& binding = blood->Binding(0);
  // The third direction is dropped and does not replace an older one. {0, 3, 4} has length 5 and
  // is stored as {0, 0.6, 0.8}; the zero vector must not be divided by its length.
  EXPECT_EQ(binding.pending, 2);
  EXPECT_EQ(binding.queued[0], (ZVec3{0, 0, 0}));
  EXPECT_NEAR(binding.queued[1].y, 0.6f, 1e-6f);
  EXPECT_NEAR(binding.queued[1].z, 0.8f, 1e-6f);
}

TEST_F(BoneEffectTest, SprayDoesNothingWithoutBloodOrWhenSuppressed) {
  auto* blood = Effect<ZBloodSpray>("ZBloodSpray");
  BoneHost* hero = Host("hero");
  // Suppressed by the argument while blood is still on; the calls after it leave the argument
  // false and rely on the setting. Neither way may get as far as asking the character for a bone.
  blood->Spray(hero, 15, {1, 0, 0}, true);
  system->SetBlood(false);
  blood->Spray(hero, 15, {1, 0, 0}, false);
  blood->SprayAt(hero, {}, {1, 0, 0}, false);
  EXPECT_EQ(blood->GetBindingCount(), 0);
  EXPECT_TRUE(hero->calls.empty());
}

TEST_F(BoneEffectTest, ASpurtWithAZeroDirectionMovesOnlyByItsRandomVelocity) {
  auto* blood = Effect<ZBloodSpray>("ZBloodSpray");
  BoneHost* hero = Host("hero");
  hero->volume = 500.0f;  // intensity 1
  blood->Spray(hero, 15, {0, 0, 0}, false);
  // Six particles: size, growth, then three velocity draws each; 0.75 gives +1 per component.
  system->Push({0, 0, 0.75f, 0.75f, 0.75f, 0, 0, 0.75f, 0.75f, 0.75f, 0, 0, 0.75f, 0.75f, 0.75f});
  // The 15 pushed values script three of the six particles, so the checks stay with the first and
  // the third.
  Frame(blood, hero, 15);
  BoneBinding& binding = blood->Binding(0);
  ASSERT_EQ(binding.count, 6);
  EXPECT_NEAR(binding.sim[0].velocity.x, -0.5f * 0.85f, 1e-5f) << "the first two fly back";
  EXPECT_NEAR(binding.sim[2].velocity.x, 1.0f * 0.85f, 1e-5f);
  EXPECT_NEAR(binding.sim[2].position.x, 15.0f + 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(binding.sim[2].alpha, 15.0f - 1.0f);
  // As with breath, the colour shows the alpha before the fade: 15 gives 0xF0 in the top byte,
  // while the simulated alpha is already 14.
  EXPECT_EQ(binding.render[2].colour, 15u * 0x10000000u + 0xFFFFFFu);
}

TEST_F(BoneEffectTest, ASpurtIsScaledBy32AndAThirdRequestBeforeTheDrawIsIgnored) {
  auto* blood = Effect<ZBloodSpray>("ZBloodSpray");
  BoneHost* hero = Host("hero");
  hero->volume = 500.0f;
  blood->Spray(hero, 15, {0, 1, 0}, false);
  blood->Spray(hero, 15, {0, 1, 0}, false);
  blood->Spray(hero, 15, {0, 1, 0}, false);
  system->Push({0, 0, 0.5f, 0.5f, 0.5f});
  Frame(blood, hero, 15);
  BoneBinding& binding = blood->Binding(0);
  EXPECT_EQ(binding.count, 12) << "two spurts of six";
  // Draws of 0.5 add no random velocity, so what remains is 32 * 1 * -0.5 = -16 for a particle
  // that flies back, damped once to -13.6.
  EXPECT_NEAR(binding.sim[0].velocity.y, -16.0f * 0.85f, 1e-4f);
  EXPECT_EQ(binding.pending, 0);
}

TEST_F(BoneEffectTest, SprayAtAddsAColumnOfSixOnTheGroundBinding) {
  auto* blood = Effect<ZBloodSpray>("ZBloodSpray");
  BoneHost* hero = Host("hero");
  system->Push({});  // every draw 0
  blood->SprayAt(hero, {10, 100, 0}, {0, 0, 0}, false);
  ASSERT_EQ(blood->GetBindingCount(), 1);
  BoneBinding& binding = blood->Binding(0);
  EXPECT_EQ(binding.boneKey, ZBoneParticle::GroundBone);
  ASSERT_EQ(binding.count, 6);
  for (int k = 0; k < 6; ++k)
    EXPECT_FLOAT_EQ(binding.sim[k].position.y, 100.0f + 5.0f * float(k + 1) - 75.0f);
  // No Frame has run, so there is no damping: SprayAt places its particles at once. A draw of 0
  // gives -2, and 10 is added upwards.
  EXPECT_FLOAT_EQ(binding.sim[0].velocity.y, -2.0f + 10.0f);
  // The first of these two calls still finds six particles and makes them twelve; the second finds
  // more than six and adds none.
  blood->SprayAt(hero, {10, 100, 0}, {0, 0, 0}, false);
  blood->SprayAt(hero, {10, 100, 0}, {0, 0, 0}, false);
  EXPECT_EQ(binding.count, 12) << "a binding holding more than six takes no more";
}

TEST_F(BoneEffectTest, ABloodBindingExpiresOnlyAtALaterSpray) {
  auto* blood = Effect<ZBloodSpray>("ZBloodSpray");
  BoneHost* hero = Host("hero");
  blood->Spray(hero, 15, {1, 0, 0}, false);
  Frame(blood, hero, 15);
  // Exactly ExpiryTicks after the last draw is already enough, but the binding stays until the
  // spray on bone 16 clears it, so the detach comes before the new attach.
  system->SetEngineTime(frameTime + ZBloodSpray::ExpiryTicks);
  ASSERT_EQ(blood->GetBindingCount(), 1);
  blood->Spray(hero, 16, {1, 0, 0}, false);
  ASSERT_EQ(blood->GetBindingCount(), 1);
  EXPECT_EQ(blood->Binding(0).boneKey, 16u);
  EXPECT_EQ(hero->calls, (std::vector<std::string>{"attach 15", "detach 15", "attach 16"}));
}

TEST_F(BoneEffectTest, ABloodBindingNeverDrawnExpiresAtTheNextFramesSpray) {
  auto* blood = Effect<ZBloodSpray>("ZBloodSpray");
  BoneHost* hero = Host("hero");
  blood->Spray(hero, 15, {1, 0, 0}, false);
  blood->Spray(hero, 15, {1, 0, 0}, false);  // the same frame keeps it
  EXPECT_EQ(blood->Binding(0).pending, 2);
  system->SetEngineTime(1001);
  blood->Spray(hero, 15, {1, 0, 0}, false);
  // The old binding would have stayed at its limit of 2, so a count of 1 shows that it was
  // replaced.
  EXPECT_EQ(blood->Binding(0).pending, 1) << "made again";
}

// Motion blur --------------------------------------------------------------------------------------

struct BlurCase {
  const char* what;
  ZVec3 move;
  int copies;
};

class BlurCopiesTest : public BoneEffectTest, public ::testing::WithParamInterface<BlurCase> {};

TEST_P(BlurCopiesTest, CopiesFollowTheDistanceMoved) {
  const BlurCase& c = GetParam();
  auto* blur = Effect<ZMotionBlur>("ZMotionBlur");
  ZMotionBlur::Trail* trail = blur->FindTrail(1, 0);
  ASSERT_NE(trail, nullptr);
  ZMatPos copies[ZMotionBlur::MaxCopies];
  // This call also stores the origin as the previous place, so the move given to the next call is
  // the whole distance covered.
  EXPECT_EQ(blur->TrailCopies(*trail, identity, {}, copies), 0) << "a fresh trail draws nothing";
  ASSERT_EQ(blur->TrailCopies(*trail, identity, c.move, copies), c.copies);
  // An infinite move has no place worth comparing; for that case only the number of copies is
  // checked.
  if (std::isfinite(c.move.x)) {
    EXPECT_EQ(copies[0].pos, c.move) << "the first copy stands where the object is";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlurCopiesTest,
                         ::testing::Values(BlurCase{"still", {0, 0, 0}, 1}, BlurCase{"eight", {0, 8, 0}, 3},
                                           BlurCase{"hundred_capped", {100, 0, 0}, 16},
                                           BlurCase{"not_finite", {INFINITY, 0, 0}, 1}),
                         [](const ::testing::TestParamInfo<BlurCase>& info) { return info.param.what; });

TEST_F(BoneEffectTest, CopiesStepBackTowardsThePreviousPlace) {
  auto* blur = Effect<ZMotionBlur>("ZMotionBlur");
  ZMotionBlur::Trail* trail = blur->FindTrail(1, 0);
  ZMatPos copies[ZMotionBlur::MaxCopies];
  blur->TrailCopies(*trail, identity, {}, copies);
  ASSERT_EQ(blur->TrailCopies(*trail, identity, {8, 0, 0}, copies), 3);
  // Three copies divide the way into thirds: 8, 5.33 and 2.67. The previous place at 0 gets no
  // copy of its own.
  EXPECT_NEAR(copies[1].pos.x, 8.0f * (2.0f / 3.0f), 1e-5f);
  EXPECT_NEAR(copies[2].pos.x, 8.0f / 3.0f, 1e-5f);
}

TEST_F(BoneEffectTest, StaleTrailsMakeRoomAndAFullTableRefusesANewOne) {
  auto* blur = Effect<ZMotionBlur>("ZMotionBlur");
  for (uword key = 1; key <= ZMotionBlur::MaxTrails; ++key) ASSERT_NE(blur->FindTrail(key, 0), nullptr);
  // Every trail was used at the current time, so none is stale and there is no place to free.
  EXPECT_EQ(blur->FindTrail(99, 0), nullptr);
  // Trail 1 is used again later; the others are stale by the previous frame's time.
  system->SetEngineTime(1500);
  ZMotionBlur::Trail* kept = blur->FindTrail(1, 0);
  // Cleared by hand as a mark: a trail made anew would be fresh again, so the last check can tell
  // the two apart.
  kept->fresh = false;
  system->SetEngineTime(1600);
  system->SetPreviousEngineTime(1000 + ZMotionBlur::StaleTicks + 1);
  ZMotionBlur::Trail* made = blur->FindTrail(99, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->fresh);
  // Trail 1, used at 1500, and the new one are left; all the others were last used at 1000 and
  // were dropped together, not just one to make room.
  EXPECT_EQ(blur->GetTrailCount(), 2);
  EXPECT_EQ(blur->FindTrail(1, 0), kept) << "an old trail that matches is kept";
  EXPECT_FALSE(kept->fresh);
}

}  // namespace
