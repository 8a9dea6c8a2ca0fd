// The records of a train on a straight track: the properties of the group that runs it (routine
// TrainWriter::Routine), naming its locomotive, wagons and markers by GeomRef.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

struct TrainWriter {
  // The routine the group carries.
  static constexpr const char* Routine = "ZGROUP_ZLWSimpleTrain2";

  struct Train {
    u32 locomotive = 0;
    std::vector<u32> wagons;  // first wagon first
    u32 start = 0, end = 0;   // the markers
    float kmh = 0.0f;         // speed along the track
    float waitSeconds = 0.0f;
    u32 rider = 0;             // a geom carried with the locomotive, 0 for none
    u32 paths = 0;             // the geom told when the paths across the track close and open, 0 for none
    std::string stopVariable;  // the mission variable that stops it at the level's start, or empty
  };

  // The group's properties: its own (empty) section, then the train's.
  static std::vector<u8> Properties(const Train& train);
};
