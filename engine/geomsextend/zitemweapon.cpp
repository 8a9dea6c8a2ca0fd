// The weapon item: set-up from its template, the state machine, the rate of fire and the shot.
#include "engine/geomsextend/zitemweapon.h"

#include <algorithm>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zparticlecontroller.h"
#include "engine/geomsbase/zparticletemplate.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/dblk.h"

// Carries a weapon from set-up to the single shot. PostInit copies the template's parts, light and
// magazine pieces and picks the ammunition and fire mode. After that SetState opens and closes
// firing, reloading and chambering. Firing sets a burst length and registers for the frame event;
// FrameUpdate then passes through FireWhenDue to FireShot until the burst is used up and the flash
// is dark. Scripts and message receivers can delete the weapon in the middle of a call, so methods
// keep their own ref in a local and test it before touching members again.
ZGEOM_CLASSINFO(ZItemWeapon, "ZItem", ZItemWeapon::TypeId, 0);

namespace {

// The console flag of every weapon, and the one command that sets it, registered while any weapon
// exists.
u8 g_fireBlocked = 0;
// Raised by the constructor and lowered by the destructor. The step from 0 to 1 registers the
// command and the step back to 0 removes it.
int g_weapons = 0;
// The command is built on first use, and the same object is handed out for registering and
// unregistering.
CConsoleCommandBool& BlockFireCommand() {
  static CConsoleCommandBool command("BlockFire", "Blocks fire from all weapons", &g_fireBlocked);
  return command;
}

// Shots of every weapon in the frame the counter belongs to.
int g_shots = 0;
u32 g_shotFrame = 0;

// Clears the count when the frame number has moved on. Nothing resets it at the start of a frame,
// so this must run before g_shots is read.
void CountFrame() {
  u32 frame = SysInterface ? SysInterface->GetFrameCounter() : 0;
  if (frame != g_shotFrame) g_shotFrame = frame, g_shots = 0;
}

constexpr u32 RootRoomSoundFlag = 0x4;
constexpr float FadeRatePerVolume = 3.3333333f;  // a fade over 0.3 s

// In seconds, so that it can be compared with m_lastShot.
float PreviousFrameSeconds() {
  return SysInterface ? ZTimeToSeconds(SysInterface->GetPreviousEngineTime()) : 0.0f;
}

// The frame (mat, pos) placed inside the frame (inMat, inPos), in the outer frame.
void PlaceIn(const ZMat3& mat, const ZVec3& pos, const ZMat3& inMat, const ZVec3& inPos, ZMat3* outMat,
             ZVec3* outPos) {
  // The product goes through a local because callers pass the same variables as input and output.
  // The position is worked out before outMat is written, which keeps inMat intact for it.
  ZMat3 m;
  Mat3MultiplyTo(m, mat, inMat);
  *outPos = inMat.LocalToParent(pos) + inPos;
  *outMat = m;
}

// The geom's transform relative to an ancestor (identity for the ancestor itself).
void RelativeTo(ZGEOM* geom, ZGEOM* ancestor, ZMat3* mat, ZVec3* pos) {
  // A null geom ends here as well, so a missing box gives the identity and counts as lying at the
  // ancestor's origin.
  mat->SetIdentity();
  *pos = {};
  // Climbs from the geom's node and folds in one parent frame per step, stopping before the
  // ancestor's own transform is added. If the ancestor is not among the parents, the walk goes on
  // to the top of the tree.
  for (ZBaseGeom* node = geom ? geom->GetNode() : nullptr; node && node->GetOwner() != ancestor;
       node = node->GetParent())
    PlaceIn(*mat, *pos, node->GetMat(), node->GetPos(), mat, pos);
}

// An exact zero vector stands for "not set" in m_aimTarget and m_muzzleOverride.
bool IsZero(const ZVec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Where the weapon is in the world as it is held: in a hand it is drawn on the carrier's bone, while
// its node keeps its place in the carrier's group (at the carrier's feet); elsewhere its main geom.
void HeldTransform(ZItemWeapon* weapon, ZMat3* mat, ZVec3* pos) {
  // The order matters: the main geom's transform is the starting value, and the hold transform is
  // applied to the same variables afterwards.
  weapon->GetMainGeomTransform(mat, pos);
  weapon->GetHoldTransform(mat, pos);
}

}  // namespace

ZItemWeapon::ZItemWeapon(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZItem(info, name, node) {
  m_msgActivate = EngineMessageId("Activate");
  m_msgFrameStart = EngineMessageId("FrameStart");
  m_msgFrameEnd = EngineMessageId("FrameEnd");
  m_msgWeaponFired = EngineMessageId("WeaponFired");
  // The count goes up even without a system interface, so that it stays in step with the
  // destructor.
  if (g_weapons++ == 0 && SysInterface) SysInterface->RegisterConsoleCommand(&BlockFireCommand());
}

ZItemWeapon::~ZItemWeapon() {
  if (--g_weapons == 0 && SysInterface) SysInterface->UnregisterConsoleCommand(&BlockFireCommand());
}

bool ZItemWeapon::IsFireBlocked() { return g_fireBlocked != 0; }
void ZItemWeapon::SetFireBlocked(bool on) { g_fireBlocked = on ? 1 : 0; }
int ZItemWeapon::ShotsThisFrame() {
  // Without this, a count left from an earlier frame would be returned as the current one.
  CountFrame();
  return g_shots;
}

// The frame number is stored along with the zero, so the next CountFrame in this frame sees
// nothing to reset.
void ZItemWeapon::ResetFrameShots() {
  g_shots = 0;
  g_shotFrame = SysInterface ? SysInterface->GetFrameCounter() : 0;
}

u32 ZItemWeapon::TemplateTypeId() { return ZItemTemplateWeapon::TypeId; }

s32 ZItemWeapon::PickupPriority(ZItemTemplate* itemTemplate) {
  auto* weaponTemplate = dynamic_cast<ZItemTemplateWeapon*>(itemTemplate);
  // Earlier weapon types get the higher number: a Pistol (0) gives 215, a Rifle (4) 211 and a
  // Molotov (12) 203. A template that is not a weapon's counts like a Pistol.
  return 215 - (weaponTemplate ? weaponTemplate->GetType() : 0);
}

// Saved state -------------------------------------------------------------------------------------------

bool ZItemWeapon::Save(ZSaveGame* writer) {
  // The fields have no names in the record, so the order and the widths here must match Load
  // exactly. Bools are written as single bytes.
  if (!ZItem::Save(writer)) return false;
  writer->Write(m_aimTarget)->Write(m_ammoTemplate)->Write(m_ammoLeft)->Write(m_chambered);
  writer->Write(u8(m_triggerHeld))->Write(m_unknownWord)->Write(m_burstLeft);
  for (bool flag : {m_reloading, m_chambering, m_firing, m_deferred}) writer->Write(u8(flag));
  writer->Write(m_unknownByte)->Write(m_lastShot)->Write(m_fireMode)->Write(m_emitter);
  writer->Write(m_cartridgeIndex)->Write(m_smokeIndex)->Write(m_lightCopy)->Write(m_lightOffset);
  writer->Write(m_slideCopy)->Write(m_clipCopy)->Write(&m_partCopies);
  return true;
}

bool ZItemWeapon::Load(ZLoadGame* reader) {
  if (!ZItem::Load(reader)) return false;
  reader->Read(&m_aimTarget);
  reader->Read(&m_ammoTemplate);
  reader->Read(&m_ammoLeft);
  reader->Read(&m_chambered);
  u8 flag = 0;
  reader->Read(&flag);
  m_triggerHeld = flag != 0;
  reader->Read(&m_unknownWord);
  reader->Read(&m_burstLeft);
  // Same order as the flag loop in Save; swapping two entries would silently swap their states.
  for (bool* field : {&m_reloading, &m_chambering, &m_firing, &m_deferred}) {
    reader->Read(&flag);
    *field = flag != 0;
  }
  reader->Read(&m_unknownByte);
  reader->Read(&m_lastShot);
  reader->Read(&m_fireMode);
  reader->Read(&m_emitter);
  reader->Read(&m_cartridgeIndex);
  reader->Read(&m_smokeIndex);
  reader->Read(&m_lightCopy);
  reader->Read(&m_lightOffset);
  reader->Read(&m_slideCopy);
  reader->Read(&m_clipCopy);
  // Emptied first, so that refs held before the load do not mix with the saved ones.
  m_partCopies.Clear();
  reader->Read(&m_partCopies);
  return true;
}

// The sound ids are not part of the record, so they are looked up again from the template's sound
// set. The id of a playing reload sound is dropped, which keeps FadeReloadSound from reaching for
// a sound started before the load.
void ZItemWeapon::PostLoad() {
  ZItem::PostLoad();
  FindSounds();
  m_playingReload = 0;
}

void ZItemWeapon::ReadProperties(DBLK* block) {
  ZItem::ReadProperties(block);
  // The ammunition count is optional: without an integer here m_ammoLeft keeps its value, and
  // PostInit turns -1 into a full magazine. The step to the next group is taken in both cases.
  if (block->GetType() == DBLK_LONG) block->GetInts(&m_ammoLeft, 1);
  block->NextGroup();
}

void ZItemWeapon::CopyFrom(ZGEOM* other) {
  ZItem::CopyFrom(other);
  if (auto* source = dynamic_cast<ZItemWeapon*>(other)) m_ammoTemplate = source->m_ammoTemplate;
}

// Set-up ----------------------------------------------------------------------------------------------

void ZItemWeapon::PostInit() {
  // Taken while the weapon surely exists. The script start below may delete it, and from then on
  // only this local may be used for the test.
  const u32 self = RefOf(this);
  // The geom's own start (its script); the item's state is not rebuilt for a weapon.
  ZGROUP::PostInit();
  if (!RefAlive(self)) return;
  auto* weaponTemplate = dynamic_cast<ZItemTemplateWeapon*>(TemplateOf(GetTemplateRef()));
  if (!weaponTemplate) {
    SysCom->SetSource(ZSRC)->Printf("Weapon %s does not a have an valid itemtemplate - removing weapon",
                                    GetShownName());
    // No member may be touched after this, so the method returns at once.
    delete this;
    return;
  }
  UpdatePickupAction();
  if (!RefAlive(self)) return;
  // Must come before the magazine size is asked for, since GetMagazineSize may fall back on the
  // active ammunition. A template without ammunition leaves the ref at 0.
  SetAmmoTemplate(weaponTemplate->GetAmmoTemplate(0));
  // The cycle is entered behind Manual, so a weapon that supports both Manual and Semiauto starts
  // in Semiauto.
  m_fireMode = weaponTemplate->NextOperation(ZItemTemplateWeapon::Manual);
  m_triggerHeld = false;
  REFTAB* parts = weaponTemplate->GetWeaponParts();
  for (int i = 0; i < parts->GetCount(); ++i) {
    ZGEOM* part = GeomOf(u32(parts->GetAt(i)));
    // Each part serves as its own position geom, so the copy sits in the weapon where the part
    // sits in the template. Parts that cannot be copied are skipped.
    ZGEOM* copy = part ? CreatePartCopy(part, part, this, true) : nullptr;
    if (!RefAlive(self)) return;
    if (copy) m_partCopies.Add(RefOf(copy));
  }
  ZGEOM* hand = weaponTemplate->FindChild("PosBox_Hand");
  // Without a hand box the main geom is cleared.
  SetMainGeom(hand ? RefOf(hand) : 0);
  if (weaponTemplate->CanFireProjectiles()) {
    // -1 means "fill the magazine". When no magazine size is known either, the count stays -1, and
    // StartFiring then treats it as empty.
    if (m_ammoLeft == -1) m_ammoLeft = GetMagazineSize();
    s32 magazine = GetMagazineSize();
    // An overfull weapon is only reported: with a magazine of 30 and 45 in the data, all 45
    // remain.
    if (magazine != -1 && magazine < m_ammoLeft)
      SysCom->SetSource(ZSRC)->Printf("NOTIFY: %s contains %d projectiles. Magazine size is %d",
                                      GetShownName(), m_ammoLeft, magazine);
    RegisterParticles(weaponTemplate);
    MakeLightCopy(weaponTemplate);
    if (!RefAlive(self)) return;
    if (weaponTemplate->CanHoldMagazines()) MakeMagazineCopies(weaponTemplate);
    if (!RefAlive(self)) return;
  }
  // Done after the copies are added, so that the bounds can take them in.
  if (GetNode()) GetNode()->UpdateBounds();
  AttachToOwner(GetOwnerRef(), nullptr, true);
  if (!RefAlive(self)) return;
  if (GetNode() && GetNode()->Has(ZBaseGeom::Inactive))
    SysCom->SetSource(ZSRC)->Printf("ERROR: %s not active at startup", GetShownName());
  FindSounds();
  m_playingReload = 0;
}

// Asks the muzzle fire, the smoke and the cartridge for their emitter and their index in it. There
// is one m_emitter for all three, so the last source that names an emitter decides it. A source
// that is no particle template leaves its index as it was.
void ZItemWeapon::RegisterParticles(ZItemTemplateWeapon* weaponTemplate) {
  ZItemTemplateAmmo* ammo = weaponTemplate->GetAmmoTemplate(0);
  struct Source {
    ZGEOM* geom;
    s32* index;
  };
  const Source sources[] = {{weaponTemplate->GetMuzzleFire(), &m_muzzleFireIndex},
                            {weaponTemplate->GetSmoke(), &m_smokeIndex},
                            {ammo ? GeomOf(ammo->GetCartridge()) : nullptr, &m_cartridgeIndex}};
  for (const Source& source : sources) {
    auto* particles = dynamic_cast<ZParticleTemplate*>(source.geom);
    if (!particles) continue;
    u32 emitter = 0;
    particles->GetRootRef(&emitter, source.index);
    if (emitter) m_emitter = emitter;
  }
}

void ZItemWeapon::MakeLightCopy(ZItemTemplateWeapon* weaponTemplate) {
  ZGEOM* box = weaponTemplate->FindChild("PosBox_Light");
  ZGEOM* light = box ? weaponTemplate->GetLight() : nullptr;
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  // The flash needs the position box, the light and the root group; with one of them missing the
  // weapon simply has no light copy and FlashLight does nothing.
  if (!light || !root) return;
  m_lightOffset = box->GetNode()->GetPos();
  // The copy goes into the root group, not the weapon, because FlashLight places it by its world
  // transform at each shot. It is not activated, so it stays dark until then.
  ZGEOM* copy = CreatePartCopy(light, box, root, false);
  if (!copy || !copy->GetNode()) return;
  copy->GetNode()->SetDynamic(false);
  copy->GetNode()->SetLightActive(true);
  m_lightCopy = RefOf(copy);
}

void ZItemWeapon::MakeMagazineCopies(ZItemTemplateWeapon* weaponTemplate) {
  const u32 self = RefOf(this);
  for (auto [name, field] : {std::pair{"Slide", &m_slideCopy}, std::pair{"Clip", &m_clipCopy}}) {
    ZGEOM* source = weaponTemplate->FindChild(name);
    ZGEOM* copy = source ? CreatePartCopy(source, source, this, false) : nullptr;
    // Checked before the assignment because field points into this weapon.
    if (!RefAlive(self)) return;
    *field = copy ? RefOf(copy) : 0;
  }
}

// Duplicates a template geom into the parent and places it like positionGeom, which may be another
// geom than the source: the light copy takes the place of its box. Returns null when the copy
// cannot be made, fails to initialise or is gone after initialising.
ZGEOM* ZItemWeapon::CreatePartCopy(ZGEOM* source, ZGEOM* positionGeom, ZGROUP* parent, bool activate) {
  if (!source || !parent) return nullptr;
  ZGEOM* copy = source->DuplicateInto(parent, nullptr, nullptr, nullptr, true);
  if (!copy) return nullptr;
  // Initialise may remove the copy, so its ref is taken beforehand.
  const u32 ref = RefOf(copy);
  if (activate) copy->Activate();
  // A copy is a part of the weapon's look, never a state geom of its own.
  copy->RemoveEventByName(ZItemTemplate::StateRoutinePattern);
  if (positionGeom && positionGeom->GetNode())
    copy->SetMatPos(positionGeom->GetNode()->GetMat(), positionGeom->GetNode()->GetPos());
  if (!copy->Initialise() || !RefAlive(ref)) return nullptr;
  return copy;
}

void ZItemWeapon::FindSounds() {
  ZSoundDllBase* module = EngineSoundModule();
  auto* weaponTemplate = dynamic_cast<ZItemTemplateWeapon*>(TemplateOf(GetTemplateRef()));
  u32 set = weaponTemplate ? weaponTemplate->GetSoundSet() : 0;
  // Cleared first, so that a weapon without a sound module or sound set ends up with 0 for all
  // three, which the callers treat as silence.
  m_shotSound = m_emptySound = m_reloadSound = 0;
  if (!module || !set) return;
  m_shotSound = module->FindInSoundSet(set, "*_Shot*");
  m_emptySound = module->FindInSoundSet(set, "*_Empty*");
  m_reloadSound = module->FindInSoundSet(set, "*_Reload*");
}

// Queries -------------------------------------------------------------------------------------------------

ZItemTemplateWeapon* ZItemWeapon::GetWeaponTemplate() {
  return dynamic_cast<ZItemTemplateWeapon*>(GetTemplate());
}

void ZItemWeapon::DeleteSelf() {
  // The template gets the chance to handle the deletion; callers must not use the weapon
  // afterwards.
  if (ZItemTemplateWeapon* weaponTemplate = GetWeaponTemplate())
    weaponTemplate->DeleteItem(this);
  else
    delete this;
}

void ZItemWeapon::SetAmmoTemplate(ZGEOM* ammoTemplate) {
  // Anything that is not an ammunition template, null included, clears the ref, and StartFiring
  // then refuses to fire.
  m_ammoTemplate = dynamic_cast<ZItemTemplateAmmo*>(ammoTemplate) ? RefOf(ammoTemplate) : 0;
}

ZItemTemplateAmmo* ZItemWeapon::GetAmmoTemplate() {
  return dynamic_cast<ZItemTemplateAmmo*>(GeomOf(m_ammoTemplate));
}

bool ZItemWeapon::GetAimTarget(ZVec3* target) {
  // On false the caller's vector is left untouched.
  if (IsZero(m_aimTarget)) return false;
  *target = m_aimTarget;
  return true;
}

s32 ZItemWeapon::NextFireMode() {
  if (ZItemTemplateWeapon* weaponTemplate = GetWeaponTemplate())
    m_fireMode = weaponTemplate->NextOperation(m_fireMode);
  return m_fireMode;
}

ZGEOM* ZItemWeapon::GetMuzzleExitBox() {
  ZItemTemplateWeapon* weaponTemplate = GetWeaponTemplate();
  return weaponTemplate ? weaponTemplate->GetMuzzleExitBox() : nullptr;
}

void ZItemWeapon::GetMuzzleExitTransform(ZMat3* mat, ZVec3* pos) {
  // Measured from the template, whose layout the weapon shares, so the result can be used as a
  // transform inside the weapon.
  RelativeTo(GetMuzzleExitBox(), GetWeaponTemplate(), mat, pos);
}

void ZItemWeapon::GetMuzzleWorldPosition(ZVec3* pos) {
  ZMat3 mainMat, boxMat, mat;
  ZVec3 mainPos, boxPos;
  HeldTransform(this, &mainMat, &mainPos);
  GetMuzzleExitTransform(&boxMat, &boxPos);
  // The box's place in the weapon is put inside the held transform; the rotation is not needed and
  // is dropped.
  PlaceIn(boxMat, boxPos, mainMat, mainPos, &mat, pos);
}

s32 ZItemWeapon::GetMagazineSize() {
  ZItemTemplateWeapon* weaponTemplate = dynamic_cast<ZItemTemplateWeapon*>(TemplateOf(GetTemplateRef()));
  // The template's own count wins when it is above 0, otherwise the active ammunition decides. -1
  // means that neither gives a size.
  if (weaponTemplate && weaponTemplate->GetShotsPerMagazine() > 0)
    return weaponTemplate->GetShotsPerMagazine();
  ZItemTemplateAmmo* ammo = GetAmmoTemplate();
  return ammo ? ammo->GetProjectilesPerMagazine() : -1;
}

bool ZItemWeapon::CanFireNow() {
  ZItemTemplateWeapon* weaponTemplate = GetWeaponTemplate();
  if (!weaponTemplate) return false;
  // Weapons that launch nothing, such as a knife, need neither trigger nor rate of fire.
  if (!weaponTemplate->CanFireProjectiles()) return true;
  return m_triggerHeld && ShotDue(weaponTemplate, EngineNow());
}

bool ZItemWeapon::ShotDue(ZItemTemplateWeapon* weaponTemplate, ZTime now) {
  // Without this, a template with no usable rate would be due at once every time. For the test
  // below: a last shot at 2.0 s and 0.1 s per shot give 2150.4 ticks at 1024 per second, cut to
  // 2150, so the shot may leave from tick 2150.
  if (!weaponTemplate->HasRateOfFire()) return false;
  // The due time in whole ticks, as the frame clock counts.
  return s64(s32(now)) >= ZTimeTruncatedTicks(m_lastShot + weaponTemplate->GetSecondsPerShot());
}

bool ZItemWeapon::OwnerIsPlayer() {
  ZGEOM* owner = GetOwner();
  return owner && owner->IsKindOf(ZPlayer::TypeId);
}

bool ZItemWeapon::OwnerIsComputerControlled() {
  auto* character = dynamic_cast<ZCTRLIKLNKOBJ*>(GetOwner());
  return character && character->GetControlMode() == 1;
}

// Scope -----------------------------------------------------------------------------------------------

bool ZItemWeapon::AskScopeCamera(u32 message) {
  // The camera is found through a global value that holds its ref. The message carries a record
  // around agreed, through which the camera can answer; without a camera the answer stays true.
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (database) database->GetGlobalCom()->GetLongValue("ScopeCamera", &ref);
  ZGEOM* camera = GeomOf(u32(ref));
  bool agreed = true;
  if (camera) {
    ZMsgRecord<bool> sent(&agreed);
    camera->ReceiveMessage(message, sent.Data(), this);
  }
  return agreed;
}

bool ZItemWeapon::ScopeStart() {
  ZItemTemplateWeapon* weaponTemplate = GetWeaponTemplate();
  // A weapon without a scope or without an owner has nobody to ask and may start straight away, as
  // may a computer-controlled owner's.
  if (!weaponTemplate || !weaponTemplate->HasScope() || !GetOwner()) return true;
  if (OwnerIsComputerControlled()) return true;
  if (!m_triggerHeld) return false;
  return AskScopeCamera(EngineMessageId("coolioSTART"));
}

// Tells the scope camera about a shot. FireWhenDue ignores the answer, so a false here does not
// hold the shot back.
bool ZItemWeapon::ScopeFire() {
  ZItemTemplateWeapon* weaponTemplate = GetWeaponTemplate();
  if (!weaponTemplate || !weaponTemplate->HasScope() || !GetOwner() || OwnerIsComputerControlled())
    return false;
  return AskScopeCamera(EngineMessageId("coolioFIRE"));
}

// State machine --------------------------------------------------------------------------------------

bool ZItemWeapon::SetState(s32 state, CCom* values) {
  // Asking for the current state again does nothing, so a second burst needs a change to another
  // state, such as IS_NORMAL, in between.
  if (state == GetState()) return true;
  const u32 self = RefOf(this);
  switch (state) {
    case IS_NORMAL:
      // Going back to normal closes whatever was opened. Each flag is cleared before its closing
      // step runs, and one change can end firing, reloading and chambering together. A deferred
      // activation is dropped without StopFiring, which belongs only to firing that began.
      if (m_deferred) {
        m_deferred = false;
      } else if (m_firing) {
        m_firing = false;
        StopFiring();
      }
      if (m_reloading) {
        m_reloading = false;
        FinishReload();
      }
      if (m_chambering) {
        m_chambering = false;
        FinishChamber();
      }
      break;
    case IS_HIDE:
      if (GetNode() && !GetNode()->Has(ZBaseGeom::Inactive)) Deactivate();
      // Stored and returned here, since the code after the switch would activate the weapon again.
      StoreState(state);
      return true;
    case IS_SHOW:
      break;
    case IS_ACTIVATE:
      // When the scope refuses or firing is already open, nothing starts, yet the state is still
      // stored below.
      if (ScopeStart() && !m_firing && !m_deferred) {
        m_firing = true;
        StartFiring();
      }
      break;
    case IS_EXTRA1:
      if (!m_reloading) {
        m_reloading = true;
        StartReload();
      }
      break;
    case IS_EXTRA2:
      if (!m_chambering) {
        m_chambering = true;
        Chamber();
      }
      break;
    default:
      return ZItem::SetState(state, values);
  }
  // Each of the steps above can run scripts or fire a shot that removes the weapon.
  if (!RefAlive(self)) return true;
  if (GetNode() && GetNode()->Has(ZBaseGeom::Inactive)) {
    Activate();
    // The flash light must not show just because the weapon came back into view.
    if (ZGEOM* light = GeomOf(m_lightCopy)) light->Deactivate();
  }
  StoreState(state);
  return true;
}

void ZItemWeapon::StartFiring() {
  ZItemTemplateAmmo* ammo = GetAmmoTemplate();
  if (!ammo) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: No ammo template active for %s", GetShownName());
    return;
  }
  // Manual and Semiauto fire one shot per activation.
  s32 burst = 1;
  if (m_fireMode == ZItemTemplateWeapon::Fullauto) burst = m_ammoLeft;
  if (m_fireMode == ZItemTemplateWeapon::Fullauto3) burst = 3;
  // A requested number of shots overrides the fire mode once and is then used up.
  if (m_shotsToFire > 0) burst = m_shotsToFire;
  m_shotsToFire = 0;
  // Never more than is loaded: three-round fire with 2 left gives 2. The lower limit turns an
  // unknown count of -1 into 0.
  m_burstLeft = std::max(0, std::min(burst, m_ammoLeft));
  // An empty weapon and a released trigger both end in the empty sound, without registering for
  // frames.
  if (m_burstLeft == 0 || !m_triggerHeld) {
    if (m_emptySound) PlaySound(m_emptySound);
    return;
  }
  Register(true);
  // The first shot may leave in the frame the trigger was pulled.
  FrameUpdate();
}

// The frame event is left registered on purpose of the flash: FrameUpdate still has to darken the
// light and unregisters itself afterwards.
void ZItemWeapon::StopFiring() {
  m_burstLeft = 0;
  if (m_ammoLeft <= 0) m_triggerHeld = false;
}

void ZItemWeapon::Register(bool on) {
  // Keeps the class call from being added or disabled twice in a row.
  if (on == m_registered) return;
  m_registered = on;
  if (on)
    AddClassCall(EVENT_FRAME, 0);
  else
    DisableClassCall(EVENT_FRAME);
}

void ZItemWeapon::PlayReloadSound() {
  if (!m_reloadSound) return;
  // Only one reload sound is remembered, so the earlier one is faded before its id is overwritten.
  FadeReloadSound();
  m_playingReload = PlaySound(m_reloadSound);
}

void ZItemWeapon::StartReload() {
  const u32 self = RefOf(this);
  // Calls the base class directly, because the weapon's own SetState is what led here.
  ZItem::SetState(IS_EXTRA1, nullptr);
  if (!RefAlive(self)) return;
  CycleCopy(m_slideCopy, 4, -1);
  if (!RefAlive(self)) return;
  auto* character = dynamic_cast<ZCTRLIKLNKOBJ*>(GetOwner());
  // The clip is shown and cycled when the owner is no ZCTRLIKLNKOBJ or is one in control mode 0.
  // The slide above moves in either case.
  if (!character || character->GetControlMode() == 0) {
    if (ZGEOM* clip = GeomOf(m_clipCopy)) clip->Activate();
    CycleCopy(m_clipCopy, 4, -1);
    if (!RefAlive(self)) return;
  }
  PlayReloadSound();
}

void ZItemWeapon::FinishReload() {
  SetTriggerHeld(true);
  ZItemTemplateWeapon* weaponTemplate = GetWeaponTemplate();
  float secondsPerShot = weaponTemplate ? weaponTemplate->GetSecondsPerShot() : 0.0f;
  // The next shot may leave ReloadPauseTicks from now.
  s64 ticks = s64(s32(EngineNow())) + ReloadPauseTicks - ZTimeTruncatedTicks(secondsPerShot);
  // The last shot is moved in time so that adding the seconds per shot lands on the pause's end.
  // At tick 10240 with 0.5 s per shot (512 ticks) it becomes 9728 plus the pause, so the next shot
  // is due at 10240 plus the pause.
  m_lastShot = float(ticks) / 1024.0f;
}

void ZItemWeapon::Chamber() {
  // FinishChamber makes the same test, so an empty weapon passes through both steps without sound
  // or trigger.
  if (m_ammoLeft <= 0) return;
  PlayReloadSound();
  ZItem::SetState(IS_EXTRA2, nullptr);
}

void ZItemWeapon::FinishChamber() {
  if (m_ammoLeft <= 0) return;
  const u32 self = RefOf(this);
  ZItem::SetState(IS_NORMAL, nullptr);
  // In Manual mode FireWhenDue releases the trigger after each shot; this makes the next one
  // possible.
  if (RefAlive(self)) m_triggerHeld = true;
}

// Rate of fire ------------------------------------------------------------------------------------------

void ZItemWeapon::FrameUpdate() {
  const u32 self = RefOf(this);
  RunRemovals();
  if (!RefAlive(self)) return;
  RunActivations();
  if (!RefAlive(self)) return;
  CountFrame();
  // Weapons beyond the frame's limit wait: they stay registered and try again in the next frame.
  // The player's weapon is exempt from waiting, but its shots count towards the limit.
  if (g_shots >= ShotsPerFrame && !OwnerIsPlayer()) return;
  // False means the weapon no longer exists, so no member may be read after it.
  if (!FireWhenDue()) return;
  const float previous = PreviousFrameSeconds();
  // The flash lasts into the frame after the shot.
  if (m_lastShot < previous) {
    ZGEOM* light = GeomOf(m_lightCopy);
    if (light && !light->GetNode()->Has(ZBaseGeom::Inactive)) light->Deactivate();
  }
  // Unregisters under the same time condition as the light, so the frame event does not end before
  // the flash had its turn to go dark.
  if (m_burstLeft <= 0 && m_lastShot < previous) Register(false);
}

// Fires at most one shot per call, so a burst gives no more than one shot per frame update,
// however high the rate. Returns false only when the weapon was deleted on the way.
bool ZItemWeapon::FireWhenDue() {
  const u32 self = RefOf(this);
  ZItemTemplateWeapon* weaponTemplate = dynamic_cast<ZItemTemplateWeapon*>(TemplateOf(GetTemplateRef()));
  if (m_burstLeft > 0 && m_triggerHeld && weaponTemplate) {
    ZTime now = EngineNow();
    if (ShotDue(weaponTemplate, now)) {
      ScopeFire();
      if (!RefAlive(self)) return false;
      FireShot();
      if (!RefAlive(self)) return false;
      // FireShot reports nothing back, so the counters move for each due shot, also while
      // BlockFire is on.
      ++g_shots;
      --m_ammoLeft;
      --m_burstLeft;
      // The next manual shot needs the trigger set again, which FinishChamber does.
      if (m_fireMode == ZItemTemplateWeapon::Manual) m_triggerHeld = false;
      // Counted from the actual time, not the due time, so lost time is not made up: with 0.1 s
      // per shot, a shot due at 2.10 s but fired at 2.13 s puts the next at 2.23 s.
      m_lastShot = ZTimeToSeconds(now);
    }
  }
  if (m_burstLeft <= 0 && m_ammoLeft <= 0) m_triggerHeld = false;
  return true;
}

// The shot --------------------------------------------------------------------------------------------

void ZItemWeapon::FireShot() {
  if (IsFireBlocked()) return;
  ZItemTemplateWeapon* weaponTemplate = GetWeaponTemplate();
  if (!weaponTemplate) return;
  const u32 self = RefOf(this);
  ZMat3 mat;
  ZVec3 pos;
  HeldTransform(this, &mat, &pos);
  LaunchProjectiles(weaponTemplate, mat, pos);
  if (!RefAlive(self)) return;
  EmitParticles(weaponTemplate, mat, pos);
  FlashLight(mat, pos);
  // The shot being fired is still in m_ammoLeft here, so 1 means the last round, and the slide
  // then ends on frame 1 instead of 3.
  CycleCopy(m_slideCopy, 0, m_ammoLeft == 1 ? 1 : 3);
  if (!RefAlive(self)) return;
  FadeReloadSound();
  if (m_shotSound) PlaySound(m_shotSound);
  const s32 type = weaponTemplate->GetType();
  if (OwnerIsPlayer() && (type == ZItemTemplateWeapon::Pistol || type == ZItemTemplateWeapon::SubMachineGun ||
                          type == ZItemTemplateWeapon::MachineGun || type == ZItemTemplateWeapon::Rifle))
    PlayShellSounds();
  // Sent last, since the owner's reaction may remove the weapon and nothing here reads it
  // afterwards.
  if (ZGEOM* owner = GetOwner()) owner->ReceiveMessage(m_msgWeaponFired, 0, this);
}

void ZItemWeapon::LaunchProjectiles(ZItemTemplateWeapon* weaponTemplate, const ZMat3& mat, const ZVec3& pos) {
  ZItemTemplateAmmo* ammo = GetAmmoTemplate();
  if (!ammo) return;
  const u32 self = RefOf(this);
  ZMat3 boxMat, muzzleMat;
  ZVec3 boxPos, muzzlePos;
  GetMuzzleExitTransform(&boxMat, &boxPos);
  PlaceIn(boxMat, boxPos, mat, pos, &muzzleMat, &muzzlePos);
  // The override replaces the position for one shot only; the direction still comes from the
  // muzzle box.
  if (!IsZero(m_muzzleOverride)) {
    muzzlePos = m_muzzleOverride;
    m_muzzleOverride = {};
  }
  const s32 type = weaponTemplate->GetType();
  ZShotRecord shot;
  // A ref whose geom is gone is passed on as 0.
  shot.shooter = GetOwnerRef() && GetOwner() ? GetOwnerRef() : 0;
  shot.weapon = self;
  shot.velocity = weaponTemplate->GetMuzzleVelocity();
  shot.range = weaponTemplate->GetFarRange();
  shot.thrown = type == ZItemTemplateWeapon::Grenade || type == ZItemTemplateWeapon::Molotov;
  shot.fire = type == ZItemTemplateWeapon::Molotov;
  shot.aimTarget = m_aimTarget;
  shot.spread = weaponTemplate->GetPrecision() * m_precisionFactor;
  // A shot may launch several projectiles, each with the same full spread value. When no
  // projectile can be had, that one is skipped and the others still go.
  const s32 count = ammo->GetProjPerShot();
  for (s32 i = 0; i < count; ++i) {
    ZGEOM* projectile = ammo->NextProjectile();
    if (!projectile) continue;
    projectile->SetMatPos(muzzleMat, muzzlePos);
    // Each projectile gets a fresh record, so a change made by one receiver does not reach the
    // next.
    ZShotRecord record = shot;
    ZMsgRecord<ZShotRecord> sent(&record);
    projectile->ReceiveMessage(m_msgActivate, sent.Data(), this);
    if (!RefAlive(self)) return;
  }
}

void ZItemWeapon::EmitParticles(ZItemTemplateWeapon* weaponTemplate, const ZMat3& mat, const ZVec3& pos) {
  auto* emitter = dynamic_cast<ZParticleController*>(GeomOf(m_emitter));
  if (!emitter) return;
  ZMat3 exitMat;
  ZVec3 exitPos;
  GetMuzzleExitTransform(&exitMat, &exitPos);
  // Input and output are the same variables, which PlaceIn allows.
  PlaceIn(exitMat, exitPos, mat, pos, &exitMat, &exitPos);
  const ZTime now = EngineNow();
  // A box of the template, placed where the weapon is.
  auto boxInWorld = [&](ZGEOM* box, ZMat3* boxMat, ZVec3* boxPos) {
    RelativeTo(box, weaponTemplate, boxMat, boxPos);
    PlaceIn(*boxMat, *boxPos, mat, pos, boxMat, boxPos);
  };
  ZMat3 boxMat;
  ZVec3 boxPos;
  // An index of 0 means RegisterParticles found no such effect.
  if (ZGEOM* smoke = weaponTemplate->GetMuzzleSmokeBox(); smoke && m_smokeIndex) {
    boxInWorld(smoke, &boxMat, &boxPos);
    // With random values from 0 to 1 the smoke shifts by up to 15 units either way, along the
    // world's axes because the box is already placed.
    boxPos.y += EngineRandomUnit() * 30.0f - 15.0f;
    boxPos.x += EngineRandomUnit() * 30.0f - 15.0f;
    // Against the exit box's third axis, at a speed between 500 and 1000.
    ZVec3 velocity = exitMat.r[2] * (-1000.0f * (1.0f - 0.5f * EngineRandomUnit()));
    emitter->Emit(m_smokeIndex, &boxPos.x, &velocity.x, now);
  }
  if (ZGEOM* eject = weaponTemplate->GetCartridgeEjectBox(); eject && m_cartridgeIndex) {
    boxInWorld(eject, &boxMat, &boxPos);
    // Along the eject box's second axis, at a speed between 225 and 250.
    ZVec3 velocity = boxMat.r[1] * (250.0f * (1.0f - 0.1f * EngineRandomUnit()));
    emitter->Emit(m_cartridgeIndex, &boxPos.x, &velocity.x, now);
  }
  if (ZGEOM* flash = weaponTemplate->GetMuzzleFlashBox(); flash && m_muzzleFireIndex) {
    boxInWorld(flash, &boxMat, &boxPos);
    ZVec3 still{};
    // Five motionless particles in a row at 0, 8, 16, 24 and 32 units along the box's third axis.
    for (int i = 0; i < 5; ++i) {
      ZVec3 at = boxPos + boxMat.r[2] * (8.0f * float(i));
      emitter->Emit(m_muzzleFireIndex, &at.x, &still.x, now);
    }
  }
}

void ZItemWeapon::FlashLight(const ZMat3& mat, const ZVec3& pos) {
  ZGEOM* light = GeomOf(m_lightCopy);
  if (!light) return;
  // The stored offset is in the weapon's frame, so it is turned by the weapon's matrix before the
  // world position is added.
  light->SetRootTM(mat, pos + mat.LocalToParent(m_lightOffset));
  if (light->GetNode()->Has(ZBaseGeom::Inactive)) light->Activate();
}

void ZItemWeapon::CycleCopy(u32 copyRef, s32 frameStart, s32 frameEnd) {
  ZGEOM* copy = GeomOf(copyRef);
  if (!copy) return;
  // The range must be set before the activation that uses it. The cast through intptr_t keeps the
  // sign, so an end of -1 is still -1 in the wider message word. Each message may remove the copy,
  // hence the tests between them.
  copy->ReceiveMessage(m_msgFrameStart, uword(intptr_t(frameStart)), this);
  if (!RefAlive(copyRef)) return;
  copy->ReceiveMessage(m_msgFrameEnd, uword(intptr_t(frameEnd)), this);
  if (!RefAlive(copyRef)) return;
  copy->ReceiveMessage(m_msgActivate, RefOf(this), this);
}

void ZItemWeapon::FadeReloadSound() {
  ZEngineDataBase* database = EngineDataBase();
  ZSoundObject* record = database && m_playingReload ? database->GetSoundObject(m_playingReload) : nullptr;
  if (!record) return;
  record->fading = true;
  record->fadeVolume = record->volume;
  record->fadeStart = EngineSeconds();
  // The rate follows the volume, so loud and quiet sounds fade equally long: a volume of 90 falls
  // by 300 per second and is gone after 0.3 s.
  record->fadeRate = record->volume * FadeRatePerVolume;
}

u32 ZItemWeapon::PlaySound(u32 sound) {
  u32 id = ZItem::PlaySound(sound);
  ZEngineDataBase* database = EngineDataBase();
  ZSoundObject* record = database && id ? database->GetSoundObject(id) : nullptr;
  ZItemTemplateWeapon* weaponTemplate = dynamic_cast<ZItemTemplateWeapon*>(TemplateOf(GetTemplateRef()));
  if (!record || !weaponTemplate) return id;
  const float change = float(weaponTemplate->GetPitchChange());
  // Spreads the pitch evenly around 0: with a change of 10 the result lies between -10 and 10, and
  // a random value of 0.75 gives 5.
  record->pitch = s32(2.0f * change * EngineRandomUnit() - change);
  // The room of the geom the sound plays on: as ZItem::PlaySound chooses it.
  ZGEOM* owner = GetOwner();
  ZGEOM* source = owner && owner->GetParent() ? owner->GetParent() : this;
  ZROOM* room = source->GetNode() ? source->GetNode()->GetRoom() : nullptr;
  if (room && room == database->GetRootGroup()) record->flags &= ~RootRoomSoundFlag;
  return id;
}

void ZItemWeapon::PlayShellSounds() {
  ZSoundDllBase* module = EngineSoundModule();
  ZEngineDataBase* database = EngineDataBase();
  auto* character = dynamic_cast<ZIKLNKOBJ*>(GetOwner());
  if (!module || !database || !character) return;
  u32 shell = module->FindMaterial("ShellMetalSmall");
  // The material the character stands on, or its default one when none is known.
  u32 ground =
      character->GetGroundMaterial() ? character->GetGroundMaterial() : character->GetDefaultMaterial();
  u32 sound = module->GetMaterialMapping(shell, ground);
  if (!sound) return;
  // Two sounds per shot, spread by 100 ms either way: the first after 0.45 to 0.65 s, the second
  // after 0.75 to 0.95 s.
  for (float delayMs : {550.0f, 850.0f}) {
    // The base version is used so that the weapon's own pitch change stays out; pitch (within 20
    // either way) and volume (0.25 to 1) are varied here instead.
    u32 id = ZItem::PlaySound(sound);
    ZSoundObject* record = id ? database->GetSoundObject(id) : nullptr;
    if (!record) continue;
    record->startDelay = (delayMs + 200.0f * (EngineRandomUnit() - 0.5f)) / 1000.0f;
    record->pitch = s32(40.0f * (EngineRandomUnit() - 0.5f));
    record->volumeFactor = 1.0f - 0.75f * EngineRandomUnit();
  }
}
