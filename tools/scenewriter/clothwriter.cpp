/*
 * Turns a grid of points into a drawable mesh, a simulation block and a scene object with its
 * property block. Mesh and BlockBytes both number the points row by row and place them through
 * GridRestAt, so vertex v is the same point in either. Block and Add take the primitive to draw
 * with and Properties takes the offset Block answers, so a cloth is put together in that order.
 * Nothing is kept here between calls.
 */
#include "tools/scenewriter/clothwriter.h"

#include <cstring>

#include "engine/drawing/zprimrecord.h"
#include "engine/geomsbase/zcloth.h"
#include "engine/geomsbase/zclothmesh.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

// The mesh record's vertex layout byte and its detail levels, as the scene's meshes have them.
constexpr u8 MeshVertexLayout = 16;
constexpr u8 AllDetailLevels = 0xFF;
// A position buffer holds the current and the previous positions.
constexpr u32 SlotBufferBytesPerVertex = 24;

// T decides how many bytes go out, so callers name it: AppendBytes<u16> adds two bytes,
// AppendBytes<u32> four. The values follow each other without padding, in the machine's own byte
// order.
template <class T>
void AppendBytes(std::vector<u8>& out, T value) {
  const size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &value, sizeof(T));
}

struct ClothJoint {
  u32 a, b;
};

// The neighbours joined: across, down and both diagonals.
std::vector<ClothJoint> ClothJoints(const ClothWriter::Grid& grid) {
  std::vector<ClothJoint> joints;
  const u32 n = grid.columns;
  // Each vertex looks right and down only, so no pair is joined twice. A 2 x 2 grid gives {0,1},
  // {0,2} and {0,3} from vertex 0, {1,3} and {1,2} from vertex 1, and {2,3} from vertex 2.
  for (u32 r = 0; r < grid.rows; ++r)
    for (u32 c = 0; c < n; ++c) {
      const u32 v = r * n + c;
      const bool right = c + 1 < n, down = r + 1 < grid.rows;
      if (right) joints.push_back({v, v + 1});
      if (down) joints.push_back({v, v + n});
      if (right && down) joints.push_back({v, v + n + 1});
      if (c > 0 && down) joints.push_back({v, v + n - 1});
    }
  return joints;
}

// Both divisions are in whole numbers: with 3 columns and spacing 10, vertex 4 is column 1 of row
// 1 and rests at (10, -10, 0).
ZVec3 GridRestAt(const ClothWriter::Grid& grid, u32 v) {
  return {float(v % grid.columns) * grid.spacing, -float(v / grid.columns) * grid.spacing, 0.0f};
}

}  // namespace

u32 ClothWriter::Mesh(PrimBufferWriter& prims, const Grid& grid, u16 texture) {
  std::vector<PrimVertex> vertices;
  for (u32 v = 0; v < grid.VertexCount(); ++v) {
    // The grid needs at least two columns and two rows, as these divisors would otherwise be zero.
    const float u = float(v % grid.columns) / float(grid.columns - 1);
    const float t = float(v / grid.columns) / float(grid.rows - 1);
    vertices.push_back({GridRestAt(grid, v), {0, 0, 1}, 0xFFFFFFFF, u, t});
  }
  // One strip a row of cells for each face: top, bottom, top, ... turns counter-clockwise seen from
  // +z, bottom, top, ... seen from -z.
  std::vector<std::vector<u16>> strips;
  for (u32 r = 0; r + 1 < grid.rows; ++r)
    for (bool front : {true, false}) {
      std::vector<u16> strip;
      for (u32 c = 0; c < grid.columns; ++c) {
        // Indices have 16 bits, so vertex numbers must stay below 65536. On a 2 x 2 grid the front
        // strip is 0, 2, 1, 3 and the back strip 2, 0, 3, 1.
        const u16 top = u16(r * grid.columns + c), bottom = u16(top + grid.columns);
        strip.push_back(front ? top : bottom);
        strip.push_back(front ? bottom : top);
      }
      strips.push_back(strip);
    }
  const u32 mesh = prims.MeshOf(vertices, strips);
  prims.Set<u8>(mesh, ZPrimRecord::MarkerByteAt, MeshVertexLayout);
  prims.Set<u16>(mesh, ZPrimRecord::MaterialIdAt, texture);
  prims.Set<u8>(mesh, ZPrimRecord::LodMaskAt, AllDetailLevels);
  prims.Set<float>(mesh, ZPrimRecord::RangeStartAt, 1.0f);
  return mesh;
}

std::vector<u8> ClothWriter::BlockBytes(const Grid& grid, u32 slots, u32 primitive) {
  const u32 b = grid.VertexCount();
  const std::vector<ClothJoint> joints = ClothJoints(grid);
  // Two triangles a cell; this has to agree with the index loop further down, which writes six
  // indices a cell.
  const u32 triangles = 2 * (grid.columns - 1) * (grid.rows - 1);
  std::vector<u8> out;
  AppendBytes<u32>(out, 0);  // not prepared yet
  AppendBytes<float>(out, 0.0f);
  // The counts come before the arrays they measure and in the same order, so a change to either
  // needs the other. A 2 x 2 grid writes 1, 4, 6, 0, 2; nothing follows for the zero.
  for (u32 count : {1u, b, u32(joints.size()), 0u, triangles}) AppendBytes<u32>(out, count);
  AppendBytes<u32>(out, 0);  // the one batch: every current position
  AppendBytes<u32>(out, b);
  for (u32 v = 0; v < b; ++v) {
    const ZVec3 p = GridRestAt(grid, v);
    for (float f : {p.x, p.y, p.z}) AppendBytes<float>(out, f);
  }
  for (u32 i = 0; i < 2 * b; ++i) AppendBytes<float>(out, 1.0f);  // masses, inverse masses
  for (const ClothJoint& joint : joints) {
    const ZVec3 d = GridRestAt(grid, joint.b) - GridRestAt(grid, joint.a);
    const float l2 = d.LengthSq();
    AppendBytes<u16>(out, u16(joint.a));
    AppendBytes<u16>(out, u16(joint.b));
    AppendBytes<float>(out, 0.5f);
    // The squared rest length, then its double: with spacing 10 a joint across stores 100 and 200,
    // a diagonal one 200 and 400.
    AppendBytes<float>(out, l2);
    AppendBytes<float>(out, 2.0f * l2);
  }
  for (u32 r = 0; r + 1 < grid.rows; ++r)
    for (u32 c = 0; c + 1 < grid.columns; ++c) {
      const u32 v = r * grid.columns + c, below = v + grid.columns;
      for (u32 i : {v, below, v + 1, v + 1, below, below + 1}) AppendBytes<u16>(out, u16(i));
    }
  for (u32 s = 0; s < slots; ++s) {
    // Counted from the first slot's buffer, behind all the slot records, and not from the block's
    // start: with 4 vertices slot 1 is at 96.
    AppendBytes<u32>(out, s * SlotBufferBytesPerVertex * b);
    AppendBytes<u32>(out, primitive);
    AppendBytes<u32>(out, 0);  // free
    AppendBytes<float>(out, 0.0f);
  }
  out.resize(out.size() + size_t(slots) * SlotBufferBytesPerVertex * b, 0);
  return out;
}

u32 ClothWriter::Block(PrimBufferWriter& prims, const Grid& grid, u32 slots, u32 primitive) {
  const std::vector<u8> bytes = BlockBytes(grid, slots, primitive);
  return prims.Bytes(bytes.data(), u32(bytes.size()));
}

int ClothWriter::Add(SceneWriter& scene, const char* name, int parent, const ZVec3& at, u32 primitive) {
  const int index = scene.Add(name, ZCloth::TypeId, parent);
  scene[index].position = at;
  scene[index].primitive = primitive;
  return index;
}

std::vector<u8> ClothWriter::Properties(const Cloth& cloth, u32 block) {
  return SceneWriter::Block([&cloth, block](DBLKWriter& w) {
    w.WriteLong(1);  // one slot
    w.WriteLong(s32(cloth.iterations));
    w.WriteLong(cloth.windMode);
    for (float f : {cloth.wind.x, cloth.wind.y, cloth.wind.z}) w.WriteFloat(f);
    w.WriteLong(ZCloth::CollideNone);
    // The values have no names, only places, so empty tables are written too and keep the later
    // values where they belong.
    WeaponWriter::WriteRefTab(w, cloth.pinBoxes);
    WeaponWriter::WriteRefTab(w, {});  // nothing attached
    w.WriteGeomRef(0);
    WeaponWriter::WriteRefTab(w, {});  // no collision boxes
    w.WriteFloat(cloth.stiffness);
    w.WriteLong(s32(block));
    w.WriteGroup();
  });
}
