// A mesh primitive as the strip drawers read it: the header fields of a record of the renderer
// module's primitive buffer (offsets in bytes) and the blocks it names. The reader holds the record's
// address while the buffer stays installed. The record itself is read through the buffer's checked
// view (a record past the end is a failed check); the vertices and strips through the primitive
// control; the cull planes and bone groups, blocks of the scene's data, are logged and refused when
// they do not fit the buffer.
//
//   2 type, 4 texture id (16-bit), 14 vertex count (16-bit), 16 cull-plane record, 20 vertices,
//   28 animation time (float, 0 when the primitive is not animated), 32 flags, 56 texture factor,
//   60 strip data, 68 alpha reference, 72 animation start time, 76 frame duration (floats),
//   80 frame count, 84 z-bias (float, 1.0 by default), 88 pull-back (float, 0 by default),
//   96 to 116 the extra pass's parameters (texture ids at 96 and 104, floats otherwise);
//   skinned records: 152 bone-group count, 156 offset of the group records {float count, start}.
#pragma once

#include "engine/drawing/zprimrecord.h"
#include "engine/zstdlib/zvec3.h"

class ZMeshRecordD3D {
 public:
  // Flags of the material word the drawers act on.
  static constexpr u32 LitOnProcessor = 0x80;
  static constexpr u32 ReflectionPass = 0x1000;
  static constexpr u32 BumpReflectionPass = 0x1100;
  static constexpr u32 ScaledTwice = 0x2000;
  static constexpr u32 KeptInPasses = 0x80000;

  static constexpr u32 TextureFactorAt = 56;
  static constexpr u32 AlphaReferenceAt = 68;
  static constexpr u32 AnimationTimeAt = ZPrimRecord::AnimatedAt;
  static constexpr u32 PassParametersAt = 96;
  static constexpr u32 GroupCountAt = 152;
  static constexpr u32 GroupsAt = 156;
  static constexpr u32 NoPlanes = 2;  // a first normal component of this or more: no planes
  static constexpr u32 CullPlaneBytes = 48;

  // One group of the bone palette: count floats from float `start` of the bone-matrix array.
  struct BoneGroup {
    u32 count;
    u32 start;
  };

  // The record of the primitive offset; invalid when there is no buffer or no such record.
  explicit ZMeshRecordD3D(u32 primitive);

  bool IsValid() const { return m_record != nullptr; }
  u32 GetOffset() const { return m_offset; }
  u16 GetType() const { return Get<u16>(ZPrimRecord::TypeAt); }
  u16 GetTextureId() const { return Get<u16>(ZPrimRecord::MaterialIdAt); }
  u32 GetVertexCount() const { return Get<u16>(ZPrimRecord::VertexCountAt); }
  u32 GetFlags() const { return Get<u32>(ZPrimRecord::MaterialWordAt); }
  u32 GetTextureFactor() const { return Get<u32>(TextureFactorAt); }
  u32 GetAlphaReference() const { return Get<u32>(AlphaReferenceAt); }
  float GetAnimationTime() const { return Get<float>(AnimationTimeAt); }
  float GetStartTime() const { return Get<float>(ZPrimRecord::CountAAt); }
  float GetFrameDuration() const { return Get<float>(ZPrimRecord::CountBAt); }
  u32 GetFrameCount() const { return Get<u32>(ZPrimRecord::VertexSetsAt); }
  float GetZBias() const { return Get<float>(ZPrimRecord::RangeStartAt); }
  float GetPullBack() const { return Get<float>(ZPrimRecord::RangeEndAt); }
  // The i-th 32-bit word of the pass parameters (0 to 5), as stored.
  template <class T>
  T GetPassParameter(int i) const {
    return Get<T>(PassParametersAt + 4 * u32(i));
  }

  // The vertex array of stride-byte vertices: frame count x vertex count vertices, frame after
  // frame; null when the record has none or it does not fit the buffer. count receives the
  // vertices the array holds.
  const u8* GetVertices(u32 stride, u32* count) const;
  // The strip data (a 16-bit strip count, then per strip an index count and its indices) when it
  // starts on a 16-bit boundary, every strip fits the block and indexes one of the vertexCount
  // vertices; null otherwise. words, when given, receives the block's length in 16-bit words.
  const u16* GetStrips(u32 vertexCount, u32* words = nullptr) const;
  // The two cull planes (normal and distance each); false when the record holds none.
  bool GetCullPlanes(ZVec3 normals[2], float distances[2]) const;
  // The bone palette's groups; count receives how many (0 without a record).
  const u8* GetBoneGroups(u32* count) const;
  static BoneGroup BoneGroupAt(const u8* groups, u32 i) {
    return {ZPrimRecord::Get<u32>(groups, 8 * i), ZPrimRecord::Get<u32>(groups, 8 * i + 4)};
  }

 private:
  template <class T>
  T Get(u32 at) const {
    return m_record ? ZPrimRecord::Get<T>(m_record, at) : T();
  }

  // A block the record names from the scene's data; null for offset 0, and null with a log line
  // naming the record and the block when it does not fit the buffer.
  const u8* Block(const char* name, u32 offset, u64 bytes) const;

  u32 m_offset;
  const u8* m_record = nullptr;
};
