// The depot's squad of two: squad members of the hero's team who join the hero's squad as the level
// starts (the squad-order keys reach them as in the sample level) and take the first two places of
// his formation: the level's formation control, a routine of a group of its own, lays the places out
// about the hero as he goes and sends each member its place, which its script walks it to
// (SampleSquadScript in formation). The hero's formation places the first member behind him on his
// right and the second on his left, as he faces.
//
// They start out of the picture, west of their places, and hold there: the level's opening sequence
// (SampleDepotCut) walks them in to their places, marked by a group each, and at its end (played out
// or skipped) puts them there, where the formation finds them, and lets them follow.
#pragma once

#include <string>

#include "tools/scenewriter/actorwriter.h"

class SceneWriter;

struct SampleDepotSquad {
  static constexpr const char* MemberNames[2] = {"Corporal", "Private"};
  // Their places behind the hero, who faces the road (+z): where the walk in ends.
  static constexpr ZVec3 MembersAt[2] = {{245, 0, -440}, {55, 0, -440}};
  // Where they stand as the level starts: this far west of their places.
  static constexpr float WalkInDistance = 330;
  static constexpr const char* FormationName = "Formation";

  // The members (ActorWriter::SquadMember's indices) and the groups that mark their places.
  struct Placed {
    int members[2] = {-1, -1};
    int places[2] = {-1, -1};
  };

  // Adds the formation control at the scene's root and both members and their places below the
  // parent (the depot's room); call after the pathfinder (SampleDepotPathfinder), which a character
  // takes as it starts, and before ActorWriter::Finish.
  static Placed Add(SceneWriter& scene, ActorWriter::Kit& kit, int parent);
  // Gives the members' scripts their places; call once every object is in the scene.
  static void Finish(SceneWriter& scene, const Placed& squad);
  static bool WriteScripts(const std::string& projectFolder);
};
