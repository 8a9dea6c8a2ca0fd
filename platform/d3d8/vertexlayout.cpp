/*
 * Turns a format code or a shader declaration into a table of stream, offset and type for each
 * vertex component. Both builders reset the output, then let Place append one component after
 * another at a running offset, whose final value is the size of a vertex in that stream. A format
 * code fills stream 0 only, while a declaration keeps one offset per stream.
 */
#include "platform/d3d8/vertexlayout.h"

namespace d3d8 {

namespace {

// The upper 16 bits are all accepted because they hold the coordinate set sizes, two bits for each
// of eight sets.
constexpr uint32_t kKnownFvfBits = Fvf::PositionMask | Fvf::Normal | Fvf::PSize | Fvf::Diffuse |
                                   Fvf::Specular | Fvf::TexCountMask | Fvf::LastBetaUByte4 | 0xFFFF0000u;

void Place(VertexAttribute* a, DeclType type, uint32_t stream, uint32_t* offset) {
  a->present = true;
  a->stream = stream;
  a->offset = *offset;
  a->type = type;
  *offset += DeclTypeSize(type);
}

DeclType FvfTexCoordType(uint32_t fvf, uint32_t set) {
  // Set 1 is read from bits 18 and 19. Code 0 means a pair, so formats without size bits get
  // Float2.
  switch ((fvf >> (set * 2 + 16)) & 3) {
    case 1:
      return DeclType::Float3;
    case 2:
      return DeclType::Float4;
    case 3:
      return DeclType::Float1;
    default:
      return DeclType::Float2;
  }
}

// Bytes of blend weights (and the packed indices that replace the last one) after the position.
uint32_t FvfBlendBytes(uint32_t fvf) {
  uint32_t position = fvf & Fvf::PositionMask;
  if (position < Fvf::XyzB1) return 0;
  // XyzB1 gives 4 bytes; XyzB3 gives ((10 - 6) / 2 + 1) * 4 = 12.
  return ((position - Fvf::XyzB1) / 2 + 1) * 4;
}

}  // namespace

uint32_t DeclTypeSize(DeclType t) {
  switch (t) {
    case DeclType::Float1:
      return 4;
    case DeclType::Float2:
      return 8;
    case DeclType::Float3:
      return 12;
    case DeclType::Float4:
      return 16;
    case DeclType::Color:
    case DeclType::UByte4:
      return 4;
  }
  return 0;
}

uint32_t DeclTypeComponents(DeclType t) {
  switch (t) {
    case DeclType::Float1:
      return 1;
    case DeclType::Float2:
      return 2;
    case DeclType::Float3:
      return 3;
    default:
      return 4;
  }
}

bool LayoutFromFvf(uint32_t fvf, VertexLayout* out) {
  *out = VertexLayout();
  if (fvf & ~kKnownFvfBits) return false;
  if (fvf & (Fvf::PSize)) return false;
  uint32_t position = fvf & Fvf::PositionMask;
  if (position == 0 || position == Fvf::XyzRhw) return false;
  // The packed indices take the place of the last weight, so there must be at least one.
  if ((fvf & Fvf::LastBetaUByte4) && position < Fvf::XyzB1) return false;
  uint32_t texCount = (fvf & Fvf::TexCountMask) >> Fvf::TexCountShift;
  if (texCount > kMaxTextureStages) return false;

  uint32_t offset = 0;
  // The order of these steps is the memory order of the vertex. Code 0x152 ends position at 12,
  // normal at 24, colour at 28 and the pair at 36.
  Place(&out->position, DeclType::Float3, 0, &offset);
  offset += FvfBlendBytes(fvf);
  if (fvf & Fvf::Normal) Place(&out->normal, DeclType::Float3, 0, &offset);
  if (fvf & Fvf::Diffuse) Place(&out->diffuse, DeclType::Color, 0, &offset);
  if (fvf & Fvf::Specular) Place(&out->specular, DeclType::Color, 0, &offset);
  for (uint32_t i = 0; i < texCount; ++i) Place(&out->texCoords[i], FvfTexCoordType(fvf, i), 0, &offset);
  out->texCoordCount = texCount;
  out->streamSize[0] = offset;
  out->streamMask = 1;
  return true;
}

uint32_t FvfVertexSize(uint32_t fvf) {
  VertexLayout layout;
  return LayoutFromFvf(fvf, &layout) ? layout.streamSize[0] : 0;
}

bool LayoutFromDeclaration(std::span<const VertexElement> declaration, VertexLayout* out) {
  *out = VertexLayout();
  uint32_t registersSeen = 0;
  for (const VertexElement& e : declaration) {
    if (e.stream >= kMaxStreams || e.reg >= 16 || DeclTypeSize(e.type) == 0) return false;
    if (registersSeen & (1u << e.reg)) return false;
    registersSeen |= 1u << e.reg;
    uint32_t* offset = &out->streamSize[e.stream];
    out->streamMask |= 1u << e.stream;
    // Registers without a slot still pass through Place, so that their bytes move the offset of
    // what follows.
    VertexAttribute ignored;
    VertexAttribute* target = &ignored;
    if (e.reg == 0) target = &out->position;
    if (e.reg == 3) target = &out->normal;
    if (e.reg == 5) target = &out->diffuse;
    if (e.reg == 6) target = &out->specular;
    if (e.reg >= 7 && e.reg < 7 + kMaxTextureStages) target = &out->texCoords[e.reg - 7];
    Place(target, e.type, e.stream, offset);
  }
  // Counts up to the highest set present: sets 0 and 2 alone give 3.
  for (uint32_t i = 0; i < kMaxTextureStages; ++i)
    if (out->texCoords[i].present) out->texCoordCount = i + 1;
  return !declaration.empty();
}

}  // namespace d3d8
