// The reposition routine in a loaded scene: three named position geoms, a recording actor, the
// tracked-character list (which notes its messages) and the routine on a group; the hero joins at
// run time as the single player's view hero with its aiming helper.
#include "LWBackground/zrepositioncharacter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/lwbackground/triggertestsupport.h"

namespace {

// Each test calls LoadReposition first, since routine_ is null until the level is loaded, then
// drives the routine with MoveHeroToNext. The outcome is read from three places: the world
// position of the moved geom, the notices of the HUD and the calls recorded by the scene's
// listeners. The entries of Places, the names North, East and West and the routine's position list
// share one order, so an expected position is looked up by the number of the visit.
const ZVec3 Places[] = {{100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 300.0f}, {-500.0f, 0.0f, 20.0f}};

class RepositionTest : public TriggerSceneTest {
 protected:
  // The routine moves "Walker" through the positions the scene indices name (none: an empty list).
  void LoadReposition(bool withPositions = true) {
    SceneWriter scene;
    // Characters stand in a placement group, which their placement moves.
    const int walker = scene.Add("Walker", RecordingActor::TypeId, scene.Add("WalkerPlace", TestTypeGroup));
    scene[walker].properties = ActorBlock({.team = 0});
    std::vector<u32> refs;
    if (withPositions) {
      const char* names[] = {"North", "East", "West"};
      for (int i = 0; i < 3; i++) {
        const int place = scene.Add(names[i], TestTypeStdObj);
        scene[place].position = Places[i];
        // References in the property block are the scene index plus one, here and for the walker
        // below.
        refs.push_back(u32(place + 1));
      }
    }
    const int list = AddTrackList(scene, {walker}, false);
    // MessageLog records what the list is told, so the Msg_ResetTimers that follows a move shows
    // up in TakeCalls.
    scene[list].routines = {{"MessageLog", 0.0f}};
    const int group = scene.Add("Jumper", TestTypeGroup);
    scene[group].routines = {{"ZGROUP_ZRepositionCharacter", 0.0f}};
    // The writes are read back in this order: the group's section, the character to move, the
    // table of positions and a closing group mark.
    scene[group].properties = SceneWriter::Block([&](DBLKWriter& w) {
      w.WriteGroup();  // the group's own section
      w.WriteGeomRef(u32(walker + 1));
      WriteRefTab(w, refs);
      w.WriteGroup();
    });
    LoadLevel(scene);
    routine_ = RoutineOf<ZRepositionCharacter>("Jumper", "ZRepositionCharacter");
    ASSERT_NE(routine_, nullptr) << log.text();
    ASSERT_EQ(routine_->GetPositionCount(), withPositions ? 3 : 0) << log.text();
    // Drops the calls recorded during loading, so a test's first TakeCalls holds just what its own
    // moves caused.
    TakeCalls();
  }
  // Makes the routine move the geom instead (through its saved state, whose last word it is).
  void RetargetTo(ZGEOM* character) {
    // Working on a saved record keeps the position list and the next index as they are; just the
    // character changes.
    std::vector<u8> bytes = SavedState(routine_);
    const u32 ref = Ref(character);
    // The last four bytes are overwritten, so a field saved after the character reference would be
    // hit instead of it.
    std::memcpy(bytes.data() + bytes.size() - 4, &ref, 4);
    ASSERT_TRUE(LoadState(routine_, bytes));
  }
  // The world position is needed because a move shifts the placement group, and the child's
  // position within that group need not change.
  ZVec3 WorldPos(ZGEOM* geom) {
    ZMat3 mat;
    ZVec3 pos;
    geom->GetWorldMatPos(&mat, &pos);
    return pos;
  }

  ZRepositionCharacter* routine_ = nullptr;
};

TEST_F(RepositionTest, FourCallsVisitTheThreePositionsInTurnAndTellTheTrackedList) {
  LoadReposition();
  ZGEOM* walker = Find("WalkerPlace\\Walker");
  // With three positions the index runs 0, 1, 2 and wraps to 0 on the fourth call.
  const int visits[] = {0, 1, 2, 0};
  const char* shown[] = {"North", "East", "West", "North"};
  for (int call = 0; call < 4; call++) {
    routine_->MoveHeroToNext();
    const ZVec3 at = WorldPos(walker);
    const ZVec3& want = Places[visits[call]];
    EXPECT_NEAR(at.x, want.x, 0.01f) << "call " << call;
    EXPECT_NEAR(at.z, want.z, 0.01f) << "call " << call;
    ASSERT_EQ(hud.notices.size(), size_t(call + 1));
    EXPECT_EQ(hud.notices.back(), shown[call]) << "a character that is not a hero: player 1's HUD";
    EXPECT_EQ(hud.noticeColours.back(), 0xFFFFFFFFu);
    // TakeCalls also empties the record, so each pass must find exactly one message of its own.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("TrackLinkObjects", "Msg_ResetTimers", 0)});
  }
  EXPECT_EQ(routine_->GetNext(), 1);
}

TEST_F(RepositionTest, AnEmptyListLogsTheErrorAndLeavesTheCharacterWhereItIs) {
  LoadReposition(false);
  routine_->MoveHeroToNext();
  routine_->MoveHeroToNext();
  // The error is logged per call, so two calls give two.
  EXPECT_EQ(Occurrences(log.text(), "ERROR: Resposition Character: GeomREF converted to NULL pointer!"), 2);
  EXPECT_EQ(routine_->GetNext(), 0);
  EXPECT_TRUE(hud.notices.empty());
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
}

TEST_F(RepositionTest, AHeroHasItsViewResetWhenMoved) {
  LoadReposition();
  auto* place =
      dynamic_cast<ZGROUP*>(database->GetRootGroup()->CreateChild("HeroPlace", "ZGROUP", false, true));
  ASSERT_NE(place, nullptr);
  auto* hero = dynamic_cast<ZLWHERO*>(place->CreateChild("Hero", "ZLWHERO", false, true));
  ASSERT_NE(hero, nullptr) << log.text();
  SetUpSinglePlayerHero(hero);
  hero->CreateEvent("ZGEOM_ZCamHelper", 0);
  ZCamHelper* helper = hero->GetCamHelper();
  ASSERT_NE(helper, nullptr) << log.text();
  RetargetTo(hero);
  // The pitch starts at 0.5, so the 0 checked below has to come from the reset.
  helper->SetViewYawPitch(1.0f, 0.5f);
  routine_->MoveHeroToNext();
  EXPECT_NEAR(WorldPos(hero).x, Places[0].x, 0.01f);
  EXPECT_NEAR(WorldPos(hero).z, Places[0].z, 0.01f);
  EXPECT_EQ(helper->GetViewPitch(), 0.0f) << "the view was reset from the hero's facing";
  ASSERT_EQ(hud.notices.size(), 1u);
  EXPECT_EQ(hud.notices[0], "North");
}

TEST_F(RepositionTest, ThePublishedHandleResolvesToTheRoutine) {
  LoadReposition();
  s32 handle = 0;
  // The handle is stored as a long in the scene's com, and a result of 0 would mean that the name
  // was not found.
  ASSERT_NE(database->GetSceneCom()->GetLongValue(ZRepositionCharacter::PublishedName, &handle), 0u);
  EXPECT_EQ(SysMem->RefToPointer(REF(handle)), routine_);
}

TEST_F(RepositionTest, SavesLoadsAndSavesTheSameAndKeepsItsPlace) {
  LoadReposition();
  // One move before saving puts the next index at 1, so the first move after the restore must
  // reach East at z = 300, not North again.
  routine_->MoveHeroToNext();
  ExpectSaveLoadSaveSame(routine_);
  SaveAndRestore(now);
  // The pointer from before the restore is not relied on, so the routine is looked up again.
  routine_ = RoutineOf<ZRepositionCharacter>("Jumper", "ZRepositionCharacter");
  ASSERT_NE(routine_, nullptr);
  EXPECT_EQ(routine_->GetPositionCount(), 3);
  routine_->MoveHeroToNext();
  EXPECT_NEAR(WorldPos(Find("WalkerPlace\\Walker")).z, Places[1].z, 0.01f);
}

}  // namespace
