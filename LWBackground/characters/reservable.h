// Things one character may hold for a while, and the level's cover spots built on them.
//
// A Reservable is held by one character (a GeomRef; 0 = free) until an engine time kept in float
// seconds. Time is read from the system interface's engine clock (1/1024 s); seconds become ticks by
// a saturating conversion, so a hold time beyond the 32-bit tick range never reaches an undefined
// float-to-integer conversion, and a NaN hold counts as run out.
//
// A CoverSpot is a place where a character stands in cover: its position, the horizontal direction
// into the cover (scaled to 1 / cos(cone angle), so that one dot product tests the cone), the unit
// direction it was made with, its height class and the sides it may step out on. Its saved form is
// 44 bytes written field by field, directions as packed angle words; the debug drawing handles are
// never saved.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class ZLoadGame;
class ZSaveGame;

class Reservable {
 public:
  // Takes it for the holder for the seconds from now (Renew).
  void Reserve(u32 holderRef, float seconds) { Renew(holderRef, seconds); }
  // Holder and end time from now on. Taking it from another holder warns and passes it on anyway.
  void Renew(u32 holderRef, float seconds);
  void Free() { holder = 0; }
  bool IsHeld() const { return holder != 0; }
  // Held, and the hold's end in ticks lies before the engine clock; a NaN end counts as run out.
  bool IsExpired() const;

  // The hold's end in engine ticks, saturated to the 32-bit range; a NaN end answers INT64_MIN.
  static s64 UntilTicks(float seconds);

  float until = 0.0f;  // engine time in seconds
  u32 holder = 0;      // GeomRef
};

class CoverSpot : public Reservable {
 public:
  enum : u32 {
    FlagLow = 0x01,
    FlagMedium = 0x02,
    FlagHigh = 0x04,
    FlagOpenPositive = 0x08,
    FlagOpenNegative = 0x10,
    FlagStrict = 0x20,
    KindFlags = FlagLow | FlagMedium | FlagHigh,
  };
  enum Kind : int { Low = 0, Medium = 1, High = 2 };

  static constexpr int SavedSize = 44;
  // How far a side is looked at, and how far ahead of an open high side the way must be free.
  static constexpr float SideReach = 67.5f;
  static constexpr float SideForwardReach = 250.0f;
  // The over-the-top line: its length, and its height above the spot by kind (low, medium).
  static constexpr float OverTopLength = 300.0f;
  static constexpr float OverTopHeightLow = 50.0f;
  static constexpr float OverTopHeightMedium = 120.0f;
  // Half cone of high covers and of the others, and the turn toward the one open side of a high one.
  static constexpr float HighCone = 0.39269909f;
  static constexpr float WideCone = 0.78539819f;
  static constexpr float OpenSideTurn = 0.3927f;

  // Reserves it (Renew) and keeps the threat it hides from and whether facing it is tested strictly.
  void Reserve(u32 holderRef, float seconds, u32 dataRef, bool strict);

  // Makes the spot: kind bit, directions, open sides from the scene's line tests, the turn toward a
  // single open side of a high cover and the cone scale. False when it does not protect (a high
  // cover closed on both sides, a low or medium one whose over-the-top line is blocked).
  bool Init(const ZVec3& atPosition, const ZVec3& side, const ZVec3& towardCover, Kind kind, u32 parentRef);

  // Whether the point (its height ignored) lies within the spot's cone: the strict cone, or the
  // wider one whose cosine is half the cone's.
  bool Faces(const ZVec3& point, bool strict) const;
  bool Faces(const ZVec3& point) const { return Faces(point, (flags & FlagStrict) != 0); }
  bool IsStrict() const { return (flags & FlagStrict) != 0; }
  // 0 low, 1 medium, 2 high; -1 without a kind bit.
  int GetKind() const;

  // The 44 bytes of the saved form.
  void Save(ZSaveGame* writer) const;
  // Reads them back; the debug handles start at 0. A short read leaves the reader failed.
  void Load(ZLoadGame* reader);

  // A direction as yaw and pitch in one word (yaw in the low 16 bits), with its length; a zero
  // vector packs as 0 with length 0. n.y is clamped to [-1, 1] before asin.
  static u32 PackDirection(const ZVec3& v, float* length);
  // The unit vector of a packed word.
  static ZVec3 UnpackDirection(u32 word);

  u32 data = 0;    // GeomRef of the threat the holder hides from
  u32 parent = 0;  // GeomRef of the geom the spot depends on; 0 = none
  ZVec3 position = {0.0f, 0.0f, 0.0f};
  ZVec3 direction = {0.0f, 0.0f, 0.0f};
  ZVec3 baseDirection = {0.0f, 0.0f, 0.0f};
  u32 flags = 0;
  // Debug drawing only: the box, the lines to the holder and to the threat, and the box's colour.
  int debugBox = 0;
  int debugHolderLine = 0;
  int debugDataLine = 0;
  u32 debugColour = 0;

 private:
  // Sets the open-side flags; high covers also need the way ahead of the side to be free.
  void TestSides(const ZVec3& side, bool forward);
  bool SideIsOpen(const ZVec3& side, float sign, bool forward) const;
  // Whether the over-the-top line of a low or medium cover is free (drawn when blocked and the
  // "ShowInvalidCovers" option asks for it).
  bool OverTopIsFree(Kind kind) const;
};

// Whether the scene's line query finds nothing on the segment; mode 1 for side, forward and ground
// lines, 2 for the over-the-top line. Without a scene root nothing is found.
bool CoverLineIsFree(const ZVec3& start, const ZVec3& delta, u32 mode);
// The value of the engine option "ShowInvalidCovers"; 0 without it.
s32 ShowInvalidCoversOption();
