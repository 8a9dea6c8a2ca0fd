#include "engine/geomsbase/zsndobj.h"

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZSNDOBJ, "ZSTDOBJ", GEOMTYPE_ZSNDOBJ, 0);

namespace {

// Node flags a sound source never carries.
constexpr u32 ClearedNodeFlags = 0x38003;
// Distances are given in metres; scene units are centimetres.
constexpr float MetresToUnits = 100.0f;
constexpr float FarFactor = 1.28f;
// The extent of the debug box without a record: twice a minimum distance of one metre.
constexpr float DefaultDebugExtent = 200.0f;

// Record values of a new source.
constexpr u32 NewSourceType = 1;
constexpr u32 NewSourceKind = 2;
constexpr u32 NewSourceFlags = SOURCEFLAG_DELETE | SOURCEFLAG_4 | SOURCEFLAG_GROUP;
constexpr float FullCone = 360.0f;
constexpr float NewMinDistance = 10000.0f;
constexpr float NewMaxDistance = 12800.0f;
// A silent source keeps these distances.
constexpr float SilentMinDistance = 1.0f;
constexpr float SilentMaxDistance = 2.0f;

// Program-wide message numbers, registered by every new sound source.
u16 g_deleteSound = 0;
u16 g_activateSound = 0;
u16 g_deactivateSound = 0;

bool LoadingSaveGame() {
  ZEngineDataBase* database = EngineDataBase();
  return database && database->IsLoadingSaveGame();
}

// The distance rule: the maximum distance grows with the volume; a silent source keeps 1 and 2.
void SetDistances(ZSoundObject* record, float minDistance) {
  if (record->volume == 0.0f) {
    record->minDistance = SilentMinDistance;
    record->maxDistance = SilentMaxDistance;
    return;
  }
  record->minDistance = minDistance;
  record->maxDistance = minDistance * record->volume * FarFactor;
}

}  // namespace

ZSNDOBJ::ZSNDOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {
  if (node) node->ModifyFlags(0, ClearedNodeFlags);
  g_deleteSound = EngineMessageId("DeleteSound");
  g_activateSound = EngineMessageId("ActivateSound");
  g_deactivateSound = EngineMessageId("DeactivateSound");
  ZSoundDllBase* module = EngineSoundModule();
  if (!module || LoadingSaveGame()) return;
  m_record = module->AllocSourceRecord();
  if (m_record) InitRecord();
}

void ZSNDOBJ::InitRecord() {
  ZSoundObject* record = m_record;
  record->emitterRef = RefOf(this);
  record->state = SOUNDSTATE_STOPPED;
  record->type = NewSourceType;
  record->kind = NewSourceKind;
  record->group = 0;
  record->flags = NewSourceFlags;
  record->coneInner = FullCone;
  record->coneOuter = FullCone;
  record->coneVolume = 0.0f;
  record->lowPassCutOff = 0.0f;
  record->minDistance = NewMinDistance;
  record->maxDistance = NewMaxDistance;
  record->times[0] = record->times[1] = 0.0f;
  record->bankOffset = 0;
  record->volume = 1.0f;
  record->scale = 1.0f;
  record->autoFadeTime = 0.0f;
}

ZSNDOBJ::~ZSNDOBJ() {
  ZEngineDataBase* database = EngineDataBase();
  ZSoundObject* record = m_record;
  if (m_handle && database) {
    record = database->GetSoundSource(m_handle);
    // The handle must not name the record once the sound module has it back.
    database->UnregisterSoundSource(m_handle);
  }
  ZSoundDllBase* module = EngineSoundModule();
  if (!module || !record) return;
  record->emitterRef = 0;
  if (!record->inUse) return;
  StopSoundSource(record);
  ReleaseSoundSource(record);
}

// Properties -------------------------------------------------------------------------------------

void ZSNDOBJ::ReadProperties(DBLK* block) {
  ZGEOM::ReadProperties(block);
  if (!EngineSoundModule() || !m_record || LoadingSaveGame()) {
    block->NextGroup();
    return;
  }
  ReadSourceProperties(block);
  block->NextGroup();
}

void ZSNDOBJ::ReadSourceProperties(DBLK* block) {
  ZSoundObject* record = m_record;
  s32 type = 0;
  block->GetInts(&type, 1);
  // Negative types are no more known than those past the last.
  if (u32(type) >= u32(SourceTypeCount)) {
    SysCom->SetSource(ZSRC)->Printf("ZSNDOBJ: Got unknown source type");
    CallFatalErrorHook();
    return;
  }
  record->type = u32(type) + 1;
  s32 sound = 0;
  block->GetInts(&sound, 1);
  record->bankOffset = u32(sound);
  float cone[4] = {};
  block->GetFloats(cone, 4);
  record->coneInner = cone[0];
  record->coneOuter = cone[1];
  record->coneVolume = cone[2];
  record->lowPassCutOff = cone[3];
  s32 value = 0;
  if (block->GetType() == DBLK_LONG) block->GetInts(&value, 1);  // AutoAttach: not used
  if (block->GetType() == DBLK_LONG) {
    block->GetInts(&value, 1);
    if (value) record->flags |= SOURCEFLAG_LOOP;
    float volumeAndDistance[2] = {};
    block->GetFloats(volumeAndDistance, 2);
    record->volume = volumeAndDistance[0];
    SetDistances(record, volumeAndDistance[1] * MetresToUnits);
    block->GetInts(&value, 1);
    record->group = u32(value);
    record->flags |= SOURCEFLAG_GROUP;
    block->GetInts(&value, 1);
    record->flags = value ? record->flags | SOURCEFLAG_DELETE : record->flags & ~SOURCEFLAG_DELETE;
  }
  if (record->coneVolume > 0.0f) record->coneVolume = -record->coneVolume;
  record->autoFadeTime = 0.0f;
  if (block->GetType() == DBLK_FLOAT) block->GetFloats(&record->autoFadeTime, 1);
}

// Starting and stopping ------------------------------------------------------------------------------

void ZSNDOBJ::PreInit() {
  if (!m_record) {
    delete this;
    return;
  }
  m_record->startTime = SysInterface ? SysInterface->GetGameTicks() : 0;
  m_record->parentRef = RefOf(GetParent());
  ZEngineDataBase* database = EngineDataBase();
  if (database && !m_handle) m_handle = database->RegisterSoundSource(m_record);
  m_record->playingSound = m_record->bankOffset;
  Start();
}

void ZSNDOBJ::Start() {
  ZBaseGeom* node = GetNode();
  if (node && node->Has(ZBaseGeom::Inactive)) return;
  ZSoundDllBase* module = EngineSoundModule();
  if (!module) {
    delete this;
    return;
  }
  // A record that was not found again after a load has nothing to play.
  if (!m_record) return;
  m_record->state = SOUNDSTATE_STOPPED;
  if (!module->StartSource(m_handle)) {
    m_record->flags &= SOURCEFLAG_DELETE;
    if (m_record->flags & SOURCEFLAG_DELETE) delete this;
    return;
  }
  if (node) {
    m_record->position = node->GetPos();
    m_record->direction = node->GetMat().r[0];
  }
  ZEngineDataBase* database = EngineDataBase();
  if (database && database->GetSoundDisplay()) SetDebugDisplay(true);
  m_playing = true;
}

void ZSNDOBJ::Stop() {
  if (m_handle && !m_playing)
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZSNDOBJ::Stop() called on nonplaying object (%s)",
                                    GetShownName());
  if (ZSoundDllBase* module = EngineSoundModule()) module->StopSource(m_handle);
  m_playing = false;
}

void ZSNDOBJ::OnActiveChanged(bool active) {
  ZGEOM::OnActiveChanged(active);
  active ? Start() : Stop();
}

void* ZSNDOBJ::OnMessage(u32 message, uword data) {
  ZGEOM::OnMessage(message, data);
  u16 id = u16(message);
  if (id == 0) return nullptr;
  if (id == g_deleteSound) {
    RequestDelete();
  } else if (id == g_activateSound) {
    OnActiveChanged(true);
  } else if (id == g_deactivateSound) {
    OnActiveChanged(false);
  }
  return nullptr;
}

// A playing sound fades to half its volume before the sound module removes it.
void ZSNDOBJ::RequestDelete() {
  if (!m_record) return;
  if (m_record->state == SOUNDSTATE_PLAYING || m_record->state == SOUNDSTATE_PLAYING2) {
    m_record->fading = 1;
    m_record->fadeStart = SysInterface ? float(SysInterface->GetEngineTime()) / 1024.0f : 0.0f;
    m_record->fadeVolume = m_record->volume;
    m_record->fadeTarget = m_record->volume * 0.5f;
    return;
  }
  m_record->state = SOUNDSTATE_REMOVE;
  if (ZSoundDllBase* module = EngineSoundModule()) module->StopSource(m_handle);
}

// Ranges and bounds ------------------------------------------------------------------------------

void ZSNDOBJ::SetRange(float distance) {
  if (m_record) SetDistances(m_record, distance * MetresToUnits);
}

void ZSNDOBJ::SetBoundsSize(float size) {
  ZBaseGeom* node = GetNode();
  if (!node) return;
  node->SetBoundRadius(size);
  node->SetBoundSize({size, size, size});
  node->SetBoundCenter({0.0f, 0.0f, 0.0f});
}

bool ZSNDOBJ::GetBounds() {
  ZBaseGeom* node = GetNode();
  if (!node) return false;
  if (!(GetFlags() & GEOMDEBUG_DRAW)) {
    node->ClearBox();
    return true;
  }
  SetBoundsSize(EngineSoundModule() && m_record ? 2.0f * m_record->minDistance : DefaultDebugExtent);
  return true;
}

// Copies, saved games and the dump ---------------------------------------------------------------------

void ZSNDOBJ::CopyFrom(ZGEOM* other) {
  ZGEOM::CopyExtraData(other);
  auto* source = dynamic_cast<ZSNDOBJ*>(other);
  if (!source) return;
  m_playing = source->m_playing;
  if (!EngineSoundModule() || !m_record || !source->m_record) return;
  CopySoundSettings(m_record, source->m_record);
  // The notify lists stay with the other record: each record frees its own.
  for (ZSoundNotifyLink*& list : m_record->notify) list = nullptr;
}

bool ZSNDOBJ::Save(ZSaveGame* writer) {
  if (!ZGEOM::Save(writer)) return false;
  writer->Write(s32(m_handle))->Write(u8(m_playing));
  return true;
}

bool ZSNDOBJ::Load(ZLoadGame* reader) {
  if (!ZGEOM::Load(reader)) return false;
  s32 handle = 0;
  u8 playing = 0;
  reader->Read(&handle);
  reader->Read(&playing);
  m_handle = u32(handle);
  m_playing = playing != 0;
  ZEngineDataBase* database = EngineDataBase();
  m_record = database ? database->GetSoundSource(m_handle) : nullptr;
  return true;
}

void ZSNDOBJ::DebugDump(int indent, int) { DumpLine(indent, "nosounddll"); }

void ZSNDOBJ::ClearNodeFlags(uword, uword) {
  if (GetNode()) GetNode()->ModifyFlags(0, ClearedNodeFlags);
}

void ZSNDOBJ::SetTimeValue(float value) {
  if (!m_record) return;
  m_record->times[0] = value - m_record->times[1];
  m_record->times[1] = value;
}

float ZSNDOBJ::GetTimeValue() { return m_record ? m_record->times[1] : 0.0f; }
