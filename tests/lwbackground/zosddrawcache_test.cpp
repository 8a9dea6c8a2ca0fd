// The kept draws of a widget list: handed on while they stand, drawn anew for a camera of another
// projection or a view of another size, which no widget's change announces.
#include "LWBackground/zosddrawcache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/camera/zcamera.h"
#include "tests/lwbackground/osdtestsupport.h"

namespace {

constexpr ZOSDTexture CachedIconTexture = {9, 64, 32};

struct StandChange {
  const char* name;
  void (*change)(ZCAMERA* camera, ZViewBase* view);
};

class OSDDrawCacheTest : public OSDTest, public ::testing::WithParamInterface<StandChange> {
 protected:
  // The camera is added through the fixture's own helper, so the base class must be constructed
  // first. It starts with a field of view of 1.0, which the wider case later raises to 1.3.
  OSDDrawCacheTest() : camera(static_cast<ZCAMERA*>(Add("Camera", "ZCAMERA"))) {
    camera->SetupProjection(1.0f, 1.0f, 1000.0f, 640.0f, 480.0f, 1.0f);
  }
  // Both the cached icon and the fresh one are built here, so they have the same settings and a
  // difference in their quads can come only from how they were drawn. Instance 0 gets an anchor
  // and instance 1 a position, which puts both ways of placing an instance under the comparison.
  static void Make(ZOSDIcon& icon) {
    icon.Create(&CachedIconTexture, 0, 0, 0, 0);
    icon.SetAnchor(2, 3, 20, -10, 0);
    icon.SetPosition(100, 50, 1);
  }
  // One pass through the cache; the draws it made.
  std::vector<OSDSpriteDraw> Pass(ZOSDDrawCache& cache, const std::vector<ZOSDWidget*>& list) {
    // Without this the returned list would also hold the draws of earlier passes, and the count of
    // one per pass would fail.
    view->draws.clear();
    // The stand is built anew on each pass from the camera and view as they are then. It is the
    // one place where a changed projection or size reaches the cache, since the test doesn't touch
    // the icon.
    ZOSDDrawCache::Stand stand{view.get(), camera, ZOSDIcon::ProjectionOf(camera)};
    ZOSDWidget::LayoutSize(view.get(), &stand.width, &stand.height);
    cache.Draw({&list}, stand);
    return view->draws;
  }

  ZCAMERA* camera;
};

TEST_P(OSDDrawCacheTest, KeptDrawsAreDrawnAnewForTheChangedStand) {
  ZOSDIcon icon(2);
  Make(icon);
  const std::vector<ZOSDWidget*> list = {&icon};
  ZOSDDrawCache cache;
  // Several passes over an unchanged stand come first, so the cache has had the chance to keep
  // draws before the change. Whether a pass draws or hands on, the view must receive exactly one
  // draw.
  for (int pass = 0; pass < 3; ++pass) ASSERT_EQ(Pass(cache, list).size(), 1u) << "pass " << pass;
  GetParam().change(camera, view.get());
  const std::vector<OSDSpriteDraw> drawn = Pass(cache, list);

  // This icon never goes through the cache and is first drawn after the change, so its quads are
  // the expected ones. Its draw also lands in the view, but the cached result was returned by
  // value and does not grow.
  ZOSDIcon fresh(2);
  Make(fresh);
  ASSERT_EQ(fresh.Draw(view.get(), camera), 1);
  ASSERT_EQ(drawn.size(), 1u);
  ASSERT_EQ(drawn[0].quads.size(), 2u);
  // The bytes are compared without a tolerance: both icons run the same computation from the same
  // input, so even a rounding difference would mean another path was taken.
  EXPECT_EQ(std::memcmp(&drawn[0].at, &fresh.GetPlaneOrigin(), sizeof(ZVec3)), 0) << "the plane's origin";
  EXPECT_EQ(std::memcmp(drawn[0].quads.data(), &fresh.GetQuad(0), 2 * sizeof(ZSpriteQuad)), 0) << "the quads";
}

INSTANTIATE_TEST_SUITE_P(Stands, OSDDrawCacheTest,
                         ::testing::Values(StandChange{"WiderFieldOfView",
                                                       [](ZCAMERA* camera, ZViewBase*) {
                                                         camera->SetupProjection(1.3f, 1.0f, 1000.0f, 640.0f,
                                                                                 480.0f, 1.0f);
                                                       }},
                                           StandChange{"QuarterView",
                                                       [](ZCAMERA*, ZViewBase* view) {
                                                         view->SetViewport({0, 0, 320, 240});
                                                       }}),
                         [](const ::testing::TestParamInfo<StandChange>& info) {
                           // The name becomes part of the test's name, so a new case needs a
                           // unique one made of letters and digits without spaces.
                           return std::string(info.param.name);
                         });

}  // namespace
