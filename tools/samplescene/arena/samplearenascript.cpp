/*
 * Assembles two script programs for a stack machine, one for the match and one that the heroes
 * share, by emitting opcodes through the script builder. Each class emits its whole program in its
 * constructor, so the order of the C++ calls is the order of the script's instructions, and File()
 * then returns the result. C++ loops and parameters are settled while assembling; only the emitted
 * opcodes run in the game. The match script's block ties the imported names to scene objects, so
 * block and script must agree on the names and on the number of heroes.
 */
#include "tools/samplescene/arena/samplearenascript.h"

#include <cstdio>
#include <utility>

#include "engine/Skein_Engine/scriptopcodes.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplescriptbuilder.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

// Method indices of the interfaces the script calls.
constexpr u16 BoxCheckInsideMethod = 8;  // Geom_If
constexpr u16 GetTeamInfoMethod = 0;     // GameController_If
constexpr u16 GetTimeSettingsMethod = 1;
constexpr u16 SetGameOverMethod = 2;
constexpr u16 SetTeamOnHillMethod = 3;
constexpr u16 SetTimesMethod = 4;
constexpr u16 SetLimitMethod = 5;
constexpr u16 AddKillPointsMethod = 7;
constexpr u16 AddStatsMethod = 8;
constexpr u16 ScriptPrintMethod = 0;  // Engine_If
constexpr u16 GetGlobalIntMethod = 4;
constexpr u16 GetGlobalFloatMethod = 5;
constexpr u16 ResurrectMethod = 1;  // LWHero_If
constexpr u16 BeamToSpawnpointMethod = 2;
constexpr u16 GetPlayerNumberMethod = 5;

constexpr const char* KillEvent = "MSG_MP_KILL";  // killer, victim, none
constexpr const char* RespawnEvent = "MSG_ReSpawn";
constexpr s32 KillerArgument = 0;
constexpr s32 VictimArgument = 1;

constexpr const char* Controller = "GameController_If";
constexpr s32 FirstTeam = 3;
constexpr int MaxPlayers = SampleArenaNames::MaxPlayers;

// The loops over players unroll into one stretch of script per hero. The u32 members hold builder
// handles and data word addresses, not the values the script has at run time.
class ArenaScript : public SampleScriptBuilder {
 public:
  // The player count must lie within 0 to MaxPlayers, because it indexes m_heroes without a check.
  explicit ArenaScript(int players) : SampleScriptBuilder("SampleArena"), m_players(players) {
    m_geom = OwnInterface("Geom_If");
    for (int i = 0; i < m_players; ++i) m_heroes[i] = Imported(SampleArenaNames::HeroNames[i]);
    for (int i = 0; i < SampleArenaNames::Bunkers; ++i)
      m_bunkers[i] = Imported(SampleArenaNames::BunkerNames[i]);
    m_scratch = m_s.DataWord();
    m_points = m_s.DataWord();
    m_time = m_s.DataWord();
    Label main = m_s.NewLabel(), kill = m_s.NewLabel();
    m_s.DeclareEvent(KillEvent, {"Int", "Int", "Int"});
    EnterMain(main, {{KillEvent, kill}});
    m_s.Bind(main);
    SetRules();
    // The loop starts with the sleep, so the first look comes one interval after the rules are
    // set.
    Label look = m_s.Here(), over = m_s.NewLabel();
    Sleep(SampleArenaScript::LookInterval);
    // All heroes are looked at in one go. Hold's early exits land on its own label, still before
    // ENDCRIT, and the jumps to the match's end come after it, so no path leaves the section open.
    m_s.Op(BEGINCRIT);
    for (int player = 0; player < m_players; ++player) Hold(player);
    m_s.Op(ENDCRIT);
    for (s32 team : {FirstTeam, FirstTeam + 1}) EndIfTeamIsDone(team, over);
    EndIfTimeIsUp(over);
    Jump(look);
    m_s.Bind(over);
    PushInt(1);
    CallShared(Controller, "SetGameOver", SetGameOverMethod, CallWord(0, 1, true));
    Print(SampleArenaScript::OverText);
    Idle();
    m_s.Bind(kill);
    // The handler tests every hero for both roles; one kill event can therefore add a death to one
    // record and a kill to another.
    for (int player = 0; player < m_players; ++player) CountDeath(player);
    for (int player = 0; player < m_players; ++player) CountKill(player);
    m_s.Op(YIELD);
  }

 private:
  // The match's minutes from the set-up, in seconds, logged.
  void MatchTime() {
    // The limit is in minutes and the controller's clock in seconds: a limit of 3 gives 3 * 60 =
    // 180. The product stays in m_time for SetRules.
    m_s.Op(PUSHS).U16(m_s.String("MP_KOTHLimit"));
    CallShared("Engine_If", "GetGlobalFloat", GetGlobalFloatMethod, CallWord(1, 1, true));
    m_s.Op(PUSHF).F32(60.0f);
    m_s.Op(MULF);
    m_s.Op(STOREF).U16(u16(m_time));
    Print(SampleArenaScript::MatchText);
    m_s.Op(LOADF).U16(u16(m_time));
    CallShared("Engine_If", "ScriptPrint", ScriptPrintMethod, CallWord(0, 1, true));
  }

  void SetRules() {
    // Has to come first, since it fills the m_time that is passed to SetTimes below. The end
    // checks later overwrite that word, so the match length is not kept.
    MatchTime();
    m_s.Op(PUSHF).F32(SampleArenaScript::HillSeconds);
    m_s.Op(LOADF).U16(u16(m_time));
    PushInt(1);
    PushInt(1);
    CallShared(Controller, "SetTimes", SetTimesMethod, CallWord(0, 4, true));
    PushInt(SampleArenaScript::PointsLimit);
    PushInt(-1);
    CallShared(Controller, "SetLimit", SetLimitMethod, CallWord(0, 2, true));
  }

  // A living player in either bunker scores and puts his team on the hill.
  void Hold(int player) {
    Label skip = m_s.NewLabel();
    IsDead(m_heroes[player]);
    JumpIfTrue(skip);
    for (int bunker = 0; bunker < SampleArenaNames::Bunkers; ++bunker) {
      Load(m_bunkers[bunker]);
      Load(m_heroes[player]);
      CallOn(m_geom, "BoxCheckInside", BoxCheckInsideMethod, CallWord(1, 2));
    }
    // Each pass of the loop leaves one result on the stack, and this single OR joins exactly two.
    // Another bunker would need another OR. Joining them also means a hero scores once per look,
    // whatever the number of boxes that report him.
    m_s.Op(ORI);
    JumpIfFalse(skip);
    Load(m_heroes[player]);
    PushInt(SampleArenaScript::PointsPerHold);
    CallShared(Controller, "AddKillPoints", AddKillPointsMethod, CallWord(0, 2, true));
    // The player's team as the set-up chose it.
    m_s.Op(PUSHS).U16(m_s.String(SampleArenaScript::Line("MP_Player%dTeam", player).c_str()));
    // The key counts players from 0 and the log from 1: player 0 reads "MP_Player0Team" and is
    // logged as "Player 1". The team returned stays on the stack as SetTeamOnHill's argument.
    CallShared("Engine_If", "GetGlobalInt", GetGlobalIntMethod, CallWord(1, 1, true));
    CallShared(Controller, "SetTeamOnHill", SetTeamOnHillMethod, CallWord(0, 1, true));
    Print(SampleArenaScript::Line(SampleArenaScript::HoldText, player + 1).c_str());
    m_s.Bind(skip);
  }

  // Skips to the label unless the kill event's argument names the player's hero.
  void UnlessArgumentIs(s32 argument, int player, Label skip) {
    EventArgument(argument);
    Load(m_heroes[player]);
    m_s.Op(EQI);
    JumpIfFalse(skip);
  }

  // Adds the counters of the player's record (deaths, kills, a third one) and logs the text.
  void AddStats(int player, s32 deaths, s32 kills, const char* text) {
    Load(m_heroes[player]);
    PushInt(deaths);
    PushInt(kills);
    PushInt(0);
    CallShared(Controller, "AddStats", AddStatsMethod, CallWord(0, 4, true));
    Print(SampleArenaScript::Line(text, player + 1).c_str());
  }

  void CountDeath(int player) {
    Label skip = m_s.NewLabel();
    // Event arguments are compared with the imported hero references, so an event about anything
    // else changes no record.
    UnlessArgumentIs(VictimArgument, player, skip);
    AddStats(player, 1, 0, SampleArenaScript::DeathText);
    m_s.Bind(skip);
  }

  // A kill counts for the player who shot another player.
  void CountKill(int player) {
    Label skip = m_s.NewLabel();
    UnlessArgumentIs(KillerArgument, player, skip);
    EventArgument(VictimArgument);
    Load(m_heroes[player]);
    // A hero who is both killer and victim gets a death but no kill. If hero 1 shoots hero 0,
    // CountDeath(0) adds 1, 0 and CountKill(1) adds 0, 1.
    m_s.Op(NEI);
    JumpIfFalse(skip);
    AddStats(player, 0, 1, SampleArenaScript::KillText);
    m_s.Bind(skip);
  }

  // The team's points reached the limit or its timer ran out.
  void EndIfTeamIsDone(s32 team, Label over) {
    PushInt(team);
    CallShared(Controller, "GetTeamInfo", GetTeamInfoMethod, CallWord(5, 1, true));
    // Holds the hill, points, kills, counter, timer: the last result on top.
    m_s.Op(STOREF).U16(u16(m_time));
    // Five results come back and all five must be popped, even the unwanted ones, to reach the
    // points and leave the stack level. m_scratch is only a place to drop them; nothing loads it.
    Store(m_scratch);
    Store(m_scratch);
    Store(m_points);
    Store(m_scratch);
    Load(m_points);
    PushInt(SampleArenaScript::PointsLimit);
    // Reaching the limit is enough: with a limit of 8, 7 points play on and 8 end the match.
    m_s.Op(GEI);
    JumpIfTrue(over);
    TimeIsUp(over);
  }

  // The match timer ran out.
  void EndIfTimeIsUp(Label over) {
    CallShared(Controller, "GetTimeSettings", GetTimeSettingsMethod, CallWord(3, 0, true));
    // Hill time, match time, timed: the last on top.
    Store(m_scratch);
    m_s.Op(STOREF).U16(u16(m_time));
    // The hill time is a float, hence STOREF, though it is dropped like the flag above. Only the
    // match time in m_time matters here.
    m_s.Op(STOREF).U16(u16(m_scratch));
    TimeIsUp(over);
  }

  // Expects the caller to have just stored the clock to test in m_time, which the team timers and
  // the match timer share. Exactly 0 counts as run out; otherwise the script falls through to the
  // next check.
  void TimeIsUp(Label over) {
    m_s.Op(LOADF).U16(u16(m_time));
    m_s.Op(PUSHF).F32(0.0f);
    m_s.Op(LEF);
    JumpIfTrue(over);
  }

  int m_players;
  u32 m_geom = 0;
  // Only the first m_players entries are filled; the rest stay 0 and are not used.
  u32 m_heroes[MaxPlayers] = {};
  u32 m_bunkers[SampleArenaNames::Bunkers] = {};
  u32 m_scratch = 0;
  u32 m_points = 0;
  u32 m_time = 0;
};

// A hero's script: the respawn message brings him back to life at his team's spawn point.
class ArenaHeroScript : public SampleScriptBuilder {
 public:
  ArenaHeroScript() : SampleScriptBuilder("SampleArenaHero") {
    m_hero = OwnInterface("LWHero_If");
    Label main = m_s.NewLabel(), respawn = m_s.NewLabel();
    m_s.DeclareEvent(RespawnEvent, {});
    EnterMain(main, {{RespawnEvent, respawn}});
    m_s.Bind(main);
    Idle();
    m_s.Bind(respawn);
    // The hero is revived first and moved second, both within the same message.
    CallOn(m_hero, "Resurrect", ResurrectMethod, CallWord(0, 0));
    CallOn(m_hero, "BeamToSpawnpoint", BeamToSpawnpointMethod, CallWord(0, 0));
    // One script serves every hero, so his number is known only at run time while the log texts
    // are fixed when assembling. Hence a chain of comparisons with one text per number, asking for
    // the number again each time because the comparison uses it up.
    for (int player = 1; player <= MaxPlayers; ++player) {
      Label other = m_s.NewLabel();
      CallOn(m_hero, "GetPlayerNumber", GetPlayerNumberMethod, CallWord(1, 0));
      PushInt(player);
      m_s.Op(EQI);
      JumpIfFalse(other);
      Print(SampleArenaScript::Line(SampleArenaScript::BackText, player).c_str());
      m_s.Bind(other);
    }
    m_s.Op(YIELD);
  }

 private:
  u32 m_hero = 0;
};

}  // namespace

// Needs no references, because the script reaches its hero through its own object's interface.
std::vector<u8> SampleArenaScript::HeroBlock() { return SampleScriptBlock(HeroFileName, {}); }

std::string SampleArenaScript::HeroFile() { return ArenaHeroScript().File(); }

// Heroes beyond MaxPlayers are ignored. The list should hold as many as File() was given, since
// that script imports a name for each; bunkers must point to two entries, west first.
std::vector<u8> SampleArenaScript::Block(const std::vector<u32>& heroes, const u32 bunkers[2]) {
  std::vector<std::pair<const char*, u32>> refs;
  for (size_t n = 0; n < heroes.size() && n < size_t(MaxPlayers); ++n)
    refs.emplace_back(SampleArenaNames::HeroNames[n], heroes[n]);
  for (int n = 0; n < SampleArenaNames::Bunkers; ++n)
    refs.emplace_back(SampleArenaNames::BunkerNames[n], bunkers[n]);
  return SampleScriptBlock(FileName, refs);
}

std::string SampleArenaScript::File(int players) { return ArenaScript(players).File(); }

bool SampleArenaScript::Write(const std::string& projectFolder, int players) {
  // Stops at the first failure: if the match script cannot be written, the hero's is not
  // attempted.
  return WriteSampleScript(projectFolder, FileName, File(players)) &&
         WriteSampleScript(projectFolder, HeroFileName, HeroFile());
}
