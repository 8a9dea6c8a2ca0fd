#include "tools/samplescene/common/samplescenepathfinder.h"

#include "tools/scenewriter/pathfinderwriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

// Both rooms are 8 m square, the yard behind the hall: x -400 .. 400, z -400 .. 1200. The cells'
// layer lies just below the floor, so a character standing on it (searched from 30 above its feet)
// finds its cell below.
constexpr float CellSize = 50.0f;
constexpr int ResX = 16, ResY = 32;
constexpr int WallRow = int((SampleScenePathfinder::WallZ + 400.0f) / CellSize);
constexpr int DoorwayFirst = int((400.0f - SampleScenePathfinder::DoorwayHalfWidth) / CellSize);
constexpr int DoorwayEnd = int((400.0f + SampleScenePathfinder::DoorwayHalfWidth) / CellSize);

std::vector<u8> FloorData() {
  PathfinderWriter writer(ResX, ResY, 1, {-400.0f, -CellSize, -400.0f}, {400.0f, 0.0f, 1200.0f});
  writer.Fill(0, 0, 0, ResX, ResY, 1);
  // The wall between the rooms, open at the doorway.
  writer.Fill(0, WallRow, 0, DoorwayFirst, WallRow + 1, 1, 0);
  writer.Fill(DoorwayEnd, WallRow, 0, ResX, WallRow + 1, 1, 0);
  return writer.Data();
}

}  // namespace

std::vector<u8> SampleScenePathfinder::Properties() { return Properties(FloorData()); }

std::vector<u8> SampleScenePathfinder::Properties(const std::vector<u8>& data) {
  return SceneWriter::Block([&data](DBLKWriter& w) {
    w.WritePayload(DBLK_DATA, data.data(), u32(data.size()));
    w.WriteLong(0);      // the retired switch
    w.WriteLong(3);      // the unpacked data's parameter
    w.WriteFloat(0.0f);  // height offset
    w.WriteLong(0);      // UseLooseOctree
    w.WritePayload(DBLK_GEOMREFTAB, nullptr, 0);
    w.WriteLong(1);      // packed
    w.WriteLong(20000);  // search pool
    w.WriteGroup();
  });
}
