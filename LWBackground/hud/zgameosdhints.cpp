// The HUD's hints (shown once per profile) and its two clocks, the bomb timer and the match timer.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "LWBackground/cplayerprofile.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zmatchclock.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"

namespace {

// The hint texts as (key, number of the next pair) pairs, walked from pair 0: the walk gives each
// key its hint number.
struct HintPair {
  const char* key;
  s32 next;
};
// The table order is not the numbering. Pair 6 (Shoot) links to pair 9, so hint 7 is Crouch, hint
// 8 is PickupFirstAid (pair 21) and Demo_LWAttack, though pair 7, is hint 21. Reordering rows
// means rewriting the links.
constexpr HintPair HintPairs[ZGameOSD::HintCount] = {
    {"Recruit", 1},
    {"FindC4", 2},
    {"Jump", 3},
    {"Punch", 4},
    {"Climb", 5},
    {"Aim", 6},
    {"Shoot", 9},
    {"Demo_LWAttack", 22},
    {"SelectFirstAid", 11},
    {"Crouch", 21},
    {"FindFirstAid", 8},
    {"UseFirstAid", 12},
    {"GiveFirstAid", 13},
    {"PickupMolotov", 14},
    {"SelectMolotov", 15},
    {"ThrowMolotov", 16},
    {"OpenSewer", 17},
    {"MoveMent", 18},
    {"ControlOneLarkspurWarden", 19},
    {"ControlSeveralLarkspurWardens", 20},
    {"PickupWeapon", 7},
    {"PickupFirstAid", 10},
    {"Demo_LWStay", 23},
    {"Demo_PlaceC4", 24},
    {"Demo_RecruitLW", 25},
    {"Demo_PrecisionAim", 26},
    {"Demo_ChangeWeapon", 27},
    {"C02A_HasNoC4", 28},
    {"C02A_PlaceC4", 29},
    {"TalkToNeutral", 30},
    {"ControlLW_FallBack", 31},
    {"ControlLW_AimAttack", 32},
    {"Charisma", 33},
    {"Map", 34},
    {"Sewer", 35},
    {"PickupC4", 36},
    {"Flag", 37},
    {"EnterLevel", 38},
    {"C02A_HasNoMarisol", 39},
    {"GateHint8E", -1},
};

// Hint number -> key, from the walk; a pair the walk meets twice or a next number outside the
// table ends it.
std::array<const char*, ZGameOSD::HintCount> BuildHintTable() {
  std::array<const char*, ZGameOSD::HintCount> table{};
  s32 pair = 0;
  // The bound on number stops the walk after HintCount steps even if the links form a loop. Slots
  // it does not reach stay null.
  for (int number = 0; number < ZGameOSD::HintCount && pair >= 0 && pair < ZGameOSD::HintCount; ++number) {
    table[size_t(number)] = HintPairs[pair].key;
    pair = HintPairs[pair].next;
  }
  return table;
}

// This range is wider than the text table: numbers from HintCount to 127 are accepted and flagged,
// but have no key.
constexpr s32 HintNumbers = 128;  // 16 profile words of 8 flags

}  // namespace

const char* ZGameOSD::HintKey(s32 number) {
  // The table is built on the first call and kept, so the returned keys stay valid for the whole
  // run.
  static const std::array<const char*, HintCount> table = BuildHintTable();
  return number >= 0 && number < HintCount ? table[size_t(number)] : nullptr;
}

// The message carries the address of the local pointer and the level controller's answer is
// written through it. Without an answer the result stays null.
CPlayerProfile* ZGameOSD::AskForProfile() {
  ZEngineDataBase* database = EngineDataBase();
  ZGEOM* controller = ZLWGameData::FindNamed("LevelController");
  if (!database || !controller) return nullptr;
  CPlayerProfile* profile = nullptr;
  ZMsgRecord<CPlayerProfile*> slot(&profile);
  controller->ReceiveMessage(database->RegisterMessageName("Msg_GetPtrToPlayerProfile", 0, ZSRC), slot.Data(),
                             GetOwnerGeom());
  return profile;
}

void ZGameOSD::ShowHint(s32 number, u8 once) {
  // This also keeps the word number within 0 to 15, so the variable name fits its buffer and the
  // shift below is never negative.
  if (number < 0 || number >= HintNumbers) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZGameOSD::ShowHint: no hint %d\n", number);
    return;
  }
  CPlayerProfile* profile = AskForProfile();
  ZOnScreenDisplay* display = GetDisplay();
  // Leaving before the flag is set keeps a hint unspent when there is no display to show it.
  if (!display) return;
  if (profile) {
    char name[16];
    // Hint 21 is kept in "HintMsg2" as bit 5, value 32.
    std::snprintf(name, sizeof name, "HintMsg%d", number / 8);
    const s32 bit = 1 << (number % 8);
    const s32 shown = profile->GetMissionVar(name);
    if (once && (shown & bit)) return;
    // The flag is set for repeatable hints too, so a later call with once stays quiet for the same
    // number. Without a profile nothing is remembered and the hint shows again.
    profile->SetMissionVar(name, shown | bit);
  }
  const char* key = HintKey(number);
  ZEngineDataBase* database = EngineDataBase();
  const char* text = key && database ? database->GetLocaleText("Hints/PC", key) : nullptr;
  if (text) display->ShowHintBox(text, once);
}

void ZGameOSD::HideHint() {
  if (ZOnScreenDisplay* display = GetDisplay()) display->CloseHintBox();
}

// Clocks ------------------------------------------------------------------------------------------

std::string ZGameOSD::BombTimerText(float seconds) {
  // The negated test also turns a NaN into empty text.
  if (!(seconds >= BombTimerMinimum)) return {};
  char text[16];
  // The cap keeps the conversion to int in range. Fractions are cut, so 12.9 reads "12".
  std::snprintf(text, sizeof text, "%d", int(std::fmin(seconds, 1.0e9f)));
  return text;
}

std::string ZGameOSD::MatchTimeText(float seconds) {
  const long whole = seconds > 0.0f ? long(std::fmin(seconds, 1.0e9f)) : 0;
  char text[16];
  // Minutes wrap at the hour: 3725 seconds are 62 minutes and 5 seconds, shown as "02:05".
  std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60 % 60, whole % 60);
  return text;
}

void ZGameOSD::UpdateClocks(ZOnScreenDisplay* display) {
  display->SetHealthBar(m_health);
  const std::string bomb = BombTimerText(m_bombTimer);
  // An empty text is passed on as null, which tells the display there is no countdown to show.
  display->ShowBombTimer(bomb.empty() ? nullptr : bomb.c_str());

  if (!m_multiplayer) return;
  ZMatchClock* clock = GetGameController();
  auto* hero = dynamic_cast<ZLWHERO*>(GetHero());
  ZMatchClock::TeamState team;
  if (!clock || !hero || !clock->GetHeroTeamState(hero, &team)) return;
  // Game type 0 has a line only while one of its two timers is on; other types get one regardless.
  if (clock->GetGameType() == 0 && !clock->TeamTimersOn() && !clock->MatchTimerOn()) return;
  float time = clock->GetMatchTime();
  // A match time of exactly zero falls back to the team's time.
  bool teamClock = time == 0.0f;
  // The team holding the map shows its own countdown when it ends before the match does; it only
  // runs while the team timers do.
  if (clock->TeamTimersOn() && team.controlsMap && time > team.timeLeft) teamClock = true;
  // With 300 seconds of match left and 45 for a team that holds the map, the line shows 00:45
  // under the team label.
  if (teamClock) time = team.timeLeft;
  ZEngineDataBase* database = EngineDataBase();
  const auto label = [database](const char* key) {
    return database ? database->GetLocaleText(MatchLabelSection, key) : nullptr;
  };
  const std::string line =
      MatchLineText(label(teamClock ? TeamClockKey : MatchClockKey), time, label(TeamPointsKey), team.points);
  display->ShowMultiplayerTimer(line.c_str());
}

// With labels "A" and "B", 65 seconds and 3 points give "A 01:05  B 3". A missing clock label
// leaves the bare time; a missing points label drops the points as well.
std::string ZGameOSD::MatchLineText(const char* clockLabel, float seconds, const char* pointsLabel,
                                    s32 points) {
  std::string line = clockLabel ? std::string(clockLabel) + " " : std::string();
  line += MatchTimeText(seconds);
  if (pointsLabel) line += "  " + std::string(pointsLabel) + " " + std::to_string(points);
  return line;
}
