// A mounted gun as the camera helper sees it while the hero mans it: how far the gun turns to
// either side. The cameras own this interface so that they never name the level's objects; the
// gun's routine (CMachinegunControlGroup) implements it, and the helper finds that routine on the
// gun by its name.
#pragma once

class ZMannedGunArc {
 public:
  // The routine's name on the gun's geom.
  static constexpr const char* RoutineName = "MachinegunControlGroup";

  // Half the firing arc in radians, either side of the gun's ahead.
  virtual float GetHalfArc() const = 0;

 protected:
  ~ZMannedGunArc() = default;
};
