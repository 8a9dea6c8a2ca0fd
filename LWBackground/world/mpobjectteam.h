// The record of the multiplayer messages about zones and flags ("MSG_MP_MAPCONTROL"): which object
// changed hands and the team that holds it now. It travels in a ZMsgRecord scope; integer data sent
// under those names carries no record.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct MPObjectTeam {
  u32 ref = 0;
  s32 team = 0;
};
