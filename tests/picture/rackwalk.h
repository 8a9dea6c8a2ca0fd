// The hero's way in the sample level from his start to its weapon stock's rack, shared by the
// pictures of the stock: left along the hall until the shotgun's stack is in his reach, then a look
// to the left and down at the rack, which the camera behind him then shows in the picture's lower
// left.
#pragma once

#include <string>

struct RackWalk {
  // Frames from the hero's first: the walk's start and end, the look, and the picture of the rack.
  static constexpr int StepFrom = 45, StepTo = 200, LookAt = 205, RackShot = 250;

  // The steps, each line's frame written after the prefix ("" from the run's start, "+" from the
  // wait above them).
  static std::string Steps(const std::string& prefix) {
    const auto step = [&prefix](int frame, const char* action) {
      return prefix + std::to_string(frame) + " " + action + "\n";
    };
    return step(StepFrom, "down A") + step(StepTo, "up A") + step(LookAt, "move -45 25") +
           step(RackShot, "tap Ctrl+F12");
  }
};
