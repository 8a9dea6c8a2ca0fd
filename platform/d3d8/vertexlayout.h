// Where each vertex component lies in the streams: built from a flexible vertex format code (FVF) or
// from a vertex shader declaration. The renderer's formats are 0x152 (position, normal, colour, one
// coordinate pair: 36 bytes), 0x142 (position, colour, one pair: 24 bytes), and declarations of
// 52-byte skinned and 68-byte weather vertices.
#pragma once

#include <cstdint>
#include <span>

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

namespace Fvf {
constexpr uint32_t Xyz = 0x002;
constexpr uint32_t XyzRhw = 0x004;
constexpr uint32_t XyzB1 = 0x006;
constexpr uint32_t XyzB2 = 0x008;
constexpr uint32_t XyzB3 = 0x00A;
constexpr uint32_t XyzB4 = 0x00C;
constexpr uint32_t XyzB5 = 0x00E;
constexpr uint32_t PositionMask = 0x00E;
constexpr uint32_t Normal = 0x010;
constexpr uint32_t PSize = 0x020;
constexpr uint32_t Diffuse = 0x040;
constexpr uint32_t Specular = 0x080;
constexpr uint32_t TexCountMask = 0xF00;
constexpr uint32_t TexCountShift = 8;
constexpr uint32_t LastBetaUByte4 = 0x1000;
constexpr uint32_t Tex1 = 0x100;
constexpr uint32_t Tex2 = 0x200;
// Size of coordinate set i when it is not a pair.
constexpr uint32_t TexCoordSize1(uint32_t i) { return 3u << (i * 2 + 16); }
constexpr uint32_t TexCoordSize3(uint32_t i) { return 1u << (i * 2 + 16); }
constexpr uint32_t TexCoordSize4(uint32_t i) { return 2u << (i * 2 + 16); }
}  // namespace Fvf

struct VertexAttribute {
  bool present = false;
  uint32_t stream = 0;
  uint32_t offset = 0;
  DeclType type = DeclType::Float3;
};

uint32_t DeclTypeSize(DeclType t);
uint32_t DeclTypeComponents(DeclType t);

struct VertexLayout {
  VertexAttribute position, normal, diffuse, specular;
  VertexAttribute texCoords[kMaxTextureStages];
  uint32_t texCoordCount = 0;
  uint32_t streamSize[kMaxStreams] = {};  // bytes one vertex takes in each stream
  uint32_t streamMask = 0;                // streams the layout reads
};

// False for codes with components the device does not draw (pre-transformed positions, point size)
// or with undefined bits.
bool LayoutFromFvf(uint32_t fvf, VertexLayout* out);
uint32_t FvfVertexSize(uint32_t fvf);

// Registers follow the fixed-function mapping: 0 position, 3 normal, 5 diffuse, 6 specular,
// 7 to 14 texture coordinates 0 to 7; the others (blend weights, indices) are only carried.
bool LayoutFromDeclaration(std::span<const VertexElement> declaration, VertexLayout* out);

}  // namespace d3d8
