/*
 * Builds small scenes of trigger boxes, actors and lists, then moves their geoms and steps time by
 * hand. The Add functions write into a SceneWriter and answer scene indices, which the list
 * functions take as members, so objects must be added before the list that names them. Once the
 * scene is loaded, MoveTo places a geom by its name and Frame advances the shared clock and runs
 * the database for one frame.
 */
#include "tests/lwbackground/triggertestsupport.h"

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zactor.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmat3.h"
#include "tests/eventsbase/routinescene.h"

ZGEOM_CLASSINFO(TriggerBox, "ZSTDOBJ", TriggerBox::TypeId, 0);

bool TriggerBox::ContainsPoint(const ZVec3& point, float margin) {
  return ZBoxVolume::Contains(HalfSize, point, margin);
}

int TriggerSceneTest::AddBox(SceneWriter& scene, const char* name, const ZVec3& position, const char* routine,
                             std::vector<u8> properties) {
  const int box = scene.Add(name, TriggerBox::TypeId);
  scene[box].position = position;
  scene[box].routines = {{routine, 0.0f}, {"MessageLog", 0.0f}};
  scene[box].properties = std::move(properties);
  return box;
}

int TriggerSceneTest::AddCharacter(SceneWriter& scene, const std::string& name, s32 team,
                                   const ZVec3& position) {
  const int character = scene.Add(name, RecordingActor::TypeId);
  scene[character].position = position;
  scene[character].properties = ActorBlock({.team = team});
  return character;
}

namespace {

std::vector<u32> SceneRefs(const std::vector<int>& members) {
  std::vector<u32> refs;
  // References count from 1 while scene indices count from 0, so the object at index 0 is written
  // as 1.
  for (int member : members) refs.push_back(u32(member + 1));
  return refs;
}

}  // namespace

int TriggerSceneTest::AddTrackList(SceneWriter& scene, const std::vector<int>& members, bool withTracker) {
  const int list = AddList(scene, "TrackLinkObjects", members);
  if (withTracker) scene[list].routines = {{"ZLIST_EntityTracker", 0.0f}};
  return list;
}

int TriggerSceneTest::AddList(SceneWriter& scene, const char* name, const std::vector<int>& members) {
  const int list = scene.Add(name, ListTypeId);
  const std::vector<u32> refs = SceneRefs(members);
  scene[list].properties = SceneWriter::Block([refs](DBLKWriter& w) {
    WriteRefTab(w, refs);
    w.WriteGroup();
  });
  return list;
}

void TriggerSceneTest::MoveTo(const char* name, const ZVec3& position) {
  ZMat3 mat;
  mat.SetIdentity();
  // Objects of these scenes stand under the root group at the origin: local is world. Actors refuse
  // the world setter and are moved as the game moves them, their target entry with them.
  ZGEOM* geom = Find(name);
  if (auto* actor = dynamic_cast<ZActor*>(geom)) return actor->SetTransform(mat, position);
  geom->SetMatPos(mat, position);
}

void TriggerSceneTest::Frame() {
  // The old time must be stored before the clock moves on, so that previous time, current time and
  // delta all describe the same step of 64 ticks. From 128, for example, the frame runs with 128
  // as the previous time and 192 as the current one.
  system->SetPreviousEngineTime(now);
  now += 64;
  system->SetEngineTime(now);
  system->SetTimeDelta(ZTimeToSeconds(64));
  database->Frame(1);
  system->ClearBusyFlag();
}
