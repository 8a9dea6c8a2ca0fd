// A surface material description: the effects and sounds of one surface type. It registers itself
// when its properties are read: with the material group it lies in, or with the scene.
#pragma once

#include "engine/geomsbase/zstdobj.h"

// Solid types of a surface.
enum : u32 { SOLID_IMPENETRATABLE = 0, SOLID_NOT = 1, SOLID_SOFT = 2, SOLID_MEDIUM = 3, SOLID_HARD = 4 };

class ZMaterialDesc : public ZSTDOBJ {
 public:
  // The editor's property declaration of the class.
  static const char PropertyTemplate[];

  ZMaterialDesc(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  // Leaves the table it was registered in.
  ~ZMaterialDesc() override;

  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // The properties, then the node leaves every node query, then the description registers.
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;

  // With the material group it lies in; otherwise with the scene, unless it lies under a group
  // named "Dummies*".
  virtual void RegisterMaterial();

  u32 DebrisEnter = 0;
  u32 DebrisExit = 0;
  u32 BulletHole = 0;
  u32 FootPrint = 0;
  u32 SoundMaterial = 0;
  u32 SolidType = SOLID_IMPENETRATABLE;
  float HoleSize = 0.0f;
  u32 Type = 0;
  // Set by the material group after loading.
  u32 markTextureIndex = 0;
  u32 FootDust = 0;
  u32 FootDebris = 0;
  u32 TireDust = 0;
  u32 TireDebris = 0;
};
