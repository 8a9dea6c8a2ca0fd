// Shared set-up of the draw-base tests: a running scene, a renderer module with a primitive buffer, a
// render window whose draw base makes recording views, and writers of primitive records.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/listuser.h"
#include "engine/geomsbase/zroom.h"
#include "tests/geomsbase/geomtestsupport.h"

// What the views were asked, in order: "<view index>:<operation>".
extern std::vector<std::string> g_viewCalls;

// A record a view keeps in its own draw array (its pages carry the view's index + 1).
struct ViewRecord : ZDrawEntry {
  ViewRecord() : ZDrawEntry(DRAWKIND_LIGHT) {}
};

// A view that records the draw base's calls, keeps cameras and per-id records as it is told, and
// keeps records of its own in a draw array while it has begun.
class RecordingDrawView : public ZViewBase {
 public:
  using ZViewBase::ZViewBase;
  ~RecordingDrawView() override;

  void Begin() override;
  void End() override;
  void RenderCameras() override { Note("RenderCameras"); }
  void UpdateEntries() override { Note("UpdateEntries"); }
  void OnFrameUpdate() override { Note("OnFrameUpdate"); }
  void MarkSkinnedKeys() override { Note("MarkSkinnedKeys"); }
  bool RenderPass(int pass) override;
  void RestoreSkinnedKeys() override { Note("RestoreSkinnedKeys"); }
  void AddFrameStatistics() override { Note("AddFrameStatistics"); }
  void BeginScene() override { Note("BeginScene"); }
  void EndScene() override { Note("EndScene"); }
  void Flush() override;
  void BeginDrawList() override { Note("BeginDrawList"); }
  void AddCamera(ZGEOM* camera) override { cameras.push_back(camera); }
  void RemoveAllCameras() override { cameras.clear(); }
  int GetCameraCount() override { return int(cameras.size()); }
  ZGEOM* GetCameraGeom(int index) override { return cameras[size_t(index)]; }
  void* GetDrawEntry(u32 id) override;
  void ClearDrawEntry(u32 id) override { entries.erase(id & 0xFFF); }
  u8 GetEntryLevel(u32 id) override;
  void MarkGeomForRebuild(u32 id) override { Note("MarkGeomForRebuild " + std::to_string(id)); }
  void UnlinkSharedInstance(u32 id, ZPrimInstEntry*) override {
    Note("UnlinkSharedInstance " + std::to_string(id));
  }
  void ReleaseEntry(ZDrawEntry* entry) override;

  // A record of the view's own, retired into the draw base's ring.
  ViewRecord* RetireOwnRecord();
  void SetCameraPosition(const ZVec3& position) { m_camera.pos = position; }
  void Note(const std::string& call) { g_viewCalls.push_back(std::to_string(GetViewIndex()) + ":" + call); }

  std::vector<ZGEOM*> cameras;
  std::map<u32, u8> entries;  // per-id records: id -> level byte
  int passes = 1;             // RenderPass answers true before this pass
  int released = 0;           // own records the garbage pass handed back

 private:
  std::unique_ptr<ZDrawArray<ViewRecord>> m_records;
};

// A room lit by the light group a test names.
class LitRoom : public ZROOM {
 public:
  using ZROOM::ZROOM;
  ZBaseGeom* GetLightGroupNode() override { return lightGroup; }
  ZBaseGeom* lightGroup = nullptr;
};

// The light list every node gets.
class FixedLights : public ListUser {
 public:
  ZBaseGeom** GetList(int* count, u32) override {
    *count = int(nodes.size());
    return nodes.data();
  }
  std::vector<ZBaseGeom*> nodes;
};

// One shadow the draw base was asked to draw: light, caster and receivers.
struct DrawnShadow {
  ZBaseGeom* light;
  ZBaseGeom* caster;
  std::vector<ZBaseGeom*> receivers;
};

// A draw base that makes recording views and counts what it asks of the device.
class TestDrawBase : public ZDrawBase {
 public:
  void RenderShadowTexture(uword light, uword caster, const uword* receivers, int count) override {
    DrawnShadow shadow{reinterpret_cast<ZBaseGeom*>(light), reinterpret_cast<ZBaseGeom*>(caster), {}};
    for (int i = 0; i < count; ++i) shadow.receivers.push_back(reinterpret_cast<ZBaseGeom*>(receivers[i]));
    shadows.push_back(shadow);
  }
  ZViewBase* CreateViewObject(ZRenderDraw* window, int index, int key) override {
    if (realViews) return new ZViewBase(window, this, u32(index), u32(key));
    return new RecordingDrawView(window, this, u32(index), u32(key));
  }
  void PrepareItemMatrix(ZGeomEntry*) override { ++preparedMatrices; }
  bool UploadPrim(ZPrimEntry*) override { return uploads; }
  void UploadTexture(ZTextureDrawEntry*) override { ++uploadedTextures; }

  int preparedMatrices = 0;
  bool realViews = false;  // views are the drawing core's own instead of recording ones
  bool uploads = true;
  int uploadedTextures = 0;
  std::vector<DrawnShadow> shadows;
};

// One record of a primitive chain as the tests write it.
struct PrimSpec {
  u16 type = 0;
  u32 visible = 1;
  u32 flags = 0;
  u32 animated = 0;
};

class DrawBaseTest : public GeomTest {
 protected:
  static constexpr u32 PrimBufferBytes = 65536;
  static constexpr u32 PrimRecordBytes = 64;

  explicit DrawBaseTest(u32 nodes = NodeCount);
  ~DrawBaseTest() override;

  // The window's frame of the draw base: its views and passes, then its end of frame.
  void RunFrame() {
    drawBase->RenderViews(window.get());
    drawBase->PostRender(window.get());
  }
  // The next frame of the system's frame counter.
  void NextFrame() { system->CountRenderedFrame(); }
  u32 Frame() const { return system->GetFrameCounter(); }
  // A chain of primitive records; answers the first one's offset (0 for none).
  u32 AddPrimChain(const std::vector<PrimSpec>& records);
  // A light record in the primitive buffer; answers its offset.
  u32 AddLightRecord(const ZLightRecord& light);
  // A drawable geom below the parent (the root when none), with one mesh primitive.
  ZGEOM* AddDrawable(const char* name, ZGEOM* parent = nullptr);
  RecordingDrawView* View(int key) { return static_cast<RecordingDrawView*>(drawBase->GetView(key)); }
  // Discards every record in use, lets the frame's passes drop them from the frame lists and
  // collects them, so a flush finds nothing left.
  void DiscardAll();
  int Count(ZDrawBase::ArrayKind kind) { return int(drawBase->GetDrawArray(kind)->GetCount()); }

  ZRenderD3DDll renderer;
  std::unique_ptr<ZRenderDraw> window;
  TestDrawBase* drawBase;
  u8* primBuffer;
  u32 primEnd = 64;
};
