// The explosion routine.
#include "LWBackground/explode.h"

#include <algorithm>
#include <vector>

#include "LWBackground/zbombdamagelist.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwsquad.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/enginedata/zworldframe.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgeomliveref.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zscalar.h"

// Turns a message, or the start of the geom, into one blast around the attached geom. Each way in
// leads to Detonate, which settles who is to blame, plays the sound, hurts the characters and then
// the damageable objects. Damage falls off between the inner and outer radius. A receiver may
// delete the bomb, so a live reference is tested after each delivery, and once it fails no member
// may be touched. A warning takes its own path and does no damage.
ZROUT_CLASSINFO(Explode, "Explode", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_MESSAGE | EVENT_KEEPDATA);

namespace {

// A random direction; straight up when the draw is exactly zero.
ZVec3 RandomDirection() {
  // Each draw from 0 to 1 is stretched to -1 to 1: 0.75 becomes 0.5.
  ZVec3 v{EngineRandomUnit() * 2.0f - 1.0f, EngineRandomUnit() * 2.0f - 1.0f,
          EngineRandomUnit() * 2.0f - 1.0f};
  return v.NormalizeUnlessZero() == 0.0f ? ZVec3{0.0f, 1.0f, 0.0f} : v;
}

// The distance from a point of the node's frame to the node's bounding box, 0 inside.
float DistanceToBox(const ZBaseGeom& node, const ZVec3& local) {
  // The point is taken relative to the box's centre, and a negative distance, inside the box, is
  // cut to 0.
  return std::max(0.0f, PointBoxDistance(local - node.GetBoundCenter(), node.GetBoundSize()));
}

// The distance from the world point to the geom's bounding box, 0 inside.
float DistanceToBox(ZGEOM* geom, const ZVec3& world) {
  // The node is used unchecked, so the caller must have tested it.
  return DistanceToBox(*geom->GetNode(), geom->WorldToLocalPoint(world));
}

ZVec3 DirectionFromTo(const ZVec3& from, const ZVec3& to) {
  ZVec3 direction = to - from;
  // Two equal points have no direction, and the zero vector is returned as it is.
  direction.NormalizeUnlessZero();
  return direction;
}

// Writes the record afresh for the next victim, field by field where it stays: a record built
// elsewhere and copied in is read back in wider words than it was written in, which stalls.
void StartExplosionDamage(DamageInfo* info, u32 owner) {
  // Position, direction and amount are not reset here; each caller must fill them before it
  // delivers the record.
  info->rOwner = owner;
  info->bUseHitZones = 0;
  info->iKind = DAMAGE_EXPLOSION;
  info->iSource = 0;
  info->iReserved = 0;
}

}  // namespace

// Properties -------------------------------------------------------------------------------------

void Explode::RegisterMessages() {
  // Looked up from both ReadRoutineProperties and CopyFrom, so a routine has its ids whether it
  // was read or copied.
  m_msgDamage = EngineMessageId("DamageInfo");
  m_msgWarning = EngineMessageId("Explode_Warning");
}

void Explode::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  RegisterMessages();
  // The reads follow the order of the properties, so they cannot be rearranged.
  m_radius = float(reader->GetFloat());
  m_innerRadius = float(reader->GetFloat());
  m_maxDamage = float(reader->GetFloat());
  m_ignored = reader->GetInt();
  m_explodeAtStart = reader->GetBool();
  m_trigger = reader->GetWord();
  m_sound = u32(reader->GetInt());
  m_soundVariation = reader->GetShort();
  m_soundFlag = reader->GetBool();
  // Written as a negation so that a radius that is not a number is warned about too. The values
  // are kept, and DamageAt copes with them.
  if (!(m_radius > m_innerRadius))
    SysCom->SetSource(ZSRC)->Printf("WARNING: Explode %s: fRadius %g is not above fInnerRadius %g",
                                    owner ? owner->GetShownName() : "<NONAME>", double(m_radius),
                                    double(m_innerRadius));
}

void Explode::OnStart() {
  ZGEOM* geom = GetAttachedGeom();
  // An inactive geom does not go off at its start.
  if (!geom || !geom->GetNode() || geom->GetNode()->Has(ZBaseGeom::Inactive)) return;
  if (m_explodeAtStart) Detonate(ModeOwnGeom, 0, nullptr, nullptr);
}

void Explode::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<Explode*>(other);
  if (!source) return;
  RegisterMessages();
  m_radius = source->m_radius;
  m_innerRadius = source->m_innerRadius;
  m_maxDamage = source->m_maxDamage;
  m_ignored = source->m_ignored;
  m_explodeAtStart = source->m_explodeAtStart;
  m_trigger = source->m_trigger;
  m_sound = source->m_sound;
  m_soundVariation = source->m_soundVariation;
  m_soundFlag = source->m_soundFlag;
  // A copy that explodes at start may go off right here and be deleted by it, so this must stay
  // the last step, after all values are in place.
  OnStart();
}

// Messages ---------------------------------------------------------------------------------------

int Explode::OnMessage(u16 message, uword data) {
  if (IsMessage(message, EngineMessageId("EXPLODE_Explode_Impact"))) {
    // Without its impact record the hook is called and nothing explodes.
    Detonate(ModeOwner, 0, ZMsgRecord<ZImpactRecord>::From(data), nullptr);
  } else if (IsMessage(message, m_trigger)) {
    OnTrigger(data);
  } else if (IsMessage(message, m_msgWarning)) {
    if (const ZVec3* point = ZMsgRecord<ZVec3>::From(data)) RelayWarning(*point);
  }
  return 0;
}

void Explode::OnTrigger(uword data) {
  ZProfileScope timed("Explode");
  const ExplodeTriggerRecord* record = ZMsgRecord<ExplodeTriggerRecord>::From(data);
  // An owner takes precedence: a record with both an owner and a list explodes without the list's
  // limit. Without a usable record the bomb's own geom answers for the blast.
  if (record && record->owner) {
    Detonate(ModeOwner, record->owner, nullptr, nullptr);
  } else if (record && record->list) {
    Detonate(ModeDamageList, 0, nullptr, record->list);
  } else {
    Detonate(ModeOwnGeom, 0, nullptr, nullptr);
  }
}

ZVec3 Explode::TargetPointOf(ZGEOM* character) {
  ZVec3 point = WorldPositionOf(character);
  // The lifted point stands for the character in the range tests, the blast direction and the hit
  // position.
  point.y += TargetPointLift;
  return point;
}

void Explode::RelayWarning(const ZVec3& point) {
  ZLWGameData* data = ZLWGameData::Get();
  ZGEOM* geom = GetAttachedGeom();
  if (!data || !geom) return;
  // The references are gathered before anything is sent, so a receiver cannot disturb the search
  // while it runs.
  std::vector<u32> warned;
  int iterator = -1;
  // The iterator starts at -1 and is moved on by the call. The distance is then tested again from
  // the lifted point, squared to spare the root.
  while (ZLNKWHANDS* character = data->NextCharacterInRadius(point, m_radius, &iterator))
    if (Vec3DistanceSq(TargetPointOf(character), point) <= m_radius * m_radius)
      warned.push_back(ZGEOM::RefOf(character));
  const ZGeomLiveRef own(geom);
  ZScriptEventSender warning("Explode_Warning", {point.x, point.y, point.z}, ZScriptEventSender::Name::Own);
  for (u32 ref : warned) {
    warning.SendTo(ZGEOM::GeomOf(ref), geom);
    // Once the bomb is gone its geom can no longer be named as the sender, so the remaining
    // characters are not warned.
    if (!own.Alive()) return;
  }
}

// The explosion ----------------------------------------------------------------------------------

float Explode::DamageAt(float distance) const {
  // Radii that are equal or reversed would divide by zero or turn the fall-off round, so MinSpan
  // takes their place.
  const float span = m_radius > m_innerRadius ? m_radius - m_innerRadius : MinSpan;
  // With radii 10 and 2 and a maximum of 100, distance 6 gives 50 and distance 10 gives 0. Inside
  // the inner radius the result passes the maximum, 125 at distance 0; HurtObjects caps it,
  // HurtCharacters does not.
  return (1.0f - (distance - m_innerRadius) / span) * m_maxDamage;
}

u32 Explode::OwnGeomOwner() {
  ZGEOM* geom = GetAttachedGeom();
  // Only a ZLNKOBJ can be its own owner; for any other geom the blast has owner 0.
  return geom && geom->IsKindOf(ZLNKOBJ::TypeId) ? ZGEOM::RefOf(geom) : 0;
}

bool Explode::ResolveOwner(s32 mode, u32 owner, const ZImpactRecord* impact, u32* resolved) {
  switch (mode) {
    case ModeOwnGeom:
    case ModeDamageList:
      *resolved = OwnGeomOwner();
      return true;
    case ModeOwner:
      // This mode needs someone to blame. A named owner goes before the impact's shooter, and on
      // failure the result is left unwritten.
      if (!owner && !impact) {
        Z_FAIL("an explosion of mode 1 names its owner or its impact");
        return false;
      }
      *resolved = owner ? owner : impact->shooter;
      return true;
    default:
      Z_FAIL("an explosion's mode is 0, 1 or 2");
      return false;
  }
}

void Explode::Detonate(s32 mode, u32 owner, const ZImpactRecord* impact, ZBombDamageList* list) {
  ZGEOM* geom = GetAttachedGeom();
  u32 resolved = 0;
  if (!geom || !geom->GetNode() || !ResolveOwner(mode, owner, impact, &resolved)) return;
  // Taken before the sound and the first delivery, so it covers everything that could delete the
  // bomb.
  const ZGeomLiveRef own(geom);
  if (GameData) m_trackLinkRef = ZGEOM::RefOf(GameData->trackLinkList);
  // The centre is copied now, so both passes measure from the same point even if the bomb moves.
  const ZVec3 centre = WorldPositionOf(geom);
  PlaySound();
  if (!own.Alive()) return;
  // The list is passed on only in its own mode. False means the bomb is gone, so the objects are
  // left out.
  if (!HurtCharacters(centre, resolved, own, mode == ModeDamageList ? list : nullptr)) return;
  HurtObjects(centre, resolved, own);
}

void Explode::PlaySound() {
  ZGEOM* geom = GetAttachedGeom();
  ZGEOM* parent = geom->GetParent();
  ZEngineDataBase* database = EngineDataBase();
  if (!m_sound || !parent || !database) return;
  // The sound is added to the parent, not to the bomb's own geom. Detonate has already tested the
  // geom and its node.
  const u32 id = parent->AddSound3D(nullptr, geom->GetNode()->GetPos(), m_sound, SOUNDKIND_BANKEVENT, 0, 0);
  ZSoundObject* record = database->GetSoundObject(id);
  if (!record) return;
  // A variation of 100 and a draw of 0.5 give an offset of 50; the fraction is cut off.
  SetSoundPitchOffset(record, TruncToInt32(EngineRandomUnit() * float(m_soundVariation)));
  // The sound's mode: the module's own state word runs its life and is left to it.
  record->priorityClass = 1;
  record->volumeFactor = SoundVolume;
  // The bit is only ever cleared here; with the flag set, the sound keeps what it was created
  // with.
  if (!m_soundFlag) record->flags &= ~u32(SOUNDFLAG_OCCLUDABLE);
}

bool Explode::Deliver(ZGEOM* victim, const ZMsgRecord<DamageInfo>& record, const ZGeomLiveRef& own) {
  victim->ReceiveMessage(m_msgDamage, record.Data(), GetAttachedGeom());
  // False tells the caller to stop at once, without touching the routine again.
  return own.Alive();
}

bool Explode::HurtCharacters(const ZVec3& centre, u32 owner, const ZGeomLiveRef& own, ZBombDamageList* list) {
  ZLWGameData* data = ZLWGameData::Get();
  // True here means the bomb still exists, not that anyone was hurt, so the objects still get
  // their turn.
  if (!data) return true;
  ZGEOM* geom = GetAttachedGeom();
  // The blast is measured where the bomb stood when it went off, as its centre is: its frame is
  // taken once for every character.
  const ZBaseGeom& box = *geom->GetNode();
  const ZWorldFrame frame = ZWorldFrame::Of(box);
  // A receiver may delete the list's geom: it is looked up again for every character.
  const u32 listGeom = list ? ZGEOM::RefOf(list->GetAttachedGeom()) : 0;
  std::vector<u32> reached;
  int iterator = -1;
  while (ZLNKWHANDS* character = data->NextCharacterInRadius(centre, m_radius, &iterator))
    reached.push_back(ZGEOM::RefOf(character));
  // One record serves the pass, written afresh for every character.
  DamageInfo info;
  const ZMsgRecord<DamageInfo> record(&info);
  for (u32 ref : reached) {
    ZGEOM* character = ZGEOM::GeomOf(ref);
    // An earlier victim's reaction may have deleted this one.
    if (!character) continue;
    const ZVec3 target = TargetPointOf(character);
    const float distance = DistanceToBox(box, frame.ToLocal(target));
    // The search went by the bomb's centre, while this measures from its box. A character exactly
    // at the radius passes but takes 0 damage.
    if (distance > m_radius) continue;
    if (list) {
      ZBombDamageList* current = ZBombDamageList::Of(ZGEOM::GeomOf(listGeom));
      // If the list has been deleted, the characters still to come are spared.
      if (!current || !current->IsInside(target)) continue;
    }
    StartExplosionDamage(&info, owner);
    info.vDirection = DirectionFromTo(centre, target);
    ZVec3 spread = RandomDirection();
    // Shrinking x and z to a tenth leaves the hit point scattered mostly up and down. The vector
    // is not brought back to unit length.
    spread.x *= 0.1f;
    spread.z *= 0.1f;
    info.vPosition = target + spread * HitPointSpread;
    info.fAmount = DamageAt(distance);
    if (!Deliver(character, record, own)) return false;
  }
  return true;
}

bool Explode::HurtObjects(const ZVec3& centre, u32 owner, const ZGeomLiveRef& own) {
  if (!GameData) return true;
  // A receiver may register or drop damageable objects: the pass runs over the list as it was.
  const std::vector<u32> objects = GameData->damageables;
  // One record serves the pass, written afresh for every object.
  DamageInfo info;
  const ZMsgRecord<DamageInfo> record(&info);
  for (u32 ref : objects) {
    ZGEOM* object = ZGEOM::GeomOf(ref);
    if (!object || !object->GetNode()) continue;
    // Measured the other way round from the characters: from the blast's centre to the object's
    // box, so a large object is hit by its nearest side.
    const float distance = DistanceToBox(object, centre);
    if (distance >= m_radius) continue;
    StartExplosionDamage(&info, owner);
    info.vPosition = WorldPositionOf(object);
    info.vDirection = DirectionFromTo(centre, info.vPosition);
    // Objects within the inner radius get the maximum and no more.
    info.fAmount = std::min(DamageAt(distance), m_maxDamage);
    if (!Deliver(object, record, own)) return false;
  }
  return true;
}

// Saved state ------------------------------------------------------------------------------------

bool Explode::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // Only this reference is stored; the blast's settings are not part of the record.
  writer->Write(m_trackLinkRef);
  return true;
}

bool Explode::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // Read right after the base class's part, in the order SaveState wrote them.
  reader->Read(&m_trackLinkRef);
  return !reader->HasFailed();
}
