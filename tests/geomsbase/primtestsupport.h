// Shared set-up of the light, sound-source and shape suites: a running scene whose renderer module
// has a primitive control and an empty primitive buffer with room for the records the tests make,
// property blocks built in code, and a geom's save data read back.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/geomsbase/zshape.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/geomtestsupport.h"
#include "tools/scenewriter/primbufferwriter.h"

class PrimTest : public GeomTest {
 protected:
  PrimTest() {
    renderer->SetPrimControl(prims);
    system->InstallRenderer(renderer);
    PrimBufferWriter().Install(renderer, 0x10000);
  }
  ~PrimTest() override {
    system->InstallRenderer(nullptr);
    delete renderer;
  }

  // A shape below the parent (the root when none) whose primitive has straight segments through the
  // points (control points at the thirds), its spline built from its properties.
  ZSHAPE* AddShape(const char* name, std::initializer_list<ZVec3> points, ZGEOM* parent = nullptr);

  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  ZPrimControlBase* prims = new ZPrimControlWintel();
};

// A property block written entry by entry, then read from its start.
class Properties : public DBLKWriter {
 public:
  Properties() : DBLKWriter(nullptr, 0) {}
  ~Properties() override { EngineFree(GetBlock()); }
  DBLK Read() const { return DBLK(GetBlock()); }
};

inline ZSHAPE* PrimTest::AddShape(const char* name, std::initializer_list<ZVec3> points, ZGEOM* parent) {
  std::vector<ZVec3> at(points);
  std::vector<ZShapeKey> keys(at.size());
  for (size_t i = 0; i < at.size(); ++i) {
    ZVec3 third = ((i + 1 < at.size() ? at[i + 1] : at[i]) - at[i]) * (1.0f / 3.0f);
    keys[i] = {at[i], at[i] + third, at[i] + third * 2.0f};
  }
  auto* shape = static_cast<ZSHAPE*>(Add(name, "ZSHAPE", parent));
  shape->GetNode()->SetPrimitive(AppendShape(prims, keys.data(), int(keys.size())));
  Properties properties;
  properties.WriteGroup();
  DBLK block = properties.Read();
  shape->ReadProperties(&block);
  return shape;
}

// What one geom saves, loaded by another.
inline bool SaveAndLoad(ZGEOM* from, ZGEOM* to) {
  bool saved = false;
  const std::vector<u8> bytes =
      SavedBytes([&](ZSaveGame* writer) { saved = from->Save(writer); }, SAVEBUFFER_EVENTSDATA);
  return saved && LoadRecord(to, bytes, SAVEBUFFER_EVENTSDATA);
}
