// The header fields of a primitive record that the drawing core reads and writes. Records live in the
// renderer module's primitive buffer and are named by their byte offset from its start (0: none); a
// node's primitives form a chain through each record's next offset.
//
// The fields are read and written as little-endian bytes, since records are packed scene data.
#pragma once

#include "engine/zstdlib/zlittleendian.h"

class ZPrimHeader {
 public:
  // Byte offsets in the header.
  static constexpr u32 VertexLayoutAt = 1;  // u8: 16 for the common vertex layout
  static constexpr u32 TypeAt = 2;          // u16
  static constexpr u32 TextureAt = 4;       // u16: texture id
  static constexpr u32 DrawIdAt = 6;        // u16: the draw base's id of its record
  static constexpr u32 NextAt = 8;          // u32: offset of the next record of the chain
  static constexpr u32 VisibleAt = 12;      // u32: 0 for a record that draws nothing
  static constexpr u32 AnimatedAt = 28;     // u32: non-zero for a record with an animated value
  static constexpr u32 FlagsAt = 32;        // u32: material flags
  static constexpr u32 LodMaskAt = 48;      // u8: the detail levels that draw it
  // Every field above lies inside this many bytes.
  static constexpr u32 Bytes = 52;

  static constexpr u32 FlagHidden = 0x800000;

  // The record at the offset of the running renderer module's buffer; null for offset 0, without a
  // buffer, or when the header would reach past the buffer's end.
  static u8* At(u32 offset);
  // The record's offset in that buffer.
  static u32 OffsetOf(const u8* record);

  explicit ZPrimHeader(u8* record) : m_record(record) {}

  u8 GetVertexLayout() const { return m_record[VertexLayoutAt]; }
  u16 GetType() const { return LoadLE16(m_record + TypeAt); }
  u16 GetTextureId() const { return LoadLE16(m_record + TextureAt); }
  u16 GetDrawId() const { return LoadLE16(m_record + DrawIdAt); }
  void SetDrawId(u16 id) { StoreLE16(m_record + DrawIdAt, id); }
  u32 GetNext() const { return LoadLE32(m_record + NextAt); }
  u32 GetVisible() const { return LoadLE32(m_record + VisibleAt); }
  u32 GetAnimatedValue() const { return LoadLE32(m_record + AnimatedAt); }
  u32 GetFlags() const { return LoadLE32(m_record + FlagsAt); }
  u8 GetLodMask() const { return m_record[LodMaskAt]; }
  u8* GetRecord() const { return m_record; }

 private:
  u8* m_record;
};
