// Arbitrary bytes read as a particle template's effect palette: the text as the template's reader
// terminates it, parsed into the colour keys, then the ramp built from whatever the keys hold.
#include <cstdlib>
#include <string>

#include "engine/geomsbase/effectpalette.h"
#include "fuzz/fuzzenvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  std::string text(reinterpret_cast<const char*>(data), size);
  float keys[EffectPaletteKeys * 4] = {};
  int lines = ParseEffectPalette(text.c_str(), "fuzz.pal", keys);
  if (lines < 0 || lines > EffectPaletteKeys) abort();
  u32 ramp[ColourRampSize];
  BuildColourRamp(keys, ramp);
  return 0;
}
