// Trigger volumes in loaded scenes: a box geom of half-size 100 x 50 x 200 about its origin that
// notes the messages it receives (its "MessageLog" routine), characters of the tests in the
// scene's "TrackLinkObjects" list with the entity tracker, and a frame clock the tests set.
#pragma once

#include <string>
#include <vector>

#include "engine/geomsbase/zstdobj.h"
#include "tests/lwbackground/levelobjectscene.h"
#include "tests/lwbackground/lwactortestsupport.h"

class TriggerBox : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x2F7501;
  static constexpr ZVec3 HalfSize = {100.0f, 50.0f, 200.0f};
  using ZSTDOBJ::ZSTDOBJ;
  bool ContainsPoint(const ZVec3& point, float margin) override;
};

class TriggerSceneTest : public LevelObjectSceneTest {
 protected:
  static constexpr u32 ListTypeId = 0x800001A;

  // Adds a trigger box at the position with the routine and its properties; answers its index.
  static int AddBox(SceneWriter& scene, const char* name, const ZVec3& position, const char* routine,
                    std::vector<u8> properties);
  // Adds a recording actor of the team at the position; answers its index.
  static int AddCharacter(SceneWriter& scene, const std::string& name, s32 team, const ZVec3& position);
  // Adds "TrackLinkObjects" listing the objects (scene indices), with the entity tracker when asked.
  static int AddTrackList(SceneWriter& scene, const std::vector<int>& members, bool withTracker = true);
  // Adds a list geom of the objects (scene indices).
  static int AddList(SceneWriter& scene, const char* name, const std::vector<int>& members);

  // Places the geom (under the root group) at the world position, keeping the identity orientation.
  void MoveTo(const char* name, const ZVec3& position);
  RecordingActor* Character(const char* name) { return dynamic_cast<RecordingActor*>(Find(name)); }
  // One frame 1/16 s after the last.
  void Frame();
  void Frames(int count) {
    for (int i = 0; i < count; i++) Frame();
  }

  ZTime now = 0;
};
