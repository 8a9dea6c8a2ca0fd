// A quick save of the sample level taken while guard A fires at the hero and the squad member holds
// on the stay order, loaded after more frames of the fight: every character comes back as it was
// saved, and a save taken after a load gives the same bytes again. The whole engine runs the level
// in the test's process, on frames one fixed step long, so every run plays the same fight.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/action.h"
#include "engine/eventsbase/checkvisible.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zparticlecontroller.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/zwindows/zwindows.h"
#include "tests/common/lwtest.h"
#include "tests/common/savedrecord.h"
#include "tests/lwbackground/samplecontenttestsupport.h"
#include "tools/samplescene/common/samplelevelscript.h"
#include "tools/samplescene/level/samplelevel.h"

namespace {

using Bytes = std::vector<u8>;
using Buffers = std::map<int, Bytes>;

// The quick save in the fight, the save right after loading it, and the save right after loading
// that one.
constexpr int FightSlot = 1, LoadedSlot = 2, ReloadedSlot = 3;
// Buffers that a save right after a load holds in another form than the save it came from; the load
// of such a save gives them back to the byte:
// - a loaded node is in the moved list and has its lighting to send (flags the next frame clears);
// - a sound playing at the save starts again from its beginning with the next frame.
const std::set<int> SavedInAnotherForm = {SAVEBUFFER_GEOMSDATA, SAVEBUFFER_SOUNDDLL};
// The HUD's record holds its widgets' sprite handles, which are those the loading run gave the
// HUD's sprites, and marks its widgets to be laid out anew with the next frame: the objects' data is
// compared object by object, the HUD's left out.
const std::set<int> HoldsTheHud = {SAVEBUFFER_GEOMSDATA};
// Bytes of the system interface's timing state that a save after a load holds anew: the clock
// seconds (the process clock, read again by the load), the time of the last clearing of key edges
// (a scene load resets the key states, this time with them; the end of its frame sets it) and the
// frame counter's last value (the host's counter).
struct ByteRange {
  size_t from, to;  // [from, to)
};
constexpr ByteRange TimingAnew[] = {{4, 12}, {40, 44}, {82, 90}};
// Node flags a load leaves for the next frame.
constexpr u32 PendingNodeFlags = ZBaseGeom::LightChanged | ZBaseGeom::LightListDirty | ZBaseGeom::InMovedList;
// A saved game is stored in three part files: the scene's name, the values, the scene's state.
constexpr int PartCount = 3;
// At 50 frames a second: the level loads, the squad member joins the hero's squad.
constexpr int StartFrames = 30;
// The longest wait for guard A's first shot once the hero stands by him.
constexpr int FightFrames = 1500;

struct Character {
  ZVec3 place;
  s32 hitPoints = 0;
  s32 rounds = -1;
  Bytes record;
  Bytes sight;
};

std::string CharacterPath(const char* name) {
  return std::string(SampleLevel::CharactersName) + "\\" + name + "Place\\" + name;
}
s32 Rounds(ZLWActor* actor) {
  ZItemWeapon* weapon = actor->GetWeapon(false);
  return weapon ? weapon->GetAmmoLeft() : -1;
}
Bytes Record(ZGEOM* geom) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  EXPECT_TRUE(geom->Save(&writer));
  return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
}
Bytes Sight(ZLWActor* actor) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  if (CCheckVisible* checker = actor->GetVisibilityChecker()) {
    EXPECT_TRUE(checker->SaveState(&writer));
  }
  return writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
}
Character Of(ZLWActor* actor) {
  return {WorldPositionOf(actor->GetParent()), actor->GetHitPoints(), Rounds(actor), Record(actor),
          Sight(actor)};
}

// Every live node's save record by its pool index, the flags a load leaves for the next frame
// taken out (the record's flags word follows its resource byte).
std::map<u32, Bytes> NodeRecords() {
  std::map<u32, Bytes> out;
  GeomBuffer* store = EngineDataBase()->GetGeomStore();
  for (u32 index = 1; index <= store->GetNodeCount(); index++) {
    ZBaseGeom* node = store->NodeFromIndex(index);
    if (!node || node->Has(ZBaseGeom::Free)) continue;
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    EXPECT_TRUE(node->Save(&writer)) << index;
    Bytes record = writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
    for (int byte = 0; byte < 4 && record.size() >= 5; byte++)
      record[size_t(1 + byte)] &= u8(~(PendingNodeFlags >> (8 * byte)));
    out[index] = record;
  }
  return out;
}

// A named value as saved: its store (0 the scene's, 1 the program's), name, type row and data.
struct NamedValue {
  int store = 0;
  std::string name;
  s32 row = -1;
  Bytes data;
  bool operator==(const NamedValue&) const = default;
};
// Named values a save after a load holds anew, each checked on its own:
// - the action controller's memory handle: a load makes the controller anew, in a block the memory
//   system numbers by this run's history, and the controller publishes the new block's handle;
// - whether the level has a quick save: the load of one says yes; the first save in play was
//   taken before there was one;
// - the particle templates' list's memory handle: the loaded templates list themselves anew.
const char* const ControllerHandle = "rActionController";
const std::set<std::pair<int, std::string>> ValuesAnew = {
    {0, ControllerHandle}, {1, "SaveGameOnThisLevel"}, {0, "ParticleTemplates"}};

u32 WordAt(const Bytes& bytes, size_t at) {
  u32 word = u32(-1);
  if (at + 4 <= bytes.size()) memcpy(&word, &bytes[at], 4);
  return word;
}

// The two stores' streams in their order, read to their ends; a stream that ends early or leaves
// bytes over fails the test.
std::vector<NamedValue> ValuesOf(const Bytes& bytes) {
  std::vector<NamedValue> out;
  size_t at = 0;
  for (int store = 0; store < 2; store++) {
    for (u32 size; (size = WordAt(bytes, at)) != u32(-1); at += 4 + size + 4) {
      const u32 nameSize = WordAt(bytes, at + 4), dataSize = WordAt(bytes, at + 12);
      const bool whole =
          at + 4 + size + 4 <= bytes.size() && nameSize > 0 && size == 12 + nameSize + dataSize;
      EXPECT_TRUE(whole) << "named value at " << at;
      if (!whole) return out;
      const auto name = bytes.begin() + long(at + 16);
      out.push_back({store, std::string(name, name + (nameSize - 1)), s32(WordAt(bytes, at + 4 + size)),
                     Bytes(name + nameSize, name + (nameSize + dataSize))});
    }
    at += 4;
  }
  EXPECT_EQ(at, bytes.size());
  return out;
}

// The same named values in the same order but for those held anew.
void ExpectSameValues(const Bytes& a, const Bytes& b) {
  std::vector<NamedValue> first = ValuesOf(a), second = ValuesOf(b);
  for (auto* values : {&first, &second})
    std::erase_if(*values, [](const NamedValue& v) { return ValuesAnew.count({v.store, v.name}) > 0; });
  EXPECT_EQ(first.size(), second.size());
  for (size_t i = 0; i < std::min(first.size(), second.size()); i++)
    EXPECT_TRUE(first[i] == second[i]) << "named value " << first[i].name << " / " << second[i].name;
}

// The controller's handle the slot holds is the one the live controller had at the save.
void ExpectControllerHandle(const Bytes& values, REF handle) {
  const std::vector<NamedValue> saved = ValuesOf(values);
  auto value = std::find_if(saved.begin(), saved.end(),
                            [](const NamedValue& v) { return v.store == 0 && v.name == ControllerHandle; });
  ASSERT_TRUE(value != saved.end());
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(WordAt(value->data, 0), handle);
}

// Whether the object is a window system's or lies below one.
bool InWindowSystem(ZGEOM* geom) {
  for (; geom; geom = geom->GetParent())
    if (dynamic_cast<ZWINDOWS*>(geom)) return true;
  return false;
}

// The same objects with the same records. The windows' objects are left out: a load hides the
// controls of a closed window (the level's end window), which the started level leaves to its
// window's own hidden flag; either way nothing of it is drawn. So is the particle controller: its box
// is the whole level's, every room holds it alike, and which of them its record names first is a tie
// that the load's room search breaks another way.
void ExpectSameNodes(const std::map<u32, Bytes>& saved, const std::map<u32, Bytes>& loaded) {
  GeomBuffer* store = EngineDataBase()->GetGeomStore();
  for (const auto& [index, record] : saved) {
    ZBaseGeom* node = store->NodeFromIndex(index);
    ZGEOM* geom = node ? node->GetOwner() : nullptr;
    if (dynamic_cast<ZOnScreenDisplay*>(geom) || InWindowSystem(geom) ||
        dynamic_cast<ZParticleController*>(geom))
      continue;
    const char* name = geom && geom->GetName() ? geom->GetName() : "";
    ASSERT_TRUE(loaded.count(index)) << "node " << index << " " << name;
    EXPECT_TRUE(loaded.at(index) == record)
        << "node " << index << " " << name << ": " << ByteDifferences(record, loaded.at(index));
  }
  EXPECT_EQ(loaded.size(), saved.size());
}

// Every buffer the slot's part files hold, as stored. A buffer is read byte by byte up to its end
// (where its reader fails, and logs so), each with a reader of its own.
Buffers Saved(int slot) {
  Buffers out;
  for (int part = 1; part <= PartCount; part++) {
    for (int type = 0; type < SAVEBUFFER_COUNT; type++) {
      ZLoadGame reader;
      EXPECT_TRUE(reader.Load(slot, part)) << part;
      if (!reader.HasBuffer(type)) continue;
      reader.SelectBuffer(type);
      Bytes& bytes = out[type];
      const void* at = nullptr;
      while (reader.GetDataPointer(&at, 1), at) bytes.push_back(*static_cast<const u8*>(at));
    }
  }
  return out;
}

Bytes WithoutNewTiming(Bytes bytes) {
  for (const ByteRange& range : TimingAnew)
    for (size_t i = range.from; i < range.to && i < bytes.size(); i++) bytes[i] = 0;
  return bytes;
}

// The two slots' buffers are the same to the byte but for those left out.
void ExpectSameBuffers(int slot, int other, const std::set<int>& leftOut) {
  const Buffers first = Saved(slot), second = Saved(other);
  ASSERT_EQ(first.size(), second.size());
  for (const auto& [type, bytes] : first) {
    const char* name = ZSaveGame::BufferName(u32(type) + 1);
    ASSERT_TRUE(second.count(type)) << name;
    if (leftOut.count(type)) continue;
    const bool timing = type == SAVEBUFFER_SYSIF;
    const Bytes a = timing ? WithoutNewTiming(bytes) : bytes;
    const Bytes b = timing ? WithoutNewTiming(second.at(type)) : second.at(type);
    if (type == SAVEBUFFER_COMVALS)
      ExpectSameValues(a, b);
    else
      EXPECT_TRUE(a == b) << name << ": " << ByteDifferences(a, b);
  }
}

class SampleLevelSaveTest : public ::testing::Test {
 protected:
  void FindCharacters() {
    hero = dynamic_cast<ZLWHERO*>(SampleLevelInEngine::Find("Hall\\HeroPlace\\Hero"));
    squaddie = dynamic_cast<ZLWActor*>(SampleLevelInEngine::Find(CharacterPath(SampleLevelScript::Squaddie)));
    guardA = dynamic_cast<ZLWActor*>(SampleLevelInEngine::Find(CharacterPath(SampleLevelScript::GuardA)));
    guardB = dynamic_cast<ZLWActor*>(SampleLevelInEngine::Find(CharacterPath(SampleLevelScript::GuardB)));
    ASSERT_TRUE(hero && squaddie && guardA && guardB) << log.text();
  }
  std::vector<Character> Characters() const {
    std::vector<Character> out;
    for (ZLWActor* actor : {squaddie, guardA, guardB}) out.push_back(Of(actor));
    return out;
  }
  // Loads the slot's game; the restore runs at the end of the next frame.
  void Load(int slot) {
    ASSERT_TRUE(EngineDataBase()->LoadGame(slot)) << log.text();
    ASSERT_TRUE(level.Frames(1));
    ASSERT_FALSE(EngineDataBase()->HasLoadFailed()) << log.text();
    FindCharacters();
  }
  // Saves the game in the slot and keeps the action controller's handle at the save.
  void Save(int slot) {
    ASSERT_FALSE(EngineDataBase()->SaveGame(slot)) << log.text();
    controllerHandles[slot] =
        ZLIST_ActionController::GetRefForPointer(ZLIST_ActionController::GetActionController(false));
  }
  void ExpectControllerHandles() {
    for (const auto& [slot, handle] : controllerHandles) {
      SCOPED_TRACE(slot);
      ExpectControllerHandle(Saved(slot)[SAVEBUFFER_COMVALS], handle);
    }
  }
  static void Goto(const ZVec3& at) {
    SampleLevelInEngine::Console("Goto " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + "," +
                                 std::to_string(int(at.z)));
  }

  TempDir dir;
  LogCapture log;
  SampleLevelInEngine level{dir.path() + "/project"};
  ZLWHERO* hero = nullptr;
  ZLWActor* squaddie = nullptr;
  ZLWActor* guardA = nullptr;
  ZLWActor* guardB = nullptr;
  std::map<int, REF> controllerHandles;
};

TEST_F(SampleLevelSaveTest, AQuickSaveInTheFightLoadsBackEveryCharacterAndSavesTheSameBytesAgain) {
  ASSERT_TRUE(level.Started());
  ASSERT_TRUE(level.Frames(StartFrames));
  FindCharacters();
  // The stay order (key 3) holds the squad member where it stands.
  const s32 following = squaddie->GetSquadStatus();
  ASSERT_TRUE(level.Press(SDL_SCANCODE_3, 5));
  const s32 holding = squaddie->GetSquadStatus();
  ASSERT_NE(holding, following) << log.text();
  // The hero goes to guard A's patrol, who sees him and fires.
  const s32 full = Rounds(guardA);
  ASSERT_GT(full, 0);
  const SampleLevel::Marker& marker = SampleLevel::Markers[0];
  Goto(marker.room + marker.at + ZVec3{100, 0, 0});
  for (int frame = 0; frame < FightFrames && Rounds(guardA) == full; frame++) ASSERT_TRUE(level.Frames(1));
  ASSERT_LT(Rounds(guardA), full) << log.text();
  guardA->SetHitPoints(70);
  hero->SetHealth(155.0f);
  ASSERT_NO_FATAL_FAILURE(Save(FightSlot));
  const std::vector<Character> saved = Characters();
  const ZVec3 heroAt = WorldPositionOf(hero);
  const Bytes heroRecord = Record(hero);
  const std::map<u32, Bytes> nodes = NodeRecords();

  // The fight goes on: shots leave, the guard is hurt, the hero goes back to the hall.
  ASSERT_TRUE(level.Frames(50));
  guardA->SetHitPoints(20);
  hero->SetHealth(90.0f);
  Goto(SampleLevel::HallAt);
  ASSERT_TRUE(level.Frames(50));
  ASSERT_NE(Rounds(guardA), saved[1].rounds) << "the guard fired on";
  ASSERT_GT(FlatDistance(WorldPositionOf(hero), heroAt), 100.0f);

  Load(FightSlot);
  const std::vector<Character> loaded = Characters();
  ASSERT_EQ(loaded.size(), saved.size());
  for (size_t i = 0; i < saved.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_LT(FlatDistance(loaded[i].place, saved[i].place), 1.0f);
    EXPECT_NEAR(loaded[i].place.y, saved[i].place.y, 1.0f);
    EXPECT_EQ(loaded[i].hitPoints, saved[i].hitPoints);
    EXPECT_EQ(loaded[i].rounds, saved[i].rounds);
    // Goals, path, squad and order, seer index: the actor's whole record; its sight pairs.
    EXPECT_EQ(loaded[i].record, saved[i].record);
    EXPECT_EQ(loaded[i].sight, saved[i].sight);
  }
  EXPECT_EQ(squaddie->GetSquadStatus(), holding);
  EXPECT_EQ(guardA->GetHitPoints(), 70);
  EXPECT_EQ(hero->GetHealth(), 155.0f);
  EXPECT_LT(FlatDistance(WorldPositionOf(hero), heroAt), 1.0f);
  EXPECT_EQ(Record(hero), heroRecord);
  // Every other object of the level too.
  ExpectSameNodes(nodes, NodeRecords());

  ASSERT_NO_FATAL_FAILURE(Save(LoadedSlot));
  const std::map<u32, Bytes> loadedNodes = NodeRecords();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  ExpectSameBuffers(FightSlot, LoadedSlot, SavedInAnotherForm);
  ExpectControllerHandles();
  log.Clear();  // reading the buffers to their ends logs so

  Load(LoadedSlot);
  ExpectSameNodes(loadedNodes, NodeRecords());
  ASSERT_NO_FATAL_FAILURE(Save(ReloadedSlot));
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  ExpectSameBuffers(LoadedSlot, ReloadedSlot, HoldsTheHud);
  ExpectControllerHandles();
}

}  // namespace
