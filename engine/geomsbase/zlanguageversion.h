// The language-version group: a plain group that level data marks by class.
#pragma once

#include "engine/geomsbase/zgroup.h"

enum : u32 { GEOMTYPE_ZLANGUAGEVERSION = 0x101389 };

class ZLanguageVersion : public ZGROUP {
 public:
  ZLanguageVersion(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGROUP(info, name, node) {}
};
