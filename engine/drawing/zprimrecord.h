// Primitive records: the layout of the drawable records of a loaded scene as they lie in the
// renderer module's primitive buffer. The buffer is loaded, saved and relocated as one block, so
// every record is named by its 32-bit byte offset from the buffer's start (0: none) and its layout
// is fixed here, byte for byte. This is the one description of the record header and the type codes;
// every reader of records (the primitive control, the draw layers, collision, lights) takes its
// offsets from it.
//
// Buffer: word 0 is the offset of the template table (one 32-bit chain offset per primitive
// template), word 1 the offset where the scene's records end; records appended at run time lie at
// and behind that offset.
//
// Common header of every record (offsets in bytes):
//   0  u8   per-record byte (0 in records made at run time)
//   1  u8   per-record byte: the vertex layout of scene meshes (16: the common one), 1 in markers,
//           0 in lights made at run time
//   2  u16  type (ZPrimType)
//   4  u16  material id (the texture id the views and drawers read): its low 11 bits select the
//           texture-manager entry (0: none)
//   6  u16  the draw base's id of the record (0: none)
//   8  u32  offset of the next record of the same chain (0 ends the chain)
//   12 u8   light kind (lights)     13 u8  light flags: bit 0 = colour already scaled (lights)
// A chain is the list of records linked by their next offsets; a scene node's primitive is the
// offset of its chain's first record.
//
// One layout serves every reader, so some fields carry the names of both sides:
//   16  the bounds block; the convex plane list the drawers cull with is the one at 36
//   32  the material word: the drawers' material flags (0x80 colours lit on the processor, 0x1000
//       reflection pass, 0x2000 colours scaled twice); the flags word of masked emission is at 44
//   72, 76, 80  the mesh counts: animation start time and frame duration (floats) and the number of
//       vertex sets (the frame count of a vertex animation)
//   84, 88  range start and end: the drawers' depth bias (1.0 unless merged) and pull-back (0)
//   96, 104  the texture ids of the two further texture layers (not pass parameters)
// Light kinds 0 to 2 reach as far as their range; kind 3, the constant (directional) light, reaches
// everywhere at full strength. No other kind has a record size.
//
// Records are read in place with unaligned loads (run-time records follow each other at any 4-byte
// multiple), on a little-endian machine as the stored data is.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

static_assert(std::endian::native == std::endian::little, "primitive records are read in place");

// Record types. Type 3 is a set of lines: its vertex count and vertex array lie where a mesh keeps
// them, and a spline shape keeps its keys there.
enum ZPrimType : u16 {
  PRIMTYPE_MESH = 0,
  PRIMTYPE_SKINNED = 1,
  PRIMTYPE_MARKER = 2,
  PRIMTYPE_LINES = 3,
  PRIMTYPE_MESHEX = 4,  // a mesh with an extra block
  PRIMTYPE_LIGHT = 6,
};

// Light kinds of a light record.
enum : u32 {
  LIGHTKIND_SPOT = 0,
  LIGHTKIND_POINT = 1,
  LIGHTKIND_SPOTEX = 2,  // a spot with the extra word (a square spot's aspect)
  LIGHTKIND_CONSTANT = 3,
};

// Vertex components of the vertex operations.
enum : u32 {
  PRIMCOMP_POSITION = 1,
  PRIMCOMP_COLOUR = 2,
  PRIMCOMP_NORMAL = 4,
  PRIMCOMP_TEXCOORD = 8,
  PRIMCOMP_INDICES = 16,
};

struct ZPrimRecord {
  // Buffer header words.
  static constexpr u32 TemplateTableAt = 0;
  static constexpr u32 StaticEndAt = 4;

  // Common header.
  static constexpr u32 RecordByteAt = 0;
  static constexpr u32 MarkerByteAt = 1;
  static constexpr u32 TypeAt = 2;
  static constexpr u32 MaterialIdAt = 4;
  static constexpr u32 NextAt = 8;
  static constexpr u32 DrawIdAt = 6;  // u16: the draw base's id of the record's draw entry (0: none)
  static constexpr u32 LightKindAt = 12;
  static constexpr u32 LightFlagsAt = 13;
  static constexpr u32 HeaderBytes = 16;
  static constexpr u32 MaterialTextureMask = 0x7FF;
  static constexpr u8 LightColourScaled = 0x01;

  // Mesh records (types 0, 1 and 4; the vertex fields also for type 3).
  static constexpr u32 VertexCountAt = 14;  // u16: vertices of one vertex set (3 x triangles for a list)
  static constexpr u32 BoundsAt = 16;       // offset of the bounds block
  static constexpr u32 VerticesAt = 20;     // offset of the vertex array
  static constexpr u32 TagAt = 24;
  static constexpr u32 MaterialWordAt = 32;  // copied together with the material id
  static constexpr u32 PlanesAt = 36;        // offset of the convex plane list (0: none)
  static constexpr u32 OctreeAt = 40;  // the collision octree (bit 0: an offset into the scene's octree data)
  static constexpr u32 MeshFlagsAt = 44;   // matched against the masks of EmitTrianglesMasked
  static constexpr u32 LodMaskAt = 48;     // u8: the detail levels that draw the mesh
  static constexpr u32 IndicesAt = 60;     // offset of the index block
  static constexpr u32 IndexWordsAt = 64;  // size of the index block in 16-bit words
  static constexpr u32 CountAAt = 72;
  static constexpr u32 CountBAt = 76;
  static constexpr u32 VertexSetsAt = 80;  // the third count: the number of vertex sets
  static constexpr u32 RangeStartAt = 84;  // float, 0..1
  static constexpr u32 RangeEndAt = 88;    // float
  static constexpr u32 Layer1TextureAt = 96;
  static constexpr u32 Layer2TextureAt = 104;
  static constexpr u32 SkinData0At = 124;  // types 1 and 4: the first extra data block
  static constexpr u32 SkinDataAt(int n) { return SkinData0At + 4 * u32(n); }  // n = 0..6 (1..6: type 1)

  // What the draw base reads of a drawable record (types 0, 1, 3 and 4).
  static constexpr u32 VisibleAt = 12;             // u32 over the vertex count: 0 for one that draws nothing
  static constexpr u32 AnimatedAt = 28;            // u32: not 0 for a record with an animated value
  static constexpr u32 MaterialHidden = 0x800000;  // material word: the record is not drawn
  // Material word bits of a record drawn over whatever lies before it (the display's crosshair): it
  // neither tests nor writes the depth buffer, and fog leaves it as it is.
  static constexpr u32 MaterialNoDepthTest = 0x20000;
  static constexpr u32 MaterialNoDepthWrite = 0x40000;
  static constexpr u32 MaterialNoFog = 0x100000;

  // Record sizes by type.
  static constexpr u32 MeshBytes = 124;
  static constexpr u32 SkinnedBytes = 160;
  static constexpr u32 MeshExBytes = 132;
  static constexpr u32 MarkerBytes = 32;
  static constexpr u32 LinesBytes = IndexWordsAt + 4;  // as far as a set of lines is read: vertices, indices
  static constexpr u32 SpotLightBytes = 56;
  static constexpr u32 PointLightBytes = 36;
  static constexpr u32 SpotLightExBytes = 60;
  static constexpr u32 ConstantLightBytes = 28;

  // Marker records: two words given by their maker.
  static constexpr u32 MarkerWord12At = 12;
  static constexpr u32 MarkerWord28At = 28;

  // Vertices of static records: position, normal, colour (A8R8G8B8), u, v.
  static constexpr u32 VertexBytes = 36;
  static constexpr u32 VertexNormalAt = 12;
  static constexpr u32 VertexColourAt = 24;
  static constexpr u32 VertexUvAt = 28;
  // Vertices of skinned records: position, weights w0..w2, four bone index bytes (each the bone's
  // number x 3), further data.
  static constexpr u32 SkinnedVertexBytes = 52;
  static constexpr u32 SkinnedWeightsAt = 12;
  static constexpr u32 SkinnedBonesAt = 24;
  static constexpr u32 SkinnedBoneScale = 3;

  // Bounds block: the maximum corner at 4, the minimum corner at 48.
  static constexpr u32 BoundsMaxAt = 4;
  static constexpr u32 BoundsMinAt = 48;
  static constexpr u32 BoundsBytes = 60;

  // Convex plane list: a 32-bit count, then count planes (nx, ny, nz, d); p is inside a plane when
  // n.p + d <= 0.
  static constexpr u32 PlaneBytes = 16;

  // A field of the record (or any block) at the byte offset.
  template <class T>
  static T Get(const u8* record, u32 at) {
    T value;
    memcpy(&value, record + at, sizeof value);
    return value;
  }
  template <class T>
  static void Put(u8* record, u32 at, T value) {
    memcpy(record + at, &value, sizeof value);
  }
  static u16 GetType(const u8* record) { return Get<u16>(record, TypeAt); }
  static u32 GetNext(const u8* record) { return Get<u32>(record, NextAt); }
  static bool IsMeshType(u16 type) {
    return type == PRIMTYPE_MESH || type == PRIMTYPE_SKINNED || type == PRIMTYPE_MESHEX;
  }
};

// A light record, laid out as it lies in the buffer: the common header, then the light's fields.
// Each kind uses a leading part: point lights 36 bytes, spots 56, spots with the extra word 60,
// constant lights 28. The light operations of the primitive control copy it in and out.
struct ZLightRecord {
  u8 recordByte = 0;
  u8 markerByte = 0;
  u16 type = PRIMTYPE_LIGHT;
  u16 materialId = 0;
  u16 spare6 = 0;
  u32 next = 0;
  u8 kind = 0;
  u8 lightFlags = 0;
  u16 spare14 = 0;
  u32 colour = 0;        // 16: A8R8G8B8 (blue in the low byte)
  float multiplier = 0;  // 20: intensity
  union {
    float nearRange = 0;  // 24: where the fall-off starts
    u32 constantWord;     // 24: a constant light's further value (a second colour)
  };
  float farRange = 0;     // 28: range
  float inverse = 0;      // 32: 1 / (range - fall-off start)
  float fallOff = 0;      // 36: cone angle A, radians
  float hotSpot = 0;      // 40: cone angle B, radians
  float cosFallOff = 0;   // 44: cos A
  float cosHotSpot = 0;   // 48: cos B
  float coneInverse = 0;  // 52: 1 / (cos B - cos A), 1 when A = B
  float aspect = 0;       // 56: the extra word of kind 2
};
static_assert(sizeof(ZLightRecord) == ZPrimRecord::SpotLightExBytes, "a light record is at most 60 bytes");
static_assert(offsetof(ZLightRecord, type) == ZPrimRecord::TypeAt && offsetof(ZLightRecord, next) == 8 &&
                  offsetof(ZLightRecord, kind) == ZPrimRecord::LightKindAt &&
                  offsetof(ZLightRecord, colour) == 16 && offsetof(ZLightRecord, farRange) == 28 &&
                  offsetof(ZLightRecord, fallOff) == 36 && offsetof(ZLightRecord, aspect) == 56,
              "the light record keeps the buffer's layout");

// One key of a spline shape, kept in the vertex array of its set of lines: the key position and
// its two Bezier control points.
struct ZShapeKey {
  ZVec3 position;
  ZVec3 control1;
  ZVec3 control2;
};
static_assert(sizeof(ZShapeKey) == ZPrimRecord::VertexBytes,
              "shape keys are the 36-byte vertices of their record");
