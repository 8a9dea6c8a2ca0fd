// The container template: an item template whose items hold other items (a rack, a table). Its list
// of valid items names the templates of the items its containers accept; an empty list accepts
// every item. The list comes from the properties and is not saved.
#pragma once

#include "engine/geomsextend/zitemtemplate.h"
#include "engine/zstdlib/reftab.h"

class ZItemTemplateContainer : public ZItemTemplate {
 public:
  static constexpr u32 TypeId = 0x1007D9;

  ZItemTemplateContainer(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : ZItemTemplate(info, name, node) {}

  // After the template's section: one section with the valid items.
  void ReadProperties(DBLK* block) override;
  // The template's fields, then the valid items of a container template.
  void CopyFrom(ZGEOM* other) override;
  const char* GetItemClassName() override { return "ZItemContainer"; }

  // Whether the list is empty or names the item's template.
  virtual bool IsValidItem(ZItem* item);

  REFTAB* GetValidItems() { return &m_validItems; }

 private:
  REFTAB m_validItems{8, 0};
};
