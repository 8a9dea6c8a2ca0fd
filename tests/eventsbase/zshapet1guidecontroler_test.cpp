// Guide shapes: every guide joins the one "T1GuideList" under the root group and is hidden with its
// camera plane (also when the plane is missing); the plane query answers only a live answer cell.
#include "engine/eventsbase/zshapet1guidecontroler.h"

#include <algorithm>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zshape.h"
#include "tests/eventsbase/routinescene.h"

namespace {

constexpr u32 PlaneRef = 3;

class GuideControlerTest : public RoutineSceneTest {
 protected:
  // GuideA has the plane, GuideB a plane that does not exist.
  void LoadGuides() {
    SceneWriter scene;
    for (u32 plane : {PlaneRef, 77u}) {
      int guide = scene.Add(plane == PlaneRef ? "GuideA" : "GuideB", GEOMTYPE_ZSHAPE);
      scene[guide].position = {5, 6, 7};
      scene[guide].routines = {{"T1GuideControler", 0.0f}};
      scene[guide].properties = SceneWriter::Block([plane](DBLKWriter& w) {
        w.WriteGroup();  // the shape's own section
        w.WriteFloat(2.0f);
        w.WriteGeomRef(plane);
        w.WriteGroup();
      });
    }
    scene.Add("Plane", TestTypeStdObj);
    Load(scene);
  }
  bool Hidden(const char* name) { return Find(name)->GetNode()->Has(ZBaseGeom::Hidden); }
  u32 AskPlane(const char* guide) {
    u32 answer = 0;
    ZMsgRecord<u32> asked(&answer);
    Send(Find(guide), "MSG_GETCAMERAPLANE", asked.Data());
    return answer;
  }
};

TEST_F(GuideControlerTest, GuidesShareOneListAndAreHiddenWithTheirPlanes) {
  LoadGuides();
  auto* list = dynamic_cast<ZLIST*>(Find("T1GuideList"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetMemberCount(), 2);
  std::vector<u32> members = {list->GetMember(0), list->GetMember(1)};
  std::sort(members.begin(), members.end());
  std::vector<u32> guides = {Ref(Find("GuideA")), Ref(Find("GuideB"))};
  std::sort(guides.begin(), guides.end());
  EXPECT_EQ(members, guides);
  EXPECT_TRUE(Hidden("GuideA"));
  EXPECT_TRUE(Hidden("GuideB")) << "a missing plane still hides the shape";
  EXPECT_TRUE(Hidden("Plane"));
  EXPECT_EQ(Find("GuideA")->GetNode()->GetPos(), (ZVec3{5, 6, 7}));
}

TEST_F(GuideControlerTest, ThePlaneQueryFillsOnlyALiveAnswerCell) {
  LoadGuides();
  EXPECT_EQ(AskPlane("GuideA"), Ref(Find("Plane")));
  EXPECT_EQ(AskPlane("GuideB"), 0u) << "the missing plane's reference came as 0";
  u32 cell = 5;
  Send(Find("GuideA"), "MSG_GETCAMERAPLANE", uword(&cell));  // a number, not a record
  EXPECT_EQ(cell, 5u);
  SaveAndRestore(1000);
  EXPECT_EQ(AskPlane("GuideA"), Ref(Find("Plane")));
}

}  // namespace
