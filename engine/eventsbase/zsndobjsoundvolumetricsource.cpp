/*
 * Makes a box act as an extended sound source whose level and pan depend on the listener's
 * distance from the nearest point of the box. On an update ListenerInBox brings the listener into
 * the box's frame, Measure sets m_side, m_volume and m_pan, and Settle passes on the result, which
 * for a 3D sound is a new position. With fading on, Settle is left out and FadeStepUpdate moves
 * the record's volume in steps of its own. OnInit has to come first, since it takes the box
 * placement and the sound type. The second routine simply lowers the volume from a box's centre to
 * its faces.
 */
#include "engine/eventsbase/zsndobjsoundvolumetricsource.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zscalar.h"

ZROUT_CLASSINFO(ZSNDOBJ_SoundVolumetricSource, "SoundVolumetricSource", "ZSNDOBJ", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);
ZROUT_CLASSINFO(ZSNDOBJ_SoundVolume2D, "SoundVolume2D", "ZSNDOBJ", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
// Updates come at most this often (ticks); the last values are written in between.
constexpr ZTime UpdateTicks = 81;
constexpr float MinFadeTime = 0.1f;
constexpr float MaxAttenuationDb = 100.0f;
// The far limit of a source whose reference distance is at most a metre.
constexpr float NearSourceMaxDistance = 1600.0f;

float VolumeOfDb(float attenuation) { return std::pow(10.0f, -attenuation / 20.0f); }

ZVec3 ReadVec3(DBREAD* reader) {
  ZVec3 v;
  v.x = float(reader->GetFloat());
  v.y = float(reader->GetFloat());
  v.z = float(reader->GetFloat());
  return v;
}

// A point exactly on a face counts as inside.
bool InsideBox(const ZVec3& p, const ZVec3& half) {
  return std::fabs(p.x) <= half.x && std::fabs(p.y) <= half.y && std::fabs(p.z) <= half.z;
}

}  // namespace

// SoundVolumetricSource ----------------------------------------------------------------------------

void ZSNDOBJ_SoundVolumetricSource::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  Shape& s = m_shape;
  s = Shape{};
  s.half = ReadVec3(reader);
  s.insideAudible = reader->GetInt() != 0;
  // The sign is ignored: 6 and -6 both give a factor of about 0.5.
  s.insideFactor = VolumeOfDb(std::fabs(float(reader->GetFloat())));
  float metres = float(reader->GetFloat());
  // The data has metres, the distance code hundredths of a metre. A 0 becomes 1 metre, as r is a
  // divisor later.
  s.refDistance = (metres == 0.0f ? 1.0f : metres) * 100.0f;
  s.rolloff = std::fabs(float(reader->GetFloat()));
  s.panScale = std::fabs(float(reader->GetFloat()));
  s.extra1 = reader->GetInt();
  s.extra2 = reader->GetInt();
  s.extra3 = float(reader->GetFloat());
  s.extra4 = float(reader->GetFloat());
  // FadeStepUpdate divides by this time, so it must stay above 0.
  s.fadeTime = std::max(float(reader->GetFloat()), MinFadeTime);
  s.fadeStep = float(reader->GetFloat());
  s.maxDistance = NextEntryIs(reader, DBLK_FLOAT) ? float(reader->GetFloat()) : 0.0f;
  DeriveShape();
  m_enabled = true;
}

void ZSNDOBJ_SoundVolumetricSource::DeriveShape() {
  Shape& s = m_shape;
  float x = s.half.x, y = s.half.y, z = s.half.z;
  // Half sizes of 500, 200 and 300 give e1 = 500 and e2 = 300. When two sides tie for the largest,
  // e1 and e2 are equal.
  s.e1 = std::max({x, y, z});
  s.e2 = s.e1 == x ? std::max(y, z) : s.e1 == y ? std::max(x, z) : std::max(x, y);
  float r = s.refDistance;
  s.l1 = std::log2(1.0f + s.e2 / (Pi * r));
  s.l2 = std::log2(1.0f + s.e1 / (Pi * r));
  // A limit of 0, given or by a missing entry, is derived instead. A reference distance of 200
  // with a rolloff of 1 gives 100 * 2^4 = 1600; a rolloff of 2 gives 100 * 2^2 = 400.
  if (s.maxDistance == 0.0f)
    s.maxDistance = r <= 100.0f ? NearSourceMaxDistance : 100.0f * std::pow(r / 100.0f, 4.0f / s.rolloff);
  // Without fading the step count is never used (and the division would have no bound).
  s.fadeSteps = IsFading() ? TruncToInt32(s.fadeTime / s.fadeStep + 1.0f) : 0;
}

void ZSNDOBJ_SoundVolumetricSource::OnInit() {
  TakeBoxPlacement();
  ZSoundObject* record = OwnerSoundRecord(this);
  m_soundType = record ? record->type : 0;
  // Silent at first, so the sound is not heard at its old level before the listener has been
  // measured.
  if (record) record->volumeFactor = 0.0f;
}

// The box keeps its own copy of the placement because Settle moves the owner of a 3D sound; a box
// read from the node at every update would wander along with the sound.
void ZSNDOBJ_SoundVolumetricSource::TakeBoxPlacement() {
  ZGEOM* owner = GetAttachedGeom();
  ZBaseGeom* node = owner ? owner->GetNode() : nullptr;
  if (!node) return;
  m_boxMat = node->GetMat();
  m_boxPos = node->GetPos();
}

bool ZSNDOBJ_SoundVolumetricSource::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  OnInit();
  return true;
}

void ZSNDOBJ_SoundVolumetricSource::OnFrameUpdate() {
  if (!EngineSoundModule()) return;
  ZProfileScope timed("SoundVolumetricSource");
  // Runs ahead of the interval test so that the fade keeps its own step time; it works with the
  // side and volume of the last measurement.
  if (IsFading()) FadeStepUpdate();
  ZTime now = EngineNow();
  if (ZTimeSub(now, m_lastUpdate) <= UpdateTicks) return ApplyVolumePan(m_volume, m_pan);
  // Set before the listener is looked up, so a missing listener is tried again only after the next
  // interval.
  m_lastUpdate = now;
  ZMat3 mat;
  ZVec3 pos;
  if (!ListenerInBox(&mat, &pos)) return;
  ZVec3 nearest;
  Measure(mat, pos, &nearest);
  if (!IsFading()) Settle(nearest);
}

bool ZSNDOBJ_SoundVolumetricSource::ListenerInBox(ZMat3* mat, ZVec3* pos) {
  ZGEOM* listener = SoundListenerGeom();
  ZGEOM* owner = GetAttachedGeom();
  if (!listener || !owner) return false;
  listener->GetWorldMatPos(mat, pos);
  // Into the frame the box was placed in, then into the box.
  if (ZGEOM* parent = owner->GetParent()) parent->WorldToLocalMatPos(mat, pos);
  *pos = m_boxMat.ParentToLocal(*pos - m_boxPos);
  // The listener's axes need the box's frame too: Measure takes the angle between the third row
  // and an offset that is already in that frame.
  ZMat3 inBox;
  Mat3MultiplyTransposedTo(inBox, *mat, m_boxMat);
  *mat = inBox;
  return true;
}

void ZSNDOBJ_SoundVolumetricSource::Measure(const ZMat3& mat, const ZVec3& pos, ZVec3* nearest) {
  const Shape& s = m_shape;
  if (InsideBox(pos, s.half)) {
    m_side = Inside;
    *nearest = pos;
    m_volume = s.insideAudible ? s.insideFactor : 0.0f;
    m_pan = 0.0f;
    return;
  }
  m_side = Outside;
  *nearest = {std::clamp(pos.x, -s.half.x, s.half.x), std::clamp(pos.y, -s.half.y, s.half.y),
              std::clamp(pos.z, -s.half.z, s.half.z)};
  // Half sizes 500, 200, 300 and a listener at (800, 100, -400) give the nearest point (500, 100,
  // -300) and a distance of about 316.
  float d = Vec3Distance(*nearest, pos);
  // On a face there is no direction: the last values stay.
  if (d == 0.0f) return;
  if (d >= s.maxDistance) {
    m_volume = m_pan = 0.0f;
    return;
  }
  // The side axis is the listener matrix's third row.
  LevelOutside(d, Vec3Angle(pos - *nearest, mat.r[2]), &m_volume, &m_pan);
}

// Three distance bands, bounded by the box's two largest half sizes over Pi. At a rolloff of 1 the
// attenuation is nothing in the first, grows 3 dB per doubling in the second and 6 dB in the
// third.
void ZSNDOBJ_SoundVolumetricSource::LevelOutside(float d, float angle, float* volume, float* pan) const {
  const Shape& s = m_shape;
  float r = s.refDistance;
  float d1 = s.e2 / Pi;
  float d2 = s.e1 / Pi;
  float curve = PanCurve(angle) * s.panScale;
  float attenuation = 0.0f;
  if (d <= d1) {
    *pan = std::log2((d + r) / r) * curve;
  } else if (d <= d2) {
    // b is 0 at d1, so the pan goes on from l1, the value the first band ends with. With r = 100,
    // e2 = 300 and d = 120, d1 is about 95.5 and b about 0.32, which is 0.95 dB at a rolloff of 1.
    float b = std::log2((d + r - d1) / r);
    attenuation = 3.0f * s.rolloff * b;
    *pan = curve * (b + s.l1);
  } else {
    float e = std::log2((d + r - d2) / r);
    attenuation = 6.0f * s.rolloff * e + 3.0f * s.rolloff * s.l2;
    *pan = curve * (s.l1 + s.l2 + e);
  }
  *volume = VolumeOfDb(std::min(attenuation, MaxAttenuationDb));
  *pan *= 100.0f;
}

void ZSNDOBJ_SoundVolumetricSource::Settle(const ZVec3& nearest) {
  // A 3D sound gets only a position here, the 2D types only volume and pan.
  if (m_soundType == SOUNDTYPE_3D) {
    // The sound moves to the box's nearest point; the box keeps its own placement.
    if (ZGEOM* owner = GetAttachedGeom()) owner->SetPos(m_boxPos + m_boxMat.LocalToParent(nearest));
  } else if (m_soundType == SOUNDTYPE_2D_CULLED || m_soundType == SOUNDTYPE_2D) {
    ApplyVolumePan(m_volume, m_pan);
  }
}

void ZSNDOBJ_SoundVolumetricSource::FadeStepUpdate() {
  if (!EngineSoundModule()) return;
  ZTime now = EngineNow();
  float s = ZTimeToSeconds(ZTimeSub(now, ZTimeSecondsToTicks(m_lastStep)));
  if (s <= m_shape.fadeStep) return;
  m_lastStep = ZTimeToSeconds(now);
  ZSoundObject* record = OwnerSoundRecord(this);
  // Crossing a face starts a new fade from whatever volume the record has now, so a fade cut short
  // does not jump.
  if (m_side != m_fadeSide) {
    m_fadeSide = m_side;
    m_fadeStepCount = 0;
    m_fadeStart = record ? record->volumeFactor : 0.0f;
    m_fadeChange = m_volume - m_fadeStart;
  }
  // Elapsed time is the step count times the present step length. With a fade time of 1, steps of
  // 0.25, a start of 0.2 and a change of 0.6, count 2 gives t = 0.5 and a volume of 0.5.
  float t = float(m_fadeStepCount) * s;
  // The fade is over, either because its steps added up or because the last branch below set the
  // count past the end.
  if (t > m_shape.fadeTime) {
    if (m_soundType == SOUNDTYPE_2D_CULLED || m_soundType == SOUNDTYPE_2D) ApplyVolumePan(m_volume, m_pan);
    return;
  }
  float volume = m_fadeStart + t * m_fadeChange / m_shape.fadeTime;
  if (m_side == Inside || volume < m_volume) {
    if (record && m_enabled) record->volumeFactor = volume;
    ++m_fadeStepCount;
  } else {
    // Outside, a fade never rises past the computed level: it ends here.
    m_fadeStepCount = TruncToInt32(m_shape.fadeTime / s + 1.0f) + 1;
  }
}

// Shows the measured target volume, which during a fade differs from the one in the record.
void ZSNDOBJ_SoundVolumetricSource::PrintStatus() {
  if (!SysInterface) return;
  SysInterface->DebugText(0, 8, "%s",
                          m_side == Inside ? "Listener inside source" : "Listener outside source");
  SysInterface->DebugText(0, 11, "Pan %f", double(m_pan));
  SysInterface->DebugText(0, 12, "Volume %f", double(m_volume));
}

// SoundVolume2D ------------------------------------------------------------------------------------

void ZSNDOBJ_SoundVolume2D::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  m_half = ReadVec3(reader);
}

// Each axis falls linearly from 1 at the centre to 0 at the face, and the weakest axis wins: half
// sizes 400, 0, 200 at (100, 50, 150) give 0.75 and 0.25, so 0.25. An axis of size 0 is left out;
// outside the box the result is clamped to 0.
float ZSNDOBJ_SoundVolume2D::VolumeAt(const ZVec3& local) const {
  float volume = 1.0f;
  for (auto [h, c] :
       {std::pair{m_half.x, local.x}, std::pair{m_half.y, local.y}, std::pair{m_half.z, local.z}})
    if (h != 0.0f) volume = std::min(volume, (h - std::fabs(c)) / h);
  return std::clamp(volume, 0.0f, 1.0f);
}

void ZSNDOBJ_SoundVolume2D::OnFrameUpdate() {
  if (!EngineSoundModule()) return;
  ZGEOM* listener = SoundListenerMode() == 3 ? VanguardGround(0) : SoundListenerGeom();
  ZGEOM* owner = GetAttachedGeom();
  if (!listener || !owner) return;
  ZMat3 mat;
  ZVec3 pos;
  listener->GetWorldMatPos(&mat, &pos);
  ZSoundObject* record = OwnerSoundRecord(this);
  if (record) record->volumeFactor = VolumeAt(owner->WorldToLocalPoint(pos));
}

void ZSNDOBJ_SoundVolume2D::CopyFrom(ZEventBase* other) {
  // Another kind of routine leaves m_half as it is and passes on only the base part.
  if (auto* source = dynamic_cast<ZSNDOBJ_SoundVolume2D*>(other)) m_half = source->m_half;
  ZRoutineBase::CopyFrom(other);
}

bool ZSNDOBJ_SoundVolume2D::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // LoadState has to read in this same order, base part first.
  writer->Write(m_half);
  return true;
}

bool ZSNDOBJ_SoundVolume2D::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_half);
  return true;
}
