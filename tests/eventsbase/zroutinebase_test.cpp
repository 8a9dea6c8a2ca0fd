// The routine frame: the library's classes by full and short name, properties given once before
// the first event when a routine has no section, the saved record of a routine, and routines that
// delete their own geom.
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// Notes when it is set up (with its first property) and what it receives.
class SetUpProbe : public ZRoutineBase {
 public:
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override {
    g_sceneCalls.push_back(std::string("setup ") + owner->GetShownName() + " " +
                           std::to_string(reader->GetInt()));
  }
  void OnInit() override { g_sceneCalls.push_back("init"); }
  void OnFrameUpdate() override { g_sceneCalls.push_back("frame"); }
};

// Deletes its geom, and itself with it, in its frame update.
class SelfDestruct : public ZRoutineBase {
 public:
  void OnFrameUpdate() override {
    ZBaseGeom* node = GetAttachedGeom()->GetNode();
    node->Delete();
    node->Release();
  }
};

}  // namespace

ZROUT_CLASSINFO(SetUpProbe, "SetUpProbe", "ZGEOM", 0, EVENT_INIT | EVENT_FRAME);
ZROUT_CLASSINFO(SelfDestruct, "SelfDestruct", "ZGEOM", 0, EVENT_FRAME);

namespace {

struct ClassCase {
  const char* fullName;
  const char* shortName;
  const char* owner;
  s32 priority;
  u32 mask;
};

class RoutineClassTest : public RoutineSceneTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(RoutineClassTest, TheClassIsMadeByItsFullOrShortNameInAnyCase) {
  const ClassCase& c = GetParam();
  std::string lowerFull = c.fullName;
  for (char& ch : lowerFull) ch = char(tolower(ch));
  ZEventBase* byShort = database->CreateEvent(c.shortName, 0, nullptr);
  ZEventBase* byFull = database->CreateEvent(lowerFull.c_str(), 0, nullptr);
  ASSERT_NE(byShort, nullptr);
  ASSERT_NE(byFull, nullptr);
  ZROUTCLASSINFO* info = byShort->GetClassInfo();
  EXPECT_EQ(byFull->GetClassInfo(), info);
  EXPECT_STREQ(info->GetName(), c.fullName);
  EXPECT_STREQ(info->GetOwnerName(), c.owner);
  EXPECT_STREQ(byShort->GetName(), c.shortName);
  EXPECT_EQ(byShort->GetPriority(), c.priority);
  EXPECT_EQ(byShort->GetEventMask(), c.mask);
  EXPECT_TRUE(byShort->GetFlags() & ROUTINE_LIBRARY);
  database->DeleteEvent(nullptr, byShort);
  database->DeleteEvent(nullptr, byFull);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, RoutineClassTest,
    ::testing::Values(ClassCase{"ZGEOM_RelayMessage", "RelayMessage", "ZGEOM", 0, 0x25},
                      ClassCase{"ZGEOM_RelayMessageList", "RelayMessageList", "ZGEOM", 0, 0x825},
                      ClassCase{"ZLIST_TeleportList", "TeleportList", "ZLIST", 0, 0x15},
                      ClassCase{"ZGEOM_BoundDeactivator", "BoundDeactivator", "ZGEOM", 10100, 0x11},
                      ClassCase{"ZGEOM_BoundDeactivateRegister", "BoundDeactivateRegister", "ZGEOM", 10100,
                                0x1},
                      ClassCase{"ZROOM_AdoptVisibility", "AdoptVisibility", "ZROOM", 1000, 0x1},
                      ClassCase{"ZGEOM_Waves", "Waves", "ZGEOM", 0, 0x15},
                      ClassCase{"ZGEOM_MsgForward", "MsgForward", "ZGEOM", 0, 0x225},
                      ClassCase{"ZGEOM_MsgForwardToActors", "MsgForwardToActors", "ZGEOM", 0, 0x25}),
    [](const ::testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.shortName); });

class RoutineFrameTest : public RoutineSceneTest {
 protected:
  // Two standard objects, "Post" and "Spare"; with a section, Post carries a SetUpProbe reading the
  // value.
  void LoadPost(bool withProbe = false) {
    SceneWriter scene;
    int post = scene.Add("Post", TestTypeStdObj);
    scene.Add("Spare", TestTypeStdObj);
    if (withProbe) {
      scene[post].routines = {{"SetUpProbe", 0.0f}};
      scene[post].properties = SceneWriter::Block([](DBLKWriter& w) {
        w.WriteLong(7);
        w.WriteGroup();
      });
    }
    Load(scene);
  }
  std::vector<u8> SavedRoutineRecords() {
    ZSaveGame writer;
    EXPECT_TRUE(database->GetGeomStore()->SaveGeoms(&writer));
    return writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  }
};

TEST_F(RoutineFrameTest, ARoutineWithoutSectionIsSetUpOnceBeforeItsFirstEvent) {
  LoadPost();
  ZEventBase* probe = Find("Post")->CreateEvent("SetUpProbe", -1);
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(TakeCalls().empty());
  probe->CallTimed(EVENT_INIT, 0, 0);
  probe->CallTimed(EVENT_FRAME, 0, 0);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"setup Post 0", "init", "frame"}));
}

TEST_F(RoutineFrameTest, ARoutineGivenItsSectionIsSetUpFromItOnly) {
  LoadPost(true);
  ZEventBase* probe = Find("Post")->FindEvent("SetUpProbe");
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(probe->GetFlags() & ROUTINE_INITIALISED);
  FrameAt(100);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"frame"});
}

TEST_F(RoutineFrameTest, ARoutineThatWaitsForItsInitIsSavedWithoutState) {
  LoadPost();
  // The scene makes routines of its own (the root group's, the default camera's): their records
  // come with the forward's, which is told by its event mask.
  const size_t sceneRecords = SavedRoutineRecords().size();
  ZEventBase* forward = Find("Post")->CreateEventMarked("MsgForward", -1);
  ASSERT_NE(forward, nullptr);
  // The tag, eight words of the base record, the presence byte.
  constexpr size_t BaseRecord = 4 + 8 * 4 + 1;
  constexpr u32 ForwardMask = 0x225;
  auto forwardRecord = [&](size_t size) {
    std::vector<u8> all = SavedRoutineRecords();
    EXPECT_EQ(all.size(), sceneRecords + size);
    for (size_t at = 0; at + BaseRecord <= all.size(); ++at) {
      if (std::string(all.begin() + ptrdiff_t(at), all.begin() + ptrdiff_t(at) + 4) == "TNVE" &&
          LoadLE32(all.data() + at + 12) == ForwardMask)
        return std::vector<u8>(all.begin() + ptrdiff_t(at), all.begin() + ptrdiff_t(at + size));
    }
    return std::vector<u8>();
  };
  std::vector<u8> before = forwardRecord(BaseRecord);
  ASSERT_EQ(before.size(), BaseRecord);
  EXPECT_EQ(LoadLE32(before.data() + 4), forward->GetFlags());
  EXPECT_EQ(before.back(), 0);

  // Once initialised its state follows: the target (its parent, the root group) and the filter.
  forward->CallTimed(EVENT_INIT, 0, 0);
  std::vector<u8> after = forwardRecord(BaseRecord + 4 + 2);
  ASSERT_EQ(after.size(), BaseRecord + 4 + 2);
  EXPECT_EQ(after[BaseRecord - 1], 1);
  EXPECT_EQ(LoadLE32(after.data() + BaseRecord), Ref(database->GetRootGroup()));
}

TEST_F(RoutineFrameTest, ARoutineDeletingItsGeomInItsFrameUpdateLeavesNothingBehind) {
  LoadPost();
  ZGEOM* post = Find("Post");
  ASSERT_NE(post->CreateEvent("SelfDestruct", -1), nullptr);
  u32 ref = Ref(post);
  FrameAt(100);
  EXPECT_FALSE(ZGEOM::RefAlive(ref));
  FrameAt(200);

  // Called directly, the delivery answers that the routine is gone.
  ZEventBase* routine = Find("Spare")->CreateEvent("SelfDestruct", -1);
  ASSERT_NE(routine, nullptr);
  EXPECT_EQ(routine->CallTimed(EVENT_FRAME, 0, 0), 0);
  EXPECT_EQ(Find("Spare"), nullptr);
}

}  // namespace
