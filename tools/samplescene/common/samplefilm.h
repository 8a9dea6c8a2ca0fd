// The parts of the sample's films, written into a scene of toolkit objects: lists (of cuts, of the
// titles shown with them) and the film's control, which plays the cuts one after the other and then
// requests the scene that follows.
#pragma once

#include <vector>

#include "tools/samplescene/common/samplewindowscene.h"

struct SampleFilm {
  // A list whose entries are the objects of the indices (read once every object is in place),
  // then the sections of its routines.
  static int List(SampleWindowScene& s, const char* name, const std::vector<const int*>& entries,
                  SampleWindowScene::Fill routines = nullptr);
  // The film's control: the list of cuts, the list of the objects shown one with each cut, and the
  // scene requested when the last cut has ended (or the film is skipped or stopped).
  static int Control(SampleWindowScene& s, const int& cuts, const int& companions, const char* next);
};
