/*
 * Turns the listener's place relative to a set of splines into one volume and one pan for the
 * source. The splines form a single run of samples: CountSamples fixes the total, FindBatch maps
 * an index back to its spline. m_next drives the work: at m_total it makes OnFrameUpdate start a
 * pass, below that Slice moves it on while two channel levels build up, and once it reaches
 * m_total FinishPass turns them into m_volume and m_pan. CountSamples therefore has to run again
 * after a change of the splines or the spacing.
 */
#include "engine/eventsbase/zsndobjsoundspline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zshape.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zscalar.h"

ZROUT_CLASSINFO(ZSNDOBJ_SoundSpline, "SoundSpline", "ZSNDOBJ", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_KEEPDATA);

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
constexpr int SplineRecords = 8;
// Two levels further apart than this: the louder alone counts.
constexpr float CombineRange = 15.0f;
// A pass takes about this many frames (the samples a frame are the total shifted right by 3).
constexpr int PassShift = 3;

// c(i) = 10 log10(1 + 10^(-i/50)), made once.
const std::array<float, 76>& CombineCorrection() {
  static const std::array<float, 76> table = [] {
    std::array<float, 76> t{};
    for (int i = 0; i < int(t.size()); ++i)
      t[i] = 10.0f * std::log10(1.0f + std::pow(10.0f, -float(i) / 50.0f));
    return t;
  }();
  return table;
}

// Null when the geom is missing or is no shape; callers skip such entries, so they hold no
// samples.
ZSHAPE* ShapeOfRef(s32 ref) {
  ZGEOM* geom = GeomOfRef(ref);
  return geom && geom->IsKindOf(GEOMTYPE_ZSHAPE) ? static_cast<ZSHAPE*>(geom) : nullptr;
}

}  // namespace

ZSNDOBJ_SoundSpline::ZSNDOBJ_SoundSpline() : m_splines(new REFTAB(SplineRecords, 0)) {}

float ZSNDOBJ_SoundSpline::Combine(float level, float sample) {
  const std::array<float, 76>& c = CombineCorrection();
  if (sample < level)
    return level - sample > CombineRange ? sample : sample - c[TruncToInt32(level - sample)];
  return sample - level < CombineRange ? level - c[TruncToInt32(sample - level)] : level;
}

void ZSNDOBJ_SoundSpline::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  ReadSplines(reader);
  m_enabled = true;
}

void ZSNDOBJ_SoundSpline::ReadSplines(DBREAD* reader) {
  m_splines->Clear();
  // Entries are read strictly in order, so an optional one has to be recognised by its type before
  // it is taken.
  if (NextEntryIs(reader, DBLK_GEOMREFTAB)) reader->GetRefTab(m_splines.get());
  s32 one = reader->GetInt();
  if (one != 0) m_splines->Add(u32(one));
  m_spacing = float(reader->GetFloat());
  m_rolloff = float(reader->GetFloat());
  m_panScale = float(reader->GetFloat());
  m_extra5 = NextEntryIs(reader, DBLK_FLOAT) ? float(reader->GetFloat()) : 0.0f;
}

void ZSNDOBJ_SoundSpline::OnInit() {
  // The sample count divides by the spacing: only a spacing above 0 gives one.
  if (!(m_spacing > 0.0f)) {
    ZGEOM* owner = GetAttachedGeom();
    SysCom->SetSource(ZSRC)->Printf("WARNING: SoundSpline of %s has a spacing of %f, removed",
                                    owner ? owner->GetShownName() : "", double(m_spacing));
    m_total = m_next = m_perFrame = 0;
    MarkForRemoval();
    return;
  }
  CountSamples();
}

void ZSNDOBJ_SoundSpline::CountSamples() {
  // Fractions carry over from spline to spline and only the sum is truncated: two splines of 10.5
  // samples each make 21, not 20. FindBatch repeats the same sum so that its ranges line up with
  // m_total.
  float running = 0.0f;
  for (int i = 0; i < m_splines->GetCount(); ++i)
    if (ZSHAPE* shape = ShapeOfRef(s32(m_splines->GetAt(i))))
      running += shape->GetShape()->GetLength() * 0.01f / m_spacing;
  m_total = TruncToInt32(running);
  // Counts as a finished pass, so the next update starts a fresh one.
  m_next = m_total;
  m_perFrame = m_total >> PassShift;
}

bool ZSNDOBJ_SoundSpline::FindBatch(s32 sample, Batch* batch) {
  float running = 0.0f;
  for (int i = 0; i < m_splines->GetCount(); ++i) {
    ZSHAPE* shape = ShapeOfRef(s32(m_splines->GetAt(i)));
    if (!shape) continue;
    s32 first = TruncToInt32(running);
    running += shape->GetShape()->GetLength() * 0.01f / m_spacing;
    s32 end = TruncToInt32(running);
    // With two splines of 10.5 samples the first holds 0 to 9 and the second 10 to 20. A spline
    // too short to reach the next whole number has first equal to end and never matches.
    if (sample >= first && sample < end) {
      *batch = {shape, first, end - first};
      return true;
    }
  }
  return false;
}

void ZSNDOBJ_SoundSpline::OnDeinit() { m_splines->Clear(); }

bool ZSNDOBJ_SoundSpline::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // The splines are not saved: they come from the kept section again.
  u32 size = 0;
  u8* section = GetDataBlock(&size);
  if (!section) return true;
  DBREAD kept(section, section + size);
  ReadSplines(&kept);
  // Unlike OnInit, a bad spacing does not remove the routine here; the test in OnFrameUpdate keeps
  // it idle.
  if (m_spacing > 0.0f) CountSamples();
  return true;
}

void ZSNDOBJ_SoundSpline::OnFrameUpdate() {
  if (!EngineSoundModule() || m_splines->GetCount() == 0 || !(m_spacing > 0.0f)) return;
  ZProfileScope timed("SoundSpline");
  if (m_next >= m_total && !StartPass()) return;
  Slice();
  if (m_next < m_total) return ApplyVolumePan(m_volume, m_pan);
  FinishPass();
}

bool ZSNDOBJ_SoundSpline::StartPass() {
  ZGEOM* listener = SoundListenerGeom();
  int mode = SoundListenerMode();
  ZGEOM* player = mode == 1 || mode == 2 || mode == 3 ? VanguardGround(0) : nullptr;
  ZGEOM* placement = mode == 2 ? player : listener;
  // Checked before any state changes: m_next stays at m_total, so the next frame tries again.
  if (!placement || ((mode == 1 || mode == 3) && !player)) return false;
  m_next = 0;
  m_levelA = m_levelB = Silent;
  m_hasSecond = false;
  m_secondPos = {};
  placement->GetWorldMatPos(&m_listenerMat, &m_listenerPos);
  if (mode == 1) m_listenerPos = WorldPositionOf(player);
  if (mode == 2) m_listenerPos = -m_listenerPos;
  // Mode 3 splits the roles: angles are taken from the listener, distances from the player.
  if (mode == 3) {
    m_secondPos = WorldPositionOf(player);
    m_hasSecond = true;
  }
  return true;
}

void ZSNDOBJ_SoundSpline::Slice() {
  if (m_perFrame == 0) return;
  m_lastAttenuation = m_lastBalance = 0.0f;
  s32 budget = m_perFrame;
  s32 previous = 0;
  Batch batch;
  while (m_next < m_total && FindBatch(m_next, &batch)) {
    s32 n = batch.count < budget ? batch.count : budget - previous;
    // A batch of nothing would never move on.
    if (n <= 0) break;
    EvaluateSamples(batch, m_next - batch.first, n);
    m_next += n;
    previous = n;
    if (batch.first + n >= budget) break;
  }
}

void ZSNDOBJ_SoundSpline::EvaluateSamples(const Batch& batch, s32 k, s32 n) {
  ZVec3 listener = batch.shape->WorldToLocalPoint(m_listenerPos);
  ZVec3 second = m_hasSecond ? batch.shape->WorldToLocalPoint(m_secondPos) : ZVec3{};
  const ZVec3& side = m_listenerMat.r[2];
  float step = 1.0f / float(batch.count);
  float centre = 0.5f / float(batch.count);
  float x = m_spacing * 0.5f;
  float y = x + m_spacing / Pi;
  for (s32 i = 0; i < n; ++i) {
    // Samples sit in the middle of their stretch: with 100 of them t runs 0.005, 0.015 and so on.
    // The cap keeps t on the spline when k + i passes the batch's count.
    float t = std::min(float(k + i) * step + centre, 1.0f);
    ZVec3 point;
    batch.shape->GetShape()->EvalPoint(point, t);
    float angle = Vec3Angle(listener - point, side);
    float w = Vec3Distance(point, m_hasSecond ? second : listener) * 0.01f;
    if (w > x) {
      m_lastBalance = PanCurve(angle) * m_panScale;
      // Up to y the level drops 3 dB per doubling of w at a rolloff of 1: a spacing of 2 makes x
      // 1, and w = 1.5 gives 3 * log2(1.5), about 1.75 dB.
      m_lastAttenuation = w <= y ? m_rolloff * std::log2(w / x) * 3.0f
                                 : std::log2((w - y) / x) * m_rolloff * 6.0f +
                                       m_rolloff * std::log2((m_spacing / Pi) / x) * 3.0f;
    }
    AddSample(m_lastAttenuation, m_lastBalance);
  }
}

void ZSNDOBJ_SoundSpline::AddSample(float attenuation, float balance) {
  // A positive balance weakens A, a negative one B: attenuation 20 with balance 6 feeds 20 to B
  // and 26 to A.
  if (balance > 0.0f) {
    m_levelB = Combine(m_levelB, attenuation);
    m_levelA = Combine(m_levelA, attenuation + balance);
  } else if (balance < 0.0f) {
    m_levelA = Combine(m_levelA, attenuation);
    m_levelB = Combine(m_levelB, attenuation - balance);
  }
  // Many summed samples could push an attenuation below 0, which would be louder than full volume.
  m_levelA = std::max(m_levelA, 0.0f);
  m_levelB = std::max(m_levelB, 0.0f);
}

void ZSNDOBJ_SoundSpline::FinishPass() {
  float level = std::max(std::min(m_levelA, m_levelB), 0.0f);
  if (level >= Silent) {
    m_volume = m_pan = 0.0f;
  } else {
    // The louder channel sets the volume, the difference sets the pan: A at 26 and B at 20 give
    // 0.1 and 600.
    m_volume = std::pow(10.0f, -level / 20.0f);
    m_pan = (m_levelA - m_levelB) * 100.0f;
  }
  ApplyVolumePan(m_volume, m_pan);
}
