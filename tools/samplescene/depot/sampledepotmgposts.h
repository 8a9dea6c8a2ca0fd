// The depot's machine-gun posts, south of the road and east of the hero's start: two sandbagged
// mounts, each a group whose gun routine enters it in the scene's "MachinegunList" and makes its gun
// as the level starts (of a template of its own that fires the rifle's rounds from a long belt); a
// barrel on the mount turns with the gun.
//
// The hero's post stands to his right, facing the road: he steps behind it and takes it with the
// use key, the view turning within its arc, and the fire button fires it. The gunner's post stands
// north of it, across the way to the pen's gate, turned towards it; the gunner, a guard, holds it
// from the start and, while the hero is within Reach and inside the gun's arc, locks it on him and
// fires a burst every FireInterval; otherwise the gun rests. Shot down, the gunner dies as the guards do, and
// his gun lapses free two seconds later.
#pragma once

#include <string>

#include "tools/scenewriter/actorwriter.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotMgPosts {
 public:
  static constexpr const char* HeroGunName = "HeroGun";
  // The posts' gun, named as an item (its short name is in the depot's locale).
  static constexpr const char* GunTemplateName = "MountedGun";
  static constexpr const char* GunnerGunName = "GunnerGun";
  static constexpr const char* GunnerName = "Gunner";
  static constexpr const char* GunnerScript = "SCRIPTS\\SampleDepotGunner.ppo";
  // Where the posts stand and the way they face (a direction on the ground). The hero's stands south
  // of the way to the pen's gate, out of the reach of a hero who opens it. The gunner's stands west
  // of the pen, whose fence would stand between the posts were it farther east, and faces a little
  // east of the hero's post: the hero behind his post and at his gun is inside its arc, while his
  // start, only a few steps west of his post, and the way north from it to the pad lie outside.
  static constexpr ZVec3 HeroGunAt = {300, 0, -200};
  static constexpr ZVec3 HeroGunFacing = {0, 0, 1};
  static constexpr ZVec3 GunnerGunAt = {380, 0, 260};
  static constexpr ZVec3 GunnerGunFacing = {120, 0, -450};
  // The horizontal half-arcs in degrees: the hero's gun reaches round to the gunner's post; the
  // gunner's is narrow, about the hero's post, so that he leaves the pad and the way to it alone.
  static constexpr float HeroGunHalfArc = 70, GunnerGunHalfArc = 25;
  // The gun turns about its centre at this height.
  static constexpr float CentreHeight = 106;
  // The gunner fires at the hero within this distance, a burst of Burst shots every FireInterval.
  static constexpr float Reach = 700, FireInterval = 1.0f;
  static constexpr s32 Burst = 3;

  // The rounds of a gun's belt.
  static constexpr s32 Belt = 500;

  // Writes the meshes into prims and adds both posts, the guns' template and the gunner (a character
  // of the kit, whose armoury gives the guns their rounds) below the parent (the depot's room).
  SampleDepotMgPosts(SceneWriter& scene, PrimBufferWriter& prims, int parent, ActorWriter::Kit& kit);
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;
  // The compiled gunner's script, below the project folder; false when it could not be written.
  static bool WriteScripts(const std::string& projectFolder);

 private:
  struct Post {
    int group = -1, mount = -1;
    float halfArc = 0;
  };
  Post AddPost(SceneWriter& scene, int parent, const char* name, const ZVec3& at, const ZVec3& facing,
               float halfArc);

  u32 m_sandbags = 0, m_barrel = 0;
  int m_gunTemplate = -1, m_ammo = -1, m_gunner = -1;
  Post m_heroGun, m_gunnerGun;
};
