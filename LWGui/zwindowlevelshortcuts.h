// Four small front-end windows that jump straight to a level, and the build watermark.
//
// Each window's buttons carry numeric command ids that map to a zone or a scene; the "StartZone"
// option locks the levels before that zone, both on the buttons (disabled at init) and on the
// commands themselves (refused when sent directly). Zone numbers are the area digit times ten plus
// the sub-zone letter's index (21 is "C02A").
#pragma once

#include "LWGui/cbasewindow.h"

// The start-zone chooser of a new game: commands 2-8 tell the target window the chosen area.
class ZWINDOW_SetStartZone : public CBaseWindow {
 public:
  static constexpr u32 FirstArea = 2;
  static constexpr u32 LastArea = 8;

  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;
  // Always false.
  bool OnCommand(u32 id) override;

 private:
  u32 m_targetRef = 0;
};

// The cut-sequence chooser: each command id names the scene of one cut sequence.
class ZWINDOW_CutSequenceMenu : public CBaseWindow {
 public:
  // The scene of the id; null for an id outside the table.
  static const char* SceneOfCommand(u32 id);

  void OnInit() override;
  // True only when the base handled it.
  bool OnCommand(u32 id) override;
};

// The single-player level menu: a command is a zone number; 1 is the test playground and 2222 the
// first demo level.
class ZWINDOW_LevelMenuSinglePlayer : public CBaseWindow {
 public:
  static constexpr u32 CommandPlayground = 1;
  static constexpr u32 CommandFirstDemo = 2222;
  static constexpr s32 FirstDemoZone = 21;
  static constexpr u32 LastAreaZone = 91;
  static constexpr const char* PlaygroundScene = "_Test\\HeroPlayground";

  // One reference, read and not used.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;
  // True only when the base handled it.
  bool OnCommand(u32 id) override;

 private:
  void RequestPlayground();

  u32 m_unusedRef = 0;
};

// The demo menu: commands 21, 71 and 91 start a demo level, 97 quits. It cannot be left with back.
class ZWINDOW_LWDemoMenu : public CBaseWindow {
 public:
  static constexpr u32 CommandQuit = 97;
  // The demo mode without the second demo level.
  static constexpr s32 FixedDemo = 3;

  void OnInit() override;
  // In the fixed demo the second demo's button is taken out.
  void OnStart() override;
  bool OnCommand(u32 id) override;
};

// The build watermark: fills its three texts with the build's version, number and date (from the
// options, with defaults) and hides them.
class ZGEOM_WaterMark : public ZRoutineBase {
 public:
  static constexpr int TextSize = 128;

  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;

 private:
  u32 m_versionRef = 0;
  u32 m_numberRef = 0;
  u32 m_dateRef = 0;
};
