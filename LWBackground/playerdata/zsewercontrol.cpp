// The sewer entrances part of the profile.
#include "LWBackground/zsewercontrol.h"

#include <cmath>
#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zscalar.h"

namespace {

// The stored order of the entries: part of the record.
const char* const EntryZones[ZSewerControl::EntryCount] = {
    "C02A", "C02B", "C03A", "C03B", "C03C", "C03A", "C03B", "C03C", "C04B", "C04C",
    "C04D", "C07A", "C07B", "C08A", "C08B", "C08C", "C08D", "C08E", "C00A",
};

// Must match a code in EntryZones, or SetEntrance would change nothing and no entry would start as
// StateFresh.
constexpr const char* FreshZone = "C08A";
// Radians per direction unit as the stored bytes are read back: 2 pi / 255, in halves.
constexpr float HalfRadiansPerDirection = 0.012319972f;

}  // namespace

ZSewerControl::ZSewerControl() {
  for (int i = 0; i < EntryCount; ++i) m_entries[i] = {EntryZones[i], StateNone, {0.0f, 0.0f, 0.0f}, 0};
  ZMat3 identity;
  identity.SetIdentity();
  // The identity's facing has x 0 and z 1, a quarter turn, so this entry's direction becomes 63
  // (1.5708 x 40.58451 = 63.75, truncated).
  SetEntrance(FreshZone, StateFresh, {0.0f, 0.0f, 0.0f}, identity);
}

const char* ZSewerControl::GetZone(int index) const {
  return InRange(index) ? m_entries[index].zone : nullptr;
}

// Entrances -------------------------------------------------------------------------------------

void ZSewerControl::SetEntrance(const char* zone, s32 state, const ZVec3& position,
                                const ZMat3& orientation) {
  if (!zone) return;
  const u8 direction = DirectionOf(orientation);
  for (Entry& entry : m_entries) {
    // The loop goes on after a match because C03A, C03B and C03C each stand twice in the table.
    if (strcmp(entry.zone, zone) != 0) continue;
    entry.state = s8(state);
    entry.position = position;
    entry.direction = direction;
  }
}

void ZSewerControl::GetEntrance(const char* zone, s32* state, ZVec3* position, ZMat3* orientation) const {
  for (const Entry& entry : m_entries) {
    if (!zone || strcmp(entry.zone, zone) != 0) continue;
    *state = entry.state;
    *position = entry.position;
    OrientationOf(entry.direction, orientation);
    return;
  }
  *state = StateNoEntrance;
}

u8 ZSewerControl::DirectionOf(const ZMat3& orientation) {
  const float x = orientation.At(2, 0);
  const float z = orientation.At(2, 2);
  // A damaged matrix must not reach the float-to-integer conversion below.
  if (!std::isfinite(x) || !std::isfinite(z)) return 0;
  float angle;
  // Handled apart because z / x would divide by zero; with z also 0 the angle is three quarters of
  // a turn.
  if (x == 0.0f) {
    angle = z > 0.0f ? MathHalfPi : MathThreeHalfPi;
  } else {
    angle = std::atan(z / x);
    // atan covers only the half turn where x is positive, so the signs pick the quadrant: x -1, z
    // 1 gives -pi/4 + pi = 2.356, stored as 95.
    if (x < 0.0f) {
      angle += MathPi;
    } else if (z < 0.0f) {
      angle += MathTwoPi;
    }
  }
  // The angle lies in [0, 2 pi]: the product fits a byte, truncated toward zero.
  return u8(s32(angle * DirectionPerRadian));
}

void ZSewerControl::OrientationOf(u8 direction, ZMat3* orientation) {
  // Undoes DirectionOf to within one unit, about 0.025 radians: 95 comes back as 2.341, not 2.356.
  Mat3FromAxisAngle(*orientation, {0.0f, -1.0f, 0.0f}, float(direction) * 2.0f * HalfRadiansPerDirection);
}

// The stored record --------------------------------------------------------------------------------

bool ZSewerControl::PutDataIntoBuffer(CProfileBuffer* buffer) {
  // Set again before writing, since a load may have left another version number here.
  m_version = CurrentVersion;
  buffer->PutInt(m_version);
  // Written field by field, which keeps struct padding and the zone pointer out of the record.
  // Zones are not stored, so an entry is known by its place in EntryZones alone.
  for (const Entry& entry : m_entries) {
    buffer->PutByte(u8(entry.state));
    for (int axis = 0; axis < 3; ++axis) {
      u32 bits;
      const float value = entry.position[axis];
      memcpy(&bits, &value, sizeof bits);
      buffer->PutUInt(bits);
    }
    buffer->PutByte(entry.direction);
  }
  return !buffer->HasError();
}

bool ZSewerControl::TakeDataOutOfBuffer(CProfileBuffer* buffer) {
  if (!buffer->GetInt(&m_version)) return false;
  if (m_version != CurrentVersion) {
    ZLOG("ZSewerControl::TakeDataOutOfBuffer, can not load data, unsupported save version: %d", m_version);
    // An unsupported version still counts as success while the buffer has no error; the entries
    // keep their values and the rest of the data stays unread.
    return !buffer->HasError();
  }
  // Same order as PutDataIntoBuffer. Entries are filled in place, so a false result can leave some
  // of them already replaced.
  for (Entry& entry : m_entries) {
    u8 state;
    if (buffer->GetByte(&state)) entry.state = s8(state);
    for (int axis = 0; axis < 3; ++axis) buffer->GetFloat(&entry.position[axis]);
    buffer->GetByte(&entry.direction);
  }
  return !buffer->HasError();
}
