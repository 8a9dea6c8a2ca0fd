// The remembered cast answers as dynamic_cast does, for classes where the target sits at an offset,
// classes it is not, and more classes than it remembers, whatever the order they come in.
#include "engine/zstdlib/zcastcache.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Base {
  virtual ~Base() = default;
  int base = 0;
};
struct Face {
  virtual ~Face() = default;
  int face = 0;
};
struct Plain : Base {};
struct Faced : Base, Face {};
struct FacedFirst : Face, Base {};
struct FacedDeeper : Faced {
  double more = 0;
};
struct OtherPlain : Base {};
struct ThirdPlain : Plain {};

TEST(CastCacheTest, AnswersAsDynamicCastInAnyOrderOfMoreClassesThanItKeeps) {
  std::vector<std::unique_ptr<Base>> objects;
  objects.push_back(std::make_unique<Plain>());
  objects.push_back(std::make_unique<Faced>());
  objects.push_back(std::make_unique<FacedFirst>());
  objects.push_back(std::make_unique<FacedDeeper>());
  objects.push_back(std::make_unique<OtherPlain>());
  objects.push_back(std::make_unique<ThirdPlain>());
  objects.push_back(std::make_unique<Faced>());
  objects.push_back(nullptr);
  ZCastCache<Base, Face> cache;
  const size_t count = objects.size();
  for (size_t step : {1u, 3u, 5u}) {
    for (size_t n = 0, i = 0; n < 3 * count; ++n, i = (i + step) % count) {
      Base* object = objects[i].get();
      EXPECT_EQ(cache.Cast(object), dynamic_cast<Face*>(object)) << "object " << i << ", step " << step;
    }
  }
}

}  // namespace
