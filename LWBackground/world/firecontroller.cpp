/*
 * Runs the level's fires: slots are boxes of flame that sources add and remove, and burning
 * characters are entries with an owner and a time left. Each frame OnFrameUpdate takes one slot in
 * turn, which may ignite, warn or damage what it reaches, then counts down the burning entries and
 * emits their flames. Warnings and damage go out on frames where the clock enters a new second. A
 * receiver may delete geoms, slots or the controller itself, so targets are gathered as references
 * before anything is sent, and after a send the controller's own geom is checked before members
 * are used again.
 */
#include "LWBackground/firecontroller.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/explode.h"
#include "LWBackground/firesound.h"
#include "LWBackground/levelobjectaids.h"
#include "LWBackground/particlesink.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zboneid.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_FireController = FireController;
ZROUT_CLASSINFO(ZGEOM_FireController, "FireController", "ZGEOM", 0, 0x837);

namespace {

constexpr ZTime TicksPerSecond = 1024;

// A geom that is not a ZCTRLIKLNKOBJ counts as not dead.
bool IsDead(ZGEOM* geom, ZCastCache<ZGEOM, ZCTRLIKLNKOBJ>& kinds) {
  ZCTRLIKLNKOBJ* character = kinds.Cast(geom);
  return character && character->IsDead();
}

bool IsMultiplayer() { return SysInterface && SysInterface->MultiplayerMode != 0; }

// Whether the clock's whole seconds changed this frame.
bool WholeSecondPassed() {
  if (!SysInterface) return false;
  // Integer division gives the whole second of each time: going from 2047 to 2048 ticks changes 1
  // to 2 and answers true, going from 2048 to 2080 stays at 2 and answers false. A frame longer
  // than a second still counts once.
  return SysInterface->GetEngineTime() / TicksPerSecond !=
         SysInterface->GetPreviousEngineTime() / TicksPerSecond;
}

// The character's position plus its bounding-box centre, in world space.
ZVec3 BurningCentreOf(ZGEOM* character) {
  ZVec3 centre = WorldPositionOf(character);
  // The box centre is an offset in the character's own axes, so it is turned as a direction before
  // it is added. Without a node the plain position is used.
  if (ZBaseGeom* node = character->GetNode()) centre += character->LocalToWorldDir(node->GetBoundCenter());
  return centre;
}

// Flames burn at these bones.
constexpr BoneId FlameBones[] = {BoneId::LEFT_CALF, BoneId::RIGHT_FOREARM};

// The bone's position in world space; the character's origin when it has no such bone.
ZVec3 BonePoint(ZGEOM* character, BoneId id) {
  ZVec3 local{};
  auto* body = dynamic_cast<ZIKLNKOBJ*>(character);
  const int bone = body ? body->GetBoneIndex(int(id)) : -1;
  if (bone >= 0) body->GetBonePosition(bone, &local);
  return character->LocalToWorldPoint(local);
}

}  // namespace

bool FireSlotHolds(const FireSlot& slot, const ZVec3& point, float scale) {
  // The point is brought into the box's own axes, so that a turned box needs just one comparison
  // per axis. With a half size of 100 and a scale of 2, a local value of 199 is inside and 200 is
  // outside. The negated comparison also refuses a value that is not a number.
  const ZVec3 local = slot.orientation.ParentToLocal(point - slot.centre);
  for (int axis = 0; axis < 3; axis++)
    if (!(std::fabs(local[axis]) < slot.halfSize[axis] * scale)) return false;
  return true;
}

FireController::~FireController() { ZGameData::ForgetInGameData(this); }

FireController* FireController::Level() {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->fireController : nullptr;
}

void FireController::Register() {
  if (ZLWGameData* data = ZLWGameData::Get()) data->fireController = this;
}

// Keeps the pointer and does not copy the slot, so the source must call RemoveFire before its slot
// goes away: OnFrameUpdate reads through it.
bool FireController::AddFire(FireSlot* slot) {
  if (!slot) return false;
  if (int(m_slots.size()) >= MaxSlots) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: FireController: no room for fire slot %d", int(m_slots.size()));
    return false;
  }
  SysCom->SetSource(ZSRC)->Printf("Adding %d", int(m_slots.size()));
  m_slots.push_back(slot);
  // A cursor at the end makes the next frame start over at slot 0.
  m_cursor = m_slots.size();
  return true;
}

void FireController::RemoveFire(FireSlot* slot) {
  auto found = std::find(m_slots.begin(), m_slots.end(), slot);
  if (found == m_slots.end()) return;
  m_slots.erase(found);
  // The erase has shifted the later slots, so the round starts again instead of going on from an
  // index that may now mean another slot.
  m_cursor = m_slots.size();
  SysCom->SetSource(ZSRC)->Printf("Removing %d", int(m_slots.size()));
}

bool FireController::HasFire(const FireSlot* slot) const {
  return std::find(m_slots.begin(), m_slots.end(), slot) != m_slots.end();
}

void FireController::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_flameSystem = u32(reader->GetInt());
  // Sources find the controller when they initialise, whichever comes first in the level.
  Register();
}

void FireController::OnInit() {
  Register();
  FindAssets();
}

void FireController::FindAssets() {
  m_msgDamage = LevelObjects::Message("DamageInfo");
  ZSoundDllBase* module = EngineSoundModule();
  // With no sound module the sound is 0, and Ignite then starts characters burning silently.
  m_burnSound = module ? module->FindSound("*Molotov_Stand") : 0;
}

bool FireController::IsBurning(u32 character) const {
  return std::any_of(m_burning.begin(), m_burning.end(),
                     [character](const Burning& entry) { return entry.character == character; });
}

// Answers whether the character burns afterwards. One that burns already keeps its owner and its
// remaining time, so standing in a fire does not prolong the burn; false means that the list is
// full.
bool FireController::Ignite(ZGEOM* character, u32 owner, float remaining) {
  const u32 ref = ZGEOM::RefOf(character);
  if (IsBurning(ref)) return true;
  if (int(m_burning.size()) >= MaxBurning) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: FireController: no room for burning character %s",
                                    character->GetName());
    return false;
  }
  Burning entry;
  entry.character = ref;
  entry.owner = owner;
  // SpreadTo may measure from this entry before EmitFlames has stored a centre for it, so it needs
  // a usable point from the start.
  entry.lastCentre = Explode::TargetPointOf(character);
  entry.remaining = remaining;
  // The limit is compared with the number of characters already burning, not with the number of
  // sounds playing; those beyond it burn without a sound.
  if (m_burnSound && int(m_burning.size()) < MaxBurningSounds)
    entry.sound = character->AddSound3D(nullptr, {}, m_burnSound, SOUNDKIND_BANKEVENT, 0, 0);
  m_burning.push_back(entry);
  return true;
}

// The frame ----------------------------------------------------------------------------------------

void FireController::OnFrameUpdate() {
  const float delta = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  const bool wholeSecond = WholeSecondPassed();
  // Taken before anything is sent: afterwards this object may no longer exist, and the reference
  // can still be tested without touching a member.
  const u32 own = ZGEOM::RefOf(GetAttachedGeom());
  if (!m_slots.empty()) {
    // One slot is checked per frame, so with 8 slots each has its turn every eighth frame. The
    // wrap also catches the end position that AddFire and RemoveFire set.
    if (m_cursor >= m_slots.size()) m_cursor = 0;
    // A copy: a warned or hurt receiver may delete the slot's source.
    const FireSlot slot = *m_slots[m_cursor++];
    CheckSlot(slot, wholeSecond);
    if (!ZGEOM::RefAlive(own)) return;
  }
  // The countdown takes the raw time step, while the flames take the filtered one from FrameTime.
  // After a false answer the controller is gone and nothing more may run.
  if (UpdateBurning(delta, wholeSecond)) EmitFlames(FrameTime());
}

void FireController::CheckSlot(const FireSlot& slot, bool wholeSecond) {
  ZLWGameData* data = ZLWGameData::Get();
  if (!data) return;
  std::vector<u32> reached;
  int iterator = -1;
  // The length of the half sizes is the distance from the centre to a corner, so the sphere
  // encloses the whole enlarged box: half sizes of 30, 40 and 120 give 130, times DangerScale.
  const float radius = slot.halfSize.Length() * DangerScale;
  while (ZLNKWHANDS* character = data->NextCharacterInRadius(slot.centre, radius, &iterator))
    reached.push_back(ZGEOM::RefOf(character));
  std::vector<u32> warned;
  for (u32 ref : reached) {
    ZGEOM* character = ZGEOM::GeomOf(ref);
    // Characters that already burn or are dead are neither ignited nor warned again.
    if (character && !IsBurning(ref) && !IsDead(character, m_characterKinds))
      CheckCharacter(slot, character, wholeSecond, &warned);
  }
  // Warnings go out after all characters have been checked, and one of them may end the
  // controller, so its geom is tested before the objects get their turn.
  const u32 own = ZGEOM::RefOf(GetAttachedGeom());
  WarnCharacters(slot, warned);
  if (wholeSecond && ZGEOM::RefAlive(own)) BurnObjects(slot);
}

// Ignites a character inside the box, notes one inside the enlarged box for a warning, and lets
// burning neighbours pass their fire on. The slot's owner is spared the spreading here but not the
// box itself, and in multiplayer nothing spreads. If the box has just ignited the character,
// SpreadTo returns at once.
void FireController::CheckCharacter(const FireSlot& slot, ZGEOM* character, bool wholeSecond,
                                    std::vector<u32>* warned) {
  const ZVec3 target = Explode::TargetPointOf(character);
  if (FireSlotHolds(slot, target)) Ignite(character, slot.owner, slot.fBurnTime);
  if (wholeSecond && FireSlotHolds(slot, target, DangerScale)) warned->push_back(ZGEOM::RefOf(character));
  if (!IsMultiplayer() && ZGEOM::RefOf(character) != slot.owner) SpreadTo(character);
}

void FireController::SpreadTo(ZGEOM* character) {
  const u32 ref = ZGEOM::RefOf(character);
  if (IsBurning(ref)) return;
  const ZVec3 target = Explode::TargetPointOf(character);
  for (const Burning& entry : m_burning) {
    if (entry.character == ref || !ZGEOM::GeomOf(entry.character)) continue;
    if (Vec3DistanceSq(target, entry.lastCentre) <= SpreadRadius * SpreadRadius) {
      // The new entry takes over the neighbour's owner and its remaining time, not a full burn: a
      // neighbour with 3 seconds left passes on 3 seconds, so fire handed round a group does not
      // renew itself. Ignite may reallocate the list being walked, so the loop is left right after
      // it.
      const Burning source = entry;
      Ignite(character, source.owner, source.remaining);
      return;
    }
  }
}

void FireController::WarnCharacters(const FireSlot& slot, const std::vector<u32>& warned) {
  if (warned.empty()) return;
  ZGEOM* geom = GetAttachedGeom();
  const u32 own = ZGEOM::RefOf(geom);
  const ZVec3 half = slot.halfSize * DangerScale;
  ZScriptEventSender warning("DangerBox",
                             {slot.centre.x, slot.centre.y, slot.centre.z, half.x, half.y, half.z},
                             ZScriptEventSender::Name::Own);
  for (u32 ref : warned) {
    // The sender pointer stays usable because the loop ends as soon as the controller's geom is
    // gone.
    if (ZGEOM* character = ZGEOM::GeomOf(ref)) warning.SendTo(character, geom);
    if (!ZGEOM::RefAlive(own)) return;
  }
}

// Works in two passes, because an object that takes damage may change the shared list of
// damageable objects. The first pass drops references that no longer resolve and collects those
// inside the box, the second delivers.
void FireController::BurnObjects(const FireSlot& slot) {
  if (!GameData) return;
  std::vector<u32> victims;
  std::vector<u32>& objects = GameData->damageables;
  for (size_t i = 0; i < objects.size();) {
    ZGEOM* object = ZGEOM::GeomOf(objects[i]);
    if (!object) {
      // The next reference moves into this place, so the index stays where it is.
      objects.erase(objects.begin() + std::ptrdiff_t(i));
      continue;
    }
    if (FireSlotHolds(slot, WorldPositionOf(object))) victims.push_back(objects[i]);
    i++;
  }
  const u32 own = ZGEOM::RefOf(GetAttachedGeom());
  for (u32 ref : victims) {
    if (ZGEOM* object = ZGEOM::GeomOf(ref)) Deliver(object, slot.owner, ObjectDamage, {0.0f, 1.0f, 0.0f});
    if (!ZGEOM::RefAlive(own)) return;
  }
}

bool FireController::BurnEnds(ZGEOM* character, float remaining) const {
  // The missing character is tested first, since the later tests need one. A remaining time of
  // exactly 0 still burns for this frame; it has to fall below 0.
  if (!character || IsDead(character, m_characterKinds) || remaining < 0.0f) return true;
  ZLWHERO* hero = m_heroKinds.Cast(character);
  // Water puts out the hero alone; for other characters the flags are not looked at.
  return hero && (hero->GetControlFlags() & (ZLWHERO::FlagWading | ZLWHERO::FlagSwimming)) != 0;
}

void FireController::EndBurning(size_t index) {
  // Read before the erase, which destroys the entry. The character is released last, when the list
  // no longer holds it, and a reference that no longer resolves is skipped by the cast.
  const u32 ref = m_burning[index].character;
  FireSound::Stop(m_burning[index].sound);
  m_burning.erase(m_burning.begin() + std::ptrdiff_t(index));
  if (auto* character = dynamic_cast<ZCTRLIKLNKOBJ*>(ZGEOM::GeomOf(ref))) character->ReleaseFromBlast();
}

// Counts all entries down first and delivers the damage afterwards from copies, since a receiver
// may change the list or delete the controller. Damage follows the clock's seconds and not the
// moment of ignition, so a burn of 2.5 seconds hurts two or three times. Answers false once the
// controller's geom is gone.
bool FireController::UpdateBurning(float delta, bool wholeSecond) {
  std::vector<Burning> hurt;
  for (size_t i = 0; i < m_burning.size();) {
    Burning& entry = m_burning[i];
    ZGEOM* character = ZGEOM::GeomOf(entry.character);
    if (BurnEnds(character, entry.remaining - delta)) {
      EndBurning(i);
      continue;
    }
    entry.remaining -= delta;
    // Applied again on each frame of the last FadeTime, not once.
    if (entry.remaining < FadeTime) FireSound::Fade(entry.sound, FadeFactor);
    if (wholeSecond) hurt.push_back(entry);
    i++;
  }
  const u32 own = ZGEOM::RefOf(GetAttachedGeom());
  for (const Burning& entry : hurt) {
    if (ZGEOM* character = ZGEOM::GeomOf(entry.character)) Deliver(character, entry.owner, BurnDamage, {});
    if (!ZGEOM::RefAlive(own)) return false;
  }
  return true;
}

float FireController::FrameTime() {
  const float delta = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  // An infinite step would leave the flame accumulator at minus infinity and the loops in
  // EmitFlames would not end. A step that is not a number would stay in the accumulator and stop
  // the flames for good. Both count as 0, as does a negative step.
  return std::isfinite(delta) && delta > 0.0f ? delta : 0.0f;
}

void FireController::EmitFlames(float delta) {
  const ParticleSink sink = ParticleSink::Of(m_flameSystem);
  const ZTime now = EngineNow();
  // The accumulator falls by the frame's time, and a negative value is time for which flames are
  // still due.
  m_flameAccumulator -= delta;
  for (Burning& entry : m_burning) {
    ZGEOM* character = ZGEOM::GeomOf(entry.character);
    if (!character) continue;
    const ZVec3 centre = BurningCentreOf(character);
    // A frame that takes no time gives no speed.
    const ZVec3 velocity = delta > 0.0f ? (centre - entry.lastCentre) * (1.0f / delta) : ZVec3{};
    // Stored even when there is no particle sink, because SpreadTo measures its distance from this
    // point.
    entry.lastCentre = centre;
    if (!sink) continue;
    // Each character walks its own copy of the accumulator, so all get the same number of flames;
    // the member itself moves on once, after the loop. From -0.5 with a step of 0.25 there are two
    // rounds, at -0.5 and -0.25, and these values date the flames back within the elapsed time
    // instead of bunching them at the present moment.
    for (float running = m_flameAccumulator; running < 0.0f; running += FlameStep) {
      // Subtracting the spread centres the offset: a draw of 0.5 gives 0 on that axis, a draw of 0
      // gives minus FlameSpread. Both bones share the offset of a round.
      const ZVec3 offset =
          ZVec3{EngineRandomUnit(), EngineRandomUnit(), EngineRandomUnit()} * (2.0f * FlameSpread) -
          ZVec3{FlameSpread, FlameSpread, FlameSpread};
      for (BoneId bone : FlameBones)
        sink.Emit(BonePoint(character, bone) + offset, velocity, ZTimeAddSeconds(now, running));
    }
  }
  while (m_flameAccumulator < 0.0f) m_flameAccumulator += FlameInterval;
}

// The record lives on this stack frame and is built anew for each victim, so what one receiver
// writes into it does not reach the next. The victim may delete the controller, so callers test
// their own geom afterwards.
void FireController::Deliver(ZGEOM* victim, u32 owner, float amount, const ZVec3& direction) {
  DamageInfo sent;
  sent.rOwner = owner;
  sent.iKind = FireDamageKind;
  sent.vDirection = direction;
  sent.fAmount = amount;
  ZMsgRecord<DamageInfo> record(&sent);
  victim->ReceiveMessage(m_msgDamage, record.Data(), GetAttachedGeom());
}

// Saved state --------------------------------------------------------------------------------------

bool FireController::SaveState(ZSaveGame* writer) {
  // The order of the fields must stay the same as in LoadState. Fire slots, the cursor and the
  // flame accumulator are not written.
  ZRoutineBase::SaveState(writer);
  writer->Write(s32(m_burning.size()));
  for (const Burning& entry : m_burning) {
    writer->Write(entry.remaining);
    writer->Write(entry.character);
    writer->Write(entry.owner);
    writer->Write(entry.sound);
    writer->Write(entry.lastCentre);
  }
  return true;
}

bool FireController::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  Register();
  FindAssets();
  m_burning.clear();
  s32 count = 0;
  reader->Read(&count);
  // The count is checked before any entry is read, so a damaged number cannot drive the loop. A
  // refused record leaves nobody burning.
  if (count < 0 || count > MaxBurning || reader->HasFailed()) {
    reader->SetFailed();
    return false;
  }
  for (s32 i = 0; i < count; i++) {
    Burning entry;
    reader->Read(&entry.remaining);
    reader->Read(&entry.character);
    reader->Read(&entry.owner);
    reader->Read(&entry.sound);
    reader->Read(&entry.lastCentre);
    // A sound that cannot be found again is cleared, and the character goes on burning without it.
    if (!FireSound::Of(entry.sound)) entry.sound = 0;
    // Entries whose character no longer resolves are dropped, but after all five fields have been
    // read, so that the next entry starts at the right place.
    if (ZGEOM::GeomOf(entry.character)) m_burning.push_back(entry);
  }
  // A cut record leaves nobody burning rather than entries read from past its end.
  if (reader->HasFailed()) m_burning.clear();
  return !reader->HasFailed();
}
