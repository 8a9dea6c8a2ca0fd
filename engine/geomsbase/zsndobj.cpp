#include "engine/geomsbase/zsndobj.h"

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zscalar.h"

ZGEOM_CLASSINFO(ZSNDOBJ, "ZSTDOBJ", GEOMTYPE_ZSNDOBJ, 0);

namespace {

// Node flags a sound source never carries.
constexpr u32 ClearedNodeFlags = 0x38003;
// The extent of the debug box without a record: twice a minimum distance of one metre.
constexpr float DefaultDebugExtent = 200.0f;

// Record values of a new source.
constexpr s32 NewSourceType = SOUNDTYPE_3D;
constexpr s32 NewSourcePriorityClass = 2;
constexpr u32 NewSourceFlags = SOUNDFLAG_FREEWHENENDED | SOUNDFLAG_OCCLUDABLE | SOUNDFLAG_GROUPCHECK;
constexpr float FullCone = 360.0f;
constexpr float NewMinDistance = 10000.0f;
constexpr float NewMaxDistance = 12800.0f;
// A deleted source fades out at half its volume per second.
constexpr float DeleteFadeRate = 0.5f;

// Program-wide message numbers, registered by every new sound source.
u16 g_deleteSound = 0;
u16 g_activateSound = 0;
u16 g_deactivateSound = 0;

bool LoadingSaveGame() {
  ZEngineDataBase* database = EngineDataBase();
  return database && database->IsLoadingSaveGame();
}

}  // namespace

ZSNDOBJ::ZSNDOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {
  if (node) node->ModifyFlags(0, ClearedNodeFlags);
  g_deleteSound = EngineMessageId("DeleteSound");
  g_activateSound = EngineMessageId("ActivateSound");
  g_deactivateSound = EngineMessageId("DeactivateSound");
  ZSoundDllBase* module = EngineSoundModule();
  if (!module || LoadingSaveGame()) return;
  ZSoundObject* record = module->AllocateSoundObject();
  if (!record) return;
  m_soundId = record->id;
  InitRecord(record);
}

ZSoundObject* ZSNDOBJ::GetRecord() const {
  ZSoundDllBase* module = EngineSoundModule();
  return module ? module->GetSoundObject(m_soundId) : nullptr;
}

void ZSNDOBJ::InitRecord(ZSoundObject* record) {
  record->owner = RefOf(this);
  record->state = SOUNDSTATE_IDLE;
  record->type = NewSourceType;
  record->priorityClass = NewSourcePriorityClass;
  record->group = SOUNDGROUP_FX;
  record->flags = NewSourceFlags;
  record->coneInside = FullCone;
  record->coneOutside = FullCone;
  record->coneOutsideVolume = 0.0f;
  record->coneExtra = 0.0f;
  record->minDistance = NewMinDistance;
  record->maxDistance = NewMaxDistance;
  record->pitchChange = record->pitch = 0;
  record->sound = 0;
  record->volume = 1.0f;
  record->distanceScale = 1.0f;
  record->autoFadeTime = 0.0f;
}

ZSNDOBJ::~ZSNDOBJ() {
  ZSoundObject* record = GetRecord();
  if (!record) return;
  // The module must not place its sound at a geom that is gone.
  record->owner = 0;
  StopSoundSource(record);
  ReleaseSoundSource(record);
}

// Properties -------------------------------------------------------------------------------------

void ZSNDOBJ::ReadProperties(DBLK* block) {
  ZGEOM::ReadProperties(block);
  ZSoundObject* record = GetRecord();
  if (record && !LoadingSaveGame()) ReadSourceProperties(block, record);
  block->NextGroup();
}

void ZSNDOBJ::ReadSourceProperties(DBLK* block, ZSoundObject* record) {
  s32 type = 0;
  block->GetInts(&type, 1);
  // Negative types are no more known than those past the last.
  if (u32(type) >= u32(SourceTypeCount)) {
    SysCom->SetSource(ZSRC)->Printf("ZSNDOBJ: Got unknown source type");
    Z_FAIL("a known source type");
    return;
  }
  record->type = type + 1;
  s32 sound = 0;
  block->GetInts(&sound, 1);
  record->sound = u32(sound);
  float cone[4] = {};
  block->GetFloats(cone, 4);
  record->coneInside = cone[0];
  record->coneOutside = cone[1];
  record->coneOutsideVolume = cone[2];
  // The low-pass cut-off is kept where the record keeps its extra cone value.
  record->coneExtra = cone[3];
  s32 value = 0;
  if (block->GetType() == DBLK_LONG) block->GetInts(&value, 1);  // AutoAttach: not used
  if (block->GetType() == DBLK_LONG) {
    block->GetInts(&value, 1);
    if (value) record->flags |= SOUNDFLAG_LOOPING;
    float volumeAndDistance[2] = {};
    block->GetFloats(volumeAndDistance, 2);
    // The source's Volume scales whatever it plays: a sound of the bank brings its own volume with
    // each start, which the factor then scales; a bare wave plays at the source's Volume alone. The
    // factor is saved with the record, so a restart or a loaded game keeps it.
    const float volume = volumeAndDistance[0];
    record->volume = SoundFullVolume;
    record->volumeFactor = volume / SoundFullVolume;
    SetSoundRange(record, volumeAndDistance[1] * SoundMetresToUnits, volume);
    block->GetInts(&value, 1);
    record->group = value;
    record->flags |= SOUNDFLAG_GROUPCHECK;
    block->GetInts(&value, 1);
    record->flags =
        value ? record->flags | SOUNDFLAG_FREEWHENENDED : record->flags & ~SOUNDFLAG_FREEWHENENDED;
  }
  if (record->coneOutsideVolume > 0.0f) record->coneOutsideVolume = -record->coneOutsideVolume;
  record->autoFadeTime = 0.0f;
  if (block->GetType() == DBLK_FLOAT) block->GetFloats(&record->autoFadeTime, 1);
}

// Starting and stopping ------------------------------------------------------------------------------

void ZSNDOBJ::PreInit() {
  ZSoundObject* record = GetRecord();
  if (!record) {
    delete this;
    return;
  }
  record->startTime = SysInterface ? SysInterface->GetClockTime() : 0;
  record->parent = RefOf(GetParent());
  ZEngineDataBase* database = EngineDataBase();
  if (database && !m_handle) m_handle = database->GetSoundObjectId(record);
  record->requestedSound = record->sound;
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
  ZSoundObject* record = GetRecord();
  if (!record) return;
  record->state = SOUNDSTATE_IDLE;
  if (!module->AddNewPlayBuffer(m_handle)) {
    record->flags &= SOUNDFLAG_FREEWHENENDED;
    if (record->flags & SOUNDFLAG_FREEWHENENDED) delete this;
    return;
  }
  if (node) {
    record->position = node->GetPos();
    record->direction = node->GetMat().r[0];
  }
  ZEngineDataBase* database = EngineDataBase();
  if (database && database->GetSoundDisplay()) SetDebugDisplay(true);
  m_playing = true;
}

void ZSNDOBJ::Stop() {
  if (m_handle && !m_playing)
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZSNDOBJ::Stop() called on nonplaying object (%s)",
                                    GetShownName());
  if (ZSoundDllBase* module = EngineSoundModule()) module->StopSoundObject(m_handle);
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

// A playing sound fades out before the sound module removes it; any other is removed at once.
void ZSNDOBJ::RequestDelete() {
  ZSoundObject* record = GetRecord();
  if (!record) return;
  if (record->state == SOUNDSTATE_PLAYING) {
    record->fading = true;
    record->fadeStart = EngineSeconds();
    record->fadeVolume = record->volume;
    record->fadeRate = record->volume * DeleteFadeRate;
    return;
  }
  record->state = SOUNDSTATE_STOPPENDING;
  if (ZSoundDllBase* module = EngineSoundModule()) module->StopSoundObject(m_handle);
}

// Ranges and bounds ------------------------------------------------------------------------------

void ZSNDOBJ::SetRange(float distance) {
  if (ZSoundObject* record = GetRecord()) SetSoundRange(record, distance * SoundMetresToUnits);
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
  ZSoundObject* record = GetRecord();
  SetBoundsSize(record ? 2.0f * record->minDistance : DefaultDebugExtent);
  return true;
}

// Copies, saved games and the dump ---------------------------------------------------------------------

void ZSNDOBJ::CopyFrom(ZGEOM* other) {
  ZGEOM::CopyExtraData(other);
  auto* source = dynamic_cast<ZSNDOBJ*>(other);
  if (!source) return;
  m_playing = source->m_playing;
  ZSoundObject* record = GetRecord();
  ZSoundObject* sourceRecord = source->GetRecord();
  if (record && sourceRecord) CopySoundSettings(record, sourceRecord);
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
  // The saved pool names the record by the same id.
  m_soundId = m_handle;
  return true;
}

void ZSNDOBJ::DebugDump(int indent, int) { DumpLine(indent, "nosounddll"); }

void ZSNDOBJ::ClearNodeFlags(uword, uword) {
  if (GetNode()) GetNode()->ModifyFlags(0, ClearedNodeFlags);
}

void ZSNDOBJ::SetTimeValue(float value) {
  ZSoundObject* record = GetRecord();
  if (!record) return;
  SetSoundPitchOffset(record, TruncToInt32(value));
}

float ZSNDOBJ::GetTimeValue() {
  ZSoundObject* record = GetRecord();
  return record ? float(record->pitch) : 0.0f;
}
