/*
 * Answers king-of-the-hill script calls by reading and changing the match held by the level's
 * multiplayer controller. A script call enters through CallMethod, which lets the class-wide
 * method array run the handler at the called index; RegisterMethods supplies that array from
 * s_methodDefs. The match handlers look the controller up again on each call, so no pointer to it
 * is kept between calls. The two scoring methods go through FindScorer, which turns a character
 * reference into the records to be raised.
 */
#include "LWInterfaces/clwmpgamecontrol_if.h"

#include <iterator>

#include "LWBackground/mp_gamecontroller.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/system/zsyscom.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef CLWMPGameControl_if::s_methodDefs[] = {
    {"GetTeamInfo", ScriptMethod<&CLWMPGameControl_if::GetTeamInfo>},          // 0
    {"GetTimeSettings", ScriptMethod<&CLWMPGameControl_if::GetTimeSettings>},  // 1
    {"SetGameOver", ScriptMethod<&CLWMPGameControl_if::SetGameOver>},          // 2
    {"SetTeamOnHill", ScriptMethod<&CLWMPGameControl_if::SetTeamOnHill>},      // 3
    {"SetTimes", ScriptMethod<&CLWMPGameControl_if::SetTimes>},                // 4
    {"SetLimit", ScriptMethod<&CLWMPGameControl_if::SetLimit>},                // 5
    {"IsHero", ScriptMethod<&CLWMPGameControl_if::IsHero>},                    // 6
    {"AddKillPoints", ScriptMethod<&CLWMPGameControl_if::AddKillPoints>},      // 7
    {"AddStats", ScriptMethod<&CLWMPGameControl_if::AddStats>},                // 8
};

namespace {

// Null covers both a missing game data object and one without a multiplayer controller, so callers
// need a single test.
MP_GameController* Controller() {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->multiplayerController : nullptr;
}

// The scoring methods' records of the referenced character: its player record when it is a hero,
// and its team's record; a missing team record is reported.
struct Scorer {
  // Both pointers start null and the scoring methods test them separately: a character without a
  // player record still scores for its team.
  MPPlayerRecord* player = nullptr;
  MPTeamRecord* team = nullptr;
};

Scorer FindScorer(u32 ref) {
  Scorer scorer;
  MP_GameController* controller = Controller();
  // Without a controller, or for reference 0, both records stay null and nothing is logged; the
  // message below is kept for a nonzero reference whose team is not found.
  if (!controller || ref == 0) return scorer;
  scorer.player = controller->GetPlayerScore(ZGEOM::GeomOf(ref));
  scorer.team = controller->GetTeamOf(ref);
  if (!scorer.team) ZLOG("MP_IF: Unable to find KILLER TEAM");
  return scorer;
}

}  // namespace

ScriptInterfaceMethods& CLWMPGameControl_if::Methods() {
  // A function-local static is built on the first call, so the array exists before any constructor
  // fills it, whatever the order of static initialization.
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("CLWMPGameControl_if");
  return methods;
}

CLWMPGameControl_if::CLWMPGameControl_if() { Methods().Ensure(this); }

CLWMPGameControl_if::CLWMPGameControl_if(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t*)
    : ZScriptGlobalInterface(stream) {
  // An object may be loaded before any was made by the default constructor, so this path has to
  // make sure of the array too.
  Methods().Ensure(this);
}

void CLWMPGameControl_if::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) NoSuchMethod(ZSRC);
}

void CLWMPGameControl_if::RegisterMethods(OpaqueMethodList_t* list) {
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
}

void CLWMPGameControl_if::GetTeamInfo(ScriptCall& c) {
  if (!c.Has(1)) return;
  MP_GameController* controller = Controller();
  const MPTeamRecord* team = controller ? controller->GetTeam(c.Int(0)) : nullptr;
  // A default record takes the place of a missing one, so all five results are written on either
  // path.
  const MPTeamRecord none;
  if (!team) team = &none;
  c.SetInt(0, team->bControlsMap);
  c.SetInt(1, team->iPoints);
  c.SetInt(2, team->iKills);
  c.SetInt(3, team->iTally);
  c.SetFloat(4, team->fTimeLeft);
}

void CLWMPGameControl_if::GetTimeSettings(ScriptCall& c) {
  MP_GameController* controller = Controller();
  c.SetFloat(0, controller ? controller->GetTeamTime() : 0.0f);
  c.SetFloat(1, controller ? controller->GetMatchTime() : 0.0f);
  // One flag answers for both timers: with the team timers on and the match timer off it is true,
  // and the script can't tell which one runs.
  c.SetBool(2, controller && (controller->TeamTimersOn() || controller->MatchTimerOn()));
}

void CLWMPGameControl_if::SetGameOver(ScriptCall& c) {
  MP_GameController* controller = Controller();
  if (controller && c.Has(1)) controller->SetGameOver(c.Int(0) != 0);
}

void CLWMPGameControl_if::SetTeamOnHill(ScriptCall& c) {
  MP_GameController* controller = Controller();
  // The flag passed is fixed at true, so a script can give control to a team through this method
  // but can't take it away.
  if (controller && c.Has(1)) controller->SetControlsMap(c.Int(0), true);
}

void CLWMPGameControl_if::SetTimes(ScriptCall& c) {
  MP_GameController* controller = Controller();
  if (!controller || !c.Has(4)) return;
  controller->SetTeamTime(c.Float(0));
  controller->SetMatchTime(c.Float(1));
  controller->SetTimers(c.Int(2) != 0, c.Int(3) != 0);
}

void CLWMPGameControl_if::SetLimit(ScriptCall& c) {
  MP_GameController* controller = Controller();
  if (controller && c.Has(2)) controller->SetLimit(c.Int(0), c.Int(1));
}

void CLWMPGameControl_if::IsHero(ScriptCall& c) {
  // A reference that resolves to nothing gives a null cast, and so answers false like any object
  // that is no hero.
  if (c.Has(1)) c.SetBool(0, dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(c.Payload(0))) != nullptr);
}

void CLWMPGameControl_if::AddKillPoints(ScriptCall& c) {
  if (!c.Has(2)) return;
  const s32 points = c.Int(1);
  const Scorer scorer = FindScorer(c.Payload(0));
  // The points are signed and go in full to each record found: 5 points from a hero add 5 to
  // iScore and 5 to the team's iPoints, while from another character only iPoints rises.
  if (scorer.player) scorer.player->iScore += points;
  if (scorer.team) scorer.team->iPoints += points;
}

void CLWMPGameControl_if::AddStats(ScriptCall& c) {
  if (!c.Has(4)) return;
  const s32 a = c.Int(1), b = c.Int(2), d = c.Int(3);
  const Scorer scorer = FindScorer(c.Payload(0));
  if (scorer.player) {
    scorer.player->iTally1 += a;
    scorer.player->iTally2 += b;
    scorer.player->iTally3 += d;
  }
  if (scorer.team) {
    // With a = 2, b = 1 and d = 3 a hero's counters rise by 2, 1 and 3, the team's iKills by 1 + 3
    // = 4 and its iTally by 2.
    scorer.team->iKills += b + d;
    scorer.team->iTally += a;
  }
}
