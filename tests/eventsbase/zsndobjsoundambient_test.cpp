// Room-gated ambient sounds: which rooms hear the sound, the players counted, the fades and the end
// of a sound that does not loop; the room lists of the limiter and the controller's answer.
#include "engine/eventsbase/zsndobjsoundambient.h"

#include <gtest/gtest.h>

#include "engine/camera/zcamera.h"
#include "engine/eventsbase/zgroupsoundcontroller.h"
#include "engine/eventsbase/zsndobjsoundlimiter.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/ccom.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/eventsbase/soundroutinetest.h"

namespace {

// Three rooms and one source, shared by the tests. A test places players in rooms, attaches the
// routine with its room lists and then runs updates, in which the routine works out who hears the
// sound.
class SoundAmbientTest : public SoundRoutineTest {
 protected:
  SoundAmbientTest() {
    hall = Add("Hall", "ZROOM");
    crypt = Add("Crypt", "ZROOM");
    yard = Add("Yard", "ZROOM");
    source = AddSource();
  }
  // The section is read in order: included rooms, excluded rooms, fade-in and fade-out in seconds.
  // Each call attaches a further routine to the same source.
  ZSNDOBJ_SoundAmbient* Ambient(const std::vector<u32>& include, const std::vector<u32>& exclude,
                                float fadeIn = 1.0f, float fadeOut = 1.0f) {
    return Attach<ZSNDOBJ_SoundAmbient>(source, "SoundAmbient", [&](Properties& p) {
      WriteRefTab(p, include);
      WriteRefTab(p, exclude);
      p.WriteFloat(fadeIn);
      p.WriteFloat(fadeOut);
    });
  }
  // Player 0 to 3 stands in the room (the default room for null): its object's parent is there.
  void PlacePlayer(int player, ZGEOM* room) {
    // The running number keeps names unique, so a player can be placed again. The scene value then
    // points to the new object, and the old one stays behind unused.
    std::string name = "Body" + std::to_string(player) + "_" + std::to_string(placed++);
    ZGEOM* body = AddGroup(name.c_str(), room);
    ZGEOM* object = Add((name + "Obj").c_str(), "RecordingGeom", body);
    // The first player's value has no number and the others count from 2: player 1 is
    // "VanguardGround2", player 3 is "VanguardGround4".
    std::string value = player == 0 ? "VanguardGround" : "VanguardGround" + std::to_string(player + 1);
    database->GetSceneCom()->SetIntTyped(value.c_str(), s32(Ref(object)), COMTYPE_GEOMREF);
  }
  void SetPlayers(s32 count) {
    // The count is read from the global values, while the player objects are in the scene values.
    database->GetGlobalCom()->SetLongTyped("MP_NumberOfPlayers", count, COMTYPE_LONG);
  }
  // Updates 0.1 s apart.
  void Updates(int count) {
    // Time runs at 1024 ticks a second, so 102 ticks match the 0.1 s step. The clock is kept
    // between calls, so a later call goes on where the last one ended.
    for (int i = 0; i < count; ++i, now += 102) FrameAt(now, 0.1f);
  }
  ZGEOM* hall = nullptr;
  ZGEOM* crypt = nullptr;
  ZGEOM* yard = nullptr;
  ZSNDOBJ* source = nullptr;
  ZTime now = 1024;
  int placed = 0;
};

TEST_F(SoundAmbientTest, RoomsHearTheSoundByTheirLists) {
  ZGEOM* outside = ZCAMERA::GetDefaultRoom();
  struct Case {
    std::vector<u32> include, exclude;
    bool hall, crypt, outside;
  };
  // With an empty include list every room but the default one hears the sound. In the second case
  // hall is in both lists and is still heard, so inclusion wins over exclusion; crypt fails
  // because the include list is no longer empty. In the third, crypt is taken out by the exclude
  // list alone.
  for (const Case& c : {Case{{}, {}, true, true, false}, Case{{Ref(hall)}, {Ref(hall)}, true, false, false},
                        Case{{}, {Ref(crypt)}, true, false, false}}) {
    ZSNDOBJ_SoundAmbient* ambient = Ambient(c.include, c.exclude);
    EXPECT_EQ(ambient->IsRoomAudible(hall), c.hall);
    EXPECT_EQ(ambient->IsRoomAudible(crypt), c.crypt);
    EXPECT_EQ(ambient->IsRoomAudible(outside), c.outside);
  }
}

TEST_F(SoundAmbientTest, PlayerRoomsAreTheRoomsOfTheirObjectsParents) {
  ZSNDOBJ_SoundAmbient* ambient = Ambient({}, {});
  PlacePlayer(0, hall);
  EXPECT_EQ(ambient->GetPlayerRoom(0), hall);
  EXPECT_EQ(ambient->GetPlayerRoom(1), ZCAMERA::GetDefaultRoom());  // no object
  PlacePlayer(1, nullptr);
  EXPECT_EQ(ambient->GetPlayerRoom(1), ZCAMERA::GetDefaultRoom());
}

TEST_F(SoundAmbientTest, PlayerCountIsClampedToTheFourPlayerObjects) {
  for (auto [value, count] : {std::pair{0, 1}, {-3, 1}, {2, 2}, {4, 4}, {6, 4}}) {
    SetPlayers(value);
    EXPECT_EQ(SoundPlayerCount(), count) << value;
  }
  // Six players ask the fourth, whose room alone is included.
  for (int player = 0; player < 3; ++player) PlacePlayer(player, yard);
  // Only the fourth player is in the included room, so a gain above 0 shows that a count of 6
  // still reaches player index 3.
  PlacePlayer(3, hall);
  SetPlayers(6);
  ZSNDOBJ_SoundAmbient* ambient = Ambient({Ref(hall)}, {});
  Updates(3);
  EXPECT_GT(ambient->GetGain(), 0.0f);
}

TEST_F(SoundAmbientTest, TheSecondPlayerInAnIncludedRoomFadesTheSoundIn) {
  // A sound that does not loop may end up finished while nobody hears it, and would then not come
  // back when the second player counts.
  RecordOf(source)->flags |= SOUNDFLAG_LOOPING;
  PlacePlayer(0, yard);
  PlacePlayer(1, hall);
  SetPlayers(1);
  ZSNDOBJ_SoundAmbient* ambient = Ambient({Ref(hall)}, {}, 1.0f, 1.0f);
  Updates(3);
  // Player 1 already stands in hall, but with a count of 1 only player 0 in the yard is asked.
  EXPECT_EQ(ambient->GetGain(), 0.0f);
  EXPECT_FALSE(source->IsPlaying());
  SetPlayers(2);
  // Set to full by hand, so that the 0.5 checked below must have been written by the routine.
  RecordOf(source)->volumeFactor = 1.0f;
  Updates(5);
  EXPECT_TRUE(source->IsPlaying());
  // Five updates of 0.1 s in a fade of 1 s give 0.5. Six more would make 1.1, which is held at
  // exactly 1.0 and ends the fade.
  EXPECT_NEAR(ambient->GetGain(), 0.5f, 1e-4f);
  EXPECT_TRUE(ambient->IsFading());
  EXPECT_NEAR(RecordOf(source)->volumeFactor, 0.5f, 1e-4f);
  Updates(6);
  EXPECT_EQ(ambient->GetGain(), 1.0f);
  EXPECT_FALSE(ambient->IsFading());
}

TEST_F(SoundAmbientTest, NoFadeInGivesFullGainAtTheFirstAudibleUpdate) {
  PlacePlayer(0, hall);
  // A fade time of 0 must jump straight to full gain instead of being used as a length to divide
  // by.
  ZSNDOBJ_SoundAmbient* ambient = Ambient({}, {}, 0.0f, 0.0f);
  Updates(1);
  EXPECT_EQ(ambient->GetGain(), 1.0f);
}

TEST_F(SoundAmbientTest, ASoundThatDoesNotLoopStaysFinishedAfterItsFadeOutUntilItPlaysAgain) {
  RecordOf(source)->flags &= ~u32(SOUNDFLAG_LOOPING);
  PlacePlayer(0, hall);
  // The player is in hall and only crypt is included, so the sound fades out at once; 0.2 s are
  // over within the three updates.
  ZSNDOBJ_SoundAmbient* ambient = Ambient({Ref(crypt)}, {}, 0.0f, 0.2f);
  ASSERT_TRUE(source->IsPlaying());
  Updates(3);
  EXPECT_TRUE(ambient->IsFinished());
  EXPECT_FALSE(ambient->IsSoundOn());
  EXPECT_FALSE(source->IsPlaying());
  // In the included room now, yet nothing is updated while finished.
  PlacePlayer(0, crypt);
  Updates(3);
  EXPECT_EQ(ambient->GetGain(), 0.0f);
  // Being audible again is not enough: only a new start of the source ends the finished state.
  // With no fade-in the next update then gives full gain.
  source->Start();
  Updates(1);
  EXPECT_FALSE(ambient->IsFinished());
  EXPECT_EQ(ambient->GetGain(), 1.0f);
}

TEST_F(SoundAmbientTest, ALoopingSoundFadedOutStartsAgainWhenAudible) {
  RecordOf(source)->flags |= SOUNDFLAG_LOOPING;
  PlacePlayer(0, yard);
  ZSNDOBJ_SoundAmbient* ambient = Ambient({Ref(hall)}, {}, 0.0f, 0.0f);
  Updates(2);
  // A looping sound is only stopped, not finished, so the routine keeps asking for the rooms and
  // starts the source again itself.
  EXPECT_FALSE(ambient->IsFinished());
  EXPECT_FALSE(source->IsPlaying());
  PlacePlayer(0, hall);
  Updates(1);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_TRUE(ambient->IsSoundOn());
}

TEST_F(SoundAmbientTest, StateLoadsBackFieldForField) {
  PlacePlayer(0, hall);
  ZSNDOBJ_SoundAmbient* ambient = Ambient({Ref(hall), Ref(crypt)}, {Ref(yard)}, 2.0f, 3.0f);
  // Four updates in a fade-in of 2 s leave the gain near 0.2 with the fade still running, so the
  // saved state differs from that of a fresh routine.
  Updates(4);
  ZSNDOBJ_SoundAmbient* copy = Ambient({}, {});
  ASSERT_TRUE(CopyState(ambient, copy));
  EXPECT_EQ(copy->GetGain(), ambient->GetGain());
  EXPECT_EQ(copy->IsFading(), ambient->IsFading());
  EXPECT_EQ(copy->IsSoundOn(), ambient->IsSoundOn());
  EXPECT_EQ(copy->IsAudible(), ambient->IsAudible());
  EXPECT_TRUE(copy->IsRoomAudible(crypt));
  // This is the check that proves the lists were loaded: with the copy's own empty lists the yard
  // would be audible.
  EXPECT_FALSE(copy->IsRoomAudible(yard));
}

TEST_F(SoundAmbientTest, TheLimiterHandsItsRoomListsToTheRecordAndLeaves) {
  // The limiter is gone after its init, so no pointer to it is kept; its effect is read from the
  // source's record.
  AttachRoutine(
      source, "SoundLimiter",
      [&](Properties& p) {
        WriteRefTab(p, {Ref(hall), Ref(crypt)});
        WriteRefTab(p, {Ref(yard)});
        p.WriteFloat(1.0f);
        p.WriteFloat(2.0f);
      },
      true);
  EXPECT_NE(RecordOf(source)->audibleRooms, 0u);
  EXPECT_NE(RecordOf(source)->excludedRooms, 0u);
  EXPECT_TRUE(RecordOf(source)->flags & SOUNDFLAG_ROOMS);
  EXPECT_EQ(source->FindEvent("SoundLimiter"), nullptr);
}

TEST_F(SoundAmbientTest, TheControllerPassesRoomsByItsListsAndAnnouncesItself) {
  ZGROUP* group = AddGroup("Acoustics");
  auto controller = [&](const std::vector<u32>& inclusion, const std::vector<u32>& exclusion) {
    return Attach<ZGROUP_SoundController>(group, "SoundController", [&](Properties& p) {
      WriteRefTab(p, inclusion);
      WriteRefTab(p, exclusion);
    });
  };
  ZGEOM* cellar = Add("Cellar", "ZROOM");
  ZGEOM* outside = ZCAMERA::GetDefaultRoom();
  // Cellar is in neither list. It passes with two inclusions against one exclusion, but not with
  // one against one below. The default room and a null room fail here although the exclusion list
  // does not name them.
  ZGROUP_SoundController* wide = controller({Ref(hall), Ref(crypt)}, {Ref(yard)});
  for (ZGEOM* room : {hall, crypt, cellar}) EXPECT_TRUE(wide->IsGeomIncluded(room)) << room->GetShownName();
  for (ZGEOM* room : {yard, outside, static_cast<ZGEOM*>(nullptr)}) EXPECT_FALSE(wide->IsGeomIncluded(room));
  ZGROUP_SoundController* narrow = controller({Ref(hall)}, {Ref(yard)});
  EXPECT_TRUE(narrow->IsGeomIncluded(hall));
  for (ZGEOM* room : {crypt, yard, cellar}) EXPECT_FALSE(narrow->IsGeomIncluded(room));
  // Two empty lists let no room through, the opposite of the ambient routine's empty include list.
  EXPECT_FALSE(controller({}, {})->IsGeomIncluded(hall));
  s32 announced = 0;
  database->GetSceneCom()->GetLongValue("Sound_Controller", &announced);
  // The value holds the reference of the group that carries the controller, which is the same for
  // all three controllers made here.
  EXPECT_EQ(u32(announced), Ref(group));
}

}  // namespace
