#include "tools/samplescene/level/sampletutorial.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplec4.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/samplescene/level/sampletutorialscript.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

// The acts the caretaker knows (its act groups, which the console's jump places the characters by);
// the tutorial teaches the first SampleTutorialScript::Acts of them.
constexpr int CareTakerActs = 11;

// A box of the half size standing on the floor at the place, seen by nothing but the routines.
int AddBox(SceneWriter& scene, const char* name, ZVec3 at, ZVec3 half) {
  const int box = scene.Add(name, ZBoxPrimitive::TypeId);
  scene[box].position = at + ZVec3{0, half.y, 0};
  scene[box].nodeFlags = ZBaseGeom::Hidden;
  return box;
}

}  // namespace

SampleTutorial::SampleTutorial(SceneWriter& scene, PrimBufferWriter& prims, u32 fontTexture, int windowSystem,
                               int bindings)
    : m_scene(scene), m_windows(std::make_unique<SampleWindowScene>(scene, prims, fontTexture)) {
  m_caretaker = scene.Add(CareTakerName, GEOMTYPE_ZGROUP);
  scene[m_caretaker].routines = {{"ZGROUP_ZLWCareTaker_C01A", 0.0f}};
  for (int i = 0; i < int(std::size(HintAreas)); ++i) {
    m_hintAreas[i] = AddBox(scene, HintAreas[i].key, HintAreas[i].at, HintAreas[i].half);
    scene[m_hintAreas[i]].routines = {{"ZLWHintBox", 0.0f}};
  }
  m_walkBox = AddBox(scene, "WalkBox", WalkBoxAt, WalkBoxHalf);
  m_storeBox = AddBox(scene, "StoreBox", StoreBoxAt, StoreBoxHalf);
  m_script = scene.Add(SampleTutorialScript::ObjectName, GEOMTYPE_ZSTDOBJ);
  m_bombBox = SampleC4::AddBombBox(scene, -1, BombBoxName, BombBoxAt, BombBoxHalf);
  m_damage = SampleC4::AddVolume(scene, -1, "BombDamageBox", DamageAt, DamageHalf);
  m_c4 = std::make_unique<SampleC4>(scene, prims, -1, bindings,
                                    SampleC4::Blast{BlastRadius, BlastInnerRadius, BlastDamage, BlastShake});
  // The tutorial's way out: its sewer menu (no buttons, no other window; the sewer's instance), which
  // never opens in this zone.
  SampleWindowScene& s = *m_windows;
  s.UseFontOf(windowSystem);
  m_sewerMenu = s.Window(SewerMenuName, windowSystem, "ZWINDOW_SewerMenu", [](DBLKWriter& w) {
    for (int i = 0; i < 5; ++i) w.WriteGeomRef(0);
    w.WriteLong(1);
  });
}

SampleTutorial::~SampleTutorial() = default;

std::vector<u32> SampleTutorial::Carried(const SceneWriter& scene) const { return {m_c4->Template(scene)}; }

void SampleTutorial::Finish(const Cast& cast) {
  SceneWriter& scene = m_scene;
  const u32 hero = scene.GeomRef(cast.hero), squaddie = scene.GeomRef(cast.squaddie);
  // Harlan, the teacher, is the squad member; the tutorial has no second teacher, no partner of his
  // idle play, no act groups and no stairs.
  scene[m_caretaker].properties = SceneWriter::Block([squaddie](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGeomRef(squaddie);
    for (int i = 0; i < 2 + CareTakerActs + 2; ++i) w.WriteGeomRef(0);
    w.WriteGroup();
  });
  for (int i = 0; i < int(std::size(HintAreas)); ++i)
    scene[m_hintAreas[i]].properties =
        SampleSceneHud::HintAreaProperties(HintAreas[i].half, HintAreas[i].hint, hero);
  scene[m_walkBox].properties = SampleRooms::BoxProperties(WalkBoxHalf);
  scene[m_storeBox].properties = SampleRooms::BoxProperties(StoreBoxHalf);
  scene[m_bombBox].properties =
      SampleC4::BombBoxProperties({BombBoxHalf, BombBoxHitPoints, scene.GeomRef(m_script),
                                   scene.AddMessage(SampleTutorialScript::BrokenMessage)},
                                  {scene.GeomRef(m_damage)});
  scene[m_damage].properties = SampleC4::VolumeProperties(DamageHalf);
  m_c4->Finish(scene);
  scene[cast.dummy].script = SampleTutorialScript::DummyBlock();
  scene[m_script].script = SampleTutorialScript::Block(
      {scene.GeomRef(m_caretaker), squaddie, scene.GeomRef(cast.guardA), scene.GeomRef(cast.dummy),
       scene.GeomRef(m_walkBox), scene.GeomRef(m_storeBox), scene.GeomRef(m_sewerMenu)});
  m_windows->Finish();
}

void SampleTutorial::AddLocale(LocaleNode& root) {
  LocaleNode& hints = root.Node("Hints").Node("PC");
  hints.Leaf(StartHintKey, StartHintText).Leaf(MoveHintKey, MoveHintText);
  for (const HintArea& area : HintAreas) hints.Leaf(area.key, area.text);
  root.Node("Items").Node("ShortNames").Leaf(SampleC4::TemplateName, SampleC4::ShortName);
}
