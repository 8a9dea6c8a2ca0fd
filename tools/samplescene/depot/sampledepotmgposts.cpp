#include "tools/samplescene/depot/sampledepotmgposts.h"

#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsextend/zitemweapon.h"
#include "tools/samplescene/common/sampleactorscript.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;
using Posts = SampleDepotMgPosts;

constexpr ZVec3 Up = {0, 1, 0};
// Where the gun routine seats its owner: this far behind the centre, on the ground.
constexpr float SeatBehind = 58.65f, SeatAside = 3.66f;
// The gun's muzzle in its item's frame: ahead along the aim, clear of the sandbags.
constexpr ZVec3 MuzzleAt = {0, 0, 100};

// Method indices of the interfaces the gunner's script calls.
constexpr u16 FireWeaponMethod = 1;            // LWTools_If
constexpr u16 ReserveMachineGunMethod = 3;     // LWTools_If
constexpr u16 CanMachineGunAimMethod = 4;      // LWTools_If
constexpr u16 SendMessageToObjectMethod = 37;  // Scene_If
// ReserveMachineGun answers the gun and the place to use it from (a vector).
constexpr u32 ReserveResults = 4;
constexpr const char* GunName = "Gun";

ZVec3 Flat(ZVec3 v) {
  v.y = 0;
  v.NormalizeUnlessZero();
  return v;
}

// A frame on the ground whose z axis is the facing.
ZMat3 FacingFrame(const ZVec3& facing) {
  const ZVec3 f = Flat(facing);
  return {{f, Up, Vec3Cross(Up, f)}};
}

// A low ring of sandbags about the mount and the mount's post, up to the centre.
u32 WriteSandbags(PrimBufferWriter& prims) {
  constexpr u32 Bags = 0xFF8A7A50;
  SampleMesh post;
  post.Box({0, 35, 70}, {70, 35, 12}, Bags);    // ahead
  post.Box({-70, 35, 20}, {12, 35, 50}, Bags);  // left
  post.Box({70, 35, 20}, {12, 35, 50}, Bags);   // right
  post.Box({0, Posts::CentreHeight / 2, 0}, {5, Posts::CentreHeight / 2, 5}, 0xFF303030);
  return post.Write(prims, 0);
}

// The barrel along the mount's y axis, which the gun routine turns onto the aim.
u32 WriteBarrel(PrimBufferWriter& prims) {
  SampleMesh barrel;
  barrel.Box({0, 20, 0}, {10, 25, 12}, 0xFF202020);  // the receiver
  barrel.Box({0, 80, 0}, {3, 40, 3}, 0xFF101010);
  return barrel.Write(prims, 0);
}

// The gunner's script: holds his gun and fires at the hero while he is near and inside its arc.
class GunnerCode : public SampleActorScript {
 public:
  GunnerCode() : SampleActorScript("SampleDepotGunner") {
    m_gun = Imported(GunName);
    Label main = m_s.NewLabel(), look = m_s.NewLabel(), rest = m_s.NewLabel(), dead = m_s.NewLabel();
    Label hit = m_s.NewLabel();
    EnterMain(main, {{HitEvent, hit}});
    m_s.Bind(main);
    StoreSelf(m_geom, m_self);
    m_s.Bind(look);
    Sleep(Posts::FireInterval);
    m_s.Op(BEGINCRIT);
    IsDead(m_self);
    JumpIfTrue(dead);
    // Asked again at every look, which keeps the reservation from lapsing.
    Load(m_gun);
    Load(m_self);
    CallShared("LWTools_If", "ReserveMachineGun", ReserveMachineGunMethod, CallWord(ReserveResults, 2, true));
    m_s.Op(POPN).S32(ReserveResults);
    FindHero(m_hero);
    DistanceBetween(m_self, m_hero);
    m_s.Op(PUSHF).F32(Posts::Reach).Op(GTF);
    JumpIfTrue(rest);
    Load(m_gun);
    Load(m_hero);
    CallShared("LWTools_If", "CanMachineGunAim", CanMachineGunAimMethod, CallWord(1, 2, true));
    JumpIfFalse(rest);
    SendToGun("SetOwner", m_self);
    SendToGun("LockTarget", m_hero);
    PushInt(Posts::Burst);
    Load(m_gun);
    CallShared("LWTools_If", "FireWeapon", FireWeaponMethod, CallWord(0, 2, true));
    m_s.Op(ENDCRIT);
    Jump(look);

    m_s.Bind(rest);
    SendToGun("LockTarget", 0);
    m_s.Op(ENDCRIT);
    Jump(look);

    m_s.Bind(dead);
    m_s.Op(ENDCRIT);
    Idle();
    Hit(hit);
  }

 private:
  // Sends the message to the gun with the slot's value as its data (0: none).
  void SendToGun(const char* message, u32 slot) {
    Load(m_gun);
    m_s.Op(PUSHS).U16(m_s.String(message));
    if (slot)
      Load(slot);
    else
      PushInt(0);
    CallShared("Scene_If", "SendMessageToObject", SendMessageToObjectMethod, CallWord(0, 3, true));
  }

  u32 m_gun = 0;
};

}  // namespace

SampleDepotMgPosts::SampleDepotMgPosts(SceneWriter& scene, PrimBufferWriter& prims, int parent,
                                       ActorWriter::Kit& kit)
    : m_ammo(kit.armoury.ammo) {
  m_gunTemplate = WeaponWriter::AddMountedGun(scene, parent, GunTemplateName, MuzzleAt);
  m_sandbags = WriteSandbags(prims);
  m_barrel = WriteBarrel(prims);
  m_heroGun = AddPost(scene, parent, HeroGunName, HeroGunAt, HeroGunFacing, HeroGunHalfArc);
  m_gunnerGun = AddPost(scene, parent, GunnerGunName, GunnerGunAt, GunnerGunFacing, GunnerGunHalfArc);
  // The gunner stands where his gun seats him, facing along it.
  const ZVec3 f = Flat(GunnerGunFacing);
  const ZVec3 seat = GunnerGunAt - f * SeatBehind + Vec3Cross(Up, f) * SeatAside;
  m_gunner = ActorWriter::Enemy(scene, kit, parent, GunnerName, seat);
  scene[m_gunner].matrix = FacingFrame(f * -1.0f);
}

SampleDepotMgPosts::Post SampleDepotMgPosts::AddPost(SceneWriter& scene, int parent, const char* name,
                                                     const ZVec3& at, const ZVec3& facing, float halfArc) {
  Post post;
  post.halfArc = halfArc;
  post.group = scene.Add(name, GEOMTYPE_ZGROUP, parent);
  scene[post.group].position = at;
  scene[post.group].matrix = FacingFrame(facing);
  scene[post.group].routines = {{"MachinegunControlGroup", 0.0f}};
  // Its gun is made as the level starts.
  scene.ReserveObjects(ZItemWeapon::TypeId, 1);
  // The boxes come first: the routine hides the position boxes before its first group child. The
  // centre's frame has its x axis up and its z axis ahead, as the routine seats the owner by it.
  const int centre = scene.Add("PosBox_Center", GEOMTYPE_ZSTDOBJ, post.group);
  scene[centre].position = {0, CentreHeight, 0};
  scene[centre].matrix = ZMat3{{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}};
  const int hand = scene.Add("PosBox_Hand", GEOMTYPE_ZSTDOBJ, post.group);
  scene[hand].position = {0, CentreHeight, 30};
  scene[scene.Add("Sandbags", GEOMTYPE_ZSTDOBJ, post.group)].primitive = m_sandbags;
  // The routine turns the mount with the gun, its y axis onto the aim; it starts aimed ahead.
  post.mount = scene.Add("Mount", GEOMTYPE_ZSTDOBJ, post.group);
  scene[post.mount].primitive = m_barrel;
  scene[post.mount].position = {0, CentreHeight, 0};
  scene[post.mount].matrix = ZMat3{{{0, 1, 0}, {0, 0, 1}, {-1, 0, 0}}};
  return post;
}

void SampleDepotMgPosts::Finish(SceneWriter& scene) const {
  WeaponWriter::Firing belt;
  belt.magazine = Belt;
  scene[m_gunTemplate].properties = WeaponWriter::RifleBlock(scene.GeomRef(m_ammo), 0, 0, belt);
  const u32 weapon = scene.GeomRef(m_gunTemplate);
  for (const Post& post : {m_heroGun, m_gunnerGun}) {
    const u32 mount = scene.GeomRef(post.mount);
    const float halfArc = post.halfArc;
    scene[post.group].properties = SceneWriter::Block([=](DBLKWriter& w) {
      w.WriteGroup();  // the group's own section is empty
      w.WriteGeomRef(weapon);
      w.WriteGeomRef(mount);
      w.WriteFloat(halfArc);
      w.WriteGroup();
    });
  }
  scene[m_gunner].script = SampleScriptBlock(GunnerScript, {{GunName, scene.GeomRef(m_gunnerGun.group)}});
}

bool SampleDepotMgPosts::WriteScripts(const std::string& projectFolder) {
  return WriteSampleScript(projectFolder, GunnerScript, GunnerCode().File());
}
