// The template group: level data keeps groups here that are only ever copied. Such a group must
// never run: resetting or initialising one is a fatal condition (during a scene load the load ends
// with the error scene), and when the fatal-error hook returns the group is switched off.
#pragma once

#include "engine/geomsbase/zgroup.h"

enum : u32 { GEOMTYPE_ZTEMPLATE = 0x1000E9 };

class ZTemplate : public ZGROUP {
 public:
  ZTemplate(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGROUP(info, name, node) {}

  void PreInit() override;
  void PostInit() override;
};
