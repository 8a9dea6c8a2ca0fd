// A group's inclusion and exclusion lists of rooms, for code that finds the group by the scene value
// "Sound_Controller" and asks whether a room passes.
#pragma once

#include <memory>

#include "engine/geomsbase/zroutinebase.h"

class REFTAB;

class ZGROUP_SoundController : public ZRoutineBase {
 public:
  ZGROUP_SoundController();
  ~ZGROUP_SoundController() override;

  // Inclusion, Exclusion; then the group announces itself.
  void ReadProperties(DBREAD* reader) override;

  // False for null and the default room. With fewer exclusions than inclusions every room not
  // excluded passes; otherwise only the included rooms (none for two empty lists).
  bool IsGeomIncluded(ZGEOM* room);

 private:
  std::unique_ptr<REFTAB> m_inclusion;
  std::unique_ptr<REFTAB> m_exclusion;
};
