// Reservations and cover spots.
#include "LWBackground/reservable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zscalar.h"
#include "engine/zstdlib/zstring.h"

namespace {

constexpr u32 LineQueryClass = 0x200000;
constexpr u32 InvalidColour = 0xFF0000;
// Packed angle units: yaw and pitch words per radian, and radians per unit when unpacking.
constexpr float YawUnits = 10430.21875f;
constexpr double PitchUnits = 10430.218905280077;
constexpr float RadiansPerUnit = 0.000095875264f;

// Both a ref of 0 and a ref without a geom read as "<NONE>", so the warning in Renew can name a
// holder that is gone.
const char* NameOfRef(u32 ref) {
  ZGEOM* geom = ref ? ZGEOM::GeomOf(ref) : nullptr;
  return geom ? geom->GetShownName() : "<NONE>";
}

ZROOM* SceneRoot() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// The vector turned about the vertical axis; a positive angle turns +z toward +x.
ZVec3 TurnAboutVertical(const ZVec3& v, float angle) {
  // With an angle of a quarter turn c is 0 and s is 1, so (0, 0, 1) becomes (1, 0, 0); y is kept.
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// trunc(value) as a 32-bit word for a value known to lie in [0, 65536).
u32 UnitsOf(double value) { return u32(std::clamp(value, 0.0, 65535.0)); }

}  // namespace

// The line runs from start to start + delta: delta is an offset, not an end point. Without a scene
// root there is nothing to hit, and the line counts as free.
bool CoverLineIsFree(const ZVec3& start, const ZVec3& delta, u32 mode) {
  ZROOM* root = SceneRoot();
  if (!root) return true;
  ZColiLine line;
  line.start = start;
  line.delta = delta;
  return !root->CollideQueryWithRenderer(&line, 0, mode, LineQueryClass, 1, 0);
}

namespace {

// Above 0, cover spots found blocked are drawn.
const ZOptionNumber ShowInvalidCovers("ShowInvalidCovers", AnyNumberRange);

}  // namespace

s32 ShowInvalidCoversOption() {
  s32 show = 0;
  ShowInvalidCovers.Read(&show);
  return show;
}

// Reservable ------------------------------------------------------------------------------------

s64 Reservable::UntilTicks(float seconds) {
  // NaN maps below every tick a clamped time can give, so a held reservable whose time is NaN
  // reads as expired instead of being held for good.
  if (std::isnan(seconds)) return INT64_MIN;
  const double ticks = std::trunc(double(seconds) * 1024.0);
  return s64(std::clamp(ticks, double(INT32_MIN), double(INT32_MAX)));
}

// A different holder is only warned about: the reservation passes to holderRef all the same, so
// callers must test for a free spot first.
void Reservable::Renew(u32 holderRef, float seconds) {
  const ZTime now = EngineNow();
  if (holder && holder != holderRef) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: Actor %s tried to renew a not-freed reservable held by %s until %f (and time is %f)\n",
        NameOfRef(holderRef), NameOfRef(holder), double(until), double(ZTimeToSeconds(now)));
  }
  holder = holderRef;
  // A NaN or huge duration saturates instead of reaching an undefined conversion.
  const s64 duration = std::max(UntilTicks(seconds), s64(INT32_MIN));
  // Time is added in ticks of 1/1024 second and stored as seconds: at tick 10240 a hold of 5
  // seconds gives (10240 + 5120) / 1024 = 15.0.
  until = float(double(s64(now) + duration) / 1024.0);
}

// The last tick still belongs to the holder: an until of 15.0 is tick 15360, and expiry starts at
// 15361. A reservable without a holder is not expired.
bool Reservable::IsExpired() const { return holder && UntilTicks(until) < s64(EngineNow()); }

// CoverSpot -------------------------------------------------------------------------------------

void CoverSpot::Reserve(u32 holderRef, float seconds, u32 dataRef, bool strict) {
  Reservable::Reserve(holderRef, seconds);
  data = dataRef;
  // Only the strict bit follows the reservation; the height and open-side bits set by Init must
  // survive it.
  flags = strict ? flags | FlagStrict : flags & ~u32(FlagStrict);
}

int CoverSpot::GetKind() const {
  if (flags & FlagLow) return Low;
  if (flags & FlagMedium) return Medium;
  if (flags & FlagHigh) return High;
  return -1;
}

// Returns whether the spot is usable, but fills the fields either way, so the caller must discard
// it on false. The holder and its time are not touched here. towardCover should have unit length,
// since Faces relies on the length that direction gets below.
bool CoverSpot::Init(const ZVec3& atPosition, const ZVec3& side, const ZVec3& towardCover, Kind kind,
                     u32 parentRef) {
  data = 0;
  parent = parentRef;
  position = atPosition;
  direction = baseDirection = towardCover;
  flags = kind == Low ? FlagLow : kind == Medium ? FlagMedium : FlagHigh;
  // For low cover the open sides are only recorded; the test over the top alone decides whether
  // the spot is kept.
  if (kind == Low) TestSides(side, false);
  if (kind == High) {
    TestSides(side, true);
    // With exactly one side open the direction is turned; with both open it stays straight, and
    // with none the spot is rejected below. baseDirection keeps the unturned vector.
    const u32 open = flags & (FlagOpenPositive | FlagOpenNegative);
    if (open == FlagOpenPositive) direction = TurnAboutVertical(direction, OpenSideTurn);
    if (open == FlagOpenNegative) direction = TurnAboutVertical(direction, -OpenSideTurn);
  }
  // Stores the cone in the vector's length, so Faces needs one dot product and no angle. A cone of
  // 60 degrees, for example, gives length 2, and the dot with a unit vector exceeds 1 only within
  // 60 degrees.
  direction = direction * (1.0f / std::cos(kind == High ? HighCone : WideCone));
  if (kind == High) return (flags & (FlagOpenPositive | FlagOpenNegative)) != 0;
  return OverTopIsFree(kind);
}

// Bits are only added here, so flags must be set afresh beforehand, as Init does.
void CoverSpot::TestSides(const ZVec3& side, bool forward) {
  if (SideIsOpen(side, 1.0f, forward)) flags |= FlagOpenPositive;
  if (SideIsOpen(side, -1.0f, forward)) flags |= FlagOpenNegative;
}

bool CoverSpot::SideIsOpen(const ZVec3& side, float sign, bool forward) const {
  const ZVec3 reach = side * (sign * SideReach);
  // The step sideways must be free before the line forward from its end means anything.
  if (!CoverLineIsFree(position, reach, 1)) return false;
  return !forward || CoverLineIsFree(position + reach, baseDirection * SideForwardReach, 1);
}

bool CoverSpot::OverTopIsFree(Kind kind) const {
  const ZVec3 start = position + ZVec3{0.0f, kind == Low ? OverTopHeightLow : OverTopHeightMedium, 0.0f};
  const ZVec3 delta = baseDirection * OverTopLength;
  if (CoverLineIsFree(start, delta, 2)) return true;
  ZROOM* root = SceneRoot();
  // Drawing is a debugging aid only; the spot is rejected whether or not it is shown.
  if (root && ShowInvalidCoversOption() > 0) {
    const float height = kind == Low ? 5.0f : kind == Medium ? 10.0f : 20.0f;
    ZMat3 identity;
    identity.SetIdentity();
    root->AddDebugBox(identity, position, {10.0f, height, 10.0f}, InvalidColour, 0);
    root->AddDebugLine(start, start + delta, InvalidColour);
  }
  return false;
}

bool CoverSpot::Faces(const ZVec3& point, bool strict) const {
  ZVec3 toward = point - position;
  // Height is ignored, so a threat above or below is judged by its bearing alone.
  toward.y = 0.0f;
  const float length = toward.Length();
  // A point straight above or below leaves a zero vector, which is not divided; its dot product is
  // 0, so it is not faced.
  if (length > 0.0f) toward = toward * (1.0f / length);
  // Doubling halves the cosine needed: a cone of 60 degrees widens to about 75.5, where the cosine
  // is 0.25.
  if (!strict) toward = toward * 2.0f;
  return Vec3Dot(toward, direction) > 1.0f;
}

// The saved form --------------------------------------------------------------------------------

u32 CoverSpot::PackDirection(const ZVec3& v, float* length) {
  *length = v.Length();
  // A zero vector, and one that is no number, keep nothing.
  if (!(*length > 0.0f) || !std::isfinite(*length)) {
    *length = 0.0f;
    // Word 0 by itself unpacks to about (-1, 0, 0); it is the zero length that restores a zero
    // vector.
    return 0;
  }
  const ZVec3 n = v * (1.0f / *length);
  // A unit vector may round just past 1 in y: straight up, not NaN.
  const float pitch = std::asin(std::clamp(n.y, -1.0f, 1.0f));
  const float horizontal = std::sqrt(n.x * n.x + n.z * n.z);
  float yaw = 0.0f;
  if (horizontal > 0.0f) {
    // acos covers only half a turn, so the sign of z picks the other half: (0, 0, -1) gives a
    // quarter turn, then three quarters, packed as 49151.
    yaw = std::acos(std::clamp(n.x / horizontal, -1.0f, 1.0f));
    if (n.z < 0.0f) yaw = MathTwoPi - yaw;
  }
  const u32 yawWord = UnitsOf(double(yaw * YawUnits)) & 0xFFFF;
  // Adding pi keeps the word positive for downward directions; a level direction packs as 32767.
  const u32 pitchWord = UnitsOf(double(pitch + MathPi) * PitchUnits);
  return yawWord + pitchWord * 65536u;
}

// Gives a unit vector, so the caller must multiply by the saved length. Truncation in packing
// costs up to about 0.0001 radians per angle.
ZVec3 CoverSpot::UnpackDirection(u32 word) {
  const float yaw = float(word & 0xFFFF) * RadiansPerUnit;
  const float pitch = float(word >> 16) * RadiansPerUnit - MathPi;
  return {std::cos(pitch) * std::cos(yaw), std::sin(pitch), std::cos(pitch) * std::sin(yaw)};
}

// The order and sizes must match Load: eleven 4-byte values, 44 bytes. The length of baseDirection
// is not written, so it comes back as a unit vector.
void CoverSpot::Save(ZSaveGame* writer) const {
  float length = 0.0f, baseLength = 0.0f;
  const u32 packed = PackDirection(direction, &length);
  const u32 basePacked = PackDirection(baseDirection, &baseLength);
  writer->Write(until)->Write(holder)->Write(data)->Write(parent)->Write(position);
  writer->Write(packed)->Write(length)->Write(basePacked)->Write(flags);
}

void CoverSpot::Load(ZLoadGame* reader) {
  u32 packed = 0, basePacked = 0;
  float length = 0.0f;
  reader->Read(&until);
  reader->Read(&holder);
  reader->Read(&data);
  reader->Read(&parent);
  reader->Read(&position);
  reader->Read(&packed);
  reader->Read(&length);
  reader->Read(&basePacked);
  reader->Read(&flags);
  direction = UnpackDirection(packed) * length;
  baseDirection = UnpackDirection(basePacked);
  // The debug fields are not part of the record, so a loaded spot starts without any drawing.
  debugBox = debugHolderLine = debugDataLine = 0;
  debugColour = 0;
}
