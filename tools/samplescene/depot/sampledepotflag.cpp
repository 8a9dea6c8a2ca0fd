#include "tools/samplescene/depot/sampledepotflag.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

// The routine's states: the hero's side holds 0, the enemy 1, nobody 2.
constexpr s32 EnemyState = 1;
// The logic operator's operator: anything but 1 is OR, true once any trigger reports in.
constexpr s32 OrOperator = 0;
constexpr float PoleHalf = 5;
constexpr ZVec3 ClothHalf = {3, 30, 45};

u32 WritePole(PrimBufferWriter& prims, ObjectCollisionWriter& collision) {
  SampleMesh pole;
  pole.Box({0, 0, 0}, {PoleHalf, SampleDepotFlag::PoleHeight / 2, PoleHalf}, 0xFFC0C0C0);
  return pole.Write(prims, 0, &collision);
}

// A flag of the colour at the pole's top, flying toward +z.
u32 WriteCloth(PrimBufferWriter& prims, u32 colour) {
  SampleMesh cloth;
  cloth.Box({0, SampleDepotFlag::PoleHeight - 2 * ClothHalf.y, PoleHalf + ClothHalf.z}, ClothHalf, colour);
  return cloth.Write(prims, 0);
}

}  // namespace

SampleDepotFlag::SampleDepotFlag(SceneWriter& scene, PrimBufferWriter& prims,
                                 ObjectCollisionWriter& collision, int parent) {
  m_group = scene.Add(PoleName, GEOMTYPE_ZGROUP, parent);
  scene[m_group].position = PoleAt;
  scene[m_group].routines = {{"ZGEOM_EnemyFlag", 0.0f}};
  m_pole = scene.Add("MO_Flag_Vertical_01_A", GEOMTYPE_ZSTDOBJ, m_group);
  scene[m_pole].primitive = WritePole(prims, collision);
  scene[m_pole].nodeFlags = SampleSolidClasses;
  struct Cloth {
    const char* name;
    u32 colour;
  };
  for (const Cloth& cloth :
       {Cloth{HeroSideFlag, 0xFF3050E0}, {EnemySideFlag, 0xFFD02020}, {NeutralFlag, 0xFFE0E0E0}}) {
    const int flag = scene.Add(cloth.name, GEOMTYPE_ZSTDOBJ, m_group);
    scene[flag].primitive = WriteCloth(prims, cloth.colour);
    if (m_heroSide < 0) m_heroSide = flag;  // the first
  }
  m_raised = scene.AddMessage("Activate");
}

void SampleDepotFlag::WhenRaised(SceneWriter& scene, int target, const char* message) {
  m_target = target;
  m_message = scene.AddMessage(message);
  scene[m_heroSide].routines = {{"ZGEOM_LogicOperatorEvaluatorTriggerFunctions", 0.0f}};
}

void SampleDepotFlag::Finish(SceneWriter& scene) const {
  // The group's section (empty), then the routine's: the mission variable, the state it starts in,
  // two values it does not use, and listed in "FlagList".
  scene[m_group].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteString(MissionVar);
    w.WriteLong(EnemyState);
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteGroup();
  });
  if (m_target < 0) return;
  // The operator counts the flag's "Activate" as a trigger reporting in: the target, the message
  // once true and none when false, the OR counter's messages, no counted list, the AND counter's
  // defaults, and OR.
  const u32 target = scene.GeomRef(m_target);
  scene[m_heroSide].properties = SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteGeomRef(target);
    w.WriteMsg(m_message);
    w.WriteMsg(0);
    w.WriteMsg(m_raised);
    w.WriteMsg(0);
    w.WriteLong(0);
    w.WriteMsg(scene.AddMessage("AndActivate"));
    w.WriteMsg(scene.AddMessage("AndDeactivate"));
    w.WriteLong(OrOperator);
    w.WriteGroup();
  });
}
