// The cage in a loaded scene: on its first frame it tells the enemies of the tracked list that
// stand in its box (widened by 10 units) which cage they are in, once; friendlies, neutrals, the
// hero and objects without a team are left alone, and a level without the list tells nobody.
#include "LWBackground/cage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/zlwhero.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/lwbackground/triggertestsupport.h"

namespace {

class CageTest : public TriggerSceneTest {
 protected:
  // The cage box at the origin; enemies 5 and 15 units outside its +x face, a friendly and a
  // neutral inside, and a crate without a team inside; all but the crate are characters.
  void LoadCage(bool withList = true) {
    SceneWriter scene;
    AddBox(scene, "Cage", {}, "ZGEOM_Cage", {});
    std::vector<int> tracked = {AddCharacter(scene, "Near", 1, {105.0f, 0.0f, 0.0f}),
                                AddCharacter(scene, "Far", 1, {115.0f, 0.0f, 0.0f}),
                                AddCharacter(scene, "Friend", 0, {0.0f, 0.0f, 0.0f}),
                                AddCharacter(scene, "Neutral", 2, {0.0f, 20.0f, 0.0f}),
                                scene.Add("Crate", TestTypeRecorder)};
    if (withList) {
      AddTrackList(scene, tracked);
    } else {
      // The characters would make the list: they stay out of this level.
      scene = SceneWriter();
      AddBox(scene, "Cage", {}, "ZGEOM_Cage", {});
      scene.Add("Crate", TestTypeRecorder);
    }
    LoadLevel(scene);
    TakeCalls();
  }
  // A hero standing in the cage, a member of the tracked list.
  ZLWHERO* AddHero() {
    auto* hero =
        dynamic_cast<ZLWHERO*>(database->GetRootGroup()->CreateChild("Hero", "ZLWHERO", false, true));
    if (!hero) return nullptr;
    SetUpSinglePlayerHero(hero);
    if (auto* list = dynamic_cast<ZLIST*>(Find("TrackLinkObjects"))) list->AddGeom(hero);
    return hero;
  }
  size_t CageSetups(const char* name) { return Character(name)->received.Named("CageSetup").size(); }
};

TEST_F(CageTest, OnlyAnEnemyInTheWidenedBoxIsToldItsCageOnce) {
  LoadCage();
  ZLWHERO* hero = AddHero();
  ASSERT_NE(hero, nullptr) << log.text();
  ASSERT_NE(hero->GetTeam(), nullptr);
  hero->CreateEvent("MessageLog", 0);
  EXPECT_EQ(CageSetups("Near"), 0u) << "the cage has not looked yet";
  Frames(5);
  const std::vector<RecordedMessage> near = Character("Near")->received.Named("CageSetup");
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0].data, Ref(Find("Cage")));
  for (const char* name : {"Far", "Friend", "Neutral"}) EXPECT_EQ(CageSetups(name), 0u) << name;
  EXPECT_EQ(Occurrences(testing::PrintToString(TakeCalls()), "cagesetup"), 0) << "the hero and the crate";
  EXPECT_EQ(RoutineOf<Cage>("Cage", "Cage")->GetEventMask() & EVENT_FRAME, 0u);
  // The hero's log hears what it is sent.
  Send(hero, "CageSetup", 1);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Hero", "CageSetup", 1)});
}

TEST_F(CageTest, WithoutTheCharacterListNobodyIsToldAndTheCageStops) {
  LoadCage(false);
  Frames(2);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
  Cage* cage = RoutineOf<Cage>("Cage", "Cage");
  ASSERT_NE(cage, nullptr);
  EXPECT_FALSE(cage->IsInFrameList());
}

}  // namespace
