// The demolition charge.
#include "LWBackground/zlwitembomb.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/explode.h"
#include "LWBackground/zbombdamagelist.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"

// The init, start and frame events drive the charge through OnInit, OnStart and OnFrameUpdate;
// Blow drops the frame event when the countdown is over.
ZROUT_CLASSINFO(ZLWItemBomb, "ZLWItemBomb", "ZGEOM", 0, EVENT_INIT | EVENT_START | EVENT_FRAME);

namespace {

// Without the system interface the step is zero, so the countdown stands still.
float FrameStepSeconds() {
  return SysInterface
             ? ZTimeToSeconds(ZTimeSub(SysInterface->GetEngineTime(), SysInterface->GetPreviousEngineTime()))
             : 0.0f;
}

CCom* SceneValues() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetSceneCom() : nullptr;
}

}  // namespace

// Resolved from the scene value at each call and never kept, because the geom that holds the list
// can vanish during the blast.
ZBombDamageList* ZLWItemBomb::PublishedDamageList() {
  return ZBombDamageList::Of(ZGEOM::GeomOf(SceneRef(DamageListValue)));
}

// Set-up -----------------------------------------------------------------------------------------

void ZLWItemBomb::RegisterMessages() {
  m_msgExplode = EngineMessageId("EXPLODE_explode");
  m_msgItemNotify = EngineMessageId("MSG_ITEMNOTIFY");
  m_msgActivate = EngineMessageId("Activate");
  m_msgEventStarted = EngineMessageId("MSG_EVENT_STARTED");
}

// The reads must stay in this order, as each takes the next integer from the stream.
void ZLWItemBomb::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  RegisterMessages();
  m_lightTemplate = u32(reader->GetInt());
  m_blastTemplate = u32(reader->GetInt());
  m_tickSound = u32(reader->GetInt());
  m_elapsed = 0.0f;
  m_startPending = true;
}

void ZLWItemBomb::OnInit() { MakeLight(); }

// The light hangs under the root group and not under the charge, which is why UpdateLight moves it
// by hand and Blow deletes it explicitly. With no template or root group the charge simply has no
// light, and later uses of m_light find nothing.
void ZLWItemBomb::MakeLight() {
  ZGEOM* lightTemplate = ZGEOM::GeomOf(m_lightTemplate);
  ZEngineDataBase* database = EngineDataBase();
  ZGROUP* root = database ? database->GetRootGroup() : nullptr;
  if (!lightTemplate || !root) return;
  const u32 own = ZGEOM::RefOf(GetAttachedGeom());
  ZGEOM* light = lightTemplate->DuplicateAndInit(root, nullptr, nullptr, nullptr, nullptr, nullptr, true);
  // Initialising the copy runs its routines, which may take the charge with them.
  if (!light || !ZGEOM::RefAlive(own)) return;
  m_light = ZGEOM::RefOf(light);
  ZBaseGeom* node = light->GetNode();
  node->ModifyFlags(ZBaseGeom::LightListDirty | ZBaseGeom::HasLightList, 0);
  light->Activate();
  light->SetHidden(false);
  node->SetDynamic(true);
  node->ModifyFlags(ZBaseGeom::RoomAssign, 0);
  if (auto* lamp = dynamic_cast<ZLIGHT*>(light)) {
    lamp->MakeDynamic();
    lamp->SetColor(LightColour);
  }
  if (auto* omni = dynamic_cast<ZOMNILIGHT*>(light)) {
    omni->SetNearRange(LightNearRange);
    omni->SetFarRange(LightFarRange);
  }
}

void ZLWItemBomb::OnStart() {
  // May resolve to nothing; OnFrameUpdate and Blow test the reference before they notify.
  m_notify = SceneRef(NotifyValue);
  // Placed, the charge shows its whole countdown until its first frame.
  ZLWGameData* data = ZLWGameData::Get();
  if (ZGameOSD* hud = data ? data->GetGameOSD(0) : nullptr) hud->SetBombTimer(CountdownSeconds - m_elapsed);
}

// Message ids are registered here as well, since a copy need not have read its properties. m_light
// is left out on purpose of ownership: Blow deletes the light, so two charges sharing one would
// lose it when the first went off.
void ZLWItemBomb::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZLWItemBomb*>(other);
  if (!source) return;
  RegisterMessages();
  m_notify = source->m_notify;
  m_startPending = source->m_startPending;
  m_elapsed = source->m_elapsed;
  m_tickSound = source->m_tickSound;
  m_blastTemplate = source->m_blastTemplate;
  m_lightTemplate = source->m_lightTemplate;
}

// The countdown ----------------------------------------------------------------------------------

void ZLWItemBomb::OnFrameUpdate() {
  const float before = m_elapsed;
  m_elapsed += FrameStepSeconds();
  UpdateLight();
  ZLWGameData* data = ZLWGameData::Get();
  if (ZGameOSD* hud = data ? data->GetGameOSD(0) : nullptr)
    hud->SetBombTimer(std::max(0.0f, CountdownSeconds - m_elapsed));
  // Ticks when the whole second changes: 3.98 to 4.01 ticks, 4.01 to 4.03 does not, and a long
  // frame from 3.5 to 6.2 ticks once.
  if (std::floor(m_elapsed) != std::floor(before)) PlayTick();
  if (m_elapsed > CountdownSeconds) {
    Blow();
    // Blow may have deleted the charge and this routine with it, so no member may be touched after
    // it.
    return;
  }
  // The start notice waits until its receiver exists and is then sent once; a missing receiver
  // leaves it pending for the next frame.
  if (m_startPending && ZGEOM::GeomOf(m_notify)) {
    m_startPending = false;
    Notify(m_msgEventStarted);
  }
}

void ZLWItemBomb::PlayTick() {
  if (EngineSoundModule() && m_tickSound) SoundPlayOnce(m_tickSound);
}

void ZLWItemBomb::UpdateLight() {
  ZGEOM* light = ZGEOM::GeomOf(m_light);
  ZGEOM* geom = GetAttachedGeom();
  if (!light || !geom || !geom->GetNode()) return;
  ZVec3 position = geom->GetNode()->LocalToWorldPoint(ZVec3{});
  // The light floats LightHeight above the charge and bobs one unit up and down, once in about 6.3
  // seconds.
  position.y += LightHeight + std::cos(m_elapsed);
  ZMat3 identity;
  identity.SetIdentity();
  light->SetRootTM(identity, position);
  if (auto* lamp = dynamic_cast<ZLIGHT*>(light)) {
    // Maps the cosine from -1..1 to 0..255 and shifts it into the red byte. At 0 seconds red is
    // 255, at about 0.39 seconds it is 0, so the light pulses roughly every 0.79 seconds. The min
    // keeps the value from spilling out of its byte.
    const u32 red = u32(std::trunc((std::cos(8.0f * m_elapsed) + 1.0f) * 0.5f * 255.0f));
    lamp->SetColor(std::min(red, 255u) << 16);
  }
}

// Sets off the charge in a fixed order: its own geom hears the explode message, the blast object
// is made, the light goes, the receiver is notified, and the charge is deleted. Each of these can
// run other routines that delete the charge, so its reference is kept in a local and tested before
// members are used again.
void ZLWItemBomb::Blow() {
  ZGEOM* geom = GetAttachedGeom();
  const u32 own = ZGEOM::RefOf(geom);
  {
    ExplodeTriggerRecord record{0, PublishedDamageList()};
    ZMsgRecord<ExplodeTriggerRecord> sent(&record);
    geom->ReceiveMessage(m_msgExplode, sent.Data(), nullptr);
  }
  if (!ZGEOM::RefAlive(own)) return;
  // The blast may have taken the list's geom: it is looked up again.
  if (!StartBlast(PublishedDamageList())) return;
  // Stops the countdown, so that no further frame can call Blow again.
  ClearTimerFlags(EVENT_FRAME, false);
  // The light is the charge's own, whoever hears of the blast.
  if (ZGEOM* light = ZGEOM::GeomOf(m_light)) delete light;
  m_light = 0;
  if (!ZGEOM::RefAlive(own)) return;
  // Last: the notified object may delete the charge (or what holds it) itself.
  if (ZGEOM::GeomOf(m_notify)) Notify(m_msgItemNotify);
  if (ZGEOM* charge = ZGEOM::GeomOf(own)) delete charge;
}

// False means only that the charge is gone and the caller must stop. A missing template, group or
// copy returns true, so the charge is still notified about and removed without a visible blast.
bool ZLWItemBomb::StartBlast(ZBombDamageList* list) {
  ZGEOM* blastTemplate = ZGEOM::GeomOf(m_blastTemplate);
  if (!blastTemplate) return true;
  ZGEOM* geom = GetAttachedGeom();
  const u32 own = ZGEOM::RefOf(geom);
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* room = geom->GetNode()->GetRoom();
  // The blast goes into the charge's room if it has one, else into the root group.
  ZGROUP* group = room ? static_cast<ZGROUP*>(room) : database ? database->GetRootGroup() : nullptr;
  if (!group) return true;
  ZMat3 mat;
  ZVec3 pos{};
  geom->GetWorldMatPos(&mat, &pos);
  // The copy is placed relative to its group, so the world placement is converted first.
  group->WorldToLocalMatPos(&mat, &pos);
  ZGEOM* blast = blastTemplate->DuplicateAndInit(group, &mat, &pos, nullptr, nullptr, nullptr, true);
  if (!ZGEOM::RefAlive(own)) return false;
  if (!blast) return true;
  const u32 blastRef = ZGEOM::RefOf(blast);
  blast->Activate();
  {
    ZMsgRecord<ZBombDamageList> sent(list);
    geom->SendMessageToRef(blastRef, m_msgActivate, list ? sent.Data() : 0);
  }
  if (!ZGEOM::RefAlive(own)) return false;
  // From here the member names the blast that was made and no longer the template, and SaveState
  // writes that reference.
  m_blastTemplate = blastRef;
  if (ZGEOM* light = ZGEOM::GeomOf(m_light)) light->Deactivate();
  return ZGEOM::RefAlive(own);
}

// Both notices carry the same record, the charge's shown name and its reference. Callers make sure
// that m_notify resolves.
void ZLWItemBomb::Notify(u16 message) {
  ZGEOM* geom = GetAttachedGeom();
  ItemNotifyRecord record{geom->GetShownName(), ZGEOM::RefOf(geom)};
  ZMsgRecord<ItemNotifyRecord> sent(&record);
  geom->SendMessageToRef(m_notify, message, sent.Data());
}

// Saved state ------------------------------------------------------------------------------------

bool ZLWItemBomb::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_light)->Write(m_notify);
  WriteFlag(writer, m_startPending);
  // The damage list is kept in a scene value and not in a member, so its reference is saved along
  // with the charge. LoadState must read the fields in exactly this order.
  writer->Write(m_elapsed)->Write(m_blastTemplate)->Write(m_lightTemplate)->Write(SceneRef(DamageListValue));
  return true;
}

bool ZLWItemBomb::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  u32 damageList = 0;
  reader->Read(&m_light);
  reader->Read(&m_notify);
  ReadFlag(reader, &m_startPending);
  reader->Read(&m_elapsed);
  reader->Read(&m_blastTemplate);
  reader->Read(&m_lightTemplate);
  reader->Read(&damageList);
  // A NaN time would never pass the countdown and an infinite one would blow at once, so either
  // marks the load as failed.
  if (!std::isfinite(m_elapsed)) {
    m_elapsed = 0.0f;
    reader->SetFailed();
  }
  if (reader->HasFailed()) return false;
  // Written only after every read has succeeded; a failed load leaves the scene's value as it was,
  // though members may already have changed.
  if (CCom* values = SceneValues()) values->SetLongTyped(DamageListValue, s32(damageList), COMTYPE_LONG);
  return true;
}
