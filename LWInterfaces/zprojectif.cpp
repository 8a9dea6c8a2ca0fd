/*
 * Keeps the tables of the game's script interface types and event names, and a module that hands
 * both to the script engine. Construction installs the record reader, takes the tools reference
 * and runs Start, which attaches the module and, once per started period, declares the types and
 * registers the events. Registering and unregistering both walk ForEachEvent, so the name tables
 * and the member factories they are paired with are the single source for both. Stop only detaches
 * and clears the started flag; the events, the reader and the shared interfaces stay until the
 * destructor undoes them.
 */
#include "LWInterfaces/zprojectif.h"

#include <new>

#include "LWInterfaces/clwmpgamecontrol_if.h"
#include "LWInterfaces/clwtools_if.h"
#include "LWInterfaces/zlwactorif.h"
#include "LWInterfaces/zlwheroif.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/shared/vehicles/zcarif.h"
#include "engine/shared/vehicles/zheliif.h"
#include "engine/shared/vehicles/zmoveonsplineif.h"
#include "engine/shared/vehicles/zpmvif.h"
#include "engine/shared/vehicles/ztankif.h"
#include "engine/shared/vehicles/zvehicleif.h"
#include "engine/system/zsysinterface.h"

// CreateProjectIf returns its object without storing it here, and the destructor does not reset
// this pointer.
ZProjectIf* ProjectInterfacePtr = nullptr;

// The nothrow form turns a failed allocation into a null return, in which case the constructor
// does not run. The caller owns the object, and deleting it is what ends the registrations.
extern "C" ZProjectIf* CreateProjectIf() { return new (std::nothrow) ZProjectIf(); }

namespace {

// A shared instance's type declared per reference: the script type library keeps the declared kind.
constexpr ScriptInterfaceType DeclaredPerReference(ScriptInterfaceType type) {
  // The argument is a copy, so only this one table entry changes. Everything else
  // GlobalInterfaceType filled in is kept, which is why entry 11 still answers the same instance
  // as entry 4.
  type.kind = ScriptInterfacePerReference;
  // Entry 11 carries no shutdown of its own; the instance it shares with entry 4 is not its to
  // end.
  type.shutdown = nullptr;
  return type;
}

// The declaration order is part of the type library's digest: never reorder.
const ScriptInterfaceType GameTypes[] = {
    GlobalInterfaceType<CLWTools_if>("LWTools_If"),                                     // 1
    PerReferenceInterfaceType<ZLWActorIf>("LWActor_If"),                                // 2
    PerReferenceInterfaceType<ZLWHeroIf>("LWHero_If"),                                  // 3
    GlobalInterfaceType<CLWMPGameControl_if>("GameController_If"),                      // 4
    PerReferenceInterfaceType<ZVehicleIf>("Vehicle_If"),                                // 5
    PerReferenceInterfaceType<ZCarIf>("Car_If"),                                        // 6
    PerReferenceInterfaceType<ZHeliIf>("Heli_If"),                                      // 7
    PerReferenceInterfaceType<ZPmvIf>("Pmv_If"),                                        // 8
    PerReferenceInterfaceType<ZTankIf>("Tank_If"),                                      // 9
    PerReferenceInterfaceType<ZMoveOnSplineIf>("MoveOnSpline_if"),                      // 10
    DeclaredPerReference(GlobalInterfaceType<CLWMPGameControl_if>("LWMPGameCtrl_if")),  // 11
};

// The game's events by argument signature, each group in registration order.
// None
constexpr const char* EventsNone[] = {
    "C01A_BoxGate",
    "C01A_BoxGate2",
    "C01A_GateOpened",
    "C01A_UndergroundStairs",
    "C01A_UndergroundTank",
    "C01A_UndergroundTank2",
    "C01A_TankRun",
    "C01A_TankArrived",
    "C01A_TankMissed",
    "C01A_House",
    "C01A_HouseStairs",
    "C01A_Window",
    "C01A_Sewer",
    "VehicleStart",
    "C01A_WindowOutside",
    "C01A_WindowInside",
    "CloseCombatFinished",
    "CoverNoGood",
    "Msg_ActivateAtStartRef",
    "Msg_ActivateAtStartRefOnce",
    "Msg_DeploymentDone",
    "Msg_InstantDeath",
    "MSG_KEYACTION",
    "Msg_Reinforce",
    "SE_VehicleHit",
    "Blow_Bridge",
    "Blow_Fueldepot",
    "BOMB_WAS_PLACED",
    "BOMB_WAS_BLOWN",
    "SetPostLevel",
    "Cutsequence_End",
    "Cutsequence_Start",
    "HitpointsLost",
    "MachineGunNoGood",
    "Mos_AnimDone",
    "Msg_Briefed",
    "Msg_EndBriefing",
    "Msg_StopBriefing",
    "Msg_CloseGate",
    "Msg_Continue",
    "Msg_LWVehicle_CarArrived",
    "Msg_Music_Normal",
    "Msg_Music_EnemyAttack",
    "Msg_Music_FlagRaised",
    "Msg_Music_ZoneSecured",
    "Msg_Music_BombPlaced",
    "Msg_Music_Charisma",
    "Msg_Music_HeroDead",
    "Msg_Music_Resurrect",
    "Msg_Music_SpecialCase1",
    "Msg_Music_SpecialCase2",
    "Msg_Music_SpecialCase3",
    "Msg_Music_SpecialCase4",
    "Msg_Music_SpecialCase5",
    "Msg_Music_SpecialCase6",
    "Msg_Music_SpecialCase7",
    "Msg_Music_SpecialCase8",
    "Msg_Music_SpecialCase9",
    "Msg_Music_SpecialCase10",
    "Msg_Music_SpecialCase11",
    "Msg_Music_Explode",
    "Msg_Music_DialogEnd",
    "Msg_Music_DialogStart",
    "Msg_OpenGate",
    "Msg_Respawn",
    "Msg_TruckArrived",
    "Msg_TruckLeaving",
    "MsgTankDoneTurning",
    "RenewMachinegun",
    "Se_RocketHit",
    "Se_SniperHit",
    "ShowText",
    "StartRunning",
    "StopRunning",
    "CarKill",
    "Msg_Heli_Dead",
    "Msg_Heli_Enter",
    "Msg_Heli_Attack",
    "Msg_Heli_Wait",
    "HeroWeaponFire",
    "MsgReachedDest",
    "MsgPreReachedDest",
    "Msg_FlagSecured",
    "msg_Hibernate",
    "msg_WakeUp",
    "HideInHouse",
    "DrozdovDead",
    "TruckExploded",
    "ActivateSoldier",
    "Msg_TalkToNeutral",
    "Msg_AtBombPosition",
    "EXPLODE_Explode",
    "SelectedItem",
    "TalkFinished",
    "OpeningSewer",
    "TalkToHero",
    "ActionDone",
    "ActionStarted",
    "PlaySynchronizedAnim",
    "HeroHasRecruits",
    "HeroHasC4",
};

// One integer: the data word itself
constexpr const char* EventsDataInt[] = {
    "CageSetup",       "CageLeave",      "CageEnter", "msg_mp_pointkillend", "msg_mp_timerend",
    "Prisoner_Follow", "Msg_Cut_Throat", "StartAct",  "Msg_SayIt",
};

// One integer
constexpr const char* EventsN[] = {
    "CloseCombatAttackBegin",
    "Msg_AddCharacter",
    "Msg_Music_ChangeList",
    "Msg_PlaySound",
    "friendly_follow",
    "friendly_follow_failed",
    "msg_mp_bunkercontrol",
    "Msg_HeliAttackWarn",
    "RenewCover",
    "Msg_FormationControl_Regroup",
    "Msg_ActivateAtRef",
    "CannonWarning",
    "msg_RaiseFlag",
    "msg_GuardFlag",
    "Msg_SetGuardFlagPosition",
    "Msg_Send_Ref",
    "FollowSneak",
    "HeroPush",
    "RunToSafepoint",
};

// Two integers
constexpr const char* EventsNN[] = {
    "msg_soundnotifystopped",
    "msg_mp_mapcontrol",
    "msg_mp_point",
    "msg_mp_spawn",
    "msg_mp_bunkerinfo",
    "msg_mp_requestspawn",
    "Follower_Leave",
    "msg_spawnandstorm",
    "ReportEnemyVehicle",
    "LW_TakingDamage",
    "HeroTakingDamage",
    "Msg_TriggerGoal",
    "TargetHint",
    "TargetInfo",
    "Msg_SayItTimed",
};

// Three integers
constexpr const char* EventsNNN[] = {
    "friendly_attack",
    "msg_mp_kill",
    "Msg_CivilianPath",
};

// Four integers
constexpr const char* EventsNNNN[] = {
    "Msg_FlybyAttack",
    "Msg_NewGoal",
};

// One float
constexpr const char* EventsR[] = {
    "Msg_MumbleClue",
    "Msg_SpeakTime",
};

// Integer, float, float
constexpr const char* EventsNRR[] = {
    "VehicleTempStop",
};

// Two integers, three floats
constexpr const char* EventsNNRRR[] = {
    "friendly_check", "friendly_scout", "friendly_defend", "friendly_stay", "friendly_form", "FollowUpdate",
};

// Three floats
constexpr const char* EventsRRR[] = {
    "Msg_EnemySeenHere",
    "Explode_Warning",
};

// Five integers
constexpr const char* EventsNNNNN[] = {
    "Msg_SendTroops",
};

// Four integers, one float
constexpr const char* EventsNNNNR[] = {
    "Msg_LeaveVehicle",
};

// Four integers, eight floats
constexpr const char* EventsDamageInfo[] = {
    "DamageInfo",
};

// Float, integer, integer
constexpr const char* EventsRNN[] = {
    "VehicleLastCall",
};

// Four floats, two integers
constexpr const char* EventsSound[] = {
    "Msg_Sound_Empty",  "Msg_Sound_Pain", "Msg_Sound_FootStep",
    "Msg_Sound_Impact", "Msg_Sound_Die",  "Msg_Sound_Shot",
};

// Three floats, four integers, one float
constexpr const char* EventsCoverHere[] = {
    "CoverHere",
};

// Seven floats, one integer
constexpr const char* EventsPosDirRN[] = {
    "VehicleHit",
    "Msg_FormationControl_UpdatePos",
    "Msg_SpawnAtPosDir",
};

// Six floats, one integer
constexpr const char* EventsPosDirN[] = {
    "VehicleNear",
};

// Six floats
constexpr const char* EventsPosDir[] = {
    "DangerBox",
};

}  // namespace

// The span takes its length from the array, so a new type needs no count changed here. It points
// at static storage and the factory may hold on to it.
std::span<const ScriptInterfaceType> GameInterfaceTypes() { return GameTypes; }

// The factory and the event-argument factories are declared before m_previousReader, so they are
// already built when the reader is installed. The reader that was active before is kept for the
// destructor to put back.
ZProjectIf::ZProjectIf() : m_previousReader(InstallGameEventRecords()) {
  // The project keeps this reference until it is deleted.
  CLWTools_if::Instance();
  // The qualified call names this class's own Start, since an override in a derived class could
  // not run yet. Without a script engine it leaves m_started false, and a later Init does the
  // work.
  ZProjectIf::Start();
}

// The order matters: the module leaves its place and the events leave the engine while the member
// factories still exist, because the members are destroyed only after this body.
ZProjectIf::~ZProjectIf() {
  ZProjectIf::Stop();
  // This cannot be left to Stop, which keeps the events registered. It runs even when the module
  // was stopped earlier, as the engine would still hold pointers to the factories.
  UnregisterEvents();
  SetEventRecordReader(m_previousReader);
  CLWMPGameControl_if::DeleteInstance();
  CLWTools_if::DeleteInstance();
}

// Attaching comes before the started check, so calling Start again puts this module back at its
// place without declaring anything twice.
void ZProjectIf::Start() {
  if (!ScriptEngine) return;
  ScriptEngine->AttachModule(ModulePlace, this);
  if (m_started) return;
  // From here on PushScene acts, and further Starts end at the check above until Stop clears the
  // flag.
  m_started = true;
  m_factory.RegisterTypes(ScriptEngine);
  RegisterEvents();
  // These calls come after the types and events are registered. They run again on the first Start
  // after a Stop, so each must bear being called more than once.
  LinkVehicleIf();
  LinkCarIf();
  LinkHeliIf();
  LinkPmvIf();
  LinkTankIf();
  LinkMoveOnSplineIf();
}

// Pairs each name table with the factory for its argument signature and calls the visitor once per
// name. A name moved to another table gets another factory, and its arguments are then handled in
// the wrong layout. The 101 names without arguments and the 75 in the other eighteen groups make
// 176 visits, which must agree with EventCount.
void ZProjectIf::ForEachEvent(const EventVisitor& visit) {
  const struct {
    ScriptEventArgsFactory_t* factory;
    std::span<const char* const> names;
  } groups[] = {
      {&m_none, EventsNone},
      {&m_dataInt, EventsDataInt},
      {&m_n, EventsN},
      {&m_nn, EventsNN},
      {&m_nnn, EventsNNN},
      {&m_nnnn, EventsNNNN},
      {&m_r, EventsR},
      {&m_nrr, EventsNRR},
      {&m_nnrrr, EventsNNRRR},
      {&m_rrr, EventsRRR},
      {&m_nnnnn, EventsNNNNN},
      {&m_nnnnr, EventsNNNNR},
      {&m_damageInfo, EventsDamageInfo},
      {&m_rnn, EventsRNN},
      {&m_sound, EventsSound},
      {&m_coverHere, EventsCoverHere},
      {&m_posDirRN, EventsPosDirRN},
      {&m_posDirN, EventsPosDirN},
      {&m_posDir, EventsPosDir},
  };
  // Groups are visited in the order listed and names in table order, so registration runs from
  // "C01A_BoxGate" to "DangerBox".
  for (const auto& group : groups) {
    for (const char* name : group.names) visit(name, group.factory);
  }
}

// Needs a script engine and does not check for one; Start, its caller, has already done so. After
// a Stop the same names are registered again with the same factories.
void ZProjectIf::RegisterEvents() {
  ForEachEvent([](const char* name, ScriptEventArgsFactory_t* factory) {
    ScriptEngine->RegisterEvent(name, factory);
  });
}

// The factories are members: the script engine must not keep them past the project.
void ZProjectIf::UnregisterEvents() {
  // The engine may be gone before the project is deleted; then there is no registration left to
  // take back.
  if (!ScriptEngine) return;
  ForEachEvent([](const char* name, ScriptEventArgsFactory_t* factory) {
    ScriptEngine->UnregisterEvent(name, factory);
  });
}

// The flag is cleared even without an engine, so the next Start declares again and PushScene does
// nothing meanwhile.
void ZProjectIf::Stop() {
  m_started = false;
  // Another module may have been attached at this place since; comparing with this keeps Stop from
  // detaching it.
  if (ScriptEngine && ScriptEngine->GetModule(ModulePlace) == this) ScriptEngine->DetachModule(ModulePlace);
}

// The scene's name plays no part: each scene start clears the caches in the same way.
void ZProjectIf::PushScene(const char*) {
  if (!m_started) return;
  // The caches name objects of the scene that ended. The instance there is keeps its count: the
  // project's own reference is the one taken at construction.
  CLWTools_if* tools = CLWTools_if::GetInstance();
  // Reached only when the tools interface was ended elsewhere. Instance makes a new one and takes
  // a reference, unlike GetInstance above; if none can be made, there are no caches to clear.
  if (!tools) tools = static_cast<CLWTools_if*>(CLWTools_if::Instance());
  if (tools) tools->ClearSceneCaches();
}
