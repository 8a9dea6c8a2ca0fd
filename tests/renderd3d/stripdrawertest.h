// Shared set-up of the strip drawer suites: a Direct3D render window on the recording or the
// headless OpenGL backend, its draw base initialised, a primitive buffer written by the test, and
// the draw entries of one instance of a primitive (geom, primitive and instance entries, the
// handler the draw base makes for the primitive and the instance's drawer).
#pragma once

#include <array>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zstripdrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"
#include "platform/d3d8/calllog.h"
#include "platform/d3d8/object.h"
#include "tests/renderd3d/renderwindowtest.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace d3d8 {
class RecordingObject;
}

// A triangle a strip draws (AddStripTriangles).
using Triangle = std::array<u32, 3>;

class StripDrawerTest : public RenderWindowTest {
 protected:
  StripDrawerTest() = default;
  ~StripDrawerTest() override;

  // The render window (64 x 48) on the recording backend, else the OpenGL one; false when the
  // device could not be made.
  bool Open(bool recording);
  // Installs what the writer holds as the renderer module's primitive buffer.
  void Install(PrimBufferWriter& writer) { writer.Install(&renderer, writer.Size() + 4096); }
  // The handler of the primitive and the drawer of its one instance.
  ZStripDrawerD3D* MakeDrawer(u32 primitive);
  // The strip vertex buffer's memory at a vertex (the buffer is locked while drawers fill it).
  const ZStripVertex* StripVertexAt(u32 vertex);
  // The count indices of an index buffer from start, read back; empty when it cannot be locked.
  static std::vector<u16> IndicesAt(d3d8::IndexBuffer* buffer, u32 start, u32 count);
  // The triangles of the draws the log holds, as triangle strips of the buffer's indices; a draw of
  // another kind, or one whose indices cannot be read, is a failure of the test.
  std::vector<Triangle> DrawnStripTriangles(d3d8::IndexBuffer* buffer);
  // The recording backend's log.
  d3d8::CallLog& Log();
  d3d8::Device* Device() const { return d3d->GetDevice(); }
  // Draws the instance with identity world, view and projection into a cleared black frame and
  // answers the frame's pixels (A8R8G8B8, row after row).
  std::vector<u32> DrawFrame();

  std::unique_ptr<ZRenderD3D> d3d;
  ZDrawD3D* drawBase = nullptr;
  ZPrimEntry prim;
  ZGeomEntry geom;
  ZPrimInstEntry instance;
  std::unique_ptr<ZPrimDeviceX86> handler;
  std::unique_ptr<ZStripDrawerD3D> drawer;
  d3d8::Matrix world = {}, view = {}, projection = {};
  ZViewD3DPrimInst record;

 private:
  d3d8::ObjectFactory m_previousFactory = nullptr;
  bool m_recording = false;
};

// The triangles a strip draws, each turned so that its smallest index comes first (its winding kept);
// those with two equal corners draw nothing and are left out.
void AddStripTriangles(const u16* indices, u32 length, std::vector<Triangle>* out);

// Strips to draw, and the draws they should take.
struct StripSet {
  const char* name;
  std::vector<std::vector<u16>> strips;
  size_t draws;
};
void PrintTo(const StripSet& set, std::ostream* out);

// A 36-byte vertex of a test mesh.
ZStripVertex StripVertex(const ZVec3& position, u32 colour, float u = 0.0f, float v = 0.0f);
// A mesh record of the frames (each the same number of vertices) and strips; answers its offset.
u32 WriteMesh(PrimBufferWriter& writer, const std::vector<std::vector<ZStripVertex>>& frames,
              const std::vector<std::vector<u16>>& strips);
