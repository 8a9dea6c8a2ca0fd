/*
 * Builds sample geometry in code and writes it into a primitive buffer. SampleMesh gathers quads,
 * each as four vertices of its own and one strip; WallWithDoor and Box are made of such quads, and
 * Write turns what was gathered into a mesh record. Collision is optional and comes after the
 * record, because each collision strip names the record's place and counts on the index layout
 * written with it. The pyramid and the skinned figure are written directly, and the figure's
 * skeleton, animation and properties share the bone and animation names of SampleFigure.
 */
#include "tools/samplescene/common/samplescenemeshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zskinswhandlerd3d.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zskeletondata.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/scenewriter.h"

using R = ZPrimRecord;

namespace {

// The vertex layout byte of scene meshes.
constexpr u8 CommonVertexLayout = 16;
constexpr u8 AllDetailLevels = 0xFF;

// Takes the edges to the right and up as seen from the front: e1 = +x and e2 = +y give -z.
// Parallel or zero edges leave a zero normal.
ZVec3 FrontNormal(ZVec3 e1, ZVec3 e2) {
  ZVec3 n = Vec3Cross(e2, e1);
  n.NormalizeUnlessZero();
  return n;
}

// The record fields every sample mesh shares.
void SetCommonFields(PrimBufferWriter& prims, u32 mesh, u16 texture) {
  prims.Set<u8>(mesh, R::MarkerByteAt, CommonVertexLayout);
  prims.Set<u16>(mesh, R::MaterialIdAt, texture);
  prims.Set<u32>(mesh, R::MeshFlagsAt, SampleSolidClasses);
  prims.Set<u8>(mesh, R::LodMaskAt, AllDetailLevels);
  prims.Set<float>(mesh, R::RangeStartAt, 1.0f);
}

}  // namespace

// c is the bottom left corner, e1 runs right and e2 up. v is 0 at the top and vRepeat at the
// bottom. Indices are 16 bits wide, so one mesh can address at most 65536 vertices, or 16384
// quads.
void SampleMesh::Quad(ZVec3 c, ZVec3 e1, ZVec3 e2, u32 colour, float uRepeat, float vRepeat) {
  ZVec3 n = FrontNormal(e1, e2);
  u16 first = u16(m_vertices.size());
  // Bottom left, bottom right, top left, top right: both triangles of the strip turn
  // counter-clockwise seen from the front, as the renderer culls clockwise triangles.
  m_vertices.push_back({c, n, colour, 0, vRepeat});
  m_vertices.push_back({c + e1, n, colour, uRepeat, vRepeat});
  m_vertices.push_back({c + e2, n, colour, 0, 0});
  m_vertices.push_back({c + e1 + e2, n, colour, uRepeat, 0});
  m_strips.push_back({first, u16(first + 1), u16(first + 2), u16(first + 3)});
}

void SampleMesh::WallWithDoor(ZVec3 c, ZVec3 e1, ZVec3 e2, u32 colour, float doorFrom, float doorTo,
                              float doorTop, float uRepeat, float vRepeat) {
  Quad(c, e1 * doorFrom, e2, colour, uRepeat * doorFrom, vRepeat);
  Quad(c + e1 * doorTo, e1 * (1 - doorTo), e2, colour, uRepeat * (1 - doorTo), vRepeat);
  Quad(c + e1 * doorFrom + e2 * doorTop, e1 * (doorTo - doorFrom), e2 * (1 - doorTop), colour,
       uRepeat * (doorTo - doorFrom), vRepeat * (1 - doorTop));
}

// p is the middle of the bottom face, not the box's centre: p.y = -1 with h.y = 1 spans -1 to 1.
// No face is made for the underside.
void SampleMesh::Box(ZVec3 p, ZVec3 h, u32 colour) {
  ZVec3 x = {2 * h.x, 0, 0}, y = {0, 2 * h.y, 0}, z = {0, 0, 2 * h.z};
  ZVec3 low = {p.x - h.x, p.y, p.z - h.z};
  Quad(low, x, y, colour);                  // facing -z
  // Starting at the opposite corner and running e1 backwards turns the normal outwards; with the
  // plain edge this face would look into the box.
  Quad(low + x + z, x * -1.0f, y, colour);  // facing +z
  Quad(low + z, z * -1.0f, y, colour);      // facing -x
  Quad(low + x, z, y, colour);              // facing +x
  Quad(low + y, x, z, colour);              // the top
}

u32 SampleMesh::Write(PrimBufferWriter& prims, u16 texture, ObjectCollisionWriter* collision) const {
  u32 mesh = prims.MeshOf(m_vertices, m_strips);
  SetCommonFields(prims, mesh, texture);
  if (collision) prims.Set<u32>(mesh, R::OctreeAt, collision->Block(CollisionStrips(mesh)));
  return mesh;
}

// The parts stay separate records, one for each texture, but act as one solid. The list must not
// be empty, as the first record is returned to stand for the chain.
u32 SampleMesh::WriteSolid(PrimBufferWriter& prims, ObjectCollisionWriter& collision,
                           const std::vector<Textured>& meshes) {
  std::vector<u32> records;
  std::vector<ObjectCollisionWriter::Strip> strips;
  for (const Textured& part : meshes) {
    records.push_back(part.mesh->Write(prims, part.texture));
    for (const ObjectCollisionWriter::Strip& strip : part.mesh->CollisionStrips(records.back()))
      strips.push_back(strip);
  }
  // One block holds the strips of all parts, each naming its own record, so it can be built only
  // after the loop has written them; then every record is pointed at it.
  const u32 block = collision.Block(strips);
  for (u32 record : records) prims.Set<u32>(record, R::OctreeAt, block);
  prims.Chain(records);
  return records.front();
}

std::vector<ObjectCollisionWriter::Strip> SampleMesh::CollisionStrips(u32 mesh) const {
  std::vector<ObjectCollisionWriter::Strip> strips;
  // Index block: the strip count, then each strip's length and indices.
  u32 position = 1;
  // For two quads the block reads 2, 4, four indices, 4, four indices. The first strip's indices
  // start at word 2 and the second's at word 7, which is position + 1 each time.
  for (const std::vector<u16>& strip : m_strips) {
    // The box grows from the strip's first vertex, so a strip must not be empty.
    ZVec3 low = m_vertices[strip[0]].position, high = low;
    for (u16 index : strip) {
      Vec3Min(low, m_vertices[index].position);
      Vec3Max(high, m_vertices[index].position);
    }
    // The length shares a word with the position and has to fit in the bits below PositionShift.
    strips.push_back({u32(strip.size()) | (position + 1) << ZStripRef::PositionShift, mesh, low, high});
    position += 1 + u32(strip.size());
  }
  return strips;
}

// Four sides without a base. Corners are repeated for each side so that each keeps a flat normal:
// with half 50 and height 100, the first side's is (0, 5000, -10000) before scaling.
u32 WritePyramid(PrimBufferWriter& prims, float half, float height) {
  const ZVec3 top = {0, height, 0};
  const ZVec3 base[4] = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
  const u32 colours[4] = {0xFFE04030, 0xFF30C050, 0xFF3060E0, 0xFFE0C030};
  std::vector<PrimVertex> vertices;
  std::vector<std::vector<u16>> strips;
  for (int side = 0; side < 4; ++side) {
    ZVec3 a = base[side], b = base[(side + 1) % 4];
    ZVec3 n = Vec3Cross(top - a, b - a);
    n.NormalizeUnlessZero();
    u16 first = u16(vertices.size());
    // Counter-clockwise seen from outside.
    vertices.push_back({a, n, colours[side], 0, 1});
    // Takes the next side's colour, so neighbouring sides agree along their shared edge.
    vertices.push_back({b, n, colours[(side + 1) % 4], 1, 1});
    vertices.push_back({top, n, 0xFFFFFFFF, 0.5f, 0});
    strips.push_back({first, u16(first + 1), u16(first + 2)});
  }
  u32 mesh = prims.MeshOf(vertices, strips);
  SetCommonFields(prims, mesh, 0);
  return mesh;
}

u32 WriteSkinnedFigure(PrimBufferWriter& prims, u16 texture) {
  // A body column on bone 0 and an arm on bone 1; each vertex wholly on its bone, facing -z (the
  // hall's side) and coloured, as skinned vertices carry their own normal and colour.
  struct Point {
    ZVec3 position;
    u8 bone;
  };
  const Point points[] = {{{-15, 0, 0}, 0},  {{-15, 120, 0}, 0}, {{15, 0, 0}, 0},   {{15, 120, 0}, 0},
                          {{15, 100, 0}, 1}, {{15, 110, 0}, 1},  {{75, 100, 0}, 1}, {{75, 110, 0}, 1}};
  constexpr u32 BodyColour = 0xFF4070D0, ArmColour = 0xFFE0A040;
  std::vector<u8> vertices(sizeof points / sizeof points[0] * sizeof(ZSkinVertex), 0);
  for (size_t i = 0; i < sizeof points / sizeof points[0]; ++i) {
    ZSkinVertex vertex = {};
    vertex.position = points[i].position;
    vertex.weights[0] = 1.0f;
    // The vertex holds the bone's number multiplied by the scale, not the plain number.
    vertex.bones[0] = u8(points[i].bone * R::SkinnedBoneScale);
    vertex.normal = {0, 0, -1};
    vertex.colour = points[i].bone ? ArmColour : BodyColour;
    memcpy(vertices.data() + i * sizeof vertex, &vertex, sizeof vertex);
  }
  u32 vertexArray = prims.Bytes(vertices.data(), u32(vertices.size()));
  u32 words = 0;
  // The points go up each column in turn, so the middle two are swapped to give the strip order
  // Quad uses.
  u32 indices = prims.Indices({{0, 2, 1, 3}, {4, 6, 5, 7}}, &words);  // facing -z
  u32 bounds = prims.Bounds({-15, 0, -15}, {75, 120, 15});
  // The skeleton: the body at the origin, the arm its child at the shoulder.
  constexpr u32 BoneCount = 2;
  // The bone palette: one group of both bones' matrices, so that the drawers have them to skin with.
  const ZMeshRecordD3D::BoneGroup group = {BoneCount * ZPrimHandlerD3D::BoneFloats, 0};
  u32 groups = prims.Bytes(&group, sizeof group);
  // The vertex count 8 must match the points above.
  u32 mesh = prims.Record(PRIMTYPE_SKINNED, R::SkinnedBytes, vertexArray, 8, indices, words);
  prims.Set<u32>(mesh, R::BoundsAt, bounds);
  WriteSkeleton(prims, mesh,
                {{SampleFigure::BodyBone, SampleFigure::BodyBoneId, -1, {0, 0, 0}},
                 {SampleFigure::ArmBone, SampleFigure::ArmBoneId, 0, SampleFigure::Shoulder}});
  prims.Set<u32>(mesh, ZMeshRecordD3D::GroupCountAt, 1);
  prims.Set<u32>(mesh, ZMeshRecordD3D::GroupsAt, groups);
  SetCommonFields(prims, mesh, texture);
  return mesh;
}

// Rotations are quaternions in 16-bit fixed point, 0x7FFF being 1. Half an angle of 0.8 radians
// gives s = 12760 and c = 30180, so the arm turns about z by some 46 degrees at frame 30 and is
// back at frame 60, two seconds in. Equal first and last keys let the wave repeat without a jump.
std::vector<u8> SampleFigure::AnimationFile() {
  constexpr s16 One = 0x7FFF;
  const s16 s = s16(std::lround(std::sin(0.4) * One)), c = s16(std::lround(std::cos(0.4) * One));
  AnimFileBuilder file;
  TrackRecord body = StillTrack(file, BodyBoneId, 60, {0, 0, 0}, {0, 0, 0, One});
  TrackRecord arm = file.AddKeyedTrack({0, 30, 60}, {Shoulder, Shoulder, Shoulder},
                                       {{0, 0, 0, One}, {0, 0, s, c}, {0, 0, 0, One}});
  // Set before AddTrack is given the record below.
  arm.boneId = ArmBoneId;
  AnimFileBuilder::SetAnim wave;
  wave.name = Anim;
  wave.lastFrame = 60;
  wave.framesPerSecond = 30;
  wave.tracks = {{BodyBone, file.AddTrack(body)}, {ArmBone, file.AddTrack(arm)}};
  file.AddSetAnimation(wave);
  return file.Build();
}

std::vector<u8> SampleFigure::Properties() {
  return SceneWriter::Block([](DBLKWriter& w) {
    w.WriteString(AnimFile);
    w.WriteString("");
    w.WriteGroup();
    w.WriteString(Anim);
    w.WriteLong(0);
    w.WriteGroup();
  });
}
