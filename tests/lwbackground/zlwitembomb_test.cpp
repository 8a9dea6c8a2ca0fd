// Demolition charges in a loaded scene: "Charge" at the origin carries a charge that notes its
// ticks and the explosion it triggers; "Guard" stands inside the damage list's box, "Passer" in
// reach outside it, "Crate" is a hit-point object in reach; "Caretaker" is the level object the
// charge notifies, "Blast" the blast effect's template and "Lamp" the light's.
#include "LWBackground/zlwitembomb.h"

#include <gtest/gtest.h>

#include "LWBackground/explode.h"
#include "LWBackground/zbombdamagelist.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwbackground/damagetestsupport.h"

namespace {

// Notes the elapsed time of every tick.
class CountingBomb : public ZLWItemBomb {
 protected:
  void PlayTick() override { ticks.push_back(GetElapsed()); }

 public:
  // The values are seconds since the charge started, so a test can compare both the number of
  // ticks and their times in one vector.
  std::vector<float> ticks;
};

// A caretaker that deletes the charge it is told about, as level logic may.
class DeleteOnNotice : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override {
    // A message that gives no record leaves notice null, so it is tested before its ref is read.
    const ItemNotifyRecord* notice = ZMsgRecord<ItemNotifyRecord>::From(data);
    if (notice && message == EngineMessageId("MSG_ITEMNOTIFY"))
      if (ZGEOM* charge = ZGEOM::GeomOf(notice->ref)) delete charge;
    return 0;
  }
};

}  // namespace

// The quoted names are what a scene's routines table uses, as "CountingBomb" does in ChargeScene.
// The event flags list what a routine takes part in: DeleteOnNotice overrides only OnMessage and
// asks only for EVENT_MESSAGE.
ZROUT_CLASSINFO(CountingBomb, "CountingBomb", "ZGEOM", 0, EVENT_INIT | EVENT_START | EVENT_FRAME);
ZROUT_CLASSINFO(DeleteOnNotice, "DeleteOnNotice", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

// Each value is the 1-based place of a geom in the order ChargeScene adds them, from Lamp at 1 to
// EmptyHolder at 10; 0 stands for none. An object added in between shifts the later values, so
// this list, the Add calls and the names in SceneRef must change together.
enum : u32 {
  LampRef = 1,
  BlastRef,
  ChargeRef,
  GuardRef,
  PasserRef,
  CrateRef,
  CaretakerRef,
  BoxRef,
  ListRef,
  EmptyRef
};

SceneWriter ChargeScene(const char* caretakerRoutine = "DamageLog") {
  SceneWriter scene = SceneWithMessages({"EXPLODE_explode"});
  scene.Add("Lamp", TestTypeStdObj);
  const int blast = scene.Add("Blast", TestTypeStdObj);
  // The blast effect is started as a copy of this geom, and DamageLog is what lets the tests hear
  // the "Activate" sent to that copy.
  scene[blast].routines = {{"DamageLog", 0.0f}};
  const int charge = scene.Add("Charge", TestTypeStdObj);
  scene[charge].routines = {{"CountingBomb", 0.0f}, {"Explode", 0.0f}};
  // The block closes one group per routine in the order of the routines table: two here, for
  // CountingBomb and Explode. The crate's second group is empty because it belongs to DamageLog.
  scene[charge].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGeomRef(LampRef);
    w.WriteGeomRef(BlastRef);
    w.WriteLong(0);
    w.WriteGroup();
    w.WriteFloat(500.0f);
    w.WriteFloat(0.0f);
    w.WriteFloat(100.0f);
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteMsg(1);
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteLong(1);
    w.WriteGroup();
  });
  // Both actors stand 100 units from the charge and on the same team, so only the box around x =
  // 100 can explain a difference in who is hurt.
  for (auto [name, x] : {std::pair{"Guard", 100.0f}, std::pair{"Passer", -100.0f}}) {
    const int index = scene.Add(name, RecordingActor::TypeId);
    scene[index].position = {x, 0.0f, 0.0f};
    scene[index].properties = ActorBlock({.team = 1});
    scene[index].routines = {{"DamageLog", 0.0f}};
  }
  const int crate = scene.Add("Crate", TestTypeStdObj);
  // The crate is also 100 units away and outside the box, so its damage shows that the list does
  // not hold for objects.
  scene[crate].position = {0.0f, 0.0f, 100.0f};
  scene[crate].routines = {{"HitpointControl", 0.0f}, {"DamageLog", 0.0f}};
  scene[crate].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteFloat(1000.0f);
    w.WriteFloat(0.0f);
    w.WriteGeomRef(0);
    w.WriteMsg(0);
    w.WriteLong(0);
    w.WriteGroup();
    w.WriteGroup();
  });
  const int caretaker = scene.Add("Caretaker", TestTypeStdObj);
  scene[caretaker].routines = {{caretakerRoutine, 0.0f}};
  const int box = scene.Add("Box", TestBox::TypeId);
  scene[box].position = {100.0f, 0.0f, 0.0f};
  const int list = scene.Add("ListHolder", TestTypeStdObj);
  scene[list].routines = {{"ZBombDamageList", 0.0f}};
  scene[list].properties = SceneWriter::Block([](DBLKWriter& w) {
    WriteRefTab(w, {BoxRef});
    w.WriteGroup();
  });
  // This list gets no property block and so names no box, which differs from publishing no list at
  // all: it spares every character.
  const int empty = scene.Add("EmptyHolder", TestTypeStdObj);
  scene[empty].routines = {{"ZBombDamageList", 0.0f}};
  return scene;
}

class BombTest : public DamageSceneTest {
 protected:
  // The charge starts with the caretaker (0: none) and the damage list's holder (0: none) published.
  void LoadCharge(u32 caretaker, u32 list, const char* caretakerRoutine = "DamageLog") {
    LoadScene(ChargeScene(caretakerRoutine));
    SetBox(Find("Box"), {0.0f, 0.0f, 0.0f}, {50.0f, 200.0f, 50.0f});
    // The HUD is set before the charge starts, so that hud.timers also catches the first time
    // shown, 10.0.
    data->SetGameOSD(0, &hud);
    Publish(caretaker, list);
    ASSERT_NE(Bomb(), nullptr) << log.text();
    // The charge is started by hand, after Publish, so that both values already stand when OnStart
    // runs.
    Bomb()->OnStart();
  }
  void Publish(u32 caretaker, u32 list) {
    // The variables are typed as longs, so the unsigned reference is stored as s32; a reader casts
    // it back to u32, as the save test does.
    database->GetSceneCom()->SetLongTyped(ZLWItemBomb::NotifyValue, s32(SceneRef(caretaker)), COMTYPE_LONG);
    database->GetSceneCom()->SetLongTyped(ZLWItemBomb::DamageListValue, s32(SceneRef(list)), COMTYPE_LONG);
  }
  // The GeomRef of the scene's n-th geom (1-based); 0 for 0.
  u32 SceneRef(u32 position) {
    // The index is the enum value. The empty first entry only keeps the places aligned, since 0
    // returns before the table is used.
    static const char* const names[] = {"",      "Lamp",      "Blast", "Charge",     "Guard",      "Passer",
                                        "Crate", "Caretaker", "Box",   "ListHolder", "EmptyHolder"};
    return position ? Ref(Find(names[position])) : 0;
  }
  // The charge is looked up anew on each call, because a blast removes it and a restore replaces
  // it. A pointer kept from before either must not be used.
  CountingBomb* Bomb() { return RoutineOf<CountingBomb>("Charge", "CountingBomb"); }
  // The geoms that heard "DamageInfo", in order.
  std::vector<std::string> Hurt() {
    std::vector<std::string> hurt;
    for (const HeardMessage& heard : HeardOf("DamageInfo")) hurt.push_back(heard.geom);
    return hurt;
  }

  BombTimerOSD hud;
};

TEST_F(BombTest, TheCountdownTicksEachSecondShowsTheTimeAnnouncesItsStartAndEndsInTheBlast) {
  LoadCharge(CaretakerRef, ListRef);
  ASSERT_NE(Bomb()->GetLightRef(), 0u);
  // Both references are taken while the geoms exist; after the blast the charge can no longer be
  // found by name.
  const u32 lightRef = Bomb()->GetLightRef(), chargeRef = SceneRef(ChargeRef);
  ZGEOM* light = ZGEOM::GeomOf(lightRef);
  ASSERT_NE(light, nullptr);
  // The 64 units stepped here are 0.0625 seconds, which makes 1024 units to the second, and the
  // second time shown is therefore 9.9375.
  Step(64);
  EXPECT_EQ(hud.timers, (std::vector<float>{10.0f, 10.0f - 0.0625f}));
  std::vector<HeardMessage> started = HeardOf("MSG_EVENT_STARTED");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].noticeName, "Charge");
  EXPECT_EQ(started[0].noticeRef, chargeRef);
  // The light hangs 100 units above the charge.
  EXPECT_NEAR(light->GetNode()->LocalToWorldPoint(ZVec3{}).y, 100.0f + std::cos(0.0625f), 1e-4f);
  // This brings the elapsed time to exactly 10.0. The tenth tick is noted, but the charge still
  // exists and nobody is hurt: the blast comes with the next step. The fractions used are exact in
  // binary, so the floats can be compared for equality.
  StepSeconds(10.0f - 0.0625f);
  ASSERT_NE(Bomb(), nullptr);
  std::vector<float> ticks = Bomb()->ticks;
  EXPECT_EQ(ticks, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(Hurt().empty());
  Step(64);
  EXPECT_EQ(Find("Charge"), nullptr);
  EXPECT_EQ(hud.timers.back(), 0.0f);
  EXPECT_EQ(Hurt(), (std::vector<std::string>{"Guard", "Crate"}));
  EXPECT_EQ(HeardOf("MSG_EVENT_STARTED").size(), 1u);
  std::vector<HeardMessage> notices = HeardOf("MSG_ITEMNOTIFY");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].noticeRef, chargeRef);
  // The notice is the last message of all, so the damage and the blast's start come before the
  // caretaker hears of it.
  EXPECT_EQ(g_heard.back().message, "msg_itemnotify");
  // The blast's copy was told to start; the light went with the notice.
  std::vector<HeardMessage> activated = HeardOf("Activate");
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_EQ(activated[0].geom, "Blast");
  EXPECT_NE(activated[0].data, 0u);
  EXPECT_EQ(ZGEOM::GeomOf(lightRef), nullptr);
}

// The hurt names are compared in order, which is the order the geoms were added to the scene.
struct ListCase {
  const char* name;
  u32 list;
  std::vector<std::string> hurt;
};

class BombListTest : public BombTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(BombListTest, ThePublishedListLimitsTheCharactersButNoObject) {
  LoadCharge(0, GetParam().list);
  const u32 lightRef = Bomb()->GetLightRef();
  ASSERT_NE(ZGEOM::GeomOf(lightRef), nullptr);
  StepSeconds(10.5f);
  EXPECT_EQ(Find("Charge"), nullptr);
  EXPECT_EQ(Hurt(), GetParam().hurt);
  // Without a caretaker no message goes to level logic; the light goes with the charge all the same.
  EXPECT_EQ(ZGEOM::GeomOf(lightRef), nullptr);
  EXPECT_TRUE(HeardOf("MSG_EVENT_STARTED").empty());
  EXPECT_TRUE(HeardOf("MSG_ITEMNOTIFY").empty());
}

// The crate is hurt in every case. GeomWithoutList publishes a geom that carries no
// ZBombDamageList, which counts as no list, so everyone in reach is hurt; an existing list without
// boxes leaves only the crate.
INSTANTIATE_TEST_SUITE_P(
    Lists, BombListTest,
    ::testing::Values(ListCase{"NoneHurtsEveryone", 0, {"Guard", "Passer", "Crate"}},
                      ListCase{"ListedBoxes", ListRef, {"Guard", "Crate"}},
                      ListCase{"EmptyList", EmptyRef, {"Crate"}},
                      ListCase{"GeomWithoutList", CrateRef, {"Guard", "Passer", "Crate"}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST_F(BombTest, AGameSavedAtSevenAndAHalfSecondsResumesWithTheSameList) {
  LoadCharge(CaretakerRef, ListRef);
  StepSeconds(7.5f);
  SaveAndRestore(now);
  data = ZLWGameData::Get();  // the load made the game data anew
  ASSERT_NE(Bomb(), nullptr) << log.text();
  EXPECT_EQ(Bomb()->GetElapsed(), 7.5f);
  // With no start pending, the restored charge does not announce itself a second time, which the
  // check after the next 2.5 seconds confirms.
  EXPECT_FALSE(Bomb()->IsStartPending());
  s32 published = 0;
  database->GetSceneCom()->GetLongValue(ZLWItemBomb::DamageListValue, &published);
  EXPECT_EQ(u32(published), SceneRef(ListRef));
  g_heard.clear();
  // The new game data does not know the test's HUD, so it is set again.
  data->SetGameOSD(0, &hud);
  // 7.5 and 2.5 seconds make exactly 10.0, so the charge must still stand here and go with the
  // next step.
  StepSeconds(2.5f);
  ASSERT_NE(Find("Charge"), nullptr);
  EXPECT_TRUE(HeardOf("MSG_EVENT_STARTED").empty());
  Step(64);
  EXPECT_EQ(Find("Charge"), nullptr);
  EXPECT_EQ(Hurt(), (std::vector<std::string>{"Guard", "Crate"}));
}

TEST_F(BombTest, ACaretakerThatDeletesTheChargeItIsToldAboutLeavesNothingBehind) {
  LoadCharge(CaretakerRef, 0, "DeleteOnNotice");
  StepSeconds(10.5f);
  EXPECT_EQ(Find("Charge"), nullptr);
  // The damage is complete and dealt once to each geom, although the caretaker deletes the charge.
  EXPECT_EQ(Hurt(), (std::vector<std::string>{"Guard", "Passer", "Crate"}));
}

TEST_F(BombTest, TheSavedStateLoadsBackAndSavesTheSameBytes) {
  LoadCharge(CaretakerRef, ListRef);
  StepSeconds(3.0f);
  const std::vector<u8> saved = SavedState(Bomb());
  // The record is 25 bytes long; the last check of this test offers 24 and must be refused.
  ASSERT_EQ(saved.size(), 4u + 4u + 1u + 4u * 4u);
  // The published values are cleared and the clock runs on to 4.0, so the values checked below can
  // only come from the loaded state.
  Publish(0, 0);
  StepSeconds(1.0f);
  ASSERT_TRUE(LoadStateInto(Bomb(), saved));
  EXPECT_EQ(Bomb()->GetElapsed(), 3.0f);
  EXPECT_EQ(Bomb()->GetNotifyRef(), SceneRef(CaretakerRef));
  EXPECT_EQ(ZLWItemBomb::PublishedDamageList(), ZBombDamageList::Of(Find("ListHolder")));
  EXPECT_EQ(SavedState(Bomb()), saved);
  EXPECT_FALSE(LoadStateInto(Bomb(), std::vector<u8>(saved.begin(), saved.end() - 1)));
}

}  // namespace
