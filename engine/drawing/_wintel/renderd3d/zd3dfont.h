// The renderer's built-in 5 x 6 font, as the font texture is built from it: eight bytes per
// character code, of which bytes 0 to 5 are the glyph's rows from the top and the five most
// significant bits of a row are its columns, left to right. Printable ASCII has glyphs (lower case
// drawn as upper case); every other code is blank. A glyph's ink keeps to the cell's first four
// columns and five rows, so text drawn cell by cell has a clear column between characters and a
// clear row between lines.
#pragma once

#include "engine/zstdlib/ztypes.h"

// The eight bytes of the character code's glyph.
const u8* D3DFontGlyph(u8 code);
