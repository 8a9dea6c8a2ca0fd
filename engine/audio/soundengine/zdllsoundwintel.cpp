/*
 * Does the bookkeeping behind sound requests: create calls allocate records into m_soundObjects,
 * which owns them until FreeSoundObject or the destructor deletes them, while StartSource reaches
 * a record through the engine database by its handle. Bank and graph blocks are taken over from
 * the caller and released with EngineFree when replaced, on PopScene or at destruction.
 * InstallSoundGraph has to come before InitSoundGraph, because it clears the started flag.
 */
#include "engine/audio/soundengine/zdllsoundwintel.h"

#include <algorithm>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"

ZDllSoundWintel::ZDllSoundWintel() {}

ZDllSoundWintel::~ZDllSoundWintel() {
  // Notify lists left on records go with the module; a copied record may share its lists.
  std::vector<ZSoundNotifyLink*> lists;
  for (ZSoundObject* record : m_soundObjects) {
    for (ZSoundNotifyLink* list : record->notify) {
      if (list && std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
    }
    delete record;
  }
  for (ZSoundNotifyLink* list : lists) FreeNotifyList(list);
  EngineFree(m_bank);
  EngineFree(m_graph);
}

void ZDllSoundWintel::Init() { m_running = true; }

void ZDllSoundWintel::Shutdown() { m_running = false; }

void ZDllSoundWintel::PrintStatus() {
  SysCom->SetSource(ZSRC)->Printf("Sound: %s\n", m_running ? "running" : "stopped");
}

void ZDllSoundWintel::SendCommand(u32 command) { m_lastCommand = command; }

void ZDllSoundWintel::SetGroupVolume(int group, int setting, int mode) {
  (void)mode;
  // With four groups, a group of 4 or -1 is ignored and the stored settings stay as they are.
  if (group >= 0 && group < VolumeGroupCount) m_groupSettings[group] = setting;
}

ZSoundObject* ZDllSoundWintel::CreateSoundObject(u32 sound, int) {
  auto* record = new ZSoundObject();
  record->bankOffset = sound;
  m_soundObjects.push_back(record);
  return record;
}

ZSoundObject* ZDllSoundWintel::CreatePositionalSoundObject(ZGEOM*, u32 sound, uword, const ZVec3& position) {
  ZSoundObject* record = CreateSoundObject(sound, 0);
  record->position = position;
  return record;
}

ZSoundObject* ZDllSoundWintel::AllocSourceRecord() {
  ZSoundObject* record = CreateSoundObject(0, 0);
  record->inUse = 1;
  return record;
}

// A missing database, a null record or a record whose inUse is 0 gives false; AllocSourceRecord
// sets that flag.
bool ZDllSoundWintel::StartSource(u32 handle) {
  ZEngineDataBase* database = EngineDataBase();
  ZSoundObject* record = database ? database->GetSoundSource(handle) : nullptr;
  return record && record->inUse;
}

void ZDllSoundWintel::FreeSoundObject(ZSoundObject* record) {
  auto found = std::find(m_soundObjects.begin(), m_soundObjects.end(), record);
  // A null pointer or a record that was not made here is left alone, since the search compares
  // addresses without reading the record.
  if (found == m_soundObjects.end()) return;
  m_soundObjects.erase(found);
  delete record;
}

ZSoundNotifyLink* ZDllSoundWintel::AddNotifyLink(ZSoundNotifyLink* head, u32 ref) {
  return new ZSoundNotifyLink{head, ref};
}

void ZDllSoundWintel::FreeNotifyList(ZSoundNotifyLink* head) {
  while (head) {
    // The next link is read before the delete, since the current one is gone after it.
    ZSoundNotifyLink* next = head->next;
    delete head;
    head = next;
  }
}

void ZDllSoundWintel::PushScene(const char*) { ++m_sceneLevel; }

void ZDllSoundWintel::PopScene() {
  if (m_sceneLevel > 0) --m_sceneLevel;
  SetBankData(nullptr, 0);
  InstallSoundGraph(nullptr, 0);
}

// Passing the block already held keeps its memory and just updates the size; a null block frees
// the old one and forces the size to 0.
void ZDllSoundWintel::SetBankData(u8* data, s32 size) {
  if (data != m_bank) EngineFree(m_bank);
  m_bank = data;
  m_bankSize = data ? size : 0;
}

void ZDllSoundWintel::LoadWaveHeaders(s32 size, const char* path) {
  m_waveHeaders = size >= 0 && path ? path : "";
}

void ZDllSoundWintel::LoadWaveBank(s32 size, const char* path) { m_waveBank = size >= 0 && path ? path : ""; }

void ZDllSoundWintel::InstallSoundGraph(u8* data, s32) {
  if (data != m_graph) EngineFree(m_graph);
  m_graph = data;
  m_graphStarted = false;
}

void PauseAllSoundBuffers() {
  ZDllSoundWintel* sound = EngineSoundModule();
  if (sound) sound->SendCommand(SYNTHCMD_PAUSEALLBUFFERS);
}
