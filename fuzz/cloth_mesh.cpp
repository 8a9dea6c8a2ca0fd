// Arbitrary bytes read as a cloth mesh block inside a primitive buffer: the first byte chooses the
// cloth's slot count, the rest is the block at offset 8. A block the reader accepts is read whole,
// loaded into a simulation and stepped once: every index and buffer it names must lie inside.
#include <cstdlib>
#include <vector>

#include "engine/geomsbase/zclothmesh.h"
#include "engine/geomsbase/zclothsim.h"
#include "fuzz/fuzzenvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  if (size < 1) return 0;
  const u32 slots = data[0] % 5;
  std::vector<u8> buffer(8, 0);
  buffer.insert(buffer.end(), data + 1, data + size);
  ZClothMesh mesh;
  if (!mesh.Open(ZPrimBufferView(buffer.data(), u32(buffer.size())), 8, slots)) return 0;
  for (u32 s = 0; s < mesh.SlotCount(); ++s) {
    for (u32 v = 0; v < mesh.VertexCount(); ++v) mesh.SetPosition(s, true, v, mesh.Position(s, false, v));
    for (u32 b = 0; b < mesh.BatchCount(); ++b) {
      const ZClothMesh::Batch batch = mesh.GetBatch(b);
      const u8* first = mesh.BatchData(s, batch);
      if (batch.count &&
          (first < buffer.data() || first + 12 * u64(batch.count) > buffer.data() + buffer.size()))
        abort();
    }
  }
  ZClothSim sim;
  sim.Load(mesh);
  sim.Step({0, -1, 0}, nullptr, {0, 0, 1}, ZClothSim::VelocityStep, nullptr, {});
  return 0;
}
