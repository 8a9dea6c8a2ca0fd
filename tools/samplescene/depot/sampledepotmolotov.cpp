#include "tools/samplescene/depot/sampledepotmolotov.h"

#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tools/samplescene/common/sampleactorscript.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;
using Molotov = SampleDepotMolotov;

// Method indices of the interfaces the script calls.
constexpr u16 ReachForRefMethod = 7;  // LWActor_If
constexpr u16 FirePrimaryWeaponMethod = 16;

// Where the bottle leaves, in the weapon's frame: ahead of the hand, clear of the guard's own body,
// which the line of fire a thrower looks along before the throw would meet.
constexpr ZVec3 HandMuzzle = {0, 0, -80};

class MolotovGuardScript : public SampleActorScript {
 public:
  MolotovGuardScript() : SampleActorScript("SampleDepotMolotovGuard") {
    Label main = m_s.NewLabel(), hit = m_s.NewLabel(), dead = m_s.NewLabel(), throwAt = m_s.NewLabel();
    // Each look runs in one go; every way out of it ends the critical section first.
    const Label look = BeginLook(main, hit, dead, throwAt, Molotov::LookInterval, Molotov::SightRange);
    m_s.Op(ENDCRIT);
    Jump(look);

    // It reaches for the hero (the aim of its throw) and throws one bottle.
    m_s.Bind(throwAt);
    m_s.Op(ENDCRIT);
    Load(m_hero);
    CallOn(m_character, "ReachForRef", ReachForRefMethod, CallWord(1, 1));
    m_s.Op(POPN).S32(1);
    PushInt(1);
    CallOn(m_character, "FirePrimaryWeapon", FirePrimaryWeaponMethod, CallWord(0, 1));
    Print(Molotov::ThrowsText);
    Jump(look);

    m_s.Bind(dead);
    m_s.Op(ENDCRIT);
    Idle();
    Hit(hit);
  }
};

u32 WriteBottle(PrimBufferWriter& prims) {
  SampleMesh bottle;
  bottle.Box({0, 0, 0}, {4, 10, 4}, 0xFF406030);
  bottle.Box({0, 12, 0}, {2, 4, 2}, 0xFFE0D0B0);  // the rag
  return bottle.Write(prims, 0);
}

}  // namespace

SampleDepotMolotov::SampleDepotMolotov(SceneWriter& scene, PrimBufferWriter& prims, int parent,
                                       ActorWriter::Kit& kit) {
  m_guard = ActorWriter::Enemy(scene, kit, parent, GuardName, GuardAt);

  const int armoury = kit.armoury.group;
  m_round = scene.Add(RoundName, GEOMTYPE_ZGROUP, armoury);
  scene[m_round].routines = {{"Projectile", 0.0f}, {"ExplodeMolotov", 0.0f}};
  scene[m_round].nodeFlags = ZBaseGeom::Inactive;
  const int light = scene.Add("Omni01", GEOMTYPE_ZOMNILIGHT, m_round);
  scene[light].primitive = prims.Light(
      LIGHTKIND_POINT, PrimBufferWriter::PointLight(FlameColour, FlameMultiplier, FlameNear, FlameFar));
  scene[light].properties = SampleRooms::LightProperties(false, false);
  scene[scene.Add("Molotov", GEOMTYPE_ZSTDOBJ, m_round)].primitive = WriteBottle(prims);
  // The ammunition's pool of rounds, each with its light and bottle.
  for (u32 type : {u32(GEOMTYPE_ZGROUP), u32(GEOMTYPE_ZOMNILIGHT), u32(GEOMTYPE_ZSTDOBJ)})
    scene.ReserveObjects(type, ZItemTemplateAmmo::PoolSize);

  m_ammo = scene.Add(AmmoName, ZItemTemplateAmmo::TypeId, armoury);
  scene[m_ammo].nodeFlags = ZBaseGeom::Inactive;
  m_weapon = WeaponWriter::AddMountedGun(scene, armoury, WeaponName, HandMuzzle);
  // The molotov's routine sets it flying on the message that launches the round.
  m_throw = scene.AddMessage("Activate");
}

void SampleDepotMolotov::Finish(SceneWriter& scene, const ActorWriter::Kit& kit) const {
  const u32 throwMessage = m_throw;
  scene[m_round].properties = SceneWriter::Block([throwMessage](DBLKWriter& w) {
    // The round is not put away at its impact: the molotov burns on where it burst.
    WeaponWriter::WriteRoundSections(w, false);
    w.WriteGeomRef(0);
    w.WriteGeomRef(0);  // no particle system: the blobs burn unseen but for the light
    w.WriteMsg(throwMessage);
    w.WriteGroup();
  });
  WeaponWriter::Firing firing;
  firing.magazine = Bottles;
  firing.nearDamage = firing.farDamage = 0.0f;
  firing.shotsPerMinute = 60.0f;
  firing.kind = ZItemTemplateWeapon::Molotov;
  scene[m_ammo].properties = WeaponWriter::AmmoBlock(scene.GeomRef(m_round), firing);
  scene[m_weapon].properties = WeaponWriter::RifleBlock(scene.GeomRef(m_ammo), 0, 0, firing);

  ActorSpec spec;
  spec.moveTypes = kit.moveTypes;
  spec.soundSet = kit.soundSet;
  spec.weaponTemplate = scene.GeomRef(m_weapon);
  spec.weaponInHand = true;
  scene[m_guard].properties = ActorWriter::Block(spec);
  scene[m_guard].script = SampleScriptBlock(GuardScript, {});
}

bool SampleDepotMolotov::WriteScripts(const std::string& projectFolder) {
  return WriteSampleScript(projectFolder, GuardScript, MolotovGuardScript().File());
}
