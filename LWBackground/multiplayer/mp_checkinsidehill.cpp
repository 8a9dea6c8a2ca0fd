#include "LWBackground/mp_checkinsidehill.h"

#include <cmath>

#include "LWBackground/mpobjectteam.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/enginedata/zworldframe.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

// The level data names the class by its owner and short name.
using ZGEOM_MP_CheckInsideHill = MP_CheckInsideHill;
ZROUT_CLASSINFO(ZGEOM_MP_CheckInsideHill, "MP_CheckInsideHill", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

constexpr const char* BunkerControlName = "MSG_MP_BUNKERCONTROL";
constexpr s32 SquadStatusOut = 5;

u16 Message(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->RegisterMessageName(name, 0, ZSRC) : 0;
}

// The team id of a character that counts (alive, and for an actor not out of its squad); -1 else.
s32 CountedTeam(ZGEOM* character) {
  TeamMember* team = nullptr;
  if (auto* actor = dynamic_cast<ZLWActor*>(character)) {
    if (actor->IsDead() || actor->GetSquadStatus() == SquadStatusOut) return -1;
    team = actor->GetTeam();
  } else if (auto* hero = dynamic_cast<ZLWHERO*>(character)) {
    if (hero->IsDead()) return -1;
    team = hero->GetTeam();
  }
  return team ? team->GetTeamId() : -1;
}

}  // namespace

void MP_CheckInsideHill::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_zone = u32(reader->GetInt());
  m_spareTime = float(reader->GetFloat());
  m_ownerSent = 0;
}

void MP_CheckInsideHill::RegisterMessages() {
  m_bunkerControl = Message(BunkerControlName);
  m_setSpawnList = Message("Msg_SetSpawnpointList");
  m_getSpawnList = Message("Msg_GetSpawnpointList");
  m_getBunkerPos = Message("Msg_GetBunkerPos");
}

void MP_CheckInsideHill::OnInit() {
  m_owner = -1;
  RegisterMessages();
  m_gameController = nullptr;
  m_spawnList = 0;
}

void MP_CheckInsideHill::OnStart() {
  for (int i = 0; i < Teams; ++i) m_players[i] = VanguardGroundRef(i);
  m_gameController = ZLWGameData::FindNamed("GameController");
}

void MP_CheckInsideHill::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<MP_CheckInsideHill*>(other);
  if (!source) return;
  m_zone = source->m_zone;
  m_spareTime = source->m_spareTime;
}

bool MP_CheckInsideHill::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_owner);
  for (s32 count : m_occupants) writer->Write(count);
  for (u32 player : m_players) writer->Write(player);
  return true;
}

bool MP_CheckInsideHill::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // Message ids are the running scene's: a loaded routine registers them again.
  RegisterMessages();
  m_ownerSent = 0;
  reader->Read(&m_owner);
  for (s32& count : m_occupants) reader->Read(&count);
  for (u32& player : m_players) reader->Read(&player);
  if (m_owner < -1 || m_owner >= Teams) m_owner = -1;
  return true;
}

ZGEOM* MP_CheckInsideHill::Zone() const {
  ZGEOM* zone = ZGEOM::GeomOf(m_zone);
  return zone ? zone : GetAttachedGeom();
}

bool MP_CheckInsideHill::InsideZone(const ZVec3& point, const ZVec3& halfSize) {
  return std::fabs(point.x) <= halfSize.x + ZoneMargin && std::fabs(point.y) <= halfSize.y + ZoneMargin &&
         std::fabs(point.z) <= halfSize.z + ZoneMargin;
}

s32 MP_CheckInsideHill::ChooseOwner(const s32 (&counts)[Teams], s32 owner) {
  s32 best = -1;
  for (int team = 0; team < Teams; ++team)
    if (counts[team] > 0 && (best < 0 || counts[team] > counts[best])) best = team;
  if (best < 0) return owner;
  if (owner < 0 || counts[best] > counts[owner]) return best;
  return owner;
}

namespace {

// The characters' box centres in the zone's frame during one count. Nothing moves while the bunker
// counts: the zone's frame is taken once, and each parent's frame in it once for the run of
// characters below that parent (they mostly share one).
class ZoneView {
 public:
  explicit ZoneView(const ZBaseGeom& zone) : m_zone(ZWorldFrame::Of(zone)) {}

  ZVec3 CentreOf(const ZBaseGeom& node) {
    const ZVec3 inParent = node.GetMat().LocalToParent(node.GetBoundCenter()) + node.GetPos();
    const ZBaseGeom* parent = node.GetParent();
    if (!parent) return m_zone.ToLocal(inParent);
    if (parent != m_parent) {
      m_parent = parent;
      m_parentInZone = ZWorldFrame::Of(*parent).RelativeTo(m_zone);
    }
    return m_parentInZone.FromLocal(inParent);
  }

 private:
  ZWorldFrame m_zone;
  const ZBaseGeom* m_parent = nullptr;
  ZWorldFrame m_parentInZone{};
};

}  // namespace

// The box is tested first: it reads the scene node alone, while the team and the living state lie in
// the character's own object, far larger and spread over memory, and few characters stand in a zone.
void MP_CheckInsideHill::CountCharacter(ZGEOM* character) {
  const s32 team = CountedTeam(character);
  if (team >= FirstTeam && team < FirstTeam + Teams) m_occupants[team - FirstTeam] += 1;
}

void MP_CheckInsideHill::CountOccupants() {
  for (s32& count : m_occupants) count = 0;
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  // Without the characters' list nobody is counted; entries that no longer resolve are skipped.
  auto* list = root ? dynamic_cast<ZLIST*>(root->FindChild("TrackLinkObjects")) : nullptr;
  if (!list) return;
  REFTAB* members = list->GetMemberTable();
  ZGEOM* zone = Zone();
  ZBaseGeom* zoneNode = zone ? zone->GetNode() : nullptr;
  GeomBuffer* store = database->GetGeomStore();
  if (!members || !zoneNode || !store) return;
  ZoneView view(*zoneNode);
  const ZVec3 centre = zoneNode->GetBoundCenter(), halfSize = zoneNode->GetBoundSize();
  // Walked in one pass: a lookup by index starts again at the table's first block each time.
  REFTABITER it;
  members->StartLoop(&it);
  while (uword* record = members->GetNextRecordNoCheck(&it)) {
    ZBaseGeom* node = store->NodeFromRef(u32(record[0]));
    if (node && node->GetOwner() && InsideZone(view.CentreOf(*node) - centre, halfSize))
      CountCharacter(node->GetOwner());
  }
}

void MP_CheckInsideHill::ReportOwner() {
  ZGEOM* own = GetAttachedGeom();
  const s32 team = m_owner + FirstTeam;
  ZScriptEventSender(BunkerControlName, {team}, ZScriptEventSender::Name::Own).SendTo(own, own);
  // A loaded game does not start the routines again, and the controller keeps no bunker tables in
  // it: the owner reported again after a load must reach the controller, so it is looked up anew.
  if (!m_gameController) m_gameController = ZLWGameData::FindNamed("GameController");
  if (m_gameController) {
    MPObjectTeam record{ZGEOM::RefOf(own), team};
    ZMsgRecord<MPObjectTeam> scope(&record);
    m_gameController->ReceiveMessage(m_bunkerControl, scope.Data(), own);
  }
  m_ownerSent = 1;
}

void MP_CheckInsideHill::OnFrameUpdate() {
  CountOccupants();
  const s32 owner = ChooseOwner(m_occupants, m_owner);
  if (owner != m_owner) {
    m_owner = owner;
    m_ownerSent = 0;
  }
  if (m_owner >= 0 && !m_ownerSent) ReportOwner();
}

int MP_CheckInsideHill::OnMessage(u16 message, uword data) {
  if (message == 0) return 0;
  if (message == m_setSpawnList) {
    m_spawnList = u32(data);
  } else if (message == m_getSpawnList) {
    if (u32* word = ZMsgRecord<u32>::From(data)) *word = m_spawnList;
  } else if (message == m_getBunkerPos) {
    ZVec3* position = ZMsgRecord<ZVec3>::From(data);
    ZGEOM* zone = Zone();
    ZBaseGeom* node = zone ? zone->GetNode() : nullptr;
    if (position) *position = node ? node->LocalToWorldPoint(ZVec3{0.0f, 0.0f, 0.0f}) : ZVec3{};
  }
  return 0;
}
