// The one checked view of the primitive buffer: the start and size of the running scene's buffer as
// the renderer module hands them out with it (ZRenderBaseDll::GetPrimBufferView, RendererPrimBuffer).
// Every reader of primitive records asks for its bytes here, under one rule:
//   - offset 0 names nothing: Span, TrySpan and Header answer null, and nothing is reported;
//   - bytes that reach past the buffer's end (any bytes without a buffer) are a failed check
//     (SpanCheck) at the caller's line, logged with the offset and the size asked, and the answer
//     is null;
//   - a block that a record names in data read from files is asked for with TrySpan, which answers
//     null without the check; the caller logs the damage (ReportDamagedBlock) and refuses the record.
// A view is a copy of two values: it owns nothing and stays valid while that buffer is installed.
#pragma once

#include "engine/drawing/zprimrecord.h"
#include "engine/zstdlib/ztypes.h"

// The file and line of a call, taken where a default argument of this type is used: a failed check
// of the view names the reader's line, not its own.
struct ZSpanCaller {
  ZSpanCaller(const char* file = __builtin_FILE(), int line = __builtin_LINE()) : file(file), line(line) {}
  const char* file;
  int line;
};

class ZPrimBufferView {
 public:
  // The condition a span past the end fails.
  static constexpr const char* SpanCheck = "the bytes lie inside the primitive buffer";

  // No buffer.
  ZPrimBufferView() = default;
  ZPrimBufferView(u8* start, u32 size) : m_start(start), m_size(start ? size : 0) {}

  bool IsInstalled() const { return m_start != nullptr; }
  // The view of the buffer's first bytes (the whole buffer when it is shorter).
  ZPrimBufferView First(u32 bytes) const { return {m_start, bytes < m_size ? bytes : m_size}; }
  // Whether both view the same buffer.
  bool operator==(const ZPrimBufferView& other) const = default;
  // The bytes from the start to the end; 0 without a buffer.
  u32 GetSize() const { return m_size; }

  // bytes at the offset; null for offset 0, and a failed check (null) when they reach past the end.
  u8* Span(u64 offset, u64 bytes, ZSpanCaller where = {}) const;
  // The common header of the record at the offset, by Span's rule.
  u8* Header(u64 offset, ZSpanCaller where = {}) const {
    return Span(offset, ZPrimRecord::HeaderBytes, where);
  }
  // bytes at the offset; null for offset 0 and, without a check, when they reach past the end.
  u8* TrySpan(u64 offset, u64 bytes) const {
    return offset && Fits(offset, bytes) ? m_start + offset : nullptr;
  }
  // The buffer's own header words (template table, end of the scene's records; zprimrecord.h), which
  // lie at offset 0; a failed check (null) when the buffer is shorter.
  u8* BufferWords(ZSpanCaller where = {}) const;
  // Where the records made at run time begin: the end of the scene's records as the buffer's header
  // word says, kept out of the header words themselves (an empty scene's buffer says 0) and inside
  // the buffer. The size when the buffer is shorter than its header words; 0 without a buffer.
  u32 StaticEnd() const;

  // Whether the address lies inside the buffer.
  bool Contains(const void* address) const;
  // The offset of an address inside the buffer (Contains); 0 for any other.
  u32 OffsetOf(const void* address) const { return Contains(address) ? u32(Address(address) - m_start) : 0; }

  // Logs "ERROR: Primitive record %u: its <block> (<bytes> bytes at <offset>) lies past the
  // primitive buffer's end (<size> bytes)": what a caller of TrySpan says before it refuses.
  void ReportDamagedBlock(u32 record, const char* block, u64 offset, u64 bytes) const;

 private:
  // The buffer's own header words: the template table's offset and the end of the scene's records.
  static constexpr u32 BufferWordBytes = ZPrimRecord::StaticEndAt + 4;

  bool Fits(u64 offset, u64 bytes) const { return m_start && offset <= m_size && bytes <= m_size - offset; }
  static const u8* Address(const void* address) { return static_cast<const u8*>(address); }
  // Span without the rule for offset 0.
  u8* Checked(u64 offset, u64 bytes, const ZSpanCaller& where) const;

  u8* m_start = nullptr;
  u32 m_size = 0;
};

// The primitive buffer of the running renderer module; an empty view without module or buffer.
ZPrimBufferView RendererPrimBuffer();
