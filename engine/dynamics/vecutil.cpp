/*
 * Draws random unit directions by scaling a random point of a cube around zero to length one;
 * points too near zero to divide by are drawn again.
 */
#include "engine/dynamics/vecutil.h"

#include "engine/system/zsysinterface.h"

void RandomUnitDirection(ZVec3* out) {
  float len;
  do {
    float x = SysInterface->RandomFloat(ZSRC) - 0.5f;
    float y = SysInterface->RandomFloat(ZSRC) - 0.5f;
    float z = SysInterface->RandomFloat(ZSRC) - 0.5f;
    Vec3SetXYZ(out, x, y, z);
    len = Vec3LengthOf(out);
  } while (len < 1e-6f);
  out->Scale(1.0f / len);
}
