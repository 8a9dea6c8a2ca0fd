// Weapons and ammunition in the scene of boxes: an ammunition template whose pool holds copies of a
// bullet with the projectile routine ("Round"), gun templates with a slide, and weapons made from
// them. Frames are driven by the test (FrameUpdate), the clock in ticks of 1/1024 s.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/geomsextend/zitemammo.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/eventsbase/projectiletest.h"

// The bit set of the fire modes.
u32 Ops(std::initializer_list<ZItemTemplateWeapon::Operation> ops);
// A geom reference table entry of the references.
void WriteRefs(DBLKWriter& w, std::initializer_list<u32> refs);
// The group's section (empty) and the template's: the hands, small, no pictures.
void WriteTemplateSections(DBLKWriter& w, ZItemHands hands = IH_ONEHANDED);

struct Gun {
  u32 operations = Ops({ZItemTemplateWeapon::Manual, ZItemTemplateWeapon::Fullauto});
  s32 type = ZItemTemplateWeapon::Pistol;
  float precision = 0.0f;
  float nearRange = 50.0f, farRange = 1000.0f;
  float shotsPerMinute = 600.0f;
  s32 shotsPerMagazine = 0;
  ZItemHands hands = IH_ONEHANDED;
};

class WeaponTest : public ProjectileTest {
 protected:
  WeaponTest();
  ~WeaponTest() override;

  // An ammunition template (inactive, its pool filled) of the round, of the ammunition type.
  ZItemTemplateAmmo* MakeAmmo(const char* name, s32 perMagazine, ZGEOM* parent = nullptr,
                              s32 type = ZItemTemplateAmmo::AMMO_PISTOL);
  // A gun template with a "Slide" child taking the fixture's ammunition.
  ZItemTemplateWeapon* MakeGun(const char* name, const Gun& gun, ZGEOM* parent = nullptr);
  // A weapon of the template with the rounds, in the mode, its trigger held.
  ZItemWeapon* MakeWeapon(ZItemTemplateWeapon* gun, s32 rounds, s32 mode);
  // A frame of the ticks for each weapon.
  void Frames(int count, s32 ticks, std::initializer_list<ZItemWeapon*> weapons);
  // Launches so far: "Activate" heard by the pool's copies.
  int Launches();
  ZGEOM* GeomOf(u32 ref) { return database->GeomFromRef(s32(ref)); }

  ShotTarget* round = nullptr;
  ShotTarget* slide = nullptr;
  ZItemTemplateAmmo* ammo = nullptr;
};
