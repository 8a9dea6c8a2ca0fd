// The level controller's progress of the running level: target book-keeping, zone completion,
// the next scene and the sewer entrances through which the hero leaves a zone and comes back.
#include <cstdio>
#include <cstring>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwcheats.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

// Guards the objective counters: valid numbers run from 0 to CounterCount - 1. NextCounter and
// GetTargetCounter both ask here before they touch the player's statistics.
bool ValidCounter(int n) { return n >= 0 && n < ZLWLevelController::CounterCount; }

// A cheat switched on for a finished level goes off when the player moves on.
void TakeBackCompletedCheat(const char* flagName, float* cheat) {
  // The profile flag records that the cheat came from a finished level. With the flag at 0 the
  // cheat value is left alone, so a cheat switched on in another way survives the move to the next
  // level.
  if (CProfileStore::GetLong(flagName) == 0) return;
  *cheat = 0.0f;
  // Clearing the flag makes a second call do nothing.
  CProfileStore::PutLong(flagName, 0);
}

}  // namespace

// Targets ------------------------------------------------------------------------------------------

s32 ZLWLevelController::NextCounter(int n) {
  // Hands out consecutive numbers: the first call on a counter at 0 returns 0, the next 1, then 2.
  // The stored value is therefore also the count of numbers given out so far, which
  // OnZoneCompleted uses for counter 1. A counter out of range yields 0 and stores nothing.
  if (!ValidCounter(n)) return 0;
  CPlayerStats* stats = m_profile.GetStats();
  const s32 value = stats->GetObjectiveCount(n);
  stats->SetObjectiveCount(n, value + 1);
  return value;
}

s32 ZLWLevelController::GetTargetCounter(int n) const {
  return ValidCounter(n) ? m_profile.GetStats()->GetObjectiveCount(n) : 0;
}

// Kind 1 is the prisoners. Other kinds, and a flag being cleared, stop after the bit is stored.
void ZLWLevelController::SetTargetFlag(int kind, int bit, u8 on) {
  CPlayerStats* stats = m_profile.GetStats();
  const int slot = GetSubLevelIndex();
  stats->SetObjectiveBit(bit, kind, on != 0, slot);
  // The level bit is cleared below because OnZoneCompleted adds the objective bits and the level
  // bits together; a prisoner left in both would be counted twice. The range test there keeps the
  // shift within 32 bits.
  if (kind != 1 || !on) return;
  // A prisoner freed here is credited with the level's bits, not carried to the next level.
  if (bit >= 0 && bit < 32) stats->SetLevelBits(stats->GetLevelBits() & ~(1u << bit));
  // Setting the last missing prisoner bit of this sub-level sets the mission variable, for example
  // "C02A_PrisonersFreed" on level C02A.
  if (!stats->AllObjectiveBitsSet(1, slot)) return;
  // The suffix takes 15 characters and the terminator one, which leaves 16 for the level name;
  // snprintf cuts anything longer.
  char name[32];
  std::snprintf(name, sizeof name, "%s_PrisonersFreed", m_levelName);
  SetMissionVar(name, 1);
}

bool ZLWLevelController::GetTargetFlag(int kind, int bit) const {
  return m_profile.GetStats()->GetObjectiveBit(bit, kind, GetSubLevelIndex());
}

int ZLWLevelController::CountTargetFlags(int kind) const {
  return m_profile.GetStats()->CountObjectiveBits(kind, GetSubLevelIndex());
}

// True once the whole set of bits of this kind is set for the current sub-level, unlike
// GetTargetFlag, which asks about a single bit.
bool ZLWLevelController::GetTargetValue(int kind) const {
  return m_profile.GetStats()->AllObjectiveBitsSet(kind, GetSubLevelIndex());
}

// Zone completion ----------------------------------------------------------------------------------

void ZLWLevelController::OnZoneCompleted() {
  // Takes one of two paths. The tutorial C00A, and a zone already complete, pay out charisma
  // experience at once; other zones just record whether their prisoners are all accounted for.
  // C01A takes the second path whatever its mission state says.
  CPlayerStats* stats = m_profile.GetStats();
  CSaveMissions* missions = m_profile.GetMissions();
  const int slot = GetSubLevelIndex();
  const bool tutorial = std::strcmp(m_levelName, "C00A") == 0;
  if (tutorial || (std::strcmp(m_levelName, "C01A") != 0 && missions->IsZoneComplete(m_levelName))) {
    const bool allPrisoners = stats->AllObjectiveBitsSet(1, slot);
    CZoneMissionList list{};
    missions->GetZoneMissionList(&list, m_levelName);
    // Counts the targets of the zone whose value is still 0; each of them earns one award below.
    // With three targets and one already done, two awards are given.
    int openTargets = 0;
    for (int i = 0; i < list.count; i++)
      openTargets += list.kinds[i] == MISSIONKIND_TARGET && list.values[i] == 0;
    ZLWGameData* data = ZLWGameData::Get();
    ZGameOSD* hud = data ? data->GetGameOSD(0) : nullptr;
    // The awards go through the HUD, so without one nothing is credited here.
    if (!hud) return;
    const ZVec3 nowhere{};
    for (int i = 0; i < openTargets; i++) hud->CharismaAddExperience(3, nowhere, 0, -1);
    if (allPrisoners) hud->CharismaAddExperience(1, nowhere, 0, -1);
    return;
  }
  // Prisoners freed here and those carried as level bits must add up to the number handed out: 5
  // handed out with 3 objective bits and 2 level bits counts as all freed. A level with no
  // prisoners does not count.
  const s32 prisoners = stats->GetObjectiveCount(1);
  stats->SetAllPrisonersFreed(prisoners != 0 &&
                              prisoners == stats->CountObjectiveBits(1, slot) + stats->CountLevelBits());
}

// Two levels have fixed answers: C01A is never reported complete and C00A always is. The rest
// follow the saved missions.
bool ZLWLevelController::IsLevelCompleted() const {
  if (std::strcmp(m_levelName, "C01A") == 0) return false;
  if (std::strcmp(m_levelName, "C00A") == 0) return true;
  return m_profile.GetMissions()->IsZoneComplete(m_levelName);
}

void ZLWLevelController::SetStartZone(const char* levelName) {
  // The third character selects the charisma start values, so "C05A" passes '5'. A null name or
  // one under three characters passes 0. The player's present charisma is overwritten in either
  // case.
  const char digit = levelName && std::strlen(levelName) >= 3 ? levelName[2] : 0;
  s32 experience = 0, level = 0;
  CharismaStartValues(digit, &experience, &level);
  CPlayerStats* stats = m_profile.GetStats();
  stats->SetCharismaExperience(experience);
  stats->SetCharismaLevel(level);
}

// The next scene -----------------------------------------------------------------------------------

void ZLWLevelController::SetNextLevel(const char* name) {
  if (!name) name = "";
  // A name that does not fit is refused whole, and the previously set next level stays in force.
  // Cutting it would make BuildScenePath name a different scene.
  if (std::strlen(name) >= sizeof m_nextLevelName) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: ZLWLevelController::SetNextLevel: the level name '%.40s' is longer "
        "than %d characters",
        name, int(sizeof m_nextLevelName) - 1);
    return;
  }
  std::snprintf(m_nextLevelName, sizeof m_nextLevelName, "%s", name);
}

// The first letter picks the folder, after the exact name "MENU". KH01 gives
// Multiplayer\Koth_01\Loader, C08R gives Singleplayer\C08RB\Loader and C05A gives
// Singleplayer\C05A\Loader. The buffer passed in must hold MaxScenePath + 1 characters.
void ZLWLevelController::BuildScenePath(const char* nextLevel, char* out) {
  char n[NextLevelNameSize] = {};
  if (nextLevel) std::memcpy(n, nextLevel, strnlen(nextLevel, sizeof n - 1));
  const size_t length = std::strlen(n);
  const int size = MaxScenePath + 1;
  if (std::strcmp(n, "MENU") == 0) {
    std::snprintf(out, size, "StartLoader");
  } else if (n[0] == 'K') {
    if (std::strcmp(n, "KH04") == 0)
      std::snprintf(out, size, "MultiPlayer\\Demo_01\\Loader");
    else
      std::snprintf(out, size, "Multiplayer\\Koth_%s\\Loader", length >= 2 ? n + 2 : "");
  } else if (n[0] == 'M' || n[0] == 'R') {
    std::snprintf(out, size, "Cutscenes\\MovieCuts\\LW_%s\\Loader", n);
  } else {
    // A hub's scene is its "B" version.
    std::snprintf(out, size, "Singleplayer\\%s%s\\Loader", n, length >= 4 && n[3] == 'R' ? "B" : "");
  }
  // Slashes that came in with the level name are turned, so the path uses one separator
  // throughout.
  for (char* c = out; *c; c++)
    if (*c == '/') *c = '\\';
}

// SetNextLevel must have run before, since the path is built from the name it stored. The cheats
// and the inventory are dealt with first, so they change even when there is no engine database to
// take the request.
void ZLWLevelController::StartNextLevel() {
  TakeBackCompletedCheat("CompletedInvisible", &ZLWCheats::Invisible());
  TakeBackCompletedCheat("CompletedGodMode", &ZLWCheats::GodMode());
  // Leaving the last hub for good: the carried weapons stay behind.
  if (std::strcmp(m_levelName, "C08R") == 0 && !m_identity.remappedC09R) {
    m_profile.GetInventory()->Clear();
    m_profile.SetResumeZone();
  }
  char path[MaxScenePath + 1];
  BuildScenePath(m_nextLevelName, path);
  if (SysInterface) SysInterface->SetLoadBarRect(0.0f, 0.0f, 0.0f, 0.0f);
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return;
  // The running scene's request is taken off before the new one goes on, so the new scene replaces
  // it instead of being stacked above it.
  database->PopSceneRequest();
  database->PushSceneRequest(path);
  database->SetPaused(false);
}

void ZLWLevelController::QuitLevel() {
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return;
  // From the end screen there is nothing further to show, so the requests are emptied; from any
  // other level the end screen takes the place of the current request.
  if (IsDemoEndScreen()) {
    database->ClearSceneRequests();
    return;
  }
  if (SysInterface) SysInterface->SetLoadBarRect(0.0f, 0.0f, 0.0f, 0.0f);
  database->PopSceneRequest();
  database->PushSceneRequest("DemoEndScreen");
}

// Sewer entrances ----------------------------------------------------------------------------------

s32 ZLWLevelController::SewerNumberOf(const char* name) {
  // Reads the last two characters as a decimal number: a name ending in "07" gives 0 * 10 + 7 = 7.
  // The cast to unsigned char keeps character codes above 127 from turning negative.
  const size_t length = name ? std::strlen(name) : 0;
  if (length < 2) return ZSewerControl::StateNoEntrance;
  const auto code = [](char c) { return s32(static_cast<unsigned char>(c)) - '0'; };
  return code(name[length - 2]) * 10 + code(name[length - 1]);
}

void ZLWLevelController::SaveHeroPosMat(u32 entranceRef) {
  ZGEOM* entrance = ZGEOM::GeomOf(entranceRef);
  const s32 number = entrance ? SewerNumberOf(entrance->GetShownName()) : ZSewerControl::StateNoEntrance;
  ZGEOM* hero = VanguardGround();
  // What is stored is the placement of the hero's parent, the same geom GetSewerController moves
  // on the way back. Without a hero or a parent the stored entrance stays unchanged.
  ZGEOM* placement = hero ? hero->GetParent() : nullptr;
  if (!placement) return;
  m_profile.GetSewers()->SetEntrance(m_levelName, number, placement->GetNode()->GetPos(),
                                     placement->GetNode()->GetMat());
}

// Finds the entrance once and then answers from m_currentSewerEntrance while that geom exists. The
// first call may also move the hero and open a sewer, so it is more than a getter.
ZGEOM* ZLWLevelController::GetSewerController() {
  if (IsMultiplayer()) return nullptr;
  if (ZGEOM* known = ZGEOM::GeomOf(m_currentSewerEntrance)) return known;
  ZVec3 storedPosition;
  ZMat3 storedOrientation;
  m_profile.GetSewers()->GetEntrance(m_levelName, &m_sewerEntranceState, &storedPosition, &storedOrientation);
  ZGEOM* hero = VanguardGround();
  ZGEOM* placement = hero ? hero->GetParent() : nullptr;
  // With no stored entrance the sewer nearest the hero opens. A number from 0 up puts the hero
  // back where SaveHeroPosMat recorded him and opens the sewer of that number. Any other state
  // opens nothing.
  if (m_sewerEntranceState == ZSewerControl::StateNone) {
    if (placement) OpenNearestSewer(placement->GetNode()->GetPos());
  } else if (m_sewerEntranceState >= 0) {
    if (placement) placement->SetMatPos(storedOrientation, storedPosition);
    OpenNumberedSewer(m_sewerEntranceState);
  }
  return ZGEOM::GeomOf(m_currentSewerEntrance);
}

void ZLWLevelController::OpenNearestSewer(const ZVec3& heroPosition) {
  ZLWGameData* data = ZLWGameData::Get();
  if (!data) return;
  ZLWOpenSewer* nearest = nullptr;
  float nearestDistance = 0.0f;
  for (int i = 0; i < data->openSewers.count; i++) {
    ZGEOM* entrance = ZGEOM::GeomOf(data->openSewers.entries[i].value);
    if (!entrance) continue;
    const float distance = (WorldPositionOf(entrance) - heroPosition).Length();
    // An entrance at an equal distance does not replace the one found earlier, so ties go to the
    // lower index.
    if (nearest && distance >= nearestDistance) continue;
    nearest = &data->openSewers.entries[i];
    nearestDistance = distance;
  }
  // With no living entrance the current one stays as it was, and the next GetSewerController call
  // searches again.
  if (!nearest) return;
  OpenSewer(nearest);
  m_currentSewerEntrance = nearest->value;
}

// Every record passed becomes the current entrance, so with no match the last one stays current.
void ZLWLevelController::OpenNumberedSewer(s32 number) {
  ZLWGameData* data = ZLWGameData::Get();
  if (!data) return;
  for (int i = 0; i < data->openSewers.count; i++) {
    ZLWOpenSewer* record = &data->openSewers.entries[i];
    ZGEOM* entrance = ZGEOM::GeomOf(record->value);
    // A record whose geom is gone sets the current entrance to 0. If that is the last record and
    // none matched, GetSewerController returns null.
    m_currentSewerEntrance = entrance ? record->value : 0;
    if (entrance && SewerNumberOf(entrance->GetShownName()) == number) {
      OpenSewer(record);
      return;
    }
  }
}

void ZLWLevelController::OpenSewer(ZLWOpenSewer* record) {
  if (ZGEOM* entrance = ZGEOM::GeomOf(record->value))
    entrance->ReceiveMessage(Message("FrameCurrent"), uword(OpenSewerFrame), GetAttachedGeom());
  // The record is marked open even when its geom no longer exists.
  record->open = 1;
}
