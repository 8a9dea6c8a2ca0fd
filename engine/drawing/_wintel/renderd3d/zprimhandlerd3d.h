// The primitive handler of the Direct3D renderer: one per primitive the draw base knows, chosen by
// the primitive's type (ZDrawD3D::CreatePrimHandler). A handler keeps what all instances of its
// primitive share on the device (index ranges, shared vertices) and makes one drawer per instance.
// It lives as long as the draw base knows its primitive; its drawers as long as their instances.
//
// Also the pieces the handlers share: the strip indices copied into the render window's strip index
// buffer, and the submission of the strips. The primitive's strips are joined (ZStripJoiner) when
// their indices are reserved, once, so that a primitive draws with one call rather than one a strip.
#pragma once

#include <vector>

#include "engine/drawing/_wintel/renderd3d/zmeshrecordd3d.h"
#include "engine/drawing/_wintel/zdrawbasex86.h"
#include "engine/drawing/_wintel/zpriminstdrawentryx86.h"

class ZDrawD3D;
class ZRenderD3D;
class ZStripDrawerD3D;

class ZPrimHandlerD3D : public ZPrimDeviceX86 {
 public:
  ZPrimHandlerD3D(ZPrimEntry* entry, ZDrawD3D* drawBase) : m_entry(entry), m_drawBase(drawBase) {}

  // The instance's drawer; null when the instance needs none.
  virtual ZStripDrawerD3D* CreateDrawer(ZPrimInstEntry* instance, ZDrawD3D* drawBase) = 0;
  ZPrimInstDrawEntryX86* CreateDrawEntry(ZPrimInstEntry* instance, ZDrawBaseX86* drawBase) override;

  ZPrimEntry* GetEntry() const { return m_entry; }
  ZDrawD3D* GetDrawBase() const { return m_drawBase; }
  // The primitive's record (read anew: the buffer may have been relocated).
  ZMeshRecordD3D Record() const;
  // The render window the draw base draws with; null outside one.
  ZRenderD3D* GetWindow() const;

  // Reserves index ranges for the primitive's strips, joined, from the strip index allocator and copies
  // the indices into the window's strip index buffer (kept locked), clearing each range's mark; without
  // valid strip data (an index past vertexCount included) no ranges and an error in the log.
  static void CreateStripIndices(ZIndexReservation* out, const ZMeshRecordD3D& record, u32 vertexCount,
                                 ZDrawD3D* drawBase);
  // The strip list (a count, then each strip's length and indices) of the strips of a primitive's
  // strip block, words long, joined into as few strips as 16-bit lengths allow; strips without a
  // triangle are left out.
  static std::vector<u16> JoinStrips(const u16* block, u32 words);
  static constexpr u32 MaxStripLength = 0xFFFF;
  // Copies the indices of the strips whose start still carries the mark; false when the buffer
  // cannot be locked (the marks stay).
  static bool CopyStripIndices(ZIndexReservation* ranges, const u16* strips, ZRenderD3D* window);
  // One indexed triangle strip per copied range: minimum index 0, vertexCount vertices.
  static void SubmitStrips(const ZIndexReservation& ranges, u32 vertexCount);
  static bool HasRanges(const ZIndexReservation& ranges) { return ranges.ranges != nullptr; }

  // The per-frame bone matrices of a skinned geom (the second bone-matrix array of its skinning
  // block, 12 floats a bone); floats receives how many it holds. Null without a skinning block.
  static const float* BoneMatricesOf(const ZGeomEntry* geom, u32* floats);
  // Calls take(first float in the palette, the group's floats) for each group of the primitive's
  // bone palette in order, while the palette stays within MaxPaletteBones bones and the group lies
  // inside the bone-matrix array; answers the palette's floats.
  static constexpr u32 MaxPaletteBones = 26;
  static constexpr u32 BoneFloats = 12;
  template <class Take>
  static u32 ForEachBoneGroup(const ZMeshRecordD3D& record, const ZGeomEntry* geom, Take take) {
    u32 floats = 0, groups = 0, at = 0;
    const float* bones = BoneMatricesOf(geom, &floats);
    const u8* records = bones ? record.GetBoneGroups(&groups) : nullptr;
    for (u32 i = 0; records && i < groups; ++i) {
      const ZMeshRecordD3D::BoneGroup group = ZMeshRecordD3D::BoneGroupAt(records, i);
      if (u64(group.start) + group.count > floats || at + group.count > MaxPaletteBones * BoneFloats) break;
      take(at, bones + group.start, group.count);
      at += group.count;
    }
    return at;
  }

 private:
  ZPrimEntry* m_entry;
  ZDrawD3D* m_drawBase;
};
