// The hero's class record, construction, properties, reset, initialisation and per-frame update.
#include "LWBackground/zlwhero.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "LWBackground/cplayerprofile.h"
#include "LWBackground/cprofilestore.h"
#include "LWBackground/csavemissions.h"
#include "LWBackground/effectspawn.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zaimsource.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwheromovement.h"
#include "LWBackground/zlwheromovementclimbwall.h"
#include "LWBackground/zlwheromovementclosecombat.h"
#include "LWBackground/zlwheromovementfall.h"
#include "LWBackground/zlwheromovementjump.h"
#include "LWBackground/zlwheromovementladder.h"
#include "LWBackground/zlwheromovementstand.h"
#include "LWBackground/zlwherostaterecord.h"
#include "LWBackground/zlwsquad.h"
#include "LWBackground/zplayerhud.h"
#include "LWBackground/zrunninglevel.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zragdollpool.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zwindows/zwindows.h"

ZGEOM_CLASSINFO(ZLWHERO, "ZPlayer", ZLWHERO::TypeId, 0);

struct ZLWHERO::Messages {
  // Registered in this order by every hero; their handling belongs to the hero's message code.
  static constexpr const char* Names[] = {"EnableCamera",
                                          "DisableCamera",
                                          "MSG_SETARMORPOINTS",
                                          "ProjectileHit",
                                          "DamageInfo",
                                          "AnimalBite",
                                          "MSG_NPCATTACK",
                                          "DoorLocked",
                                          "MSG_STANDARDSHOERIGHT",
                                          "MSG_STANDARDSHOELEFT",
                                          "StoreVanguardGlobalValues",
                                          "AutoAimTargetRef",
                                          "Action_GetActionList",
                                          "OpenDoor2",
                                          "CloseDoor2",
                                          "CharismaAdd",
                                          "CanOperateObject",
                                          "MSG_InstantDeath",
                                          "WeaponFired",
                                          "LWHero_ActorRecruited",
                                          "LWHero_ActorUnRecruited",
                                          "CCAttack",
                                          "ActorIsNotRecruitable",
                                          "Msg_TalkToNeutral",
                                          "HeroTakingDamage",
                                          "HeroWeaponFire",
                                          "FormFormationAll",
                                          "EnterSafeZone",
                                          "LeaveSafeZone",
                                          "FollowUpdate",
                                          "FollowSneak"};
  // Follows the list of names, so a name added above is registered without further change.
  static constexpr int Count = int(sizeof Names / sizeof Names[0]);
  u16 registered[Count] = {};
  u16 projectileHit = 0, damageInfo = 0;
  u16 camHelperRef = 0, camFollowGeom = 0, addEvaluator = 0, removeEvaluator = 0, lensFlareCamera = 0;
  u16 respawn = 0, musicHeroDead = 0, openWindow = 0;
};

namespace {

// The sound-set entries a hero looks up: each command has a full and a shortened name.
constexpr const char* SoundNames[] = {"*_Die",
                                      "*_Pain",
                                      "*_ColdPain",
                                      "*_Give_Health",
                                      "*_GiveHealth",
                                      "*_Pickup_Ammo",
                                      "*_Pickup_FirstAid",
                                      "*_Pickup_Gun",
                                      "*_Punch",
                                      "*_Use_FirstAid",
                                      "*_Attack",
                                      "*_Attac",
                                      "*_Defend",
                                      "*_Defen",
                                      "*_Formation",
                                      "*_Formatio",
                                      "*_Followme",
                                      "*_Followm",
                                      "*_Scout",
                                      "*_Scou",
                                      "*_Obs",
                                      "*_Ob",
                                      "*_All*"};

// The speech channel a hero's voice uses.
constexpr s32 HeroSpeechChannel = 4;
// The hand action that climbs out of the sewer at a zone's start.
constexpr s32 SewerClimbAction = 29;
// How far around a dead hero the music's actor may be.
constexpr float DeadMusicReach = 1200.0f;
// The demo that ends with the hero's death.
constexpr s32 DeathEndsDemo = 3;
// A view value the initialisation sets above the tuning value.
constexpr float ViewValueRaise = 95.0f;

ZEngineDataBase* Database() { return EngineDataBase(); }

// The landing splash: a line down from this far above and behind the hero, moved up to the spread
// sideways and along.
constexpr float SplashLineRaise = 200.0f;
constexpr float SplashLineBehind = 50.0f;
constexpr float SplashSpread = 25.0f;
constexpr uword SplashClassMask = 1;
constexpr uword SplashSurfaces = uword(-1);
// Swing sounds are numbered from 1 up to this.
constexpr int SwingEntries = 4;

void PublishRef(const char* name, u32 ref) {
  if (ZEngineDataBase* database = Database())
    database->GetSceneCom()->SetLongTyped(name, s32(ref), COMTYPE_GEOMREF);
}

// The program-wide value of the name; 0 when it is not set.
s32 GlobalLong(const char* name) { return CProfileStore::GetLong(name, 0); }

// Name of player n's value: "<prefix><index><suffix>" with index n - 1 ("MP_Player0Team").
void PlayerValueName(char* out, size_t size, const char* prefix, int index, const char* suffix) {
  // The number in the name counts from 0 here, while NumberedName below uses the player's number
  // as it is.
  std::snprintf(out, size, "%s%d%s", prefix, index, suffix);
}

// "Name" for player 1, "Name2" to "Name4" for players 2-4.
void NumberedName(char* out, size_t size, const char* base, s32 player) {
  if (player <= 1) {
    std::snprintf(out, size, "%s", base);
  } else {
    std::snprintf(out, size, "%s%d", base, int(player));
  }
}

// Followers sneak with the hero unless it is 0.
const ZOptionNumber FollowSneakOption("followsneak", AnyNumberRange);

bool OptionText(const char* name, zstring* value) {
  return SysInterface && SysInterface->GetOption(name, value);
}

// The zone digit and sub-level letter of the running level; 0 without a level controller.
char LevelCharacter(int index) {
  // The length test keeps the read inside the name, so a short name gives 0 just as a missing
  // level does. Callers use index 2 for the zone digit and 3 for the letter: a name with "2A"
  // there gives '2' and 'A'.
  ZRunningLevel* level = ZRunningLevel::Get();
  const char* name = level ? level->GetLevelName() : nullptr;
  return name && std::strlen(name) > size_t(index) ? name[index] : 0;
}

}  // namespace

// Construction ---------------------------------------------------------------------------------------

ZLWHERO::ZLWHERO(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZPlayer(info, name, node) {
  RegisterMessages();
  CreateConsoleVariable();
  ReadOptions();
  // The neutral factor for the three zones; TakeMatchMode raises zones 2 and 3 in a match and
  // otherwise leaves these values in place.
  for (int zone = 1; zone <= 3; zone++) SetHitZoneFactor(zone, 1.0f);
}

ZLWHERO::~ZLWHERO() {
  // The controller was given this hero's ref by JoinActionController, so the hero is withdrawn
  // while the ref still stands for it.
  if (ZGEOM* controller = ZLWGameData::FindNamed("rActionControllerGeom"))
    SendToGeom(controller, Ids().removeEvaluator, RefOf(this));
  ReleaseConsoleVariable();
  RemoveFollowDebug();
  // The slot is emptied only if it still holds this hero. Another hero may have taken the same
  // player number meanwhile, and that entry must stay.
  if (ZLWGameData* data = ZLWGameData::Get())
    if (data->GetHero(m_playerNumber - 1) == this) data->SetHero(m_playerNumber - 1, nullptr);
  // The hero owns its team member. The pointer is cleared after the delete because the base class
  // destructor runs next and must not find a deleted object.
  delete GetTeamMember();
  SetTeamMember(nullptr);
}

ZLWHERO::Messages& ZLWHERO::Ids() {
  // One table serves all heroes. Its ids are 0 until the first hero's constructor has filled it,
  // so nothing may send by them before that.
  static Messages ids{};
  return ids;
}

void ZLWHERO::RegisterMessages() {
  Messages& ids = Ids();
  for (int i = 0; i < Messages::Count; i++) ids.registered[i] = EngineMessageId(Messages::Names[i]);
  ids.projectileHit = EngineMessageId("ProjectileHit");
  ids.damageInfo = EngineMessageId("DamageInfo");
  ids.camHelperRef = EngineMessageId(ZAimSource::RefMessageName);
  ids.camFollowGeom = EngineMessageId("CamFollowGeom");
  ids.addEvaluator = EngineMessageId("AddActionEvaluator");
  ids.removeEvaluator = EngineMessageId("RemoveActionEvaluator");
  ids.lensFlareCamera = EngineMessageId("LensFlare_SetMainCamera");
  ids.respawn = EngineMessageId("MSG_ReSpawn");
  ids.musicHeroDead = EngineMessageId("Msg_Music_Herodead");
  ids.openWindow = EngineMessageId("Msg_OpenWindow");
}

// Each hero binds the console variable to its own value and withdraws only its own command.
void ZLWHERO::CreateConsoleVariable() {
  // The command is given the address of m_showFollow inside this hero, so it must not stay
  // registered longer than the hero lives.
  m_showFollowCommand =
      new CConsoleCommandFloat("Show_Follow", "Display debug gfx for followers.", &m_showFollow, SwitchRange);
  if (SysInterface) SysInterface->RegisterConsoleCommand(m_showFollowCommand);
}

void ZLWHERO::ReleaseConsoleVariable() {
  // Withdrawn before it is deleted, so the system never holds a pointer to a freed command.
  if (SysInterface) SysInterface->UnregisterConsoleCommand(m_showFollowCommand);
  delete m_showFollowCommand;
  m_showFollowCommand = nullptr;
}

void ZLWHERO::ReadOptions() {
  zstring value;
  // Blood is off only for the exact text "0"; a missing option or other text leaves it on.
  m_blood = OptionText("blood", &value) && value == "0" ? 0 : 1;
  bool followSneak = true;
  FollowSneakOption.ReadSwitch(&followSneak);
  m_followSneak = followSneak ? 1 : 0;
}

// Properties -----------------------------------------------------------------------------------------

void ZLWHERO::ReadProperties(DBLK* block) {
  // The base class reads its own entries first, which leaves the block at the hero's. The order of
  // reads here has to match the order in which the properties are stored.
  ZPlayer::ReadProperties(block);
  if (block->GetType() == DBLK_LONG) {
    s32 player = 1;
    block->GetInts(&player, 1);
    m_playerNumber = player;
    // The team is made as soon as the number is known, because in a match the number picks the
    // value that names the team.
    MakeTeam();
  }
  // The two refs are optional from the end: the loop stops at the first entry of another type and
  // leaves the remaining members as they were.
  for (u32* ref : {&m_propertyRef, &m_propertyGeom}) {
    if (block->GetType() != DBLK_GEOMREF) break;
    s32 value = 0;
    block->GetInts(&value, 1);
    *ref = u32(value);
  }
  block->NextGroup();
}

// In multiplayer the team comes from the player's value and the own-team mask carries the shared
// bit; a single-player hero is always player 1 of the player's side.
void ZLWHERO::MakeTeam() {
  s32 team = 0;
  if (GlobalLong("Multiplayer")) {
    // A number outside the range becomes 1, so the value name built below always belongs to a
    // possible player.
    if (m_playerNumber < 2 || m_playerNumber > MaxPlayers) m_playerNumber = 1;
    char name[32];
    PlayerValueName(name, sizeof name, "MP_Player", m_playerNumber - 1, "Team");
    team = GlobalLong(name);
  } else {
    m_playerNumber = 1;
  }
  // The hero may already have a team member, as this runs each time a player number is read; the
  // old one is freed before its pointer is replaced.
  delete GetTeamMember();
  auto* member = new TeamMember(this, 0);
  member->SetRole(TeamMember::RoleHero);
  member->SetTeam(team);
  if (GlobalLong("Multiplayer")) member->SetOwnTeamMask(OwnTeamMask(team));
  SetTeamMember(member);
}

u32 ZLWHERO::OwnTeamMask(s32 team) {
  // Team 3 gives 1 << 3 = 8 together with the shared bit. Numbers outside 0-7 give the shared bit
  // alone, and the test also keeps a negative number out of the shift.
  return team >= 0 && team <= 7 ? (1u << team) | OwnTeamSharedBit : OwnTeamSharedBit;
}

s32 ZLWHERO::GetTeamId() const {
  TeamMember* team = GetTeamMember();
  return team ? team->GetTeamId() : -1;
}

// Reset ----------------------------------------------------------------------------------------------

void ZLWHERO::PreInit() {
  TakeMultiplayerLook();
  ZPlayer::PreInit();
  FindCamHelper();
  Publish();
  JoinEnemyList();
  JoinGameData();
  ApplyLevelRules();
  // A restart begins with no hit announced on the display.
  if (ZPlayerHud* osd = GetPlayerHud()) osd->SetHitAnnounced(false);
}

// Team 3's heroes speak with the home side's voices, the others with the enemy's; the command voice
// sits left for players 1-2 and right for players 3-4.
void ZLWHERO::TakeMultiplayerLook() {
  ZRunningLevel* level = ZRunningLevel::Get();
  if (!level || !level->IsMultiplayer()) return;
  TakeMultiplayerSkin();
  char name[32];
  PlayerValueName(name, sizeof name, "MP_Player", m_playerNumber - 1, "Team");
  // Without a sound module or a matching set, the hero keeps the sound reference it has.
  if (ZSoundDllBase* sound = EngineSoundModule())
    if (u32 set = sound->FindSoundSet(GlobalLong(name) == 3 ? "*Hero" : "*HeroEastland"))
      SetSoundRef(s32(set));
  // The division is on integers: players 1 and 2 give 0 * 100 - 50 = -50, players 3 and 4 give 1 *
  // 100 - 50 = 50.
  m_commandVoiceOffset = (m_playerNumber - 1) / 2 * 100 - 50;
}

// The player's skin names a mesh of the level ("Hero1\Ground") or the group that holds one; a
// name that finds nothing leaves the mesh as it is, with the engine's warning.
void ZLWHERO::TakeMultiplayerSkin() {
  char name[32];
  PlayerValueName(name, sizeof name, "MP_Player", m_playerNumber - 1, "Skin");
  const char* skin = GlobalCom.GetText(name);
  if (!skin || !*skin) return;
  ZEngineDataBase* database = Database();
  ZGROUP* root = database ? database->GetRootGroup() : nullptr;
  ZGEOM* mesh = root ? root->FindChild(skin) : nullptr;
  // A single mesh replaces the skeleton, while a group goes to ChangeMesh. A failed search takes
  // the second branch too, with null, and that is where the warning comes from.
  if (mesh && !mesh->IsGroup()) {
    ChangeSkeleton(mesh);
  } else {
    ChangeMesh(mesh);
  }
}

void ZLWHERO::FindCamHelper() { m_hasCamHelper = GetAimSource() ? 1 : 0; }

void ZLWHERO::Publish() {
  // The plain hero name belongs to player 1 alone. The names below exist for each player: player 2
  // publishes "VanguardGround2" and looks for "MainCamera2".
  if (m_playerNumber == 1) PublishRef("ObjectHero", RefOf(this));
  SetCurrentAction(nullptr);
  char name[32];
  NumberedName(name, sizeof name, "VanguardGround", m_playerNumber);
  PublishRef(name, RefOf(this));
  NumberedName(name, sizeof name, "MainCamera", m_playerNumber);
  m_camera = SceneRef(name);
  // The scene's published ref comes first and the search by name is the fallback. WireByPlayer
  // later hands m_camera to the lens flare controller, so this has to run before it.
  if (!m_camera)
    if (ZGEOM* camera = ZLWGameData::FindNamed(name)) m_camera = RefOf(camera);
}

void ZLWHERO::JoinEnemyList() { ZLWActor::JoinEnemyList(this); }

// A restart keeps the squad record it has, so restarts never use up the game data's squads.
void ZLWHERO::JoinGameData() {
  ZLWGameData* data = ZLWGameData::Get();
  if (!data) return;
  // Slots count from 0 and players from 1. The entry is renewed on each reset, before the early
  // return for a squad that is kept.
  data->SetHero(m_playerNumber - 1, this);
  if (data->GetSquad(m_squadIndex)) return;
  // A new record goes to the end, so its index is the count less one. When no record can be added,
  // the index is -1 and the hero has no squad.
  m_squadIndex = data->squads.AppendOrWarn(ZLWSquadRecord{}, "squad") ? data->squads.count - 1 : -1;
}

// Zone 1 carries no back offset; in 2A nobody calls out to the hero, except in the 2A demo.
void ZLWHERO::ApplyLevelRules() {
  // Both start at 1 and are only taken back below, so they are on when no level is running and a
  // rule from an earlier reset does not linger.
  m_backOffset = 1;
  m_recruitCall = 1;
  if (!ZRunningLevel::Get()) return;
  const char zone = LevelCharacter(2);
  // Zones 1 and 2 both clear the back offset. In 2A without the demo value set, the next test
  // clears the recruit call as well, leaving both at 0.
  if (zone == '1' || zone == '2') m_backOffset = 0;
  if (zone == '2' && LevelCharacter(3) == 'A' && !GlobalLong("DEMO2A")) m_recruitCall = 0;
}

// Initialisation -------------------------------------------------------------------------------------

void ZLWHERO::PostInit() {
  ZPlayer::PostInit();
  StartFollowCamera();
  JoinActionController();
  // Must come before WireByPlayer, SetUpOSD, InitHealth and the inventory line at the end, which
  // all read m_multiplayer.
  TakeMatchMode();
  BindOSD();
  WireByPlayer();
  SetUpOSD();
  FindOrMakeEntityTracker();
  m_viewValues[0] = m_tuning + ViewValueRaise;
  InitHealth();
  InitSquadState();
  // Items and weapons (zlwheroitems.cpp).
  SetUpInventory();
  if (m_multiplayer) GiveMultiplayerInventory();
}

void ZLWHERO::StartFollowCamera() { SendToGeom(GetCameraGeom(), Ids().camFollowGeom, RefOf(this)); }

void ZLWHERO::JoinActionController() {
  ZGEOM* parent = GetParent();
  // The flag tested is the parent's and not the hero's: a hero in an inactive group does not offer
  // its actions to the controller.
  if (parent && parent->GetNode() && (parent->GetNode()->GetFlags() & ZBaseGeom::Inactive)) return;
  SendToGeom(ZLWGameData::FindNamed("rActionControllerGeom"), Ids().addEvaluator, RefOf(this));
}

// The hero finds its HUD again at each use; binding only checks the game data has one.
void ZLWHERO::BindOSD() { (void)GetPlayerHud(); }

// Team, spawn points, lens flares, window system and charisma come by player number.
void ZLWHERO::WireByPlayer() {
  // Falls back to player 1 for the names built here without changing the hero's own number.
  const s32 player = m_playerNumber >= 1 && m_playerNumber <= MaxPlayers ? m_playerNumber : 1;
  char name[40];
  PlayerValueName(name, sizeof name, "MP_Player", player - 1, "Team");
  const s32 team = GlobalLong(name);
  static constexpr const char* SpawnLists[] = {"SpawnPointList", "SpawnPointList2", "SpawnPointList3",
                                               "SpawnPointList4"};
  m_spawnPointList = 0;
  // Teams 3 to 6 map to entries 0 to 3, so team 3 takes "SpawnPointList" and team 6
  // "SpawnPointList4". The range test guards the index; for other teams the list stays 0.
  if (team >= 3 && team <= 6)
    if (ZGEOM* list = ZLWGameData::FindNamed(SpawnLists[team - 3])) m_spawnPointList = RefOf(list);
  NumberedName(name, sizeof name, "rLensFlareController", player);
  SendToGeom(ZLWGameData::FindNamed(name), Ids().lensFlareCamera, m_camera);
  PlayerValueName(name, sizeof name, "MP_Player", player - 1, "Charisma");
  const s32 charisma = GlobalLong(name);
  // Player 1 outside a match keeps the charisma level the display has, since the value read here
  // is the match's.
  if (ZPlayerHud* osd = GetPlayerHud(); osd && (player != 1 || m_multiplayer))
    osd->SetCharismaLevel(charisma);
}

ZWINDOWS* ZLWHERO::GetWindowSystem() const {
  const s32 player = m_playerNumber >= 1 && m_playerNumber <= MaxPlayers ? m_playerNumber : 1;
  char name[16];
  // The window system's name carries the player's number counted from 1, as in "ZWINDOWSP1",
  // unlike the "MP_Player" values that count from 0.
  std::snprintf(name, sizeof name, "ZWINDOWSP%d", int(player));
  return dynamic_cast<ZWINDOWS*>(ZLWGameData::FindNamed(name));
}

void ZLWHERO::SetUpOSD() {
  ZPlayerHud* osd = GetPlayerHud();
  if (osd) osd->SetupForPlayer(this);
  if (ZWINDOWS* windows = GetWindowSystem()) windows->SetActionMap(m_playerNumber);
  // Experience starts over in a match only.
  if (osd && m_multiplayer) osd->SetCharismaExperience(0);
}

void ZLWHERO::FindOrMakeEntityTracker() { ZLWActor::FindOrAttachEntityTracker(FindTrackList()); }

// A hit in zone 2 or 3 counts five times over in a multiplayer match.
void ZLWHERO::TakeMatchMode() {
  // Asked again by PostLoad, so it must stay free of steps that may not be repeated. It sets the
  // factors and does not multiply them, so a second call changes nothing.
  m_multiplayer = GlobalLong("Multiplayer") ? 1 : 0;
  if (!m_multiplayer) return;
  SetHitZoneFactor(2, MultiplayerZoneFactor);
  SetHitZoneFactor(3, MultiplayerZoneFactor);
}

// A multiplayer hero has the match's health; in the first zone the hero always has the easiest
// difficulty's health.
void ZLWHERO::InitHealth() {
  ZLWGameData* data = ZLWGameData::Get();
  if (m_multiplayer) {
    // The multiplier is scaled by 100, so 1.5 gives 150 for both the maximum and the current
    // health. Without game data both keep their values.
    if (data) m_maxHealth = m_health = data->GetHitpointMultiplier("HeroMP", -1) * 100.0f;
    return;
  }
  if (!ZRunningLevel::Get()) return;
  const char zone = LevelCharacter(2);
  // The second argument picks the difficulty: 0 in zone 1, and -1 elsewhere, where no fixed one is
  // asked for.
  if (data) m_maxHealth = m_health = data->GetHitpointMultiplier("Hero", zone == '1' ? 0 : -1) * 100.0f;
  // Single-player zones other than '0' begin with the climb out of the sewer. A match has returned
  // above and does not get here.
  if (zone != '0')
    if (ZHandAction* action = CreateHandAction(SewerClimbAction)) StartHandAction(action);
}

void ZLWHERO::InitSquadState() {
  FindSounds();
  if (ZGEOM* finder = ZLWGameData::FindNamed("rEnemyPathFinder3")) m_pathFinder = RefOf(finder);
  // Each follow slot starts at the origin and marked valid, with the neutral value 1.
  for (ZLWHeroFollowSlot& slot : m_slots) slot.position = {}, slot.valid = 1, slot.value = 1.0f;
  ZRenderBaseDll* renderer = GetRenderModule();
  if (ZRagdollPool* ragdolls = renderer ? renderer->GetRagdollPool() : nullptr) ragdolls->SetFlymo(1.0f);
}

void ZLWHERO::FindSounds() {
  m_speechChannel = HeroSpeechChannel;
  m_commandSpeech = 0;
  ZSoundDllBase* sound = EngineSoundModule();
  // Sounds are paired with names by position, so SoundNames needs at least as many entries as
  // m_sounds, and inserting a name shifts the meaning of those after it. Without a sound module
  // each entry is 0.
  for (size_t i = 0; i < m_sounds.size(); i++)
    m_sounds[i] = sound ? sound->FindInSoundSet(u32(GetSoundRef()), SoundNames[i]) : 0;
}

// After loading ----------------------------------------------------------------------------------------

void ZLWHERO::PostLoad() {
  ZPlayer::PostLoad();
  // The saved record holds neither: a hero brought back by a load would otherwise die as a single
  // player in a split screen (the dead menu, no respawn) and take a fifth of a match's damage.
  TakeMatchMode();
  SetCurrentAction(nullptr);
  AskForCamHelper();
  FindSounds();
  FindOrMakeEntityTracker();
  BindOSD();
  // InitHealth and the match inventory of PostInit are not repeated here: they would refill the
  // health and hand out the starting items again.
  SetUpInventory();
}

// The helper answers with its address in the slot it is sent.
void ZLWHERO::AskForCamHelper() {
  // Stays null when nobody answers the message, and the flag then becomes 0. The slot is a local
  // variable, so the answer has to arrive during the call.
  ZCamHelper* helper = nullptr;
  ZMsgRecord<ZCamHelper*> slot(&helper);
  ReceiveMessage(Ids().camHelperRef, slot.Data(), this);
  m_hasCamHelper = helper ? 1 : 0;
}

// Wiring -----------------------------------------------------------------------------------------------

ZGameOSD* ZLWHERO::GetGameOSD() const {
  // The game data counts its displays from 0, hence the number less one.
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->GetGameOSD(m_playerNumber - 1) : nullptr;
}

ZPlayerHud* ZLWHERO::GetPlayerHud() const { return ZPlayerHud::OfPlayer(m_playerNumber - 1); }

ZGEOM* ZLWHERO::GetCameraGeom() const { return GeomOf(m_camera); }

ZAimSource* ZLWHERO::GetAimSource() const {
  // The pointer found last is used only while the engine's count of handle changes stands still;
  // any change may have removed the helper, so it is looked up again. A search that found nothing
  // is not remembered and is repeated at the next call.
  const u64 changes = ZSysMem::HandleChanges();
  if (m_aimSource && m_aimSourceChanges == changes) return m_aimSource;
  ZAimSource* found = nullptr;
  const_cast<ZLWHERO*>(this)->ForEachEvent([&found](ZEventBase* routine) {
    found = dynamic_cast<ZAimSource*>(routine);
    // Returning false ends the walk at the first match. Going on would overwrite found with the
    // result for the next event.
    return found == nullptr;
  });
  m_aimSource = found;
  m_aimSourceChanges = changes;
  return found;
}

s32 ZLWHERO::GetAimMode() {
  ZAimSource* helper = GetAimSource();
  return helper ? helper->GetAimMode() : 0;
}

void ZLWHERO::UpdateControl() {
  if (ZAimSource* helper = GetAimSource()) helper->Update();
}

bool ZLWHERO::IsNoticedNear() {
  // Not the exact opposite of IsUnnoticedNear: a hero that runs while busy, without the walk
  // modifier, answers false to both, and one that runs with the modifier and is not busy answers
  // true to both.
  const u32 flags = GetControlFlags();
  return (flags & ControlRun) && !(flags & FlagBusy);
}

bool ZLWHERO::IsUnnoticedNear() {
  const u32 flags = GetControlFlags();
  return (flags & FlagWalkModifier) || !(flags & ControlRun);
}

// With the walk modifier the step is silent and the id is 0, which PlayLandingFootsteps has to
// expect.
u32 ZLWHERO::PlayFootstep(bool rightFoot) { return IsWalkModifier() ? 0 : ZPlayer::PlayFootstep(rightFoot); }

u32 ZLWHERO::FallbackFootstepSound(u32 footWear) {
  ZSoundDllBase* sound = EngineSoundModule();
  // The hero's own sound set is asked before the base class chooses by footwear.
  const u32 entry = sound ? sound->FindInSoundSet(u32(GetSoundRef()), "Default") : 0;
  return entry ? entry : ZPlayer::FallbackFootstepSound(footWear);
}

// A head sound plays until the module reports its end or frees its record; a loop never ends by
// itself, so it holds no later sound back.
bool ZLWHERO::IsHeadSoundPlaying() {
  ZEngineDataBase* database = Database();
  const ZSoundObject* record =
      m_headSoundEntry && database ? database->GetSoundObject(m_headSoundEntry) : nullptr;
  // An entry whose record is gone counts as finished, so a stale m_headSoundEntry does not block
  // later sounds.
  if (!record || (record->flags & SOUNDFLAG_LOOPING)) return false;
  return record->state != SOUNDSTATE_ENDED && record->state != SOUNDSTATE_STOPPENDING;
}

u32 ZLWHERO::StartHeadSoundAtPos(u32 sample) {
  // A sound that is still playing is not cut short; the new one is dropped and the caller gets 0.
  if (IsHeadSoundPlaying()) return 0;
  m_headSoundEntry = ZPlayer::StartHeadSoundAtPos(sample);
  return m_headSoundEntry;
}

void ZLWHERO::EmitBoneParticles(float seconds) {
  // In water the usual particles are replaced by the water effect at the right toe. The bone's
  // position is local to the hero and is turned into world space before the effect is placed.
  if (!(GetControlFlags() & (FlagWading | FlagSwimming))) return ZPlayer::EmitBoneParticles(seconds);
  ZVec3 toe{};
  GetBonePosition(GetRightToeBone(), &toe);
  ZMat3 mat;
  ZVec3 pos{};
  GetWorldMatPos(&mat, &pos);
  SpawnEffectGroup(WaterEffectKey, mat, LocalToWorldPoint(toe));
}

bool ZLWHERO::IsGroundWater() {
  ZGEOM* ground = GeomOf(GetGroundRef());
  const char* className = ground ? ground->GetClassName() : nullptr;
  // Only the first nine characters are compared, so class names that go on after "WaterWalk" or
  // "WaterSwim" count as water too.
  return className &&
         (std::strncmp(className, "WaterWalk", 9) == 0 || std::strncmp(className, "WaterSwim", 9) == 0);
}

ZGEOM* ZLWHERO::SpawnWaterSplash() {
  ZEngineDataBase* database = Database();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!root || !HasEffectGroup(WaterEffectKey)) return nullptr;
  // A draw of 0.25 gives (0.25 - 0.5) * 2 * 25 = -12.5, so both offsets lie within 25 of the
  // middle.
  const float across = (EngineRandomUnit() - 0.5f) * 2.0f * SplashSpread;
  const float along = (EngineRandomUnit() - 0.5f) * 2.0f * SplashSpread;
  ZColiLine line;
  // With the offset of 50 behind, the line starts between 25 and 75 behind the hero. It is as long
  // as it is raised, so it ends level with the hero's origin.
  line.start = LocalToWorldPoint({across, SplashLineRaise, -SplashLineBehind + along});
  line.delta = {0.0f, -SplashLineRaise, 0.0f};
  // The line has to hit something, but whether there is water is asked of the ground the hero
  // stands on, not of the object hit.
  if (!root->CollideQueryWithRenderer(&line, 0, SplashClassMask, SplashSurfaces, 1, 1) || !IsGroundWater())
    return nullptr;
  // The cross product of two edges gives the triangle's normal in the hit object's space, so it is
  // turned into world space before use. A triangle without area has no normal, and straight up is
  // taken instead.
  ZVec3 normal =
      Vec3Cross(line.hitTriangle[1] - line.hitTriangle[0], line.hitTriangle[2] - line.hitTriangle[0]);
  if (line.hitObject) normal = line.hitObject->LocalToWorldDir(normal);
  if (normal.NormalizeUnlessZero() == 0.0f) normal = {0.0f, 1.0f, 0.0f};
  ZMat3 mat;
  Mat3FromDirection(mat, &normal, nullptr);
  return SpawnEffectGroup(WaterEffectKey, mat, line.hitPoint);
}

u32 ZLWHERO::PlaySwingSound(float volumeFactor) {
  ZSoundDllBase* sound = EngineSoundModule();
  if (!sound) return 0;
  // The set's swing entries are numbered; a draw picks one, else the first that matches.
  u32 entries[SwingEntries] = {};
  // Found entries are packed at the front, so gaps in the numbering do not matter. With three
  // found, a draw of 0.7 gives int(2.1) = 2, the third; the minimum keeps a draw of 1 inside the
  // array.
  int count = 0;
  for (int i = 0; i < SwingEntries; i++) {
    const std::string pattern = "*Swing" + std::to_string(i + 1) + "*";
    if (const u32 entry = sound->FindInSoundSet(u32(GetSoundRef()), pattern.c_str()))
      entries[count++] = entry;
  }
  u32 entry = 0;
  if (count > 0)
    entry = entries[std::min(count - 1, int(EngineRandomUnit() * float(count)))];
  else
    entry = sound->FindInSoundSet(u32(GetSoundRef()), "*Swing*");
  // Calls the base class directly, so a swing is heard even while a head sound plays, and it does
  // not take the place of the sound remembered in m_headSoundEntry.
  const u32 id = entry ? ZPlayer::StartHeadSoundAtPos(entry) : 0;
  ZEngineDataBase* database = Database();
  if (ZSoundObject* record = id && database ? database->GetSoundObject(id) : nullptr)
    record->volumeFactor = volumeFactor;
  return id;
}

u32 ZLWHERO::PlayLandingFootsteps(float volume, float secondDelay) {
  ZEngineDataBase* database = Database();
  u32 id = 0;
  // The left foot comes first and the right one second; the delay goes to the right foot alone.
  for (int foot = 0; foot < 2; foot++) {
    id = PlayFootstep(foot == 1);
    ZSoundObject* record = id && database ? database->GetSoundObject(id) : nullptr;
    if (!record) continue;
    // The volume is a percentage, so 80 becomes 0.8. A negative value leaves each footstep at its
    // own volume.
    if (volume >= 0.0f) record->volumeFactor = volume / 100.0f;
    if (foot == 1) record->startDelay = secondDelay;
  }
  // This is the right foot's id, and it can be 0 although the left foot made a sound.
  return id;
}

bool ZLWHERO::CanHold(ZItemWeapon* weapon) {
  ZItemTemplateWeapon* weaponTemplate = weapon ? weapon->GetWeaponTemplate() : nullptr;
  const bool heavy = weaponTemplate && weaponTemplate->GetType() == HeavyHoldKind;
  // Only the heavy kind is refused, and only during precision aim. No weapon, or one without a
  // template, passes.
  return !(heavy && (GetControlFlags() & FlagPrecisionAim));
}

void ZLWHERO::BeginLookAt(ZGEOM* object) {
  if (ZAimSource* helper = GetAimSource()) helper->BeginLookAt(object);
}

void ZLWHERO::EndLookAt() {
  if (ZAimSource* helper = GetAimSource()) helper->EndLookAt();
}

void ZLWHERO::SendToGeom(ZGEOM* geom, u16 message, uword data) {
  if (geom) SendMessage(geom, message, data);
}

// Input ------------------------------------------------------------------------------------------------

void ZLWHERO::StampActionTime() {
  const ZTime now = EngineNow();
  // A clock of 0 is stored as 1, so a stamp taken then still differs from an empty one.
  m_timeStamps[0] = now != 0 ? u32(now) : 1u;
}

void ZLWHERO::SetFirePressed(bool on) {
  // The edge is set on the change from released to pressed, not again while the button is held.
  // Releasing does not clear it, so a short press is not lost before it is read.
  if (on && !m_fire) m_firePressedEdge = 1;
  m_fire = on ? 1 : 0;
}

void ZLWHERO::SetWalkModifier(bool on) {
  const u32 flags = GetControlFlags();
  // While one of these flags is set, the modifier keeps its state: requests to set it and to clear
  // it are both ignored.
  if (flags & FlagsKeepWalkModifier) return;
  SetControlFlags(on ? flags | FlagWalkModifier : flags & ~FlagWalkModifier);
}

void ZLWHERO::SetJumpRequest(bool on) { SetFlag(FlagJumpRequest, on); }

void ZLWHERO::SetFlag(u32 flag, bool on) {
  const u32 flags = GetControlFlags();
  SetControlFlags(on ? flags | flag : flags & ~flag);
}

void ZLWHERO::WatchAttacker(ZGEOM* actor) {
  m_attacker = RefOf(actor);
  m_attackerTime = EngineNow();
}

void ZLWHERO::LookAtIfLastObjective(ZGEOM* object) {
  ZRunningLevel* level = ZRunningLevel::Get();
  if (!level || !object) return;
  CSaveMissions* missions = level->GetProfile()->GetMissions();
  const char* zone = level->GetLevelName();
  // Exactly one mission must be left: with 5 in the zone, 4 done passes, while 3 or 5 done does
  // not.
  if (missions->CountZoneMissions(zone) - missions->CountZoneMissionsDone(zone) != 1) return;
  BeginLookAt(object);
}

ZLWSquadRecord* ZLWHERO::GetSquad() const {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->GetSquad(m_squadIndex) : nullptr;
}

bool ZLWHERO::AddFollowerRecord(const ZLWHeroFollower& follower) {
  // A full list refuses the follower and stays as it was; the caller learns it from the result.
  if (m_followerCount >= MaxFollowers) return false;
  m_followers[size_t(m_followerCount++)] = follower;
  return true;
}

// Eye height -------------------------------------------------------------------------------------------

float ZLWHERO::EyeHeightGoal() {
  const u32 flags = GetControlFlags();
  // Swimming comes first, so the walk modifier has no effect on the height in water. With the
  // modifier on land, an armed hero gets 165 while moving and 130 at rest; an unarmed one gets 155
  // and 120.
  if (flags & FlagSwimming) return 210.0f;
  if (!(flags & FlagWalkModifier)) return 180.0f;
  const bool armed = GetFirstHand()->GetItemRef() != 0;
  if (flags & FlagMoveBits) return armed ? 165.0f : 155.0f;
  return armed ? 130.0f : 120.0f;
}

void ZLWHERO::StepEyeHeight(float seconds) {
  const u32 flags = GetControlFlags();
  const bool fast = (flags & FlagPrecisionAim) && (flags & FlagWalkModifier);
  const float step = (fast ? EyeHeightSpeedPrecision : EyeHeightSpeed) * seconds;
  const float goal = EyeHeightGoal();
  // The step is cut off at the goal: from 178 towards 180, a step of 5 ends at 180 and not at 183.
  // Without this the height would swing around the goal.
  if (m_eyeLevel < goal) {
    m_eyeLevel = m_eyeLevel + step > goal ? goal : m_eyeLevel + step;
  } else if (m_eyeLevel > goal) {
    m_eyeLevel = m_eyeLevel - step < goal ? goal : m_eyeLevel - step;
  }
}

void ZLWHERO::GetEyePosition(ZVec3* out) {
  // A dead hero's eye follows the pelvis bone, as the body may lie anywhere and a height above the
  // origin would no longer fit.
  if (IsDead()) {
    ZVec3 pelvis{};
    GetBonePosition(GetPelvisBone(), &pelvis);
    *out = LocalToWorldPoint(pelvis);
    return;
  }
  // Not a plain getter: for a living hero each call also moves the eye height on by a whole
  // frame's time. A second call in the same frame moves it twice.
  StepEyeHeight(SysInterface ? SysInterface->GetTimeDelta() : 0.0f);
  *out = LocalToWorldPoint({0.0f, m_eyeLevel, m_viewValues[1]});
}

// Frame ------------------------------------------------------------------------------------------------

void ZLWHERO::FrameUpdate() {
  m_aimBlend = 0.2f;
  FollowUpdate();
  // Taken before the movement, so a hero due to die spends this same frame as a dead one.
  if (m_dyingPending) StartDeath();
  // The flag has to be current before the movement step, and before the eye height and CanHold
  // read it.
  MirrorPrecisionAim();
  MovementStep();
  // Follows the movement, so the water flags fit the ground the hero has just reached; the hide
  // reasons on the next line read those flags.
  ExamineGround();
  FollowHideReasons();
  if (IsDead()) {
    RunDeadFrame();
    return;
  }
  PlaceCameraBone();
  RestoreHandItem();
  // Runs after the movement states have made their offers and before ResolveContextAction, which
  // uses up the result at the end of the frame.
  SearchContextAction();
  ItemStep();
  UpdateIK();
  ForgetDroppedItem();
  if (ZAimSource* helper = GetAimSource()) helper->UpdateTransition();
  UpdateHands();
  RecruitStep();
  TalkAndGiveHealthStep();
  ResolveContextAction();
  WatchAttackerStep();
  UpdateTrail();
}

void ZLWHERO::PlaceCameraBone() {
  // Entry 1 keeps the last frame's placement, so it must be copied before entry 0 is overwritten.
  m_cameraBoneMat[1] = m_cameraBoneMat[0];
  m_cameraBonePos[1] = m_cameraBonePos[0];
  const int head = GetHeadBone();
  // Without a head bone the hero's own world placement is used. It is in world space already, so
  // the conversion at the end is skipped.
  if (head < 0) return GetWorldMatPos(&m_cameraBoneMat[0], &m_cameraBonePos[0]);
  m_cameraBoneMat[0].SetIdentity();
  GetBoneMatrix(head, &m_cameraBoneMat[0], &m_cameraBonePos[0]);
  LocalToWorldMatPos(&m_cameraBoneMat[0], &m_cameraBonePos[0]);
}

void ZLWHERO::MirrorPrecisionAim() {
  ZAimSource* helper = GetAimSource();
  // A hero without a helper counts as not aiming, so the flag is cleared. The start time must be
  // taken before the flag is set, since the old flag is what tells a fresh aim from a lasting one.
  const bool on = helper && helper->IsPrecisionAim();
  // The input map keeps a jump from throwing a fresh aim away: it reads when the aim began.
  if (on && !(GetControlFlags() & FlagPrecisionAim)) SetPrecisionAimTime(ItemSeconds());
  SetFlag(FlagPrecisionAim, on);
  if (ZBoneModifyBase* modifier = GetBoneModifier()) modifier->SetDrawIndexOverride(on, on ? 255 : 0);
}

// Movement states ------------------------------------------------------------------------------------

ZMovement* ZLWHERO::CreateMovementRun() { return new (std::nothrow) ZLWHeroMovement(this); }
ZMovement* ZLWHERO::CreateMovementStand() { return new (std::nothrow) ZLWHeroMovementStand(this); }
ZMovement* ZLWHERO::CreateMovementClimbLadder() { return new (std::nothrow) ZLWHeroMovementLadder(this); }

void ZLWHERO::CreateMovements() {
  ZPlayer::CreateMovements();
  // The game's own states at their indices; the driver skips the empty ones. The states that work
  // level objects come from their records.
  AddMovement(new (std::nothrow) ZLWHeroMovementJump(this));
  AddMovement(new (std::nothrow) ZLWHeroMovementClimbWall(this));
  AddMovement(new (std::nothrow) ZLWHeroMovementCloseCombat(this));
  AddMovement(new (std::nothrow) ZLWHeroMovementFall(this));
  // Each record in the chain makes a state of its own for this hero, so new kinds of state need no
  // change here.
  for (const ZLWHeroStateRecord* record = ZLWHeroStateRecord::First(); record; record = record->Next())
    AddMovement(record->MakeState(this));
  // States rebuilt while the animation set is there would otherwise show nothing until a load.
  for (u32 i = 1; i <= GetMovementCount(); i++)
    if (ZMovement* movement = GetMovement(s32(i))) movement->FindAnims();
  SetMovement(ZMovement::TypeStand);
}

void ZLWHERO::MovementStep() {
  // A dead hero skips the base class's whole frame update and just pushes the objects around it.
  if (IsDead()) {
    PushObjects();
  } else {
    ZPlayer::FrameUpdate();
  }
}

// Swimming lingers a moment after the water, so a wave's dip does not end it.
void ZLWHERO::ExamineGround() {
  // Wading is decided anew in each frame. Swimming is not cleared here, because it must outlast a
  // short loss of the water.
  SetFlag(FlagWading, false);
  ZGEOM* ground = GeomOf(GetGroundRef());
  const char* className = ground ? ground->GetClassName() : nullptr;
  const ZTime now = EngineNow();
  if (className && std::strncmp(className, "WaterWalk", 9) == 0) SetFlag(FlagWading, true);
  if (className && std::strncmp(className, "WaterSwim", 9) == 0) {
    SetFlag(FlagSwimming, true);
    // The stamp is renewed in each frame on swimming water, so the linger time counts from the
    // last such frame.
    m_swimStamp = now;
  } else if ((GetControlFlags() & FlagSwimming) &&
             ZTimeSub(now, m_swimStamp) > ZTimeSecondsToTicks(SwimLinger)) {
    SetFlag(FlagSwimming, false);
  }
}

void ZLWHERO::FollowHideReasons() {
  const u32 flags = GetControlFlags();
  // Both reasons are set or withdrawn in each frame, so they end by themselves with their flags.
  // RestoreHandItem leaves the hand empty while a reason remains.
  SetHideReason(HideSwimming, (flags & FlagSwimming) != 0);
  SetHideReason(HideWeaponLowered, (flags & FlagWeaponLowered) != 0);
}

void ZLWHERO::RunDeadFrame() {
  DeadFrame();
  PlaceCameraBone();
  if (ZAimSource* helper = GetAimSource()) {
    helper->UpdateTransition();
    helper->Update();
  }
  // A death time of 0 means nothing is pending. It is put back to 0 at the end, so the respawn
  // message or the dead menu comes once for each death and not in each later frame.
  if (m_deathTime == 0.0f || EngineSeconds() < m_deathTime + m_respawnDelay) return;
  if (m_multiplayer) {
    ReceiveMessage(Ids().respawn, 0, this);
  } else {
    OpenDeadMenu();
  }
  m_deathTime = 0.0f;
}

void ZLWHERO::Resurrect() {
  if (!IsDead()) return;
  // The ref is taken beforehand because the object may be gone after Respawn. Comparing the ref
  // with the pointer touches no member, and nothing else may be used until it has passed.
  const u32 self = RefOf(this);
  Respawn();
  if (GeomOf(self) != this) return;  // its script may end the hero
  ZRenderBaseDll* renderer = GetRenderModule();
  if (ZRagdollPool* ragdolls = renderer ? renderer->GetRagdollPool() : nullptr) ragdolls->SetFlymo(1.0f);
  if (ZPlayerHud* osd = GetPlayerHud()) osd->SetupForPlayer(this);
}

void ZLWHERO::OpenDeadMenu() {
  if (ZLWGameData* data = ZLWGameData::Get()) {
    ZVec3 position{};
    ZMat3 mat;
    GetWorldMatPos(&mat, &position);
    // The search starts at -1 and the loop hands the iterator back for the next character. The
    // message goes to the first game actor found within reach, and then the search ends.
    int iterator = -1;
    while (ZLNKWHANDS* character = data->NextCharacterInRadius(position, DeadMusicReach, &iterator)) {
      if (!dynamic_cast<ZLWActor*>(character)) continue;
      SendToGeom(character, Ids().musicHeroDead, 0);
      break;
    }
  }
  ZGEOM* menu = ZLWGameData::FindNamed("rDEADMENU");
  ZRunningLevel* level = ZRunningLevel::Get();
  if (level && level->GetDemoNumber() == DeathEndsDemo) level->QuitLevel();
  SendToGeom(menu, Ids().openWindow, 0);
}

// An empty hand takes back what it last held, unless something keeps the weapon away.
void ZLWHERO::RestoreHandItem() {
  // The item stays away while the hand is full, a hide reason stands, an item is hidden or a hand
  // action runs; putting it back then would cut across that action.
  if (GetFirstHand()->GetItemRef() || m_hideReasons || m_hiddenItem || GetHandActionType()) return;
  // The ref may have died since, or name something that is no item; the hand then stays empty.
  if (auto* item = dynamic_cast<ZItem*>(GeomOf(m_lastHandItem))) SetHandItem(item, false);
}

// The movement states offered their actions earlier in the frame: the offers stand until the frame's
// prompt is resolved, which clears them.
void ZLWHERO::SearchContextAction() {
  // A dead hero looks for actions only while a cut sequence is running.
  if (IsDead() && !GetCutSequenceCount()) return;
  SetCurrentAction(FindActionTarget());
}

void ZLWHERO::ItemStep() {
  if (GetControlFlags() & FlagBusy) return;
  // First aid has priority: the weapon gets its step only in a frame where first aid had nothing
  // to do.
  if (!FirstAidStep()) WeaponStep();
}

// A dropped item is forgotten once the hero walked away from it.
void ZLWHERO::ForgetDroppedItem() {
  ZGEOM* item = GeomOf(m_lastDroppedItem);
  if (!item) return;
  ZMat3 mat;
  ZVec3 here{}, there{};
  GetWorldMatPos(&mat, &here);
  item->GetWorldMatPos(&mat, &there);
  // The distance is measured on the ground plane, so a difference in height does not count.
  // Comparing squares saves the root.
  const float dx = there.x - here.x, dz = there.z - here.z;
  if (dx * dx + dz * dz > DroppedItemReach * DroppedItemReach) m_lastDroppedItem = 0;
}

void ZLWHERO::UpdateTrail() {
  const ZTime now = EngineNow();
  // Samples are taken by time and not by distance, so a hero that stands still fills the trail
  // with one point and its length shrinks towards 0.
  if (ZTimeSub(now, m_trailTime) <= TrailInterval) return;
  m_trailTime = now;
  ZMat3 mat;
  ZVec3 position{};
  GetWorldMatPos(&mat, &position);
  SampleTrail(position);
}

// Entries not yet written count as points of the trail: the sum runs in storage order.
void ZLWHERO::SampleTrail(const ZVec3& position) {
  m_trail[size_t(m_trailIndex)] = position;
  // The buffer is a ring: after the last entry the oldest one is overwritten.
  m_trailIndex = m_trailIndex == TrailEntries - 1 ? 0 : m_trailIndex + 1;
  m_trailLength = 0.0f;
  // N entries give N - 1 stretches. Once the ring has wrapped, the stretch between the newest
  // point and the oldest, neighbours in storage, is part of the sum, and the one from the last
  // entry to the first is not.
  for (int i = 0; i + 1 < TrailEntries; i++)
    m_trailLength += (m_trail[size_t(i + 1)] - m_trail[size_t(i)]).Length();
}
