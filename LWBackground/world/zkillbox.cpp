/*
 * Applies a volume to characters and loose weapons, each frame while enabled and also on a trigger
 * message. Both paths run KillPass and then ClearPass. KillPass either damages one target, or
 * sends it instant death and then damages the listed team characters inside. ClearPass asks the
 * collision object for the geoms in the volume and deletes the ownerless weapons they belong to.
 * Geoms are kept as references between frames and resolved when needed.
 */
#include "LWBackground/zkillbox.h"

#include <algorithm>
#include <vector>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/triggervolume.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwactor.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmat3.h"

// The level data names the class by its owner and short name.
using ZGEOM_ZKillBox = ZKillBox;
ZROUT_CLASSINFO(ZGEOM_ZKillBox, "ZKillBox", "ZGEOM", 0, EVENT_INIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

// Geoms without a collision key of their own: the meshes items are made of.
constexpr int PlainCollisionKind = -1;

bool HasTeam(ZGEOM* geom) {
  auto* character = dynamic_cast<ZLNKOBJ*>(geom);
  return character && character->GetTeamMember();
}

}  // namespace

// Called from OnInit and from LoadState, because the ids are not part of the saved record.
void ZKillBox::RegisterMessages() {
  m_msgDamage = LevelObjects::Message("DamageInfo");
  m_msgDeath = LevelObjects::Message("MSG_InstantDeath");
  m_msgDisable = LevelObjects::Message("KILLBOX_DISABLE");
}

void ZKillBox::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  // Both switches are stored as integers, and any value other than 0 turns them on.
  m_enabled = reader->GetInt() != 0;
  m_damageInstead = reader->GetInt() != 0;
  m_target = u32(reader->GetInt());
  m_trigger = reader->GetWord();
  m_box = u32(reader->GetInt());
  m_clearItems = reader->GetBool();
  m_damage = DamageInfo{};
  m_damage.iKind = DAMAGE_EXPLOSION;
  m_damage.fAmount = Amount;
}

void ZKillBox::OnInit() {
  RegisterMessages();
  ZLIST* list = TriggerVolume::TrackedCharacterList();
  m_list = list ? ZGEOM::RefOf(list) : 0;
}

ZGEOM* ZKillBox::Box() const {
  ZGEOM* box = m_box ? ZGEOM::GeomOf(m_box) : nullptr;
  // A box reference that is 0 or no longer resolves falls back to the routine's own geom.
  return box ? box : GetAttachedGeom();
}

void ZKillBox::Hurt(ZGEOM* victim, ZGEOM* box) {
  // The receiver works on a copy, so m_damage stays as the properties set it for the next victim.
  DamageInfo sent = m_damage;
  ZMsgRecord<DamageInfo> record(&sent);
  victim->ReceiveMessage(m_msgDamage, record.Data(), box);
}

void ZKillBox::HurtTargetOnly(ZGEOM* box) {
  ZGEOM* target = ZGEOM::GeomOf(m_target);
  if (!target || !TriggerVolume::Holds(box, target)) return;
  Hurt(target, box);
  // The damage may have deleted the target.
  target = ZGEOM::GeomOf(m_target);
  // Only a target that carries this helper is pushed back.
  if (auto* helper = target ? dynamic_cast<ZCamHelper*>(target->FindEvent("ZCamHelper")) : nullptr)
    helper->MoveBackward(PushBack);
}

void ZKillBox::KillMember(u32 ref, ZGEOM* box) {
  ZGEOM* member = ZGEOM::GeomOf(ref);
  // A null member fails the team test, so a character deleted earlier in the pass is skipped here.
  if (!HasTeam(member) || !TriggerVolume::Holds(box, member)) return;
  if (member->IsKindOf(ZLWActor::TypeId)) {
    if (auto* actor = dynamic_cast<ZLWActor*>(member)) {
      if (m_clearItems) actor->DeleteWeapons();
      // This looks at the state before the damage below. An actor killed by that damage is
      // deactivated by a later pass, if it is still listed and inside.
      if (actor->IsDead()) actor->Deactivate();
    }
  }
  Hurt(member, box);
}

void ZKillBox::KillPass() {
  ZGEOM* box = Box();
  if (!box) return;
  // The two modes exclude each other: here the tracked characters are left alone.
  if (m_damageInstead) {
    HurtTargetOnly(box);
    return;
  }
  ZGEOM* target = ZGEOM::GeomOf(m_target);
  // The target need not be in the list. If it is, has a team and still stands inside, it also gets
  // the damage message below.
  if (target && TriggerVolume::Holds(box, target)) target->ReceiveMessage(m_msgDeath, 0, box);
  auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_list));
  if (!list) return;
  // Receivers may delete themselves (and leave the list): walk a copy of the members.
  std::vector<u32> members;
  for (int i = 0; i < list->GetMemberCount(); i++) members.push_back(list->GetMember(i));
  for (u32 ref : members) {
    // Resolved again for each member, because an earlier message may have removed the box.
    box = Box();
    if (!box) return;
    KillMember(ref, box);
  }
}

int ZKillBox::CollectWeapons(ZGEOM** hits, int count, ZItemWeapon** weapons) {
  int found = 0;
  for (int i = 0; i < count && found < WeaponCapacity; i++) {
    // The hits are meshes, and the weapon is looked for in their parent.
    ZGEOM* parent = hits[i] ? hits[i]->GetParent() : nullptr;
    auto* weapon =
        parent && parent->IsKindOf(ZItemWeapon::TypeId) ? dynamic_cast<ZItemWeapon*>(parent) : nullptr;
    // Several meshes can share one weapon, so each weapon is taken once: two hits under one weapon
    // and a third under another give found = 2.
    if (weapon && std::find(weapons, weapons + found, weapon) == weapons + found) weapons[found++] = weapon;
  }
  return found;
}

void ZKillBox::ClearPass() {
  if (!m_clearItems) return;
  ZGEOM* box = Box();
  ZBaseGeom* node = box ? box->GetNode() : nullptr;
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (!node || !collision) return;
  ZMat3 mat;
  ZVec3 pos{};
  box->GetWorldMatPos(&mat, &pos);
  ZGEOM* hits[HitCapacity];
  // The limit keeps the walk over hits inside the array, whatever count the collector returns.
  const int count =
      std::min(HitCapacity, collision->CollectGeomsInBox(hits, hits + HitCapacity, PlainCollisionKind, mat,
                                                         pos, node->GetBoundSize(), 0, true, true, true));
  ZItemWeapon* weapons[WeaponCapacity];
  const int found = CollectWeapons(hits, count, weapons);
  // Keep references: deleting one weapon may take another with it.
  std::vector<u32> refs;
  for (int i = 0; i < found; i++)
    if (!weapons[i]->GetOwner()) refs.push_back(ZGEOM::RefOf(weapons[i]));
  for (u32 ref : refs)
    if (auto* weapon = dynamic_cast<ZItemWeapon*>(ZGEOM::GeomOf(ref))) weapon->DeleteSelf();
}

void ZKillBox::OnFrameUpdate() {
  if (!m_enabled) return;
  KillPass();
  ClearPass();
}

int ZKillBox::OnMessage(u16 message, uword data) {
  (void)data;
  // The trigger does not look at m_enabled, so a disabled box still runs one pass for each trigger
  // message.
  if (IsMessage(message, m_trigger)) {
    KillPass();
    ClearPass();
  } else if (IsMessage(message, m_msgDisable)) {
    // This ends the passes run from OnFrameUpdate; no message handled here turns them on again.
    m_enabled = false;
  }
  return 0;
}

bool ZKillBox::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_list);
  return true;
}

bool ZKillBox::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  RegisterMessages();
  reader->Read(&m_list);
  // A reference that no longer names a list becomes 0, and KillPass then stops after the target.
  if (!dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_list))) m_list = 0;
  return !reader->HasFailed();
}
