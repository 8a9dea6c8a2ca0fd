// The wind in a loaded scene: "Wind" controls the plants "A" at the origin and "B" at (100, 0, 0),
// whose mesh takes wind with base 5 and amplitude 4; the tests' primitive control notes the values.
#include "engine/eventsbase/zgeomwindcontrol.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/zstdlib/reftab.h"
#include "tests/eventsbase/animscene.h"

namespace {

// Loads a scene with one wind control over two plants, steps the clock a frame at a time and
// checks the control's strength and the last value drawn for a plant. Strength grows by the
// frame's time delta, while the sway's phase comes from the clock, so a test can set the two
// apart. A plant has to be put in view first, by InView or by the camera message, before a value
// is drawn for it. Expected restates the sway formula: at full strength the values run from 5 to
// 13 around 9.
constexpr u32 PlantPrim = 0x100;
constexpr u32 Base = 5;
constexpr u32 Amplitude = 4;

// The elements are references, which are one above the writer's indexes: 2 and 3 name A and B,
// while B is scene[2] below.
SceneWriter WindScene(std::vector<u32> elements = {2, 3}) {
  SceneWriter scene = SceneWithMessages({});
  int wind = scene.Add("Wind", TestTypeStdObj);
  scene[wind].routines = {{"WindControl", 0.0f}};
  scene[wind].properties = SceneWriter::Block([elements](DBLKWriter& w) {
    WriteRefTab(w, elements);
    w.WriteGroup();
  });
  for (const char* name : {"A", "B"}) {
    int plant = scene.Add(name, TestTypeStdObj);
    scene[plant].primitive = PlantPrim;
  }
  scene[2].position = {100.0f, 0.0f, 0.0f};
  scene.SetPart("prm", MeshRecordsAt({PlantPrim}));
  return scene;
}

class WindControlTest : public AnimSceneTest {
 protected:
  void SetUp() override {
    // The third value packs the amplitude above bit 0, and bit 0 says that the mesh takes wind: (4
    // << 1) | 1 is 9.
    prims->meshes[PlantPrim] = {Base, 0, (Amplitude << 1) | 1, 0};
    // Each frame counts as one second whatever the clock says, so the strength rises by 0.1 a
    // frame.
    system->SetTimeDelta(1.0f);
  }
  ZGEOM_WindControl* Control() { return RoutineOf<ZGEOM_WindControl>("Wind", "WindControl"); }
  void InView(const char* path) { Find(path)->GetNode()->ModifyFlags(ZBaseGeom::HasDrawEntry, 0); }
  // Gives -1 when nothing was drawn, a value the sway cannot reach because its lowest is the base,
  // 5.
  float Last(const char* path) {
    std::vector<float> values = TakeDrawValues(path);
    return values.empty() ? -1.0f : values.back();
  }
  static float Expected(ZTime now, float offsetSeconds, float strength) {
    // The offset becomes whole ticks before it is added, 1024 to the second.
    float t = float(now + ZTime(offsetSeconds * 1024.0f)) / 1024.0f;
    return std::sin(t) * strength * float(Amplitude) + float(Amplitude + Base);
  }
};

}  // namespace

TEST_F(WindControlTest, TheStrengthRisesLinearlyOverTheFirstTenSecondsThenDrifts) {
  Load(WindScene());
  for (int second = 1; second <= 10; ++second) {
    FrameAt(ZTime(second * 1024));
    EXPECT_FLOAT_EQ(Control()->GetStrength(), float(second) / 10.0f) << second;
  }
  // The pushed number is the next random draw, so the new target strength is 0.25.
  system->Push({0.25f});
  FrameAt(11 * 1024);  // the phase passes the period: a new target is drawn
  EXPECT_FLOAT_EQ(Control()->GetStrength(), 1.0f);
  FrameAt(12 * 1024);
  // From 1.0 to 0.25 over ten seconds is a step of 0.075, which leaves 0.925 after the first.
  EXPECT_FLOAT_EQ(Control()->GetStrength(), 1.0f - 0.75f / 10.0f);
}

TEST_F(WindControlTest, ElementsInViewSwayWithAPhaseOfTheirPlace) {
  Load(WindScene());
  InView("A");
  InView("B");
  FrameAt(5 * 1024);  // the first frame: strength 0.1
  EXPECT_NEAR(Last("A"), Expected(5 * 1024, 0.0f, 0.1f), 1e-5f);
  // Coordinates 100 apart sway one second apart: B now shows what A shows a second later.
  float b = Last("B");
  EXPECT_NEAR(b, Expected(6 * 1024, 0.0f, 0.1f), 1e-5f);
  // Guards against both plants sharing a phase: the values are about 8.89 and 8.62, so 0.1 tells
  // them apart.
  EXPECT_GT(std::fabs(b - Expected(5 * 1024, 0.0f, 0.1f)), 0.1f);
}

TEST_F(WindControlTest, ElementsOutOfViewAndMeshesWithoutWindAreLeftAlone) {
  Load(WindScene());
  FrameAt(1024);
  EXPECT_FLOAT_EQ(Last("A"), -1.0f);
  prims->meshes[PlantPrim].keyCount = Amplitude << 1;  // bit 0 clear: no wind
  InView("A");
  FrameAt(2048);
  EXPECT_FLOAT_EQ(Last("A"), -1.0f);
}

TEST_F(WindControlTest, ComingIntoViewAppliesTheWindAtOnceAndStrengthZeroGivesBasePlusN) {
  Load(WindScene());
  ASSERT_NE(Find("A")->FindEvent("WindElement"), nullptr);
  // No frame has run, so the strength is still 0 and the sine term drops out, leaving 5 + 4 = 9.
  Find("A")->ReceiveMessage(ZEngineDataBase::MsgCamEnter, 0, nullptr);
  EXPECT_FLOAT_EQ(Last("A"), float(Base + Amplitude));
}

TEST_F(WindControlTest, ReferencesThatDoNotResolveAreDropped) {
  // The null reference stands in the middle, so B also proves that the list is read on past it.
  Load(WindScene({2, 0, 3}));
  EXPECT_EQ(Control()->GetElements()->GetCount(), 2);
  EXPECT_NE(Find("B")->FindEvent("WindElement"), nullptr);
}

TEST_F(WindControlTest, ASavedGameKeepsTheDriftAndFindsTheControlAgain) {
  Load(WindScene());
  for (int second = 1; second <= 3; ++second) FrameAt(ZTime(second * 1024));
  SaveAndRestore(3 * 1024);
  auto* element = RoutineOf<ZSTDOBJ_WindElement>("A", "WindElement");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetControl(), Control());
  FrameAt(4 * 1024);
  // Three frames gave 0.3 before the save. A control that started afresh would show 0.1 here.
  EXPECT_FLOAT_EQ(Control()->GetStrength(), 0.4f);
  Find("A")->ReceiveMessage(ZEngineDataBase::MsgCamEnter, 0, nullptr);
  EXPECT_NEAR(Last("A"), Expected(4 * 1024, 0.0f, 0.4f), 1e-5f);
}
