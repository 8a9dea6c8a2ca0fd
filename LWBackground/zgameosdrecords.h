// The records a player's HUD keeps between frames: the squad status icons shown over characters'
// heads, the floating score notices and the map markers. Characters are held as GeomRefs and
// resolved at each use, so a character deleted elsewhere simply drops out of the drawing.
#pragma once

#include <array>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class ZGEOM;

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
