// Saving and loading a game: a scene loaded from its files is played, saved into a slot, played on
// and restored; slots that are empty, damaged or do not fit the scene; deleting a slot.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/enginedata/zsavepointer.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/fulldisk.h"
#include "tests/common/savepartfile.h"
#include "tests/enginedata/scenefixture.h"

namespace {

constexpr int Slot = 1;
constexpr u32 TestTypeBrittle = 0x2F0A07;
bool g_refuseLoads = false;
bool g_refuseSound = false;

// A standard object whose saved record can be refused.
class BrittleObject : public ZSTDOBJ {
 public:
  BrittleObject(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  bool Load(ZLoadGame* reader) override { return !g_refuseLoads && ZSTDOBJ::Load(reader); }
};

// A sound module whose saved state can be refused, as a damaged one is.
class BrittleSound : public ZDllSoundWintel {
 public:
  bool LoadState(ZLoadGame* reader) override { return !g_refuseSound && ZDllSoundWintel::LoadState(reader); }
};

}  // namespace

ZGEOM_CLASSINFO(BrittleObject, "ZSTDOBJ", TestTypeBrittle, 0);

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class GameSaveTest : public SceneLoadTest {
 protected:
  GameSaveTest() { WriteScene(TownScene(), "Town"); }

  std::string PartPath(int part, int slot = Slot) const {
    return dir.path() + "/Save/" + std::to_string(slot) + "." + std::to_string(part);
  }
  bool PartExists(int part) const {
    struct stat info;
    return stat(PartPath(part).c_str(), &info) == 0;
  }
  // Deletes the well, as play would.
  void DeleteWell() {
    ZBaseGeom* well = Find("Well")->GetNode();
    well->Delete();
    well->Release();
  }
};

TEST_F(GameSaveTest, ARestoredGameHasTheSavedCountersPauseMessagesAndDeletions) {
  LoadInOneFrame("Town");
  for (int i = 0; i < 3; ++i) database->NextUniqueId();
  u16 wake = database->RegisterMessageName("Wake", 0, ZSRC);
  u16 sleep = database->RegisterMessageName("Sleep", 0, ZSRC);
  DeleteWell();
  database->SetPaused(true);
  database->Frame(1);
  ASSERT_TRUE(database->IsPaused());
  ZTime pauseStart = database->GetPauseStart();
  ASSERT_FALSE(database->SaveGame(Slot));
  for (int part = 1; part <= 3; ++part) EXPECT_TRUE(PartExists(part)) << part;

  // Play goes on after the save.
  for (int i = 0; i < 5; ++i) database->NextUniqueId();
  database->RegisterMessageName("Later", 0, ZSRC);
  database->ExecuteConsoleCommand(0, "InfAmmo", nullptr);
  database->SetPaused(false);
  database->Frame(1);
  ASSERT_FALSE(database->IsPaused());

  ASSERT_TRUE(database->LoadGame(Slot)) << log.text();
  EXPECT_EQ(system->GetLoadSlot(), Slot);
  database->Frame(1);  // the restore runs at the end of the frame
  EXPECT_FALSE(database->HasLoadFailed());
  EXPECT_FALSE(database->IsLoadingSaveGame());
  EXPECT_EQ(system->GetLoadSlot(), 0);
  EXPECT_EQ(database->GetSceneStackDepth(), 1);
  EXPECT_EQ(database->NextUniqueId(), 4);
  EXPECT_TRUE(database->IsPaused());
  EXPECT_TRUE(database->IsPauseRequested());
  EXPECT_EQ(database->GetPauseStart(), pauseStart);
  EXPECT_EQ(database->GetCheatFlag(), 0);
  // The message numbers of the saved scene, and the next new name follows them.
  EXPECT_EQ(database->RegisterMessageName("wake", 0, ZSRC), wake);
  EXPECT_EQ(database->RegisterMessageName("SLEEP", 0, ZSRC), sleep);
  EXPECT_GT(database->RegisterMessageName("Later", 0, ZSRC), sleep);
  // The deleted scene object stays deleted; the others are there.
  EXPECT_EQ(Find("Well"), nullptr);
  EXPECT_NE(Find("Houses\\Mill"), nullptr);
  ZGEOM* camera = database->GeomFromRef(s32(window->GetRootGeom(0)));
  ASSERT_NE(camera, nullptr);
  EXPECT_STREQ(camera->GetName(), "DefaultCam");
}

TEST_F(GameSaveTest, AGameSavedInTheScenesFolderLoadsAgainWhenTheFolderHasMoved) {
  LoadInOneFrame((EngineScenesFolder() + "\\Town.gms").c_str());
  ASSERT_NE(database->GetRootGroup(), nullptr);
  ASSERT_FALSE(database->SaveGame(Slot));

  TempDir moved;
  mkdir((moved.path() + "/SCENES").c_str(), 0755);
  TownScene().Write(moved.path() + "/SCENES", "Town");
  std::string project = moved.path() + "/";
  for (char& c : project) c = c == '/' ? '\\' : c;
  system->SetProjectPath(project.c_str());
  ASSERT_TRUE(database->LoadGame(Slot)) << log.text();
  database->Frame(1);
  EXPECT_FALSE(database->HasLoadFailed());
  EXPECT_EQ(std::string(database->GetSceneName()), EngineScenesFolder() + "\\Town.gms");
  EXPECT_NE(Find("Well"), nullptr);
}

TEST_F(GameSaveTest, AnEmptySlotRestartsThroughTheLoaderScene) {
  LoadInOneFrame("Town");
  EXPECT_FALSE(database->LoadGame(7));
  EXPECT_TRUE(log.Contains("Execute Push Scene StartLoader"));
  EXPECT_EQ(ZEngineDataBase::GetStartupParam(), 2);
  EXPECT_EQ(system->GetLoadSlot(), 0);
}

TEST_F(GameSaveTest, ASlotThatCannotBeReadWholeIsRefusedAndTheGameGoesOn) {
  LoadInOneFrame("Town");
  GlobalCom.SetLongTyped("Probe", 5, COMTYPE_LONG);
  ASSERT_FALSE(database->SaveGame(Slot));
  std::string parts[4];
  for (int part = 1; part <= 3; ++part) parts[part] = ReadFile(PartPath(part));
  // A part 2 that is whole as a file but whose value stores are cut short.
  std::string shortStores = [&] {
    std::vector<u8> block(1 << 20);
    ZSaveGame writer(block.data(), u32(block.size()));
    writer.SelectBuffer(SAVEBUFFER_INFOBLOCK);
    writer.WriteBytes("\0\0\0\0\0\0\0\0\0\0\0", 11);
    writer.SelectBuffer(SAVEBUFFER_SYSIF);
    writer.SelectBuffer(SAVEBUFFER_COMVALS);
    writer.WriteInt32(40);
    writer.SelectBuffer(SAVEBUFFER_MESSAGES);
    EXPECT_FALSE(writer.Save(Slot, 2));
    EXPECT_TRUE(files->CommitSave(Slot));
    std::string bytes = ReadFile(PartPath(2));
    WriteFile(PartPath(2), parts[2]);
    return bytes;
  }();
  const struct {
    const char* what;
    int part;
    std::string bytes;  // empty: the part is missing
  } cases[] = {
      {"part 1 cut short", 1, parts[1].substr(0, parts[1].size() - 1)},
      {"part 2 cut short", 2, parts[2].substr(0, parts[2].size() - 3)},
      {"part 3 cut short", 3, parts[3].substr(0, parts[3].size() / 2)},
      {"part 2 missing", 2, ""},
      {"part 3 missing", 3, ""},
      {"part 3 overwritten", 3, std::string(parts[3].size(), '\x5A')},
      {"part 2 with its value stores cut short", 2, shortStores},
  };
  u16 messages = database->GetLastMessageNumber();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.bytes.empty() ? void(std::remove(PartPath(c.part).c_str())) : WriteFile(PartPath(c.part), c.bytes);
    log.Clear();
    EXPECT_FALSE(database->LoadGame(Slot));
    EXPECT_TRUE(log.Contains("ERROR: Savegame slot 1 is damaged; nothing was loaded")) << log.text();
    database->Frame(1);
    // Nothing was queued: the running scene and its values are as they were.
    EXPECT_FALSE(log.Contains("Execute Pop Scene"));
    EXPECT_EQ(system->GetLoadSlot(), 0);
    EXPECT_FALSE(database->HasLoadFailed());
    EXPECT_NE(Find("Well"), nullptr);
    EXPECT_EQ(database->GetLastMessageNumber(), messages);
    s32 probe = 0;
    EXPECT_TRUE(GlobalCom.GetLongValue("Probe", &probe));
    WriteFile(PartPath(c.part), parts[c.part]);
  }
  // A save of another version is refused in plain words.
  {
    std::vector<u8> block(1 << 16);
    ZSaveGame writer(block.data(), u32(block.size()));
    writer.SelectBuffer(SAVEBUFFER_VERSIONANDSCENENAME);
    writer.WriteInt32(63)->Write("Town");
    ASSERT_FALSE(writer.Save(Slot, 1));
    ASSERT_TRUE(files->CommitSave(Slot));
  }
  EXPECT_FALSE(database->LoadGame(Slot));
  EXPECT_TRUE(
      log.Contains("ERROR: The saved game in slot 1 was made by another version of the game (save "
                   "version 63, this version reads 64); nothing was loaded and the game goes on"))
      << log.text();
  EXPECT_FALSE(log.Contains("AlwaysPack"));
  EXPECT_EQ(system->GetLoadSlot(), 0);
}

// A pause flag other than 0 or 1, and a folder in place of the first part: refused as damaged
// before anything is queued, not loaded paused for good nor taken for an empty slot.
TEST_F(GameSaveTest, APauseStateOutOfRangeOrAFolderForAPartIsADamagedSlot) {
  LoadInOneFrame("Town");
  ASSERT_FALSE(database->SaveGame(Slot));
  const std::string info = ReadFile(PartPath(2)), scene = ReadFile(PartPath(1));
  auto expectRefused = [&] {
    log.Clear();
    EXPECT_FALSE(database->LoadGame(Slot));
    EXPECT_TRUE(log.Contains("ERROR: Savegame slot 1 is damaged; nothing was loaded")) << log.text();
    database->Frame(1);
    EXPECT_FALSE(log.Contains("Execute Pop Scene")) << log.text();
    EXPECT_FALSE(database->IsPaused());
    EXPECT_NE(Find("Well"), nullptr);
  };
  {
    SCOPED_TRACE("pause flags of 7");
    std::vector<u8> block(1 << 20);
    ZSaveGame writer(block.data(), u32(block.size()));
    writer.SetPartRange(SAVEBUFFER_INFOBLOCK, SAVEBUFFER_MESSAGES);
    writer.SelectBuffer(SAVEBUFFER_INFOBLOCK);
    writer.WriteBytes("\x07\x07\0\0\0\0\0\0\0\0\0", 11);
    system->SaveState(&writer);
    writer.SelectBuffer(SAVEBUFFER_COMVALS);
    database->GetSceneCom()->Save(&writer);
    GlobalCom.Save(&writer);
    writer.SelectBuffer(SAVEBUFFER_MESSAGES);
    ASSERT_FALSE(writer.Save(Slot, 2));
    ASSERT_TRUE(files->CommitSave(Slot));
    expectRefused();
    EXPECT_TRUE(log.Contains("ERROR: Savegame slot 1 has a damaged pause state")) << log.text();
    WriteFile(PartPath(2), info);
  }
  {
    SCOPED_TRACE("a folder for part 1");
    std::remove(PartPath(1).c_str());
    ASSERT_EQ(mkdir(PartPath(1).c_str(), 0700), 0);
    expectRefused();
    EXPECT_FALSE(log.Contains("StartLoader")) << log.text();
    rmdir(PartPath(1).c_str());
    WriteFile(PartPath(1), scene);
  }
}

// A save of the running scene whose state part names nodes the scene does not have, and parts 2 and
// 3 that are folders: refused before anything is queued, and the game goes on as it was.
TEST_F(GameSaveTest, AStatePartThatDoesNotFitTheRunningSceneOrAFolderForAPartIsRefusedUpFront) {
  LoadInOneFrame("Town");
  ASSERT_FALSE(database->SaveGame(Slot));
  const std::string info = ReadFile(PartPath(2)), state = ReadFile(PartPath(3));
  // The first word of a buffer of part 3 replaced.
  auto damageState = [&](int type, u32 word) {
    SavePartFile part;
    ASSERT_TRUE(part.Read(PartPath(3)));
    u32 size = 0;
    u8* bytes = part.Buffer(type, &size);
    ASSERT_GE(size, 4u);
    StoreLE32(bytes, word);
    ASSERT_TRUE(part.Write(PartPath(3)));
  };
  auto folderFor = [&](int part) {
    std::remove(PartPath(part).c_str());
    ASSERT_EQ(mkdir(PartPath(part).c_str(), 0700), 0);
  };
  const struct {
    const char* what;
    std::function<void()> damage;
    const char* message;  // besides the slot's
  } cases[] = {
      {"a deleted node beyond the pool",
       [&] { damageState(SAVEBUFFER_DELETEDNONRUNTIMEGENGEOMS, 0x40000000); },
       "ERROR: The saved game deletes node 1073741824, which the scene does not have"},
      {"a state for a node beyond the pool", [&] { damageState(SAVEBUFFER_GEOMSDATAINFO, 60000); },
       "ERROR: The saved game names node 60000 for its state, which the scene does not have"},
      {"a folder for part 2", [&] { folderFor(2); }, nullptr},
      {"a folder for part 3", [&] { folderFor(3); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    log.Clear();
    EXPECT_FALSE(database->LoadGame(Slot));
    EXPECT_TRUE(log.Contains("ERROR: Savegame slot 1 is damaged; nothing was loaded")) << log.text();
    if (c.message) EXPECT_TRUE(log.Contains(c.message)) << log.text();
    database->Frame(1);
    EXPECT_FALSE(log.Contains("Execute Pop Scene")) << log.text();
    EXPECT_FALSE(log.Contains("StartLoader")) << log.text();
    EXPECT_FALSE(database->HasLoadFailed());
    EXPECT_EQ(system->GetLoadSlot(), 0);
    EXPECT_NE(Find("Well"), nullptr);
    for (int part : {2, 3}) {
      rmdir(PartPath(part).c_str());
      WriteFile(PartPath(part), part == 2 ? info : state);
    }
  }
  // The slot whole again restores.
  ASSERT_TRUE(database->LoadGame(Slot)) << log.text();
  database->Frame(1);
  EXPECT_FALSE(database->HasLoadFailed());
}

TEST_F(GameSaveTest, ASaveThatNoLongerFitsItsSceneFailsTheRestoreAndLeavesNoHalfRestoredScene) {
  SceneWriter saved = TownScene();
  saved.Add("Pump", TestTypeBrittle);
  SceneWriter grown = saved;
  grown.Add("Fountain", TestTypeStdObj);
  const struct {
    const char* what;
    SceneWriter scene;
    bool refuseLoads;
    bool refuseSound;
  } cases[] = {
      {"an object more", grown, false, false},
      // The record's load fails: the fatal-error hook ends the scene load.
      {"an object that cannot take its record", saved, true, false},
      {"a sound state that cannot be read", saved, false, true},
  };
  BrittleSound sound;
  system->InstallSound(&sound);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteScene(saved, "Town");
    LoadInOneFrame("Town");
    ASSERT_FALSE(database->SaveGame(Slot));
    WriteScene(c.scene, "Town");
    g_refuseLoads = c.refuseLoads;
    g_refuseSound = c.refuseSound;
    GlobalCom.Remove("strErrorScene", 0);
    log.Clear();
    ASSERT_TRUE(database->LoadGame(Slot)) << log.text();
    database->Frame(1);
    g_refuseLoads = g_refuseSound = false;
    EXPECT_TRUE(database->HasLoadFailed());
    EXPECT_FALSE(database->IsLoadingSaveGame());
    EXPECT_FALSE(database->IsEventCreationForbidden());
    EXPECT_EQ(system->GetLoadSlot(), 0);
    EXPECT_TRUE(log.Contains("ERROR: The saved game of slot 1 could not be restored")) << log.text();
    // The scene was taken down and the error scene asked for, as for any scene that fails to load.
    ASSERT_NE(GlobalCom.GetText("strErrorScene"), nullptr);
    EXPECT_TRUE(SuffixCompareNoCase(GlobalCom.GetText("strErrorScene"), "Town.gms") == 0);
    EXPECT_EQ(database->GetRootGroup(), nullptr);
    EXPECT_EQ(FatalErrorHook, nullptr);
    // The sound state comes before the geoms: a refused one ends the restore before them.
    EXPECT_EQ(log.Contains("ERROR: Geom Pump could not be loaded"), c.refuseLoads);
  }
  system->InstallSound(nullptr);
}

// The order in which SaveGame writes the parts: the scene's, the state, the database's values.
constexpr int WrittenParts[] = {1, 3, 2};

// The disk fills up while the next save is written, at each of its parts in turn: the save is said
// to have failed, the slot holds the save before it byte for byte with nothing left beside it, and
// that save restores.
TEST_F(GameSaveTest, ASaveThatFillsTheDiskAtAnyPartLeavesThePreviousSaveWholeAndLoadable) {
  LoadInOneFrame("Town");
  ASSERT_FALSE(database->SaveGame(Slot));
  std::string before[4];
  for (int part = 1; part <= 3; ++part) before[part] = ReadFile(PartPath(part));
  DeleteWell();  // play goes on: the next save differs
  FillingDiskFiles disk;
  for (int written = 0; written < 3; ++written) {
    SCOPED_TRACE(testing::Message() << "the disk full at part " << WrittenParts[written]);
    disk.writesLeft = written;
    log.Clear();
    EXPECT_TRUE(database->SaveGame(Slot));
    EXPECT_TRUE(
        log.Contains("ERROR: The game could not be saved in slot 1 (is the disk full?); the save made "
                     "before is kept"))
        << log.text();
    for (int part = 1; part <= 3; ++part) {
      EXPECT_EQ(ReadFile(PartPath(part)), before[part]) << part;
      EXPECT_FALSE(std::filesystem::exists(PartPath(part) + ".new")) << part;
    }
  }
  disk.writesLeft = 1 << 30;
  ASSERT_TRUE(database->LoadGame(Slot)) << log.text();
  database->Frame(1);
  EXPECT_FALSE(database->HasLoadFailed());
  EXPECT_NE(Find("Well"), nullptr) << "the save before the well was gone";
}

// The same on a real disk that fills up: a small tmpfs over the save folder, left with room for the
// parts written before the one that no longer fits. Skipped where no test may mount one.
TEST_F(GameSaveTest, ASaveOnASmallDiskThatFillsUpLeavesThePreviousSaveWholeAndLoadable) {
  LoadInOneFrame("Town");
  const std::string saves = dir.path() + "/Save";
  std::filesystem::create_directories(saves);
  // Each child sees a fresh tmpfs: the first save, then the well deleted, then a disk filled but for
  // the pages of the parts written before the failing one.
  for (int written = 0; written < 3; ++written) {
    SCOPED_TRACE(testing::Message() << "the disk full at part " << WrittenParts[written]);
    const int answer = RunOnSmallTmpfs(saves, 1 << 20, [&] {
      if (database->SaveGame(Slot)) return 1;
      std::string before[4];
      for (int part = 1; part <= 3; ++part) before[part] = ReadFile(PartPath(part));
      DeleteWell();
      if (database->SaveGame(Slot + 1)) return 2;
      size_t room = 0;
      for (int i = 0; i < written; ++i)
        room += TmpfsBytes(ReadFile(PartPath(WrittenParts[i], Slot + 1)).size());
      database->DeleteSaveSlot(Slot + 1);
      if (!FillDiskBut(saves, room)) return 3;
      if (!database->SaveGame(Slot)) return 4;
      for (int part = 1; part <= 3; ++part) {
        if (ReadFile(PartPath(part)) != before[part]) return 10 + part;
        if (std::filesystem::exists(PartPath(part) + ".new")) return 20 + part;
      }
      std::remove((saves + "/filler").c_str());
      if (!database->LoadGame(Slot)) return 5;
      database->Frame(1);
      return database->HasLoadFailed() || !Find("Well") ? 6 : 0;
    });
    if (answer == -1) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(answer, 0) << "the answer names the step that went wrong";
  }
}

// The file system object of a program that ends after the given number of a commit's moves: the
// parts not yet moved stay staged beside the slot, as the program leaves them.
class CutOffCommitFiles : public FillingDiskFiles {
 public:
  bool CommitSavePart(int slot, int part) override {
    if (movesLeft == 0) return true;
    --movesLeft;
    return FillingDiskFiles::CommitSavePart(slot, part);
  }
  int movesLeft = 1 << 30;
};

struct CutOffSave {
  const char* what;
  int moves;          // the parts moved in before the program ended
  bool stagedLost;    // the staged parts are gone before the load
  bool loadsTheSave;  // the cut-off save (without the well), else the one before; nothing when refused
  bool refused;
};

class GameSaveCutOffTest : public GameSaveTest, public testing::WithParamInterface<CutOffSave> {};

// A save after the well was deleted is cut off between the moves of its parts, then the slot is
// loaded: it restores the save before (nothing moved), or the cut-off save finished from its staged
// parts, or, with those gone, it is refused in plain words and the game goes on.
TEST_P(GameSaveCutOffTest, ASlotLeftBetweenTheMovesOfASaveLoadsOneWholeSaveOrIsRefused) {
  const CutOffSave& row = GetParam();
  LoadInOneFrame("Town");
  ASSERT_FALSE(database->SaveGame(Slot));
  DeleteWell();
  CutOffCommitFiles files;
  files.movesLeft = row.moves;
  ASSERT_FALSE(database->SaveGame(Slot));
  files.movesLeft = 1 << 30;
  if (row.stagedLost) {
    for (int part = 1; part <= 3; ++part) std::filesystem::remove(PartPath(part) + ".new");
  }
  log.Clear();
  EXPECT_EQ(database->LoadGame(Slot), !row.refused) << log.text();
  database->Frame(1);
  EXPECT_FALSE(database->HasLoadFailed()) << log.text();
  EXPECT_EQ(log.Contains("cut off while it took the slot's place is finished"), row.moves > 0 && !row.refused)
      << log.text();
  if (row.refused) {
    EXPECT_TRUE(
        log.Contains("ERROR: Savegame slot 1 holds parts of different saves (a save was cut off before "
                     "all its parts were in place)"))
        << log.text();
    EXPECT_TRUE(log.Contains("ERROR: Savegame slot 1 is damaged; nothing was loaded and the game goes on"));
    EXPECT_FALSE(log.Contains("Execute Pop Scene"));
    return;
  }
  EXPECT_EQ(Find("Well") == nullptr, row.loadsTheSave);
  if (row.loadsTheSave) {
    for (int part = 1; part <= 3; ++part)
      EXPECT_FALSE(std::filesystem::exists(PartPath(part) + ".new")) << part;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GameSaveCutOffTest,
    testing::Values(CutOffSave{"BeforeTheFirstMove", 0, false, false, false},
                    CutOffSave{"AfterTheFirstMove", 1, false, true, false},
                    CutOffSave{"AfterTheSecondMove", 2, false, true, false},
                    CutOffSave{"AfterTheFirstMoveWithItsStagedPartsLost", 1, true, false, true},
                    CutOffSave{"AfterTheSecondMoveWithItsStagedPartLost", 2, true, false, true}),
    [](const testing::TestParamInfo<CutOffSave>& info) { return std::string(info.param.what); });

// Saves damaged as disks and copies damage them: cut short, a bit flipped, bytes zeroed, overwritten
// with noise, in each part. Each is refused before anything is queued; the running game goes on.
TEST_F(GameSaveTest, DamagedSavesAreRefusedBeforeTheRestoreAndTheGameGoesOn) {
  LoadInOneFrame("Town");
  ASSERT_FALSE(database->SaveGame(Slot));
  std::string parts[4];
  for (int part = 1; part <= 3; ++part) parts[part] = ReadFile(PartPath(part));
  u32 seed = 17;
  auto noise = [&](std::string bytes, size_t from, size_t count) {
    for (size_t i = from; i < from + count && i < bytes.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      bytes[i] = char(seed >> 16);
    }
    return bytes;
  };
  for (int part = 1; part <= 3; ++part) {
    const std::string& whole = parts[part];
    const size_t size = whole.size();
    std::vector<std::pair<std::string, std::string>> damaged;
    for (size_t cut : {size_t(1), size_t(7), size / 2, size - 1})
      damaged.emplace_back("cut to " + std::to_string(cut), whole.substr(0, cut));
    for (size_t at = 0; at < size; at += size / 9 + 1) {
      std::string flipped = whole;
      flipped[at] = char(flipped[at] ^ (1 << (at % 8)));
      damaged.emplace_back("bit flipped at " + std::to_string(at), flipped);
      std::string zeroed = whole;
      std::fill(zeroed.begin() + long(at), zeroed.begin() + long(std::min(size, at + 16)), '\0');
      if (zeroed != whole) damaged.emplace_back("zeroed at " + std::to_string(at), zeroed);
      damaged.emplace_back("noise at " + std::to_string(at), noise(whole, at, 32));
    }
    damaged.emplace_back("all noise", noise(whole, 0, size));
    for (const auto& [what, bytes] : damaged) {
      SCOPED_TRACE(testing::Message() << "part " << part << " " << what);
      WriteFile(PartPath(part), bytes);
      log.Clear();
      EXPECT_FALSE(database->LoadGame(Slot));
      EXPECT_TRUE(log.Contains("ERROR: Savegame slot 1 is damaged; nothing was loaded and the game goes on"))
          << log.text();
      database->Frame(1);
      EXPECT_FALSE(log.Contains("Execute Pop Scene"));
      EXPECT_FALSE(database->HasLoadFailed());
      EXPECT_NE(Find("Well"), nullptr);
    }
    WriteFile(PartPath(part), whole);
  }
  ASSERT_TRUE(database->LoadGame(Slot)) << log.text();
  database->Frame(1);
  EXPECT_FALSE(database->HasLoadFailed());
}

// A save of the version before parts carried their check (the same parts without their tie and
// check) still loads, said to be read unchecked.
TEST_F(GameSaveTest, ASaveWithoutChecksLoadsUnchecked) {
  LoadInOneFrame("Town");
  ASSERT_FALSE(database->SaveGame(Slot));
  for (int part = 1; part <= 3; ++part) {
    const std::string bytes = ReadFile(PartPath(part));
    WriteFile(PartPath(part), bytes.substr(0, bytes.size() - ZSaveGame::PartTrailerSize));
  }
  DeleteWell();
  ASSERT_TRUE(database->LoadGame(Slot)) << log.text();
  database->Frame(1);
  EXPECT_FALSE(database->HasLoadFailed());
  EXPECT_NE(Find("Well"), nullptr);
  EXPECT_TRUE(log.Contains("has no checksum (an older version saved it); it is read unchecked"));
}

TEST_F(GameSaveTest, DeletingASlotRemovesAllItsParts) {
  LoadInOneFrame("Town");
  ASSERT_FALSE(database->SaveGame(Slot));
  ASSERT_TRUE(PartExists(3));
  EXPECT_TRUE(database->DeleteSaveSlot(Slot));
  for (int part = 1; part <= 3; ++part) EXPECT_FALSE(PartExists(part)) << part;
  EXPECT_TRUE(database->DeleteSaveSlot(Slot));  // an empty slot is gone already
  EXPECT_FALSE(database->LoadGame(Slot));
  EXPECT_TRUE(log.Contains("Execute Push Scene StartLoader"));
}

TEST_F(GameSaveTest, SavedPointersNameTheRenderersInstalledPrimitiveBuffer) {
  LoadInOneFrame("Town");
  ASSERT_NE(renderer->GetPrimBuffer(), nullptr);
  s32 kind = 0;
  u32 offset = 0;
  ZSavePointer::Encode(renderer->GetPrimBuffer() + 24, &kind, &offset);
  EXPECT_EQ(kind, ZSavePointer::PrimBuffer);
  EXPECT_EQ(offset, 24u);
  database->Shutdown();
  EXPECT_EQ(ZSavePointer::BlockSize(ZSavePointer::PrimBuffer), 0u);
}

}  // namespace
