// The broadcast's routines on geoms of a running scene: a 640 x 480 render window, a renderer module
// whose primitive control carries the sprite system, cameras, studio sets and window objects, a
// locale the tests write, and a clock and frame time the tests set.
#pragma once

#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/camera/cameratestsupport.h"

class ZWINOBJ;

// A property block the tests write.
class PropertyBlock : public DBLKWriter {
 public:
  PropertyBlock() : DBLKWriter(nullptr, 0) {}
  ~PropertyBlock() override { EngineFree(GetBlock()); }
  DBLK Read() const { return DBLK(GetBlock()); }
};

class BroadcastTest : public CameraTest {
 protected:
  BroadcastTest();
  ~BroadcastTest() override;

  // Attaches the routine class to the geom, reads the properties written by the function (then a
  // group end) and runs its first and second initialisation.
  template <class T, class Write>
  T* Attach(ZGEOM* geom, const char* className, Write&& write) {
    PropertyBlock block;
    write(block);
    block.WriteGroup();
    return static_cast<T*>(AttachRoutine(geom, className, block));
  }
  ZEventBase* AttachRoutine(ZGEOM* geom, const char* className, const PropertyBlock& block);
  // The message by name to the geom, as the scene delivers it.
  void Send(ZGEOM* geom, const char* message, uword data);
  // One frame update of the routine after the clock moved on by the seconds.
  void Frame(ZEventBase* routine, float seconds);
  // The locale: leaves "key=text" below the section path ("MovieCuts/MC02/").
  void SetLocale(const std::string& section, const std::vector<std::pair<std::string, std::string>>& leaves);
  ZWINOBJ* AddWinObj(const char* name, const char* className, ZGEOM* parent);

  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  ZPrimControlBase* prims = new ZPrimControlWintel();
  ZRenderDraw* screen = nullptr;
  std::vector<u8> locale;
  double seconds = 1.0;
};
