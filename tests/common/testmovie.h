// Small AVI movies for the movie tests: MJPEG pictures of solid colours, one a frame, and
// optionally a tone of 440 Hz (the writers' movie writer makes them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scenewriter/moviewriter.h"

struct TestMovie {
  int width = 32;
  int height = 24;
  int framesPerSecond = 25;
  std::vector<std::uint32_t> colors;  // 0xRRGGBB, one per frame
  bool withSound = false;
  int sampleRate = 22050;
};

// Writes the movie; false when the libraries refused a step.
inline bool WriteTestMovie(const std::string& path, const TestMovie& movie) {
  MovieSpec spec;
  spec.width = movie.width;
  spec.height = movie.height;
  spec.framesPerSecond = movie.framesPerSecond;
  spec.frames = int(movie.colors.size());
  spec.paint = [&movie](int frame, int, int) { return movie.colors[size_t(frame)]; };
  spec.toneHertz = movie.withSound ? 440 : 0;
  spec.sampleRate = movie.sampleRate;
  return WriteMovie(path, spec);
}
