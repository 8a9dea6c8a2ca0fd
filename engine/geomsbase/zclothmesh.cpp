/*
 * Checks a mesh block once and remembers where each of its parts begins, so the inline accessors
 * can read and write with no checks of their own. Open must succeed before any other member
 * touches the block; a refused block leaves m_block null, which is what IsOpen tests.
 * PreparedSlots needs no open mesh, so a caller can learn the stored slot count first and pass it
 * to Open, and MarkPrepared writes that count back for later cloths.
 */
#include "engine/geomsbase/zclothmesh.h"

#include "engine/system/zsyscom.h"

bool ZClothMesh::Fail(u32 offset, const char* what) const {
  if (SysCom) SysCom->SetSource(ZSRC)->Printf("ERROR: ZCloth mesh block at %u: %s", offset, what);
  return false;
}

// Reads through m_block, so Open sets that pointer before calling here. The limit is 32 bits wide
// because 65536 vertices are allowed, a count no u16 can hold; an empty list passes.
bool ZClothMesh::IndicesBelow(u64 at, u64 count, u32 limit) const {
  for (u64 i = 0; i < count; ++i) {
    if (Get<u16>(at + 2 * i) >= limit) return false;
  }
  return true;
}

bool ZClothMesh::Open(const ZPrimBufferView& view, u32 offset, u32 slots) {
  m_block = nullptr;
  if (slots > MaxSlots) return Fail(offset, "a cloth asks for more slots than a block can have");
  u8* header = view.TrySpan(offset, HeaderBytes);
  if (!header) return Fail(offset, "its header lies outside the primitive buffer");
  u32 counts[5];
  std::memcpy(counts, header + 8, sizeof(counts));
  const u64 a = counts[0], b = counts[1], c = counts[2], d = counts[3], e = counts[4];
  if (d % 2) return Fail(offset, "its weld list has an odd length");
  if (b > 0x10000) return Fail(offset, "it has more vertices than 16-bit indices name");
  // The parts in their order; sizes in 64 bits so no count can wrap them.
  const u64 restAt = HeaderBytes + BatchBytes * a;
  // Each part starts where the one before it ends. With a=1, b=4, c=5, d=2, e=2 and 2 slots: rest
  // 36, masses 84, inverse masses 100, constraints 116, welds 196, triangles 200, slot records
  // 212, buffers 244.
  const u64 massAt = restAt + 12 * b;
  const u64 inverseAt = massAt + 4 * b;
  const u64 constraintAt = inverseAt + 4 * b;
  const u64 weldAt = constraintAt + ConstraintBytes * c;
  const u64 triangleAt = weldAt + 2 * d;
  const u64 slotAt = triangleAt + 6 * e;
  const u64 buffersAt = slotAt + u64(SlotBytes) * slots;
  u8* block = view.TrySpan(offset, buffersAt);
  if (!block) return Fail(offset, "its arrays reach past the primitive buffer");
  m_block = block;
  const u64 available = view.GetSize() - u64(offset);
  const u64 bufferBytes = 24 * b;
  for (u32 s = 0; s < slots; ++s) {
    // The stored offset counts from the end of the slot records, so the slot count must be settled
    // before it can be resolved.
    const u64 start = buffersAt + Get<u32>(slotAt + u64(SlotBytes) * s);
    if (start + bufferBytes > available) {
      m_block = nullptr;
      return Fail(offset, "a slot's position buffer lies outside the primitive buffer");
    }
  }
  for (u64 i = 0; i < a; ++i) {
    const u64 start = Get<u32>(HeaderBytes + BatchBytes * i),
              count = Get<u32>(HeaderBytes + BatchBytes * i + 4);
    // Counted in floats: a slot's buffer holds 6 per vertex. With 4 vertices that is 24, so start
    // 12 with count 4 just fits and count 5 (27) is refused.
    if (start + 3 * count > 6 * b) {
      m_block = nullptr;
      return Fail(offset, "a batch reaches past a slot's position buffer");
    }
  }
  bool indices = IndicesBelow(weldAt, d, u32(b)) && IndicesBelow(triangleAt, 3 * e, u32(b));
  for (u64 i = 0; indices && i < c; ++i)
    indices = IndicesBelow(constraintAt + ConstraintBytes * i, 2, u32(b));
  if (!indices) {
    m_block = nullptr;
    return Fail(offset, "a constraint, weld or triangle names a vertex it does not have");
  }
  m_batches = u32(a), m_vertices = u32(b), m_constraints = u32(c), m_welds = u32(d), m_triangles = u32(e);
  m_slots = slots;
  m_restAt = restAt, m_massAt = massAt, m_inverseAt = inverseAt, m_constraintAt = constraintAt;
  m_weldAt = weldAt, m_triangleAt = triangleAt, m_slotAt = slotAt, m_buffersAt = buffersAt;
  return true;
}

// The count is the three bytes after the prepared byte, lowest first: 44, 1, 0 gives 44 + 256 =
// 300.
u32 ZClothMesh::PreparedSlots(const ZPrimBufferView& view, u32 offset) {
  const u8* header = view.TrySpan(offset, 4);
  if (!header || !header[0]) return 0;
  return u32(header[1]) | u32(header[2]) << 8 | u32(header[3]) << 16;
}

void ZClothMesh::MarkPrepared() {
  m_block[0] = 1;
  for (int k = 0; k < 3; ++k) m_block[1 + k] = u8(m_slots >> (8 * k));
}

// The index is not checked; it must be below ConstraintCount.
ZClothMesh::Constraint ZClothMesh::GetConstraint(u32 i) const {
  const u64 at = m_constraintAt + u64(ConstraintBytes) * i;
  return {Get<u16>(at), Get<u16>(at + 2), Get<float>(at + 4), Get<float>(at + 8), Get<float>(at + 12)};
}

ZClothMesh::Slot ZClothMesh::GetSlot(u32 s) const {
  const u64 at = m_slotAt + u64(SlotBytes) * s;
  return {Get<u32>(at), Get<u32>(at + 4), Get<u32>(at + 8), Get<float>(at + 12)};
}
