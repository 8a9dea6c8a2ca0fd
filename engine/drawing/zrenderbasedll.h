// The renderer module base, kept to what the scene loading and saved games ask of it until the
// drawing core is built: the scene's collision object, the primitive and packed data buffers of the
// running scene (kept per pushed scene), the render window for the main window, and the module's
// part of a saved game.
#pragma once

#include <vector>

#include "engine/zstdlib/zdllbase.h"
#include "engine/zstdlib/ztypes.h"

class ZCollisionBase;
class ZLoadGame;
class ZRenderDraw;
class ZSaveGame;

class ZRenderBaseDll : public ZDllBase {
 public:
  ZRenderBaseDll() = default;
  // Frees the buffers of the running scene and of every pushed one, and the collision object.
  ~ZRenderBaseDll() override;

  // The scene's collision object, made once and kept until the module goes.
  virtual void CreateCollisionObject();
  ZCollisionBase* GetCollisionObject() { return m_collision; }
  void SetCollisionObject(ZCollisionBase* collision);
  // The module takes the blocks (engine memory): the scene's texture block with its size, and its
  // primitive buffer with the capacity allocated for it.
  virtual void SetPackBuffer(u8* block, u32 size);
  virtual void SetPrimBuffer(u8* block, u32 capacity);
  // A pushed scene keeps its buffers until it is popped; the popped scene's buffers go.
  void PushScene(const char* sceneName) override;
  void PopScene() override;
  // The module's part of a saved game (buffer RENDER): the byte count of the primitives made while
  // the scene ran, then the first render window's root geoms. This renderer's primitive control
  // keeps run-time primitives outside the buffer, so the count is 0; a save that holds some is
  // refused. PostLoad runs once the scene's objects are back.
  virtual bool Save(ZSaveGame* writer);
  virtual bool Load(ZLoadGame* reader);
  virtual void PostLoad(ZLoadGame* reader) { (void)reader; }
  // The render window of the main window; the module makes none in the base.
  virtual ZRenderDraw* CreateRenderWindow(void* window) {
    (void)window;
    return nullptr;
  }

  u8* GetPrimBuffer() const { return m_prim; }
  u32 GetPrimCapacity() const { return m_primCapacity; }
  u8* GetPackBuffer() const { return m_pack; }
  u32 GetPackSize() const { return m_packSize; }
  int GetSceneLevel() const { return int(m_saved.size()); }

 private:
  struct SceneBuffers {
    u8* prim;
    u32 primCapacity;
    u8* pack;
    u32 packSize;
  };
  void FreeBuffers();
  // Installs the primitive buffer of the running scene; saved games name pointers into it.
  void InstallPrimBuffer(u8* block, u32 capacity);

  ZCollisionBase* m_collision = nullptr;
  u8* m_prim = nullptr;
  u32 m_primCapacity = 0;
  u8* m_pack = nullptr;
  u32 m_packSize = 0;
  std::vector<SceneBuffers> m_saved;
};

// The renderer module of the system interface; null without one.
ZRenderBaseDll* GetRenderModule();
