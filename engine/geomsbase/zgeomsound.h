// The scene's operations on sound objects: sounds started at a geom's position (ZGEOM::AddSound3D),
// and what the sound-source object, the routine library and the game do with the records that play
// them. Without a sound module they do nothing.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct ZSoundObject;

// Sound-object kinds that AddSound3D treats apart.
enum : u32 { SOUNDKIND_BANKEVENT = 0, SOUNDKIND_QUIET = 12, SOUNDDESC_EVENTS = 2 };

// A sound of the bank played once, tied to the current camera.
ZSoundObject* SoundPlayOnce(u32 sound);
// Takes the playing parameters of another record (its notify lists are then shared) and clears the
// record's last word.
void CopySoundSettings(ZSoundObject* record, const ZSoundObject* other);
// Pushes the reference on the first, second or third notify list; the first two mark the record.
void SetSoundSlotA(ZSoundObject* record, u32 ref);
void SetSoundSlotB(ZSoundObject* record, u32 ref);
void SetSoundSlotC(ZSoundObject* record, u32 ref);
// One step of a fade: false once the sound has faded out and stopped.
bool SoundSourceFadeStep(ZSoundObject* record);
void ReleaseSoundSource(ZSoundObject* record);
// Deletes the emitter geom, tells the geoms of the third list that the sound stopped and frees the
// three lists.
void StopSoundSource(ZSoundObject* record);
