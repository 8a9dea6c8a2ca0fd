// The particle emitter on a geom of a running scene with a controller and the template "Dust"
// (particles live 10 s, no gravity): catch-up emission, the cone, the out-of-view limit, the template
// found by name, the start delay, the end of emission, a saved emitter and the debug emitter.
#include "engine/eventsbase/zgeomparticleemitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/zstdlib/dbread.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/particletestsupport.h"

// A character whose hand bone stands where the test puts it.
class EmitterHand : public ZLNKOBJ {
 public:
  EmitterHand(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLNKOBJ(info, name, node) {}
  bool ForwardBone5(ZBaseGeom*, ZMat3* mat, ZVec3* pos) override {
    mat->SetIdentity();
    *pos = hand;
    return true;
  }
  ZVec3 hand = {};
};
ZGEOM_CLASSINFO(EmitterHand, "ZLNKOBJ", 0x2F0C16, 0);

namespace {

constexpr ZTime Now = 10 * 1024;

struct EmitterSetup {
  bool global = true;
  float interval = 0.1f;
  ZVec3 speed{0.0f, 0.0f, 0.0f};
  float inner = 0.0f, outer = 0.0f;  // degrees
  bool byName = false;               // no reference, only the name
  const char* name = "Dust";
  float deactivate = 0.0f;
  bool deactivateOwner = false;
  float startDelay = 0.0f;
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
  // The emitter's property section, in the order of its property template.
  void WriteEmitter(Properties& block, const EmitterSetup& s) {
    block.WriteGeomRef(s.byName ? 0 : Ref(dust));
    block.WriteBool(s.global);
    block.WriteBool(false);
    block.WriteFloat(s.interval);
    block.WriteFloat(s.deactivate);
    WriteVector(block, {0.0f, 0.0f, 0.0f});
    block.WriteFloat(s.inner);
    block.WriteFloat(s.outer);
    WriteVector(block, s.speed);
    block.WriteFloat(0.0f);
    block.WriteMsg(EngineMessageId("Activate"));
    block.WriteBool(true);
    block.WriteBool(s.deactivateOwner);
    block.WriteFloat(s.startDelay);
    block.WriteString(s.name);
    block.WriteGroup();
  }
  ZGEOM_ParticleEmitter* Attach(const EmitterSetup& s) {
    auto* emitter = static_cast<ZGEOM_ParticleEmitter*>(owner->CreateEvent("ParticleEmitter", 0));
    Properties block;
    WriteEmitter(block, s);
    DBLK data = block.Read();
    DBREAD reader(data);
    emitter->ReadProperties(&reader);
    emitter->CallTimed(EVENT_INIT, uword(owner), 0);
    return emitter;
  }
  // Keeps the section's entries (past the block's header word) for the emitter in the scene's
  // store, as the scene load does.
  void KeepSection(ZEventBase* emitter, const EmitterSetup& s) {
    Properties block;
    WriteEmitter(block, s);
    u32 size = block.GetBlockSize() - 4;
    auto* copy = static_cast<u8*>(EngineAlloc(size));
    memcpy(copy, static_cast<u8*>(block.GetBlock()) + 4, size);
    emitter->SetDataBlockIndex(store->AddLooseBlock(copy, size));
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

TEST_F(EmitterTest, OnACarriedItemTheEmitterFollowsTheHandBone) {
  auto* guard = static_cast<EmitterHand*>(Add("Guard", "EmitterHand"));
  guard->SetPos({100.0f, 0.0f, 0.0f});
  guard->hand = {0.0f, 10.0f, 0.0f};
  auto* torch = static_cast<ZItem*>(Add("Torch", "ZItem"));
  // Where its node was placed last, far from the hand.
  torch->SetPos({-50.0f, 0.0f, 0.0f});
  torch->AttachToOwner(Ref(guard), nullptr, false);
  owner = Add("Flame", "ZSTDOBJ", torch);
  torch->GetNode()->SetTreeHidden(true);
  ZGEOM_ParticleEmitter* emitter = Attach({.interval = 0.25f});
  FrameAt(emitter, Now);
  FrameAt(emitter, Now + 1024);
  FrameAt(emitter, Now + 2048);
  ASSERT_GE(Count(), 5u);
  const ParticleRecord& newest = Head()->particles[Count() - 1];
  ZVec3 start = newest.base + newest.decay;
  EXPECT_NEAR(start.x, 100.0f, 1e-3f);
  EXPECT_NEAR(start.y, 10.0f, 1e-3f);
  EXPECT_NEAR(start.z, 0.0f, 1e-3f);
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

TEST_F(EmitterTest, TheDebugEmitterActivatesOnSpaceOnlyWithDebugKeysOn) {
  for (bool debugKeys : {false, true}) {
    ZGEOM_ParticleEmitter* emitter = Attach({.interval = 0.25f});
    auto* debug = static_cast<ZGEOM_ParticleEmitterDebug*>(owner->CreateEvent("ParticleEmitterDebug", 0));
    ASSERT_NE(debug, nullptr);
    if (debugKeys) {
      system->EnableDebugOptions();
      system->ToggleDebugKeys();
    }
    FrameAt(emitter, Now);
    system->SetEngineTime(Now + 5000);
    debug->OnFrameUpdate();  // no key yet
    EXPECT_EQ(emitter->GetLastEmission(), Now) << debugKeys;
    system->PressKey(ZGEOM_ParticleEmitterDebug::SpaceKey);
    debug->OnFrameUpdate();
    // "Activate" restarts the emitter from now.
    EXPECT_EQ(emitter->GetLastEmission(), debugKeys ? Now + 5000 : Now) << debugKeys;
    owner->RemoveEventByName("ParticleEmitterDebug");
    owner->RemoveEventByName("ParticleEmitter");
  }
}

TEST_F(EmitterTest, TheStartDelayHoldsTheFirstParticleBackUntilItEnds) {
  // Started at Now with a delay of 0.5 s: nothing before Now + 512, then the first particle is born
  // when the delay ends (none for the time the delay ran).
  ZGEOM_ParticleEmitter* emitter = Attach({.interval = 0.1f, .startDelay = 0.5f});
  FrameAt(emitter, Now);
  FrameAt(emitter, Now + 256);
  FrameAt(emitter, Now + 511);
  EXPECT_EQ(Count(), 0u);
  FrameAt(emitter, Now + 614);
  ASSERT_EQ(Count(), 1u);
  EXPECT_NEAR(Head()->particles[0].spawn, float(Now + 512) / 1024.0f, 1.5f / 1024.0f);
  FrameAt(emitter, Now + 768);
  EXPECT_EQ(Count(), 3u);  // born at 0.6 and 0.7 s
}

TEST_F(EmitterTest, AfterFDeactivateTheOwnerIsDeactivatedOrDeleted) {
  struct Case {
    bool deactivateOwner;
    bool frameCurrent;  // "FrameCurrent" ends it at the next frame
  };
  // Deleting takes the fixture's owner: that case comes last.
  for (const Case& c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
    u32 ownerRef = Ref(owner);
    ZGEOM_ParticleEmitter* emitter =
        Attach({.interval = 0.25f, .deactivate = 1.0f, .deactivateOwner = c.deactivateOwner});
    FrameAt(emitter, Now);
    FrameAt(emitter, c.frameCurrent ? Now + 100 : Now + 1024);
    ASSERT_TRUE(Alive(ownerRef));
    EXPECT_FALSE(owner->GetNode()->Has(ZBaseGeom::Inactive));
    EXPECT_TRUE(emitter->GetRegistrations() & EVENT_FRAME);
    if (c.frameCurrent) owner->ReceiveMessage(EngineMessageId("FrameCurrent"), 0, nullptr);
    FrameAt(emitter, c.frameCurrent ? Now + 101 : Now + 1025);
    if (!c.deactivateOwner) {
      EXPECT_FALSE(Alive(ownerRef));
      continue;
    }
    EXPECT_TRUE(owner->GetNode()->Has(ZBaseGeom::Inactive));
    EXPECT_FALSE(emitter->GetRegistrations() & EVENT_FRAME);
    owner->RemoveEventByName("ParticleEmitter");
    owner->Activate();
    system->SetEngineTime(Now);
  }
}

TEST_F(EmitterTest, ALoadedEmitterResumesWithItsKeptProperties) {
  EmitterSetup setup{.interval = 0.1f, .speed = {0.0f, 0.0f, 2.0f}};
  ZGEOM_ParticleEmitter* saved = Attach(setup);
  FrameAt(saved, Now);
  FrameAt(saved, Now + 358);
  ASSERT_EQ(Count(), 4u);
  const std::vector<u8> bytes = SavedStateRecord(saved);
  ZTime lastEmission = saved->GetLastEmission();
  float remainder = saved->GetRemainder();
  owner->RemoveEventByName("ParticleEmitter");

  // The loaded routine is attached without properties: they come from its kept section.
  auto* loaded = static_cast<ZGEOM_ParticleEmitter*>(owner->CreateEvent("ParticleEmitter", 0));
  loaded->Attach(owner);
  KeepSection(loaded, setup);
  ASSERT_TRUE(LoadStateRecord(loaded, bytes));
  EXPECT_EQ(loaded->GetLastEmission(), lastEmission);
  EXPECT_FLOAT_EQ(loaded->GetRemainder(), remainder);
  EXPECT_FLOAT_EQ(loaded->GetTotalAge(), 10.0f);

  // Every 0.1 s into the same controller, along the kept speed.
  FrameAt(loaded, Now + 358 + 205);
  ASSERT_EQ(Count(), 6u);
  EXPECT_NEAR(VelocityOf(5).z, 2.0f, 1e-3f);
}
