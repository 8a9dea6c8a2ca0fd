// The animation sequence routine in a loaded scene: switching between its sets, the run time,
// copies of templates, the jump to the post set, and saved games.
#include "engine/eventsbase/zgeomanimsequence.h"

#include <algorithm>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/reftab.h"
#include "tests/eventsbase/animscene.h"

namespace {

// Geom-table positions of the scene below.
enum : u32 { StageRef = 1, CurtainRef, SetRef, ActorRef, BowRef, RibbonRef };

struct Stage {
  std::vector<u32> pre = {CurtainRef, SetRef};
  std::vector<u32> run = {CurtainRef, ActorRef};
  std::vector<u32> post = {BowRef};
  float frames = 25.0f;
  bool duplicate = false;
};

// "Stage" carries the routine. "Set" (pre set) is on; "Curtain" (pre and running sets) and
// "Actor" (running set), each with a probe routine, and the group "Bow" (post set) with its child
// "Ribbon" are off. The recorders note their initialisation and the messages they receive.
SceneWriter Scene(const Stage& s) {
  SceneWriter scene = SceneWithMessages({"Activate"});
  int stage = scene.Add("Stage", TestTypeStdObj);
  scene[stage].routines = {{"AnimSequence", 0.0f}};
  scene[stage].properties = SceneWriter::Block([&s](DBLKWriter& w) {
    for (const std::vector<u32>* set : {&s.pre, &s.run, &s.post}) WriteRefTab(w, *set);
    w.WriteGeomRef(CurtainRef);
    w.WriteGeomRef(SetRef);
    w.WriteMsg(1);
    w.WriteFloat(s.frames);
    w.WriteBool(s.duplicate);
    w.WriteGroup();
  });
  for (const char* name : {"Curtain", "Set", "Actor"}) {
    int object = scene.Add(name, TestTypeRecorder);
    if (name == std::string("Set")) continue;
    scene[object].nodeFlags = ZBaseGeom::Inactive;
    scene[object].routines = {{"SceneProbe", 0.0f}};
    scene[object].properties = SceneWriter::Block([](DBLKWriter& w) {
      w.WriteLong(1);  // the recorder's section
      w.WriteGroup();
      w.WriteLong(2);
      w.WriteGroup();
    });
  }
  int bow = scene.Add("Bow", TestTypeGroup);
  scene[bow].nodeFlags = ZBaseGeom::Inactive;
  scene[bow].routines = {{"MessageLog", 0.0f}};
  scene.Add("Ribbon", TestTypeRecorder, bow);
  return scene;
}

class AnimSequenceTest : public AnimSceneTest {
 protected:
  ZGEOM_AnimSequence* Routine() { return RoutineOf<ZGEOM_AnimSequence>("Stage", "AnimSequence"); }
  bool Active(const char* path) {
    ZGEOM* geom = Find(path);
    return geom && !geom->GetNode()->Has(ZBaseGeom::Inactive);
  }
  // How many children of the root group have the name.
  int Count(const char* name) {
    int count = 0;
    for (ZBaseGeom* child = database->GetRootGroup()->GetFirstChild(); child;
         child = child->GetNextSibling()) {
      if (child->GetOwner() && child->GetOwner()->GetName() &&
          std::string(child->GetOwner()->GetName()) == name)
        ++count;
    }
    return count;
  }
  static bool Noted(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
};

}  // namespace

TEST_F(AnimSequenceTest, ActivationLeavesThePreSetAndLeavesSharedObjectsAlone) {
  Load(Scene({}));
  ZGEOM_AnimSequence* sequence = Routine();
  ASSERT_NE(sequence, nullptr) << log.text();
  EXPECT_FLOAT_EQ(sequence->GetRunTime(), 1.0f);
  EXPECT_EQ(sequence->GetOriginalAlign(), Ref(Find("Curtain")));
  FrameAt(1000);
  Send(Find("Stage"), "Activate", 0);
  EXPECT_TRUE(sequence->IsRunning());
  EXPECT_FALSE(Active("Set"));
  EXPECT_TRUE(Active("Actor"));
  // The curtain, in both sets, is neither switched on nor initialised.
  EXPECT_FALSE(Active("Curtain"));
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"probe:init", "probe:start"}));
}

TEST_F(AnimSequenceTest, WithoutFramesThePostSetComesAtTheFirstFrameWhoseTimeMovedOn) {
  Stage stage;
  stage.frames = 0.0f;
  Load(Scene(stage));
  FrameAt(1000);
  Send(Find("Stage"), "Activate", 0);
  FrameAt(1000);
  EXPECT_TRUE(Routine()->IsRunning());
  EXPECT_FALSE(Active("Bow"));
  FrameAt(1001);
  EXPECT_FALSE(Routine()->IsRunning());
  EXPECT_FALSE(Active("Curtain"));
  EXPECT_FALSE(Active("Actor"));
  EXPECT_TRUE(Active("Bow"));
}

TEST_F(AnimSequenceTest, ASecondActivationWhileRunningKeepsTheClock) {
  Load(Scene({}));
  FrameAt(1000);
  Send(Find("Stage"), "Activate", 0);
  FrameAt(1500);
  Send(Find("Stage"), "Activate", 0);
  EXPECT_EQ(Routine()->GetStartTime(), 1000);
  FrameAt(2024);
  EXPECT_TRUE(Routine()->IsRunning());
  FrameAt(2025);
  EXPECT_FALSE(Routine()->IsRunning());
  EXPECT_TRUE(Active("Bow"));
}

TEST_F(AnimSequenceTest, WithDuplicatesEveryEntryMakesACopyAndLeavingDeletesIt) {
  Stage stage;
  stage.pre = {};
  stage.run = {ActorRef};
  stage.duplicate = true;
  Load(Scene(stage));
  for (ZTime start : {1000, 3000}) {
    SCOPED_TRACE(start);
    FrameAt(start);
    Send(Find("Stage"), "Activate", 0);
    EXPECT_EQ(Count("Actor"), 2);
    uword* record = Routine()->GetDuplicateMap()->FindRecord(Ref(Find("Actor")));
    ASSERT_NE(record, nullptr);
    ZGEOM* copy = ZGEOM::GeomOf(u32(record[1]));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, Find("Actor"));
    EXPECT_FALSE(copy->GetNode()->Has(ZBaseGeom::Inactive));
    EXPECT_FALSE(Active("Actor"));  // the template stays as it was
    SaveAndRestore(start);
    FrameAt(start + 1025);
    EXPECT_EQ(Count("Actor"), 1);
  }
  EXPECT_EQ(Routine()->GetDuplicateMap()->GetCount(), 2);  // Actor and Bow
  EXPECT_EQ(Count("Bow"), 3);                              // the template and a copy of each post stage
}

TEST_F(AnimSequenceTest, ACopyThatCannotBeMadeIsSkipped) {
  Stage stage;
  stage.duplicate = true;
  Load(Scene(stage));
  // On the root group, which has no parent for copies.
  ZGEOM* root = database->GetRootGroup();
  auto* sequence = dynamic_cast<ZGEOM_AnimSequence*>(root->CreateEvent("AnimSequence", -1));
  ASSERT_NE(sequence, nullptr);
  sequence->CopyFrom(Routine());
  sequence->OnMessage(Msg("Activate"), 0);
  EXPECT_EQ(sequence->GetDuplicateMap()->GetCount(), 0);
  EXPECT_EQ(Count("Actor"), 1);
  EXPECT_FALSE(Active("Actor"));
}

TEST_F(AnimSequenceTest, SetPostLevelJumpsEveryGeomBelowThePostObjectsToTheEnd) {
  Load(Scene({}));
  Send(Find("Stage"), "SetPostLevel", 0);
  EXPECT_FALSE(Active("Set"));
  EXPECT_FALSE(Active("Actor"));
  EXPECT_TRUE(Active("Bow"));
  EXPECT_FALSE(Routine()->IsRunning());
  std::vector<std::string> calls = TakeCalls();
  EXPECT_TRUE(Noted(calls, Heard("Bow", "FrameCurrent", 100000)));
  EXPECT_TRUE(Noted(calls, Heard("Bow\\Ribbon", "FrameCurrent", 100000)) ||
              Noted(calls, Heard("Ribbon", "FrameCurrent", 100000)));
}
