// What the game's trigger volumes share (the team and box triggers and the cage): whether an
// object stands inside a volume geom. The object's test point is the centre of its bounding box
// taken to world space; the volume tests it in its own frame with the engine trigger's margin, which
// widens a box by 10 units on every side.
#pragma once

class ZGEOM;
class ZLIST;

namespace TriggerVolume {

// Whether the object's bound centre passes the volume's inside test; false when either is null or
// has no node.
bool Holds(ZGEOM* volume, ZGEOM* object);

// The scene's character list "TrackLinkObjects" under the root group; null without one.
ZLIST* TrackedCharacterList();

}  // namespace TriggerVolume
