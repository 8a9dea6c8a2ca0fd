// Shared set-up of the light, sound-source and shape suites: a running scene whose renderer module
// has a primitive control, property blocks built in code, and a geom's save data read back.
#pragma once

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/geomsbase/geomtestsupport.h"

class PrimTest : public GeomTest {
 protected:
  PrimTest() {
    renderer->SetPrimControl(prims);
    system->InstallRenderer(renderer);
  }
  ~PrimTest() override {
    system->InstallRenderer(nullptr);
    delete renderer;
  }

  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  ZPrimControlBase* prims = new ZPrimControlBase();
};

// A property block written entry by entry, then read from its start.
class Properties : public DBLKWriter {
 public:
  Properties() : DBLKWriter(nullptr, 0) {}
  ~Properties() override { EngineFree(GetBlock()); }
  DBLK Read() const { return DBLK(GetBlock()); }
};

// What one geom saves, loaded by another.
inline bool SaveAndLoad(ZGEOM* from, ZGEOM* to) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  if (!from->Save(&writer)) return false;
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, writer.GetBuffer(SAVEBUFFER_EVENTSDATA));
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  return to->Load(&reader);
}
