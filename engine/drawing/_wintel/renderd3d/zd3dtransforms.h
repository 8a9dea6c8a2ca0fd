// The matrices of the Direct3D renderer. The device takes row-vector 4 x 4 matrices (m[row][col])
// in a left-handed frame with depth 0 to 1; the engine keeps orientations as ZMat3 (rows z, y, x)
// with a position. A node's matrix has the rows x axis, y axis, z axis and position, so the
// ZMat3's rows appear in reverse order.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "platform/d3d8/d3d8types.h"

// The identity, passed wherever a null matrix stands for it.
extern const d3d8::Matrix D3DIdentityMatrix;

// Rows M2, M1, M0 and the position with 1.
d3d8::Matrix D3DMatrixFromMatPos(const ZMat3& mat, const ZVec3& pos);
// The reverse conversion.
void D3DMatPosFromMatrix(const d3d8::Matrix& matrix, ZMat3* mat, ZVec3* pos);
// The inverse of a rotation-and-translation matrix.
d3d8::Matrix D3DRigidInverse(const d3d8::Matrix& matrix);

// The left-handed off-centre perspective of the window (l, r, b, t) at the near distance n, far
// plane f: m00 = 2n / (r - l), m11 = 2n / (t - b), m20 = (r + l) / (r - l), m21 = (t + b) / (t - b),
// m22 = f / (f - n), m23 = 1, m32 = -n f / (f - n).
d3d8::Matrix D3DPerspectiveOffCenter(float l, float r, float b, float t, float n, float f);

// The projection of a shadow texture of W x H texels: the window (l, r, b, t) at distance 1 moved
// by the pixel offset (jx, jy), near 1 and far f.
d3d8::Matrix D3DShadowProjection(float l, float r, float b, float t, float f, float jx, float jy, float width,
                                 float height);

// What a camera's projection is built from.
struct ZD3DCameraLens {
  float nearDistance;
  float farDistance;
  float fov;  // vertical field of view, radians
  bool orthographic;
  float extentX;  // the orthographic extents
  float extentY;
  float aspectFactor;
};

// The screen the camera draws on: its viewport in pixels (left, top, right, bottom), the render
// window's size and pixel aspect.
struct ZD3DCameraScreen {
  float left, top, right, bottom;
  float windowWidth, windowHeight;
  float pixelAspect;
};

// A camera's projection: near at least 5, a viewport side of 0 counted as 1; with `infinite` no far
// plane.
d3d8::Matrix D3DCameraProjection(const ZD3DCameraLens& lens, const ZD3DCameraScreen& screen, bool infinite);
