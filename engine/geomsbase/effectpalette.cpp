/*
 * Turns palette text into eight colour keys and the keys into 128 packed colours. The loader reads
 * the whole file into a terminated buffer and passes it to the parser, which writes straight into
 * the caller's table. Building the ramp is a separate step that uses whatever the table holds by
 * then, so it has to follow the loading.
 */
#include "engine/geomsbase/effectpalette.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zstring.h"

namespace {

// The character after the line's line feed, or the text's end.
const char* NextLine(const char* line) {
  // The text's end is returned instead of null, so the parser's loop stops on the terminator.
  const char* feed = strchr(line, '\n');
  return feed ? feed + 1 : line + strlen(line);
}

u32 PackRampColour(ZPrimControlBase* control, const float rgba[4]) {
  if (!control) return ZPrimControlBase::PackColour(rgba[0], rgba[1], rgba[2], rgba[3]);
  u32 colour = 0;
  control->ColourFromFloats(&colour, rgba[0], rgba[1], rgba[2], rgba[3]);
  return colour;
}

}  // namespace

int ParseEffectPalette(const char* text, const char* fileName, float keys[EffectPaletteKeys * 4]) {
  int line = 0;
  for (const char* at = text; line < EffectPaletteKeys && *at; at = NextLine(at), ++line) {
    float* key = keys + line * 4;
    if (sscanf(at, "%f,%f,%f,%f", &key[0], &key[1], &key[2], &key[3]) < 4)
      ZLOG("%s(%d): Not enough arguments", fileName, line);
  }
  if (line < EffectPaletteKeys) ZLOG("%s: 8 Colors needed - found %d", fileName, line);
  return line;
}

void LoadEffectPaletteFile(const char* fileName, float keys[EffectPaletteKeys * 4]) {
  if (!SysFile || !SysInterface) return;
  zstring path = SysInterface->MakeFullPath(fileName);
  int size = SysFile->GetSize(path.c_str());
  if (size < 0) {
    ZLOG("%s: File not found", fileName);
    return;
  }
  // The extra zero byte terminates the text for the string functions; an empty file becomes an
  // empty text and yields no keys.
  std::vector<char> text(size_t(size) + 1, 0);
  if (SysFile->ReadFile(path.c_str(), text.data(), size) < size) {
    ZLOG("%s: Error while loading file", fileName);
    return;
  }
  ParseEffectPalette(text.data(), fileName, keys);
}

void BuildColourRamp(const float keys[EffectPaletteKeys * 4], u32 ramp[ColourRampSize]) {
  constexpr int LastKey = EffectPaletteKeys - 1;
  ZPrimControlBase* control = GetRendererPrimControl();
  for (int r = 0; r < ColourRampSize; ++r) {
    // Maps 0 .. 127 onto key positions 0 .. 7: r = 64 gives about 3.53, a blend of 47% key 3 and
    // 53% key 4.
    float a = float(r) * (1.0f / float(ColourRampSize - 1)) * float(LastKey);
    int lower = int(a);
    // Position 7 has no key above it, so the last key is blended with itself instead of reading
    // past the table.
    int upper = lower == LastKey ? lower : lower + 1;
    float f = a - float(lower);
    float rgba[4];
    for (int c = 0; c < 4; ++c) {
      float from = keys[lower * 4 + c], to = keys[upper * 4 + c];
      rgba[c] = (from + f * (to - from)) / 255.0f;
    }
    ramp[r] = PackRampColour(control, rgba);
  }
}
