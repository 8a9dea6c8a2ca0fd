// The header fields of a primitive record that the draw base reads and writes when it makes draw
// entries (the layout itself is zprimrecord.h's). Records live in the renderer module's primitive
// buffer and are named by their byte offset from its start (0: none); a node's primitives form a
// chain through each record's next offset.
#pragma once

#include "engine/drawing/zprimrecord.h"

class ZPrimHeader {
 public:
  // The record at the offset of the running renderer module's buffer; null for offset 0, without a
  // buffer, or when the header would reach past the buffer's end.
  static u8* At(u32 offset);

  explicit ZPrimHeader(u8* record) : m_record(record) {}

  u16 GetType() const { return ZPrimRecord::GetType(m_record); }
  u16 GetDrawId() const { return ZPrimRecord::Get<u16>(m_record, ZPrimRecord::DrawIdAt); }
  void SetDrawId(u16 id) { ZPrimRecord::Put<u16>(m_record, ZPrimRecord::DrawIdAt, id); }
  u32 GetNext() const { return ZPrimRecord::GetNext(m_record); }
  u32 GetVisible() const { return ZPrimRecord::Get<u32>(m_record, ZPrimRecord::VisibleAt); }
  u32 GetAnimatedValue() const { return ZPrimRecord::Get<u32>(m_record, ZPrimRecord::AnimatedAt); }
  bool IsHidden() const {
    return (ZPrimRecord::Get<u32>(m_record, ZPrimRecord::MaterialWordAt) & ZPrimRecord::MaterialHidden) != 0;
  }

 private:
  // Every field the draw base reads lies inside this many bytes.
  static constexpr u32 Bytes = ZPrimRecord::MaterialWordAt + 4;

  u8* m_record;
};
