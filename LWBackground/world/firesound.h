// The fire routines' burning sounds, kept as sound ids and looked up at every use: an id that no
// longer resolves (no sound module, or a record freed and handed on) reads as no sound.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct ZSoundObject;

namespace FireSound {

// The playing sound of the id; null without a module or once the id no longer resolves.
ZSoundObject* Of(u32 id);
// Stops and frees the sound; nothing when it does not resolve.
void Stop(u32 id);
// Multiplies the sound's volume by the factor; nothing when it does not resolve.
void Fade(u32 id, float factor);

}  // namespace FireSound
