// The engine's vector library in one include: scalars and thresholds, ZVec2, ZVec3, ZMat3 and
// ZMatPos, ZMat4, ZQuat, the collision-line record and the geometric queries.
#pragma once

#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zmat4.h"
#include "engine/zstdlib/zquat.h"
#include "engine/zstdlib/zscalar.h"
#include "engine/zstdlib/zvec2.h"
#include "engine/zstdlib/zvec3.h"
