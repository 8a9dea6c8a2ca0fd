// The primitive control of the Windows build: the operations that know the mesh records' layout
// (zprimrecord.h), over the portable base. It keeps no data either, but for the skeletons it hands
// out, which point into the primitive buffer and are built again on every lookup. Most of them act on type-0
// mesh records only and do nothing, or answer 0, false or null, for other records; a count above what a
// record holds is a failed check and nothing is copied.
#pragma once

#include <unordered_map>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zskeletondata.h"

class ZPrimControlWintel : public ZPrimControlBase {
 public:
  void GetVertexData(u32 offset, u32 component, void* dst, u32 count) override;
  // Walks the strips of a type-0 record: a run of n >= 3 positions (runs end where an index
  // repeats) gives n - 2 triangles, every other one with its last two corners swapped.
  void EmitTriangles(ZTriangleSink* sink, u32 offset) override;
  bool HasVertexSets(u32 offset) override;
  // Type 0: 124 bytes, 1: 160, 4: 132, lights by kind (56, 36, 60, 28); any other type logs
  // "ERROR: Unable to determine size of primitive type %d" and calls the fatal-error hook (0).
  u32 GetPrimHeaderSize(const u8* record) override;
  // Only type-0 records copy their vertex array; a component flag on another type is a failed check.
  u32 DuplicatePrim(u32 offset, u32 flags) override;
  // Components 1, 2, 4, 8: vertex count x vertex sets; 16: the index block's size. Other
  // components and other record types are a failed check (0).
  u32 GetComponentCount(u32 offset, u32 component) override;
  void SetVertexData(u32 offset, u32 component, const void* src, u32 count) override;
  // Range end = the largest end of the chain's meshes; range start = 1 - steps / 6375 with
  // steps = min(64, trunc((1 - smallest start) x 6375 + 0.5) + 1).
  void MergeRange(u32 chain, u32 target) override;
  u32 GetSkinDataOffset(u32 offset) override;
  u8* GetSkinData0(u32 offset) override;
  u8* GetSkinData1(u32 offset) override;
  u8* GetSkinData1Alt(u32 offset) override;
  u8* GetSkinData2(u32 offset) override;
  u8* GetSkinData3(u32 offset) override;
  u8* GetSkinData4(u32 offset) override;
  u8* GetSkinData5(u32 offset) override;
  u8* GetSkinData6(u32 offset) override;
  // The skeleton of a skinned record from its skeleton blocks (ZSkeletonBlocks); null for other
  // records and for a skeleton whose blocks are missing or do not fit the buffer, which is logged
  // once per record.
  const ZSkeletonData* GetSkeleton(u32 primitive) override;
  // The skeleton's bone records.
  const u8* GetBoneRecords(u32 primitive) override;
  u32 GetStripPositions(u32 offset, ZVec3* dst, u32 max) override;
  void GetVertexColours(u32 offset, u32* dst, u32 count) override;
  bool GetMeshCounts(u32 offset, u32* countA, u32* countB, u32* vertexSets) override;
  bool GetTextureListLength(u32 offset, u32* length) override;
  void SetPrimInstLevel(ZBaseGeom* node, float value) override;
  // Between mesh records (types 0, 1 and 4) only.
  void CopyMaterial(u32 target, u32 source) override;
  void SetTriangleCount(u32 offset, u32 n) override;
  u32 GetTriangleCount(u32 offset) override;

 private:
  // The fixed part of a type-0 record; null for other records.
  u8* Mesh(u32 offset) { return RecordOfType(offset, PRIMTYPE_MESH, ZPrimRecord::MeshBytes); }
  // The vertex array of a type-0 record when it holds at least count vertices (a failed check
  // otherwise); null also for other records and for count 0.
  u8* VerticesFor(u32 offset, u32 count);
  // Extra data block n (0 to 6) of a skinned record (blocks 0 and 1 also of type 4).
  u8* SkinData(u32 offset, int n);
  // Block n of the record when it holds the bytes; null for offset 0 or a block beyond the buffer.
  const u8* SkeletonBlock(const u8* record, int n, u64 bytes);
  // Fills the skeleton from the record's blocks; false when one is missing or does not fit.
  bool ReadSkeleton(const u8* record, ZSkeletonData* skeleton);

  struct SkeletonEntry {
    ZSkeletonData data;
    bool reported = false;  // its fault was logged
  };
  std::unordered_map<u32, SkeletonEntry> m_skeletons;
};
