/*
 * Drives a ZChunkResource player from the engine clock and passes the values it yields to a
 * camera. OnInit and CopyFrom build the player from the owner's chunk; OnFrameUpdate turns clock
 * time into track time, evaluates the player, and then either delivers the values or ends the
 * tracks. Timing messages only change the stored times, so they show at the next evaluation. Two
 * units are in use: start, pause and elapsed times are ticks, while the start offset and the end
 * time are seconds.
 */
#include "engine/eventsbase/zgeomparamanim.h"

#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zscalar.h"

ZROUT_CLASSINFO(ZGEOM_ParamAnim, "ParamAnim", "ZGEOM", 100, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

namespace {

// The field of view track is in radians; the camera takes degrees.
constexpr float FovDegreesPerRadian = 57.2957763671875f;

const void* ParamChunk(ZGEOM* owner) {
  return owner ? owner->FindChunkItem(ZGEOM_ParamAnim::ChunkTag) : nullptr;
}

float FrameSeconds(s32 frame) { return float(frame) * ZGEOM_ParamAnim::SecondsPerFrame; }

}  // namespace

// Properties -------------------------------------------------------------------------------------------

void ZGEOM_ParamAnim::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // The defaults come first, because the read below stops at once when the data does not begin
  // with a long entry.
  m_runOffScreen = false;
  m_loop = true;
  m_speed = DefaultSpeed;
  m_deleteAtEnd = true;
  m_startMessage = 0;
  m_startOffset = 0.0f;
  m_endTime = -1.0f;
  if (!NextEntryIs(reader, DBLK_LONG)) return;
  ReadPlayFlags(reader, &m_runOffScreen, &m_loop);
  m_speed = float(reader->GetFloat());
  m_deleteAtEnd = reader->GetBool();
  if (NextEntryIs(reader, DBLK_ZMSG)) m_startMessage = reader->GetWord();
  if (NextEntryIs(reader, DBLK_FLOAT)) {
    // Frames become seconds: frame 50 gives 50 x 0.04 = 2 seconds.
    m_startOffset = float(reader->GetFloat()) * SecondsPerFrame;
    m_endTime = float(reader->GetFloat()) * SecondsPerFrame;
  }
}

// Init -------------------------------------------------------------------------------------------------

void ZGEOM_ParamAnim::OnInit() {
  ZGEOM* owner = GetAttachedGeom();
  ZBaseGeom* node = owner ? owner->GetNode() : nullptr;
  if (!node) return;
  // A camera may lack a primitive, because the track values go to the camera object itself.
  if (!node->GetPrimitive() && !dynamic_cast<ZCAMERA*>(owner)) {
    SysCom->SetSource(ZSRC)->Printf("Removing Paramanim - no prim");
    MarkForRemoval();
    return;
  }
  MakePrimitiveUnique(node);
  // Zero lets the first frame update set the start time, so time spent waiting for a view is not
  // taken from the tracks.
  m_startTime = 0;
  m_pauseTime = 0;
  RegisterPauseNames();
  RegisterFrameNames();
  const void* chunk = ParamChunk(owner);
  if (!chunk) {
    RemoveWithoutChunk();
    return;
  }
  // When this fails the routine is already marked for removal, and no view messages are requested.
  if (CreatePlayer(chunk)) WaitForView();
}

void ZGEOM_ParamAnim::RegisterPauseNames() {
  m_msgPause = EngineMessageId("Pause");
  m_msgUnPause = EngineMessageId("UnPause");
}

void ZGEOM_ParamAnim::RegisterFrameNames() {
  m_msgFrameStart = EngineMessageId("FrameStart");
  m_msgFrameEnd = EngineMessageId("FrameEnd");
}

bool ZGEOM_ParamAnim::CreatePlayer(const void* chunk) {
  // The player takes a negative speed for a fatal error; level data is refused here instead, and so
  // is a speed that is no number.
  bool usable = m_speed >= 0.0f && m_player.Start(chunk, m_loop, m_speed);
  if (usable) return true;
  SysCom->SetSource(ZSRC)->Printf("ERROR: %s - Create param anim failed", GetAttachedGeom()->GetShownName());
  MarkForRemoval();
  return false;
}

void ZGEOM_ParamAnim::RemoveWithoutChunk() {
  SysCom->SetSource(ZSRC)->Printf("ParamAnim %s got no parameters chunk", GetAttachedGeom()->GetShownName());
  MarkForRemoval();
}

void ZGEOM_ParamAnim::WaitForView() {
  if (m_runOffScreen) return;
  SetViewNotify(GetAttachedGeom(), true);
  // Frame updates rest here until MsgCamEnter turns them on again in OnMessage.
  ClearTimerFlags(EVENT_FRAME, false);
}

// Playing ----------------------------------------------------------------------------------------------

ZTime ZGEOM_ParamAnim::Elapsed() const {
  // The offset is truncated toward zero on its own, as ticks to add.
  ZTime offset = ZTimeSecondsToTicks(-m_startOffset);
  return ZTimeSub(ZTimeSub(EngineNow(), offset), m_startTime);
}

bool ZGEOM_ParamAnim::Ended(float evaluated, ZTime elapsed) const {
  // A negative result from the player means the end. The end time is measured on the elapsed time,
  // offset included: an offset of 2 seconds and an end time of 5 leave 3 seconds of play, whatever
  // the loop flag says.
  return evaluated < 0.0f || (m_endTime > 0.0f && elapsed > ZTimeSecondsToTicks(m_endTime));
}

void ZGEOM_ParamAnim::OnFrameUpdate() {
  if (m_startTime == 0) m_startTime = EngineNow();
  ZTime elapsed = Elapsed();
  if (Ended(m_player.Evaluate(elapsed), elapsed)) {
    EndTracks();
    return;
  }
  DeliverValues();
}

void ZGEOM_ParamAnim::EndTracks() {
  ZGEOM* owner = GetAttachedGeom();
  if (m_deleteAtEnd) {
    // Takes this routine along, so neither this method nor its callers may touch a member
    // afterwards.
    delete owner;
    return;
  }
  // The geom stays, and the start message can activate it again through Restart.
  owner->Deactivate();
}

void ZGEOM_ParamAnim::DeliverValues() {
  auto* camera = dynamic_cast<ZCAMERA*>(GetAttachedGeom());
  // On a geom that is no camera the tracks still run and end; their values just go nowhere.
  if (!camera) return;
  float value = 0.0f;
  // Each track is optional: when its value is not found, the camera keeps the setting it has. A
  // value of 0.5 radians becomes about 28.6 degrees.
  if (m_player.FindValue(ZChunkResource::FirstTrackId, &value)) camera->SetFov(value * FovDegreesPerRadian);
  if (m_player.FindValue(ZChunkResource::SecondTrackId, &value)) camera->SetControlParam(TruncToInt32(value));
}

// Messages ---------------------------------------------------------------------------------------------

int ZGEOM_ParamAnim::OnMessage(u16 message, uword data) {
  if (message == ZEngineDataBase::MsgCamEnter) {
    // A routine that runs off screen does not depend on the view, so view messages must not switch
    // its frame updates.
    if (!m_runOffScreen) UpdateTimer(EVENT_FRAME);
  } else if (message == ZEngineDataBase::MsgCamLeave) {
    if (!m_runOffScreen) ClearTimerFlags(EVENT_FRAME, false);
  } else if (IsMessage(message, m_startMessage)) {
    // Taken before Restart, because afterwards this routine may no longer exist to be asked for
    // its geom.
    u32 ownerRef = ZGEOM::RefOf(GetAttachedGeom());
    Restart();
    // The tracks may have ended at once and taken the geom with them.
    if (ownerRef && !ZGEOM::RefAlive(ownerRef)) return 0;
  }
  HandleTiming(message, data);
  return 0;
}

void ZGEOM_ParamAnim::Restart() {
  // Activation comes first, as the tracks may have deactivated the geom at their last end. The
  // start time is set before the direct update, so the first values are delivered now, at the
  // start offset, without waiting for the next frame.
  GetAttachedGeom()->Activate();
  UpdateTimer(EVENT_FRAME);
  m_startTime = EngineNow();
  OnFrameUpdate();
}

void ZGEOM_ParamAnim::HandleTiming(u16 message, uword data) {
  // The frame number travels in the low 32 bits of the data and is signed; an end frame of 0 or
  // less removes the time limit.
  s32 frame = s32(u32(data));
  if (IsMessage(message, m_msgPause)) {
    m_pauseTime = EngineNow();
  } else if (IsMessage(message, m_msgUnPause)) {
    // Paused at tick 5000 with a start time of 1000 and resumed at 8000, the start time becomes
    // 4000: the elapsed time is 4000 at both moments.
    m_startTime = ZTimeAdd(m_startTime, ZTimeSub(EngineNow(), m_pauseTime));
  } else if (IsMessage(message, m_msgFrameStart)) {
    m_startOffset = FrameSeconds(frame);
  } else if (IsMessage(message, m_msgFrameEnd)) {
    m_endTime = FrameSeconds(frame);
  }
}

// Copy, save and load ----------------------------------------------------------------------------------

void ZGEOM_ParamAnim::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* from = dynamic_cast<ZGEOM_ParamAnim*>(other);
  ZGEOM* owner = GetAttachedGeom();
  if (!from || !owner) return;
  MakePrimitiveUnique(owner->GetNode());
  // The clock is not taken from the other routine: the copy starts its tracks at its own first
  // update.
  m_pauseTime = 0;
  m_startTime = 0;
  m_startOffset = 0.0f;
  m_endTime = -1.0f;
  RegisterPauseNames();
  const void* chunk = ParamChunk(owner);
  if (!chunk) {
    RemoveWithoutChunk();
  } else {
    m_startMessage = from->m_startMessage;
    RegisterFrameNames();
    m_loop = from->m_loop;
    m_deleteAtEnd = from->m_deleteAtEnd;
    m_runOffScreen = from->m_runOffScreen;
    m_startOffset = from->m_startOffset;
    m_endTime = from->m_endTime;
    m_speed = from->m_speed;
    // Comes after the settings, because it hands m_loop and m_speed to the player.
    CreatePlayer(chunk);
  }
  WaitForView();
}

bool ZGEOM_ParamAnim::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  WriteFlag(writer, m_deleteAtEnd);
  // Times are written as 32-bit values, and LoadState reads them through locals of that width. The
  // order of all fields must match there.
  writer->Write(m_startMessage)->Write(s32(m_pauseTime))->Write(s32(m_startTime));
  writer->Write(m_startOffset)->Write(m_endTime);
  WriteFlag(writer, m_loop);
  writer->Write(m_speed);
  m_player.Save(writer);
  return true;
}

bool ZGEOM_ParamAnim::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  ReadFlag(reader, &m_deleteAtEnd);
  reader->Read(&m_startMessage);
  s32 pauseTime = 0, startTime = 0;
  reader->Read(&pauseTime);
  reader->Read(&startTime);
  m_pauseTime = pauseTime;
  m_startTime = startTime;
  reader->Read(&m_startOffset);
  reader->Read(&m_endTime);
  ReadFlag(reader, &m_loop);
  reader->Read(&m_speed);
  RegisterPauseNames();
  // The player's state is read before the chunk is looked for, so the saved data is used up
  // completely even when the chunk is missing and the routine removes itself.
  m_player.Load(reader);
  const void* chunk = ParamChunk(GetAttachedGeom());
  if (!chunk) {
    RemoveWithoutChunk();
    return true;
  }
  RegisterFrameNames();
  m_player.LoadFromChunk(chunk);
  return true;
}
