// The instance group: a group that level data marks by class and gives one 32-bit value, which it
// reads, saves and copies.
#pragma once

#include "engine/geomsbase/zgroup.h"

enum : u32 { GEOMTYPE_ZINSTANCE = 0x1000EA };

class ZInstance : public ZGROUP {
 public:
  ZInstance(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGROUP(info, name, node) {}

  // After the group's section: one 32-bit entry (LONG, GEOMREF, ZMSG or SNDREF).
  void ReadProperties(DBLK* block) override;
  // After the group's state: the value (32-bit).
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  void CopyFrom(ZGEOM* other) override;

  u32 GetInstanceValue() const { return m_instanceValue; }

 private:
  u32 m_instanceValue = 0;
};
