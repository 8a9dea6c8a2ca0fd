#include "tools/samplescene/depot/sampledepotcivilians.h"

#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "tools/samplescene/common/samplescriptbuilder.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

constexpr u16 GetSceneRefMethod = 18;          // Geom_If
constexpr u16 SendMessageToObjectMethod = 37;  // Scene_If
// The name under which the civilian's script block gives the path list's group.
constexpr const char* PathsName = "Paths";
constexpr const char* RouteEvent = "Msg_CivilianPath";
// The actor's own report that it has walked its path to the end.
constexpr const char* WalkedEvent = "PATHFINISHED";

class CivilianScript : public SampleScriptBuilder {
 public:
  CivilianScript() : SampleScriptBuilder("SampleDepotCivilian") {
    m_geom = OwnInterface("Geom_If");
    m_paths = Imported(PathsName);
    m_self = m_s.DataWord();
    m_s.DeclareEvent(RouteEvent, {"Int", "Int", "Int"});
    m_s.DeclareEvent(WalkedEvent, {});
    Label main = m_s.NewLabel(), route = m_s.NewLabel(), walked = m_s.NewLabel();
    EnterMain(main, {{RouteEvent, route}, {WalkedEvent, walked}});
    m_s.Bind(main);
    CallOn(m_geom, "GetSceneRef", GetSceneRefMethod, CallWord(1, 0));
    Store(m_self);
    AskForRoute();
    Idle();

    m_s.Bind(route);
    Print(SampleDepotCivilians::SetsOffText);
    m_s.Op(YIELD);

    m_s.Bind(walked);
    AskForRoute();
    m_s.Op(YIELD);
  }

 private:
  // "Msg_RequestNewPath" to the path list's group, carrying the civilian's own reference.
  void AskForRoute() {
    Load(m_paths);
    m_s.Op(PUSHS).U16(m_s.String("Msg_RequestNewPath"));
    Load(m_self);
    CallShared("Scene_If", "SendMessageToObject", SendMessageToObjectMethod, CallWord(0, 3, true));
  }

  u32 m_geom = 0;
  u32 m_paths = 0;
  u32 m_self = 0;
};

}  // namespace

SampleDepotCivilians::SampleDepotCivilians(SceneWriter& scene, ActorWriter::Kit& kit, int parent) {
  m_paths = scene.Add(PathListName, GEOMTYPE_ZGROUP);
  scene[m_paths].routines = {{"ZGROUP_CivilianPathList", 0.0f}};
  m_route = scene.Add(RouteName, ZLIST::TypeId, parent);
  scene[m_route].routines = {{"ZLIST_CivilianPath", 0.0f}};
  int n = 0;
  for (const ZVec3& corner : Corners) {
    const int index = scene.Add("CivilianCorner" + std::to_string(++n), GEOMTYPE_ZGROUP, parent);
    scene[index].position = corner;
    scene[index].opensLevel = false;
    m_corners.push_back(index);
  }
  for (int c = 0; c < 2; ++c)
    m_civilians.push_back(ActorWriter::Civilian(scene, kit, parent, Names[c], CiviliansAt[c]));
}

void SampleDepotCivilians::Finish(SceneWriter& scene) const {
  const u32 paths = scene.GeomRef(m_paths);
  std::vector<u32> corners;
  for (int corner : m_corners) corners.push_back(scene.GeomRef(corner));
  // The list's members, then the route's section: the list's group, how many walk it at once, the
  // seconds between two setting off, the two flags handed to the walkers (none), and that it closes.
  scene[m_route].properties = SceneWriter::Block([&](DBLKWriter& w) {
    WeaponWriter::WriteRefTab(w, corners);
    w.WriteGroup();
    w.WriteGeomRef(paths);
    w.WriteLong(RouteUsers);
    w.WriteFloat(SpawnInterval);
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteLong(1);
    w.WriteGroup();
  });
  for (int civilian : m_civilians) scene[civilian].script = SampleScriptBlock(FileName, {{PathsName, paths}});
}

std::string SampleDepotCivilians::File() { return CivilianScript().File(); }

bool SampleDepotCivilians::WriteScripts(const std::string& projectFolder) {
  return WriteSampleScript(projectFolder, FileName, File());
}
