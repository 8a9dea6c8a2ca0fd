// The game actor's class record, construction, properties, lifecycle, per-frame update, message
// dispatch and saved form. Goals: zlwactorgoals.cpp; team, perception and squads: zlwactorteam.cpp.
#include "LWBackground/zlwactor.h"

#include <cstdlib>

#include "LWBackground/teammember.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwsquad.h"
#include "LWBackground/zplayerhud.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/checkvisible.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zcoliline.h"

ZGEOM_CLASSINFO(ZLWActor, "ZActor", ZLWActor::TypeId, 0);

namespace {

// The console's damage switches, one for every actor.
float g_noDamage = 0.0f;
float g_noDamageFriendly = 0.0f;

// The memory system's allocation tag while the engine actor updates.
constexpr u32 UpdateColour = 0xFF0000;
// A parent group nearer the origin than this counts as reset.
constexpr float ParentAtOriginSq = (1.0f / 8192.0f) * (1.0f / 8192.0f);
// Node flag of the enemy list.
constexpr u32 EnemyListNodeFlag = 0x800000;
// Hit-zone factors 1-3 that every game actor starts with.
constexpr float ZoneFactors[3] = {1.0f, 5.0f, 5.0f};

// Null while there is no engine database, so callers must test the result.
ZROOM* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

}  // namespace

// Construction ---------------------------------------------------------------------------------------

ZLWActor::ZLWActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZActor(info, name, node) {
  RegisterMessages();
  // Zones count from 1 and the table from 0, hence the shift: zone 1 gets 1.0, zones 2 and 3 get
  // 5.0.
  for (int zone = 1; zone <= 3; zone++) SetHitZoneFactor(zone, ZoneFactors[zone - 1]);
  CreateConsoleVariables();
}

ZLWActor::~ZLWActor() {
  m_targetManager.reset();
  ReleaseConsoleVariables();
  // The actor owns its team record. The pointer is cleared after the delete because the ZActor
  // destructor still runs after this body and must not find a dangling one.
  delete GetTeamMember();
  SetTeamMember(nullptr);
}

ZLWActor::Messages& ZLWActor::Ids() {
  static Messages ids{};
  return ids;
}

// The ids live in one static record shared by all game actors. Each construction fills it again,
// so it is ready before OnMessage compares against it.
void ZLWActor::RegisterMessages() {
  Messages& ids = Ids();
  ids.weaponFired = EngineMessageId("WeaponFired");
  ids.damageInfo = EngineMessageId("DamageInfo");
  ids.projectileHit = EngineMessageId("ProjectileHit");
  ids.seProjectileHit = EngineMessageId("SE_ProjectileHit");
  ids.hitObject = EngineMessageId("HitObject");
  ids.objectVisible = EngineMessageId("ObjectVisible");
  ids.objectNotVisible = EngineMessageId("ObjectNotVisible");
  ids.animEnd = EngineMessageId("LNKANIMEND");
  EngineMessageId("Prisoner_Follow");
}

// Each actor makes its own three command objects, but they differ in what they write: ActorInfo
// changes this actor's member, while the two damage switches point at the file's globals and so
// act on all actors at once.
void ZLWActor::CreateConsoleVariables() {
  m_actorInfoCommand =
      new CConsoleCommandInt("ActorInfo", "Shows actors information", &m_actorInfo, AnyNumberRange);
  m_noDamageCommand =
      new CConsoleCommandFloat("No_Damage", "Actors will not take any damage", &g_noDamage, SwitchRange);
  m_noDamageFriendlyCommand = new CConsoleCommandFloat(
      "No_DamageFriendly", "Friendly actors will not take any damage", &g_noDamageFriendly, SwitchRange);
  // Without a system interface the commands exist unregistered; ReleaseConsoleVariables deletes
  // them all the same.
  if (!SysInterface) return;
  for (CConsoleCommand* command : {m_noDamageCommand, m_noDamageFriendlyCommand, m_actorInfoCommand})
    SysInterface->RegisterConsoleCommand(command);
}

// Each actor withdraws only its own commands, so the others' stay registered.
void ZLWActor::ReleaseConsoleVariables() {
  for (CConsoleCommand** command : {&m_noDamageCommand, &m_noDamageFriendlyCommand, &m_actorInfoCommand}) {
    // Withdrawn before the delete, so the console never keeps a pointer to a freed command, or
    // through ActorInfo to a member of a destroyed actor.
    if (SysInterface) SysInterface->UnregisterConsoleCommand(*command);
    delete *command;
    *command = nullptr;
  }
}

bool ZLWActor::NoDamage() { return g_noDamage != 0.0f; }
bool ZLWActor::NoDamageFriendly() { return g_noDamageFriendly != 0.0f; }

// Replaces the factors the constructor gave zones 2 and 3; zone 1 keeps its own.
void ZLWActor::SetHandValues(float value) {
  SetHitZoneFactor(2, value);
  SetHitZoneFactor(3, value);
}

// Properties -------------------------------------------------------------------------------------------

void ZLWActor::ReadProperties(DBLK* block) {
  ZActor::ReadProperties(block);
  // The values are read in the order the block stores them, so this one must be consumed although
  // nothing uses it; otherwise the team would be taken from the wrong place.
  s32 unused = 0;
  block->GetInts(&unused, 1);
  s32 team = 0;
  block->GetInts(&team, 1);
  // Reading the properties again replaces the record instead of leaking the earlier one; deleting
  // null does nothing.
  delete GetTeamMember();
  SetTeamMember(new TeamMember(this, team));
  s32 words[2] = {0, 0};
  block->GetInts(words, 2);
  m_weaponTemplate = u32(words[0]);
  m_weaponInHand = words[1];
  m_secondWeaponTemplate = 0;
  // The second weapon is optional. It is consumed only when the next value is a geom reference, so
  // that otherwise the move types are read from this same place.
  if (block->GetType() == DBLK_GEOMREF) {
    s32 second = 0;
    block->GetInts(&second, 1);
    m_secondWeaponTemplate = u32(second);
  }
  s32 moveTypes[2] = {0, 0};
  block->GetInts(moveTypes, 2);
  // The control is looked up only for a non-zero first move type, so a pair such as 0 and 7 sets
  // nothing, whereas 7 and 0 sets one entry.
  if (ZPrimControlBase* control = moveTypes[0] ? GetRendererPrimControl() : nullptr) {
    for (s32 id : moveTypes)
      if (id) SetMoveTypeEntry(control->GetMoveTypeRecord(u32(id)));
  }
  block->NextGroup();
}

void ZLWActor::FindHandAnims() {
  ZActor::FindHandAnims();
  m_kickAnim = FindAnim("CC_Kick_01");
  m_punchAnim = FindAnim("CC_Punch_Head_01");
  m_throwAnim = FindAnim("Throw");
  m_machineGunAimAnim = FindAnim("Aim_MachineGunPKMSN2");
  FindReloadAnims();
  // The order of the names fixes the index of each offset in m_dieAnims, and the check below
  // relies on the on-the-spot one being last.
  static constexpr const char* DieNames[DieAnimCount] = {"Die_Forward", "Die_Forward_01", "Die_Backwards",
                                                         "Die_Backwards_01", "Die_On_Spot"};
  bool missing = false;
  for (int i = 0; i < DieAnimCount; i++) {
    m_dieAnims[i] = FindAnimOffset(DieNames[i]);
    // Dying on the spot has a fallback; the four directions do not.
    if (i < 4 && !m_dieAnims[i]) missing = true;
  }
  // One warning covers however many are missing; an offset of 0 is what counts as missing.
  if (missing)
    ZLOG("Actor %s is missing an anim file or the anim file is missing one of the 'Die_*' anims",
         GetShownName());
}

// The game's weapons reload with animations of their own; where the set lacks one, the engine's
// wildcard pick stays.
void ZLWActor::FindReloadAnims() {
  static constexpr struct {
    const char* name;
    ZHandAnim first, second;
  } Reloads[] = {{"ub_reload_magnum", HANDANIM_RELOAD_REVOLVER_L, HANDANIM_RELOAD_REVOLVER_R},
                 {"ub_reload_bison", HANDANIM_RELOAD_SMG, HANDANIM_RELOAD_SMG},
                 {"UB_reload_SPAS12", HANDANIM_RELOAD_SHOTGUN, HANDANIM_RELOAD_SHOTGUN}};
  // One animation fills both slots of a row. Where the two slots are the same, as for the SMG, the
  // second call just repeats the first.
  for (const auto& reload : Reloads) {
    const ZAnimRecord* anim = FindAnim(reload.name);
    if (!anim) continue;
    SetHandAnim(reload.first, anim);
    SetHandAnim(reload.second, anim);
  }
}

// Lifecycle --------------------------------------------------------------------------------------------

void ZLWActor::Reset() {
  // Joining comes first and needs only the root group. JoinEnemyList makes the list when the first
  // character arrives, and later ones find it by name.
  JoinEnemyList(this);
  ZActor::Reset();
  FindOrAttachEntityTracker(GetTrackList());
  m_dropAmmo = -1;
  JoinSquad();
  WarnAboutMovedParents();
  SetupHitAnims();
}

void ZLWActor::JoinEnemyList(ZGEOM* character) {
  ZROOM* root = RootGroup();
  if (!root) return;
  auto* list = dynamic_cast<ZLIST*>(root->FindChild(EnemyListName));
  // A list created here at run time is taken through PreInit and its init event by hand before the
  // first character is added. If creation fails, the character is simply not listed.
  if (!list) {
    list = dynamic_cast<ZLIST*>(root->CreateChild(EnemyListName, "ZLIST", false, true));
    if (!list) return;
    list->PreInit();
    if (ZBaseGeom* node = list->GetNode()) node->ModifyFlags(EnemyListNodeFlag, 0);
    list->CallEvent(EVENT_INIT, 0, 0, nullptr);
  }
  list->AddGeom(character);
}

// Until a tracker class is registered the list carries none and the actor keeps none.
void ZLWActor::FindOrAttachEntityTracker(ZLIST* list) {
  // The tracker belongs to the list, not to the actor, so the first actor to reset attaches it and
  // the others find it here and leave.
  if (!list || list->FindEvent(EntityTrackerName)) return;
  ZEventBase* tracker = list->CreateEvent(EntityTrackerClass, 0);
  if (!tracker) return;
  tracker->OnReset();
  // The tracker can ask for its own removal during OnReset by raising this flag; it is then taken
  // off the list before it is ever initialised.
  if (tracker->GetFlags() & ROUTINE_REMOVE) {
    list->RemoveEvent(tracker);
    return;
  }
  // The list was initialised before the tracker came: without its own init every frame update of
  // the tracker would be refused.
  if (!(tracker->GetFlags() & ROUTINE_INITIALISED)) tracker->CallTimed(EVENT_INIT, 0, 0);
}

void ZLWActor::WarnAboutMovedParents() {
  ZROOM* root = RootGroup();
  // The group that carries the actor's placement stands where the actor stands; only the groups
  // above it are meant to stay at their origins.
  for (ZGEOM* parent = PlacementCarrier()->GetParent(); parent && parent != root;
       parent = parent->GetParent()) {
    // The squared length is compared with a squared limit, which saves the root. An offset of
    // 0.001 gives 0.000001, above the limit of about 0.000000015, and warns. The walk goes on, so
    // each displaced group gets its own line.
    ZBaseGeom* node = parent->GetNode();
    if (node && node->GetPos().LengthSq() > ParentAtOriginSq)
      ZLOG(
          "WARNING: Actor %s's parent group %s is not at its origin; the actor's moves and its room may "
          "be off",
          GetShownName(), parent->GetShownName());
  }
}

void ZLWActor::PostInit() {
  ZActor::PostInit();
  UpdateSeerRegistration(true, true);
  CreateWeapons();
  InitSpeech();
}

// Creates no weapons and makes no seer registration, unlike PostInit: LoadRecord has restored the
// weapon references and the seer index. The hit animations are set up here as Reset does.
void ZLWActor::PostLoad() {
  ZActor::PostLoad();
  InitSpeech();
  SetupHitAnims();
}

void ZLWActor::SetHeroRef(u32 ref) {
  ZActor::SetHeroRef(ref);
  // A copy for the game's own code: FrameUpdate refreshes the marked target only while this is
  // non-zero.
  m_player = ref;
}

void ZLWActor::FrameUpdate() {
  // OnWeaponFired only raises this flag. The weapon's state is set here, at the start of the next
  // update, so it does not change while the weapon's own message is being delivered.
  if (m_burstFinished) {
    if (auto* weapon = dynamic_cast<ZItem*>(GeomOf(m_primaryWeapon))) weapon->SetState(0, nullptr);
    m_burstFinished = 0;
  }
  {
    // The inner block limits the allocation tag to the engine's update; it ends before the game's
    // own steps below.
    ZSysMemColour colour(UpdateColour);
    ZActor::FrameUpdate();
  }
  UpdateBreathing();
  // A dead actor drops its mark on every update, so one set after its death does not last.
  if (IsDead()) {
    SetMarkedTarget(0);
  } else if (m_markedTarget && m_player) {
    RefreshMarkedTarget();
  }
}

// Hit points -------------------------------------------------------------------------------------------

void ZLWActor::SetHitPoints(s16 points) { m_hitPoints = points > m_maxHitPoints ? m_maxHitPoints : points; }

// Lowering the maximum cuts the current points, but raising it does not restore them: 100 of 100
// becomes 60 of 60 with a maximum of 60, then 60 of 100 once it is 100 again.
void ZLWActor::SetMaxHitPoints(s16 points) {
  m_maxHitPoints = points;
  if (m_hitPoints > points) m_hitPoints = points;
}

// Messages ---------------------------------------------------------------------------------------------

void* ZLWActor::OnMessage(u32 message, uword data) {
  const Messages& ids = Ids();
  // Handlers answer whether ZActor should still see the message. When one answers false, the
  // message ends here and the sender gets null.
  bool engineFollows = true;
  if (message == ids.weaponFired) {
    engineFollows = OnWeaponFired();
  } else if (message == ids.damageInfo) {
    OnDamageInfo(data);
  } else if (message == ids.projectileHit) {
    // Without data there is no hit to handle, yet the message is still kept from the engine actor.
    if (data) OnProjectileHit(data);
    engineFollows = false;
  } else if (message == ids.hitObject) {
    engineFollows = OnHitObject(data);
  } else if (message == ids.animEnd && m_specialAnim) {
    engineFollows = OnAnimEnd(data);
  } else if (message == ids.objectVisible) {
    engineFollows = OnObjectVisibleMessage(data);
  } else if (message == ids.objectNotVisible) {
    engineFollows = OnObjectNotVisible(data);
  }
  return engineFollows ? ZActor::OnMessage(message, data) : nullptr;
}

// The squad's shots count in the player's statistics; the burst ends at its last shot.
bool ZLWActor::OnWeaponFired() {
  if (GetTeamId() == 0)
    if (ZPlayerHud* hud = GetPlayerHud()) hud->AddStatValue(1);
  // The test for a positive count comes first, so shots outside a burst leave it alone. A burst of
  // 3 counts 2, 1, 0 and raises the flag on the third shot.
  if (m_burstRemaining > 0 && --m_burstRemaining == 0) m_burstFinished = 1;
  return true;
}

// What the actor's last projectile hit; hits away from its aim target count up.
bool ZLWActor::OnHitObject(uword data) {
  const ZColiLine* hit = ZMsgRecord<ZColiLine>::From(data);
  if (!hit) return false;
  m_lastHitObject = RefOf(hit->hitObject);
  const u32 aimTarget = u32(GetAimTarget().GetUserData());
  // Hitting no object clears the count just as hitting the target does, so it holds misses in a
  // row. With target 7, hits on 9, 9 and 7 give 1, 2 and 0.
  if (m_lastHitObject && m_lastHitObject != aimTarget) {
    m_hitCount++;
  } else {
    m_hitCount = 0;
  }
  m_lastHitPosition = hit->hitPoint;
  return false;
}

bool ZLWActor::OnAnimEnd(uword data) {
  if (CCom* values = ZMsgRecord<CCom>::From(data)) {
    s32 id = 0;
    values->GetLongValue("lAnimID", &id);
    // A later animation's end also finishes the special one: with 40 set, the end of 40 or 52
    // clears it, while the end of 12 leaves it. The engine actor gets the message either way.
    if (id >= m_specialAnim) m_specialAnim = 0;
  }
  return true;
}

bool ZLWActor::OnObjectVisibleMessage(uword data) {
  // The message carries a reference, not a pointer. One that no longer resolves ends the message
  // here.
  ZGEOM* seen = data ? GeomOf(u32(data)) : nullptr;
  if (!seen) return false;
  // The squad is offered the object before the target manager is looked for, so an actor without a
  // manager still reports to its squad and then leaves the message to the engine.
  OfferToSquad(seen);
  if (!m_targetManager) return true;
  OnObjectVisible(seen);
  return false;
}

bool ZLWActor::OnObjectNotVisible(uword data) {
  if (!m_targetManager) return true;
  if (data) SendScriptMessage(Ids().objectNotVisible, data);
  return false;
}

// Saved games ------------------------------------------------------------------------------------------

bool ZLWActor::Save(ZSaveGame* writer) {
  // The engine actor's part comes first, and Load reads it first as well; a failure there writes
  // nothing of the game's record.
  if (!ZActor::Save(writer)) return false;
  SaveRecord(writer);
  return true;
}

bool ZLWActor::Load(ZLoadGame* reader) { return ZActor::Load(reader) && LoadRecord(reader); }

// The fields carry no tags, so LoadRecord has to read the same fields in the same order and
// widths. A field added to one must be added at the same place in the other.
void ZLWActor::SaveRecord(ZSaveGame* writer) {
  writer->Write(m_actorInfo)->Write(m_squadStatus)->Write(m_marked)->Write(m_markedTarget);
  writer->Write(m_weaponTemplate)->Write(m_secondWeaponTemplate)->Write(m_primaryWeapon);
  writer->Write(m_secondaryWeapon)->Write(m_weaponInHand);
  writer->Write(m_hitPoints)->Write(m_maxHitPoints)->Write(m_closeCombatDamage);
  writer->Write(m_lastHitPosition)->Write(m_lastHitObject)->Write(m_specialAnim);
  m_goals.Save(writer);
  writer->Write(m_talkable)->Write(m_notATarget)->Write(m_dropAmmo);
  // Animation pointers mean nothing in another session, so ids are written and AnimFromId turns
  // them back.
  writer->Write(AnimToId(m_kickAnim))->Write(AnimToId(m_punchAnim));
  if (TeamMember* team = GetTeamMember()) {
    team->Save(writer);
  } else {
    // An actor without a team record writes a stand-alone one for team -1, whose masks are both 0,
    // so the form keeps its length and the fields after it stay aligned.
    TeamMember(this, -1).Save(writer);
  }
  writer->Write(m_seerIndex)->Write(m_noticeMovement)->Write(m_sleepAllowed)->Write(m_squadIndex);
}

bool ZLWActor::LoadRecord(ZLoadGame* reader) {
  reader->ReadRecord(&m_actorInfo, &m_squadStatus, &m_marked, &m_markedTarget, &m_weaponTemplate,
                     &m_secondWeaponTemplate, &m_primaryWeapon, &m_secondaryWeapon, &m_weaponInHand);
  reader->ReadRecord(&m_hitPoints, &m_maxHitPoints, &m_closeCombatDamage);
  reader->Read(&m_lastHitPosition);
  reader->ReadRecord(&m_lastHitObject, &m_specialAnim);
  // Goals that do not fit stop the load at once. The fields above have already been overwritten by
  // then, so an actor whose load failed is only partly restored.
  if (!m_goals.Load(reader)) return false;
  s32 kick = 0, punch = 0;
  reader->ReadRecord(&m_talkable, &m_notATarget, &m_dropAmmo, &kick, &punch);
  m_kickAnim = AnimFromId(kick);
  m_punchAnim = AnimFromId(punch);
  // A record must exist to be read into; its team of -1 is replaced by the saved one. The owner is
  // not part of the saved form and comes from the constructor.
  if (!GetTeamMember()) SetTeamMember(new TeamMember(this, -1));
  GetTeamMember()->Load(reader);
  reader->ReadRecord(&m_seerIndex, &m_noticeMovement, &m_sleepAllowed, &m_squadIndex);
  // An index beyond the squad array names no squad. One within it is kept: the game data's squads
  // are restored after the scene's objects, and the index is looked up at each use.
  if (m_squadIndex < -1 || m_squadIndex >= ZLWGameData::iMaxSquads) m_squadIndex = -1;
  // The reads above are not checked one by one; a failure the reader recorded in them is reported
  // here.
  return !reader->HasFailed();
}
