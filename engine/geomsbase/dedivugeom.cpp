/*
 * Keeps debug lines and boxes in two maps that share one handle counter, so a handle names a line
 * or a box and never both. The add operations copy the values out of the passed addresses at once,
 * and nothing reads those addresses later. Drawing walks all lines and then all boxes in ascending
 * handle order, and changes neither map.
 */
#include "engine/geomsbase/dedivugeom.h"

#include <limits>

#include "engine/drawing/zviewbase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(DEdivuGeom, "ZGEOM", GEOMTYPE_DEBUGGEOM, 0);

namespace {

template <class T>
const T& At(uword address) {
  return *reinterpret_cast<const T*>(address);
}

}  // namespace

void DEdivuGeom::ReadProperties(DBLK* block) {
  ZGEOM::ReadProperties(block);
  s32 dropped = 0;
  // The entry is optional: it is read only when the block is not already at its end.
  if (block->GetType() != DBLK_NONE && block->GetType() != DBLK_END) block->GetInts(&dropped, 1);
  block->NextGroup();
}

void DEdivuGeom::Draw(ZViewBase* view, ZDrawList*, const ZMat3&, const ZVec3&) {
  if (!view) return;
  for (const auto& [handle, line] : m_lines) view->DrawDebugColourLine(line.from, line.to, line.colour);
  for (const auto& [handle, box] : m_boxes)
    view->DrawDebugColourBox(box.mat, box.centre, box.halfSize, box.colour);
}

int DEdivuGeom::NextHandle() {
  // The limit counts both maps together: 4000 lines leave room for 96 boxes.
  if (m_lines.size() + m_boxes.size() >= MaxShapes) return 0;
  // Handles are positive; after a wrap the next free one is taken.
  do {
    // Wrapping to 1 avoids signed overflow and keeps 0 free as the failure answer. The loop ends
    // because the limit above leaves far more numbers than shapes.
    m_lastHandle = m_lastHandle == std::numeric_limits<int>::max() ? 1 : m_lastHandle + 1;
  } while (m_lines.count(m_lastHandle) || m_boxes.count(m_lastHandle));
  return m_lastHandle;
}

int DEdivuGeom::DebugDraw3(uword from, uword to, uword colour) {
  const int handle = NextHandle();
  if (handle) m_lines[handle] = {At<ZVec3>(from), At<ZVec3>(to), u32(colour)};
  return handle;
}

// Only the line map is searched, so a box's handle or an unknown one removes nothing.
int DEdivuGeom::DebugDraw1(uword handle) { return (void)m_lines.erase(int(u32(handle))), 0; }

DEdivuGeom::Box DEdivuGeom::BoxAt(uword mat, uword centre, uword halfSize, uword colour) {
  return {At<ZMat3>(mat), At<ZVec3>(centre), At<ZVec3>(halfSize), u32(colour)};
}

int DEdivuGeom::DebugDraw5Create(uword mat, uword centre, uword halfSize, uword colour, uword) {
  const int handle = NextHandle();
  if (handle) m_boxes[handle] = BoxAt(mat, centre, halfSize, colour);
  return handle;
}

int DEdivuGeom::DebugDraw6(uword handle, uword mat, uword centre, uword halfSize, uword colour, uword) {
  // A lookup with find keeps an unknown handle from creating a box, which would bypass the
  // MaxShapes limit.
  auto it = m_boxes.find(int(u32(handle)));
  if (it != m_boxes.end()) it->second = BoxAt(mat, centre, halfSize, colour);
  return 0;
}

int DEdivuGeom::DebugDraw1C(uword handle) { return (void)m_boxes.erase(int(u32(handle))), 0; }
