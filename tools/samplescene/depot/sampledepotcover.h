// The depot's crates and their guards, in the yard's south-east, far from where the hero starts: two
// low crates, each with a cover marker of its size (a hidden box named "coverboxl..."), from which
// the level's cover list (the routine LWCoverList of a group of its own) makes the spots beside
// their faces as the level starts; and two guards at their posts north of the crates, looking north-west
// towards the hero's side of the yard, who run to a spot that hides them from the hero once they see
// him or are hit (SampleDepotCoverGuard).
#pragma once

#include <string>
#include <vector>

#include "tools/scenewriter/actorwriter.h"

class ObjectCollisionWriter;
class PrimBufferWriter;
class SceneWriter;

class SampleDepotCover {
 public:
  static constexpr const char* CoverListName = "CoverList";
  // The crates stand on the ground; each fills two by two cells of the pathfinder (SampleDepotPathfinder).
  static constexpr ZVec3 CratesAt[2] = {{1400, 0, -1500}, {1700, 0, -1500}};
  static constexpr ZVec3 CrateHalf = {50, 35, 50};
  static constexpr const char* GuardNames[2] = {"CrateGuardA", "CrateGuardB"};
  static constexpr ZVec3 GuardsAt[2] = {{1400, 0, -1200}, {1700, 0, -1250}};

  // Writes the crate's mesh into prims and its collision into collision, and adds the crates, their
  // markers and the guards below the parent (the depot's room) and the cover list at the root.
  SampleDepotCover(SceneWriter& scene, PrimBufferWriter& prims, ObjectCollisionWriter& collision, int parent,
                   ActorWriter::Kit& kit);
  // The crates, solid objects of the yard.
  const std::vector<int>& Crates() const { return m_crates; }
  static bool WriteScripts(const std::string& projectFolder);

 private:
  std::vector<int> m_crates;
};
