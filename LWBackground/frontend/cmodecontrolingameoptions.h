// The mode control of the in-game options: a small per-player object that the default input action
// map makes for its hero and polls every frame while it is in in-game-options mode. When the menu
// action fired this frame it asks the level's window coordinator to open or close the in-game menu
// for the hero's player.
//
// The coordinator is reached at each request: the object named "LevelController" is asked by the
// owner with "Msg_GetPtrToWindowCoordinator"; a missing controller or a null answer makes the request
// do nothing, and so does an owner that is no hero of players 1-4. The owner is kept as a GeomRef.
// The input actions are those given at construction, which outlive the control (the action map that
// owns both deletes the control first); the actions themselves are found by name at each use, in the
// player's own action map, itself found by its name ("P2Control"): every split-screen player's map
// has actions of the same names, and an action map released meanwhile is never reached.
#pragma once

#include <string>

#include "engine/zstdlib/ztypes.h"

class CWindowCoordinator;
class ZEventBase;
class ZGEOM;
class ZInputActions;

class CModeControlIngameOptions {
 public:
  static constexpr const char* ActivateMenuAction = "TapActivateMenu";

  explicit CModeControlIngameOptions(ZInputActions* actions);
  virtual ~CModeControlIngameOptions() = default;
  CModeControlIngameOptions(const CModeControlIngameOptions&) = delete;
  CModeControlIngameOptions& operator=(const CModeControlIngameOptions&) = delete;

  // The player object whose player number the requests carry, the action map routine that owns the
  // control and the name of the player's input action map, whose actions the control watches.
  void Init(ZGEOM* owner, ZEventBase* actionMap, const char* mapName);
  // Once a frame: the menu action fired, the menu is opened or closed.
  virtual void Update();
  // The in-game menu for the owner's player; answers whether a window is up afterwards (false
  // without a coordinator, or when the level has no such window).
  virtual bool OpenMenu();

  const char* GetActivateMenuAction() const { return ActivateMenuAction; }
  ZGEOM* GetOwner() const;
  ZEventBase* GetActionMap() const { return m_actionMap; }
  const std::string& GetMapName() const { return m_mapName; }

  // The owner's player number (1-4); 0 when the owner is no hero.
  static s32 PlayerOf(ZGEOM* owner);
  // The level's coordinator as the owner gets it by message; null when there is none.
  static CWindowCoordinator* FindCoordinator(ZGEOM* owner);

 protected:
  // Whether the named action of the player's map fired this frame; false while that map is not there.
  bool Fired(const char* action) const;

  ZInputActions* m_actions;
  u32 m_ownerRef = 0;
  ZEventBase* m_actionMap = nullptr;
  std::string m_mapName;
};
