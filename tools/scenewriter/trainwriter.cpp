/*
 * Serialises a train's settings into its group's property block: the group's empty section first,
 * then geom references, speed, wait and stop variable in one fixed order, closed by a second group
 * mark.
 */
#include "tools/scenewriter/trainwriter.h"

#include "engine/zstdlib/dblkwriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

std::vector<u8> TrainWriter::Properties(const Train& train) {
  return SceneWriter::Block([&train](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGeomRef(train.locomotive);
    WeaponWriter::WriteRefTab(w, train.wagons);
    w.WriteGeomRef(train.start);
    w.WriteGeomRef(train.end);
    w.WriteFloat(train.kmh);
    w.WriteFloat(train.waitSeconds);
    w.WriteGeomRef(train.rider);
    w.WriteGeomRef(train.paths);
    w.WriteString(train.stopVariable.c_str());
    w.WriteGroup();
  });
}
