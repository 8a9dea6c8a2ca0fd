// What the sound routines share: the sound module's listener and listener mode, the owner source's
// record (looked up at every use, never kept) and the pan curve of the box and spline sources. The
// player objects are engine/enginedata/vanguardground.h's.
#pragma once

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroutinebase.h"

class DBREAD;
class REFTAB;
class ZSNDOBJ;
struct ZSoundObject;

// The sound module's listener geom (else the current camera); null without a module or either.
ZGEOM* SoundListenerGeom();
// The listener mode of the sound module (0 to 3); 3 without a module.
int SoundListenerMode();
// The record of the routine's owner source; null when the owner is no source or has no record.
ZSoundObject* OwnerSoundRecord(const ZRoutineBase* routine);
// The pan of a listener whose side axis makes the angle (radians) with the direction to the sound:
// piecewise linear, 0 at pi/2, rising to 10 at pi and falling to -10 at 0; 0 outside [0, pi].
float PanCurve(float angle);

// The number of players the sound routines count: MP_NumberOfPlayers of the global values, 0 taken
// as 1 and more than the four player objects taken as 4.
int SoundPlayerCount();
// Adds the rooms of the tables to the record's audible rooms (first) and its second list.
void AddSoundRoomLists(ZSoundObject* record, REFTAB* audible, REFTAB* second);
// Starts the routine's owner source; false when there is none or the start deleted it, and the
// routine with it: the caller then touches nothing of itself.
bool StartOwnerSource(ZRoutineBase* routine);

// The longest subtitle key, without its terminator.
constexpr int MaxSubtitleKey = 255;
// The locale key of a sound's subtitle from its bank name ("Speech/Level1/Hello.wav" gives "/Hello"):
// the name from its second '/' on (the whole name with fewer than two), its last four characters
// (the extension) cut when it is longer than four. A longer key is cut to MaxSubtitleKey, logged.
void MakeSubtitleKey(const char* bankName, char (&key)[MaxSubtitleKey + 1]);

// The routine of the short name on the geom; null without a geom or such a routine.
ZEventBase* FindSoundSibling(ZGEOM* owner, const char* name);
// The same, when it is of the class.
template <class T>
T* SoundSibling(ZGEOM* owner, const char* name) {
  return dynamic_cast<T*>(FindSoundSibling(owner, name));
}

// A time stamp of the properties: four integers, hours, minutes, seconds and frames of 1/25 s, in
// seconds.
float ReadSoundTimeStamp(DBREAD* reader);
// Whether the engine time has reached the seconds, both in whole ticks (the seconds truncated).
bool SoundTimeReached(ZTime now, float seconds);
// The frame's duration in seconds; 0 without a system interface.
float SoundFrameDuration();

// A routine that computes a level and a pan for its source (the box and spline sources): the last
// result, written while enabled; the ambient routine switches the writing and the updates.
class ZSoundLevelRoutine : public ZRoutineBase {
 public:
  // Writes the linear volume and the pan (truncated) into the owner's record while enabled.
  void ApplyVolumePan(float volume, float pan);
  void SetEnabled(bool on) { m_enabled = on; }
  // False stops the frame updates; true starts them from a computed volume of 0.
  void SetActive(bool on);
  float GetVolume() const { return m_volume; }
  float GetPan() const { return m_pan; }

 protected:
  float m_volume = 0.0f;
  float m_pan = 0.0f;
  bool m_enabled = true;
};
