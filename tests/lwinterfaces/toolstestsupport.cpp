#include "tests/lwinterfaces/toolstestsupport.h"

#include <cctype>

#include "LWBackground/teammember.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"

ZGEOM_CLASSINFO(ToolsActor, "SquadActor", ToolsActor::TypeId, 0);
ZGEOM_CLASSINFO(ToolsPathfinder, "ZPathfinder3", ToolsPathfinder::TypeId, 0);
ZROUT_CLASSINFO(StandInGun, "StandInGun", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);

std::vector<std::string> ToolsActor::heard;

void* ToolsActor::OnMessage(u32 message, uword data) {
  const char* name = EngineDataBase()->GetMessageName(u16(message));
  std::string shown = name ? name : "?";
  // The cast matters because toupper is undefined for negative char values.
  for (char& c : shown) c = char(std::toupper(static_cast<unsigned char>(c)));
  std::string line = std::string(GetName()) + " " + shown;
  if (const ScriptEventRecord* record = ZMsgRecord<ScriptEventRecord>::From(data))
    line += " " + std::to_string(s32(record->words[1])) + " " + std::to_string(s32(record->words[2]));
  else
    line += " " + std::to_string(long(data));
  heard.push_back(line);
  // The line is recorded before the node is deleted, and the base handler is then skipped because
  // it would run on a deleted actor.
  if (doomed) {
    GetNode()->Delete();
    return nullptr;
  }
  return SquadActor::OnMessage(message, data);
}

int StandInGun::OnMessage(u16 message, uword data) {
  // Message names compare without regard to case.
  const u16 name = message;
  const auto is = [name](const char* text) { return name == EngineMessageId(text); };
  u32* word = ZMsgRecord<u32>::From(data);
  // Tested before the null check because the data here is the value itself, so a reservation of 0
  // is recorded too.
  if (is("MakeReservation")) {
    reservations.push_back(u32(data));
  } else if (!word) {
    return 0;
  } else if (is("GetOwner")) {
    *word = owner;
  } else if (is("GetReservedBy")) {
    *word = holder;
  } else if (is("GetTaken")) {
    *word = taken;
  } else if (is("GetCenter")) {
    // With no centre set, the sender's word keeps what it held before.
    if (centre) *word = centre;
  } else if (is("CanAimWeaponRef")) {
    if (!aimable) *word = 0;
  }
  return 0;
}

ToolsTest::ToolsTest() {
  ToolsActor::heard.clear();
  database->SetSceneName("C01A");
}

ToolsTest::~ToolsTest() {
  CLWTools_if::DeleteInstance();
  ToolsActor::heard.clear();
}

ToolsActor* ToolsTest::Member(const char* name, s32 team, const ZVec3& position, ZGEOM* parent) {
  auto* actor = MakeAt<ToolsActor>(name, "ToolsActor", position, parent ? parent : root);
  // A negative team leaves the actor without a TeamMember from here.
  if (actor && team >= 0) {
    auto* member = new TeamMember(actor, 0);
    member->SetTeam(team);
    actor->SetTeamMember(member);
  }
  return actor;
}

ZLIST* ToolsTest::List(const char* name, std::initializer_list<ZGEOM*> members) {
  auto* list = MakeAt<ZLIST>(name, "ZLIST", {}, root);
  if (!list) return nullptr;
  for (ZGEOM* member : members) list->AddGeom(member);
  return list;
}

ZGEOM* ToolsTest::Placed(const char* name, const char* className, const ZVec3& position, const ZMat3* rows,
                         ZGEOM* parent) {
  ZGEOM* geom = MakeAt(name, className, position, parent ? parent : root);
  if (geom && rows) geom->GetNode()->SetMatPos(*rows, position);
  return geom;
}

std::vector<float> ToolsTest::Floats(NativeCall& call, u32 first, u32 count) {
  std::vector<float> values;
  // With first 3 and count 3 this reads results 3, 4 and 5.
  for (u32 i = first; i < first + count; ++i) values.push_back(call.Result(i).GetFloat());
  return values;
}
