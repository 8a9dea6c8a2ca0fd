/*
 * Shakes a geom by overwriting its root transform every frame with the stored base plus fresh
 * random values, so the jitter of one frame does not add to the next.
 */
#include "engine/eventsbase/zgeomnoise.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_Noise, "Noise", "ZGEOM", 0, EVENT_INIT | EVENT_FRAME);

void ZGEOM_Noise::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  for (float& amplitude : m_amplitudes) amplitude = float(reader->GetFloat());
  owner->GetWorldMatPos(&m_baseMatrix, &m_basePosition);
}

void ZGEOM_Noise::OnFrameUpdate() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner || !SysInterface) return;
  float products[6];
  for (int i = 0; i < 6; ++i) products[i] = SysInterface->RandomFloat(__FILE__, __LINE__) * m_amplitudes[i];
  ZVec3 position = m_basePosition + ZVec3{products[0], products[1], products[2]};
  ZMat3 matrix = m_baseMatrix;
  // With an amplitude of 10 and a draw of 0.5 the product is 5, and the row is scaled by 1.05.
  for (int i = 0; i < 3; ++i) matrix.r[2 - i] *= 1.0f + 0.01f * products[3 + i];
  owner->SetRootTM(matrix, position);
}
