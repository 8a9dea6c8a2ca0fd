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

// Whether a coordinate relative to the zone's centre lies within the half size grown by the margin.
bool WithinZone(float offset, float halfSize) {
  return std::fabs(offset) <= halfSize + MP_CheckInsideHill::ZoneMargin;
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
  return WithinZone(point.x, halfSize.x) && WithinZone(point.y, halfSize.y) &&
         WithinZone(point.z, halfSize.z);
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

// The zone's test of the characters' box centres during one count. Nothing moves while the bunker
// counts: the zone's frame is taken once, and each parent's frame in it once for the run of
// characters below that parent (they mostly share one). Below a parent the zone's axes are tested
// one at a time: most characters lie outside along the first, and their other two coordinates are
// never computed.
class ZoneView {
 public:
  explicit ZoneView(const ZBaseGeom& zone)
      : m_zone(ZWorldFrame::Of(zone)), m_centre(zone.GetBoundCenter()), m_halfSize(zone.GetBoundSize()) {}

  bool Holds(const ZBaseGeom& node) {
    const ZVec3 inParent = node.GetMat().LocalToParent(node.GetBoundCenter()) + node.GetPos();
    const ZBaseGeom* parent = node.GetParent();
    if (!parent) return MP_CheckInsideHill::InsideZone(m_zone.ToLocal(inParent) - m_centre, m_halfSize);
    if (parent != m_parent) Follow(*parent);
    for (int axis = 0; axis < 3; ++axis) {
      // The coordinate ZWorldFrame::FromLocal gives, alone.
      const float offset = Vec3Dot(m_axisRows[axis], inParent) + m_parentPos[axis] - m_centre[axis];
      if (!WithinZone(offset, m_halfSize[axis])) return false;
    }
    return true;
  }

 private:
  // The parent's frame in the zone's, kept as the rows that give one coordinate each.
  void Follow(const ZBaseGeom& parent) {
    m_parent = &parent;
    const ZWorldFrame inZone = ZWorldFrame::Of(parent).RelativeTo(m_zone);
    const ZMat3& mat = inZone.mat;
    for (int axis = 0; axis < 3; ++axis) m_axisRows[axis] = {mat.r[2][axis], mat.r[1][axis], mat.r[0][axis]};
    m_parentPos = inZone.pos;
  }

  ZWorldFrame m_zone;
  ZVec3 m_centre;
  ZVec3 m_halfSize;
  const ZBaseGeom* m_parent = nullptr;
  ZVec3 m_axisRows[3] = {};
  ZVec3 m_parentPos{};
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
  ZGEOM* zone = Zone();
  ZBaseGeom* zoneNode = zone ? zone->GetNode() : nullptr;
  GeomBuffer* store = database->GetGeomStore();
  if (!zoneNode || !store) return;
  ZoneView view(*zoneNode);
  // Walked in one pass: a lookup by index starts again at the table's first block each time.
  list->ForEachMemberRef([&](u32 ref) {
    ZBaseGeom* node = store->NodeFromRef(ref);
    if (node && node->GetOwner() && view.Holds(*node)) CountCharacter(node->GetOwner());
  });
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
