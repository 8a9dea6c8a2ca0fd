// The C4 a hero carries from the start or picks up where a brick of it lies (one "BombC4" item, the
// inventory's kind 14) and the bomb boxes he lays it in.
//
// The C4's item template holds two state geoms: the brick, as it lies or is held, and the charge,
// the armed state: copied into the item as it is armed, it carries the charge's countdown (ten
// seconds on the HUD), its explosion and the camera's shake.
//
// A bomb box is a hidden box with hit points, listed as a safe point, where the hero's use key lays
// the charge; its list of damage boxes names the only ground where the blast may hurt a character.
// It breaks on any blast within its reach and sends its break message to its target.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

class SampleC4 {
 public:
  // The C4's template is known by this name (its icon, its place on the inventory wheel).
  static constexpr const char* TemplateName = "BombC4";
  // Its short name in a level's locale (below "Items/ShortNames").
  static constexpr const char* ShortName = "C4";
  static constexpr s32 Kind = 14;
  // The charge's blast: nothing is hurt beyond radius; within innerRadius a character takes
  // maxDamage, more the nearer. The camera shakes by shakeAmplitude.
  struct Blast {
    float radius, innerRadius, maxDamage, shakeAmplitude;
  };
  // A bomb box: its hit points (none but a blast's are lost), and the message they send to the
  // target (a GeomRef) once gone.
  struct BombBox {
    ZVec3 half;
    float hitPoints;
    u32 target, message;
  };

  // Writes the brick's mesh into prims and adds the C4's template below the parent and its binding
  // in the list of inventory bindings.
  SampleC4(SceneWriter& scene, PrimBufferWriter& prims, int parent, int bindings, const Blast& blast);
  // The template the hero carries an item of from the start (HeroWriter::ArmedBlock's more items).
  u32 Template(const SceneWriter& scene) const;
  // A brick lying at the place (in the parent's frame) that the hero picks up with the use key: an
  // item of the template.
  int AddPickup(SceneWriter& scene, int parent, const char* name, const ZVec3& at);
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;

  // A hidden box of the half size with its middle at the point on the ground (in the parent's frame).
  static int AddVolume(SceneWriter& scene, int parent, const char* name, const ZVec3& at, const ZVec3& half);
  // A hidden volume's properties: its half size.
  static std::vector<u8> VolumeProperties(const ZVec3& half);
  // A bomb box's volume with its routines; give it its properties with BombBoxProperties.
  static int AddBombBox(SceneWriter& scene, int parent, const char* name, const ZVec3& at, const ZVec3& half);
  // The properties of the box and its list of damage boxes (GeomRefs of hidden volumes).
  static std::vector<u8> BombBoxProperties(const BombBox& box, const std::vector<u32>& damageBoxes);

 private:
  Blast m_blast;
  int m_template = -1, m_brick = -1, m_charge = -1, m_binding = -1;
  u32 m_brickMesh = 0;
  std::vector<int> m_pickups;
};
