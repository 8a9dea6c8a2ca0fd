// The header fields of a primitive record that the draw base and the views read and write when they
// make draw entries (the layout itself is zprimrecord.h's). Records live in the renderer module's
// primitive buffer and are named by their byte offset from its start (0: none); a node's primitives
// form a chain through each record's next offset. The common header is there for every record; the
// draw fields behind it only for the drawn types (meshes, skinned meshes, lines), so they read 0
// for any other record.
#pragma once

#include "engine/drawing/zprimrecord.h"

class ZPrimHeader {
 public:
  // Every draw field lies inside this many bytes of a drawn record.
  static constexpr u32 DrawFieldBytes = ZPrimRecord::LodMaskAt + 1;

  // The types whose records carry the draw fields.
  static bool IsDrawnType(u16 type) {
    return type == PRIMTYPE_MESH || type == PRIMTYPE_SKINNED || type == PRIMTYPE_LINES ||
           type == PRIMTYPE_MESHEX;
  }
  // The record at the offset of the running renderer module's buffer, read through its checked
  // view: null for offset 0; a failed check (null) when its header, or a drawn record's draw
  // fields, reach past the buffer's end.
  static u8* At(u32 offset);

  explicit ZPrimHeader(u8* record) : m_record(record) {}

  u16 GetType() const { return ZPrimRecord::GetType(m_record); }
  u16 GetDrawId() const { return ZPrimRecord::Get<u16>(m_record, ZPrimRecord::DrawIdAt); }
  void SetDrawId(u16 id) { ZPrimRecord::Put<u16>(m_record, ZPrimRecord::DrawIdAt, id); }
  u32 GetNext() const { return ZPrimRecord::GetNext(m_record); }
  u32 GetVisible() const { return ZPrimRecord::Get<u32>(m_record, ZPrimRecord::VisibleAt); }
  // The draw fields; 0 (not hidden) for records of other types.
  u32 GetAnimatedValue() const { return DrawField<u32>(ZPrimRecord::AnimatedAt); }
  u32 GetMaterialWord() const { return DrawField<u32>(ZPrimRecord::MaterialWordAt); }
  u8 GetLodMask() const { return DrawField<u8>(ZPrimRecord::LodMaskAt); }
  bool IsHidden() const { return (GetMaterialWord() & ZPrimRecord::MaterialHidden) != 0; }

 private:
  template <class T>
  T DrawField(u32 at) const {
    return IsDrawnType(GetType()) ? ZPrimRecord::Get<T>(m_record, at) : T();
  }

  u8* m_record;
};
