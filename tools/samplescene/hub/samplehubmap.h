// The hub's maps: the zone map of the area, the sub-zone map and the objectives page, and what
// their cameras show. Four camera groups each drawn by their own camera, below the windows:
//
//   BackgroundGroup  the sheet the maps lie on ("Background", with the anchors "header" and "text"
//                the windows place their titles and the objectives by).
//   ZoneGroup    the area's model "C02" (the terrain, a highlight over each sub-zone shown while its
//                button has the focus, and the places of the done markers) and the sub-zones' models
//                "C02A" and "C02B" (terrain, buildings, the places of their mission markers and
//                sewers), which lie apart, each outside the views the camera is fitted to the others.
//   OverlayGroup the paper overlay: the grid over the map, its bars and numbers.
//   TextGroup    the title, subtitle, page indicator, summary and the eight objective lines.
//
// The map windows find these by the scene's values ("ZoneCam", "Title", ...), which the scene's
// defines hold. Without a player's display the markers are not drawn; the objective lines stand in
// a column at the paper's right.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

class LocaleNode;
class SampleWindowScene;

class SampleHubMap {
 public:
  // The window system's camera draws after the maps' cameras, which draw after the camp's.
  static constexpr s32 BackgroundPriority = -4, ZonePriority = -3, OverlayPriority = -2, TextPriority = -1;

  // Adds the camera groups and the three map windows to the window system.
  SampleHubMap(SampleWindowScene& s, int system);
  int ZoneMap() const { return m_zoneMap; }
  // The scene's defines naming the elements: call once the scene holds every object.
  void SetDefines(SampleWindowScene& s) const;
  // The maps' texts: titles, summaries, mission names, buttons, and the names of the sub-zones'
  // spoken briefings.
  static void AddLocale(LocaleNode& root);
  // The waves of the sub-zones' spoken briefings, one a sub-zone, which the hub's sound bank holds.
  static std::vector<std::string> BriefingWaves();

 private:
  void AddBackground(SampleWindowScene& s);
  void AddZoneModels(SampleWindowScene& s);
  void AddOverlay(SampleWindowScene& s);
  void AddTexts(SampleWindowScene& s);
  void AddWindows(SampleWindowScene& s, int system);
  // A button row of the window with the buttons (name, command, text key and its text), "Back" last.
  struct RowButton {
    const char* name;
    u32 command;
    const char* key;
    const char* text;
  };
  int Row(SampleWindowScene& s, int window, const char* name, const std::vector<RowButton>& buttons);

  int m_zoneMap = -1;
  // The windows' button rows: the zone map's, the sub-zone map's three, the objectives page's.
  int m_rows[5] = {-1, -1, -1, -1, -1};
  int m_background = -1, m_paper = -1, m_paperWide = -1;
  int m_cameras[4] = {-1, -1, -1, -1};  // text, zone, overlay, background
  int m_title = -1, m_subTitle = -1, m_infoText = -1, m_objective = -1, m_noMap = -1;
};
