// The scene the toolkit benchmarks run in: the bench system with a database and a node store
// installed, the sprite holder, a window system and a camera that draws and picks it over a
// 640 x 480 screen. Every node left is deleted when the scene goes.
#pragma once

#include <memory>

#include "bench/benchsystem.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zwindows/zwindows.h"

class BenchWindowScene {
 public:
  static constexpr float ScreenWidth = 640.0f, ScreenHeight = 480.0f;

  // Room for `nodes` objects besides the scene's own, `bytesPerNode` of object memory each; the
  // renderer (may be null) is installed before anything is made and taken out after the scene.
  BenchWindowScene(u32 nodes, u32 bytesPerNode, ZDllBase* renderer = nullptr)
      : m_nodes(nodes + 8), m_renderer(renderer) {
    m_system = std::make_unique<BenchSystem>();
    if (m_renderer) m_system->InstallRenderer(m_renderer);
    m_database = new ZEngineDataBase("bench");
    m_store = new GeomBuffer(m_nodes * GeomBuffer::NodeStride, m_nodes * bytesPerNode,
                             GeomBuffer::MemberListBytes, 8192);
    m_database->SetGeomStore(m_store);
    m_system->SetEngine(m_database);
    m_store->CreateGeomByClassName("Holder", "ZWINOBJSPRITEHOLDER", nullptr, nullptr);
    windows = static_cast<ZWINDOWS*>(Make("Windows", "ZWINDOWS", nullptr));
    camera = static_cast<ZCAMERA*>(Make("Camera", "ZCAMERA", nullptr));
    camera->SetDrawRoomRef(ZGEOM::RefOf(windows));
    camera->SetupProjection(camera->GetFov(), 1.0f, 20000.0f, ScreenWidth, ScreenHeight, 1.0f);
  }
  ~BenchWindowScene() {
    for (u32 i = 1; i <= m_nodes; ++i) {
      ZBaseGeom* node = m_store->NodeFromIndex(i);
      if (!node->Has(ZBaseGeom::Free) && node->GetOwner()) node->Delete();
    }
    m_system->SetEngine(nullptr);
    if (m_renderer) m_system->InstallRenderer(nullptr);
  }
  BenchWindowScene(const BenchWindowScene&) = delete;
  BenchWindowScene& operator=(const BenchWindowScene&) = delete;

  // Makes an object of the class, a child of the group `parent` when one is given.
  ZGEOM* Make(const char* name, const char* className, ZGEOM* parent) {
    ZBaseGeom* node = m_store->CreateGeomByClassName(name, className, nullptr, nullptr);
    if (parent) static_cast<ZGROUP*>(parent)->AddChild(node);
    return node->GetOwner();
  }

  ZWINDOWS* windows;
  ZCAMERA* camera;

 private:
  u32 m_nodes;
  ZDllBase* m_renderer;
  std::unique_ptr<BenchSystem> m_system;
  ZEngineDataBase* m_database;
  GeomBuffer* m_store;
};
