/*
 * Builds small levels for the pathfinder tests and drives path requests through them. A grid image
 * goes into a property block, the block into a scene with a pathfinder and a walker, and the scene
 * is written, loaded and searched by name. Request and RunFrames use the pathfinder pointer that
 * Load sets, so a level has to be loaded first.
 */
#include "tests/pathfinder/pathfinderscene.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/pathfinder/cpathrequestqueue.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dblkwriter.h"

// The string names the engine class beneath the Recording template, not the template itself.
ZGEOM_CLASSINFO(PathRequester, "ZSTDOBJ", PathRequester::TypeId, 0);
ZGEOM_CLASSINFO(WalkingActor, "ZActor", WalkingActor::TypeId, 0);

// Each reference becomes four bytes, lowest first: 0x0102 gives 02 01 00 00. An empty list still
// writes an entry, of length zero.
void WriteRefs(DBLKWriter& w, const std::vector<u32>& refs) {
  std::vector<u8> bytes;
  for (u32 ref : refs) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(u8(ref >> shift));
  }
  w.WritePayload(DBLK_GEOMREFTAB, bytes.data(), u32(bytes.size()));
}

// Values carry no names, so their order is the format. The door table is left out when empty, but
// the later empty table is written to keep its place.
std::vector<u8> PathfinderProperties::Block() const {
  return SceneWriter::Block([this](DBLKWriter& w) {
    w.WritePayload(DBLK_DATA, data.data(), u32(data.size()));
    if (!doors.empty()) WriteRefs(w, doors);
    w.WriteLong(0);  // retired switch
    w.WriteLong(3);  // unpacked data's parameter
    w.WriteFloat(heightOffset);
    w.WriteLong(0);  // UseLooseOctree
    WriteRefs(w, {});
    w.WriteLong(packed ? 1 : 0);
    w.WriteLong(arraySize);
    w.WriteGroup();
  });
}

SceneWriter PathfinderSceneTest::LevelScene(const PathfinderProperties& properties) {
  SceneWriter scene;
  int index = scene.Add("PathFinder", ZPathfinder3::TypeId);
  scene[index].properties = properties.Block();
  scene.Add("Walker", PathRequester::TypeId);
  return scene;
}

// Only the pathfinder is required. The walker stays null in a scene without one, and requests then
// need their own requester.
void PathfinderSceneTest::Load(const SceneWriter& scene) {
  WriteScene(scene, "Level");
  LoadInOneFrame("Level");
  pathfinder = dynamic_cast<ZPathfinder3*>(Find("PathFinder"));
  walker = dynamic_cast<PathRequester*>(Find("Walker"));
  ASSERT_NE(pathfinder, nullptr) << log.text();
}

void PathfinderSceneTest::LoadLevel(const PathfinderWriter& writer) {
  PathfinderProperties properties;
  properties.data = writer.Data();
  Load(LevelScene(properties));
}

// Fill's upper bounds are exclusive: 7 to 9 blocks columns 7 and 8, and 0 to 13 leaves rows 13 to
// 15 as the way round. The wall must follow the floor it overwrites.
PathfinderWriter PathfinderSceneTest::WallGrid() {
  PathfinderWriter writer(16, 16, 1, {0.0f, 0.0f, 0.0f}, {16 * Cell, Cell, 16 * Cell});
  writer.Fill(0, 0, 0, 16, 16, 1);
  writer.Fill(7, 0, 0, 9, 13, 1, 0);
  return writer;
}

s32 PathfinderSceneTest::Request(const ZVec3& start, const ZVec3& goal, ZGEOM* requester, float maxCost) {
  return pathfinder->RequestPath(Ref(requester ? requester : walker), &start, &goal, 0, maxCost, false,
                                 false);
}

// An empty queue gives 0. A result equal to the limit can mean that requests are still waiting.
int PathfinderSceneTest::RunFrames(int limit) {
  int frames = 0;
  while (frames < limit && !pathfinder->GetRequestQueue()->IsEmpty()) {
    pathfinder->UpdateRequests(false);
    ++frames;
  }
  return frames;
}
