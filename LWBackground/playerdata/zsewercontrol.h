// The sewer entrances of the player profile: for each zone with sewer entrances, the entrance the
// hero last used and where the hero stood, so that the hero comes back out of the sewer network at
// that place. Stored in bytes 640-939 of the profile record.
//
// The 19 entries and their zone codes are fixed, and the three C03 zones appear twice: a change by
// zone code sets every entry of that code, a query reads the first. The hero's facing is kept as
// one byte, an angle in 1/255ths of a full turn about the vertical axis.
//
// Stored layout of version 1 (270 bytes, little-endian): version, then per entry its state (a
// signed byte: -1 none, -2 the level had no entrance object, -3 the fresh "C08A" entry), its
// position (three floats, bit for bit) and its direction byte.
#pragma once

#include "LWBackground/cprofilebuffer.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZSewerControl : public CProfileSubClass {
 public:
  static constexpr s32 CurrentVersion = 1;
  static constexpr int EntryCount = 19;
  static constexpr s32 EntrySize = 14;
  static constexpr s32 StoredSize = 4 + EntryCount * EntrySize;
  static constexpr s8 StateNone = -1;
  static constexpr s8 StateNoEntrance = -2;
  static constexpr s8 StateFresh = -3;
  // Byte units per radian: 255 / (2 pi), as the stored bytes were made with it.
  static constexpr float DirectionPerRadian = 40.58451f;

  // Every state -1, positions and directions 0; the "C08A" entry starts at -3.
  ZSewerControl();

  bool PutDataIntoBuffer(CProfileBuffer* buffer) override;
  // Reads version 1; another version is logged and changes nothing but the version.
  bool TakeDataOutOfBuffer(CProfileBuffer* buffer) override;

  // Every entry of the exact zone code takes the state, the position and the facing of the
  // orientation; an unknown code (or null) changes nothing.
  void SetEntrance(const char* zone, s32 state, const ZVec3& position, const ZMat3& orientation);
  // The first entry of the zone code: its state, position and an orientation turned by its
  // direction. No entry: state -2 and the other outputs untouched.
  void GetEntrance(const char* zone, s32* state, ZVec3* position, ZMat3* orientation) const;

  // The facing byte of an orientation (its x axis in the horizontal plane); 0 when the axis holds
  // a value that is not finite.
  static u8 DirectionOf(const ZMat3& orientation);
  // The rotation about (0, -1, 0) by direction x 2 pi / 255.
  static void OrientationOf(u8 direction, ZMat3* orientation);

  // Entry access by position (0 to 18), for the map windows and tests; null past the end.
  const char* GetZone(int index) const;
  s8 GetState(int index) const { return InRange(index) ? m_entries[index].state : StateNone; }
  u8 GetDirection(int index) const { return InRange(index) ? m_entries[index].direction : 0; }

 private:
  struct Entry {
    const char* zone;
    s8 state;
    ZVec3 position;
    u8 direction;
  };
  static bool InRange(int index) { return index >= 0 && index < EntryCount; }

  Entry m_entries[EntryCount];
};
