// A group that collects the material descriptions placed in it and finds them by surface type.
#pragma once

#include "engine/geomsbase/zgroup.h"

class ZMaterialDesc;

class ZMaterialDescGroup : public ZGROUP {
 public:
  static constexpr int DescRecords = 32;

  ZMaterialDescGroup(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZMaterialDescGroup() override;

  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // Fills the mark texture index of every description whose bullet hole names a marks geom; it
  // starts no script.
  void PostInit() override;
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;

  // Appends the description (no check for duplicates).
  virtual void AddMaterial(ZMaterialDesc* desc);
  // The first description of the type; null when none.
  virtual ZMaterialDesc* FindByType(u32 type);

  void RemoveMaterial(ZMaterialDesc* desc);
  REFTAB* GetTable() const { return m_descs; }

 private:
  REFTAB* m_descs;
};
