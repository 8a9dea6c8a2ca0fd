/*
 * Draws strip meshes in a 64 x 48 window and gives the result back as pixels or as triangles
 * rebuilt from the recorded draw calls. Open comes first, then MakeDrawer, then DrawFrame, each
 * using what the one before has set up. Log and DrawnStripTriangles need Open(true), since only
 * the recording factory fills g_recording. WriteMesh lays out the mesh data, and AddStripTriangles
 * brings triangles into a form that can be compared.
 */
#include "tests/renderd3d/stripdrawertest.h"

#include <algorithm>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/recordingobject.h"

namespace {

d3d8::RecordingObject* g_recording = nullptr;

// Keeps only the newest object, with a reference of its own besides the one the caller receives.
d3d8::Object* MakeRecordingObject() {
  if (g_recording) g_recording->Release();
  g_recording = d3d8::RecordingObject::Create();
  g_recording->AddRef();
  return g_recording;
}

}  // namespace

StripDrawerTest::~StripDrawerTest() {
  // Taken down in the reverse of the order they were made: the drawer came from the handler, and
  // the handler from the window's draw base.
  drawer.reset();
  handler.reset();
  d3d.reset();
  if (m_recording) d3d8::SetObjectFactory(m_previousFactory);
  if (g_recording) g_recording->Release();
  g_recording = nullptr;
}

bool StripDrawerTest::Open(bool recording) {
  // Noted before anything can fail, so that the destructor puts the old factory back even when
  // Open returns false.
  m_recording = recording;
  if (recording) m_previousFactory = d3d8::SetObjectFactory(MakeRecordingObject);
  system->SetResolution(64, 48, false);
  renderer.Init();
  d3d.reset(static_cast<ZRenderD3D*>(renderer.CreateRenderWindow(MainWindow())));
  if (!d3d || !d3d->IsDeviceReady()) return false;
  drawBase = static_cast<ZDrawD3D*>(d3d->GetDrawBase());
  drawBase->SetMemorySize(1 << 20);
  drawBase->Init();
  // The record points at these members, so a matrix changed after Open is the one the next Draw is
  // handed.
  world = view = projection = D3DIdentityMatrix;
  record.world = &world;
  record.view = &view;
  record.projection = &projection;
  geom.mat.SetIdentity();
  instance.geom = &geom;
  instance.prim = &prim;
  return true;
}

ZStripDrawerD3D* StripDrawerTest::MakeDrawer(u32 primitive) {
  prim.primitive = primitive;
  handler.reset(drawBase->CreatePrimHandler(&prim));
  prim.device[0] = handler.get();
  ZPrimInstDrawEntryX86* entry = handler ? handler->CreateDrawEntry(&instance, drawBase) : nullptr;
  // An entry of another kind makes the cast null and has no owner, so it is deleted here and the
  // caller gets null.
  drawer.reset(dynamic_cast<ZStripDrawerD3D*>(entry));
  if (!drawer) delete entry;
  return drawer.get();
}

const ZStripVertex* StripDrawerTest::StripVertexAt(u32 vertex) {
  u8* memory = d3d->StripVertexBuffer().LockAll();
  return memory ? reinterpret_cast<const ZStripVertex*>(memory) + vertex : nullptr;
}

std::vector<u16> StripDrawerTest::IndicesAt(d3d8::IndexBuffer* buffer, u32 start, u32 count) {
  u8* data = nullptr;
  // Lock counts in bytes and an index takes two: 5 indices from index 10 are bytes 20 to 29.
  if (buffer->Lock(start * 2, count * 2, &data, d3d8::Lock::ReadOnly) != d3d8::Result::Ok) return {};
  std::vector<u16> indices(count);
  memcpy(indices.data(), data, size_t(count) * 2);
  buffer->Unlock();
  return indices;
}

std::vector<Triangle> StripDrawerTest::DrawnStripTriangles(d3d8::IndexBuffer* buffer) {
  std::vector<Triangle> drawn;
  for (const d3d8::RecordedCall& draw : Log().Of(d3d8::CallId::DrawIndexedPrimitive)) {
    // Argument 4 is the number of triangles, and a strip of n triangles has n + 2 indices, so 4
    // triangles read 6. Argument 3 is the first index.
    const u32 length = draw.Arg(4) + 2;
    const std::vector<u16> indices = IndicesAt(buffer, draw.Arg(3), length);
    EXPECT_EQ(draw.Arg(0), u32(d3d8::PrimitiveType::TriangleStrip));
    EXPECT_EQ(indices.size(), length);
    AddStripTriangles(indices.data(), u32(indices.size()), &drawn);
  }
  return drawn;
}

void PrintTo(const StripSet& set, std::ostream* out) { *out << set.name; }

d3d8::CallLog& StripDrawerTest::Log() { return g_recording->Log(); }

// Comes back empty when the frame cannot be begun or read, so a caller can tell failure from a
// black picture.
std::vector<u32> StripDrawerTest::DrawFrame() {
  std::vector<u32> pixels;
  if (!d3d->BeginFrame()) return pixels;
  d3d->ResetStateCache();
  d3d->Clear(3, 0xFF000000);
  d3d->SetTexture(0, 0, true);
  drawer->Draw(&record, d3d.get());
  d3d->EndFrame();
  // The front buffer holds what has been presented, so the read-back has to follow this call.
  d3d->Present();
  d3d8::Device* device = d3d->GetDevice();
  d3d8::Surface* image = nullptr;
  if (device->CreateImageSurface(64, 48, d3d8::Format::A8R8G8B8, &image) != d3d8::Result::Ok) return pixels;
  d3d8::LockedRect locked{};
  if (device->GetFrontBuffer(image) == d3d8::Result::Ok &&
      image->LockRect(&locked, nullptr, d3d8::Lock::ReadOnly) == d3d8::Result::Ok) {
    pixels.resize(64 * 48);
    for (int y = 0; y < 48; ++y)
      memcpy(&pixels[size_t(y) * 64], static_cast<u8*>(locked.bits) + y * locked.pitch, 64 * 4);
    image->UnlockRect();
  }
  image->Release();
  return pixels;
}

// Turns a strip into single triangles that keep their winding and start with their smallest index.
// The strip 5, 3, 4, 6 gives (3, 4, 5), then 3, 4, 6 turned round to (4, 3, 6) and rotated to (3,
// 6, 4).
void AddStripTriangles(const u16* indices, u32 length, std::vector<Triangle>* out) {
  // Written as k + 2 < length because length - 2 would wrap round for strips shorter than two
  // indices.
  for (u32 k = 0; k + 2 < length; ++k) {
    Triangle t = {indices[k], indices[k + 1], indices[k + 2]};
    if (k % 2) std::swap(t[0], t[1]);  // every other triangle of a strip is turned round
    // Triangles with a repeated index cover no area and are left out, but they still advance k, so
    // the winding of those after them stays right.
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
    // Rotating keeps the winding, which sorting would lose.
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    out->push_back(t);
  }
}

ZStripVertex StripVertex(const ZVec3& position, u32 colour, float u, float v) {
  return {position, {0.0f, 0.0f, -1.0f}, colour, u, v};
}

// Stores the frames' vertices one after another and the strips' indices behind them, then the
// record that refers to both. Every frame must have as many vertices as the first, whose size is
// the count written, and that count must fit 16 bits.
u32 WriteMesh(PrimBufferWriter& writer, const std::vector<std::vector<ZStripVertex>>& frames,
              const std::vector<std::vector<u16>>& strips) {
  std::vector<ZStripVertex> all;
  for (const auto& frame : frames) all.insert(all.end(), frame.begin(), frame.end());
  const u32 vertices = writer.Bytes(all.data(), u32(all.size() * sizeof(ZStripVertex)));
  u32 words = 0;
  // Also fills in words, which the record below needs.
  const u32 indices = writer.Indices(strips, &words);
  const u16 count = u16(frames.empty() ? 0 : frames[0].size());
  const u32 mesh = writer.Record(PRIMTYPE_MESH, ZPrimRecord::MeshBytes, vertices, count, indices, words);
  writer.Set<u32>(mesh, ZPrimRecord::VertexSetsAt, u32(frames.size()));
  writer.Set<float>(mesh, ZPrimRecord::RangeStartAt, 1.0f);  // no depth bias
  return mesh;
}
