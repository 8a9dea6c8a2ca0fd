// The scene's parts the module keeps: the sound bank (its rules are ZSoundBank's), the sound graph
// and the event controller with its sound events, all released when the scene is popped or the module goes.
#include "engine/audio/soundengine/zdllsound.h"
#include "engine/audio/soundengine/zsoundeventcontroller.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"

// Finds bank objects by name and runs the sound graph and sound events of the scene. Pattern
// lookups go through an offset that the bank turns into an object; the graph is installed first
// and started by a separate call. Without a graph or controller, the calls that need one do
// nothing.
void ZDllSound::SetBankData(u8* data, s32 size) { m_bank.Set(data, size); }

const u8* ZDllSound::FindMaterialMappingByName(const char* pattern) {
  return m_bank.GetObject(m_bank.FindInList(ZSoundBank::MAPPINGS, pattern));
}

const u8* ZDllSound::FindRoom(const char* pattern) {
  return m_bank.GetObject(m_bank.FindInList(ZSoundBank::ROOMS, pattern));
}

void ZDllSound::InstallSoundGraph(u8* data, s32 size) {
  // The old graph goes before the data is checked, so a null call leaves the scene without a
  // graph.
  m_graph.reset();
  m_graphStarted = false;
  if (!data) {
    SysCom->SetSource(ZSRC)->Printf("ZDllSound::InstallSoundGraph - pGraphData = 0");
    return;
  }
  m_graph = std::make_unique<ZSoundGraph>();
  // A negative size counts as empty; cast directly, -1 would become 4,294,967,295.
  m_graph->SetData(data, size < 0 ? 0 : u32(size));
  // This call owns the buffer, so the caller must not use or free it afterwards.
  EngineFree(data);
}

void ZDllSound::InitSoundGraph() {
  if (!m_graph) return;
  m_graph->Initialize();
  // Installing another graph clears this flag, so each new graph needs its own InitSoundGraph
  // call.
  m_graphStarted = true;
}

void ZDllSound::AdjustExit(s32 exit, float openness) {
  if (m_graph) m_graph->AdjustExit(exit, openness);
}

void ZDllSound::FreeSceneParts() {
  m_bank.Release();
  m_graph.reset();
  m_graphStarted = false;
  delete m_eventController;
  // Null turns later event calls into no-ops and makes a repeated release harmless.
  m_eventController = nullptr;
}

void ZDllSound::AddSoundEventListener(ZGEOM* geom) {
  if (m_eventController) m_eventController->AddListener(geom);
}

void ZDllSound::RemoveSoundEventListener(ZGEOM* geom) {
  if (m_eventController) m_eventController->RemoveListener(geom);
}

void ZDllSound::AddSoundEvent(ZGEOM* geom, const ZVec3& worldPosition, u32 kind, u32 sound, uword first,
                              uword second) {
  (void)sound;
  // Checked before AllocEvent, so a rejected call takes no event.
  if (kind == 0 || !m_eventController) return;
  ZSoundEventController::Event* event = m_eventController->AllocEvent();
  event->type = kind;
  event->first = u32(first);
  event->second = u32(second);
  event->position = worldPosition;
  event->source = ZGEOM::RefOf(geom);
}

void ZDllSound::UpdateSoundEvents() {
  if (m_eventController) m_eventController->Update();
}
