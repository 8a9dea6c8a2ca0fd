// The script interface "Item_If": items (ZItem) as scripts handle them. Scripts create an item from
// a named template, delete items, hand them to characters and take them back, put them into a
// character's right or left hand, place them at positions or in placement objects, move them
// between characters, look up a character's inventory and hands and switch an item's pickup action.
//
// One global instance is shared by every script and keeps no state of its own: ownership, hands and
// inventories live in the items and characters. Every method names its objects by scene reference,
// resolved anew on each call. Methods with an integer result answer 0 on every failure (IsItemAttached
// leaves its result unwritten); each failure is a warning in the log and none stops the script.
//
// Item templates live in the scene's item groups, whose references are the scene values
// "ItemsGroup" and "WeaponsGroup"; characters that hold items are ZLNKWHANDS.
//
// Items and owners: zscriptiteminterface.cpp. Hands, transfers and placement:
// zscriptiteminterfacehands.cpp.
#pragma once

#include "engine/ScriptInterfaces/scriptinterface.h"

class ZGROUP;
class ZItem;
class ZLNKWHANDS;

class ZScriptItemInterface_t : public ZScriptGlobalInterface<ZScriptItemInterface_t> {
 public:
  static constexpr u32 MethodCapacity = 50;

  // The class's method array is filled on first use.
  ZScriptItemInterface_t();
  // Load constructor: the saved reference count.
  ZScriptItemInterface_t(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  // Indices past the 20 methods are "NO SUCH METHOD": the class has no base interface.
  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "Item_If"; }

  // The item of the reference; a reference that names nothing or no item is reported and null.
  virtual ZItem* GetValidItem(u32 ref);
  // The character (ZLNKWHANDS) of the reference; anything else is reported and null.
  virtual ZLNKWHANDS* GetActor(u32 ref);

  static ScriptInterfaceMethods& Methods();

 private:
  static const ScriptMethodDef s_methodDefs[];

  // Items and owners (zscriptiteminterface.cpp).
  void CreateItem(ScriptCall& c);
  void DeleteItem(ScriptCall& c);
  void GetRef(ScriptCall& c);
  void GetName(ScriptCall& c);
  void CheckSetOwner(ScriptCall& c);
  void SetOwner(ScriptCall& c);
  void GetOwner(ScriptCall& c);
  void DisablePickup(ScriptCall& c);
  void AddToTrackLinks(ScriptCall& c);
  void AddTrackLinkObject(ScriptCall& c);
  // Hands, transfers and placement (zscriptiteminterfacehands.cpp).
  void SetPosRel(ScriptCall& c);
  void AttachRHand(ScriptCall& c);
  void DetachRHand(ScriptCall& c);
  void AttachLHand(ScriptCall& c);
  void AttachItem(ScriptCall& c);
  void IsItemAttached(ScriptCall& c);
  void TransferItem(ScriptCall& c);
  void PickUpItem(ScriptCall& c);
  void GetLeftHandItem(ScriptCall& c);
  void GetRightHandItem(ScriptCall& c);

  // The item of argument i's reference; a reference that names nothing logs the given warning, any
  // other object "WARNING: Object %s is not an item".
  static ZItem* ItemArgument(ScriptCall& c, u32 i, const char* missing);
  // The item of the reference when it names one, without a report.
  static ZItem* ItemOf(u32 ref);
  // The template name of an item for reports and comparisons; null when it has no template.
  static const char* TemplateName(ZItem* item);
  // The scene group whose reference the scene value holds; null when it names no group.
  static ZGROUP* SceneGroup(const char* valueName);
  // The parent group of a character, where its items are placed; null for none.
  static ZGROUP* PlacementGroup(ZGEOM* actor);
  // Whether the item belongs to the character: its owner is the character or the character's parent.
  static bool IsOwnedBy(ZItem* item, ZGEOM* actor);
  // The ownership test of a hand method; a failure logs "<method>: %s is not the owner of %s".
  static bool CheckHandOwner(ZItem* item, ZGEOM* actor, const char* method);
  // Puts argument 1's item into argument 0's character's right or left hand.
  void AttachHand(ScriptCall& c, bool right, const char* method);
  // The reference of argument 0's character's right or left hand item.
  void HandItem(ScriptCall& c, bool right);
};
