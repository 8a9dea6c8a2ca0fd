/*
 * Adds a formation control and two squad members to the depot's scene, and separately writes the
 * script they run.
 */
#include "tools/samplescene/sampledepotsquad.h"

#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/samplesquadscript.h"
#include "tools/scenewriter/scenewriter.h"

void SampleDepotSquad::Add(SceneWriter& scene, ActorWriter::Kit& kit, int parent) {
  scene[scene.Add(FormationName, GEOMTYPE_ZGROUP)].routines = {{"ZGEOM_FormationControl", 0.0f}};
  for (int n = 0; n < 2; ++n) {
    const int member = ActorWriter::SquadMember(scene, kit, parent, MemberNames[n], MembersAt[n]);
    // The flag must agree with WriteScripts, which writes the script's formation form.
    SampleSquadScript::Add(scene, kit, member, true);
  }
}

bool SampleDepotSquad::WriteScripts(const std::string& projectFolder) {
  return SampleSquadScript::WriteInFormation(projectFolder);
}
