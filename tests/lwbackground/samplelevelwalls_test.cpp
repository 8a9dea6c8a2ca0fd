// The sample level's walls stop lines as its floors do: the camera's aim, shots, sight and walking
// characters all meet them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/zcoliline.h"
#include "tests/common/lwtest.h"
#include "tests/lwbackground/samplecontenttestsupport.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

// The classes of lines the game traces: sight and ground lines, shots and ground probes, the
// camera's view and aim, walking characters.
constexpr u32 LineClasses[] = {0x01, 0x02, 0x10, 0x20};

// Where a line from the point along the vector first meets the scene's static geometry; false when
// it meets nothing.
bool HitPoint(const ZVec3& from, const ZVec3& along, u32 classes, ZVec3* at) {
  ZColiLine line;
  line.start = from;
  line.delta = along;
  if (!EngineDataBase()->GetRootGroup()->CollideQueryWithRenderer(&line, 0, classes, 0xFFFFFFFFu, 1, 0))
    return false;
  *at = line.hitPoint;
  return true;
}

TEST(SampleLevelWallsTest, LinesAcrossEveryRoomStopAtItsSideWalls) {
  TempDir dir;
  LogCapture log;
  SampleLevelInEngine level(dir.path() + "/project");
  ASSERT_TRUE(level.Started()) << log.text();
  ASSERT_TRUE(level.Frames(2));
  for (const ZVec3& room : {SampleLevel::HallAt, SampleLevel::YardAt, SampleLevel::StoreAt}) {
    const ZVec3 middle = room + ZVec3{0, SampleRooms::RoomHeight / 2, 100};
    for (u32 classes : LineClasses) {
      for (float side : {-1.0f, 1.0f}) {
        SCOPED_TRACE("room at z " + std::to_string(room.z) + ", classes " + std::to_string(classes) +
                     ", side " + std::to_string(side));
        ZVec3 at{};
        ASSERT_TRUE(HitPoint(middle, ZVec3{side * 5000, 0, 0}, classes, &at));
        EXPECT_NEAR(at.x, side * SampleRooms::HalfRoom, 1.0f);
      }
    }
  }
}

}  // namespace
