// The check-inside volume: enter and leave sent once per change (also when the tracked object is
// inside at the first tick), a list tracked as one, broadcast to the tracked characters' list with
// each member's own reference, removal without a tracked object, and no repeated enter after a
// saved game is loaded.
#include "engine/eventsbase/zgeomcheckinside.h"

#include <cmath>

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/zstdlib/zmat3.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// A cube of half-size 100 about its origin.
class CheckVolume : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  bool ContainsPoint(const ZVec3& p, float margin) override {
    float half = 100.0f + margin;
    return std::fabs(p.x) <= half && std::fabs(p.y) <= half && std::fabs(p.z) <= half;
  }
};

}  // namespace

ZGEOM_CLASSINFO(CheckVolume, "ZSTDOBJ", 0x2F7401, 0);

namespace {

constexpr u32 VolumeType = 0x2F7401;
constexpr u32 ListTypeId = 0x800001A;

struct CheckProps {
  u32 track = 0;
  u32 target = 0;
  bool broadcast = false;
  bool sendSelf = false;
};

class CheckInsideTest : public RoutineSceneTest {
 protected:
  // Zone (1) checks; Bell (2) records; Runner (3) and Walker (4) move; Pair (5) lists both; the
  // scene's TrackLinkObjects (6) lists Scout (7) and Guard (8).
  void LoadZone(const CheckProps& props) {
    SceneWriter scene = SceneWithMessages({"Enter", "Leave"});
    int zone = scene.Add("Zone", VolumeType);
    scene[zone].routines = {{"CheckInside", 0.0f}};
    scene[zone].properties = SceneWriter::Block([props](DBLKWriter& w) {
      w.WriteGeomRef(props.track);
      w.WriteGeomRef(props.target);
      w.WriteMsg(1);
      w.WriteMsg(2);
      w.WriteLong(0);
      w.WriteLong(0);
      w.WriteLong(props.broadcast);
      w.WriteLong(props.sendSelf);
      w.WriteGroup();
    });
    scene.Add("Bell", TestTypeRecorder);
    scene[scene.Add("Runner", TestTypeStdObj)].position = {0, 0, 0};
    scene[scene.Add("Walker", TestTypeStdObj)].position = {20, 0, 0};
    int pair = scene.Add("Pair", ListTypeId);
    scene[pair].properties = SceneWriter::Block([](DBLKWriter& w) {
      WriteRefTab(w, {3, 4});
      w.WriteGroup();
    });
    int tracked = scene.Add("TrackLinkObjects", ListTypeId);
    scene[tracked].properties = SceneWriter::Block([](DBLKWriter& w) {
      WriteRefTab(w, {7, 8});
      w.WriteGroup();
    });
    scene.Add("Scout", TestTypeRecorder);
    scene.Add("Guard", TestTypeRecorder);
    Load(scene);
  }
  void MoveTo(const char* name, ZVec3 pos) {
    ZMat3 mat;
    mat.SetIdentity();
    Find(name)->SetRootTM(mat, pos);
  }
  // One timer tick a second later.
  std::vector<std::string> Tick() {
    now += 1024;
    FrameAt(now);
    return TakeCalls();
  }
  using Calls = std::vector<std::string>;
  ZTime now = 0;
};

TEST_F(CheckInsideTest, InsideAtTheFirstTickEntersOnceThenLeavesOnce) {
  LoadZone({3, 2});
  u32 runner = Ref(Find("Runner"));
  EXPECT_EQ(Tick(), Calls{Heard("Bell", "Enter", runner)});
  EXPECT_EQ(Tick(), Calls{});
  MoveTo("Runner", {95, 0, 0});  // within the bounds but not 10 inside them
  EXPECT_EQ(Tick(), Calls{Heard("Bell", "Leave", runner)});
  EXPECT_EQ(Tick(), Calls{});
  MoveTo("Runner", {0, 50, 0});
  EXPECT_EQ(Tick(), Calls{Heard("Bell", "Enter", runner)});
}

TEST_F(CheckInsideTest, ATrackedListStaysInsideWhileOneMemberIs) {
  LoadZone({5, 2, false, true});
  u32 zone = Ref(Find("Zone"));
  EXPECT_EQ(Tick(), Calls{Heard("Bell", "Enter", zone)});
  MoveTo("Runner", {500, 0, 0});
  EXPECT_EQ(Tick(), Calls{});
  EXPECT_TRUE(RoutineOf<ZGEOM_CheckInside>("Zone", "CheckInside")->IsInside());
  MoveTo("Walker", {0, 0, 500});
  EXPECT_EQ(Tick(), Calls{Heard("Bell", "Leave", zone)});
}

TEST_F(CheckInsideTest, BroadcastWithoutTargetReachesEachTrackedCharacterWithItsOwnReference) {
  LoadZone({3, 0, true});
  EXPECT_TRUE(log.Contains("MESSAGE: Zone CheckInside will broadcast to TrackLinkObjects"));
  EXPECT_EQ(RoutineOf<ZGEOM_CheckInside>("Zone", "CheckInside")->GetTarget(), Ref(Find("TrackLinkObjects")));
  EXPECT_EQ(Tick(), (Calls{Heard("Scout", "Enter", Ref(Find("Scout"))),
                           Heard("Guard", "Enter", Ref(Find("Guard")))}));
}

TEST_F(CheckInsideTest, AMissingTrackRemovesTheRoutineWithItsWarning) {
  LoadZone({0, 2});
  EXPECT_TRUE(log.Contains("WARNING: Track object is NULL for CheckInside rout on Zone"));
  EXPECT_EQ(Find("Zone")->FindEvent("CheckInside"), nullptr);
  EXPECT_EQ(Tick(), Calls{});
}

TEST_F(CheckInsideTest, ALoadedSaveRepeatsNoEnter) {
  LoadZone({3, 2});
  EXPECT_EQ(Tick(), Calls{Heard("Bell", "Enter", Ref(Find("Runner")))});
  SaveAndRestore(now);
  auto* check = RoutineOf<ZGEOM_CheckInside>("Zone", "CheckInside");
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->IsInside());
  EXPECT_EQ(check->GetTrack(), Ref(Find("Runner")));
  EXPECT_EQ(Tick(), Calls{});
  MoveTo("Runner", {500, 0, 0});
  EXPECT_EQ(Tick(), Calls{Heard("Bell", "Leave", Ref(Find("Runner")))});
}

}  // namespace
