// The container: an item in the world that holds other items at its template's placing box
// ("PosBox_PlaceItem"), offers the action "PlaceItem" and accepts the items its template names (all
// when it names none). Its contents are the GeomRefs of the items it holds: placing adds one, and an
// item taken from it (the notice "MSG_REMOVEITEMFROMINVENTORY") leaves. Until its initialisation the
// contents are the objects the level data lists, items or item templates; each is placed then.
#pragma once

#include "engine/geomsextend/zitem.h"

class ZItemTemplateContainer;

class ZItemContainer : public ZItem {
 public:
  static constexpr u32 TypeId = 0x1007DA;
  // The "PlaceItem" action's id and priority.
  static constexpr s32 PlaceActionId = 7;
  static constexpr s32 PlaceActionPriority = 150;

  ZItemContainer(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZItemContainer() override;

  // The item's record, then the contents.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // After the item's section: one section with the initial contents.
  void ReadProperties(DBLK* block) override;
  // The item's initialisation, the "PlaceItem" action, then the initial contents placed.
  void PostInit() override;
  // A removal notice takes the item out of the contents; every message then goes to the item.
  void* OnMessage(u32 message, uword data) override;

  // Container operations ------------------------------------------------------------------------------
  // Takes the item in when the template accepts it ("ERROR: %s is not a valid item for container %s"
  // otherwise) and places it at the placing box.
  virtual void PlaceItem(u32 itemRef);
  // Takes the reference out of the contents ("WARNING: unable to remove REF %d" when absent).
  virtual void RemoveItem(u32 itemRef);
  virtual REFTAB* GetContents() { return m_contents; }

  // The "PlaceItem" action's handle (0 before the initialisation).
  REF GetPlaceAction() const { return m_placeAction; }

 protected:
  u32 TemplateTypeId() override;

 private:
  ZItemTemplateContainer* ContainerTemplate();
  void PlaceInitialContents(REFTAB* initial);
  // The placing box's transform in the world: the box's place in its template carried to the
  // container.
  void PlacingTransform(ZMat3* mat, ZVec3* pos);

  REF m_placeAction = 0;
  u16 m_msgRemove;
  REFTAB* m_contents;
};
