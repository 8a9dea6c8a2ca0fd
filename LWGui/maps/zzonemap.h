// The zone map: the in-game map of the area the player is in, used to go to another zone. The
// area's terrain model is seen from above with one button and one icon per sub-zone; the focus
// moves over the sub-zones by keys or by the pointer (whose hover is tested against each icon's
// screen rectangle, the nearer button winning where rectangles overlap); the focused sub-zone's
// icon is shown, completed sub-zones carry a done marker and a label, and choosing a sub-zone hands
// it to the sub-zone map ("Msg_SetMap", "Msg_Brief") and opens that window on top.
//
// The area is the first three characters of the level's zone code ("C02" of "C02A"); the window
// holds a group named like the area with the sub-zone buttons (each named like its sub-zone), and
// the zone camera's group a model named like the area whose children carry the sub-zone icons (the
// sub-zone's name) and done markers ("IconCompleted_" and the name). Every geom is kept as a GeomRef.
#pragma once

#include "LWGui/cbasemap.h"

class ZCONTROL;

class ZZoneMap : public CBaseMap {
 public:
  static constexpr int MaxSubZones = 5;
  // The zone camera's field of view while the map is open, degrees.
  static constexpr float ZoneCameraFov = 1.7f;
  static constexpr float ListenerPriority = 10.0f;

  struct Entry {
    u32 button = 0;
    ZVec3 rectMin = {0.0f, 0.0f, 0.0f};  // z: the button's depth
    ZVec3 rectMax = {0.0f, 0.0f, 0.0f};
    u32 icon = 0;
    u32 doneIcon = 0;
  };

  // The base window's set-up; the window is published as "ZoneMap" except in the hubs where the
  // sub-zone map takes that name.
  void OnInit() override;
  void OnStart() override;
  void Activate() override;
  void OnFrameUpdate() override;
  bool OnCommand(u32 id) override;
  // Select on a sub-zone button chooses it.
  bool OnKey(u32 key) override;
  bool Open(u32 id, bool show) override;
  bool Close(u32 id, bool hide) override;
  // Type 2 after an Open: the icons' screen rectangles through the zone camera.
  void OnMapViewDraw(ZViewDrawContext* view, s32 mapType) override;

  // Sends the focused sub-zone to the sub-zone map and opens it; false when the focus is on no
  // sub-zone button.
  bool GoToSubZone();
  // The entries with a button ("" for none): the names in child order.
  int GetEntryCount() const;
  const Entry& GetEntry(int index) const { return m_entries[index]; }
  bool AreRectsPending() const { return m_rectsPending; }
  bool IsFocusOnSubZone() const { return m_focusOnSubZone; }
  ZGEOM* GetRememberedFocus() const { return ZGEOM::GeomOf(m_rememberedFocusRef); }

 private:
  // The area's buttons, model, icons and links (shared by the second init and Activate).
  void LoadZone();
  void HideLooseChildren();
  // Steps of LoadZone.
  void TakeButtons(ZGEOM* area);
  void FindIcons(const char* area);
  void PlaceButtons(ZGEOM* area);
  void LinkBackToFirstButton();
  // Steps of Open.
  void AddSubZoneMarkers();
  void FocusOnOpen(bool show);
  // Steps of the frame update.
  void HoverWithPointer();
  void FollowFocus();
  void ShowFocusedIcon();
  // The entry whose button is the geom; -1 for none.
  int EntryOf(ZGEOM* button) const;
  void ComputeRects();

  u32 m_rememberedFocusRef = 0;
  u32 m_hoverSubZoneRef = 0;
  bool m_focusOnSubZone = false;
  u32 m_areaButtonsRef = 0;
  u32 m_subZoneMapRef = 0;
  bool m_rectsPending = true;
  float m_lastMouse[2] = {0.0f, 0.0f};
  Entry m_entries[MaxSubZones];
};
