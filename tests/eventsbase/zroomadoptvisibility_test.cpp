// Visibility adoption and the inert bound and wave routines, as a level sets them up.
#include "engine/eventsbase/zroomadoptvisibility.h"

#include <cmath>

#include "engine/eventsbase/zgeomwaves.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/reftab.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// A room's own sections: the group's, the tree group's and the room's (two messages).
void WriteRoomSections(DBLKWriter& w) {
  // These sections must come before a routine's own data in a room's property block, since the
  // block is read in order. A standard object has none of them, so its routine data starts at
  // once.
  w.WriteGroup();
  w.WriteGroup();
  w.WriteLong(0);
  w.WriteLong(0);
  w.WriteGroup();
}

// Geom-table positions of the scene below: Hall adopts for Wing (Gallery, and Annex inside Sub);
// Tilted, placed away from the origin, adopts for Yard (Shed). Stray is a standard object.
enum : u32 { HallRef = 1, TiltedRef, WingRef, GalleryRef, SubRef, AnnexRef, YardRef, ShedRef, StrayRef };

SceneWriter RoomScene() {
  SceneWriter scene;
  // The Add calls must follow the order of the enum above, from Hall at 1 to Stray at 9, because
  // the property blocks name geoms by these positions before they are added. Further geoms belong
  // after Stray.
  int hall = scene.Add("Hall", TestTypeRoom);
  scene[hall].routines = {{"AdoptVisibility", 0.0f}};
  scene[hall].properties = SceneWriter::Block([](DBLKWriter& w) {
    WriteRoomSections(w);
    WriteRefTab(w, {WingRef, StrayRef, 0x7FFF});  // a standard object and a bad entry are passed over
    w.WriteGroup();
  });
  int tilted = scene.Add("Tilted", TestTypeRoom);
  scene[tilted].position = {0, 0, 10};
  // The routine is given here by its class name; the tests still find it as AdoptVisibility, so
  // both spellings lead to the same routine.
  scene[tilted].routines = {{"ZROOM_AdoptVisibility", 0.0f}};
  scene[tilted].properties = SceneWriter::Block([](DBLKWriter& w) {
    WriteRoomSections(w);
    WriteRefTab(w, {YardRef});
    w.WriteGroup();
  });
  int wing = scene.Add("Wing", TestTypeGroup);
  scene.Add("Gallery", TestTypeRoom, wing);
  int sub = scene.Add("Sub", TestTypeGroup, wing);
  scene.Add("Annex", TestTypeRoom, sub);
  int yard = scene.Add("Yard", TestTypeGroup);
  scene.Add("Shed", TestTypeRoom, yard);
  scene.Add("Stray", TestTypeStdObj);
  return scene;
}

class AdoptionTest : public RoutineSceneTest {
 protected:
  // The cast is unchecked, so the path must name a room. A link of 0 means that the room has
  // adopted nothing.
  u32 LinkOf(const char* path) { return static_cast<ZROOM*>(Find(path))->GetLinkRef(); }
};

TEST_F(AdoptionTest, RoomsOfTheGroupsAdoptTheRoomsVisibilityNestedOnesToo) {
  Load(RoomScene());
  u32 hall = Ref(Find("Hall"));
  EXPECT_EQ(LinkOf("Wing\\Gallery"), hall);
  EXPECT_EQ(LinkOf("Wing\\Sub\\Annex"), hall);
  // Its work done, the routine has left the hall.
  EXPECT_EQ(Find("Hall")->FindEvent("AdoptVisibility"), nullptr);
}

TEST_F(AdoptionTest, AMovedRoomHandsNothingOnAndStays) {
  Load(RoomScene());
  // Tilted stands at z = 10 and not at the origin, which is enough to keep Shed without a link.
  EXPECT_EQ(LinkOf("Yard\\Shed"), 0u);
  auto* routine = RoutineOf<ZROOM_AdoptVisibility>("Tilted", "AdoptVisibility");
  ASSERT_NE(routine, nullptr);
  // The routine is still there with its one group, Yard, unlike the one on Hall, which removed
  // itself when done.
  EXPECT_EQ(routine->GetGroups()->GetCount(), 1);
}

TEST_F(AdoptionTest, OnAGeomThatIsNoRoomTheRoutineDoesNothingWithOneWarning) {
  SceneWriter scene = RoomScene();
  // Added last, Wrong takes position 10 and leaves the refs used by the other blocks valid.
  int wrong = scene.Add("Wrong", TestTypeStdObj);
  scene[wrong].routines = {{"AdoptVisibility", 0.0f}};
  scene[wrong].properties = SceneWriter::Block([](DBLKWriter& w) {
    WriteRefTab(w, {YardRef});
    w.WriteGroup();
  });
  Load(scene);
  EXPECT_EQ(LinkOf("Yard\\Shed"), 0u);
  auto* routine = RoutineOf<ZROOM_AdoptVisibility>("Wrong", "AdoptVisibility");
  ASSERT_NE(routine, nullptr);
  // The routine stays attached to the unfit owner, but the typed owner is null, so code using it
  // has to check before reaching for room data.
  EXPECT_FALSE(routine->OwnerFits());
  EXPECT_EQ(routine->GetOwnerAs<ZROOM>(), nullptr);
  EXPECT_EQ(
      Occurrences(log.text(), "WARNING: Routine AdoptVisibility on Wrong needs an owner of class ZROOM"), 1)
      << log.text();
}

TEST_F(AdoptionTest, TheRegisterLeavesAfterInitTheDeactivatorStaysAndWavesLoadAndUnload) {
  SceneWriter scene;
  int post = scene.Add("Post", TestTypeStdObj);
  scene[post].routines = {{"BoundDeactivateRegister", 0.0f}, {"BoundDeactivator", 0.0f}, {"Waves", 0.0f}};
  // The three routines read their sections in the order in which they are listed above: one table
  // each for the first two, then the numbers for Waves. Position 2 is Fence, added after Post.
  scene[post].properties = SceneWriter::Block([](DBLKWriter& w) {
    WriteRefTab(w, {2});
    w.WriteGroup();
    WriteRefTab(w, {2});
    w.WriteGroup();
    // The first three floats give the wave number, amplitude and angular frequency checked below;
    // the other six are the numbered parameters, so GetParam(5) is the last one, 6. The long after
    // them switches shared vertices on.
    for (float value : {2.0f, 0.5f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) w.WriteFloat(value);
    w.WriteLong(1);
    w.WriteGroup();
  });
  scene.Add("Fence", TestTypeStdObj);
  Load(scene);
  ZGEOM* geom = Find("Post");
  EXPECT_EQ(geom->FindEvent("BoundDeactivateRegister"), nullptr);
  ASSERT_NE(geom->FindEvent("BoundDeactivator"), nullptr);
  auto* waves = RoutineOf<ZGEOM_Waves>("Post", "Waves");
  ASSERT_NE(waves, nullptr);
  // The length of 2 is scaled by 100 before the division, so the wave number is 2 pi / 200, about
  // 0.031.
  EXPECT_FLOAT_EQ(waves->GetWaveNumber(), ZGEOM_Waves::TwoPi / 200.0f);
  EXPECT_EQ(waves->GetAmplitude(), 0.5f);
  EXPECT_TRUE(std::isinf(waves->GetAngularFrequency()));  // a period of 0
  EXPECT_EQ(waves->GetParam(5), 6.0f);
  EXPECT_TRUE(waves->HasSharedVertices());
  ASSERT_NE(waves->GetTable(), nullptr);
  // The table exists after loading but has no entries.
  EXPECT_EQ(waves->GetTable()->GetCount(), 0);
  // Two frames run before the second look, to show that the deactivator also survives updates and
  // not just the load.
  FrameAt(100);
  FrameAt(200);
  EXPECT_NE(geom->FindEvent("BoundDeactivator"), nullptr);
}

}  // namespace
