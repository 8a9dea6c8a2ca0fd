#include "tools/samplescene/depot/sampledepotdebris.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/scenewriter/roaddebriswriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

// A crumpled sheet of newspaper, balled up as the wind rolls it: a pale lump with a fold on top.
u32 WriteScrap(PrimBufferWriter& prims) {
  SampleMesh scrap;
  scrap.Box({0, 0, 0}, {28, 10, 22}, 0xFFF0E8D0);
  scrap.Box({6, 20, -4}, {14, 6, 12}, 0xFFD0C8B0);
  return scrap.Write(prims, 0);
}

}  // namespace

SampleDepotDebris::SampleDepotDebris(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  m_piece = scene.Add(PieceName, GEOMTYPE_ZSTDOBJ, parent);
  scene[m_piece].primitive = WriteScrap(prims);
  scene[m_piece].position = TemplateAt;
  // Its copies are made below the scene's root, outside every room: unless they find the yard as they
  // move, they are never drawn.
  scene[m_piece].nodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
  m_box = scene.Add("RoadDebrisBox", ZBoxPrimitive::TypeId, parent);
  scene[m_box].position = BoxAt;
  scene[m_box].nodeFlags = ZBaseGeom::Hidden;
  scene[m_box].properties = RoadDebrisWriter::BoxProperties(BoxHalf);
  m_list = scene.Add(ListName, ZLIST::TypeId, parent);
  scene[m_list].routines = {{RoadDebrisWriter::Routine, 0.0f}};
  // The pieces are made as they are first needed.
  scene.ReserveObjects(GEOMTYPE_ZSTDOBJ, Pieces);
}

void SampleDepotDebris::Finish(SceneWriter& scene) const {
  scene[m_list].properties = RoadDebrisWriter::Properties(
      {{scene.GeomRef(m_box)}, scene.GeomRef(m_piece), Pieces, Velocity, Spread});
}
