// The records a player's HUD keeps between frames: the squad status icons shown over characters'
// heads, the floating score notices, the map markers and, per friendly character, the timed 3D
// order markers. Characters are held as GeomRefs and resolved at each use, so a character deleted
// elsewhere simply drops out of the drawing.
#pragma once

#include <array>
#include <memory>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class ZGEOM;
class ZOnScreenDisplay;

// The squad status icons over characters' heads: at most 16 characters, one icon each. An icon
// given for the talk icon remembers the one it covers, which comes back when the talk icon runs
// out; the wounded icon never expires.
class OSDStatusList {
 public:
  static constexpr int Capacity = 16;
  static constexpr s32 TalkIcon = 1;
  static constexpr s32 WoundedIcon = 8;

  struct Entry {
    u32 character = 0;  // GeomRef
    s32 icon = 0;
    float time = 0.0f;
    s32 previousIcon = 0;
    float previousTime = 0.0f;
    bool timed = false;
  };

  // Enters or updates the character's icon; a negative time means untimed (kept as its absolute
  // value). A new character is ignored while 16 are held.
  void Add(u32 character, s32 icon, float time);
  void Remove(u32 character);
  // Timed entries lose the frame time; an entry whose time ran out takes back its remembered icon,
  // or leaves the list (the last entry moves into its place) unless it shows the wounded icon.
  void Advance(float frameTime);

  int Count() const { return m_count; }
  const Entry& At(int index) const { return m_entries[size_t(index)]; }
  // The entry of the character; null when it has none.
  const Entry* Find(u32 character) const;

 private:
  void RemoveAt(int index);

  std::array<Entry, Capacity> m_entries{};
  int m_count = 0;
};

// A score notice that rises over where it was earned and fades out (24 bytes when saved).
struct OSDFloatingNotice {
  float duration = 0.0f;
  float timeLeft = 0.0f;
  ZVec3 position{};
  s32 kind = 0;  // the charisma event type

  static constexpr float RiseSpeed = 50.0f;
  // The projected icon kind the notice is shown with; -1 for none.
  s32 IconKind() const;
  // White, with alpha time left / duration x 255 (at most 255).
  u32 Colour() const;
};

// A map marker (24 bytes when saved).
struct OSDMapMarker {
  ZVec3 position{};
  s32 icon = 0;
  float scale = 0.0f;
  u32 colour = 0;
};

// A timed 3D order marker pair shown by the display: placed where the order pointed, it stays for
// its time and is taken down when the time has run out. The display's handle is only a number: an
// element whose pair was placed removes it again, from the pool of its kind.
struct OSDTimedElement {
  static constexpr s32 DefendKind = 2;
  static constexpr s32 ScoutKind = 3;
  // What an actor record gives its elements; Reset's duration.
  static constexpr float RecordDuration = 3.0f;
  static constexpr float ResetDuration = 2.0f;

  s32 kind = DefendKind;
  float timeLeft = -1.0f;  // below 0: not running
  float duration = RecordDuration;
  ZVec3 position{};
  ZVec3 direction{};
  s32 handle = 0;  // the display's pair, 0 when none is placed
  u8 restart = 0;

  // Places the pair when none stands, counts the frame time off and answers true while it runs; an
  // element whose time ran out takes its pair down and answers false. Without a display nothing is
  // placed or taken down, but the time still runs.
  bool Update(ZOnScreenDisplay* display, float frameTime);
  // A new place: the next update takes the old pair down first.
  void Set(const ZVec3& where, const ZVec3& normal);
  // Runs again for its whole duration.
  void Restart() { timeLeft = duration; }
  // The shorter duration of a marker given again.
  void Reset() { duration = ResetDuration; }
};

// What an actor record keeps for the display's character drawing; saved and loaded with the record.
struct ZOSDDrawTarget {
  u32 character = 0;  // GeomRef
  float distance = 100000.0f;
  float value = 0.0f;
  u32 drawObject = 0;  // GeomRef of the geom published as "ObjectDrawOSD" when the record was made
};

// One friendly or neutral character's order markers: defend, and two scout markers (the first of
// which no order uses).
struct OSDActorRecord {
  static constexpr int Elements = 3;
  enum : int { Defend = 0, ScoutA = 1, ScoutB = 2 };

  // A record of the character with its three elements, not running.
  explicit OSDActorRecord(u32 characterRef = 0);

  u32 character = 0;  // GeomRef
  ZOSDDrawTarget drawTarget;
  std::array<OSDTimedElement, Elements> elements;
  float orderTime = 0.0f;  // system time of the last recruit or order; not saved

  // Updates the three elements; false once none of them runs.
  bool Update(ZOnScreenDisplay* display, float frameTime);
};
