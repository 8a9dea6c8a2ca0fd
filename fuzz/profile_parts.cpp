// Profile parts from outside (a profile file's record): whatever the bytes and however large the
// slice, loading a part stays inside its slice, and what a part loaded can be queried and written
// back without reaching outside its tables; a whole record loads into a live profile the same way.
#include <cstring>
#include <vector>

#include "LWBackground/cplayerinventory.h"
#include "LWBackground/cplayerprofile.h"
#include "LWBackground/cplayerstats.h"
#include "LWBackground/csavemissions.h"
#include "LWBackground/zsewercontrol.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/ccom.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void IgnoreFatal() {}

volatile int g_counted = 0;

void Sink(const void* p) {
  volatile const void* sink = p;
  (void)sink;
}

// A few zones' variables, in the way the profile declares them.
void Declare(CSaveMissions* missions) {
  static const char* const zones[] = {"C02A", "C03A", "C03B", "C05A", "C08E"};
  static const char* const flags[] = {"C02A_Flag", "C03A_Flag", "C03B_Flag", "C05A_Drozdov", "C08E_Flag1"};
  static const char* const targets[] = {"C02A_FuelDepot", "C03A_Bridge", "C03BS_Helipad", "C05A_Target",
                                        "C08E_Marisol"};
  static const char* const completed[] = {"C02A_Completed", "C03A_Completed", "C03B_Completed",
                                          "C05A_Completed", "C08E_Completed"};
  for (int i = 0; i < 5; ++i) {
    missions->AddMission(MISSIONKIND_FLAG, flags[i], nullptr, 0);
    missions->AddMission(MISSIONKIND_TARGET, targets[i], zones[i], 5);
    missions->AddMission(MISSIONKIND_COMPLETED, completed[i], zones[i], 19);
  }
  missions->AddAdditonal("FirstTimeInZone", 19);
  missions->AddAnyMission(MISSIONKIND_HIDDEN, "C0", nullptr, 19);
}

// The slice as a block of exactly its size, so a read past it shows.
bool Load(CProfileSubClass* part, const u8* data, size_t size) {
  std::vector<u8> slice(data, data + size);
  CProfileBuffer buffer;
  buffer.Attach(slice.data(), s32(slice.size()));
  return part->TakeDataOutOfBuffer(&buffer);
}

void WriteBack(CProfileSubClass* part, size_t size) {
  std::vector<u8> slice(size);
  CProfileBuffer buffer;
  buffer.Attach(slice.data(), s32(size));
  part->PutDataIntoBuffer(&buffer);
}

void QueryStats(CPlayerStats& stats) {
  Sink(memchr(stats.GetPlayerName(), 0, CPlayerStats::NameSize));
  Sink(memchr(stats.GetResumeZone(), 0, 5));
  Sink(memchr(stats.GetCurrentArea(), 0, 3));
  for (int kind = 0; kind < CPlayerStats::ObjectiveKinds; ++kind) {
    for (int slot = 0; slot < CPlayerStats::ObjectiveSlots; ++slot) {
      g_counted = g_counted + stats.CountObjectiveBits(kind, slot);
    }
  }
}

void QueryMissions(CSaveMissions& missions) {
  CRecentMissionTexts texts;
  s32 indices[CSaveMissions::MaxRecent];
  missions.FindRecentMission(&texts, indices);
  for (s32 i = 0; i < texts.count; ++i) Sink(texts.textKeys[i]);
  s32 zones[6];
  missions.ListCompletedZones("C03", zones);
  CZoneMissionList list;
  missions.GetZoneMissionList(&list, "C08E");
  missions.CompleteZoneIfDone("C03A");
  missions.SetLevelVar("C03A_Bridge", missions.GetLevelVar("C03A_Bridge") + 1);
}

void QueryInventory(CPlayerInventory& inventory) {
  s32 kind = 0;
  s32 rounds = 0;
  inventory.GetPrimaryWeapon(&kind, &rounds);
  g_counted = g_counted + inventory.HasKind(kind) + inventory.HasKind(15);
  const CHeldWeapons& held = inventory.GetHeldWeapons();
  for (int slot = 0; slot < CHeldWeapons::Slots; ++slot) {
    const s32 slotKind = CHeldWeapons::KindOfSlot(slot);
    g_counted = g_counted + held.IsHeld(slotKind) + (held.Get(slotKind) & 1);
  }
}

void QuerySewers(ZSewerControl& sewers) {
  for (int i = 0; i < ZSewerControl::EntryCount; ++i) {
    s32 state = 0;
    ZVec3 position{};
    ZMat3 orientation;
    sewers.GetEntrance(sewers.GetZone(i), &state, &position, &orientation);
    // A loaded position may be anything: the facing it gives back must still be a byte.
    orientation.r[2] = position;
    sewers.SetEntrance(sewers.GetZone(i), state, position, orientation);
  }
}

// The input as a whole profile record, its version word made 1 or 2 for three inputs in four so
// the parts are reached; loaded twice into a live profile, queried and written back.
void LoadRecord(const u8* data, size_t size) {
  std::vector<u8> record(CPlayerProfile::RecordSize, 0);
  memcpy(record.data(), data, size < record.size() ? size : record.size());
  const u8 choice = data[0] & 3;
  if (choice != 3) {
    record[CPlayerProfile::VersionOffset] = u8(choice == 0 ? 1 : 2);
    memset(&record[CPlayerProfile::VersionOffset + 1], 0, 3);
  }
  GlobalCom.Clear();
  CPlayerProfile profile;
  profile.EnterZone("C08R");
  profile.LoadProfileFromBuffer(record.data());
  profile.LoadProfileFromBuffer(record.data());
  QueryStats(*profile.GetStats());
  QueryMissions(*profile.GetMissions());
  QueryInventory(*profile.GetInventory());
  CDebriefing debriefing;
  profile.GetDebriefing(&debriefing);
  for (s32 i = 0; i < debriefing.count; ++i) Sink(debriefing.textKeys[i]);
  profile.SetResumeZone();
  profile.Fetch(true);
  std::vector<u8> back(CPlayerProfile::RecordSize);
  profile.SaveProfileToBuffer(back.data(), false);
  GlobalCom.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size < 2 || size > 4096) return 0;
  // The first two bytes choose the slice: the rest of the input cut to that size.
  size_t sliceSize = (size_t(data[0]) | size_t(data[1]) << 8) % (size - 1);
  const u8* slice = data + 2;

  CPlayerStats stats;
  Load(&stats, slice, sliceSize);
  QueryStats(stats);
  WriteBack(&stats, sliceSize);

  CSaveMissions missions;
  Declare(&missions);
  Load(&missions, slice, sliceSize);
  QueryMissions(missions);
  WriteBack(&missions, sliceSize);

  // The held table adds on load: a part that holds something already is loaded too.
  CPlayerInventory inventory;
  inventory.GetHeldWeapons().Set(6, 10);
  Load(&inventory, slice, sliceSize);
  QueryInventory(inventory);
  WriteBack(&inventory, sliceSize);

  ZSewerControl sewers;
  Load(&sewers, slice, sliceSize);
  QuerySewers(sewers);
  WriteBack(&sewers, sliceSize);

  LoadRecord(data, size);
  return 0;
}
