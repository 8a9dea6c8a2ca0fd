// The depot's civilians, in the yard's south-west: two civilians (characters of no side) and one
// round route of four corner markers (a list whose CivilianPath routine hands it to the civilian
// path list, a routine of a group of its own, which lays the route through the pathfinder as the
// level starts). Each civilian's script asks the list for a route as it starts and again whenever
// it has walked one to its end (SampleDepotCivilians' script). The list sends a waiting civilian off
// on the route while the route is in the hero's view, no more than RouteUsers at once and one every
// SpawnInterval to two; the route closes on its first corner, and a civilian back there is sent
// round again at once.
#pragma once

#include <string>
#include <vector>

#include "tools/scenewriter/actorwriter.h"

class SceneWriter;

class SampleDepotCivilians {
 public:
  static constexpr const char* PathListName = "CivilianPaths";
  static constexpr const char* RouteName = "CivilianRoute";
  static constexpr const char* Names[2] = {"Townsman", "Townswoman"};
  static constexpr ZVec3 CiviliansAt[2] = {{-1500, 0, -700}, {-900, 0, -1300}};
  // The route's corners, in walking order.
  static constexpr ZVec3 Corners[4] = {
      {-1500, 0, -700}, {-900, 0, -700}, {-900, 0, -1300}, {-1500, 0, -1300}};
  static constexpr s32 RouteUsers = 2;
  static constexpr float SpawnInterval = 2.0f;
  static constexpr const char* FileName = "SCRIPTS\\SampleDepotCivilian.ppo";
  // What a civilian's script logs as the list sends it off.
  static constexpr const char* SetsOffText = "A civilian sets off";

  // Adds the path list at the root, the route and its corners and the civilians below the parent (the
  // depot's room); call after the pathfinder.
  SampleDepotCivilians(SceneWriter& scene, ActorWriter::Kit& kit, int parent);
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;
  static std::string File();
  static bool WriteScripts(const std::string& projectFolder);

 private:
  int m_paths = -1, m_route = -1;
  std::vector<int> m_corners, m_civilians;
};
