// A small camera class placed in the level next to the HUD objects. It publishes itself as the
// scene value "ObjectCameraClass" so the on-screen display can find it, and keeps a flag byte, an
// object reference and a transform that are saved with the scene.
#pragma once

#include "engine/camera/zcamera.h"
#include "engine/zstdlib/zmat3.h"

class ZLWCameraClass : public ZCAMERA {
 public:
  static constexpr u32 TypeId = 0x400480;
  // The scene value this camera publishes itself under.
  static constexpr const char* PublishedName = "ObjectCameraClass";

  ZLWCameraClass(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZLWCameraClass() override = default;

  // The camera's record, then the flag, the object's GeomRef, the matrix and the position.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // Publishing happens before the first init event.
  void PreInit() override { Publish(); }
  // Writes this camera's reference into the scene's named values.
  void Publish();

  u8 GetFlag() const { return m_flag; }
  // The on-screen display clears the flag in every play-view draw pass.
  void SetFlag(u8 flag) { m_flag = flag; }
  // The kept object; null when none is kept or it is gone.
  ZGEOM* GetObject() const { return GeomOf(m_objectRef); }
  void SetObject(ZGEOM* object) { m_objectRef = RefOf(object); }
  const ZMat3& GetTransformMat() const { return m_mat; }
  const ZVec3& GetTransformPos() const { return m_pos; }
  void SetTransform(const ZMat3& mat, const ZVec3& pos) { m_mat = mat, m_pos = pos; }

 private:
  u8 m_flag = 0;
  u32 m_objectRef = 0;
  ZMat3 m_mat;
  ZVec3 m_pos = {0.0f, 0.0f, 0.0f};
};
