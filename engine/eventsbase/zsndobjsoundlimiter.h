// Hands two room lists to its sound source's record once, for the sound module's room-based
// audibility (a listener in a room of the first list counts as in the sound's own room), then
// removes itself.
#pragma once

#include <memory>

#include "engine/geomsbase/zroutinebase.h"

class REFTAB;

class ZSNDOBJ_SoundLimiter : public ZRoutineBase {
 public:
  ZSNDOBJ_SoundLimiter();
  ~ZSNDOBJ_SoundLimiter() override;

  // AudibleRooms, SecondRooms, then two FLOATs that are not used.
  void ReadProperties(DBREAD* reader) override;
  // Adds the rooms to the record's lists and asks for removal.
  void OnInit() override;

 private:
  std::unique_ptr<REFTAB> m_audibleRooms;
  std::unique_ptr<REFTAB> m_secondRooms;
};
