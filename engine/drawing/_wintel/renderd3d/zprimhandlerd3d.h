// The primitive handler of the Direct3D renderer: one per primitive the draw base knows, chosen by
// the primitive's type (ZDrawD3D::CreatePrimHandler). A handler keeps what all instances of its
// primitive share on the device (index ranges, shared vertices) and makes one drawer per instance.
// It lives as long as the draw base knows its primitive; its drawers as long as their instances.
//
// Also the pieces the handlers share: the strip indices copied into the render window's strip index
// buffer, and the submission of the strips.
#pragma once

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

  // Reserves index ranges for the primitive's strips from the strip index allocator and copies the
  // indices into the window's strip index buffer (kept locked), clearing each range's mark; without
  // valid strip data (an index past vertexCount included) no ranges and an error in the log.
  static void CreateStripIndices(ZIndexReservation* out, const ZMeshRecordD3D& record, u32 vertexCount,
                                 ZDrawD3D* drawBase);
  // Copies the indices of the strips whose start still carries the mark; false when the buffer
  // cannot be locked (the marks stay).
  static bool CopyStripIndices(ZIndexReservation* ranges, const u16* strips, ZRenderD3D* window);
  // One indexed triangle strip per copied range: minimum index 0, vertexCount vertices.
  static void SubmitStrips(const ZIndexReservation& ranges, u32 vertexCount);
  static bool HasRanges(const ZIndexReservation& ranges) { return ranges.ranges != nullptr; }

 private:
  ZPrimEntry* m_entry;
  ZDrawD3D* m_drawBase;
};
