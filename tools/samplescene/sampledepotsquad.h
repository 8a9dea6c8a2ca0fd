// The depot's squad of two: squad members of the hero's team standing behind the hero's start, who
// join his squad as the level starts (the squad-order keys reach them as in the sample level) and
// take the first two places of his formation: the level's formation control, a routine of a group
// of its own, lays the places out about the hero as he goes and sends each member its place, which
// its script walks it to (SampleSquadScript in formation). The hero's formation places the first
// member behind him on his right and the second on his left, as he faces.
#pragma once

#include <string>

#include "tools/scenewriter/actorwriter.h"

class SceneWriter;

struct SampleDepotSquad {
  static constexpr const char* MemberNames[2] = {"Corporal", "Private"};
  // Where they stand at the start: at their places behind the hero, who faces the road (+z).
  static constexpr ZVec3 MembersAt[2] = {{245, 0, -440}, {55, 0, -440}};
  static constexpr const char* FormationName = "Formation";

  // Adds the formation control at the scene's root and both members below the parent (the depot's
  // room); call after the pathfinder (SampleDepotPathfinder), which a character takes as it starts,
  // and before ActorWriter::Finish.
  static void Add(SceneWriter& scene, ActorWriter::Kit& kit, int parent);
  static bool WriteScripts(const std::string& projectFolder);
};
