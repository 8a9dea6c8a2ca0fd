#include "engine/drawing/zprimheader.h"

#include "engine/drawing/zrenderbasedll.h"

u8* ZPrimHeader::At(u32 offset) {
  ZRenderBaseDll* renderer = offset ? GetRenderModule() : nullptr;
  u8* start = renderer ? renderer->GetPrimBuffer() : nullptr;
  if (!start) return nullptr;
  u32 capacity = u32(renderer->GetPrimBufferEnd() - start);
  return capacity >= Bytes && offset <= capacity - Bytes ? start + offset : nullptr;
}
