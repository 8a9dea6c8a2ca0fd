// The effect palette of a particle template: a text file of up to eight lines "r,g,b,a" (each
// 0..255) giving the colour keys over a particle's life, and the 128-entry colour ramp built from
// the keys.
//
// Keys the file does not supply keep the values the caller had (the template's data block). Every
// problem is logged under the file's name and the keys read so far are kept.
#pragma once

#include "engine/zstdlib/ztypes.h"

constexpr int EffectPaletteKeys = 8;
constexpr int ColourRampSize = 128;

// Parses the NUL-terminated text into keys (8 x red, green, blue, alpha), line by line, at most
// eight lines; logs "%s(%d): Not enough arguments" for a line with fewer than four numbers and
// "%s: 8 Colors needed - found %d" when the text ends earlier. Returns the lines handled.
int ParseEffectPalette(const char* text, const char* fileName, float keys[EffectPaletteKeys * 4]);

// Reads the palette file (data-relative name) through the file system and parses it; logs "%s: File
// not found" or "%s: Error while loading file" and leaves the keys alone when it cannot be read.
void LoadEffectPaletteFile(const char* fileName, float keys[EffectPaletteKeys * 4]);

// The ramp: entry r interpolates the keys at r x 7 / 127, each channel / 255, packed as A8R8G8B8 by
// the renderer's colour conversion.
void BuildColourRamp(const float keys[EffectPaletteKeys * 4], u32 ramp[ColourRampSize]);
