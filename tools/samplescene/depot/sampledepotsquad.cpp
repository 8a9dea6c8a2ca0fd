/*
 * Sets up two squad members and their marks in one pass and ties them together in a second.
 * Nothing is kept between the two: Add returns the indices, and the caller must pass the same
 * Placed to Finish. The index n pairs a member with its name, its place and its mark throughout.
 */
#include "tools/samplescene/depot/sampledepotsquad.h"

#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/zmat3.h"
#include "tools/samplescene/common/samplesquadscript.h"
#include "tools/scenewriter/scenewriter.h"

SampleDepotSquad::Placed SampleDepotSquad::Add(SceneWriter& scene, ActorWriter::Kit& kit, int parent) {
  scene[scene.Add(FormationName, GEOMTYPE_ZGROUP)].routines = {{"ZGEOM_FormationControl", 0.0f}};
  Placed squad;
  for (int n = 0; n < 2; ++n) {
    // Only x changes: the members start at 245 - 330 = -85 and 55 - 330 = -275.
    const ZVec3 entry = MembersAt[n] - ZVec3{WalkInDistance, 0, 0};
    squad.members[n] = ActorWriter::SquadMember(scene, kit, parent, MemberNames[n], entry);
    SampleSquadScript::Add(scene, kit, squad.members[n], true);
    // A member walked to its place faces the way the place's x axis points against: the road.
    squad.places[n] = scene.Add(std::string(MemberNames[n]) + "Mark", GEOMTYPE_ZGROUP, parent);
    scene[squad.places[n]].position = MembersAt[n];
    scene[squad.places[n]].matrix = ZMat3{{{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}}};
    scene[squad.places[n]].opensLevel = false;
  }
  return squad;
}

void SampleDepotSquad::Finish(SceneWriter& scene, const Placed& squad) {
  for (int n = 0; n < 2; ++n)
    scene[squad.members[n]].script = SampleSquadScript::FormationBlock(scene.GeomRef(squad.places[n]));
}

bool SampleDepotSquad::WriteScripts(const std::string& projectFolder) {
  return SampleSquadScript::WriteInFormation(projectFolder);
}
