// The scene's parts the module keeps: the sound bank (its rules are ZSoundBank's), the sound graph
// block and the event controller, all released when the scene is popped or the module goes.
#include "engine/audio/soundengine/zdllsound.h"
#include "engine/audio/soundengine/zsoundeventcontroller.h"
#include "engine/zstdlib/zmalloc.h"

void ZDllSound::SetBankData(u8* data, s32 size) { m_bank.Set(data, size); }

const u8* ZDllSound::FindMaterialMappingByName(const char* pattern) {
  return m_bank.GetObject(m_bank.FindInList(ZSoundBank::MAPPINGS, pattern));
}

const u8* ZDllSound::FindRoom(const char* pattern) {
  return m_bank.GetObject(m_bank.FindInList(ZSoundBank::ROOMS, pattern));
}

void ZDllSound::InstallSoundGraph(u8* data, s32 size) {
  (void)size;
  if (data != m_graph) EngineFree(m_graph);
  m_graph = data;
  m_graphStarted = false;
}

void ZDllSound::FreeSceneParts() {
  m_bank.Release();
  InstallSoundGraph(nullptr, 0);
  delete m_eventController;
  m_eventController = nullptr;
}

void ZDllSound::AddSoundEventListener(ZGEOM* geom) {
  if (m_eventController) m_eventController->AddListener(geom);
}

void ZDllSound::RemoveSoundEventListener(ZGEOM* geom) {
  if (m_eventController) m_eventController->RemoveListener(geom);
}
