// The weapon test: a developer routine on a group that lists the weapon templates of a weapons group
// (its children, in order, while they are groups; at most MaxTemplates), holds a weapon of the
// selected one in front of the group and lets the tester switch weapons and fire, reload and chamber
// with debug keys (Home and End, 1, 3 and 4) or the pad buttons of its action map
// "FireShot2Control". Each control acts on its press and on its release: the weapon enters its state
// (IS_ACTIVATE, IS_EXTRA1, IS_EXTRA2) while the control is held and IS_NORMAL after; a released
// reload fills the magazine first.
//
// Templates and the weapon are named by GeomRef; a template that went is passed over, a weapon that
// went is made again.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/system/zinputactionbase.h"

class ZItemTemplate;
class ZItemWeapon;

class ZGROUP_WeaponTest : public ZRoutineBase {
 public:
  static constexpr int MaxTemplates = 100;
  static constexpr const char* ActionMapName = "FireShot2Control";
  // Windows virtual-key codes of the debug keys.
  static constexpr int KeyHome = 0x24, KeyEnd = 0x23, KeyFire = 0x31, KeyReload = 0x33, KeyChamber = 0x34;

  ZGROUP_WeaponTest();
  ~ZGROUP_WeaponTest() override;

  // The action map, the weapons group and its templates; the first is selected.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnFrameUpdate() override;
  // Gives the action map back.
  void OnDeinit() override;

  int GetTemplateCount() const { return m_count; }
  int GetSelection() const { return m_selection; }
  ZItemWeapon* GetWeapon() const;

 private:
  class Actions : public ZActionMapReceiver {
   public:
    const ZInputActionDesc* GetActionTable() override;
    bool StartsEnabled() override { return true; }
  };
  // A control of the weapon: its debug key, its action, the state it holds while down.
  struct Control {
    int key;
    const char* action;
    s32 state;
    bool down;
  };

  // Deletes the current weapon and makes one of the selected template in front of the group.
  void SelectWeapon();
  ZItemTemplate* Selected() const;
  void StepSelection();
  void ShowTemplates();
  void RunControl(Control* control);
  static bool Held(int key, const char* action);
  static bool Pressed(int key, const char* action);

  Actions m_actions;
  bool m_holdsMap = false;
  u32 m_weaponsGroup = 0;
  u32 m_templates[MaxTemplates] = {};
  int m_count = 0;
  u32 m_weapon = 0;
  int m_selection = 0;
  Control m_controls[3];
};
