// Actors in a small scene with its own game data: each actor stands under a group of its own (its
// parent, which carries its placement) and records the path events and heard sounds it sends itself.
// Animation offsets are the test's: the actor maps them to animation headers the test writes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/enginedata/zgamedata.h"
#include "engine/geomsextend/zactor.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/pathfinder/zpfpath.h"
#include "tests/geomsbase/geomtestsupport.h"

// An animation header with the fields the actor reads: root travel, frames, frames per second and
// flags.
struct TestAnim {
  TestAnim(const ZVec3& travel, s32 firstFrame, s32 lastFrame, s32 framesPerSecond, u32 flags = 0);
  const ZAnimRecord* Header() const { return reinterpret_cast<const ZAnimRecord*>(bytes); }
  alignas(4) u8 bytes[ZAnimRecord::Size] = {};
};

// An event the actor sent itself: its name and value.
struct ActorEvent {
  std::string name;
  uword value;
  bool operator==(const ActorEvent&) const = default;
};
void PrintTo(const ActorEvent& event, std::ostream* out);

class TestActor : public ZActor {
 public:
  static constexpr u32 TypeId = 0x2F0C21;
  TestActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZActor(info, name, node) {}

  void* OnMessage(u32 message, uword data) override;
  const ZAnimRecord* OffsetToAnim(s32 offset) override;
  // Counts the frames that reached the locomotion; with walks set the actor walks as an actor does.
  float UpdatePathFollow() override { return ++updates, walks ? ZActor::UpdatePathFollow() : 0.0f; }
  float UpdatePathFollowCheap() override { return ++updates, walks ? ZActor::UpdatePathFollowCheap() : 0.0f; }
  // Records the footstep (foot and move-animation phase), then plays it as an actor does.
  u32 PlayFootstep(bool rightFoot) override;
  // The sound set the test gives, else the one the properties named.
  s32 GetSoundSet() override { return soundSet ? soundSet : ZActor::GetSoundSet(); }
  using ZActor::SteerAlongPath;
  using ZActor::TakesThisFrame;

  // Path events, heard sounds ("Msg_Sound_..." with the loudness x 100 as value) and
  // "InventoryOwnerDied", in order.
  std::vector<ActorEvent> events;
  std::map<s32, const TestAnim*> anims;
  struct Footstep {
    bool right;
    float phase;
  };
  std::vector<Footstep> footsteps;
  int updates = 0;
  bool walks = false;
  s32 soundSet = 0;
};

// A pathfinder that answers from the test: at once from inside the request (with the path given,
// or none), or later through Answer.
class TestPathfinder : public ZPathfinder3 {
 public:
  static constexpr u32 TypeId = 0x2F0C22;
  TestPathfinder(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZPathfinder3(info, name, node) {}
  ~TestPathfinder() override;

  s32 RequestPath(s32 requester, const ZVec3* start, const ZVec3* goal, s32 unused, float maxCost,
                  bool noStartPoint, bool noGoalPoint) override;
  // Delivers a response of the request number with the path (owned by the response) to the
  // requester, as the pathfinder does.
  void Answer(s32 requester, s32 number, ZPfPath* path);

  bool immediate = false;
  // The path the next immediate answer carries (taken by it); null: no path.
  ZPfPath* nextPath = nullptr;
  s32 nextNumber = 7;
  int requests = 0;
  bool lastNoGoalPoint = false;
};

// A path through the points, each vertex's length the distance walked to it.
ZPfPath* PathThrough(const std::vector<ZVec3>& points);

class ActorTest : public GeomTest {
 protected:
  ActorTest();
  ~ActorTest() override;

  // A new actor under a group of its own, standing at the position.
  TestActor* MakeActor(const char* name, const ZVec3& position = {});
  // Brings the actor through its initialisation (reset, pathfinder, target list).
  void Start(ZActor* actor);
  // The frame clock stands at the ticks (1/1024 s).
  void ClockAt(s32 ticks) { system->SetClockTime(ticks); }
  // The names of the actor's events, then forgets them.
  std::vector<ActorEvent> Events(TestActor* actor);
  int TargetEntriesOf(ZActor* actor);

  ScopedFatalHook fatal{ScopedFatalHook::Count};
  std::unique_ptr<ZGameData> gameData;
};
