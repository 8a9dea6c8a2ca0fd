// A picture object: a standard object with a picture that can be sampled at a world position (the
// camera-fog routine reads the colour under the camera). It keeps the picture's levels; nothing in
// this class fills them, and its own pixel answer is 0.
#pragma once

#include <vector>

#include "engine/geomsbase/zstdobj.h"

class ZPICOBJ : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x200011;
  static const char PropertyTemplate[];

  // Bits per pixel of a picture level: 32-bit colours, or 8-bit or 4-bit palette indices.
  enum Format : u8 { PICTURE_32 = 32, PICTURE_8 = 8, PICTURE_4 = 4 };

  ZPICOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}

  // The node at the given position, its rows scaled by the scale (z, y, x rows).
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  void ReadProperties(DBLK*) override {}

  virtual u32 GetPixel(float u, float v, int level);
  // The point in the node's frame mapped onto the picture across the node's bounding box.
  virtual u32 SampleAtWorldPoint(const ZVec3& point, int level);
  virtual void SetScale(const ZVec3& scale) { m_scale = scale; }
  // Each 8-bit channel trunc(a + t (b - a)).
  virtual u32 LerpColour(u32 a, u32 b, float t);
  // The picture of entry level + 1 blended bilinearly at (u, v); 0 outside it, for a missing level,
  // for a picture narrower or lower than two texels, and for palette pictures (no palette yet).
  virtual u32 SampleBilinear(int level, float u, float v, bool flag);
  // The 2 x 2 palette indices at (x, y) of an 8-bit or 4-bit picture (high nibble: even x).
  virtual void FetchTexels(int x, int y, const u8* pixels, int rowLength, u32 out[4], Format format);

  // Appends a picture level: width x height pixels of the format, rows tightly packed (4-bit rows
  // padded to whole bytes).
  void AddLevel(s16 width, s16 height, Format format, const std::vector<u8>& pixels);
  const ZVec3& GetScale() const { return m_scale; }

 private:
  struct Level {
    s16 width;
    s16 height;
    Format format;
    std::vector<u8> pixels;
  };

  ZVec3 m_scale = {1.0f, 1.0f, 1.0f};
  [[maybe_unused]] u32 m_words[2] = {};
  [[maybe_unused]] u8 m_flags[3] = {0, 1, 0};
  [[maybe_unused]] u32 m_colour = 0xFFFFFF;
  std::vector<Level> m_levels;
  bool m_paletteLogged = false;
};
