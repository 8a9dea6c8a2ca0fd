// The few matrix helpers the renderer takes from the D3DX library: product, transpose and the
// left-handed look-at view matrix, for row-vector matrices.
#pragma once

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

Matrix MatrixIdentity();
// a * b: transforming by the result is transforming by a, then by b.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixTranspose(const Matrix& m);
// View matrix of an eye at `eye` looking at `at`, `up` giving the vertical: x right, y up, z forward.
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);

}  // namespace d3d8
