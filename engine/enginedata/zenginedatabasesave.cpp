// Saved games. A game is saved into three part files of a slot: part 1 names the scene, part 2
// holds the database's own values, the timing state, the value stores and the message names, and
// part 3 the scene's objects and routines and the state of the modules. A restore runs over a scene
// load: LoadGame queues the saved scene, the loader reads part 2 before the scene's files and part
// 3 in place of the scene's initialisation.
//
// A save takes the slot only whole: its parts are written beside the slot's and moved in together,
// each carrying the save's number. A save whose moves were cut off (the program ended between them)
// is finished from its staged parts before the slot is read or saved again; parts of two saves that
// cannot be finished so are refused. A slot is read through before anything is queued: a missing, damaged
// (its checksum does not match) or cut-short part refuses the load and the running game goes on untouched. A
// save of the running scene is also checked against the scene's objects (the indices, runs and classes of
// part 3) before the scene is left. What can still only be found wrong while restoring (an object's or
// routine's own record, a save of another scene that does not fit it) fails the restore: the half-restored
// scene is taken down like any scene that fails to load, the program-wide values part 2 replaced are
// put back as they were before the restore, and the load-failed byte tells the caller.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/eventlist.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/movednodelist.h"
#include "engine/enginedata/scenerecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedatafactory.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/enginedata/zsaveslot.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

constexpr s32 SaveVersion = 64;
constexpr u32 SaveBlockSize = 4000000;
enum : int { ScenePart = 1, InfoPart = 2, StatePart = 3, PartCount = 3 };
// Nodes a restore hands to the moved-node list: dynamic and placed in rooms automatically, and
// neither switched off, hidden nor out of the room lists.
constexpr u32 MoverFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
constexpr u32 MoverExcluded = ZBaseGeom::Inactive | ZBaseGeom::Hidden | ZBaseGeom::NoRoomLists;

// The database's own values in part 2, in their saved order.
struct SavedInfo {
  u8 paused = 0;
  u8 pauseRequested = 0;
  s32 pauseStart = 0;
  s32 uniqueId = 0;
  u8 cheatFlag = 0;

  // Gives the values to the database's fields of theirs.
  void Into(u8* toPaused, u8* toPauseRequested, ZTime* toPauseStart, s32* toUniqueId, u8* toCheatFlag) const {
    *toPaused = paused;
    *toPauseRequested = pauseRequested;
    *toPauseStart = pauseStart;
    *toUniqueId = uniqueId;
    *toCheatFlag = cheatFlag;
  }
};

// Part 2's buffers: the database's own values, the timing state, the value stores and the message
// names, all of them the program's rather than a scene's but for the scene's value store.
void WriteInfoBuffers(ZSaveGame* writer, const SavedInfo& info, ZEngineDataBase* database) {
  writer->SelectBuffer(SAVEBUFFER_INFOBLOCK);
  writer->Write(info.paused)
      ->Write(info.pauseRequested)
      ->Write(info.pauseStart)
      ->Write(info.uniqueId)
      ->Write(info.cheatFlag);
  if (SysInterface) SysInterface->SaveState(writer);
  writer->SelectBuffer(SAVEBUFFER_COMVALS);
  database->GetSceneCom()->Save(writer);
  GlobalCom.Save(writer);
  database->SaveMessageNames(writer);
}

void ReadInfoBlock(ZLoadGame* reader, SavedInfo* info) {
  reader->SelectBuffer(SAVEBUFFER_INFOBLOCK);
  reader->Read(&info->paused);
  reader->Read(&info->pauseRequested);
  reader->Read(&info->pauseStart);
  reader->Read(&info->uniqueId);
  reader->Read(&info->cheatFlag);
}

// Takes part 2's buffers but for the database's own values, which it gives back; false when a value
// store could not be read whole.
bool ReadInfoBuffers(ZLoadGame* reader, SavedInfo* info, ZEngineDataBase* database) {
  ReadInfoBlock(reader, info);
  if (SysInterface) SysInterface->LoadState(reader);
  reader->SelectBuffer(SAVEBUFFER_COMVALS);
  bool stores = database->GetSceneCom()->Load(reader);
  stores = GlobalCom.Load(reader) && stores;
  database->LoadMessageNames(reader);
  if (CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr)
    configuration->Initialise();
  return stores && !reader->HasFailed();
}

// Part 2's buffers as the running game held them while a restore runs: a restore that fails puts
// them back, so the game after it holds nothing of the save (the profile, the options and the
// statistics among the program-wide values). Empty while no restore runs.
std::vector<std::vector<u8>> ValuesBeforeRestore;

// Gives their memory back as well: none is held from one restore to the next or to the program's end.
void ForgetValuesBeforeRestore() { std::vector<std::vector<u8>>().swap(ValuesBeforeRestore); }

void KeepValuesBeforeRestore(const SavedInfo& info, ZEngineDataBase* database) {
  ZSaveGame writer;
  WriteInfoBuffers(&writer, info, database);
  ForgetValuesBeforeRestore();
  for (int type = SAVEBUFFER_INFOBLOCK; type <= SAVEBUFFER_MESSAGES; ++type)
    ValuesBeforeRestore.push_back(writer.GetBuffer(type));
}

// Whether something that is not a readable part file stands where the slot's part belongs.
bool SavePartInTheWay(int slot, int part) {
  zstring name;
  SysFile->BuildSaveFileName(&name, slot, part);
  return SysFile->Exists(name.c_str(), true);
}

void ReportDamagedSlot(int slot) {
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: Savegame slot %d is damaged; nothing was loaded and the game goes on. Save again to replace "
      "it.",
      slot);
}

int LoadSlot() { return SysInterface ? SysInterface->GetLoadSlot() : 0; }

void FlushFirstDrawBase() {
  if (ZRenderDraw* window = FirstRenderWindow()) window->FlushDrawBase();
}

// Whether the part holds the buffer a restore selects; a part without it is refused with an error
// rather than ending in the fatal-error hook.
bool HasSavedBuffer(ZLoadGame* reader, int type, int slot) {
  if (reader->HasBuffer(type)) return true;
  SysCom->SetSource(ZSRC)->Printf("ERROR: Savegame slot %d lacks its buffer %s", slot,
                                  ZSaveGame::BufferName(u32(type) + 1));
  return false;
}

bool HasInfoBuffers(ZLoadGame* reader, int slot) {
  for (int type : {SAVEBUFFER_INFOBLOCK, SAVEBUFFER_COMVALS, SAVEBUFFER_MESSAGES}) {
    if (!HasSavedBuffer(reader, type, slot)) return false;
  }
  return !SysInterface || HasSavedBuffer(reader, SAVEBUFFER_SYSIF, slot);
}

// Part 2 read through into scratch values: whether a restore can take it whole. The value stores
// empty themselves on a damaged stream, so they are tried on copies first.
bool InfoPartReads(ZLoadGame* reader, int slot) {
  if (!HasInfoBuffers(reader, slot)) return false;
  SavedInfo info;
  ReadInfoBlock(reader, &info);
  // Flags saved as 0 or 1: anything else is damage, which would leave the game paused for good.
  if (info.paused > 1 || info.pauseRequested > 1 || info.cheatFlag > 1) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Savegame slot %d has a damaged pause state", slot);
    return false;
  }
  auto scene = std::make_unique<CCom>();
  std::vector<u64> area((GlobalCom.GetCapacity() + 7) / 8);
  CGlobalCom global(area.data(), GlobalCom.GetCapacity());
  reader->SelectBuffer(SAVEBUFFER_COMVALS);
  bool stores = scene->Load(reader) && global.Load(reader);
  reader->SelectBuffer(SAVEBUFFER_MESSAGES);
  for (int number = 0; number < ZEngineDataBase::MessageNameCount; ++number) {
    char* text = nullptr;
    reader->Read(&text);
    EngineFree(text);
  }
  return stores && !reader->HasFailed();
}

// Part 3 is checked for what every restore reads: the scene's objects and routines.
bool StatePartHolds(ZLoadGame* reader, int slot) {
  for (int type = SAVEBUFFER_DELETEDNONRUNTIMEGENGEOMS; type <= SAVEBUFFER_EVENTSDATA; ++type) {
    if (!HasSavedBuffer(reader, type, slot)) return false;
  }
  return true;
}

}  // namespace

// Saving ---------------------------------------------------------------------------------------------

bool ZEngineDataBase::SaveGame(int slot) {
  FlushFirstDrawBase();
  // One block serves the three parts in turn.
  u8* block = static_cast<u8*>(EngineAlloc(SaveBlockSize));
  if (!block) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: No memory for saving the game in slot %d", slot);
    return true;
  }
  PrepareGeomsForSave(1);
  // A save cut off before is finished first: should this one fail, the slot keeps that one whole.
  ZSaveSlot saved(slot);
  saved.FinishCutOffSave();
  if (SysFile) SysFile->DiscardStagedSave(slot);
  const u32 number = saved.NextSaveNumber();
  // The parts are written beside the slot's own and take their place together, only when all three
  // were written: a failure at any part leaves the save before this one as it was.
  bool failed = SaveScenePart(block, slot, number) || SaveStatePart(block, slot, number) ||
                SaveInfoPart(block, slot, number);
  EngineFree(block);
  PrepareGeomsForSave(0);
  if (!failed && SysFile && SysFile->CommitSave(slot)) return false;
  if (SysFile) SysFile->DiscardStagedSave(slot);
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: The game could not be saved in slot %d (is the disk full?); the save made before is kept",
      slot);
  return true;
}

void ZEngineDataBase::PrepareGeomsForSave(int value) {
  if (!m_rootGroup) return;
  for (ZBaseGeom* node = m_rootGroup->GetNode(); node; m_rootGroup->GetNextChild(&node)) {
    if (ZGEOM* geom = node->GetOwner()) geom->PrepareSave(value);
  }
}

const char* ZEngineDataBase::SavedSceneName() {
  const char* name = RunningSceneName();
  // A scene inside the scenes folder is saved by its name there, so the game loads again when the
  // folder has moved.
  zstring scenes = SysInterface ? SysInterface->GetScenesPath() : zstring();
  if (scenes.length() && StrNCmpNoCase(name, scenes.c_str(), scenes.length()) == 0) {
    name += scenes.length();
    if (*name == '\\' || *name == '/') ++name;
  }
  return name;
}

const char* ZEngineDataBase::RunningSceneName() {
  // The running scene is the newest record that stands for a loaded scene; a request queued in the
  // same frame is not it.
  REFTABITER it;
  m_sceneList.StartLoop(&it);
  while (uword* listRecord = m_sceneList.GetNextRecordNoCheck(&it)) {
    SceneRecord* record = RecordOf(listRecord);
    if (record->push && !record->active) return record->name;
  }
  return "";
}

bool ZEngineDataBase::SaveScenePart(u8* block, int slot, u32 saveNumber) {
  const char* name = SavedSceneName();
  ZSaveGame writer(block, SaveBlockSize);
  writer.SetPartRange(SAVEBUFFER_VERSIONANDSCENENAME, SAVEBUFFER_VERSIONANDSCENENAME);
  writer.SetSaveNumber(saveNumber);
  writer.SelectBuffer(SAVEBUFFER_VERSIONANDSCENENAME);
  writer.WriteInt32(SaveVersion)->Write(name);
  return writer.Save(slot, ScenePart);
}

bool ZEngineDataBase::SaveStatePart(u8* block, int slot, u32 saveNumber) {
  ZSaveGame writer(block, SaveBlockSize);
  writer.SetPartRange(SAVEBUFFER_DELETEDNONRUNTIMEGENGEOMS, SAVEBUFFER_GAMEDATA);
  writer.SetSaveNumber(saveNumber);
  bool failed = false;
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->SaveState(&writer);
  if (m_geomStore && !m_geomStore->SaveGeoms(&writer)) failed = true;
  if (ZRenderBaseDll* renderer = GetRenderModule()) renderer->Save(&writer);
  if (ScriptEngine) ScriptEngine->SaveGame(&writer);
  if (GameDataFactory && GameDataFactory->save) GameDataFactory->save(&writer);
  // The input actions follow the group table in its buffer.
  writer.SelectBuffer(SAVEBUFFER_ATTACHTABLE);
  if (ZInputActions* actions = EngineInputActions()) actions->SaveState(&writer);
  return writer.Save(slot, StatePart) || failed;
}

bool ZEngineDataBase::SaveInfoPart(u8* block, int slot, u32 saveNumber) {
  ZSaveGame writer(block, SaveBlockSize);
  writer.SetPartRange(SAVEBUFFER_INFOBLOCK, SAVEBUFFER_MESSAGES);
  writer.SetSaveNumber(saveNumber);
  WriteInfoBuffers(&writer, {m_paused, m_pauseRequested, s32(m_pauseStart), m_uniqueId, m_cheatFlag}, this);
  return writer.Save(slot, InfoPart);
}

// Loading --------------------------------------------------------------------------------------------

bool ZEngineDataBase::LoadGame(int slot) {
  FlushFirstDrawBase();
  ZSaveSlot(slot).FinishCutOffSave();
  // An empty slot starts the game over through the loader scene; one whose first part is there
  // but is no file (a folder in its place) is damaged and leaves the game as it is.
  if (!SysFile || SysFile->GetSavePartSize(slot, ScenePart) < 0) {
    if (SavePartInTheWay(slot, ScenePart)) {
      ReportDamagedSlot(slot);
      return false;
    }
    RestartFromLoader(1);
    return false;
  }
  ZLoadGame reader;
  reader.SetPartRange(SAVEBUFFER_VERSIONANDSCENENAME, SAVEBUFFER_VERSIONANDSCENENAME);
  if (!reader.Load(slot, ScenePart) || !HasSavedBuffer(&reader, SAVEBUFFER_VERSIONANDSCENENAME, slot)) {
    ReportDamagedSlot(slot);
    return false;
  }
  reader.SelectBuffer(SAVEBUFFER_VERSIONANDSCENENAME);
  s32 version = 0;
  reader.Read(&version);
  if (version != SaveVersion) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: The saved game in slot %d was made by another version of the game (save version %d, this "
        "version reads %d); nothing was loaded and the game goes on. Save again to replace it.",
        slot, version, SaveVersion);
    return false;
  }
  char* text = nullptr;
  reader.Read(&text);
  std::unique_ptr<char, void (*)(void*)> name(text, EngineFree);
  if (!name || !name.get()[0]) {
    RestartFromLoader(1);
    return false;
  }
  // The running game is left only for a slot that can be restored whole; a name too long for a
  // scene request would load another scene than the one saved.
  if (reader.HasFailed() || strlen(name.get()) >= SceneRecord::NameSize ||
      !CheckSavedGame(slot, name.get(), reader.SaveNumber())) {
    ReportDamagedSlot(slot);
    return false;
  }
  ClearSceneRequests();
  PushSceneRequest(name.get());
  if (SysInterface) SysInterface->SetLoadSlot(slot);
  return true;
}

bool ZEngineDataBase::CheckSavedGame(int slot, const char* sceneName, u32 saveNumber) {
  ZLoadGame info;
  if (!info.Load(slot, InfoPart) || !InfoPartReads(&info, slot)) return false;
  ZLoadGame state;
  if (!state.Load(slot, StatePart) || !StatePartHolds(&state, slot)) return false;
  if (info.SaveNumber() != saveNumber || state.SaveNumber() != saveNumber) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Savegame slot %d holds parts of different saves (a save was cut off before all its parts "
        "were in place)",
        slot);
    return false;
  }
  // The restore loads the saved scene fresh from its files: when that is the running scene, its
  // objects tell ahead whether the save fits them.
  bool sameScene = StrCmpNoCase(sceneName, SavedSceneName()) == 0;
  return !sameScene || !m_geomStore || m_geomStore->CheckSavedGeoms(&state);
}

void ZEngineDataBase::EndFailedRestore() {
  SysCom->SetSource(ZSRC)->Printf("ERROR: The saved game of slot %d could not be restored", LoadSlot());
  m_loadFailed = 1;
  m_restoringSaveGame = 0;
  if (SysInterface) SysInterface->SetLoadSlot(0);
  if (ValuesBeforeRestore.empty()) return;
  ZLoadGame held;
  for (int type = SAVEBUFFER_INFOBLOCK; type <= SAVEBUFFER_MESSAGES; ++type)
    held.SetBuffer(type, ValuesBeforeRestore[size_t(type - SAVEBUFFER_INFOBLOCK)]);
  ForgetValuesBeforeRestore();
  SavedInfo info;
  if (!ReadInfoBuffers(&held, &info, this))
    SysCom->SetSource(ZSRC)->Printf("ERROR: The values held before the restore could not all be put back");
  info.Into(&m_paused, &m_pauseRequested, &m_pauseStart, &m_uniqueId, &m_cheatFlag);
}

void ZEngineDataBase::LoadGamePart2() {
  int slot = LoadSlot();
  ForgetValuesBeforeRestore();
  ZLoadGame reader;
  reader.SetPartRange(SAVEBUFFER_INFOBLOCK, SAVEBUFFER_MESSAGES);
  if (!reader.Load(slot, InfoPart) || !HasInfoBuffers(&reader, slot)) {
    EndFailedRestore();
    return;
  }
  m_restoringSaveGame = 1;
  // A restore that fails later, past the checks made before the level was left, takes nothing of
  // the save with it.
  KeepValuesBeforeRestore({m_paused, m_pauseRequested, s32(m_pauseStart), m_uniqueId, m_cheatFlag}, this);
  SavedInfo info;
  const bool read = ReadInfoBuffers(&reader, &info, this);
  info.Into(&m_paused, &m_pauseRequested, &m_pauseStart, &m_uniqueId, &m_cheatFlag);
  if (!read) EndFailedRestore();
}

void ZEngineDataBase::LoadGamePart3() {
  int slot = LoadSlot();
  if (SysInterface) SysInterface->ClearBusyFlag();
  ZLoadGame reader;
  reader.SetPartRange(SAVEBUFFER_DELETEDNONRUNTIMEGENGEOMS, SAVEBUFFER_GAMEDATA);
  if (!reader.Load(slot, StatePart) || !RestoreSavedState(&reader, slot)) {
    EndFailedRestore();
    return;
  }
  if (SysInterface) {
    SysInterface->SetLoadSlot(0);
    SysInterface->SetBusyFlag();
  }
  m_restoringSaveGame = 0;
  ForgetValuesBeforeRestore();
  if (m_frameList) m_frameList->Merge();
  EnterRestoredMovers();
}

bool ZEngineDataBase::RestoreSavedState(ZLoadGame* reader, int slot) {
  ZRenderBaseDll* renderer = GetRenderModule();
  if (!StatePartHolds(reader, slot) || !m_geomStore) return false;
  if (renderer && (!HasSavedBuffer(reader, SAVEBUFFER_RENDER, slot) || !renderer->Load(reader))) return false;
  ZSoundDllBase* sound = EngineSoundModule();
  if (sound && !sound->LoadState(reader)) return false;
  if (!m_geomStore->LoadGeoms(reader)) return false;
  if (renderer) renderer->PostLoad(reader);
  if (ScriptEngine) {
    if (!HasSavedBuffer(reader, SAVEBUFFER_SCRIPTS, slot)) return false;
    ScriptEngine->LoadGame(reader);
  }
  if (GameDataFactory && GameDataFactory->load && !GameDataFactory->load(reader)) return false;
  // The input actions read on where the group table ended.
  reader->SelectBuffer(SAVEBUFFER_ATTACHTABLE);
  if (ZInputActions* actions = EngineInputActions()) actions->LoadState(reader);
  return !reader->HasFailed();
}

void ZEngineDataBase::EnterRestoredMovers() {
  if (!m_rootGroup || !m_movedNodes) return;
  // Their rooms and lights are found anew.
  for (ZBaseGeom* node = m_rootGroup->GetNode(); node; m_rootGroup->GetNextChild(&node)) {
    if ((node->GetFlags() & MoverFlags) == MoverFlags && !(node->GetFlags() & MoverExcluded))
      m_movedNodes->AddMovedNode(node);
  }
}

bool ZEngineDataBase::DeleteSaveSlot(int slot) {
  if (!SysFile) return false;
  for (int part = 1; part <= PartCount; ++part) {
    zstring name;
    SysFile->BuildSaveFileName(&name, slot, part);
    SysFile->Delete(name.c_str());
    if (SysFile->Exists(name.c_str(), true)) return false;
  }
  return true;
}
