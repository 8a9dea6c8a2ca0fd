// The bound object: an invisible standard object that only gives its box. It draws nothing, takes
// part in no collision kind and stays out of the room lists.
#pragma once

#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zstdobj.h"

class ZBOUND : public ZSTDOBJ {
 public:
  ZBOUND(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}

  int GetCollisionKey() override { return -1; }
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override {
    (void)view, (void)drawList, (void)mat, (void)pos;
  }
  // Ends the section, then leaves the room lists and clears tree bits 0x3.
  void ReadProperties(DBLK* block) override;
};
