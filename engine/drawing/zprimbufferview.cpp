/*
 * Turns offsets into pointers after measuring them against the buffer's size, and tells whether a
 * pointer lies inside the buffer. Span and BufferWords both end in Checked, which logs and reports
 * a failed check at the caller's file and line before answering null. RendererPrimBuffer fetches
 * the view from the renderer module.
 */
#include "engine/drawing/zprimbufferview.h"

#include <algorithm>
#include <cinttypes>
#include <functional>

#include "engine/drawing/zrenderbasedll.h"
#include "engine/system/zsyscom.h"

u8* ZPrimBufferView::Span(u64 offset, u64 bytes, ZSpanCaller where) const {
  return offset ? Checked(offset, bytes, where) : nullptr;
}

u8* ZPrimBufferView::BufferWords(ZSpanCaller where) const { return Checked(0, BufferWordBytes, where); }

u32 ZPrimBufferView::StaticEnd() const {
  if (!Fits(0, BufferWordBytes)) return m_size;
  // The clamp needs its lower bound not above m_size, which the test above ensures; a stored end
  // of 0 comes out as BufferWordBytes.
  return std::clamp(ZPrimRecord::Get<u32>(m_start, ZPrimRecord::StaticEndAt), BufferWordBytes, m_size);
}

u8* ZPrimBufferView::Checked(u64 offset, u64 bytes, const ZSpanCaller& where) const {
  if (Fits(offset, bytes)) return m_start + offset;
  ZLOG("ERROR: %" PRIu64 " bytes at primitive offset %" PRIu64
       " reach past the primitive buffer's end (%u bytes)",
       bytes, offset, m_size);
  ZCheckFailed(SpanCheck, where.file, where.line);
  return nullptr;
}

bool ZPrimBufferView::Contains(const void* address) const {
  // Compared as ordered pointers: an address of another block is never inside by chance.
  std::less_equal<const u8*> notAfter;
  std::less<const u8*> before;
  // The end is exclusive, so an address at m_start + m_size is outside.
  return m_start && notAfter(m_start, Address(address)) && before(Address(address), m_start + m_size);
}

void ZPrimBufferView::ReportDamagedBlock(u32 record, const char* block, u64 offset, u64 bytes) const {
  ZLOG("ERROR: Primitive record %u: its %s (%" PRIu64 " bytes at %" PRIu64
       ") lies past the primitive buffer's end (%u bytes)",
       record, block, bytes, offset, m_size);
}

ZPrimBufferView RendererPrimBuffer() {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer ? renderer->GetPrimBufferView() : ZPrimBufferView();
}
