/*
 * Keeps the state of the running level behind the global GameData pointer: hit-point multipliers,
 * squads, heroes, registered routines and marked characters. A factory installed during static
 * initialisation creates, destroys, saves and loads that one object, and Get hands it out as this
 * class. The multipliers are read from the numeric options once, at construction. Save and Load go
 * through the same five sections in the same order, with scene objects stored as GeomRefs. On
 * loading, a reference that no longer fits is dropped, while a count out of range fails the load.
 */
#include "LWBackground/zlwgamedata.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "LWBackground/cplayerstats.h"
#include "LWBackground/cprofilestore.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedatafactory.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zstring.h"

namespace {

// The options store's flag of a quick save made on the running level.
constexpr const char* LevelSavedKey = "SaveGameOnThisLevel";

const ZGameDataFactory Factory = {&ZLWGameData::Create, &ZLWGameData::Destroy, &ZLWGameData::SaveGame,
                                  &ZLWGameData::LoadGame};

// The game's part of the program installs its factory before the program's entry runs.
struct InstallFactory {
  InstallFactory() { GameDataFactory = &Factory; }
} g_install;

// The character kinds in the order of the table's columns.
constexpr const char* KindNames[ZLWGameData::Kinds] = {"EnemyPolice",     "EnemySoldier", "EnemySergent",
                                                       "EnemySpecialist", "EnemyVeteran", "EnemySniper",
                                                       "EnemySpetsnaz",   "Friendly",     "Hero"};
// The position is the difficulty number, so 2 is Medium. The word also ends the option's name, as
// in HM_HeroMedium.
constexpr const char* DifficultyWords[ZLWGameData::Difficulties] = {"VeryEasy", "Easy", "Medium", "Hard"};
// One row for each difficulty, with columns in the order of KindNames. Row 3, column 4 is
// EnemyVeteran on Hard: 16.0, or 1600 hit points.
constexpr float DefaultHitpoints[ZLWGameData::Difficulties][ZLWGameData::Kinds] = {
    {0.8f, 0.9f, 1.5f, 1.2f, 5.0f, 0.5f, 3.0f, 30.0f, 15.0f},
    {1.0f, 1.3f, 3.0f, 2.5f, 12.0f, 0.8f, 4.0f, 10.0f, 5.0f},
    {1.2f, 1.4f, 3.3f, 2.9f, 15.0f, 1.0f, 5.0f, 7.5f, 3.0f},
    {2.0f, 2.0f, 4.0f, 2.0f, 16.0f, 1.0f, 7.0f, 5.0f, 2.0f}};
// What every option name starts with.
constexpr const char* OptionPrefix = "HM_";
// A character's hit points are its multiplier times 100.
constexpr ZSettingRange MultiplierRange{0.0, 1000.0};

// The hit-point multipliers' options, by difficulty, then by kind.
std::vector<ZOptionNumber> HitpointOptions() {
  std::vector<ZOptionNumber> options;
  // Difficulty is the outer loop and kind the inner one; ReadMultipliers computes its index from
  // this order, so the two must change together.
  for (const char* difficulty : DifficultyWords) {
    for (const char* kind : KindNames)
      options.emplace_back((std::string(OptionPrefix) + kind + difficulty).c_str(), MultiplierRange);
  }
  return options;
}

// Made before the program's entry, so that the list of numeric options holds them.
const std::vector<ZOptionNumber> g_hitpointOptions = HitpointOptions();
const ZOptionNumber g_friendlyMPOption((std::string(OptionPrefix) + "FriendlyMP").c_str(), MultiplierRange);
const ZOptionNumber g_heroMPOption((std::string(OptionPrefix) + "HeroMP").c_str(), MultiplierRange);

// The option's value, or the default when the option is not given or refused.
float MultiplierOption(const ZOptionNumber& option, float defaultValue) {
  float value = defaultValue;
  option.Read(&value);
  return value;
}

// The GeomRef of a geom that still exists; 0 for null or a geom the scene no longer holds.
u32 LiveRef(u32 ref) { return ZGEOM::RefAlive(ref) ? ref : 0; }

// The GeomRef of the geom a routine is attached to.
u32 OwnerRef(const ZEventBase* routine) { return routine ? ZGEOM::RefOf(routine->GetOwner()) : 0; }

// Reads a list's count; a negative one, or one above the capacity, logs the error and fails.
bool ReadCount(ZLoadGame* reader, int capacity, const char* listName, s32* count) {
  reader->Read(count);
  // A count equal to the capacity is still valid. The list loaders clear their list only after
  // this check, so a refused count leaves the old entries in place.
  if (*count >= 0 && *count <= capacity) return true;
  ZLOG("ERROR: The saved game data holds %d %s, the list takes %d", *count, listName, capacity);
  return false;
}

// The geom a saved reference names; null for 0, and for a reference that names no geom any more,
// which is reported as dropped.
ZGEOM* SavedGeom(u32 ref, const char* what) {
  // 0 is what the save writes for an object already gone, so it is passed over without a warning.
  if (!ref) return nullptr;
  ZGEOM* geom = ZGEOM::GeomOf(ref);
  if (!geom) ZLOG("WARNING: The saved %s %u names no object of the scene: dropped", what, ref);
  return geom;
}

// The routine of the class a saved reference's geom carries; null (reported) when it has none.
ZEventBase* SavedRoutine(u32 ref, const char* routineName, const char* what) {
  ZGEOM* geom = SavedGeom(ref, what);
  if (!geom) return nullptr;
  ZEventBase* routine = geom->FindEvent(routineName);
  if (!routine)
    ZLOG("WARNING: The saved %s '%s' has no %s routine: dropped", what, geom->GetShownName(), routineName);
  return routine;
}

// A saved character reference: kept while it names a linked object, else dropped (reported).
u32 SavedCharacter(u32 ref, const char* what) {
  ZGEOM* geom = SavedGeom(ref, what);
  if (!geom) return 0;
  // The reference is returned instead of the pointer, because the squads and the specialist
  // targets store GeomRefs.
  if (dynamic_cast<ZLNKOBJ*>(geom)) return ref;
  ZLOG("WARNING: The saved %s '%s' is no character: dropped", what, geom->GetShownName());
  return 0;
}

}  // namespace

ZLWGameData::ZLWGameData() { ReadMultipliers(); }

ZLWGameData::~ZLWGameData() = default;

void ZLWGameData::ReadMultipliers() {
  for (int difficulty = 0; difficulty < Difficulties; difficulty++) {
    for (int kind = 0; kind < Kinds; kind++) {
      // With nine kinds, EnemySergent on Medium is 2 * 9 + 2 = 20, the option
      // HM_EnemySergentMedium, whose default is 3.3.
      const ZOptionNumber& option = g_hitpointOptions[size_t(difficulty * Kinds + kind)];
      hitpoints[difficulty][kind] = MultiplierOption(option, DefaultHitpoints[difficulty][kind]);
    }
  }
  friendlyMP = MultiplierOption(g_friendlyMPOption, 3.0f);
  heroMP = MultiplierOption(g_heroMPOption, 6.0f);
}

// The factory ---------------------------------------------------------------------------------------

void ZLWGameData::Create() {
  // The old object has to go first: its destructor clears GameData and would wipe out a pointer
  // stored before it ran. A failed allocation then leaves GameData null, which SaveGame and
  // LoadGame test for.
  Destroy();
  // Through the memory system once it exists (global new routes there), else the plain heap.
  GameData = new (std::nothrow) ZLWGameData();
}

void ZLWGameData::Destroy() {
  // The base's destructor clears GameData.
  delete Get();
}

// The cast is unchecked and relies on Create storing a ZLWGameData in GameData.
ZLWGameData* ZLWGameData::Get() { return static_cast<ZLWGameData*>(GameData); }

void ZLWGameData::SaveGame(ZSaveGame* writer) {
  ZLWGameData* data = Get();
  if (!data) return;
  // Selected before the first write, so that the sections land in the buffer LoadGame selects.
  writer->SelectBuffer(SAVEBUFFER_GAMEDATA);
  data->Save(writer);
  // A game saved while the level runs (the quick-save key as well as the menus' quick save) is the
  // save the menus' quick-load links go back to; the load checks that its parts are there.
  CProfileStore::PutLong(LevelSavedKey, 1);
}

bool ZLWGameData::LoadGame(ZLoadGame* reader) {
  ZLWGameData* data = Get();
  // Without a game data object there is nothing to restore, and that counts as success; a missing
  // buffer below does not.
  if (!data) return true;
  if (!reader->HasBuffer(SAVEBUFFER_GAMEDATA)) {
    ZLOG("ERROR: The saved game lacks the game data");
    return false;
  }
  reader->SelectBuffer(SAVEBUFFER_GAMEDATA);
  // Load reports bad counts only, so the reader's own failure state is asked as well.
  return data->Load(reader) && !reader->HasFailed();
}

// Tuning ----------------------------------------------------------------------------------------------

float ZLWGameData::GetHitpointMultiplier(const char* kind, s32 difficulty) const {
  // A negative difficulty stands for the one in the player's profile, or DefaultDifficulty when no
  // profile statistics are registered.
  if (difficulty < 0) difficulty = ProfileDifficulty();
  // Checked before the table is indexed. It also comes before the two MP names, so they too give
  // 1.0 for a difficulty that is too high, although their values do not depend on it.
  if (difficulty >= Difficulties) return 1.0f;
  // A null kind becomes an empty name, which matches no column and ends in the error below.
  const char* name = kind ? kind : "";
  for (int column = 0; column < Kinds; column++)
    if (strcmp(name, KindNames[column]) == 0) return hitpoints[difficulty][column];
  if (strcmp(name, "FriendlyMP") == 0) return friendlyMP;
  if (strcmp(name, "HeroMP") == 0) return heroMP;
  ZLOG("ERROR: No hitpointmultiplier for '%s'", name);
  // Should the hook return, the caller goes on with the neutral multiplier 1.0.
  CallFatalErrorHook();
  return 1.0f;
}

s32 ZLWGameData::ProfileDifficulty() const {
  return profileStats ? profileStats->GetDifficulty() : DefaultDifficulty;
}

// Named objects ---------------------------------------------------------------------------------------

ZGEOM* ZLWGameData::FindNamed(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return nullptr;
  s32 ref = 0;
  // A published value counts only while its reference resolves; a stale one falls through to the
  // search by name.
  if (database->GetSceneCom()->GetLongValue(name, &ref) && ZGEOM::GeomOf(u32(ref)))
    return ZGEOM::GeomOf(u32(ref));
  ZGROUP* root = database->GetRootGroup();
  if (!root) return nullptr;
  // The node is advanced inside the condition, before the body runs, so the root itself is not
  // compared. The walk ends when no node is left, and the first geom with the name wins.
  for (ZBaseGeom* node = root->GetNode(); (root->GetNextChild(&node), node);) {
    ZGEOM* geom = ZGEOM::GeomOf(database->RefFromNode(node));
    if (geom && geom->GetName() && std::strcmp(geom->GetName(), name) == 0) return geom;
  }
  return nullptr;
}

// HUD controllers and heroes --------------------------------------------------------------------------

ZGameOSD* ZLWGameData::GetGameOSD(int player) const {
  return player >= 0 && player < Players ? gameOSD[player] : nullptr;
}

void ZLWGameData::SetGameOSD(int player, ZGameOSD* osd) {
  // An index out of range is ignored here and reads as null in GetGameOSD; the hero functions
  // below keep the same rule.
  if (player >= 0 && player < Players) gameOSD[player] = osd;
}

ZPlayer* ZLWGameData::GetHero(int index) const {
  return index >= 0 && index < Players ? heroes[index] : nullptr;
}

void ZLWGameData::SetHero(int index, ZPlayer* hero) {
  if (index >= 0 && index < Players) heroes[index] = hero;
}

// Squads ----------------------------------------------------------------------------------------------

ZLWSquadRecord* ZLWGameData::GetSquad(int index) {
  // The pointer leads into the list's own array. Loading a game clears and refills that array, so
  // it must not be kept across a load.
  return index >= 0 && index < squads.count ? &squads.entries[index] : nullptr;
}

int ZLWGameData::GetSquadIndex(const ZLWSquadRecord* squad) const {
  for (int i = 0; i < squads.count; i++)
    if (&squads.entries[i] == squad) return i;
  return -1;
}

ZLWSquadRecord* ZLWGameData::FindSquad(ZGEOM* keyGroup) {
  const u32 ref = ZGEOM::RefOf(keyGroup);
  // A loaded squad whose group is gone has key 0, so searching for 0 could return such a squad by
  // mistake.
  if (!ref) return nullptr;
  for (ZLWSquadRecord& squad : squads)
    if (squad.keyGroup == ref) return &squad;
  return nullptr;
}

// Does not look for a squad with the same group; were there two, FindSquad would return the
// earlier one.
ZLWSquadRecord* ZLWGameData::AddSquad(ZGEOM* keyGroup) {
  if (squads.IsFull()) {
    ZLOG("WARNING: Maximum (%i) number of squads reached. Please increase iMaxSquads in zlwgamedata.h",
         iMaxSquads);
    return nullptr;
  }
  ZLWSquadRecord squad;
  squad.keyGroup = ZGEOM::RefOf(keyGroup);
  squads.Append(squad);
  // The address of the entry in the list, since the local record ends with this function.
  return &squads.entries[squads.count - 1];
}

// Marked characters and loose weapons ---------------------------------------------------------------

bool ZLWGameData::AddSpecialistTarget(ZGEOM* character) {
  const u32 ref = ZGEOM::RefOf(character);
  if (!ref) return false;
  // A character already marked counts as success and takes no second entry. AddLooseWeapon
  // differs: it answers false for a duplicate.
  if (specialistTargets.Contains(ref)) return true;
  return specialistTargets.AppendOrWarn(ref, "specialist-target list");
}

bool ZLWGameData::AddLooseWeapon(ZGEOM* weapon) {
  const u32 ref = ZGEOM::RefOf(weapon);
  if (!ref || std::find(looseWeapons.begin(), looseWeapons.end(), ref) != looseWeapons.end()) return false;
  looseWeapons.push_back(ref);
  return true;
}

bool ZLWGameData::RemoveLooseWeapon(ZGEOM* weapon) {
  const auto found = std::find(looseWeapons.begin(), looseWeapons.end(), ZGEOM::RefOf(weapon));
  // A null weapon ends here too, because AddLooseWeapon does not let reference 0 into the list.
  if (found == looseWeapons.end()) return false;
  looseWeapons.erase(found);
  return true;
}

// Characters near a point -----------------------------------------------------------------------------

ZLNKWHANDS* ZLWGameData::NextCharacterInRadius(const ZVec3& point, float radius, int* iterator) const {
  // Squared once so that the loop can compare squared distances; a character exactly on the radius
  // counts as inside.
  const float radiusSq = radius * radius;
  const int total = actors.count + players.count;
  // The iterator holds the index answered last, so a walk starts with -1. Actors come first, then
  // players: with 3 actors and 2 players, index 3 is the first player and 5 is the end. An actor
  // added or removed between calls shifts the players' indices.
  for (int i = *iterator < -1 ? 0 : *iterator + 1; i < total; i++) {
    const ZLNKWHANDS* character = i < actors.count ? static_cast<const ZLNKWHANDS*>(actors.entries[i])
                                                   : players.entries[i - actors.count];
    if (!character || Vec3DistanceSq(WorldPositionOf(character), point) > radiusSq) continue;
    *iterator = i;
    // Leaves the iterator on this character, so the next call goes on behind it. At the end it is
    // set to the total, and further calls keep answering null.
    return const_cast<ZLNKWHANDS*>(character);
  }
  *iterator = total;
  return nullptr;
}

// Registered objects that go --------------------------------------------------------------------------

void ZLWGameData::Forget(const void* object) {
  // Clears the pointers to an object that is going away, by comparing plain addresses. Squads,
  // specialist targets and loose weapons are not touched here: they hold GeomRefs, not pointers. A
  // new pointer slot in this class needs its own line below.
  if (!object) return;
  ZGameData::Forget(object);
  auto names = [object](const void* entry) { return entry == object; };
  auto clear = [object](auto*& slot) {
    if (slot == object) slot = nullptr;
  };
  hitpointObjects.RemoveIf(names);
  fenceGates.RemoveIf(names);
  // The entries are records, so they are matched by their opener and removed whole.
  openSewers.RemoveIf([object](const ZLWOpenSewer& sewer) { return sewer.opener == object; });
  clear(entityTracker);
  clear(levelController);
  clear(playerProfile);
  clear(profileStats);
  clear(coverList);
  clear(multiplayerController);
  clear(machinegunGroup);
  clear(fogController);
  clear(fireController);
  clear(machinegunList);
  // By reference, so that the slot in the array is cleared and not a copy of it.
  for (ZGameOSD*& osd : gameOSD) clear(osd);
  for (ZPlayer*& hero : heroes) clear(hero);
}

// The saved game --------------------------------------------------------------------------------------

void ZLWGameData::Save(ZSaveGame* writer) {
  // The sections carry no tags: Load must read them in exactly this order.
  SaveFenceGates(writer);
  SaveOpenSewers(writer);
  SaveSquads(writer);
  SaveHeroes(writer);
  SaveSpecialistTargets(writer);
}

void ZLWGameData::SaveFenceGates(ZSaveGame* writer) const {
  writer->Write(fenceGates.count);
  // A gate without an owner still gets its entry, so the number of references matches the count
  // written before.
  for (const ZEventBase* gate : fenceGates) writer->Write(OwnerRef(gate));
}

void ZLWGameData::SaveOpenSewers(ZSaveGame* writer) const {
  writer->Write(openSewers.count);
  for (const ZLWOpenSewer& sewer : openSewers)
    writer->Write(OwnerRef(sewer.opener))->Write(sewer.value)->Write(sewer.open);
}

void ZLWGameData::SaveSquads(ZSaveGame* writer) const {
  writer->Write(squads.count);
  for (const ZLWSquadRecord& squad : squads) {
    writer->Write(LiveRef(squad.keyGroup));
    writer->Write(s32(squad.members.count));
    // A member that is gone is written as 0 instead of being left out. With four members and one
    // gone, the count is 4, followed by three references and a 0, and loading gives a squad of
    // three.
    for (u32 member : squad.members) writer->Write(LiveRef(member));
    writer->Write(s32(squad.targets.count));
    for (u32 target : squad.targets) writer->Write(LiveRef(target));
  }
}

void ZLWGameData::SaveHeroes(ZSaveGame* writer) const {
  // No count is written, as the number of slots is fixed; an empty slot must therefore be written
  // too.
  for (ZPlayer* hero : heroes) writer->Write(static_cast<ZGEOM*>(hero));
}

void ZLWGameData::SaveSpecialistTargets(ZSaveGame* writer) const {
  writer->Write(specialistTargets.count);
  for (u32 ref : specialistTargets) writer->Write(LiveRef(ref));
}

bool ZLWGameData::Load(ZLoadGame* reader) {
  // A refused count stops the load at once, because the entries behind it cannot be stepped over
  // and later sections would be read from the wrong place.
  if (!LoadFenceGates(reader)) return false;
  if (!LoadOpenSewers(reader)) return false;
  if (!LoadSquads(reader)) return false;
  // Has no result to check: there is no count to refuse, and a hero that is missing just leaves
  // its slot null.
  LoadHeroes(reader);
  return LoadSpecialistTargets(reader);
}

bool ZLWGameData::LoadFenceGates(ZLoadGame* reader) {
  s32 count = 0;
  if (!ReadCount(reader, MaxFenceGates, "fence gates", &count)) return false;
  fenceGates.Clear();
  for (s32 i = 0; i < count; i++) {
    u32 ref = 0;
    reader->Read(&ref);
    // The reference has been read by now, so dropping a gate does not disturb the entries that
    // follow.
    if (ZEventBase* gate = SavedRoutine(ref, FenceGateRoutine, "fence gate")) fenceGates.Append(gate);
  }
  return true;
}

bool ZLWGameData::LoadOpenSewers(ZLoadGame* reader) {
  s32 count = 0;
  if (!ReadCount(reader, MaxOpenSewers, "open sewers", &count)) return false;
  openSewers.Clear();
  for (s32 i = 0; i < count; i++) {
    u32 ref = 0;
    ZLWOpenSewer sewer;
    // The same three fields in the same order as SaveOpenSewers writes them; they are read even
    // when the opener turns out to be gone.
    reader->ReadRecord(&ref, &sewer.value, &sewer.open);
    sewer.opener = SavedRoutine(ref, OpenSewerRoutine, "sewer opener");
    if (sewer.opener) openSewers.Append(sewer);
  }
  return true;
}

bool ZLWGameData::LoadSquads(ZLoadGame* reader) {
  s32 count = 0;
  if (!ReadCount(reader, iMaxSquads, "squads", &count)) return false;
  squads.Clear();
  for (s32 i = 0; i < count; i++) {
    ZLWSquadRecord squad;
    // A bad count inside one squad fails the load with the squads before it already in the list.
    if (!LoadSquad(reader, &squad)) return false;
    squads.Append(squad);
  }
  return true;
}

bool ZLWGameData::LoadSquad(ZLoadGame* reader, ZLWSquadRecord* squad) {
  u32 keyGroup = 0;
  reader->Read(&keyGroup);
  // The squad is kept with key 0 when its group is gone, so the squads after it keep their
  // indices.
  squad->keyGroup = SavedGeom(keyGroup, "squad group") ? keyGroup : 0u;
  s32 count = 0;
  if (!ReadCount(reader, ZLWSquadRecord::MaxMembers, "squad members", &count)) return false;
  for (s32 i = 0; i < count; i++) {
    u32 ref = 0;
    reader->Read(&ref);
    if (SavedCharacter(ref, "squad member")) squad->members.Append(ref);
  }
  // The count is used again for the targets, whose limit is their own and not that of the members.
  if (!ReadCount(reader, ZLWSquadRecord::MaxTargets, "squad targets", &count)) return false;
  for (s32 i = 0; i < count; i++) {
    u32 ref = 0;
    reader->Read(&ref);
    if (SavedCharacter(ref, "squad target")) squad->targets.Append(ref);
  }
  return true;
}

void ZLWGameData::LoadHeroes(ZLoadGame* reader) {
  for (ZPlayer*& hero : heroes) {
    u32 ref = 0;
    reader->Read(&ref);
    ZGEOM* geom = SavedGeom(ref, "hero");
    // The slot is overwritten in every case, so a saved 0 removes a hero that was set before the
    // load.
    hero = dynamic_cast<ZPlayer*>(geom);
    if (geom && !hero)
      ZLOG("WARNING: The saved hero '%s' is no player character: dropped", geom->GetShownName());
  }
}

bool ZLWGameData::LoadSpecialistTargets(ZLoadGame* reader) {
  s32 count = 0;
  if (!ReadCount(reader, MaxSpecialistTargets, "specialist targets", &count)) return false;
  specialistTargets.Clear();
  for (s32 i = 0; i < count; i++) {
    u32 ref = 0;
    reader->Read(&ref);
    // Dropped characters leave no gap: the list closes up and may end shorter than the saved
    // count.
    if (SavedCharacter(ref, "specialist target")) specialistTargets.Append(ref);
  }
  return true;
}
