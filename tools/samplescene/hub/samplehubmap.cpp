#include "tools/samplescene/hub/samplehubmap.h"

#include <string>
#include <vector>

#include "LWGui/cbasewindow.h"
#include "LWGui/zmaphelper.h"
#include "LWGui/zsubzonemap.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/sampleareanames.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/fontwriter.h"
#include "tools/scenewriter/localewriter.h"

namespace {

constexpr u32 CameraType = 0x400003;

// The text of a sub-zone's spoken briefing key: what its wave's name ends in.
std::string BriefingLine(const SampleHubNames::SubZone& zone) {
  return std::string(zone.code) + "_MapBriefing";
}

// A reference among the defines is turned into the live object only when marked as one.
constexpr u32 DefineRefMark = 0x80000000;
constexpr u32 Untextured = 0;
constexpr int ObjectiveLines = 8;

constexpr u32 PaperColour = 0xFF3A3226;
constexpr u32 GridColour = 0xFF7A6A48;
constexpr u32 GrassColour = 0xFF4A6E38;
constexpr u32 FieldColour = 0xFF6E7A3A;
constexpr u32 RoadColour = 0xFF8A8478;
// A deep blue: the chosen sub-zone's name lies on it in the focus colour (a strong yellow).
constexpr u32 HighlightColour = 0xFF283C8C;
constexpr u32 RoofColour = 0xFF9A4A38;

// The area's model: a slab of land, its two halves the sub-zones (the store west, the depot east).
constexpr float AreaHalfX = 1000, AreaHalfZ = 600, Ground = 20;
// A sub-zone's model: its land, seen closer. The models lie apart, each outside the others' views:
// a map shows the model its camera is fitted to.
constexpr float SubZoneHalfX = 500, SubZoneHalfZ = 400;
// A sub-zone's marker and its name on the zone map stand above its button, up its half.
constexpr float DoneMarkerZ = 300;
// How far the sheet lies below its anchors.
constexpr float SheetDepth = -150;
constexpr float ModelSpacing = 6000;

// Where a sub-zone lies on the area's model and what its own model holds: the places of its mission
// markers and of its sewer entrance (by their icon names), and its buildings. A sub-zone's model shows
// what its level holds: a mission whose marker it lacks gets neither icon nor label on its map.
struct SubZoneLayout {
  float centreX;
  u32 colour;
  std::vector<std::pair<const char*, ZVec3>> markers;
  std::vector<std::pair<ZVec3, ZVec3>> buildings;  // centre on the ground, half size
};

// The store: its hall, its walled yard and the store room behind it in a row up the map, the marker
// of its flag objective in the store room and that of the fuel depot at the room's back wall, left
// of its middle; it has no sewer.
const SubZoneLayout Layouts[] = {
    {-500,
     FieldColour,
     {{"IconPrimaryTarget", {0, Ground, 160}}, {"IconBlowup", {-65, Ground, 212}}},
     {{{0, Ground, -160}, {110, 40, 65}}, {{0, Ground, 0}, {110, 8, 65}}, {{0, Ground, 160}, {110, 40, 65}}}},
    {500,
     GrassColour,
     {{"IconPrimaryTarget", {0, Ground, 250}}, {"IconSewer", {350, Ground, -300}}},
     {{{-300, Ground, 200}, {80, 30, 60}}, {{300, Ground, 200}, {80, 30, 60}}}},
};

// An object showing the mesh (0: nothing drawn, a place the windows read).
int MeshObject(SampleWindowScene& s, const char* name, int parent, u32 mesh, ZVec3 at = {},
               bool hidden = false) {
  SceneWriter& scene = s.scene();
  const int object = scene.Add(name, GEOMTYPE_ZSTDOBJ, parent);
  scene[object].primitive = mesh;
  scene[object].position = at;
  if (hidden) scene[object].nodeFlags |= ZBaseGeom::Hidden;
  return object;
}

int Group(SampleWindowScene& s, const char* name, int parent, ZVec3 at = {}) {
  const int group = s.scene().Add(name, GEOMTYPE_ZGROUP, parent);
  s.scene()[group].position = at;
  return group;
}

u32 BoxMesh(SampleWindowScene& s, ZVec3 half, u32 colour) {
  SampleMesh mesh;
  mesh.Box({0, 0, 0}, half, colour);
  return mesh.Write(s.prims(), Untextured);
}

// A flat quad facing up, centred on the origin.
u32 SheetMesh(SampleWindowScene& s, float halfX, float halfZ, u32 colour) {
  SampleMesh mesh;
  mesh.Quad({-halfX, 0, -halfZ}, {2 * halfX, 0, 0}, {0, 0, 2 * halfZ}, colour);
  return mesh.Write(s.prims(), Untextured);
}

// The advance of the text in the small font, as the windows measure it to lay a row out.
float TextAdvance(const char* text) {
  float advance = 0;
  for (const char* c = text; *c; ++c)
    advance += *c == ' ' ? SmallBitmapFont::SpaceAdvance : SmallBitmapFont::Advance;
  return advance;
}

int Camera(SampleWindowScene& s, const char* name, int group, s32 priority) {
  const int camera = s.scene().Add(name, CameraType, group);
  s.scene()[camera].properties = SampleWindowScene::CameraProperties(priority);
  return camera;
}

void MapHelper(SampleWindowScene& s, int group) { s.scene().Add("MapHelper", ZMapHelper::TypeId, group); }

}  // namespace

SampleHubMap::SampleHubMap(SampleWindowScene& s, int system) {
  AddBackground(s);
  AddZoneModels(s);
  AddOverlay(s);
  AddTexts(s);
  AddWindows(s, system);
}

// The sheet, a little wider than the paper's grid; the anchors of the title (top) and of the
// objectives page's text (below it), and the wide sheet the wide-screen option uses.
void SampleHubMap::AddBackground(SampleWindowScene& s) {
  const int group = s.scene().Add("BackgroundGroup", GEOMTYPE_ZGROUP);
  m_cameras[3] = Camera(s, "BackgroundCam", group, BackgroundPriority);
  m_background = s.scene().Add("Background", GEOMTYPE_ZGROUP, group);
  // Each map camera draws over the picture before it without clearing its depth: the sheet lies
  // below the camera's fitted distance, deeper than the models the zone camera draws on it.
  MeshObject(s, "Sheet", m_background, SheetMesh(s, 700, 515, PaperColour), {0, SheetDepth, 0});
  MeshObject(s, "header", m_background, 0, {0, 0, 400});
  MeshObject(s, "text", m_background, 0, {0, 0, 300});
  MeshObject(s, "BackgroundWide", group, SheetMesh(s, 900, 515, PaperColour), {0, SheetDepth, 0}, true);
}

void SampleHubMap::AddZoneModels(SampleWindowScene& s) {
  const int group = s.scene().Add("ZoneGroup", GEOMTYPE_ZGROUP);
  m_cameras[1] = Camera(s, "ZoneCam", group, ZonePriority);
  MapHelper(s, group);
  // The area: each sub-zone's half in its colour; the highlight over a sub-zone is named as its
  // button, the place of its done marker "IconCompleted_" and the code.
  const int area = Group(s, SampleHubNames::Area, group);
  for (size_t i = 0; i < std::size(Layouts); ++i) {
    const SubZoneLayout& layout = Layouts[i];
    const char* code = SampleHubNames::SubZones[i].code;
    MeshObject(s, "Land", area, BoxMesh(s, {AreaHalfX / 2, Ground / 2, AreaHalfZ}, layout.colour),
               {layout.centreX, 0, 0});
    MeshObject(s, code, area, BoxMesh(s, {AreaHalfX / 2 - 40, 4, AreaHalfZ - 40}, HighlightColour),
               {layout.centreX, Ground, 0});
    MeshObject(s, ("IconCompleted_" + std::string(code)).c_str(), area, 0,
               {layout.centreX, Ground, DoneMarkerZ});
  }
  MeshObject(s, "Road", area, BoxMesh(s, {AreaHalfX, 2, 30}, RoadColour), {0, Ground, -200});
  // Each sub-zone closer: its land, buildings, the places of its markers and the hero's arrow.
  for (size_t i = 0; i < std::size(Layouts); ++i) {
    const SubZoneLayout& layout = Layouts[i];
    const int model = Group(s, SampleHubNames::SubZones[i].code, group);
    const ZVec3 place = {0, 0, ModelSpacing * float(i + 1)};
    MeshObject(s, "Land", model, BoxMesh(s, {SubZoneHalfX, Ground / 2, SubZoneHalfZ}, layout.colour), place);
    for (const auto& [at, half] : layout.buildings)
      MeshObject(s, "Building", model, BoxMesh(s, half, RoofColour), place + at);
    for (const auto& [name, at] : layout.markers) MeshObject(s, name, model, 0, place + at);
    MeshObject(s, "Hero", model, WritePyramid(s.prims(), 20, 40), place);
  }
}

// The paper's grid: lines every 100 units over the map, with the bars and the numbers' places.
void SampleHubMap::AddOverlay(SampleWindowScene& s) {
  const int group = s.scene().Add("OverlayGroup", GEOMTYPE_ZGROUP);
  m_cameras[2] = Camera(s, "OverlayCam", group, OverlayPriority);
  m_paper = s.scene().Add("Paper", GEOMTYPE_ZGROUP, group);
  MeshObject(s, "Bars", m_paper, 0);
  constexpr float HalfX = 600, HalfZ = 450, Line = 2, Step = 100;
  SampleMesh grid;
  for (float x = -HalfX; x <= HalfX; x += Step)
    grid.Quad({x - Line, 0, -HalfZ}, {2 * Line, 0, 0}, {0, 0, 2 * HalfZ}, GridColour);
  for (float z = -HalfZ; z <= HalfZ; z += Step)
    grid.Quad({-HalfX, 0, z - Line}, {2 * HalfX, 0, 0}, {0, 0, 2 * Line}, GridColour);
  MeshObject(s, "Grid_Mesh", m_paper, grid.Write(s.prims(), Untextured));
  MeshObject(s, "Tal", m_paper, 0);
  m_paperWide = Group(s, "PaperWide", group);
  MeshObject(s, "Bars", m_paperWide, SheetMesh(s, 800, 450, PaperColour), {}, true);
}

// The texts, in pixels of the screen: the title column (placed by the windows beside the sheet's
// header), the page indicator, the objectives page's summary and the objective lines, which stand in
// a column at the right while no display places them by their markers.
void SampleHubMap::AddTexts(SampleWindowScene& s) {
  const int group = s.scene().Add("TextGroup", GEOMTYPE_ZGROUP);
  m_cameras[0] = Camera(s, "TextCam", group, TextPriority);
  MapHelper(s, group);
  const int column = s.Group("TitleColumn", group, {80, 40, 0});
  m_title = s.Text("Title", column, "% ");
  m_subTitle = s.Text("SubTitle", column, "% ", {0, 16, 0});
  m_infoText = s.Text("InfoText", group, "% ", {520, 20, 0});
  m_objective = s.WrappedText("Objective", group, "% ", {80, 100, 0}, 480);
  m_noMap = s.Text("NoMap", group, "Menu/Sample/NoMap", {280, 230, 0});
  const int lines = s.scene().Add("Objectives", GEOMTYPE_ZGROUP, group);
  for (int i = 0; i < ObjectiveLines; ++i)
    s.WrappedText(("Line" + std::to_string(i)).c_str(), lines, "% ", {440, 100 + 18 * float(i), 0}, 0);
}

int SampleHubMap::Row(SampleWindowScene& s, int window, const char* name,
                      const std::vector<RowButton>& buttons) {
  const int row = s.Group(name, window);
  // The windows lay a row out by placing each button after the text of the one before it; the
  // buttons stand at those places already, so their texts (which stay where they are) go with them.
  // A group's children come in the reverse of the order they were added: the last button first.
  std::vector<RowButton> all = buttons;
  all.push_back({"Back", CBaseWindow::CommandBack, "Menu/Sample/Back", "Back"});
  std::vector<float> places;
  float x = 0;
  for (const RowButton& button : all) {
    places.push_back(x);
    x += TextAdvance(button.text) + CBaseWindow::AlignGap;
  }
  std::vector<int> controls(all.size());
  for (size_t i = all.size(); i-- > 0;)
    controls[i] = s.Button(all[i].name, row, s32(all[i].command), all[i].key, {places[i], 0, 0});
  if (controls.size() > 1) s.Row(controls);
  return row;
}

void SampleHubMap::AddWindows(SampleWindowScene& s, int system) {
  // The zone map: a button over each sub-zone (its place in fractions of the screen) and Back.
  m_zoneMap = s.Window("ZoneMap", system, "ZWINDOW_ZoneMap",
                       [this, &s](DBLKWriter& w) { w.WriteGeomRef(s.Ref(m_rows[0])); });
  const int area = s.Group(SampleHubNames::Area, m_zoneMap);
  // The zone map takes the buttons in the group's order, the reverse of the order they are added
  // in: the first sub-zone is added last. Left and Right lead from one to the other.
  constexpr size_t Count = std::size(SampleHubNames::SubZones);
  std::vector<int> buttons(Count);
  for (size_t i = Count; i-- > 0;) {
    const SampleHubNames::SubZone& zone = SampleHubNames::SubZones[i];
    const float x = 0.5f + Layouts[i].centreX / AreaHalfX * 0.3f - 0.06f;
    buttons[i] = s.Button(zone.code, area, 0, zone.titleKey, {x, 0.5f, 0});
  }
  s.Row(buttons);
  m_rows[0] = Row(s, m_zoneMap, "Buttons", {});
  s.SetFocus("ZoneMap", buttons.front());

  // The sub-zone map: Start and Objectives while the sub-zone can be started, Objectives alone when
  // it cannot, Back alone when it has no map.
  const int subZoneMap = s.Window("SubZoneMap", system, "ZWINDOW_SubZoneMap", [this, &s](DBLKWriter& w) {
    for (int i = 1; i <= 3; ++i) w.WriteGeomRef(s.Ref(m_rows[i]));
  });
  m_rows[1] = Row(s, subZoneMap, "StartButtons",
                  {{"Start", ZSubZoneMap::CommandStart, "Menu/Sample/Start", "Start"},
                   {"Objectives", ZSubZoneMap::CommandObjectives, "Menu/Sample/Objectives", "Objectives"}});
  m_rows[2] = Row(s, subZoneMap, "ViewButtons",
                  {{"Objectives", ZSubZoneMap::CommandObjectives, "Menu/Sample/Objectives", "Objectives"}});
  m_rows[3] = Row(s, subZoneMap, "NoMapButtons", {});

  // The objectives page: the sub-zone's briefing and its missions; Back returns to the sub-zone map.
  const int objectives = s.Window("ObjectivesPage", system, "ZWINDOW_Objectives",
                                  [this, &s](DBLKWriter& w) { w.WriteGeomRef(s.Ref(m_rows[4])); });
  m_rows[4] = Row(s, objectives, "Buttons", {});
}

void SampleHubMap::SetDefines(SampleWindowScene& s) const {
  const std::pair<const char*, int> values[] = {{"Title", m_title},
                                                {"SubTitle", m_subTitle},
                                                {"InfoText", m_infoText},
                                                {"Objective", m_objective},
                                                {"PaperOverlayGroup", m_paper},
                                                {"PaperOverlayGroupWide", m_paperWide},
                                                {"TextCam", m_cameras[0]},
                                                {"ZoneCam", m_cameras[1]},
                                                {"OverlayCam", m_cameras[2]},
                                                {"BackgroundCam", m_cameras[3]},
                                                {"NoMapAvailible", m_noMap}};
  std::string names;
  for (const auto& [name, index] : values) names += (names.empty() ? "" : ",") + std::string(name);
  s.scene().SetDefines(names, SceneWriter::Block([&s, &values](DBLKWriter& w) {
                         for (const auto& [name, index] : values)
                           w.WriteGeomRef(s.Ref(index) | DefineRefMark);
                       }));
}

std::vector<std::string> SampleHubMap::BriefingWaves() {
  std::vector<std::string> waves;
  for (const SampleHubNames::SubZone& zone : SampleHubNames::SubZones)
    waves.push_back("Speech_" + BriefingLine(zone));
  return waves;
}

void SampleHubMap::AddLocale(LocaleNode& root) {
  LocaleNode& menu = root.Node("Menu");
  SampleAreaNames::Add(menu);
  LocaleNode& zones = menu.Node("GoToAnotherZone");
  zones.Node("ZoneSubTitle").Leaf(SampleHubNames::Area, "The store and the depot");
  LocaleNode& titles = zones.Node("SubZoneTitle");
  for (const SampleHubNames::SubZone& zone : SampleHubNames::SubZones) titles.Leaf(zone.code, zone.title);
  menu.Node("HelpText")
      .Leaf("Page", "Page")
      .Leaf("Hero", "You")
      .Leaf("LarkspurWardenPos", "Your squad")
      .Leaf("WoundedLarkspurWardenPos", "Wounded squad member");
  menu.Node("Sample")
      .Leaf("Start", "Start")  // the rows' texts, as Row places the buttons by them
      .Leaf("Objectives", "Objectives")
      .Leaf("Back", "Back")
      .Leaf("NoMap", "No map");
  LocaleNode& briefings = root.Node("C02RB");
  LocaleNode& briefing = briefings.Node("Briefing");
  for (const SampleHubNames::SubZone& zone : SampleHubNames::SubZones)
    briefing.Leaf(std::string(zone.code) + "_Summary", zone.summary);
  briefings.Node("Targets")
      .Leaf("C02A_Flag", "Beat the store's guards and enter its store room")
      .Leaf("C02A_FuelDepot", "Blow up the fuel depot at the store room's back wall")
      .Leaf("C02B_Flag", "Take the depot: leave through its sewer");
  // The sub-zone map speaks the wave whose name ends in the text of its sub-zone's key.
  LocaleNode& spoken = briefings.Node("MapBriefing");
  for (const SampleHubNames::SubZone& zone : SampleHubNames::SubZones)
    spoken.Leaf(std::string(zone.code) + "_MapBriefing_01", BriefingLine(zone));
  briefings.Node("MapLabels")
      .Leaf("C02A_Flag", "Store room")
      .Leaf("C02A_FuelDepot", "Fuel depot")
      .Leaf("C02B_Flag", "Flag");
}
