// The scene's operations on sound objects: sounds started at a geom's position (ZGEOM::AddSound3D),
// and what the sound-source object, the routine library and the game do with the records that play
// them. Sounds are kept by their sound ids; a record is looked up for each use and belongs to the
// sound module. Without a sound module they do nothing.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct ZSoundObject;

// Sound-event kinds that AddSound3D treats apart: 0 takes the kind of the sound's definition, 12
// raises no event.
enum : u32 { SOUNDKIND_BANKEVENT = 0, SOUNDKIND_QUIET = 12 };

// A 2D sound of the bank played once, relative to the scene; its sound id, 0 when none plays.
u32 SoundPlayOnce(u32 sound);
// Takes the playing parameters of another record (distances, volume, pitch, cones, position and
// direction, group, type, sounds, flags) with copies of its three notify lists of its own; clears
// the record's last word. The record's own lists are given up first.
void CopySoundSettings(ZSoundObject* record, const ZSoundObject* other);
// Adds the GeomRef to the audible rooms (A), the excluded rooms (B) or the stop-notify list (C);
// the first two mark the record's room lists as in force.
void SetSoundSlotA(ZSoundObject* record, u32 ref);
void SetSoundSlotB(ZSoundObject* record, u32 ref);
void SetSoundSlotC(ZSoundObject* record, u32 ref);
// One frame of a fade: true while the sound plays on (no fade, or one not yet begun); false once
// the fade brought the volume below 1, when the record is idle and no longer fading. The frame
// time is the real one while the game is paused, the engine's otherwise.
bool SoundSourceFadeStep(ZSoundObject* record);
// The record goes back to the sound module.
void ReleaseSoundSource(ZSoundObject* record);
// Nothing without a module or while it shuts down. Deletes the owner geom (the record's owner is
// cleared first), tells the geoms of the stop-notify list that the sound stopped and frees the
// three lists.
void StopSoundSource(ZSoundObject* record);
