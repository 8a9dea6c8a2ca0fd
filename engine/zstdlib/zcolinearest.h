// The smallest hit fraction of a series of collision queries: segment queries hand it to their
// callbacks, which lower it on a hit so that everything farther away can be skipped.
#pragma once

#include "engine/zstdlib/zcoliline.h"

class ZColiNearest {
 public:
  ZColiNearest() = default;

  void Set(const ZColiNearest& other) { fraction = other.fraction; }
  void Set(const ZColiLine& line) { fraction = line.hitFraction; }

  float fraction = 1.0f;
};
