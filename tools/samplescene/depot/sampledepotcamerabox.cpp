#include "tools/samplescene/depot/sampledepotcamerabox.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/scenewriter/scenewriter.h"

void SampleDepotCameraBox::Add(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  // The box is its mesh's bound box about the geom's origin: the mesh stands centred on it.
  SampleMesh volume;
  volume.Box({0, -Half.y, 0}, Half, 0xFF80C0FF);
  const int box = scene.Add(Name, GEOMTYPE_ZSTDOBJ, parent);
  scene[box].primitive = volume.Write(prims, 0);
  scene[box].position = At;
  scene[box].nodeFlags = ZBaseGeom::Hidden;
  scene[box].routines = {{"CCameraBox", 0.0f}};
  scene[box].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteFloat(Distance);
    w.WriteGroup();
  });
}
