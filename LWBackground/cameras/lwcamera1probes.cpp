// The hero's game camera: its five probes from around the pivot toward the camera, the water plane
// of a swimming hero and the pull-in.
#include <algorithm>

#include "LWBackground/lwcamera1.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwhero.h"

namespace {

// The corners around the pivot (records 0-3), in the camera's side and up; the centre is record 4.
constexpr float CornerSigns[4][2] = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
constexpr int CentreProbe = 4;

}  // namespace

void LWCamera1::SetUpProbes() {
  const float r = m_probeRadius;
  m_probeDir = m_cameraPos - m_pivot;
  // A camera pulled in onto the pivot has no direction of its own: the probes look behind the view.
  if (m_probeDir.NormalizeUnlessZero() == 0.0f) m_probeDir = -m_frameMat.ZAxis();
  const ZVec3 vector = m_probeDir * (r + ProbeReach);
  for (int i = 0; i < ProbeCount; i++) {
    ZColiLine& line = m_probes[i];
    line = ZColiLine();
    line.start = m_pivot;
    if (i != CentreProbe)
      line.start += m_cameraMat.LocalToParent({CornerSigns[i][0] * r, CornerSigns[i][1] * r, 0.0f});
    line.delta = vector;
  }
}

void LWCamera1::Probe() {
  ClearHits(ProbeReach);
  {
    ZCamHelper* helper = TargetHelper();
    ZGEOM* lookedAt = helper && helper->IsLookingAt() ? ZGEOM::GeomOf(helper->GetLookAtObject()) : nullptr;
    ZQueryBitsOut scope({GetTarget(), lookedAt}, ProbeMask);
    for (int i = 0; i < ProbeCount; i++)
      if (QueryProbe(i, ProbeReach)) m_hit = 1;
  }
  for (int i = 0; i < ProbeCount; i++) {
    if (m_hitDistances[i] >= m_nearest) continue;
    m_nearest = m_hitDistances[i];
    m_hitProbe = i;
  }
  CheckWaterPlane();
  if (m_hit) PullIn();
}

void LWCamera1::CheckWaterPlane() {
  ZLWHERO* hero = TargetHero();
  m_hasWaterPlane = hero && (hero->GetControlFlags() & ZLWHERO::FlagSwimming) ? 1 : 0;
  m_waterPlane = m_hasWaterPlane ? WaterPlaneHeight : 0.0f;
  if (!m_hasWaterPlane) return;
  // In the target's frame the plane is level at its height.
  const ZVec3 pivot = m_targetMat.ParentToLocal(m_pivot - m_targetPos);
  ZVec3 back = m_targetMat.ParentToLocal(-m_frameMat.ZAxis());
  back.NormalizeUnlessZero();
  const ZVec3 end = pivot + back * ProbeReach;
  if (!(end.y < m_waterPlane) || back.y >= 0.0f) return;
  m_hit = 1;
  // A pivot under the plane already leaves no room behind it.
  const float distance = std::max(0.0f, (m_waterPlane - pivot.y) / back.y);
  if (distance < m_nearest) m_nearest = distance;
}

void LWCamera1::PullIn() {
  // A hit nearer than the probe radius would put the camera in front of the pivot.
  const float d = std::max(0.0f, m_nearest - m_probeRadius);
  const float current = (m_cameraPos - m_pivot).Length();
  if (!(d < current)) return;
  PlaceCamera(m_cameraMat, m_pivot + m_probeDir * d);
  m_current = m_frameMat.ParentToLocal(m_cameraPos - m_framePos);
  m_distance = -m_current.z;
}
