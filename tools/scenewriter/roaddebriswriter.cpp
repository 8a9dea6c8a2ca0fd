/*
 * Packs debris and box values into data blocks, where the order of the writes is the layout. The
 * GeomRefs in sources and piece are written as given, so take them after the last
 * SceneWriter::Add, since later objects can move them.
 */
#include "tools/scenewriter/roaddebriswriter.h"

#include "engine/zstdlib/dblkwriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

std::vector<u8> RoadDebrisWriter::Properties(const Debris& debris) {
  return SceneWriter::Block([&debris](DBLKWriter& w) {
    WeaponWriter::WriteRefTab(w, debris.sources);
    w.WriteGroup();
    w.WriteGeomRef(debris.piece);
    w.WriteLong(debris.count);
    for (float v : {debris.velocity.x, debris.velocity.y, debris.velocity.z, debris.spread.x, debris.spread.y,
                    debris.spread.z})
      w.WriteFloat(v);
    w.WriteGroup();
  });
}

std::vector<u8> RoadDebrisWriter::BoxProperties(const ZVec3& half) {
  return SceneWriter::Block([&half](DBLKWriter& w) {
    w.WriteFloat(half.x);
    w.WriteFloat(half.y);
    w.WriteFloat(half.z);
    w.WriteGroup();
  });
}
