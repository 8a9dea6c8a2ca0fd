// Arbitrary bytes as a cube grid's "SubBoxes" entry: the cell table must read them without reading
// past the entry, keep every link inside the table, and the weather's cell records (neighbour masks
// following those links, culling spheres) and shelter queries must be built from any of them.
#include <cstdint>
#include <vector>

#include "engine/geomsbase/zcubegridparticles.h"
#include "engine/geomsbase/zsubboxtable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SubBoxTable table;
  table.Read(data, u32(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size));
  if (table.Count() < 1) __builtin_trap();
  for (int i = 0; i < table.Count(); ++i) {
    const SubBox& cell = table.Cell(i);
    for (u16 link : cell.neighbours)
      if (link > table.Count()) __builtin_trap();
    ZVec3 tris[12][3];
    if (table.GetFaceTriangles(cell, tris) > 12) __builtin_trap();
  }
  std::vector<ZWeatherCellBasis> basis;
  std::vector<ZCubeGridParticles::CullRecord> cull;
  ZCubeGridParticles::BuildCellRecords(table, &basis, &cull);
  if (basis.size() != cull.size() || basis.size() > size_t(table.Count())) __builtin_trap();
  for (const ZWeatherCellBasis& cell : basis)
    if (cell.neighbourMask & ~0x0FFFFFFFu) __builtin_trap();
  ZVec3 found[8][3];
  float inside = 0.0f;
  if (table.GatherExposedFaces(found, 8, &inside, {0, 0, 0}, 150.0f) > 8) __builtin_trap();
  return 0;
}
