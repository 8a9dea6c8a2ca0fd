// The film grain over the news: rows of dust specks that a camera of their own draws over the
// studio's picture. The specks are texts of dots in a group of the studio's window system; as the
// film starts, the set-up routine (FilmGrainCamSetup) takes the group out of the system's own
// drawing and makes it the one group the grain camera draws.
#pragma once

#include "engine/zstdlib/zvec3.h"

class SampleWindowScene;

struct SampleFilmGrain {
  static constexpr const char* SetName = "FilmGrain";
  static constexpr const char* CameraName = "GrainCamera";
  // The rows of specks, each where it starts in the menus' layout of 640 x 448 pixels; the first
  // runs along the picture's top edge, where nothing else of the film is drawn.
  struct Row {
    ZVec3 at;
    const char* dots;
  };
  static constexpr Row Rows[] = {{{60, 0, 0}, "%.     '          .        ,     .          '      ."},
                                 {{20, 150, 0}, "%'    .                .             ,      ."},
                                 {{90, 300, 0}, "%.          ,     '                  .        ."},
                                 {{40, 420, 0}, "%,       .            '       .                ."}};

  // Adds the grain's group below the window system, its camera and the set-up at the scene's root.
  static void Add(SampleWindowScene& s, int system);
};
