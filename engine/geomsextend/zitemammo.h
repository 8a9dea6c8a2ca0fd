// An ammunition item: a number of projectiles of its template's kind, carried in an inventory
// (where ammunition of one template merges into one item) or lying in the world.
#pragma once

#include "engine/geomsextend/zitem.h"

class ZItemAmmo : public ZItem {
 public:
  static constexpr u32 TypeId = 0x1007D8;

  ZItemAmmo(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZItem(info, name, node) {}

  // The item's record, then the count.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // After the item's section, one section with the count.
  void ReadProperties(DBLK* block) override;
  // Template, owner and count.
  void CopyFrom(ZGEOM* other) override;

  virtual s32 GetCount() { return m_count; }
  virtual void SetCount(s32 count) { m_count = count; }
  // Add and take away; both answer n.
  virtual s32 AddCount(s32 n);
  virtual s32 SubCount(s32 n);

 protected:
  u32 TemplateTypeId() override;

 private:
  s32 m_count = 0;
};
