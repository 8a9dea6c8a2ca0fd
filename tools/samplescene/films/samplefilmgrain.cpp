/*
 * Adds the grain as three linked pieces: a group of speck texts, a camera that draws later than
 * the studio's, and a set-up group whose block refers to both.
 */
#include "tools/samplescene/films/samplefilmgrain.h"

#include <iterator>
#include <string>

#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplewindowscene.h"

namespace {

// The grain camera draws after the studio's (priority 0), over its picture.
constexpr s32 GrainPriority = 1;
constexpr u32 CameraTypeId = 0x400003;

}  // namespace

void SampleFilmGrain::Add(SampleWindowScene& s, int system) {
  const int set = s.Group(SetName, system);
  for (size_t i = 0; i < std::size(Rows); ++i)
    s.Text(("Specks" + std::to_string(i)).c_str(), set, Rows[i].dots, Rows[i].at);
  const int camera = s.scene().Add(CameraName, CameraTypeId);
  s.scene()[camera].properties = SampleWindowScene::CameraProperties(GrainPriority);
  // The block's writer captures the two indices by value, so it may run after Add returns, but s
  // must still exist then.
  const int setup = s.Add("FilmGrainSetup", GEOMTYPE_ZGROUP, -1, {}, [&s, camera, set](DBLKWriter& w) {
    w.WriteGroup();  // the group's own section is empty
    w.WriteGeomRef(s.Ref(camera));
    w.WriteGeomRef(s.Ref(set));
    w.WriteGroup();
  });
  s.scene()[setup].routines = {{"FilmGrainCamSetup", 0.0f}};
}
