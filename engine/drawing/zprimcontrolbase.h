// The primitive control: the one object through which the engine reads and edits the primitive
// records of the running scene (layout in zprimrecord.h). The records live in the renderer
// module's primitive buffer; callers hold 32-bit offsets from the buffer's start, never pointers.
// The control converts offsets, appends records made at run time behind the used part of the buffer
// (never past its end), answers per-type questions (record size, vertex and index access, bounds,
// lights, materials) and hands out draw memory of the first render window's draw base.
//
// The control keeps no data of the buffer: it reads the buffer of the running renderer module every
// time, through its checked view (zprimbufferview.h). It owns the sprite system of the 2D layer
// (zspritesystem.h). Every access to a record is checked against the buffer's
// end; an offset or count that does not fit is a failed check (the fatal-error hook) and the
// operation does nothing or answers 0, false or null.
// ZPrimControlBase holds what does not depend on the mesh layout of the Windows build;
// ZPrimControlWintel adds the mesh-record operations (the operations that do nothing here).
#pragma once

#include <memory>
#include <unordered_map>

#include "engine/drawing/zmovetyperecord.h"
#include "engine/drawing/zprimbufferview.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/drawing/zprimstrips.h"
#include "engine/drawing/zspritesystem.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmat3.h"

class ZBaseGeom;
class ZTriangleSink;
struct ZSkeletonData;
struct ZTextureEntry;

class ZPrimControlBase {
 public:
  ZPrimControlBase() = default;
  ZPrimControlBase(const ZPrimControlBase&) = delete;
  ZPrimControlBase& operator=(const ZPrimControlBase&) = delete;
  virtual ~ZPrimControlBase() = default;

  // The sprites, quads and resources of the 2D layer.
  ZSpriteSystem* GetSpriteSystem() { return &m_sprites; }

  // Copies count values of a component (PRIMCOMP_*) of a mesh record into dst: positions and
  // normals 12 bytes each, colours 4, indices count 16-bit words of the index block from its start,
  // anything else texture coordinates (u, v). Nothing here.
  virtual void GetVertexData(u32 offset, u32 component, void* dst, u32 count);
  // Hands every triangle of the record's strips to the sink (kind TRIKIND_STRIP).
  virtual void EmitTriangles(ZTriangleSink* sink, u32 offset) = 0;
  // EmitTriangles for every record of the chain whose mesh flags share a bit with the mask.
  virtual void EmitTrianglesMasked(ZTriangleSink* sink, u32 chain, u32 mask);
  // The record at the offset; null (failed check) without a buffer or for an offset past its end.
  virtual u8* GetPrimPointer(u32 offset);
  // The move-type record a character's data names by resource id (its offset in the buffer); null
  // for 0, and with "ERROR: ..." for an id whose record is not 4-aligned or lies past the buffer.
  virtual const ZMoveTypeRecord* GetMoveTypeRecord(u32 id);
  // The offset of a pointer into the buffer; 0 with "WARNING: Tried to get prim buffer offset when
  // primbuffer is not installed" without a buffer.
  virtual u32 GetPrimBufferOffset(const void* pointer);
  // Whether the pointer lies inside the installed buffer.
  virtual bool IsInPrimBuffer(const void* pointer);
  // Whether the record was appended at run time (at or behind the end of the scene's records).
  virtual bool IsDynamicPrim(u32 offset);
  // False as soon as a plane of a chain record's convex plane list has n.centre + d > -radius (the
  // sphere does not lie wholly inside); true otherwise, and for a chain without plane lists.
  virtual bool IsSphereInside(u32 chain, const ZVec3& centre, float radius);
  // False as soon as a plane of a chain record's convex plane list has the oriented box wholly
  // outside (quick test: n.centre + d beyond the largest half size); true otherwise.
  virtual bool IsBoxInside(u32 chain, const ZMat3& orientation, const ZVec3& centre, const ZVec3& halfSize);
  // The mesh flags word of a type-0 record; 0 for other types.
  virtual u32 GetMeshFlags(u32 offset);
  // Draw memory of the first render window's draw base for n entries of 24, 40, 68, 4 or 8 bytes
  // (the 8-byte form cleared); null for n = 0 and without a draw base.
  virtual void* AllocDraw24(u32 n);
  virtual void* AllocDraw40(u32 n);
  virtual void* AllocDraw68(u32 n);
  virtual void* AllocDraw4(u32 n);
  virtual void* AllocDraw8(u32 n);
  // Gives such memory (n entries) back; nothing for n = 0.
  virtual void FreeDraw24(void* block, u32 n);
  virtual void FreeDraw40(void* block, u32 n);
  virtual void FreeDraw68(void* block, u32 n);
  virtual void FreeDraw4(void* block, u32 n);
  virtual void FreeDraw8(void* block, u32 n);
  // Copies size bytes (zeros for null data) behind the used part of the buffer and answers their
  // offset; 0 when they do not fit (the fatal-error hook, nothing copied) or without a buffer.
  virtual u32 AppendDynamic(const void* data, u32 size);
  // The record's type (ZPrimType); 0 when the offset does not fit.
  virtual u32 GetPrimType(u32 offset);
  // Whether a type-0 record has a number of vertex sets other than 1.
  virtual bool HasVertexSets(u32 offset) = 0;
  // The size of the record's fixed part by type and light kind; 0 here.
  virtual u32 GetPrimHeaderSize(const u8* record);
  // The n-th record of the chain (0: the first); 0 when the chain is shorter.
  virtual u32 GetChainEntry(u32 chain, u32 n);
  // Appends a copy of the record; with a component bit of flags & 0xF also a copy of its vertex
  // array, which the copy then uses. Answers the copy, 0 when none was made. Here 0.
  virtual u32 DuplicatePrim(u32 offset, u32 flags);
  // How many values of the component a mesh record holds. Here 0.
  virtual u32 GetComponentCount(u32 offset, u32 component);
  // DuplicatePrim of every record of the chain, the copies linked in the same order; answers the
  // first copy (0 for an empty chain or a failed copy).
  virtual u32 DuplicateChain(u32 chain, u32 flags);
  // The inverse of GetVertexData: positions, normals, colours, anything else texture coordinates.
  virtual void SetVertexData(u32 offset, u32 component, const void* src, u32 count);
  // Widens the target mesh's range to the chain's meshes (smallest start, largest end). Nothing here.
  virtual void MergeRange(u32 chain, u32 target);
  virtual bool IsActive() { return true; }
  // Appends a zeroed light record of the kind (spot, point, spot with extra word); 0 and the
  // fatal-error hook for the constant kind and for unknown kinds.
  virtual u32 CreateLight(u32 kind);
  // The fields of the kind copied out of a light record; false when the offset names no light.
  virtual bool GetPointLight(u32 offset, ZLightRecord* dst);
  virtual bool GetSpotLight(u32 offset, ZLightRecord* dst);
  virtual bool GetSpotLightEx(u32 offset, ZLightRecord* dst);
  virtual bool GetConstantLight(u32 offset, ZLightRecord* dst);
  // The light record as stored, at the size of its own kind; false when it cannot be read.
  bool GetLightAsStored(u32 offset, ZLightRecord* dst) { return ReadLight(offset, dst); }
  // Multiplies the four colour channels of a light record by factor (each clamped to 0..255), once
  // per record.
  virtual void ScaleLightColour(u32 offset, float factor);
  // Colour, intensity, range; fall-off start = min(source start, range - 1); 1 / (range - start).
  virtual void StorePointLight(ZLightRecord* record, const ZLightRecord& src);
  virtual bool SetPointLight(u32 offset, const ZLightRecord& src);
  // As StorePointLight, plus the cone angles, their cosines and 1 / (cos B - cos A) (1 when A = B).
  virtual void StoreSpotLight(ZLightRecord* record, const ZLightRecord& src);
  virtual bool SetSpotLight(u32 offset, const ZLightRecord& src);
  // As StoreSpotLight, plus the extra word.
  virtual void StoreSpotLightEx(ZLightRecord* record, const ZLightRecord& src);
  virtual bool SetSpotLightEx(u32 offset, const ZLightRecord& src);
  virtual bool SetConstantLight(u32 offset, const ZLightRecord& src);
  // The raw offset of a skinned record's first extra data block. 0 here.
  virtual u32 GetSkinDataOffset(u32 offset);
  // The extra data blocks of a skinned record at bytes 128 to 148; null here and for offset 0.
  virtual u8* GetSkinData1(u32 offset);
  virtual u8* GetSkinData2(u32 offset);
  virtual u8* GetSkinData3(u32 offset);
  virtual u8* GetSkinData4(u32 offset);
  virtual u8* GetSkinData5(u32 offset);
  virtual u8* GetSkinData6(u32 offset);
  // Positions of the vertices of the first strip, at most max and at most the strip's length;
  // answers how many were written. 0 here.
  virtual u32 GetStripPositions(u32 offset, ZVec3* dst, u32 max);
  // The colours of the first count vertices. Nothing here.
  virtual void GetVertexColours(u32 offset, u32* dst, u32 count);
  // The three counts of a type-0 record (the third: its vertex sets) and true; false for others.
  virtual bool GetMeshCounts(u32 offset, u32* countA, u32* countB, u32* vertexSets);
  // Stores value in the draw item of the node's draw id; nothing for a node without one.
  virtual void SetDrawItemWord(ZBaseGeom* node, u32 value);
  // The longest texture list of a type-0 record's three textures; true when not 0. False here.
  virtual bool GetTextureListLength(u32 offset, u32* length);
  // Sets the level of the instance of the node's primitive in the node's draw item. Nothing here.
  virtual void SetPrimInstLevel(ZBaseGeom* node, float value);
  // The material id of FindPrimByMaterial's record; 0 when none.
  virtual u32 FindMaterialId(u32 chain, const char* pattern);
  // The first chain record with a material (low 11 bits not 0) whose texture name matches the
  // wildcard pattern (null and "*" match any); 0 when none.
  virtual u32 FindPrimByMaterial(u32 chain, const char* pattern);
  // Copies the material word and the material id. Nothing here.
  virtual void CopyMaterial(u32 target, u32 source);
  // Strip count of the index block = n, vertex count = 3n. Nothing here.
  virtual void SetTriangleCount(u32 offset, u32 n);
  // Vertex count / 3. 0 here.
  virtual u32 GetTriangleCount(u32 offset);
  // The texture-manager entry of the record's material id; null without one.
  virtual ZTextureEntry* GetMaterial(u32 offset);
  // The first extra data block (byte 124) of a skinned record, and the block at 128 again. Null here.
  virtual u8* GetSkinData0(u32 offset);
  virtual u8* GetSkinData1Alt(u32 offset);
  // Stores the tag word.
  virtual void SetPrimTag(u32 offset, u32 value);
  // What the decals ask of the records. The material id (the texture the record draws with).
  virtual void SetMaterialId(u32 offset, u32 materialId);
  // Clears bits of a mesh record's material word; nothing for other records.
  virtual void ClearMaterialBits(u32 offset, u32 bits);
  // A decal's mesh record takes the bounds block of the mesh it lies on, so it is culled with it;
  // nothing unless both are mesh records.
  virtual void LinkToNodePrimitive(u32 offset, u32 nodePrimitive);
  // Whether no decal is laid on the record: anything but a type-0 mesh, and a mesh that is not drawn.
  virtual bool ExcludesDecals(u32 offset);
  // Appends a marker record with the material id and the two words; answers its offset.
  virtual u32 CreateMarker(u32 materialId, u32 word28, u32 word12);
  // A copy of the template's chain; 0 when the template has none.
  virtual u32 InstantiateTemplate(u32 index);
  // The chain of the template table's entry.
  virtual u32 GetTemplate(u32 index);
  // The record's box in its node's frame: a light's from GetLightBounds, others' from their bounds
  // block (a failed check when they have none). False for offset 0.
  virtual bool GetPrimBounds(u32 offset, ZVec3* centre, ZVec3* halfSize);
  virtual u32 GetPointLightSize() { return ZPrimRecord::PointLightBytes; }
  virtual u32 GetSpotLightSize() { return ZPrimRecord::SpotLightBytes; }
  virtual u32 GetSpotLightExSize() { return ZPrimRecord::SpotLightExBytes; }
  virtual u32 GetConstantLightSize() { return ZPrimRecord::ConstantLightBytes; }
  // Copies one 32-bit colour.
  virtual void CopyColour(u32* dst, const u32* src) { *dst = *src; }
  virtual void CopyColour2(u32* dst, const u32* src) { *dst = *src; }
  // A8R8G8B8 from four floats in 0..1, each x 255 truncated (clamped to 0..255).
  virtual void ColourFromFloats(u32* out, float r, float g, float b, float a);
  // The conversion ColourFromFloats makes, for callers that may run without a renderer.
  static u32 PackColour(float r, float g, float b, float a);
  // The four channels of an A8R8G8B8 colour as floats, each byte x 1/255, in the order r, g, b, a.
  virtual void ColourToFloats(float* rgba, u32 colour);
  virtual void ColourToFloats2(float* rgba, u32 colour) { ColourToFloats(rgba, colour); }
  // The light's strength at the distance, times the sum of its colour's red, green and blue bytes.
  virtual float GetLightStrength(u32 offset, float distance);
  // Colour and intensity.
  virtual void StoreLightBase(ZLightRecord* record, const ZLightRecord& src);
  // Colour, intensity and the word at byte 24.
  virtual void StoreConstantLight(ZLightRecord* record, const ZLightRecord& src);
  // Colour, intensity and kind.
  virtual void LoadLightBase(ZLightRecord* dst, const ZLightRecord& record);
  // Each the level before it plus its own fields.
  virtual void LoadPointLight(ZLightRecord* dst, const ZLightRecord& record);
  virtual void LoadSpotLight(ZLightRecord* dst, const ZLightRecord& record);
  virtual void LoadSpotLightEx(ZLightRecord* dst, const ZLightRecord& record);
  virtual void LoadConstantLight(ZLightRecord* dst, const ZLightRecord& record);
  // Centre (0, 0, 0) and half size (r, r, r): the range for kinds 0 to 2, 0 for a constant light.
  virtual bool GetLightBounds(const ZLightRecord& record, ZVec3* centre, ZVec3* halfSize);
  // The bone records of a skinned primitive, BoneRecordBytes each, the bone's parent index (-1 for
  // the root) as the 32-bit word at BoneParentAt; null for other primitives.
  virtual const u8* GetBoneRecords(u32 primitive) { return (void)primitive, nullptr; }
  static constexpr u32 BoneRecordBytes = 48;
  static constexpr u32 BoneParentAt = 12;
  // The skeleton of a skinned primitive (zskeletondata.h); null for other primitives and while the
  // control decodes none.
  virtual const ZSkeletonData* GetSkeleton(u32 primitive) { return (void)primitive, nullptr; }

  // What scene objects ask beyond the table of the renderer: the keys of a spline shape (the
  // vertices of its set of lines; 0 and null for any other record) and the material index of a
  // record's texture (which selects the scene's material description; false for offset 0 and
  // without a buffer, 0 without a texture).
  virtual int GetShapeKeyCount(u32 offset);
  virtual ZShapeKey* GetShapeKeys(u32 offset);
  virtual bool GetPrimMaterialIndex(u32 offset, u32* materialIndex);

  // The speed of a node's cloth (a flag waving in the wind), by the node's GeomRef, kept for the
  // renderer's cloth control; 0 for a node never given one. Nothing draws by it yet.
  void SetClothSpeed(u32 geomRef, float speed) { m_clothSpeeds[geomRef] = speed; }
  float GetClothSpeed(u32 geomRef) const {
    auto found = m_clothSpeeds.find(geomRef);
    return found == m_clothSpeeds.end() ? 0.0f : found->second;
  }

  // Checked views of a record's arrays for the renderer's own readers. The vertex array of a mesh
  // or line record, stride bytes a vertex: its entries (vertex count x vertex sets for meshes, the
  // vertex count for lines) and its start; null when it has none or it does not fit the buffer.
  u8* GetVertexArray(u32 offset, u32 stride, u32* count);
  // The index block of a mesh or line record and its size in 16-bit words; null when none.
  u8* GetIndexBlock(u32 offset, u32* words);
  // A walker over the strips of the record's index block (GetIndexBlock); one without strips when
  // the record has none. Block and size are taken in one step: handing GetIndexBlock's result and
  // its count to one call would read the count before the call had written it wherever the
  // compiler works out the arguments from the right.
  ZPrimStrips IndexStrips(u32 offset);
  // Calls visit(offset, header) for the records of the chain in order until it answers false. A
  // record that does not fit the buffer, or a chain longer than the buffer can hold (a loop), ends
  // the walk through a failed check.
  template <class Visit>
  void ForEachChainRecord(u32 chain, Visit visit) {
    const ZPrimBufferView buffer = RendererPrimBuffer();
    u32 left = buffer.GetSize() / ZPrimRecord::HeaderBytes;
    for (u32 offset = chain; offset;) {
      bool chainFitsBuffer = left-- > 0;
      if (!Z_CHECK(chainFitsBuffer)) return;
      u8* header = buffer.Header(offset);
      if (!header || !visit(offset, header)) return;
      offset = ZPrimRecord::GetNext(header);
    }
  }

 protected:
  // bytes of the buffer at the offset, by the view's rule: null for offset 0, a failed check (null)
  // without a buffer or when they do not fit.
  static u8* Span(u64 offset, u64 bytes, ZSpanCaller where = {}) {
    return RendererPrimBuffer().Span(offset, bytes, where);
  }
  // The common header of a record.
  static u8* Header(u32 offset, ZSpanCaller where = {}) { return RendererPrimBuffer().Header(offset, where); }
  // The whole fixed part of a record of the type; null for a record of another type.
  u8* RecordOfType(u32 offset, u16 type, u32 bytes);
  // A block a record names by offset, bytes long; null when the offset is 0 or the block does not fit.
  u8* Block(const u8* record, u32 at, u64 bytes);
  // The convex plane list of a mesh record (its count checked against the buffer); null when none.
  u8* PlaneList(u32 offset);
  // Whether reject(normal, d) holds for no plane of the chain's plane lists.
  template <class Reject>
  bool NoPlaneRejects(u32 chain, Reject reject);
  // The entries of a record's vertex array: vertex count x vertex sets for meshes, the vertex count
  // for lines, 0 for other types.
  static u32 VertexTotal(const u8* record);
  // A light record copied out at its kind's size; false when the offset names no light.
  bool ReadLight(u32 offset, ZLightRecord* light);
  bool WriteLight(u32 offset, const ZLightRecord& light);
  // A light record read, handed to one of the Load operations, or filled by one of the Store
  // operations and written back; false when the offset names no light.
  using LightLoad = void (ZPrimControlBase::*)(ZLightRecord*, const ZLightRecord&);
  using LightStore = void (ZPrimControlBase::*)(ZLightRecord*, const ZLightRecord&);
  bool LoadLight(u32 offset, ZLightRecord* dst, LightLoad load);
  bool StoreLight(u32 offset, const ZLightRecord& src, LightStore store);
  // The size of a light kind's record; 0 for kinds without one.
  u32 LightSize(u32 kind);
  // The draw memory of the first render window's draw base.
  void* AllocDraw(u32 n, u32 entryBytes);
  void FreeDraw(void* block, u32 n, u32 entryBytes);

 private:
  ZSpriteSystem m_sprites;
  std::unordered_map<u32, float> m_clothSpeeds;
};

// The primitive control of the running renderer module; null without renderer or control.
ZPrimControlBase* GetRendererPrimControl();
// The light record of a node's primitive as stored; false without primitive control or primitive.
bool ReadNodeLight(ZBaseGeom* node, ZLightRecord* record);
