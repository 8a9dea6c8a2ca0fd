// A cloth mesh block: a triangle mesh prepared offline and stored in the scene's primitive buffer,
// shared by every cloth that names its offset. Layout (little-endian, offsets from the block's start;
// A batches, B vertices, C constraints, D weld entries, E triangles, S slots):
//   0 prepared byte, 3 padding; 4 shared time (float); 8 A; 12 B; 16 C; 20 D (even); 24 E;
//   28 batches {start float index, vertex count} x A; rest positions 12 x B; masses 4 x B; inverse masses
//   4 x B; constraints {u16 a, u16 b, weight, c1, c2} x C; weld pairs {u16 source, u16 target} x D/2;
//   triangles 3 x u16 x E; slot records {buffer offset from the end of the slot records, primitive,
//   owner, time} x S; then S position buffers of 24 x B bytes (B current, then B previous positions).
//
// The block keeps its stored form: a slot's buffer offset is resolved against the block at each use
// and its owner word holds the owning cloth's GeomRef (0 free). The first cloth that opens the block
// marks it prepared and keeps its slot count in the three padding bytes: the slot buffers' places
// depend on that count, so every later cloth must use it. Open checks everything a reader
// relies on (every part inside the buffer, every vertex index below B, every batch inside a slot's
// buffer) once; a block that fails is refused whole with one "ERROR:" line. Fields are read and
// written by value: the block need not be aligned.
#pragma once

#include <cstring>

#include "engine/drawing/zprimbufferview.h"
#include "engine/zstdlib/zvec3.h"

class ZClothMesh {
 public:
  static constexpr u32 HeaderBytes = 28;
  static constexpr u32 BatchBytes = 8;
  static constexpr u32 ConstraintBytes = 16;
  static constexpr u32 SlotBytes = 16;

  struct Constraint {
    u16 a, b;
    float weight, c1, c2;
  };
  struct Batch {
    u32 start, count;
  };
  struct Slot {
    u32 buffer, primitive, owner;
    float time;
  };

  // Checks the block at the offset for the slot count; false, with an "ERROR:" naming what is wrong,
  // when it cannot be used (the mesh is then not simulated).
  bool Open(const ZPrimBufferView& view, u32 offset, u32 slots);
  bool IsOpen() const { return m_block != nullptr; }
  // The slot count the block at the offset was prepared for; 0 while it is not prepared (or cannot be
  // read).
  static u32 PreparedSlots(const ZPrimBufferView& view, u32 offset);
  // Marks the open block prepared for its slot count.
  void MarkPrepared();
  // Whether the open block lies in the buffer (a cloth outliving its scene's buffer writes nothing).
  bool LiesIn(const ZPrimBufferView& view) const { return m_block && view.Contains(m_block); }
  static constexpr u32 MaxSlots = 0xFFFFFF;  // what the padding bytes hold

  u32 BatchCount() const { return m_batches; }
  u32 VertexCount() const { return m_vertices; }
  u32 ConstraintCount() const { return m_constraints; }
  u32 WeldCount() const { return m_welds; }  // entries: two per weld
  u32 TriangleCount() const { return m_triangles; }
  u32 SlotCount() const { return m_slots; }

  u8 Prepared() const { return m_block[0]; }
  void SetPrepared(u8 value) { m_block[0] = value; }
  float SharedTime() const { return Get<float>(4); }
  void SetSharedTime(float seconds) { Put(4, seconds); }

  Batch GetBatch(u32 i) const { return {Get<u32>(BatchAt(i)), Get<u32>(BatchAt(i) + 4)}; }
  ZVec3 Rest(u32 v) const { return GetVec(m_restAt + 12 * v); }
  void SetRest(u32 v, const ZVec3& p) { PutVec(m_restAt + 12 * v, p); }
  float Mass(u32 v) const { return Get<float>(m_massAt + 4 * v); }
  void SetMass(u32 v, float mass) { Put(m_massAt + 4 * v, mass); }
  float InverseMass(u32 v) const { return Get<float>(m_inverseAt + 4 * v); }
  void SetInverseMass(u32 v, float inverse) { Put(m_inverseAt + 4 * v, inverse); }
  Constraint GetConstraint(u32 i) const;
  void SetConstraintWeight(u32 i, float weight) { Put(m_constraintAt + ConstraintBytes * i + 4, weight); }
  u16 WeldEntry(u32 i) const { return Get<u16>(m_weldAt + 2 * i); }
  u16 TriangleVertex(u32 triangle, u32 corner) const {
    return Get<u16>(m_triangleAt + 6 * triangle + 2 * corner);
  }
  Slot GetSlot(u32 s) const;
  void SetSlotOwner(u32 s, u32 owner) { Put(m_slotAt + SlotBytes * s + 8, owner); }
  void SetSlotTime(u32 s, float seconds) { Put(m_slotAt + SlotBytes * s + 12, seconds); }
  // Position v of the slot's buffer: current (previous = false) or previous.
  ZVec3 Position(u32 s, bool previous, u32 v) const { return GetVec(PositionAt(s, previous, v)); }
  void SetPosition(u32 s, bool previous, u32 v, const ZVec3& p) { PutVec(PositionAt(s, previous, v), p); }
  // The slot's buffer from the batch's first float on, as the renderer's vertex update takes it.
  const u8* BatchData(u32 s, const Batch& batch) const { return m_block + SlotBufferAt(s) + 4 * batch.start; }

 private:
  template <class T>
  T Get(u64 at) const {
    T value;
    std::memcpy(&value, m_block + at, sizeof(T));
    return value;
  }
  template <class T>
  void Put(u64 at, T value) {
    std::memcpy(m_block + at, &value, sizeof(T));
  }
  ZVec3 GetVec(u64 at) const { return {Get<float>(at), Get<float>(at + 4), Get<float>(at + 8)}; }
  void PutVec(u64 at, const ZVec3& p) {
    Put(at, p.x);
    Put(at + 4, p.y);
    Put(at + 8, p.z);
  }
  u64 BatchAt(u32 i) const { return HeaderBytes + u64(BatchBytes) * i; }
  u64 SlotBufferAt(u32 s) const { return m_buffersAt + Get<u32>(m_slotAt + SlotBytes * s); }
  u64 PositionAt(u32 s, bool previous, u32 v) const {
    return SlotBufferAt(s) + 12 * (u64(v) + (previous ? m_vertices : 0));
  }
  bool Fail(u32 offset, const char* what) const;
  bool IndicesBelow(u64 at, u64 count, u32 limit) const;

  u8* m_block = nullptr;
  u32 m_batches = 0, m_vertices = 0, m_constraints = 0, m_welds = 0, m_triangles = 0, m_slots = 0;
  u64 m_restAt = 0, m_massAt = 0, m_inverseAt = 0, m_constraintAt = 0, m_weldAt = 0, m_triangleAt = 0;
  u64 m_slotAt = 0, m_buffersAt = 0;
};
