/*
 * Resolves a record offset in two steps, since only the type in the header tells whether the draw
 * fields must fit too.
 */
#include "engine/drawing/zprimheader.h"

#include "engine/drawing/zprimbufferview.h"

u8* ZPrimHeader::At(u32 offset) {
  const ZPrimBufferView buffer = RendererPrimBuffer();
  u8* header = buffer.Header(offset);
  return header && IsDrawnType(ZPrimRecord::GetType(header)) ? buffer.Span(offset, DrawFieldBytes) : header;
}
