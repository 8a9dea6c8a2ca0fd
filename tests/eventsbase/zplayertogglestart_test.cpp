// The start toggle: a debug key steps the player through the placements of the markers it read,
// which are gone from the scene once read; wrapping after the last.
#include "engine/geomsextend/zlnkobjstartanim.h"
#include "engine/geomsextend/zplayertest.h"
#include "tests/eventsbase/routinescene.h"

namespace {

constexpr int ToggleKey = 'P';

class ToggleStartTest : public RoutineSceneTest {
 protected:
  // Hero's body is the player; three markers (refs 3 to 5) and a missing one (9).
  void LoadStarts() {
    SceneWriter scene;
    int hero = scene.Add("Hero", TestTypeGroup);
    int body = scene.Add("Body", ZPlayerTest::TypeId, hero);
    scene[body].routines = {{"ToggleStart", 0.0f}};
    scene[body].properties = SceneWriter::Block([](DBLKWriter& w) {
      // The player's own property groups: the linked object's, the IK object's, the controllable
      // one's, the hands', the player's and the test player's.
      for (int group = 0; group < 6; ++group) w.WriteGroup();
      WriteRefTab(w, {3, 4, 9, 5});
      w.WriteLong(ToggleKey);
      w.WriteGroup();
    });
    const ZVec3 places[] = {{100, 0, 0}, {0, 200, 0}, {0, 0, 300}};
    for (int i = 0; i < 3; ++i)
      scene[scene.Add("Mark" + std::to_string(i), TestTypeStdObj)].position = places[i];
    Load(scene);
    toggle = RoutineOf<ZPlayer_ToggleStart>("Hero\\Body", "ToggleStart");
    system->EnableDebugOptions();
    system->ToggleDebugKeys();
  }
  void Press() {
    system->PressKey(ToggleKey);
    FrameAt(1000);
    system->ResetInputState();
  }
  ZVec3 HeroPosition() {
    ZMat3 mat;
    ZVec3 pos;
    Find("Hero")->GetWorldMatPos(&mat, &pos);
    return pos;
  }

  ZPlayer_ToggleStart* toggle = nullptr;
};

TEST_F(ToggleStartTest, MarkersAreDeletedAtLoadAndFourPressesPlaceThePlayerAtOneTwoThreeOne) {
  LoadStarts();
  ASSERT_NE(toggle, nullptr) << log.text();
  EXPECT_EQ(toggle->GetKey(), ToggleKey);
  EXPECT_EQ(toggle->GetPlacements().size(), 3u) << "the missing marker gives none";
  for (const char* mark : {"Mark0", "Mark1", "Mark2"}) EXPECT_EQ(Find(mark), nullptr) << mark;
  const ZVec3 expected[] = {{100, 0, 0}, {0, 200, 0}, {0, 0, 300}, {100, 0, 0}};
  for (const ZVec3& place : expected) {
    Press();
    EXPECT_EQ(HeroPosition(), place);
  }
  FrameAt(2000);
  EXPECT_EQ(HeroPosition(), (ZVec3{100, 0, 0})) << "no press, no move";
}

}  // namespace
