/*
 * Starts a bank sound in the room of its geom, or in the camera's default room when the geom has
 * none. The start of the scene and the activating message both lead to the same play step, which
 * keeps the new sound's number. When the sound is to follow its geom, that step also turns on
 * frame updates, which move the sound until it or the geom's node is gone and then turn themselves
 * off.
 */
#include "engine/eventsbase/zgeomplaysound.h"

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_PlaySound, "PlaySound", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_MESSAGE);

ZGEOM_PlaySound::ZGEOM_PlaySound() : m_msgActivate(EngineMessageId("Activate")) {}

void ZGEOM_PlaySound::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  // Each property is read only if the next entry has its type; otherwise the constructed value
  // stays.
  if (NextEntryIs(reader, DBLK_LONG)) m_sound = u32(reader->GetInt());
  if (NextEntryIs(reader, DBLK_LONG)) m_autoStart = reader->GetBool();
  if (NextEntryIs(reader, DBLK_ZMSG)) m_msgActivate = reader->GetWord();
  if (NextEntryIs(reader, DBLK_LONG)) m_followGeom = reader->GetBool();
}

void ZGEOM_PlaySound::Play() {
  ZGEOM* owner = GetAttachedGeom();
  ZBaseGeom* node = owner ? owner->GetNode() : nullptr;
  if (!node) return;
  ZGEOM* room = node->GetRoom();
  if (!room) room = ZCAMERA::GetDefaultRoom();
  if (!room) return;
  ZMat3 mat;
  ZVec3 pos;
  owner->GetWorldMatPos(&mat, &pos);
  // Playing again replaces the number, so only the newest sound is moved afterwards.
  m_soundNumber = room->AddSound3D(&mat, pos, m_sound, SOUNDKIND_BANKEVENT, 0, 0);
  if (m_followGeom) UpdateTimer(EVENT_FRAME);
}

void ZGEOM_PlaySound::OnStart() {
  if (m_autoStart) Play();
}

int ZGEOM_PlaySound::OnMessage(u16 message, uword) {
  if (!IsMessage(message, m_msgActivate)) return 0;
  Play();
  return 1;
}

void ZGEOM_PlaySound::OnFrameUpdate() {
  ZSoundDllBase* module = EngineSoundModule();
  ZSoundObject* record = module && m_soundNumber ? module->GetSoundObject(m_soundNumber) : nullptr;
  ZGEOM* owner = GetAttachedGeom();
  ZBaseGeom* node = owner ? owner->GetNode() : nullptr;
  if (!record || !node) return ClearTimerFlags(EVENT_FRAME, false);
  record->position = node->GetPos();
  record->direction = node->GetMat().r[0];
}
