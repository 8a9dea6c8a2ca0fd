// The drawer of a skinned instance deformed on the processor: each frame it gathers the geom's bone
// palette, blends every vertex by its bones into the dynamic 36-byte vertex buffer (the SSE loop
// over the handler's records, else a plain loop over the stored vertices) and draws each strip
// through the quad index buffer, the strips joined into as few draws as the buffer holds, lit by the
// device with the geom's lights.
//
// A vertex takes its influences in order while their weight is not 0 (the fourth weight is 1 minus
// the other three); an influence adds weight x (rotation x position + translation) to the position
// and weight x (rotation x normal) to the normal, which is not renormalised. Both loops follow this
// rule, bone 0 included. Bones past the palette read as zero matrices.
#pragma once

#include "engine/drawing/_wintel/renderd3d/zstripdrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zstripjoiner.h"

class ZSkinSWHandlerD3D;
struct ZSkinRecordSSE;

class ZBonesSWDrawerD3D : public ZStripDrawerD3D {
 public:
  // Bones a bone byte can name (255 / 3 + 1): the palettes are this long, zero past the gathered part.
  static constexpr u32 AddressableBones = 86;
  // The gathered palette: 12 floats a bone (3 x 4, rows with the translation last).
  struct Palette {
    float floats[AddressableBones * 12];
  };
  // The palette for the vector loop: 16 floats a bone, row r = (m0r, m1r, m2r, 0).
  struct alignas(16) PaletteSSE {
    float floats[AddressableBones * 16];
  };

  ZBonesSWDrawerD3D(ZPrimInstEntry* instance, ZSkinSWHandlerD3D* handler)
      : ZStripDrawerD3D(instance), m_handler(handler) {}

  using ZStripDrawerD3D::Draw;
  // Profile scope "BonesSW" around everything.
  void Draw(const ZViewD3DPrimInst* record, ZRenderD3D* window) override;

  // The palette rewritten for the vector loop.
  static void RewriteForSSE(const Palette& palette, PaletteSSE* out);
  // count stored 52-byte vertices, or records, deformed into 36-byte vertices at out.
  static void DeformPlain(const u8* vertices, u32 count, const Palette& palette, u8* out);
  static void DeformSSE(const ZSkinRecordSSE* records, u32 count, const PaletteSSE& palette, u8* out);

 private:
  // The deformed vertices into the dynamic vertex buffer; false when nothing was written. base
  // receives the first vertex.
  bool DeformBones(ZRenderD3D* window, u32* base);
  // Strips drawn as one: their indices joined into one strip (see DrawStrips).
  struct StripBatch {
    static constexpr u32 MaxStrips = 256;
    struct Strip {
      const u8* indices;
      u32 length;
    };
    Strip strip[MaxStrips];
    u32 strips = 0;
    u32 indices = 0;  // of the joined strip
    // The joined strip's length with one more strip of the length.
    u32 JoinedLength(u32 length) const { return ZStripJoiner::JoinedLength(indices, length); }
  };
  void DrawStrips(ZRenderD3D* window, u32 base);
  // The batch's joined strip, its indices moved to the vertices' place at base, drawn.
  void DrawBatch(ZRenderD3D* window, u32 base, const StripBatch& batch);

  ZSkinSWHandlerD3D* m_handler;
};
