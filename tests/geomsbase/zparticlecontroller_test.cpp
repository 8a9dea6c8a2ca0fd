// The particle controller: blocks from the pool, emission, ageing and passing on, the closed-form
// law, the usage display, the "Activate" message, drawing and saved games.
#include "engine/geomsbase/zparticlecontroller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/drawing/zviewdrawcontext.h"
#include "engine/geomsbase/particlelaw.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/zconsole.h"
#include "engine/zwindows/zwindowobject.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/particletestsupport.h"

namespace {

using ControllerTest = ParticleTest;

// A head is a one-based block number, with 0 for an entry that has no block. The pool therefore
// hands out 64 first, then 63. The 64 particles of the first loop steps and the opening emission
// fill block 64, and the 65th needs a new block, which is linked in front of the full one. Two
// blocks are then gone from the pool of 64, which leaves 62.
TEST_F(ControllerTest, TakesBlocksFromTheTopOfThePoolAndOpensANewHeadWhenFull) {
  auto* controller = AddController();
  s32 dust = IndexOf(AddTemplate("Dust"));
  ASSERT_EQ(dust, 1);
  Emit(controller, dust);
  EXPECT_EQ(controller->GetEntry(dust).head, 64u) << "block 63 is taken first";
  for (int i = 1; i < 65; ++i) Emit(controller, dust);
  u32 head = controller->GetEntry(dust).head;
  EXPECT_EQ(head, 63u);
  EXPECT_EQ(controller->Block(head).count, 1u);
  EXPECT_EQ(controller->Block(head).next, 64u) << "the full block stays behind the new head";
  EXPECT_EQ(controller->Block(64).count, 64u);
  EXPECT_EQ(controller->FreeBlockCount(), 62);
  // The spin direction travels inside the death value, so it is read back from there and needs no
  // field of its own.
  EXPECT_TRUE(SpinFlagOf(controller->Block(64).particles[0].death))
      << "the 1st particle of a block spins back";
  EXPECT_FALSE(SpinFlagOf(controller->Block(64).particles[1].death));
}

TEST_F(ControllerTest, EmitsNothingOutsideTheFilledEntriesOrForATemplateWithoutPrimitive) {
  auto* controller = AddController();
  TemplateSpec hidden;
  hidden.instances = 0;
  s32 index = IndexOf(AddTemplate("Hidden", hidden));
  // With one template registered, index 1 is the filled entry. The values cover both sides of it:
  // 0 and -1 lie below, 2 and 256 are table entries still unfilled, and 257 and 1000 lie past the
  // table.
  for (s32 bad : {0, -1, 2, 256, 257, 1000}) Emit(controller, bad);
  // This index is a registered one, so the refusal comes from the template having no instances. No
  // block may be taken for it either, since an empty block would leave the free count one short.
  Emit(controller, index);
  EXPECT_EQ(controller->FreeBlockCount(), ParticlePool::BlockCount);
  EXPECT_EQ(controller->GetEntry(index).head, 0u);
}

TEST_F(ControllerTest, AParticleIsDrawnFromTheUpdateAfterItsEmissionUntilItDies) {
  auto* controller = AddController();
  TemplateSpec spec;
  spec.maxAge = 0.5f;
  s32 index = IndexOf(AddTemplate("Dust", spec));
  Emit(controller, index);
  u32 head = controller->GetEntry(index).head;
  // Emission alone leaves the batch empty. The batch count is filled in by the update, so a block
  // can hold particles that are not drawn yet.
  EXPECT_EQ(controller->Block(head).batch.count, 0u);
  // The clock runs at 1024 ticks a second, so 256 ticks are 0.25 s and the batch time moves from
  // 10 to 10.25. The particle was emitted at 10 with a life of 0.5 s and dies at 10.5.
  Advance(256);
  controller->Update();
  EXPECT_EQ(controller->Block(head).batch.count, 1u);
  EXPECT_FLOAT_EQ(controller->Block(head).batch.time, 10.25f);
  EXPECT_FLOAT_EQ(controller->Block(head).earliestDeath, controller->Block(head).particles[0].death);
  // The second quarter second brings the time to 10.5, exactly the death time. The comparison is
  // strict, so the particle stays for this update, and one more tick is needed to remove it and
  // give its block back.
  Advance(256);
  controller->Update();
  EXPECT_EQ(controller->Block(head).count, 1u) << "the block is scanned only after its earliest death";
  Advance(1);
  controller->Update();
  EXPECT_EQ(controller->GetEntry(index).head, 0u);
  EXPECT_EQ(controller->FreeBlockCount(), ParticlePool::BlockCount);
}

TEST_F(ControllerTest, ParticlesWithoutLifeDieAtTheNextUpdate) {
  auto* controller = AddController();
  TemplateSpec none;
  none.maxAge = 0.0f;
  TemplateSpec negative;
  negative.ageVariation = 3.0f;
  s32 zero = IndexOf(AddTemplate("Zero", none));
  s32 shortened = IndexOf(AddTemplate("Negative", negative));
  // The queued draws are used in order, one for the life of each emission here. The 1.0 falls to
  // the second particle and gives it the negative life worked out below.
  system->Push({0.0f, 1.0f});
  Emit(controller, zero);
  Emit(controller, shortened);  // life 1 x (1 - 1 x 3) = -2 s
  Advance(1);
  controller->Update();
  EXPECT_EQ(controller->FreeBlockCount(), ParticlePool::BlockCount);
}

// One row of the transfer test: the random draw handed to the dying particle and whether a
// particle of the next template must follow.
struct TransferCase {
  float draw;
  bool passedOn;
};

class TransferTest : public ParticleTest, public ::testing::WithParamInterface<TransferCase> {};

// The chance keeps the spec's default, and the rows bracket it: a draw of 0.999 still passes the
// particle on, while 1.0 does not because the comparison is strict.
TEST_P(TransferTest, ADyingParticleMovesOnWhenTheDrawIsBelowTheChance) {
  auto* controller = AddController();
  ZParticleTemplate* ember = AddTemplate("Ember");
  TemplateSpec spark;
  spark.maxAge = 0.5f;
  spark.next = Ref(ember);
  s32 sparks = IndexOf(AddTemplate("Spark", spark));
  Emit(controller, sparks);
  // One second is past the 0.5 s life. The draw is pushed after the emission so that the update
  // takes it for the transfer and the emission cannot use it up.
  Advance(1024);
  system->Push({GetParam().draw});
  controller->Update();
  EXPECT_EQ(controller->GetEntry(sparks).head, 0u);
  // The index is 2 in the refused row as well, so the next template gets its table entry whatever
  // the draw says.
  EXPECT_EQ(ember->GetControllerIndex(), 2) << "the next template registers at the update";
  EXPECT_EQ(controller->GetEntry(2).head != 0, GetParam().passedOn);
}

INSTANTIATE_TEST_SUITE_P(Draws, TransferTest,
                         ::testing::Values(TransferCase{0.0f, true}, TransferCase{0.999f, true},
                                           TransferCase{1.0f, false}));

// The dying particle and its successor belong to the same entry, so the pass that removes one may
// meet the other. The successor must survive that pass and must not cost a second block.
TEST_F(ControllerTest, AParticlePassedOnToItsOwnTemplateIsFoundAliveInTheSamePass) {
  auto* controller = AddController();
  ZParticleTemplate* loop = AddTemplate("Loop");
  loop->rNextTemplate = Ref(loop);
  s32 index = IndexOf(loop);
  Emit(controller, index);
  // The jump of 2 s puts the clock at 12, well after the death of the first particle. The new one
  // is stamped with the update's time, 12, and not with the moment the old one died.
  Advance(2048);
  system->Push({0.0f});
  controller->Update();
  u32 head = controller->GetEntry(index).head;
  ASSERT_NE(head, 0u);
  EXPECT_EQ(controller->Block(head).count, 1u);
  EXPECT_FLOAT_EQ(controller->Block(head).particles[0].spawn, 12.0f);
  EXPECT_EQ(controller->FreeBlockCount(), ParticlePool::BlockCount - 1);
}

// The law against a fourth-order Runge-Kutta integration of dv/dt = g - k v in double precision.
TEST_F(ControllerTest, TheMotionLawMatchesAFineIntegrationOfDrag) {
  // The exact solution tends to the terminal velocity g / k = (0, -5, 1). On the y axis after 0.5
  // s the velocity is -5 + 9 x e^-1 = -1.69 and the position 2 - 2.5 + 9 x (1 - e^-1) / 2 = 2.34.
  // Both evaluators must agree with the integration on such values.
  auto* controller = AddController();
  TemplateSpec spec;
  spec.gravity = {0.0f, -10.0f, 2.0f};
  spec.friction = 2.0f;
  spec.maxAge = 10.0f;
  s32 index = IndexOf(AddTemplate("Smoke", spec));
  const double p0[3] = {1, 2, 3}, u0[3] = {3, 4, -1}, g[3] = {0, -10, 2}, k = 2;
  Emit(controller, index, {1, 2, 3}, {3, 4, -1});
  ParticleBlock& block = controller->Block(controller->GetEntry(index).head);
  double p[3] = {p0[0], p0[1], p0[2]}, v[3] = {u0[0], u0[1], u0[2]};
  const double h = 1e-3;
  double t = 0;
  for (double until : {0.25, 0.5, 1.0, 2.0}) {
    // The half-step margin keeps rounding in the summed time from adding or dropping a step. The
    // state is not reset between the sample times, so each one continues from the last.
    for (; t < until - h / 2; t += h) {
      for (int c = 0; c < 3; ++c) {
        auto a = [&](double vel) { return g[c] - k * vel; };
        // The slope of the position is the velocity, so each stage's velocity estimate doubles as
        // its position slope.
        double k1v = a(v[c]), k1p = v[c];
        double k2v = a(v[c] + h / 2 * k1v), k2p = v[c] + h / 2 * k1v;
        double k3v = a(v[c] + h / 2 * k2v), k3p = v[c] + h / 2 * k2v;
        double k4v = a(v[c] + h * k3v), k4p = v[c] + h * k3v;
        p[c] += h / 6 * (k1p + 2 * k2p + 2 * k3p + k4p);
        v[c] += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
      }
    }
    // Setting the batch time by hand picks the age directly, without an update that could scan or
    // remove particles. EvaluateParticle derives the age from this time and the spawn time, while
    // ParticleMotionAt is given the age itself.
    block.batch.time = block.particles[0].spawn + float(until);
    ParticleSample sample = EvaluateParticle(block.batch, block.particles[0]);
    ZVec3 position, velocity;
    ParticleMotionAt(block.particles[0], block.batch.friction, block.batch.terminalVelocity, float(until),
                     &position, &velocity);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(sample.position[c], p[c], 1e-3) << "t = " << until << ", axis " << c;
      EXPECT_NEAR(position[c], p[c], 1e-3) << "t = " << until << ", axis " << c;
      EXPECT_NEAR(velocity[c], v[c], 1e-3) << "t = " << until << ", axis " << c;
    }
  }
}

// At age 1 s the size is 10 + 4 x 1 + 0.5 x 1 x 1 = 14.5, with the acceleration term halved as in
// uniformly accelerated motion.
TEST_F(ControllerTest, TheDrawingLawsFollowTheBatchTime) {
  auto* controller = AddController();
  TemplateSpec spec;
  spec.scale = 10.0f;
  spec.scaleGrow = 4.0f;
  spec.scaleAcc = 360.0f / 6.2831855f;     // 1 after the conversion to radians
  spec.angleSpeed = 180.0f / 3.14159265f;  // 1 rad/s
  spec.angleFactor = 0.0f;
  spec.maxAge = 2.0f;
  // The integer division gives the four channels of key j the same value, 36 x j, up to 252 for
  // key 7. Such a steady rise makes neighbouring ramp entries differ, so an index that is off by
  // one shows.
  for (size_t i = 0; i < spec.colourKeys.size(); ++i) spec.colourKeys[i] = float(i / 4 * 36);
  s32 index = IndexOf(AddTemplate("Puff", spec));
  Emit(controller, index);
  Emit(controller, index);
  ParticleBlock& block = controller->Block(controller->GetEntry(index).head);
  block.batch.time = block.particles[0].spawn + 1.0f;
  ParticleSample first = EvaluateParticle(block.batch, block.particles[0]);
  ParticleSample second = EvaluateParticle(block.batch, block.particles[1]);
  EXPECT_NEAR(first.size, 10.0f + 4.0f + 0.5f, 1e-4);
  EXPECT_NEAR(first.angle, -1.0f, 1e-5) << "the first particle spins backwards";
  EXPECT_NEAR(second.angle, 1.0f, 1e-5);
  EXPECT_EQ(first.colour, block.batch.ramp[63]) << "half its life: trunc(127 x 0.5)";
  EXPECT_NE(block.batch.ramp[63], block.batch.ramp[64]);
  // An age of 5 s is beyond the 2 s life. The ramp index must stop at the last entry, 127, and not
  // run on past the table.
  block.batch.time = block.particles[0].spawn + 5.0f;
  EXPECT_EQ(EvaluateParticle(block.batch, block.particles[0]).colour, block.batch.ramp[127]);
}

TEST_F(ControllerTest, TheTwoHundredFiftySeventhTemplateReachesTheFatalHook) {
  auto* controller = AddController();
  for (int i = 1; i <= ZParticleController::MaxTemplates; ++i)
    ASSERT_EQ(controller->AddTemplate(u32(1000 + i)), i);
  // The table is full at this point, so a known reference has to be looked up before a free entry
  // is asked for. The other order would end in the fatal check.
  EXPECT_EQ(controller->AddTemplate(1001), 1) << "a known template keeps its entry";
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(controller->AddTemplate(5000), "a free entry in the template table");
  EXPECT_TRUE(log.Contains("Too many particle templates - Please increase MAX_NUM_TEMPLATES"));
}

// Collects the printed lines. The controller is never handed this window; its text arrives here
// through the window system.
class TextWindow : public ZWindowObject {
 public:
  void PrintLine(const char* text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

TEST_F(ControllerTest, ParticleUsagePrintsThePoolAndEveryDrawnTemplate) {
  ZConsole console;
  system->SetConsole(&console);
  system->EnableDebugOptions();
  auto* controller = AddController();
  s32 dust = IndexOf(AddTemplate("Dust"));
  TemplateSpec hidden;
  hidden.instances = 0;
  IndexOf(AddTemplate("Hidden", hidden));
  Emit(controller, dust);
  Emit(controller, dust);
  TextWindow window;
  controller->Update();
  EXPECT_TRUE(window.lines.empty());
  system->ExecuteConsoleLine("particle_usage 1");
  controller->Update();
  EXPECT_EQ(window.lines, (std::vector<std::string>{"Memory usage: 149Kb", "[  64    2] Dust"}));
  // Deleting the controller must take its console command away, since the command would otherwise
  // still reach the dead object. The console is a local, so it is detached from the system before
  // it goes out of scope.
  delete controller;
  system->ExecuteConsoleLine("particle_usage 0");  // unregistered: nothing to run
  system->SetConsole(nullptr);
}

TEST_F(ControllerTest, ActivateEmitsOneParticleAtRestAndRefusesAWrongCheckWord) {
  auto* controller = AddController();
  s32 index = IndexOf(AddTemplate("Dust"));
  u32 activate = database->RegisterMessageName("Activate", 0, ZSRC);
  ParticleActivateRecord record = {ZParticleController::ActivateCheckWord, index, {5.0f, 6.0f, 7.0f}};
  {
    // The record travels as an address in a data word, so the scope has to stay open for the
    // duration of the call.
    ZMsgRecord<ParticleActivateRecord> sent(&record);
    controller->OnMessage(activate, sent.Data());
  }
  ParticleBlock& block = controller->Block(controller->GetEntry(index).head);
  ASSERT_EQ(block.count, 1u);
  ZVec3 position, velocity;
  // At age 0 neither drag nor gravity has acted yet, so the friction passed here does not affect
  // the result.
  ParticleMotionAt(block.particles[0], 0.5f, block.batch.terminalVelocity, 0.0f, &position, &velocity);
  EXPECT_NEAR(position.x, 5.0f, 1e-3);
  EXPECT_NEAR(velocity.y, 0.0f, 1e-3);
  record.check = 0;
  ScopedFatalHook hook;
  ZMsgRecord<ParticleActivateRecord> sent(&record);
  EXPECT_CHECK_FAILS(controller->OnMessage(activate, sent.Data()),
                     "record && record->check == ActivateCheckWord");
  // The word 12345 is no open scope's address, so the lookup gives null and the first half of the
  // check fails, before the check word is read.
  EXPECT_CHECK_FAILS(controller->OnMessage(activate, 12345), "record && record->check == ActivateCheckWord");
}

// Keeps the primitive and the source of each item in the order it was added. It answers null, so
// drawing has to manage without the instance.
class RecordingContext : public ZViewDrawContext {
 public:
  ZViewPrimInst* AddPrimInst(u32 primitive, const void* source, const ZMat3&, const ZVec3&, u8,
                             bool) override {
    items.emplace_back(primitive, source);
    return nullptr;
  }
  std::vector<std::pair<u32, const void*>> items;
};

// 65 particles occupy two blocks, and each gives one item whatever its count. The walk starts at
// the head, so block 63 with its single particle comes before the full block 64.
TEST_F(ControllerTest, DrawsOneInstancedItemPerUpdatedBlock) {
  auto* controller = AddController();
  s32 index = IndexOf(AddTemplate("Dust"));
  for (int i = 0; i < 65; ++i) Emit(controller, index);
  RecordingContext context;
  EXPECT_FALSE(controller->CustomDraw(&context, nullptr));
  EXPECT_TRUE(context.items.empty()) << "nothing before the first update";
  Advance(10);
  controller->Update();
  controller->CustomDraw(&context, nullptr);
  ASSERT_EQ(context.items.size(), 2u);
  EXPECT_EQ(context.items[0].first, 7u);
  EXPECT_EQ(context.items[0].second, &controller->Block(63).batch);
  EXPECT_TRUE(controller->HasCustomDraw());
}

TEST_F(ControllerTest, PreInitAnnouncesTheControllerWithItsParentsBox) {
  ZGROUP* room = AddGroup("Room");
  room->GetNode()->SetBoundCenter({1, 2, 3});
  room->GetNode()->SetBoundSize({3, 4, 12});
  auto* controller = static_cast<ZParticleController*>(Add("Particles", "ZParticleController", room));
  controller->PreInit();
  EXPECT_EQ(database->GetParticleController(), Ref(controller));
  EXPECT_EQ(controller->GetNode()->GetBoundCenter(), (ZVec3{1, 2, 3}));
  // The half size (3, 4, 12) has the length 13, and the node's extent is expected one above that.
  EXPECT_FLOAT_EQ(controller->GetNode()->GetExtent(), 14.0f);
}

// 100 dust particles take two blocks and the smoke particle one, which leaves 61 of 64. Loading
// keeps the two template entries but drops their particles, so the blocks must go back to the pool
// or they would be lost to it.
TEST_F(ControllerTest, LoadingReturnsTheBlocksOfEveryReloadedEntry) {
  auto* controller = AddController();
  s32 dust = IndexOf(AddTemplate("Dust"));
  s32 smoke = IndexOf(AddTemplate("Smoke"));
  for (int i = 0; i < 100; ++i) Emit(controller, dust);
  Emit(controller, smoke);
  ASSERT_EQ(controller->FreeBlockCount(), 61);
  ASSERT_TRUE(SaveAndLoad(controller, controller));
  EXPECT_EQ(controller->FreeBlockCount(), ParticlePool::BlockCount);
  EXPECT_EQ(controller->GetTemplateCount(), 2);
  EXPECT_EQ(controller->GetEntry(dust).head, 0u);
  Emit(controller, dust);
  EXPECT_NE(controller->GetEntry(dust).head, 0u);
  EXPECT_EQ(controller->FreeBlockCount(), ParticlePool::BlockCount - 1);
}

TEST_F(ControllerTest, ALoadWithMoreEntriesThanTheTableFailsAndChangesNothing) {
  auto* controller = AddController();
  s32 dust = IndexOf(AddTemplate("Dust"));
  Emit(controller, dust);
  // The record holds the base class part and then a count of 257, one more than the table has. The
  // count has to be refused before any entry is touched, as the unchanged head and free count
  // show.
  const std::vector<u8> bytes = SavedBytes(
      [&](ZSaveGame* writer) {
        controller->ZSTDOBJ::Save(writer);
        writer->Write(s32(257));
      },
      SAVEBUFFER_EVENTSDATA);
  EXPECT_FALSE(LoadRecord(controller, bytes, SAVEBUFFER_EVENTSDATA));
  EXPECT_EQ(controller->GetEntry(dust).head, 64u);
  EXPECT_EQ(controller->FreeBlockCount(), ParticlePool::BlockCount - 1);
}

}  // namespace
