// The root group's debug commands for level building: display switches (textures, gates, lights,
// cameras, sound objects, the grid), killing the character at the screen centre or those near the
// point there, a projectile hit sent to every object, and the name (and light list) of the object
// under the screen centre while the console variable DisplayName is set. The commands are the
// actions of the input map "RootControl", found by name once (their places in the map's list of
// actions) and again only when the map or its list changed: the root group asks for every one of
// them every frame.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/geomsbase/zroutinebase.h"

class CConsoleCommandFloat;
class ZActionMap;
class ZInputActionBase;
class ZRenderDraw;
struct ZCameraPick;

class ZGROUP_RootGroup : public ZRoutineBase {
 public:
  static constexpr const char* ActionMapName = "RootControl";
  static constexpr u32 GatesFlag = 0x20000;  // of the root group's flags
  static constexpr u32 SoundObjectType = 0x200012;
  // Explode: characters this near the point (lowered by ExplodeDrop) die.
  static constexpr float ExplodeRange = 400.0f;
  static constexpr float ExplodeDrop = 50.0f;
  static constexpr int LightListLines = 16;
  // The commands: the rows of the action table.
  static constexpr int CommandCount = 11;

  // Registers the console variable DisplayName.
  ZGROUP_RootGroup();
  // Unregisters it.
  ~ZGROUP_RootGroup() override;

  // Clears the switches and the name display and activates "RootControl".
  void OnInit() override;
  // Removes "RootControl".
  void OnDeinit() override;
  void OnFrameUpdate() override;
  bool LoadState(ZLoadGame* reader) override;

  // What lies under the centre of the first render window: the camera it shows picks along its
  // view. False with the far point when nothing is hit or there is no camera.
  virtual bool PickCentre(ZCameraPick* out);

  float GetDisplayLevel() const { return m_displayLevel; }
  bool GatesShown() const { return m_gates != 0; }
  bool LightsShown() const { return m_lights != 0; }
  bool CamerasShown() const { return m_cameras != 0; }
  bool SoundsShown() const { return m_sounds != 0; }
  bool GridShown() const { return m_grid != 0; }

 private:
  // The actions' places in the map's list, found by name when the list is not the one they were
  // found in (another map, or the list made anew).
  void FindActions(const ZActionMap& map);
  // The command's action (its row of the action table) of the map, null when the map has none.
  ZInputActionBase* ActionOf(const ZActionMap& map, int command) const;
  void ToggleTextures();
  void ToggleGates();
  // Switches the debug display of every node below the root group whose type id matches.
  template <class Matches>
  void SwitchDebugDisplay(Matches matches, bool on);
  void ToggleLights();
  void ToggleCameras();
  void ToggleSounds();
  void ToggleGrid();
  void InstantKill();
  void Explode();
  void ShootAtEverything();
  void ShowName();
  void ShowLightList(ZGEOM* geom, ZRenderDraw* window, int* row);

  float m_displayLevel = 0.0f;
  std::unique_ptr<CConsoleCommandFloat> m_displayNameCommand;
  u8 m_gates = 0;
  u8 m_lights = 0;
  u8 m_cameras = 0;
  u8 m_sounds = 0;
  u8 m_grid = 0;
  bool m_holdsActionMap = false;
  // Where each command's action stands in the list of actions (-1: the map has none of that name),
  // and the list they were found in.
  int m_actionAt[CommandCount] = {};
  const ZActionMap* m_foundIn = nullptr;
  const void* m_foundInList = nullptr;
  size_t m_foundInCount = 0;
};
