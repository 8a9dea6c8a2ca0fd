// View notification: the camera's routine gathers the tracked characters (nested lists opened,
// players left out), publishes its handle, takes over the check boxes' blocks, also those that come
// after its gathering, and frees them all; a check box builds world boxes that enclose its rotated
// bounds, leaves out geoms that do not resolve and frees its block when no camera routine takes it.
#include "engine/eventsbase/zcameraviewnotify.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zstdobjviewnotifycheckbox.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zplayertest.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmat3.h"
#include "tests/eventsbase/animscene.h"
#include "tests/eventsbase/routinescene.h"

namespace {

class ViewTestPlayer : public ZPlayerTest {
 public:
  using ZPlayerTest::ZPlayerTest;
};

class ViewTestActor : public ZActor {
 public:
  using ZActor::ZActor;
};

}  // namespace

ZGEOM_CLASSINFO(ViewTestPlayer, "ZPlayerTest", 0x2F7601, 0);
ZGEOM_CLASSINFO(ViewTestActor, "ZActor", 0x2F7602, 0);

namespace {

constexpr u32 PlayerType = 0x2F7601;
constexpr u32 ActorType = 0x2F7602;
constexpr u32 ListTypeId = 0x800001A;
// Geom-table positions of the scene below.
enum : u32 { EyeRef = 1, TrackRef, GruntRef, HeroRef, SquadRef, MedicRef, LeaderRef, BoxRef, PostRef };

class ViewNotifyTest : public RoutineSceneTest {
 protected:
  // Eye watches; TrackLinkObjects lists Grunt, Hero and Squad, which lists Medic, Leader and
  // itself; Box checks itself and the listed geoms.
  void LoadView(bool withCamera, const std::vector<u32>& listed = {PostRef}) {
    SceneWriter scene = SceneWithMessages({"InView", "OutOfView"});
    int eye = scene.Add("Eye", withCamera ? TypeCamera : TestTypeStdObj);
    if (withCamera) {
      scene[eye].routines = {{"ViewNotify", 0.0f}};
      scene[eye].properties = SceneWriter::Block([](DBLKWriter& w) {
        WriteCameraSection(w);
        w.WriteMsg(1);
        w.WriteMsg(2);
        w.WriteGroup();
      });
    }
    int track = scene.Add("TrackLinkObjects", ListTypeId);
    scene[track].properties = SceneWriter::Block([](DBLKWriter& w) {
      WriteRefTab(w, {GruntRef, HeroRef, SquadRef});
      w.WriteGroup();
    });
    scene.Add("Grunt", ActorType);
    scene.Add("Hero", PlayerType);
    int squad = scene.Add("Squad", ListTypeId);
    scene[squad].properties = SceneWriter::Block([](DBLKWriter& w) {
      WriteRefTab(w, {MedicRef, LeaderRef, SquadRef});
      w.WriteGroup();
    });
    scene.Add("Medic", ActorType);
    scene.Add("Leader", PlayerType);
    int box = scene.Add("Box", TestTypeStdObj);
    scene[box].routines = {{"ViewNotifyCheckBox", 0.0f}};
    scene[box].properties = SceneWriter::Block([listed](DBLKWriter& w) {
      w.WriteLong(7);
      WriteRefTab(w, listed);
      w.WriteGroup();
    });
    scene[scene.Add("Post", TestTypeStdObj)].position = {10, 20, 30};
    Load(scene);
  }
  ZCAMERA_ViewNotify* Notify() { return RoutineOf<ZCAMERA_ViewNotify>("Eye", "ViewNotify"); }
  ZSTDOBJ_ViewNotifyCheckBox* Box() {
    return RoutineOf<ZSTDOBJ_ViewNotifyCheckBox>("Box", "ViewNotifyCheckBox");
  }
  static float FloatAt(const u8* block, u32 offset) { return LoadLEFloat(block + offset); }
};

TEST_F(ViewNotifyTest, GathersTrackedCharactersThroughNestedListsWithoutPlayers) {
  LoadView(true);
  ZCAMERA_ViewNotify* notify = Notify();
  ASSERT_NE(notify, nullptr);
  EXPECT_EQ(notify->GetInViewMessage(), Msg("InView"));
  EXPECT_EQ(notify->GetOutOfViewMessage(), Msg("OutOfView"));
  std::vector<u32> refs;
  for (const ZCAMERA_ViewNotify::Entry& entry : notify->GetEntries()) {
    refs.push_back(entry.ref);
    EXPECT_EQ(entry.inView, 0);
  }
  // Characters join the list themselves: Medic is met through Squad and as a member of its own.
  EXPECT_EQ(refs, (std::vector<u32>{Ref(Find("Grunt")), Ref(Find("Medic")), Ref(Find("Medic"))}));
  s32 published = 0;
  database->GetSceneCom()->GetLongValue("rViewNotifyClass", &published);
  EXPECT_EQ(database->GetSceneCom()->GetType("rViewNotifyClass")->id, COMTYPE_REF);
  EXPECT_EQ(ZCAMERA_ViewNotify::FromHandle(REF(published)), notify);
  // The check box's block went to the camera routine.
  ASSERT_EQ(notify->GetCheckBoxes().size(), 1u);
  EXPECT_EQ(Box()->GetBoxes(), nullptr);
  EXPECT_EQ(LoadLE32(notify->GetCheckBoxes()[0]), 1u);
  EXPECT_EQ(LoadLE32(notify->GetCheckBoxes()[0] + 4), 7u);
}

TEST_F(ViewNotifyTest, RemovalSendsOutOfViewOnlyToMarkedCharacters) {
  LoadView(true);
  ZGEOM* medic = Find("Medic");
  medic->CreateEvent("MessageLog", -1);
  Find("Grunt")->CreateEvent("MessageLog", -1);
  medic->CallEvent(EVENT_INIT, 0, 0, nullptr);
  Find("Grunt")->CallEvent(EVENT_INIT, 0, 0, nullptr);
  Notify()->Entries()[1].inView = 1;  // Medic
  Find("Eye")->RemoveEventByName("ViewNotify");
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Medic", "OutOfView", Ref(Find("Eye")))});
}

TEST_F(ViewNotifyTest, ACheckBoxAfterTheGatheringJoinsTheBlocksAndIsFreedWithThem) {
  LoadView(true);
  ZGEOM* post = Find("Post");
  post->CreateEvent("ViewNotifyCheckBox", -1);
  post->CallEvent(EVENT_INIT, 0, 0, nullptr);
  post->CallEvent(EVENT_START, 0, 0, nullptr);
  ASSERT_EQ(Notify()->GetCheckBoxes().size(), 2u);
  EXPECT_TRUE(Notify()->GetPendingCheckBoxes().empty());
  // An empty list gives the 32-byte block of the object's own box alone.
  EXPECT_EQ(LoadLE32(Notify()->GetCheckBoxes()[1]), 0u);
  EXPECT_NEAR(FloatAt(Notify()->GetCheckBoxes()[1], 8), 10.0f, 0.01f);
  // The camera's routine goes with every block (the leak check of the run sees any left).
  Find("Eye")->RemoveEventByName("ViewNotify");
}

TEST_F(ViewNotifyTest, ACheckBoxWithoutAViewNotifyRoutineFreesItsBlock) {
  LoadView(false);
  EXPECT_EQ(Box()->GetBoxes(), nullptr);
  EXPECT_TRUE(log.Contains("WARNING: ViewNotifyCheckBox on Box found no view-notify routine"));
  // A handle that names no view-notify routine is refused the same way.
  database->GetSceneCom()->SetLongTyped("rViewNotifyClass", s32(SysMem->RefOf(Box())), COMTYPE_REF);
  ZGEOM* post = Find("Post");
  post->CreateEvent("ViewNotifyCheckBox", -1);
  post->CallEvent(EVENT_INIT, 0, 0, nullptr);
  post->CallEvent(EVENT_START, 0, 0, nullptr);
  EXPECT_EQ(RoutineOf<ZSTDOBJ_ViewNotifyCheckBox>("Post", "ViewNotifyCheckBox")->GetBoxes(), nullptr);
}

TEST_F(ViewNotifyTest, ListedGeomsThatDoNotResolveAreLeftOut) {
  LoadView(false, {PostRef, 0x7777, EyeRef});
  ZSTDOBJ_ViewNotifyCheckBox* box = Box();
  SMALLREFTAB listed;
  for (u32 ref : {Ref(Find("Post")), 0x12345u, Ref(Find("Eye"))}) listed.Add(ref);
  box->BuildBoxes(&listed);
  ASSERT_NE(box->GetBoxes(), nullptr);
  EXPECT_EQ(LoadLE32(box->GetBoxes()), 2u);
  EXPECT_NEAR(FloatAt(box->GetBoxes(), 32), 10.0f, 0.01f);  // Post's box
  EXPECT_NEAR(FloatAt(box->GetBoxes(), 56), 0.0f, 0.01f);   // Eye's box
  EXPECT_TRUE(log.Contains("listed geom 74565 does not exist"));
}

TEST_F(ViewNotifyTest, AWorldBoxEnclosesTheRotatedBounds) {
  LoadView(false);
  ZGEOM* post = Find("Post");
  post->GetNode()->SetBoundCenter({1, 0, 0});
  post->GetNode()->SetBoundSize({4, 2, 8});
  ZMat3 turned;  // a quarter turn about y: x goes to -z, z to x
  turned.r[2] = {0, 0, -1};
  turned.r[1] = {0, 1, 0};
  turned.r[0] = {1, 0, 0};
  post->SetRootTM(turned, {10, 20, 30});
  ZVec3 minimum, maximum;
  ZSTDOBJ_ViewNotifyCheckBox::WorldBox(post, &minimum, &maximum);
  EXPECT_EQ(minimum, (ZVec3{10 - 8, 20 - 2, 29 - 4}));
  EXPECT_EQ(maximum, (ZVec3{10 + 8, 20 + 2, 29 + 4}));
}

}  // namespace
