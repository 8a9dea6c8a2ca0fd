#include "engine/dynamics/bodysound.h"

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zengineclock.h"

namespace {

// The ground object's character flag that sends body drags to its sound set.
constexpr u32 CHARFLAG_DRAGSOUNDSET = 0x800;
constexpr float DragInterval = 0.8f;
// Pitch spreads, in 1/1200 octave steps: an impact -25 .. 25, a drag or fall -37 .. 12.
constexpr float PitchSpread = 50.0f;
constexpr float ImpactPitchCentre = 0.5f;
constexpr float DragPitchCentre = 0.75f;

// The time the open interval began (0: none open).
ZTime g_lastBodySoundTime = 0;

// Opens an interval or, within the open one, holds the sound back; a call after the interval ends
// closes it and plays, so sounds come at most in pairs per interval.
bool RateLimitAllows(float interval) {
  ZTime now = EngineNow();
  if (g_lastBodySoundTime == 0) {
    g_lastBodySoundTime = now;
    return true;
  }
  if (now < g_lastBodySoundTime + TruncToInt32(interval * 1024.0f)) return false;
  g_lastBodySoundTime = 0;
  return true;
}

// Starts the sound facing forward with the volume and a pitch drawn around the centre; its sound id,
// 0 when none plays.
u32 StartInRoom(const ZBaseGeom* node, const ZVec3& position, u32 sound, float volume, float pitchCentre) {
  static const ZMat3 Identity = [] {
    ZMat3 m;
    m.SetIdentity();
    return m;
  }();
  u32 soundId = StartSoundInRoom(node, position, Identity, sound);
  ZSoundObject* record = EngineDataBase()->GetSoundObject(soundId);
  if (!record) return soundId;
  record->volumeFactor = volume;
  DrawSoundPitch(record, pitchCentre, PitchSpread);
  return soundId;
}

void PlayImpact(ZSoundDllBase* module, ZEngineDataBase* database, const ZVec3& position, float volume,
                u32 struckObject) {
  ZBaseGeom* node = database->NodeFromRef(struckObject);
  if (!node) return;
  u32 body = module->FindMaterial("Body");
  u32 sound = module->GetMaterialMapping(body, SurfaceSoundMaterial(module, node));
  if (!sound) sound = module->GetMaterialMapping(body, module->FindMaterial("default"));
  if (sound) StartInRoom(node, position, sound, volume, ImpactPitchCentre);
}

}  // namespace

u32 PlayBodySound(const ZVec3& position, bool inWater, float volume, u32 struckObject, bool drag) {
  ZSoundDllBase* module = EngineSoundModule();
  ZEngineDataBase* database = EngineDataBase();
  if (!module || !database) return 0;
  float interval = (EngineRandomUnit() + 1.0f) * 0.5f;
  ZGEOM* ground = drag ? VanguardGround() : nullptr;
  u32 dragSound = 0;
  if (ground && (ground->GetCharacterFlags() & CHARFLAG_DRAGSOUNDSET)) {
    dragSound = module->FindInSoundSet(ground->CharacterSoundSet(), inWater ? "BodyDrag_Water" : "BodyDrag");
    interval = DragInterval;
  }
  if (!RateLimitAllows(interval)) return 0;
  if (!drag) {
    PlayImpact(module, database, position, volume, struckObject);
    return 0;
  }
  if (!dragSound && ground)
    dragSound = module->FindInSoundSet(ground->CharacterSoundSet(), inWater ? "BodyDrop_Water" : "Bodyfall");
  ZBaseGeom* node = database->NodeFromRef(struckObject);
  return node ? StartInRoom(node, position, dragSound, volume, DragPitchCentre) : 0;
}

void ResetBodySoundRateLimit() { g_lastBodySoundTime = 0; }

bool FindSurfaceMaterial(const ZBaseGeom* node, ZMaterialDesc** material) {
  *material = nullptr;
  ZPrimControlBase* prims = GetRendererPrimControl();
  ZEngineDataBase* database = EngineDataBase();
  u32 index = 0;
  if (!prims || !database || !node || !prims->GetPrimMaterialIndex(node->GetPrimitive(), &index))
    return false;
  *material = database->FindMaterialDesc(index);
  return true;
}

u32 SurfaceSoundMaterial(ZSoundDllBase* module, const ZBaseGeom* node) {
  ZMaterialDesc* material = nullptr;
  if (!FindSurfaceMaterial(node, &material)) return 0;
  return material ? material->SoundMaterial : module->FindMaterial("default");
}

u32 StartSoundInRoom(const ZBaseGeom* node, const ZVec3& position, const ZMat3& orientation, u32 sound) {
  ZROOM* room = node->GetRoom();
  if (!room) return 0;
  return room->AddSound3D(&orientation, room->WorldToLocalPoint(position), sound, 0, 0, 0);
}

void DrawSoundPitch(ZSoundObject* record, float centre, float spread) {
  SetSoundPitchOffset(record, TruncToInt32((EngineRandomUnit() - centre) * spread));
}
