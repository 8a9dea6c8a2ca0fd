// A triangle sink that keeps what it is handed: each triangle's kind and corners.
#pragma once

#include <vector>

#include "engine/drawing/ztrianglesink.h"
#include "engine/zstdlib/zvec3.h"

class TriangleRecorder : public ZTriangleSink {
 public:
  struct Triangle {
    u32 kind;
    ZVec3 v[3];
  };

  float* AddTriangle(u32 kind) override {
    triangles.push_back({kind, {}});
    return &triangles.back().v[0].x;
  }
  // The x coordinates of each triangle's corners: the vertex numbers of a strip laid out along x.
  std::vector<std::vector<float>> Xs() const {
    std::vector<std::vector<float>> xs;
    for (const Triangle& t : triangles) xs.push_back({t.v[0].x, t.v[1].x, t.v[2].x});
    return xs;
  }

  std::vector<Triangle> triangles;
};
