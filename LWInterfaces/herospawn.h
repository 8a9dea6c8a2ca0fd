// Where the hero interface puts a hero: onto an object, or onto the first safe spawn point of the
// hero's own list and of its team's bunkers. A box primitive as the destination gives a random
// point of its horizontal extent. A placed hero's view turns to look the way he faces.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

class ZGEOM;
class ZLIST;
class ZLWHERO;
struct ZVec3;

class HeroSpawn {
 public:
  // A spawn point is safe without a hostile character within this radius and height difference,
  static constexpr float HostileRadius = 1000.0f;
  static constexpr float HostileHeight = 200.0f;
  // nor another character of the hero's teams within this one.
  static constexpr float FriendRadius = 50.0f;
  static constexpr float FriendHeight = 50.0f;
  // The sort key of the hero's own list: after every bunker's.
  static constexpr float OwnListKey = 1e38f;

  explicit HeroSpawn(ZLWHERO* hero) : m_hero(hero) {}

  // Onto the object, turned about the vertical to face opposite the object's forward axis. A
  // reference naming no geom is warned about and the hero stays.
  void BeamToRef(u32 target);
  // Onto the first safe point of the candidate lists (bunkers nearest first, the own list last),
  // each list tried in a shuffled order; with none safe onto a random entry of the own list. Without
  // an own list, or with an empty one and no safe point, a warning and the hero stays.
  void BeamToSpawnpoint();

 private:
  struct Candidate {
    float key;
    ZLIST* list;
  };

  std::vector<Candidate> Candidates(ZLIST* own) const;
  // The hero's team's bunkers: each bunker's list, keyed by its squared distance from the hero.
  void AddBunkerLists(std::vector<Candidate>* candidates) const;
  bool TryList(ZLIST* list);
  bool IsSafe(ZGEOM* point) const;
  void PlaceOn(ZGEOM* target, bool turnAround);
  void WarnNoTarget() const;
  void WarnNoList() const;

  ZLWHERO* m_hero;
};
