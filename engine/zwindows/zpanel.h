// A transparent group: every message it receives goes on to its parent, so GUI events sent to a
// panel are handled by the group that holds it.
#pragma once

#include "engine/zwindows/zwingroup.h"

class ZPANEL : public ZWINGROUP {
 public:
  ZPANEL(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZWINGROUP(info, name, node) {}

  // Hands the message to the parent and reports it as not taken.
  void* OnMessage(u32 message, uword data) override;
};
