// The item-state routines: the routine of a state geom, a child of an item template kept in the
// inactive clip area. At its initialisation it registers its geom with the template for every state
// of its set. When an item enters one of those states the template asks it for its animation name
// ("MSG_ITEMGETANIMNAME"), and it schedules its own activation on the item after its delay; when the
// activation comes ("MSG_ITEMSETSTATE") it makes the copy: a duplicate of its geom (or of its use
// geom) under the item, the item's parent, the item's enclosing group or the scene's root group, or
// a new item when the source is an item template. The copy belongs to the item (state copies,
// reusable copies, removal schedule) or to its destination group.
//
// ZGEOM_ItemStateProjectile and ZGEOM_ItemStateCartridge copy the projectile or the cartridge of the
// weapon's active ammunition instead; without one they copy their own geom.
//
// Every geom is named by GeomRef and resolved at each use; a copy's initialisation may delete the
// item, so the item is looked up again after it.
#pragma once

#include "engine/geomsextend/zitemstateroutine.h"
#include "engine/zstdlib/zstring.h"

class CCom;
class ZGROUP;
class ZItem;
class ZItemTemplate;
class ZItemTemplateAmmo;

class ZGEOM_ItemState : public ZItemStateRoutine {
 public:
  enum Destination : s32 { DEST_ITEM = 0, DEST_PARENT = 1, DEST_OWNER = 2, DEST_ROOT = 3 };
  // Camera classes carry this type bit; groups this one.
  static constexpr u32 CameraTypeBit = 0x400000;
  static constexpr u32 GroupTypeBit = 0x100000;
  // The sort value an "*Overlay" camera copy joins the render window with.
  static constexpr float OverlayDistance = 100000.0f;

  ZGEOM_ItemState();

  // State, main, destination, activate delay, deactivate time, reuse, auto remove, animation name,
  // use geom, only visible.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Registers the geom with its template; a geom outside the clip area or not below a template
  // warns and the routine goes after the call.
  void OnInit() override;
  // The properties, then the registration again (silently: a copy outside a template just goes).
  void CopyFrom(ZEventBase* other) override;
  // Saves nothing of its own.
  bool SaveState(ZSaveGame* writer) override;
  // Reads its properties again from the kept section, when it has one.
  bool LoadState(ZLoadGame* reader) override;
  int OnMessage(u16 message, uword data) override;
  bool IsMainStateGeom() override { return IsMain(); }

  // State-routine operations --------------------------------------------------------------------------
  // Makes the copy for the item (see the .cpp).
  virtual void CreateStateGeom(ZItemTemplate* itemTemplate, ZItem* item);
  // Stores the animation name (when there is one) as "strAnimName".
  virtual void GetAnimName(CCom* values);
  // The geom to copy for the item; null for the routine's own geom.
  virtual ZGEOM* GetUseGeom(ZItem* item);
  virtual bool IsMain() { return m_isMain; }
  // An "*Overlay" camera copy joins the active camera list, else the first render window.
  virtual void OnCameraCopy(ZGEOM* camera);

  u32 GetStates() const { return m_states; }
  s32 GetDestination() const { return m_destination; }
  float GetActivateDelay() const { return m_activateDelay; }
  const char* GetAnimNameText() const { return m_animName.c_str(); }

 private:
  void ReadFields(DBREAD* reader);
  void RegisterMessages();
  // Adds the geom to its template's state table; false when its parent is no template.
  bool RegisterWithTemplate();
  // The copy of the source at the destination; null when none was made.
  ZGEOM* MakeCopy(ZGEOM* source, ZItem* item);
  ZGEOM* CopyIntoItem(ZGEOM* source, ZItem* item);
  ZGROUP* DestinationGroup(ZItem* item);
  void PlaceCopy(ZGEOM* copy, ZGEOM* source, ZItem* item);
  void KeepCopy(ZGEOM* copy, ZItem* item);
  // Initialises the nodes the copy brought and tells each of them it was made for the item.
  void InitialiseCopy(ZGEOM* copy, u32 itemRef, bool initialise);

  u16 m_msgCreate = 0;
  u16 m_msgSetState = 0;
  u16 m_msgAnimName = 0;
  u32 m_states = 0;
  bool m_isMain = false;
  s32 m_destination = DEST_ITEM;
  float m_activateDelay = 0.0f;
  float m_deactivateTime = 0.0f;
  bool m_reuse = false;
  bool m_autoRemove = false;
  zstring m_animName;
  u32 m_useGeom = 0;
  bool m_onlyVisible = false;
};

// The weapon's active ammunition template of a weapon item; null (with the warnings of the state
// routines) when the item is no weapon or has none.
ZItemTemplateAmmo* ActiveAmmoOf(ZItem* item);

class ZGEOM_ItemStateProjectile : public ZGEOM_ItemState {
 public:
  ZGEOM* GetUseGeom(ZItem* item) override;
};

class ZGEOM_ItemStateCartridge : public ZGEOM_ItemState {
 public:
  ZGEOM* GetUseGeom(ZItem* item) override;
};
