/*
 * Converts between orientation with position and device matrices, and builds the projections.
 * Conversions and the rigid inverse pass through ZMat4 by copying raw memory, so both matrix types
 * must keep the same layout. The projections start from zeros and set m23 to 1, which makes w the
 * view depth.
 */
#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"

#include <cmath>
#include <cstring>

#include "engine/zstdlib/zmat4.h"

namespace {

constexpr float MinCameraNear = 5.0f;

d3d8::Matrix FromMat4(const ZMat4& m) {
  d3d8::Matrix out;
  memcpy(out.m, m.m, sizeof out.m);
  return out;
}

ZMat4 ToMat4(const d3d8::Matrix& m) {
  ZMat4 out;
  memcpy(out.m, m.m, sizeof out.m);
  return out;
}

d3d8::Matrix Zero() { return d3d8::Matrix{}; }

}  // namespace

const d3d8::Matrix D3DIdentityMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

d3d8::Matrix D3DMatrixFromMatPos(const ZMat3& mat, const ZVec3& pos) {
  ZMat4 m;
  Mat4FromMat3Pos(m, mat, pos);
  return FromMat4(m);
}

void D3DMatPosFromMatrix(const d3d8::Matrix& matrix, ZMat3* mat, ZVec3* pos) {
  Mat3PosFromMat4(*mat, *pos, ToMat4(matrix));
}

d3d8::Matrix D3DRigidInverse(const d3d8::Matrix& matrix) {
  ZMat4 inverse;
  Mat4RigidInverse(inverse, ToMat4(matrix));
  return FromMat4(inverse);
}

d3d8::Matrix D3DPerspectiveOffCenter(float l, float r, float b, float t, float n, float f) {
  d3d8::Matrix m = Zero();
  m.m[0][0] = 2.0f * n / (r - l);
  m.m[1][1] = 2.0f * n / (t - b);
  m.m[2][0] = (r + l) / (r - l);
  m.m[2][1] = (t + b) / (t - b);
  // Depth becomes (m22 * z + m32) / z. With n = 1 and f = 101 that is 1.01 and -1.01, giving 0 at
  // z = 1 and 1 at z = 101. f must differ from n.
  m.m[2][2] = f / (f - n);
  m.m[2][3] = 1.0f;
  m.m[3][2] = -n * f / (f - n);
  return m;
}

d3d8::Matrix D3DShadowProjection(float l, float r, float b, float t, float f, float jx, float jy, float width,
                                 float height) {
  // Turns the texel offset into window units: a window from -1 to 1 over 256 texels with jx = 0.5
  // moves by 2 * 0.5 / 256, about 0.0039. The window moves back, so the picture moves forward by
  // half a texel.
  float dx = (r - l) * jx / width, dy = (t - b) * jy / height;
  l -= dx;
  r -= dx;
  b -= dy;
  t -= dy;
  d3d8::Matrix m = Zero();
  m.m[0][0] = 2.0f / (r - l);
  m.m[1][1] = 2.0f / (t - b);
  m.m[2][0] = (l + r) / (l - r);
  m.m[2][1] = (t + b) / (b - t);
  m.m[2][2] = f / (f - 1.0f);
  m.m[2][3] = 1.0f;
  m.m[3][2] = -f / (f - 1.0f);
  return m;
}

d3d8::Matrix D3DCameraProjection(const ZD3DCameraLens& lens, const ZD3DCameraScreen& screen, bool infinite) {
  float rw = screen.right - screen.left, rh = screen.bottom - screen.top;
  if (rw == 0.0f) rw = 1.0f;
  if (rh == 0.0f) rh = 1.0f;
  float windowAspect = screen.windowWidth / screen.windowHeight;
  // Undoes the window's aspect for a viewport of another shape. In an 800 x 600 window a 400 x 600
  // viewport gives 1.333 / 0.667 = 2, so with both other factors 1 the perspective y is x * 0.75 *
  // 2 = 1.5x, matching 600 / 400.
  float viewCorrection = windowAspect / (rw / rh);
  float n = std::fmax(lens.nearDistance, MinCameraNear), f = lens.farDistance;
  float g = lens.aspectFactor * viewCorrection, k = 1.0f / windowAspect;
  float x, y;
  if (lens.orthographic) {
    x = 1.0f / (2.0f * lens.extentX);
    y = g / (2.0f * lens.extentY);
    f *= 2.0f;
  } else {
    x = n * std::tan(lens.fov * 0.5f);
    y = x * k * g * screen.pixelAspect;
  }
  d3d8::Matrix m = Zero();
  m.m[0][0] = n / x;
  m.m[1][1] = n / y;
  m.m[2][3] = 1.0f;
  if (infinite) {
    // The limits of the finite terms below as f grows: depth is (z - n) / z, 0 at the near plane
    // and approaching 1 without reaching it.
    m.m[2][2] = 1.0f;
    m.m[3][2] = -n;
  } else {
    m.m[2][2] = f / (f - n);
    m.m[3][2] = -n * f / (f - n);
  }
  return m;
}
