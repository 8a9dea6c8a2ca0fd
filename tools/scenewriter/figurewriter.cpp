#include "tools/scenewriter/figurewriter.h"

#include <cmath>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zmeshrecordd3d.h"
#include "engine/drawing/_wintel/renderd3d/zprimhandlerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zskinswhandlerd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/geomsextend/zboneid.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/texturepackwriter.h"

using R = ZPrimRecord;

namespace {

// The quarter of the texture a bone's box is drawn with.
enum Region : u8 { Chest, Sleeve, Skin, Boot };

// The body part a hit on the bone counts for.
enum Zone : u8 {
  NoZone,
  Torso,
  Head,
  Neck,
  LeftArm,
  LeftLowerArm,
  LeftLeg,
  RightArm,
  RightLowerArm,
  RightLeg
};

struct BoneRow {
  const char* name;
  BoneId id;
  int parent;  // index in the table, -1 for the root
  ZVec3 joint;
  ZVec3 boxCentre;  // from the joint
  ZVec3 boxHalf;
  Zone zone;
  Region region;
};

// As laid out here the figure faces +z with its left side towards +x; Bones() and Write() turn it
// about the upright axis to face -z, as characters whose matrix is unturned do.
const BoneRow BoneRows[] = {
    {"Ground", BoneId::GROUND, -1, {0, 0, 0}, {}, {}, NoZone, Chest},
    {"Pelvis", BoneId::PELVIS, 0, {0, 95, 0}, {0, 0, 0}, {16, 9, 10}, Torso, Boot},
    {"Spine", BoneId::SPINE, 1, {0, 105, 0}, {0, 7, 0}, {15, 7, 10}, Torso, Chest},
    {"Spine1", BoneId::SPINE_1, 2, {0, 120, 0}, {0, 7, 0}, {16, 8, 10}, Torso, Chest},
    {"Spine2", BoneId::SPINE_2, 3, {0, 135, 0}, {0, 7, 0}, {18, 8, 11}, Torso, Chest},
    {"Neck", BoneId::NECK, 4, {0, 150, 0}, {0, 4, 0}, {5, 4, 5}, Neck, Skin},
    {"Head", BoneId::HEAD, 5, {0, 158, 0}, {0, 11, 1}, {9, 11, 10}, Head, Skin},
    {"LClavicle", BoneId::LEFT_CLAVICLE, 4, {5, 145, 0}, {6, 0, 0}, {6, 4, 5}, LeftArm, Chest},
    {"LUpperArm", BoneId::LEFT_UPPER_ARM, 7, {20, 145, 0}, {0, -13, 0}, {5, 14, 5}, LeftArm, Sleeve},
    {"LForearm", BoneId::LEFT_FOREARM, 8, {20, 118, 0}, {0, -12, 0}, {4, 13, 4}, LeftLowerArm, Sleeve},
    {"LHand", BoneId::LEFT_HAND, 9, {20, 93, 0}, {0, -6, 0}, {3, 6, 4}, LeftLowerArm, Skin},
    {"RClavicle", BoneId::RIGHT_CLAVICLE, 4, {-5, 145, 0}, {-6, 0, 0}, {6, 4, 5}, RightArm, Chest},
    {"RUpperArm", BoneId::RIGHT_UPPER_ARM, 11, {-20, 145, 0}, {0, -13, 0}, {5, 14, 5}, RightArm, Sleeve},
    {"RForearm", BoneId::RIGHT_FOREARM, 12, {-20, 118, 0}, {0, -12, 0}, {4, 13, 4}, RightLowerArm, Sleeve},
    {"RHand", BoneId::RIGHT_HAND, 13, {-20, 93, 0}, {0, -6, 0}, {3, 6, 4}, RightLowerArm, Skin},
    {"LThigh", BoneId::LEFT_THIGH, 1, {9, 92, 0}, {0, -21, 0}, {7, 21, 7}, LeftLeg, Sleeve},
    {"LCalf", BoneId::LEFT_CALF, 15, {9, 50, 0}, {0, -21, 0}, {6, 21, 6}, LeftLeg, Sleeve},
    {"LFoot", BoneId::LEFT_FOOT, 16, {9, 8, 0}, {0, -4, 3}, {6, 4, 9}, LeftLeg, Boot},
    {"LToe", BoneId::LEFT_TOE, 17, {9, 3, 12}, {0, 0, 3}, {6, 3, 3}, LeftLeg, Boot},
    {"RThigh", BoneId::RIGHT_THIGH, 1, {-9, 92, 0}, {0, -21, 0}, {7, 21, 7}, RightLeg, Sleeve},
    {"RCalf", BoneId::RIGHT_CALF, 19, {-9, 50, 0}, {0, -21, 0}, {6, 21, 6}, RightLeg, Sleeve},
    {"RFoot", BoneId::RIGHT_FOOT, 20, {-9, 8, 0}, {0, -4, 3}, {6, 4, 9}, RightLeg, Boot},
    {"RToe", BoneId::RIGHT_TOE, 21, {-9, 3, 12}, {0, 0, 3}, {6, 3, 3}, RightLeg, Boot},
};
constexpr u32 BoneCount = sizeof BoneRows / sizeof BoneRows[0];
// One bone group holds the whole palette.
static_assert(BoneCount <= ZPrimHandlerD3D::MaxPaletteBones, "the figure's bones fit one palette");

// The vertex layout byte and the detail levels of scene meshes.
constexpr u8 CommonVertexLayout = 16;
constexpr u8 AllDetailLevels = 0xFF;
// The figure stops sight lines and shots as characters do; it does not block walking.
constexpr u32 FigureClasses = 0x01 | 0x02;

ZVec3 Turned(const ZVec3& v) { return {-v.x, v.y, -v.z}; }

struct SkinMesh {
  std::vector<ZSkinVertex> vertices;
  std::vector<std::vector<u16>> strips;

  // A quad on one bone: corner c, edges e1 and e2, counter-clockwise seen from the front; it takes
  // the region's quarter of the texture.
  void Quad(u32 bone, ZVec3 c, ZVec3 e1, ZVec3 e2, Region region) {
    ZVec3 n = Vec3Cross(e2, e1);
    n.NormalizeUnlessZero();
    const float u0 = (region & 1) * 0.5f, v0 = (region >> 1) * 0.5f;
    const u16 first = u16(vertices.size());
    const ZVec3 corners[4] = {c, c + e1, c + e2, c + e1 + e2};
    const float us[4] = {u0, u0 + 0.5f, u0, u0 + 0.5f}, vs[4] = {v0 + 0.5f, v0 + 0.5f, v0, v0};
    for (int i = 0; i < 4; ++i) {
      ZSkinVertex vertex = {};
      vertex.position = corners[i];
      vertex.weights[0] = 1.0f;
      vertex.bones[0] = u8(bone * R::SkinnedBoneScale);
      vertex.normal = n;
      vertex.colour = 0xFFFFFFFF;
      vertex.u = us[i];
      vertex.v = vs[i];
      vertices.push_back(vertex);
    }
    strips.push_back({first, u16(first + 1), u16(first + 2), u16(first + 3)});
  }

  // A box of the half size around the centre, its sides facing out.
  void Box(u32 bone, ZVec3 centre, ZVec3 h, Region region) {
    const ZVec3 x = {2 * h.x, 0, 0}, y = {0, 2 * h.y, 0}, z = {0, 0, 2 * h.z};
    const ZVec3 low = centre - h;
    Quad(bone, low, x, y, region);                  // facing -z
    Quad(bone, low + x + z, x * -1.0f, y, region);  // facing +z
    Quad(bone, low + z, z * -1.0f, y, region);      // facing -x
    Quad(bone, low + x, z, y, region);              // facing +x
    Quad(bone, low + y, x, z, region);              // the top
    Quad(bone, low + z, x, z * -1.0f, region);      // the bottom
  }
};

void Fill(std::vector<u32>& pixels, s32 x0, s32 y0, s32 x1, s32 y1, u32 colour) {
  constexpr s32 Side = FigureWriter::TextureSide;
  for (s32 y = y0; y < y1; ++y)
    for (s32 x = x0; x < x1; ++x) pixels[size_t(y * Side + x)] = colour;
}

}  // namespace

ZMat3 FigureWriter::RestRotation(u8 boneId) {
  ZMat3 mat;
  mat.SetIdentity();
  if (BoneId(boneId) == BoneId::HEAD) {
    mat.XAxis() = {0, 0, -1};  // forward
    mat.YAxis() = {0, 1, 0};
    mat.ZAxis() = {1, 0, 0};
  }
  return mat;
}

const std::vector<SkeletonBone>& FigureWriter::Bones() {
  static const std::vector<SkeletonBone> bones = [] {
    std::vector<SkeletonBone> list;
    for (const BoneRow& row : BoneRows) {
      // The box as the bone's frame sees it.
      const ZMat3 rest = RestRotation(u8(row.id));
      const ZVec3 centre = rest.ParentToLocal(Turned(row.boxCentre));
      ZVec3 half = rest.ParentToLocal(row.boxHalf);
      half = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
      list.push_back({row.name, u8(row.id), row.parent, Turned(row.joint), centre, half, u8(row.zone)});
    }
    return list;
  }();
  return bones;
}

int FigureWriter::IndexOf(u8 boneId) {
  for (u32 i = 0; i < BoneCount; ++i)
    if (u8(BoneRows[i].id) == boneId) return int(i);
  return -1;
}

u32 FigureWriter::Write(PrimBufferWriter& prims, u16 texture) {
  SkinMesh mesh;
  ZVec3 low = {0, 0, 0}, high = {0, 0, 0};
  for (u32 bone = 0; bone < BoneCount; ++bone) {
    const BoneRow& row = BoneRows[bone];
    if (row.boxHalf.x <= 0) continue;
    const ZVec3 centre = Turned(row.joint + row.boxCentre);
    mesh.Box(bone, centre, row.boxHalf, row.region);
    Vec3Min(low, centre - row.boxHalf);
    Vec3Max(high, centre + row.boxHalf);
  }
  const u32 vertexArray = prims.Bytes(mesh.vertices.data(), u32(mesh.vertices.size() * sizeof(ZSkinVertex)));
  u32 words = 0;
  const u32 indices = prims.Indices(mesh.strips, &words);
  const u32 bounds = prims.Bounds(low, high);
  const ZMeshRecordD3D::BoneGroup group = {BoneCount * ZPrimHandlerD3D::BoneFloats, 0};
  const u32 groups = prims.Bytes(&group, sizeof group);
  const u32 record =
      prims.Record(PRIMTYPE_SKINNED, R::SkinnedBytes, vertexArray, u16(mesh.vertices.size()), indices, words);
  prims.Set<u32>(record, R::BoundsAt, bounds);
  WriteSkeleton(prims, record, Bones());
  // The bones at rest turned as their frames are (the skin stays as modelled: it is bound to them so).
  for (u32 bone = 0; bone < BoneCount; ++bone) {
    const ZMat3 rest = RestRotation(u8(BoneRows[bone].id));
    for (int block : {ZSkeletonBlocks::BindBones, ZSkeletonBlocks::DefaultPose}) {
      const u32 at = prims.Get<u32>(record, R::SkinDataAt(block)) + bone * u32(sizeof(ZMatPos));
      prims.Set<ZMat3>(at, 0, rest);
    }
  }
  prims.Set<u32>(record, ZMeshRecordD3D::GroupCountAt, 1);
  prims.Set<u32>(record, ZMeshRecordD3D::GroupsAt, groups);
  prims.Set<u8>(record, R::MarkerByteAt, CommonVertexLayout);
  prims.Set<u16>(record, R::MaterialIdAt, texture);
  prims.Set<u32>(record, R::MeshFlagsAt, FigureClasses);
  prims.Set<u8>(record, R::LodMaskAt, AllDetailLevels);
  prims.Set<float>(record, R::RangeStartAt, 1.0f);
  return record;
}

std::vector<u32> FigureWriter::TexturePixels(Role role) {
  constexpr s32 Half = TextureSide / 2;
  // Body, sleeve and mark colours of the roles: the hero in olive with a white star, the squad
  // member in sand with a green band, the guards in grey with a red band.
  struct Look {
    u32 body, sleeve, mark;
  };
  const Look look = role == Role::Hero    ? Look{0xFF56683A, 0xFF48582F, 0xFFF0F0F0}
                    : role == Role::Squad ? Look{0xFFB09868, 0xFF98805A, 0xFF30A040}
                                          : Look{0xFF606870, 0xFF505860, 0xFFC03028};
  std::vector<u32> pixels(size_t(TextureSide * TextureSide));
  Fill(pixels, 0, 0, Half, Half, look.body);                       // chest
  Fill(pixels, 0, Half - 4, Half, Half, 0xFF302820);               // belt
  Fill(pixels, 0, 0, Half, 3, 0xFF202020);                         // collar
  Fill(pixels, Half, 0, TextureSide, Half, look.sleeve);           // sleeves and legs
  Fill(pixels, 0, Half, Half, TextureSide, 0xFFD8A888);            // skin
  Fill(pixels, Half, Half, TextureSide, TextureSide, 0xFF282420);  // boots
  if (role == Role::Hero) {
    // A plus sign on the chest.
    Fill(pixels, 12, 8, 20, 24, look.mark);
    Fill(pixels, 8, 12, 24, 20, look.mark);
  } else {
    // A band across the chest and round the sleeves.
    Fill(pixels, 0, 12, Half, 18, look.mark);
    Fill(pixels, Half, 4, TextureSide, 8, look.mark);
  }
  return pixels;
}

void FigureWriter::AddTexture(TexturePackWriter& pack, Role role, u16 id) {
  const std::vector<u32> pixels = TexturePixels(role);
  ZTextureRGBA texture(pixels.data(), TextureSide, TextureSide, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  texture.SetIndex(id);
  static constexpr const char* Names[] = {"figure_hero", "figure_squad", "figure_guard"};
  texture.SetName(Names[int(role)]);
  pack.Add(texture);
}
