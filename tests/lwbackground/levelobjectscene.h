// Level objects (flags, targets, notices, sewer openers, logic operators) in scenes loaded from
// files: the level controller on the geom "Level" of the scene, a locale written into the scene,
// a HUD for player 1 that records what it is told, a sound module that records pauses and fades,
// and the scene fixture's recorder objects, which note every message they receive.
#pragma once

#include <string>
#include <vector>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/zstdlib/zconsole.h"
#include "engine/zstdlib/zvec3.h"
#include "tests/eventsbase/routinescene.h"

class LevelObjectHud : public ZGameOSD {
 public:
  struct Marker {
    ZVec3 position;
    s32 icon;
    float scale;
    u32 colour;
  };
  void ShowNotice(const char* text, u32 colour, s32 announcer) override {
    notices.push_back(text ? text : "(null)");
    noticeColours.push_back(colour);
    announcers.push_back(announcer);
  }
  s32 CharismaAddExperience(s32 type, const ZVec3& position, u8, s32 points) override {
    awards.push_back(type);
    awardPositions.push_back(position);
    awardPoints.push_back(points);
    return 0;
  }
  void AddMapMarker(const ZVec3& position, s32 icon, float scale, u32 colour) override {
    markers.push_back({position, icon, scale, colour});
  }

  std::vector<std::string> notices;
  std::vector<u32> noticeColours;
  std::vector<s32> announcers;
  std::vector<s32> awards;
  std::vector<ZVec3> awardPositions;
  std::vector<s32> awardPoints;
  std::vector<Marker> markers;
};

class LevelObjectSound : public ZDllSoundWintel {
 public:
  void Pause(bool paused) override { pauses.push_back(paused); }
  void FadeOutGroups(int groupMask, float seconds) override { fades.emplace_back(groupMask, seconds); }

  std::vector<bool> pauses;
  std::vector<std::pair<int, float>> fades;
};

class LevelObjectSceneTest : public RoutineSceneTest {
 protected:
  LevelObjectSceneTest();
  ~LevelObjectSceneTest() override;

  // Adds the level geom "Level" with the level controller; answers its index.
  static int AddLevelController(SceneWriter& scene);
  // Loads the scene as the level the name gives ("xxC08E": the level C08E); then the HUD of
  // player 1 and the sound module join.
  void LoadLevel(const SceneWriter& scene, const char* levelSceneName = "xxC08E");
  ZLWLevelController* Controller();
  // Sets the mission variable in the controller's profile.
  void SetMissionVar(const char* name, s32 value);
  s32 MissionVar(const char* name);
  // The routine's saved state, and whether it loads into the routine from such bytes.
  static std::vector<u8> SavedState(ZEventBase* routine);
  static bool LoadState(ZEventBase* routine, const std::vector<u8>& bytes);
  // Saves the routine, loads the bytes back into it and expects the same bytes saved again.
  static void ExpectSaveLoadSaveSame(ZEventBase* routine);

  ZConsole console;
  LevelObjectHud hud;
  LevelObjectSound sound;
};
