// The objectives page, the second page of the sub-zone map: under the sub-zone's title its summary
// text and one line per mission, each line led by its map icon (done or not), and in the early areas
// a legend of the hero and squad icons. The sub-zone map sends it "Msg_SetMap" with the sub-zone's
// code and opens it on top; left, right and back return there. Every Open builds the lines anew from
// the player profile; missions and legend entries beyond the objective lines are not listed.
#pragma once

#include "LWGui/cbasemap.h"

class ZObjectives : public CBaseMap {
 public:
  static constexpr int ZoneCodeSize = 5;
  static constexpr int MissionSpacing = 33;
  static constexpr int LegendSpacing = 20;

  // The base window's set-up; publishes the window as "Objectives".
  void OnInit() override;
  void OnStart() override;
  void Activate() override;
  // "Msg_SetMap" with a zone code of four characters (a text record) shows that sub-zone; the message
  // with any other data changes nothing. Other messages go to the base map.
  int OnMessage(u16 message, uword data) override;
  bool OnKey(u32 key) override;
  bool Open(u32 id, bool show) override;
  bool Close(u32 id, bool hide) override;
  // While open: the base map's title column, at the normal margin when the wide paper is used.
  void OnMapViewDraw(ZViewDrawContext* view, s32 mapType) override;

  void SetMap(const char* code);
  // An icon at the cursor and the text on the next objective line, right of it; the cursor moves
  // down by the line spacing. Nothing once every line is in use.
  void AddLine(s32 iconType, bool done, const char* text);

  const char* GetZone() const { return m_zone; }
  const ZVec3& GetCursor() const { return m_cursor; }
  bool WasOpenedWithShow() const { return m_openedWithShow; }

 private:
  void FindPageElements();
  // Steps of Open.
  void ShowPageTexts();
  float UseWidePaper();
  void PlaceSummary(float margin);
  void AddMissionLines();
  void AddLegend();

  char m_zone[ZoneCodeSize] = {};
  u32 m_textAnchorRef = 0;
  u32 m_backRef = 0;
  ZVec3 m_cursor = {0.0f, 0.0f, 0.0f};
  float m_wrapWidth = 0.0f;
  int m_lineSpacing = MissionSpacing;
  bool m_openedWithShow = false;
};
