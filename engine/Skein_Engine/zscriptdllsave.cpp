// The script engine module in save games (block 18, SCRIPTS) and the link between a process and
// the geom that owns it.
#include "engine/Skein_Engine/chostinterface.h"
#include "engine/Skein_Engine/loadserialinfo.h"
#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/saveserialinfo.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/Skein_Engine/zscriptdlldata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"

// The block has no tags, only a fixed sequence: plot wildcard, previous line count, scene count,
// then the processes. LoadGame has to read in exactly this order, so a change here needs the same
// change there.
void ZScriptDll::SaveGame(ZSaveGame* writer) {
  if (!writer) return;
  writer->SelectBuffer(SAVEBUFFER_SCRIPTS);
  writer->Write(m_data->plot.c_str());
  writer->Write(m_data->previousPlotLines);
  writer->Write(m_data->sceneCount);
  SaveSerialInfo_t stream(writer);
  stream.Allocate(SaveStreamSize);
  m_data->vm->SaveProcesses(&stream);
}

// The machine is cleared before anything is read, so loaded processes do not mix with those
// already running. Owners are found again through their saved references, so the geoms must be
// resolvable before this is called.
void ZScriptDll::LoadGame(ZLoadGame* reader) {
  if (!reader) return;
  m_data->vm->ClearAll();
  reader->SelectBuffer(SAVEBUFFER_SCRIPTS);
  char* plot = nullptr;
  reader->Read(&plot);
  // A null text becomes the empty wildcard, with which Update plots nothing.
  m_data->plot = plot ? plot : "";
  EngineFree(plot);
  reader->Read(&m_data->previousPlotLines);
  reader->Read(&m_data->sceneCount);
  LoadSerialInfo_t stream(reader);
  m_data->vm->LoadProcesses(&stream);
  // Each geom takes its process back; a process whose geom is gone runs on without one.
  for (Process_t* process : m_data->vm->GetProcessTable()) {
    // Only a process without a parent is linked to a geom. OnProcessFinished makes the same test
    // before it unlinks one.
    if (process->GetParent()) continue;
    if (ZGEOM* geom = CHostInterface::GeomFromRef(process->GetOwnerRef())) AttachLoadedProcess(geom, process);
  }
  SyncEventMap();
}

void ZScriptDll::OnProcessFinished(Process_t* process) {
  if (!process || process->GetParent()) return;
  ZGEOM* geom = CHostInterface::GeomFromRef(process->GetOwnerRef());
  if (!geom) {
    ZLOG("ERROR: Recycled script not registered with any geom ??");
    return;
  }
  if (!DetachGeomScript(geom, process)) ZLOG("Tried to delete script from geom without script");
}

bool ZScriptDll::DetachGeomScript(ZGEOM* geom, Process_t* process) {
  return geom->DetachScriptProcess(process);
}

void ZScriptDll::AttachLoadedProcess(ZGEOM* geom, Process_t* process) { geom->AttachScriptProcess(process); }
