// The hidden geom through which groups issue debug drawing. Its drawing operations draw nothing in
// this system and answer 0 where they answer.
#pragma once

#include "engine/geomsbase/zgeom.h"

class DEdivuGeom : public ZGEOM {
 public:
  DEdivuGeom(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}

  bool GetBounds() override { return false; }
  // One 32-bit entry, dropped; then the end of the section.
  void ReadProperties(DBLK* block) override;

  virtual int DebugDraw3(uword a, uword b, uword c) { return (void)a, (void)b, (void)c, 0; }
  virtual int DebugDraw4(uword a, uword b, uword c, uword d) { return (void)a, (void)b, (void)c, (void)d, 0; }
  virtual int DebugDraw1(uword a) { return (void)a, 0; }
  virtual int DebugDraw4Create(uword a, uword b, uword c, uword d) {
    return (void)a, (void)b, (void)c, (void)d, 0;
  }
  virtual int DebugDraw5(uword a, uword b, uword c, uword d, uword e) {
    return (void)a, (void)b, (void)c, (void)d, (void)e, 0;
  }
  virtual int DebugDraw1B(uword a) { return (void)a, 0; }
  virtual int DebugDraw5Create(uword a, uword b, uword c, uword d, uword e) {
    return (void)a, (void)b, (void)c, (void)d, (void)e, 0;
  }
  virtual int DebugDraw6(uword a, uword b, uword c, uword d, uword e, uword f) {
    return (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, 0;
  }
  virtual int DebugDraw1C(uword a) { return (void)a, 0; }
};
