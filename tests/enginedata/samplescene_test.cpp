// The sample scene the program starts on, loaded headless: its rooms joined by their gate, the
// lights, the camera drawn in the render window, collision, locale and animation parts, all without
// an error.
#include "tools/samplescene/scene/samplescene.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/camera/zcamera.h"
#include "engine/drawing/_wintel/renderd3d/zskinswhandlerd3d.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zenvironment.h"
#include "engine/geomsbase/zgate.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/pathfinder/cpathrequestqueue.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/zstdlib/ccom.h"
#include "tests/enginedata/scenefixture.h"
#include "tools/samplescene/common/samplescenemeshes.h"

// A routine that keeps the vertices of the paths its geom is answered.
class PathCatcher : public ZRoutineBase {
 public:
  int OnMessage(u16, uword data) override {
    if (PathResponseData* response = ZMsgRecord<PathResponseData>::From(data)) {
      ++answers;
      if (response->path)
        vertices.assign(response->path->vertices, response->path->vertices + response->path->count);
    }
    return 0;
  }
  int answers = 0;
  std::vector<ZPfPathVertex> vertices;
};

ZROUT_CLASSINFO(PathCatcher, "PathCatcher", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

class SampleSceneLoad : public SceneLoadTest {
 protected:
  SampleSceneLoad() {
    EXPECT_TRUE(SampleScene::Write(dir.path()));
    LoadInOneFrame(SampleScene::Name);
  }
};

TEST_F(SampleSceneLoad, LoadsWithoutErrorsIntoTwoRoomsJoinedByTheirGate) {
  ASSERT_NE(database->GetRootGroup(), nullptr) << log.text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  auto* hall = dynamic_cast<ZROOM*>(Find(SampleScene::HallPath));
  auto* yard = dynamic_cast<ZROOM*>(Find(SampleScene::YardPath));
  ASSERT_NE(hall, nullptr);
  ASSERT_NE(yard, nullptr);
  auto* door = dynamic_cast<ZGATE*>(hall->FindChild("Door"));
  ASSERT_NE(door, nullptr);
  auto* twin = dynamic_cast<ZGATE*>(yard->FindChild("Door"));
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(door->GetTwin(), twin);
  EXPECT_EQ(hall->GetPortalCount(), 1u);
  EXPECT_EQ(yard->GetPortalCount(), 1u);
  // Each room looks through its portal only when its gate faces into it: the hall lies at -z of the
  // door, the yard at +z.
  EXPECT_LT(door->GetWorldNormal().z, -0.99f);
  EXPECT_GT(twin->GetWorldNormal().z, 0.99f);
  // The shells, the crate, the pyramid and the skinned figure.
  for (const char* path : {"Hall\\Shell", "Hall\\Crate", "Hall\\Pyramid", "Yard\\Shell", SampleFigure::Path})
    EXPECT_NE(Find(path), nullptr) << path;
}

TEST_F(SampleSceneLoad, LightsCameraCollisionAndLocaleAreInPlace) {
  ASSERT_NE(database->GetRootGroup(), nullptr) << log.text();
  EXPECT_NE(dynamic_cast<ZOMNILIGHT*>(Find("Hall\\Lamp")), nullptr);
  EXPECT_NE(dynamic_cast<ZSPOTLIGHT*>(Find("Yard\\Spot")), nullptr);
  EXPECT_NE(dynamic_cast<ZENVIRONMENT*>(Find("Environment")), nullptr);
  auto* camera = dynamic_cast<ZCAMERA*>(Find("Hall\\Camera"));
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(window->GetRootGeoms(), std::vector<ZGEOM*>{camera});
  EXPECT_TRUE(database->GetRootGroup()->HasObjectCollision());
  EXPECT_GT(database->GetObjectCollisionSize(), 16);
  EXPECT_STREQ(database->GetLocaleText("Sample", "Title"), "LarkspurWarden sample scene");
}

// The figure is a linked object on a skinned mesh whose drawers find a bone palette of both bones
// and vertices that are lit and seen: a unit normal, an opaque colour, their weight on their own
// bone. It takes up the mesh's skeleton and its start routine plays its animation from the start.
TEST_F(SampleSceneLoad, FigureCarriesItsBonePaletteAndDrawableVertices) {
  auto* figure = dynamic_cast<ZLNKOBJ*>(Find(SampleFigure::Path));
  ASSERT_NE(figure, nullptr);
  const ZSkeletonData* skeleton = figure->GetSkeleton();
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(skeleton->boneCount, 2);
  EXPECT_EQ(figure->GetBoneCount(), 2);
  EXPECT_NE(figure->GetBoneModifier(), nullptr);
  EXPECT_NE(figure->GetAnimState(), nullptr);
  ASSERT_EQ(figure->GetJobs().size(), 1u);
  EXPECT_STREQ(figure->GetJobs()[0]->name, SampleFigure::Anim);
  EXPECT_NE(figure->GetBoneAnim(1)->track, 0u) << "the arm follows the animation";
  const ZMeshRecordD3D record(figure->GetNode()->GetPrimitive());
  ASSERT_TRUE(record.IsValid());
  EXPECT_EQ(record.GetType(), PRIMTYPE_SKINNED);
  u32 groups = 0;
  const u8* palette = record.GetBoneGroups(&groups);
  ASSERT_EQ(groups, 1u);
  const ZMeshRecordD3D::BoneGroup group = ZMeshRecordD3D::BoneGroupAt(palette, 0);
  EXPECT_EQ(group.start, 0u);
  EXPECT_EQ(group.count, 2 * ZPrimHandlerD3D::BoneFloats);
  u32 stored = 0;
  const u8* vertices = record.GetVertices(sizeof(ZSkinVertex), &stored);
  ASSERT_NE(vertices, nullptr);
  ASSERT_EQ(stored, record.GetVertexCount());
  for (u32 i = 0; i < stored; ++i) {
    ZSkinVertex vertex;
    memcpy(&vertex, vertices + i * sizeof vertex, sizeof vertex);
    EXPECT_NEAR(vertex.normal.Length(), 1.0f, 1e-5f) << i;
    EXPECT_EQ(vertex.colour >> 24, 0xFFu) << i;
    EXPECT_EQ(vertex.weights[0], 1.0f) << i;
    EXPECT_LT(vertex.bones[0] / ZPrimRecord::SkinnedBoneScale, 2u) << i;
  }
}

TEST_F(SampleSceneLoad, ItsPathfinderAnswersAHallToYardRequestThroughTheDoorway) {
  s32 ref = 0;
  database->GetSceneCom()->GetLongValue("rEnemyPathFinder3", &ref);
  auto* pathfinder = dynamic_cast<ZPathfinder3*>(database->GeomFromRef(ref));
  ASSERT_NE(pathfinder, nullptr) << log.text();
  EXPECT_EQ(pathfinder, Find(SampleScene::PathfinderPath));
  system->ClearBusyFlag();
  ZGEOM* crate = Find("Hall\\Crate");
  ASSERT_NE(crate, nullptr);
  auto* catcher = dynamic_cast<PathCatcher*>(crate->CreateEvent("PathCatcher", 0));
  ASSERT_NE(catcher, nullptr);
  // Straight along x = -300 the wall stands in the way.
  const ZVec3 hall{-300, 0, 300}, yard{-300, 0, 1000};
  EXPECT_GT(pathfinder->RequestPath(s32(database->RefFromGeom(crate)), &hall, &yard, 0, 0.0f, false, false),
            0);
  for (int pass = 0; pass < 10 && !pathfinder->GetRequestQueue()->IsEmpty(); ++pass)
    pathfinder->UpdateRequests(true);
  ASSERT_EQ(catcher->answers, 1);
  ASSERT_GE(catcher->vertices.size(), 3u) << log.text();
  EXPECT_NEAR(catcher->vertices.front().position.z, hall.z, 1.0f);
  EXPECT_NEAR(catcher->vertices.back().position.z, yard.z, 1.0f);
  // Where the path passes from the hall into the yard it is inside the doorway.
  int crossings = 0;
  for (size_t v = 0; v + 1 < catcher->vertices.size(); ++v) {
    const ZVec3 a = catcher->vertices[v].position, b = catcher->vertices[v + 1].position;
    if (!(a.z < 400.0f && b.z >= 400.0f)) continue;
    ++crossings;
    const float x = a.x + (b.x - a.x) * (400.0f - a.z) / (b.z - a.z);
    EXPECT_GE(x, -100.0f);
    EXPECT_LE(x, 100.0f);
  }
  EXPECT_EQ(crossings, 1);
}

}  // namespace
