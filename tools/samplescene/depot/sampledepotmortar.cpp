#include "tools/samplescene/depot/sampledepotmortar.h"

#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/sampleblast.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescriptbuilder.h"
#include "tools/samplescene/depot/sampledepotnames.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;
using Mortar = SampleDepotMortar;

// The crew stand about the mortar (in its frame), facing the road like it.
constexpr ZVec3 CrewAt[Mortar::Crew] = {
    {-120, 0, -60}, {90, 0, 0}, {-90, 0, 40}, {-40, 0, 110}, {40, 0, 110}};
constexpr const char* CrewNames[Mortar::Crew] = {"MortarLeader", "MortarTurner", "MortarCarrier1",
                                                 "MortarCarrier2", "MortarLoader"};
// The message that tells the point where a round lands that it has landed.
constexpr const char* LandsMessage = "MortarShellLands";

constexpr u16 SendMessageToObjectMethod = 37;  // Scene_If

u32 WriteMortar(PrimBufferWriter& prims) {
  constexpr u32 Steel = 0xFF3A4036;
  SampleMesh mortar;
  mortar.Box({0, 4, 0}, {45, 4, 45}, 0xFF2A2A2A);  // the base plate
  mortar.Box({0, 60, -10}, {9, 55, 9}, Steel);     // the tube
  mortar.Box({0, 30, 25}, {25, 3, 3}, Steel);      // the bipod's cross bar
  return mortar.Write(prims, 0);
}

u32 WriteShell(PrimBufferWriter& prims) {
  SampleMesh shell;
  shell.Box({0, 0, 0}, {5, 14, 5}, 0xFF707848);
  return shell.Write(prims, 0);
}

// The crew's script: every look, while the hero lives in the zone, the crew report ready (each
// member with his reference); once he has left it, or died, the first reports not ready.
class MortarCode : public SampleScriptBuilder {
 public:
  MortarCode() : SampleScriptBuilder("SampleDepotMortar") {
    m_geom = OwnInterface("Geom_If");
    m_zone = Imported("Zone");
    for (int i = 0; i < Mortar::Crew; ++i) m_crew[i] = Imported(CrewNames[i]);
    m_self = m_s.DataWord();
    m_hero = m_s.DataWord();
    m_firing = m_s.DataWord();
    Label main = m_s.NewLabel(), look = m_s.NewLabel(), away = m_s.NewLabel();
    EnterMain(main);
    m_s.Bind(main);
    StoreSelf(m_geom, m_self);
    m_s.Bind(look);
    Sleep(Mortar::LookInterval);
    JumpUnlessHeroAliveInside(m_geom, m_zone, m_hero, away);
    Load(m_firing);
    JumpIfTrue(look);
    for (u32 member : m_crew) Report("READY", member);
    Firing(true);
    Jump(look);
    m_s.Bind(away);
    Load(m_firing);
    JumpIfFalse(look);
    Report("NOTREADY", m_crew[0]);
    Firing(false);
    Jump(look);
  }

 private:
  // The member of the slot reports to the mortar.
  void Report(const char* message, u32 member) {
    Load(m_self);
    m_s.Op(PUSHS).U16(m_s.String(message));
    Load(member);
    CallShared("Scene_If", "SendMessageToObject", SendMessageToObjectMethod, CallWord(0, 3, true));
  }
  void Firing(bool on) {
    PushInt(on ? 1 : 0);
    Store(m_firing);
    Print(on ? Mortar::FireText : Mortar::HoldText);
  }

  u32 m_geom = 0, m_zone = 0, m_crew[Mortar::Crew] = {}, m_self = 0, m_hero = 0, m_firing = 0;
};

}  // namespace

SampleDepotMortar::SampleDepotMortar(SceneWriter& scene, PrimBufferWriter& prims, int parent,
                                     ActorWriter::Kit& kit, int hero)
    : m_hero(hero) {
  m_mortar = scene.Add(MortarName, GEOMTYPE_ZGROUP, parent);
  scene[m_mortar].position = MortarAt;
  scene[m_mortar].routines = {{"ZGROUP_ZLWMortar", 0.0f}, {"RelayMessageList", 0.0f}};
  scene[scene.Add("MortarTube", GEOMTYPE_ZSTDOBJ, m_mortar)].primitive = WriteMortar(prims);
  // The round in the loader's hands, shown while the crew fire.
  m_shell = scene.Add("MortarShell", GEOMTYPE_ZSTDOBJ, m_mortar);
  scene[m_shell].primitive = WriteShell(prims);
  scene[m_shell].position = {0, 130, -10};
  scene[m_shell].nodeFlags = ZBaseGeom::Hidden;
  for (int i = 0; i < Crew; ++i)
    m_crew[i] = ActorWriter::Enemy(scene, kit, parent, CrewNames[i], MortarAt + CrewAt[i]);

  const float east = SampleDepotNames::HalfYard;
  m_zone = scene.Add("MortarZone", ZBoxPrimitive::TypeId, parent);
  scene[m_zone].position = {(ZoneWest + east) / 2, SampleDepotNames::Wall / 2, (ZoneSouth + ZoneNorth) / 2};
  scene[m_zone].nodeFlags = ZBaseGeom::Hidden;
  scene[m_zone].properties = SceneWriter::Block([=](DBLKWriter& w) {
    for (float half : {(east - ZoneWest) / 2, SampleDepotNames::Wall / 2, (ZoneNorth - ZoneSouth) / 2})
      w.WriteFloat(half);
    w.WriteGroup();
  });

  // The point the rounds land at keeps beside the hero (its place is its offset from his middle),
  // explodes when a round lands and shakes the view.
  m_impact = scene.Add("MortarImpact", GEOMTYPE_ZGROUP, parent);
  scene[m_impact].position = ImpactAside * -1.0f;
  scene[m_impact].routines = {{"FollowGeom", 0.0f}, {"Explode", 0.0f}, {"ShakeCamera", 0.0f}};
}

void SampleDepotMortar::Finish(SceneWriter& scene) const {
  const u32 lands = scene.AddMessage(LandsMessage);
  const u32 impact = scene.GeomRef(m_impact), shell = scene.GeomRef(m_shell);
  u32 crew[Crew];
  for (int i = 0; i < Crew; ++i) crew[i] = scene.GeomRef(m_crew[i]);
  // The group's section, the crew's (the five members and the round), then the relay's: each
  // firing sends the round on to where it lands, FlightSeconds later.
  const u32 activate = scene.AddMessage("Activate");
  scene[m_mortar].properties = SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteGroup();
    for (u32 member : crew) w.WriteGeomRef(member);
    w.WriteGeomRef(shell);
    w.WriteGroup();
    w.WriteMsg(activate);
    w.WriteMsg(lands);
    WeaponWriter::WriteRefTab(w, {impact});
    w.WriteFloat(FlightSeconds);
    w.WriteGroup();
  });
  // The landing point's sections: the group's, the hero it keeps by, the blast on landing and the
  // shake of the view.
  const u32 hero = scene.GeomRef(m_hero);
  scene[m_impact].properties = SceneWriter::Block([=](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGeomRef(hero);
    w.WriteGroup();
    SampleBlast{Radius, InnerRadius, MaxDamage, ShakeAmplitude}.WriteSections(w, lands);
  });
  std::vector<std::pair<const char*, u32>> refs = {{"Zone", scene.GeomRef(m_zone)}};
  for (int i = 0; i < Crew; ++i) refs.emplace_back(CrewNames[i], crew[i]);
  scene[m_mortar].script = SampleScriptBlock(MortarScript, refs);
}

bool SampleDepotMortar::WriteScripts(const std::string& projectFolder) {
  return WriteSampleScript(projectFolder, MortarScript, MortarCode().File());
}
