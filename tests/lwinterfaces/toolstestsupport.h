// Shared set-up of the tools interface suites: the level scene of the level controller suites (a
// root room, the game data, a HUD for player 1), the tools instance called as compiled scripts call
// it, characters that record the named messages they receive (the two words a script would get, or
// the plain data word) and may delete themselves on one, and a stand-in for a reservable gun that
// answers the gun's questions as the test sets them.
#pragma once

#include <string>
#include <vector>

#include "LWInterfaces/clwtools_if.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/script/scripttestsupport.h"

namespace ToolsMethod {
// The method indices compiled scripts call.
enum : u16 {
  IsFreeFor,
  FireWeapon,
  FindFreeMachineGun,
  ReserveMachineGun,
  CanMachineGunAim,
  FindCoverNear,
  FindCoverThreat,
  FindCoverNearLeader,
  ReserveCover,
  AddFormationMember,
  RemoveFormationMember,
  ResetFormationMember,
  SendFormationEvent_rr,
  IsDead,
  IsDeadOrWounded,
  IsWounded,
  GetActorTeam,
  AliveInList,
  AliveInGroup,
  AliveInGroupAny,
  ShowNotice,
  GetCharismaLevel,
  GetFollowerCount,
  GetSneaking,
  CheckSpline,
  GetInactiveFromGroup,
  ToInt,
  SendLevelControllerMessage,
  GetMissionVar,
  SetMissionVar,
  GetLevelName,
  GetDifficultyLevel,
  SendMessageToTeamNear,
  IsFlagRaised,
  SendCommandZip,
  SendMessageInBox,
  ShowHint,
  HideHint,
  GetSewerController,
  GetGrandparentOffsetPos,
  PauseScene,
  GetMiddlePosDir,
  RotateVector,
  UseItem,
  IsDrawn,
  GetActiveRagdollCount,
  GetFreeRagdollCount,
  Distance,
  GetOptionFloat,
  SetSpecialistTarget,
  IsSpecialistTarget,
  GetHeroInventoryItem,
  CountTeamOneAlive,
};
}  // namespace ToolsMethod

// A game actor that records every message it receives (its name in capitals, as names compare
// without regard to case) as "<actor> <MESSAGE> <first> <second>" for
// a script event record and "<actor> <MESSAGE> <data>" for anything else. A doomed one deletes
// itself after recording.
class ToolsActor : public SquadActor {
 public:
  static constexpr u32 TypeId = 0x2F0E31;
  ToolsActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : SquadActor(info, name, node) {}
  void* OnMessage(u32 message, uword data) override;
  bool doomed = false;
  static std::vector<std::string> heard;
};

// Walkable everywhere, so that cover spots are accepted; publishes itself as the scene's pathfinder.
class ToolsPathfinder : public ZPathfinder3 {
 public:
  static constexpr u32 TypeId = 0x2F0E32;
  ToolsPathfinder(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZPathfinder3(info, name, node) {}
  bool IsWalkable(const ZVec3&) override { return true; }
};

// Answers "GetOwner", "GetReservedBy", "GetTaken", "GetCenter" (its centre when set) and
// "CanAimWeaponRef" (the target kept unless aimable is false) from its fields and records the data
// of every "MakeReservation".
class StandInGun : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override;
  u32 owner = 0;
  u32 holder = 0;
  u32 taken = 0;
  u32 centre = 0;
  bool aimable = true;
  std::vector<u32> reservations;
};

class ToolsTest : public LevelControllerTest {
 protected:
  ToolsTest();
  ~ToolsTest() override;

  static NativeCall Call(u16 method) { return NativeCall(nullptr, method); }
  NativeCall& On(NativeCall& call, u32 results = 1) { return call.On(tools, results); }
  static s32 Ref(ZGEOM* geom) { return s32(ZGEOM::RefOf(geom)); }

  // A recording actor at the position (below the root, or the parent), in the team (none for -1).
  ToolsActor* Member(const char* name, s32 team = 1, const ZVec3& position = {}, ZGEOM* parent = nullptr);
  // A list below the root holding the geoms in order.
  ZLIST* List(const char* name, std::initializer_list<ZGEOM*> members);
  // A plain geom below the root (or the parent) at the position turned by the rows.
  ZGEOM* Placed(const char* name, const char* className, const ZVec3& position, const ZMat3* rows = nullptr,
                ZGEOM* parent = nullptr);
  // The results from first on as floats.
  static std::vector<float> Floats(NativeCall& call, u32 first, u32 count);

  ScopedFatalHook fatal{ScopedFatalHook::Count};
  OpaqueType_t* tools = CLWTools_if::Instance();
};
