// A geom's reference that answers whether the geom still lives.
#include "engine/geomsbase/zgeomliveref.h"

#include <gtest/gtest.h>

#include "engine/enginedata/geombuffer.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

// How the geom's reference is made: the node's place in the pool, or a handle of the store's
// reference table (active references on).
enum class RefKind { Offset, Handle };

class GeomLiveRefTest : public GeomTest, public testing::WithParamInterface<RefKind> {
 protected:
  GeomLiveRefTest() {
    if (GetParam() == RefKind::Handle) store->EnableActiveRefs();
  }
};

TEST_P(GeomLiveRefTest, FollowsTheGeomThroughOtherGeomsEndsToItsOwn) {
  ZGEOM* geom = Add("watched");
  ZGEOM* other = Add("other");
  const ZGeomLiveRef watched(geom);
  ASSERT_NE(watched.Ref(), 0u);
  EXPECT_EQ(watched.Ref() & GeomBuffer::OffsetRef,
            GetParam() == RefKind::Offset ? GeomBuffer::OffsetRef : 0u);
  EXPECT_TRUE(watched.Alive());
  // Another geom's end leaves it alive; its own end is seen at once, as a look-up sees it.
  other->GetNode()->Delete();
  EXPECT_TRUE(watched.Alive());
  geom->GetNode()->Delete();
  EXPECT_FALSE(watched.Alive());
  EXPECT_FALSE(ZGEOM::RefAlive(watched.Ref()));
}

TEST_P(GeomLiveRefTest, AGeomWithoutAReferenceNeverLives) {
  const ZGeomLiveRef none(nullptr);
  EXPECT_EQ(none.Ref(), 0u);
  EXPECT_FALSE(none.Alive());
}

INSTANTIATE_TEST_SUITE_P(RefKinds, GeomLiveRefTest, testing::Values(RefKind::Offset, RefKind::Handle),
                         [](const testing::TestParamInfo<RefKind>& info) {
                           return info.param == RefKind::Offset ? "Offset" : "Handle";
                         });

}  // namespace
