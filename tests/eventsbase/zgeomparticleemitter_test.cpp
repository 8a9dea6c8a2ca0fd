// The particle emitter on a geom of a running scene with a controller and the template "Dust"
// (particles live 10 s, no gravity): catch-up emission, the cone, the out-of-view limit, the template
// found by name and the debug emitter.
#include "engine/eventsbase/zgeomparticleemitter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/zstdlib/dbread.h"
#include "tests/geomsbase/particletestsupport.h"

namespace {

constexpr ZTime Now = 10 * 1024;

struct EmitterSetup {
  bool global = true;
  float interval = 0.1f;
  ZVec3 speed{0.0f, 0.0f, 0.0f};
  float inner = 0.0f, outer = 0.0f;  // degrees
  bool byName = false;               // no reference, only the name
  const char* name = "Dust";
};

void WriteVector(Properties& w, const ZVec3& v) {
  const float values[] = {v.x, v.y, v.z};
  w.WriteFloatArray(values, 3);
}

class EmitterTest : public ParticleTest {
 protected:
  EmitterTest() {
    controller = AddController();
    TemplateSpec spec;
    spec.gravity = {0.0f, 0.0f, 0.0f};
    spec.maxAge = 10.0f;
    dust = AddTemplate("Dust", spec);
    owner = Add("Nozzle", "ZSTDOBJ");
    owner->SetPos({5.0f, 0.0f, 0.0f});
  }
  ZGEOM_ParticleEmitter* Attach(const EmitterSetup& s) {
    auto* emitter = static_cast<ZGEOM_ParticleEmitter*>(owner->CreateEvent("ParticleEmitter", 0));
    Properties block;
    block.WriteGeomRef(s.byName ? 0 : Ref(dust));
    block.WriteBool(s.global);
    block.WriteBool(false);
    block.WriteFloat(s.interval);
    block.WriteFloat(0.0f);
    WriteVector(block, {0.0f, 0.0f, 0.0f});
    block.WriteFloat(s.inner);
    block.WriteFloat(s.outer);
    WriteVector(block, s.speed);
    block.WriteFloat(0.0f);
    block.WriteMsg(EngineMessageId("Activate"));
    block.WriteBool(true);
    block.WriteBool(false);
    block.WriteFloat(0.0f);
    block.WriteString(s.name);
    block.WriteGroup();
    DBLK data = block.Read();
    DBREAD reader(data);
    emitter->ReadProperties(&reader);
    emitter->CallTimed(EVENT_INIT, uword(owner), 0);
    return emitter;
  }
  const ParticleBlock* Head() {
    u32 head = controller->GetEntry(1).head;
    return head ? &controller->Block(head) : nullptr;
  }
  u32 Count() { return Head() ? Head()->count : 0; }
  // The particle's start velocity, from its record: u0 = terminal velocity - decay x friction.
  ZVec3 VelocityOf(int i) { return dust->GetTerminalVelocity() - Head()->particles[i].decay * 0.5f; }
  void FrameAt(ZEventBase* emitter, ZTime at) {
    system->SetTimeDelta(float(at - system->GetEngineTime()) / 1024.0f);
    system->SetEngineTime(at);
    static_cast<ZGEOM_ParticleEmitter*>(emitter)->OnFrameUpdate();
  }

  ZParticleController* controller;
  ZParticleTemplate* dust;
  ZGEOM* owner;
};

}  // namespace

TEST_F(EmitterTest, AFrameThirtyFiveHundredthsBehindEmitsFourParticlesSpreadOverIt) {
  ZGEOM_ParticleEmitter* emitter = Attach({});
  FrameAt(emitter, Now);  // the first frame only notes the time
  EXPECT_EQ(Count(), 0u);
  FrameAt(emitter, Now + 358);
  ASSERT_EQ(Count(), 4u);
  const float ages[] = {0.35f, 0.25f, 0.15f, 0.05f};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(float(Now + 358) / 1024.0f - Head()->particles[i].spawn, ages[i], 1.5f / 1024.0f) << i;
  EXPECT_NEAR(float(s32(emitter->GetLastEmission() - (Now + 358))) / 1024.0f, 0.05f, 1.5f / 1024.0f);
  EXPECT_LT(emitter->GetRemainder(), 1.0f / 1024.0f);
}

TEST_F(EmitterTest, ConeAnglesZeroEmitAlongTheSpeed) {
  ZGEOM_ParticleEmitter* emitter = Attach({.interval = 0.25f, .speed = {3.0f, 0.0f, 4.0f}});
  FrameAt(emitter, Now);
  FrameAt(emitter, Now + 1024);
  ASSERT_EQ(Count(), 4u);
  for (int i = 0; i < 4; ++i) {
    ZVec3 v = VelocityOf(i);
    EXPECT_NEAR(v.x, 3.0f, 1e-3f) << i;
    EXPECT_NEAR(v.y, 0.0f, 1e-3f) << i;
    EXPECT_NEAR(v.z, 4.0f, 1e-3f) << i;
  }
}

TEST_F(EmitterTest, AWideConeKeepsTheSpeedAndAZeroSpeedEmitsResting) {
  ZGEOM_ParticleEmitter* emitter = Attach({.interval = 0.25f, .speed = {0.0f, 2.0f, 0.0f}, .outer = 180.0f});
  FrameAt(emitter, Now);
  FrameAt(emitter, Now + 1024);
  ASSERT_EQ(Count(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(VelocityOf(i).Length(), 2.0f, 1e-3f) << i;
}

TEST_F(EmitterTest, AfterALongTimeOutOfViewOnlyParticlesYoungEnoughToLiveAreEmitted) {
  ZGEOM_ParticleEmitter* emitter = Attach({.global = false, .interval = 1.0f});
  EXPECT_FLOAT_EQ(emitter->GetTotalAge(), 10.0f);
  owner->GetNode()->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
  FrameAt(emitter, Now);
  owner->GetNode()->ModifyFlags(0, ZBaseGeom::HasDrawEntry);
  FrameAt(emitter, Now + 100 * 1024);  // out of view: nothing
  EXPECT_EQ(Count(), 0u);
  owner->GetNode()->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
  FrameAt(emitter, Now + 200 * 1024);
  EXPECT_EQ(Count(), 10u);
}

TEST_F(EmitterTest, TheTemplateIsFoundByNameAndItsAbsenceIsWarnedAbout) {
  ZGEOM_ParticleEmitter* emitter = Attach({.byName = true});
  EXPECT_EQ(emitter->GetTemplate(), Ref(dust));
  EXPECT_NE(owner->FindEvent("ParticleEmitter"), nullptr);
  owner->RemoveEventByName("ParticleEmitter");
  Attach({.byName = true, .name = "Smoke"});
  EXPECT_NE(log.text().find("WARNING: Can't find template Smoke for emitter on Nozzle"), std::string::npos);
  EXPECT_NE(log.text().find("WARNING: No particle emitter or not a ZParticleTemplate for Nozzle"),
            std::string::npos);
}

TEST_F(EmitterTest, AnIntervalOfZeroIsRefused) {
  Attach({.interval = 0.0f});
  EXPECT_NE(log.text().find("interval must be above 0"), std::string::npos);
}

TEST_F(EmitterTest, TheDebugEmitterDoesNothingWithDebugKeysOff) {
  ZGEOM_ParticleEmitter* emitter = Attach({.interval = 0.25f});
  auto* debug = static_cast<ZGEOM_ParticleEmitterDebug*>(owner->CreateEvent("ParticleEmitterDebug", 0));
  ASSERT_NE(debug, nullptr);
  FrameAt(emitter, Now);
  system->SetEngineTime(Now + 5000);
  system->PressKey(ZGEOM_ParticleEmitterDebug::SpaceKey);
  debug->OnFrameUpdate();
  EXPECT_EQ(emitter->GetLastEmission(), Now);  // no "Activate": the emitter was not restarted
}
