#include "engine/drawing/zprimheader.h"

#include "engine/drawing/zrenderbasedll.h"

u8* ZPrimHeader::At(u32 offset) {
  ZRenderBaseDll* renderer = offset ? GetRenderModule() : nullptr;
  u8* start = renderer ? renderer->GetPrimBuffer() : nullptr;
  if (!start) return nullptr;
  u32 capacity = u32(renderer->GetPrimBufferEnd() - start);
  return capacity >= Bytes && offset <= capacity - Bytes ? start + offset : nullptr;
}

u32 ZPrimHeader::OffsetOf(const u8* record) {
  ZRenderBaseDll* renderer = GetRenderModule();
  u8* start = renderer ? renderer->GetPrimBuffer() : nullptr;
  return start && record ? u32(record - start) : 0;
}
