/*
 * Gives the actor tests a scene in which an actor's own messages are written down and path
 * requests end the way the test chooses. A request goes to TestPathfinder, which answers from
 * inside the call or leaves the answer to the test; the response reaches the requester through
 * ReceiveMessage. TestActor notes the listed messages on their way to ZActor, so recording does
 * not change how the actor reacts. The fixture puts its own game data behind the global GameData,
 * which has to outlive the geoms.
 */
#include "tests/geomsextend/actortestsupport.h"

#include <cstring>
#include <ostream>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"

ZGEOM_CLASSINFO(TestActor, "ZActor", TestActor::TypeId, 0);
ZGEOM_CLASSINFO(TestPathfinder, "ZPathfinder3", TestPathfinder::TypeId, 0);

namespace {

// A message whose name is not listed here still reaches ZActor but leaves no event.
const char* const RecordedMessages[] = {
    "PATHFINISHED",
    "PATHCANCELED",
    "PATHCANCELEDLOCKEDDOOR",
    "PATHERROR",
    "PATHNOTIFY",
    "PATHREQUEST",
    "Msg_Sound_Shot",
    "Msg_Sound_Empty",
    "Msg_Sound_Pain",
    "Msg_Sound_FootStep",
    "Msg_Sound_Door",
    "Msg_Sound_Impact",
    "Msg_Sound_Die",
    "Msg_Sound_Strangulated",
    "Msg_Sound_SilentShot",
    "InventoryOwnerDied",
};

void Put(u8* bytes, u32 at, u32 word) { memcpy(bytes + at, &word, sizeof word); }

}  // namespace

u32 TestActor::PlayFootstep(bool rightFoot) {
  footsteps.push_back({rightFoot, GetPhase()});
  return ZActor::PlayFootstep(rightFoot);
}

TestAnim::TestAnim(const ZVec3& travel, s32 firstFrame, s32 lastFrame, s32 framesPerSecond, u32 flags) {
  const float xyz[3] = {travel.x, travel.y, travel.z};
  for (int i = 0; i < 3; i++) {
    // The bits of the float are copied, not its value converted: a travel of 1.0f is stored as
    // 0x3F800000.
    u32 word;
    memcpy(&word, &xyz[i], sizeof word);
    Put(bytes, ZAnimRecord::WordsAt + 4 * u32(i), word);
  }
  Put(bytes, ZAnimRecord::FirstFrameAt, u32(firstFrame));
  Put(bytes, ZAnimRecord::LastFrameAt, u32(lastFrame));
  Put(bytes, ZAnimRecord::FramesPerSecondAt, u32(framesPerSecond));
  Put(bytes, ZAnimRecord::FlagsAt, flags);
}

void PrintTo(const ActorEvent& event, std::ostream* out) { *out << event.name << " " << event.value; }

void* TestActor::OnMessage(u32 message, uword data) {
  for (const char* name : RecordedMessages) {
    if (message != EngineMessageId(name)) continue;
    uword value = data;
    // A heard sound is noted by its loudness, rounded to the nearest hundredth: 7.0f becomes 700.
    // Data that is no such record is noted as it came.
    if (const ZHeardSoundRecord* heard = ZMsgRecord<ZHeardSoundRecord>::From(data))
      value = uword(heard->loudness * 100.0f + 0.5f);
    events.push_back({name, value});
  }
  return ZActor::OnMessage(message, data);
}

const ZAnimRecord* TestActor::OffsetToAnim(s32 offset) {
  auto found = anims.find(offset);
  return found == anims.end() ? nullptr : found->second->Header();
}

TestPathfinder::~TestPathfinder() { ZPfPath::Release(nextPath); }

s32 TestPathfinder::RequestPath(s32 requester, const ZVec3*, const ZVec3*, s32, float, bool,
                                bool noGoalPoint) {
  ++requests;
  lastNoGoalPoint = noGoalPoint;
  if (!immediate) return nextNumber;
  ZPfPath* path = nextPath;
  // Cleared before the answer goes out, so a request made while the response is handled cannot
  // hand out the same path, nor can the destructor release it again.
  nextPath = nullptr;
  Answer(requester, -1, path);
  return -1;
}

void TestPathfinder::Answer(s32 requester, s32 number, ZPfPath* path) {
  PathResponseData response{{}, {}, number, path, false};
  // The goal is the last vertex; without a path, or with an empty one, it stays zero.
  if (path && path->count > 0) response.goal = path->vertices[path->count - 1].position;
  ZGEOM* target = EngineDataBase()->GeomFromRef(requester);
  // A requester that no longer exists gets nothing, and its path is released below.
  if (target) {
    ZMsgRecord<PathResponseData> record(&response);
    target->ReceiveMessage(EngineMessageId("PathResponse"), record.Data(), nullptr);
  }
  // What nobody took goes with the response.
  ZPfPath::Release(response.path);
}

ZPfPath* PathThrough(const std::vector<ZVec3>& points) {
  ZPfPath* path = ZPfPath::Create(s32(points.size()));
  float length = 0.0f;
  for (size_t i = 0; i < points.size(); i++) {
    // Lengths add up along the path: (0,0,0) to (300,0,400) gives vertex lengths 0 and 500.
    if (i > 0) length += (points[i] - points[i - 1]).Length();
    path->vertices[i] = {length, points[i]};
  }
  path->totalLength = length;
  return path;
}

ActorTest::ActorTest() : GeomTest(128, 1u << 18) {
  // The counters are shared by all actors, so without this the slots would depend on the tests run
  // before.
  ZActor::ResetUpdateCounters();
  gameData = std::make_unique<ZGameData>();
  GameData = gameData.get();
  ClockAt(1024);
}

ActorTest::~ActorTest() {
  // Deleted actors take themselves out of the game data's lists, so the geoms go first.
  DeleteGeoms();
  gameData.reset();
}

TestActor* ActorTest::MakeActor(const char* name, const ZVec3& position) {
  std::string groupName = std::string(name) + "Group";
  ZGROUP* group = AddGroup(groupName.c_str());
  group->GetNode()->SetPos(position);
  return static_cast<TestActor*>(Add(name, "TestActor", group));
}

void ActorTest::Start(ZActor* actor) {
  actor->PreInit();
  actor->PostInit();
}

std::vector<ActorEvent> ActorTest::Events(TestActor* actor) {
  std::vector<ActorEvent> events;
  events.swap(actor->events);
  return events;
}

int ActorTest::TargetEntriesOf(ZActor* actor) {
  int entries = 0;
  for (ZActorRecord* record : GameData->actorRecords) entries += record->owner == actor ? 1 : 0;
  return entries;
}
