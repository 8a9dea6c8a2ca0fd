// The module's sound objects, bank and sound graph kept to their least: the module makes and owns
// the records the scene's sound operations use, keeps the bank and graph blocks of the scene (engine
// memory, freed when the scene is popped or replaced) and the user's volume settings.
#include <algorithm>

#include "engine/audio/soundengine/zdllsound.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"

void ZDllSound::SetGroupVolume(int group, int setting, int mode) {
  (void)mode;
  if (group >= 0 && group < VolumeGroupCount) m_groupSettings[group] = setting;
}

ZSoundObject* ZDllSound::CreateSoundObject(u32 sound, int) {
  auto* record = new ZSoundObject();
  record->bankOffset = sound;
  m_soundObjects.push_back(record);
  return record;
}

ZSoundObject* ZDllSound::CreatePositionalSoundObject(ZGEOM*, u32 sound, uword, const ZVec3& position) {
  ZSoundObject* record = CreateSoundObject(sound, 0);
  record->position = position;
  return record;
}

ZSoundObject* ZDllSound::AllocSourceRecord() {
  ZSoundObject* record = CreateSoundObject(0, 0);
  record->inUse = 1;
  return record;
}

bool ZDllSound::StartSource(u32 handle) {
  ZEngineDataBase* database = EngineDataBase();
  ZSoundObject* record = database ? database->GetSoundSource(handle) : nullptr;
  return record && record->inUse;
}

void ZDllSound::FreeSoundObject(ZSoundObject* record) {
  auto found = std::find(m_soundObjects.begin(), m_soundObjects.end(), record);
  if (found == m_soundObjects.end()) return;
  m_soundObjects.erase(found);
  delete record;
}

void ZDllSound::FreeSoundObjects() {
  // Notify lists left on records go with the module; a copied record may share its lists.
  std::vector<ZSoundNotifyLink*> lists;
  for (ZSoundObject* record : m_soundObjects) {
    for (ZSoundNotifyLink* list : record->notify) {
      if (list && std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
    }
    delete record;
  }
  m_soundObjects.clear();
  for (ZSoundNotifyLink* list : lists) FreeNotifyList(list);
}

ZSoundNotifyLink* ZDllSound::AddNotifyLink(ZSoundNotifyLink* head, u32 ref) {
  return new ZSoundNotifyLink{head, ref};
}

void ZDllSound::FreeNotifyList(ZSoundNotifyLink* head) {
  while (head) {
    ZSoundNotifyLink* next = head->next;
    delete head;
    head = next;
  }
}

void ZDllSound::SetBankData(u8* data, s32 size) {
  if (data != m_bank) EngineFree(m_bank);
  m_bank = data;
  m_bankSize = data ? size : 0;
}

bool ZDllSound::FindWave(const char* name) { return (void)name, false; }

void ZDllSound::InstallSoundGraph(u8* data, s32 size) {
  (void)size;
  if (data != m_graph) EngineFree(m_graph);
  m_graph = data;
  m_graphStarted = false;
}

void ZDllSound::FreeSceneParts() {
  SetBankData(nullptr, 0);
  InstallSoundGraph(nullptr, 0);
}
