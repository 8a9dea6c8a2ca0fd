// The film-grain overlay camera as its set-up leaves it.
#include "LWGui/zgeomfilmgraincamsetup.h"

#include <gtest/gtest.h>

#include "engine/camera/zcamera.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/dbread.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/zwindows/wintestsupport.h"

namespace {

using FilmGrainTest = WinTest;

TEST_F(FilmGrainTest, TheCameraDrawsTheOverlaySetWithExactlyTheOverlayFlags) {
  ZCAMERA* camera = AddCamera("GrainCamera");
  auto* set = static_cast<ZGROUP*>(Add("Grain", "ZGROUP"));
  ZGEOM* holder = Add("Setup", "ZGEOM");
  // Rendering off and letterbox mode 5 are the opposite of what is checked at the end, so those
  // checks pass only if the set-up changes both itself.
  camera->SetCameraFlags(CAMFLAG_ORTHOGRAPHIC | CAMFLAG_MAINCAMERA, ~0u);
  camera->DisableRendering();
  camera->SetLetterboxMode(5);
  auto* setup = static_cast<ZGEOM_FilmGrainCamSetup*>(holder->CreateEvent("ZGEOM_FilmGrainCamSetup", 0));
  ASSERT_NE(setup, nullptr);
  Properties properties;
  // The routine reads its properties in the order they are written here: first the camera, then
  // the set it draws, then the end of the group.
  properties.WriteGeomRef(Ref(camera));
  properties.WriteGeomRef(Ref(set));
  properties.WriteGroup();
  DBREAD reader(properties.Read());
  setup->ReadProperties(&reader);
  setup->CallTimed(EVENT_INIT, 0, 0);
  setup->CallTimed(EVENT_START, 0, 0);
  EXPECT_TRUE(camera->IsRendering());
  // The rendering flag is masked out because IsRendering has just covered it; every other flag has
  // to match, so a stray one fails the test.
  EXPECT_EQ(camera->GetCameraFlags() & ~u32(CAMFLAG_RENDERING), 0x218000u);
  EXPECT_EQ(camera->GetDrawRoomRef(), Ref(set));
  EXPECT_EQ(camera->GetLetterboxMode(), 0);
  EXPECT_NE(set->GetGroupFlags() & 0x400u, 0u);
}

}  // namespace
