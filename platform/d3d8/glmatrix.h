// 4 x 4 matrices as OpenGL takes them: column-major, for column vectors. A row-major matrix for row
// vectors (ours) has the same sixteen floats in the same order, so it converts by copying.
#pragma once

#include <cstring>

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

struct GlMatrix {
  float e[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& At(int row, int column) { return e[column * 4 + row]; }
  float At(int row, int column) const { return e[column * 4 + row]; }

  static GlMatrix FromRowVectorMatrix(const Matrix& m) {
    GlMatrix g;
    std::memcpy(g.e, m.m, sizeof g.e);
    return g;
  }
  static GlMatrix Zero() {
    GlMatrix g;
    std::memset(g.e, 0, sizeof g.e);
    return g;
  }
};

inline GlMatrix operator*(const GlMatrix& a, const GlMatrix& b) {
  GlMatrix r = GlMatrix::Zero();
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      for (int k = 0; k < 4; ++k) r.At(row, column) += a.At(row, k) * b.At(k, column);
  return r;
}

}  // namespace d3d8
