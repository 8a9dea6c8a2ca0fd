/*
 * Draws a scaled primitive and samples pictures by position. SampleAtWorldPoint maps a world point
 * to picture coordinates and asks the virtual GetPixel, which answers 0 here, so a derived class
 * has to supply the colour. SampleBilinear is a separate path over the levels that AddLevel
 * appended and blends them with LerpColour.
 */
#include "engine/geomsbase/zpicobj.h"

#include <algorithm>
#include <cmath>

#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zlittleendian.h"

ZGEOM_CLASSINFO(ZPICOBJ, "ZSTDOBJ", ZPICOBJ::TypeId, 0);

const char ZPICOBJ::PropertyTemplate[] =
    "bool bDisableCheckSum=false;data Squares;subpic PicName=Untitled;@int32 PicSize[2]=0,0;@int32 "
    "PicSplits[2]=0,0;bool Opacity=FALSE;bool TwoSided=FALSE;enum KeepInRam={VIDEO,VIDEO+SYS,SYS};@bool "
    "bOddAspect=FALSE;float OverrideSize[2]=0,0;@enum PictureFormat={RGB,ARGB,256,256A,16};@int32 "
    "PictureSize=0;";

void ZPICOBJ::Draw(ZViewBase* view, ZDrawList*, const ZMat3& mat, const ZVec3& pos) {
  if (!view || !GetNode() || !GetNode()->GetPrimitive()) return;
  // The scale goes into a copy, as the caller's matrix is const; the first row takes z and the
  // third takes x.
  ZMat3 scaled = mat;
  scaled.r[0] = mat.r[0] * m_scale.z;
  scaled.r[1] = mat.r[1] * m_scale.y;
  scaled.r[2] = mat.r[2] * m_scale.x;
  view->DrawPrimitive(GetNode()->GetPrimitive(), scaled, pos);
}

u32 ZPICOBJ::GetPixel(float, float, int) { return 0; }

u32 ZPICOBJ::SampleAtWorldPoint(const ZVec3& point, int level) {
  if (!GetNode()) return 0;
  ZVec3 local = WorldToLocalPoint(point);
  const ZVec3& half = GetNode()->GetBoundSize();
  // The box is centred on the node's origin: with a half size of 50, local x -50 gives u = 0, x 0
  // gives 0.5 and x 50 gives 1. Points outside the box give values outside 0 .. 1, which are
  // passed on unchanged.
  float u = (local.x + half.x) / (2.0f * half.x);
  float v = (local.y + half.y) / (2.0f * half.y);
  return GetPixel(u, v, level);
}

u32 ZPICOBJ::LerpColour(u32 a, u32 b, float t) {
  u32 out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
    // The clamp keeps a t outside 0 .. 1 from spilling into the neighbouring channel. Channels 16
    // and 33 at t = 0.5 give 24.5, cut to 24.
    out |= (u32(std::clamp(ca + t * (cb - ca), 0.0f, 255.0f)) & 0xFF) << shift;
  }
  return out;
}

void ZPICOBJ::AddLevel(s16 width, s16 height, Format format, const std::vector<u8>& pixels) {
  m_levels.push_back({width, height, format, pixels});
}

void ZPICOBJ::FetchTexels(int x, int y, const u8* pixels, int rowLength, u32 out[4], Format format) {
  // No bounds are checked here: the caller must keep x + 1 and y + 1 inside the picture.
  const int at[4][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
  for (int i = 0; i < 4; ++i) {
    int tx = at[i][0], ty = at[i][1];
    if (format == PICTURE_8) {
      out[i] = pixels[ty * rowLength + tx];
    } else {
      // Here rowLength counts bytes and two indices share one: x = 5 reads the low nibble of byte
      // 2.
      u8 pair = pixels[ty * rowLength + tx / 2];
      out[i] = (tx & 1) ? pair & 0x0F : pair >> 4;
    }
  }
}

u32 ZPICOBJ::SampleBilinear(int level, float u, float v, bool) {
  // Level 0 is the second picture appended; the first is never sampled here.
  size_t entry = size_t(level) + 1;
  if (level < 0 || entry >= m_levels.size()) return 0;
  const Level& picture = m_levels[entry];
  int width = picture.width, height = picture.height;
  if (width < 2 || height < 2) return 0;
  float x = float(width) * u, y = float(height) * v;
  // The tests are written as negated ranges so that a NaN coordinate fails them too, before the
  // conversion to int.
  if (!(x > -1.0f && x < float(width)) || !(y > -1.0f && y < float(height))) return 0;
  int tx = int(x), ty = int(y);
  if (tx < 0 || ty < 0) return 0;
  if (picture.format != PICTURE_32) {
    // Palette pictures have no palette to look their indices up in yet.
    if (!m_paletteLogged)
      SysCom->SetSource(ZSRC)->Printf("WARNING: %s: palette pictures are not sampled", GetShownName());
    m_paletteLogged = true;
    return 0;
  }
  // The base texel stops one short of the last column and row, so the reads at x0 + 1 and y0 + 1
  // stay inside the picture.
  int x0 = std::min(tx, width - 2), y0 = std::min(ty, height - 2);
  size_t needed = size_t(width) * size_t(height) * 4;
  // AddLevel takes any pixel vector, so one too short for its stated size is caught here, before
  // texel indexes it.
  if (picture.pixels.size() < needed) return 0;
  auto texel = [&](int px, int py) {
    return LoadLE32(&picture.pixels[(size_t(py) * size_t(width) + size_t(px)) * 4]);
  };
  float fx = x - float(tx), fy = y - float(ty);
  u32 top = LerpColour(texel(x0, y0), texel(x0 + 1, y0), fx);
  u32 bottom = LerpColour(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), fx);
  return LerpColour(top, bottom, fy);
}
