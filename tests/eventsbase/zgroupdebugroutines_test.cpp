// Group routines for level building: the mark group published as a reference value, and a group
// whose direct children are hidden.
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zgrouphidegroupobjects.h"
#include "engine/eventsbase/zgroupmarktextureobjgroup.h"
#include "engine/zstdlib/ccom.h"
#include "tests/eventsbase/routinescene.h"

namespace {

class GroupUtilityTest : public RoutineSceneTest {
 protected:
  bool Hidden(const char* path) { return Find(path)->GetNode()->Has(ZBaseGeom::Hidden); }
};

TEST_F(GroupUtilityTest, MarkGroupIsPublishedAndHideGroupHidesDirectChildren) {
  SceneWriter scene;
  int marked = scene.Add("Marked", TestTypeGroup);
  scene[marked].routines = {{"MarkTextureObjGroup", 0.0f}};
  int hiding = scene.Add("Hiding", TestTypeGroup);
  scene[hiding].routines = {{"HideGroupObjects", 0.0f}};
  scene.Add("Crate", TestTypeStdObj, hiding);
  int shelf = scene.Add("Shelf", TestTypeGroup, hiding);
  scene.Add("Jar", TestTypeStdObj, shelf);
  scene.Add("Free", TestTypeStdObj);
  Load(scene);
  s32 mark = 0;
  database->GetSceneCom()->GetLongValue("rMarkGroup", &mark);
  EXPECT_EQ(u32(mark), Ref(Find("Marked")));
  EXPECT_EQ(database->GetSceneCom()->GetType("rMarkGroup")->id, COMTYPE_REF);
  EXPECT_TRUE(Hidden("Hiding\\Crate"));
  EXPECT_TRUE(Hidden("Hiding\\Shelf"));
  EXPECT_FALSE(Hidden("Hiding"));
  EXPECT_FALSE(Hidden("Free"));
}

}  // namespace
