/*
 * Plays a geom's keys by asking m_player for the key at a time, mapping it through m_base,
 * m_keyRotation and m_offset and setting the geom there. PlaceAt is the shared step for frame
 * updates, jumps and re-basing; where a frame update or a jump gets a negative frame from it,
 * EndAnimation follows. The properties must be read before OnInit, which starts the player from
 * them. The EVENT_FRAME registration decides whether frames run, while m_running tells whether the
 * view messages may switch it. After a load the chunk and the message ids are looked up again.
 */
#include "engine/eventsbase/zgeommatposanim.h"

#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

// Event-mask bit 0x400 of this class has no effect in the dispatch.
ZROUT_CLASSINFO(ZGEOM_MatPosAnim, "MatPosAnim", "ZGEOM", 100,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE | 0x400);

namespace {

// A stop time below 1024 counts as none, so 0 is the mark for "not stopped": 1023 gives false,
// 1024 gives true.
bool Stopped(ZTime stopTime) { return (u32(stopTime) & ~1023u) != 0; }

// Takes the low 32 bits as a signed number, so 0xFFFFFFFF arrives as -1.
s32 DataInt(uword data) { return s32(u32(data)); }

}  // namespace

ZGEOM_MatPosAnim::ZGEOM_MatPosAnim() {
  m_base.SetIdentity();
  m_keyRotation.SetIdentity();
}

const void* ZGEOM_MatPosAnim::KeysChunk() const {
  ZGEOM* owner = GetAttachedGeom();
  return owner ? owner->FindChunkItem(ZRunMatPosAnim::ChunkTag) : nullptr;
}

// Properties -------------------------------------------------------------------------------------------

void ZGEOM_MatPosAnim::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  if (!KeysChunk()) {
    SysCom->SetSource(ZSRC)->Printf("MatPos Anim %s got no 'KEYS' chunk", owner->GetShownName());
    MarkForRemoval();
    return;
  }
  // Keys reaching past the scene's data are damage the load finds, not the frame that plays them.
  if (!ZRunMatPosAnim::ChunkFits(KeysChunk())) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: The 'KEYS' chunk of %s reaches past the scene's buf data",
                                    owner->GetShownName());
    Z_FAIL("the keys lie inside the scene's buf data");
    MarkForRemoval();
    return;
  }
  // The reads follow the order of the entries, so none can be moved or skipped. Where the data
  // ends early, the remaining fields keep their defaults: without the second block the animation
  // starts by itself and has no frame range.
  if (NextEntryIs(reader, DBLK_LONG)) {
    ReadPlayFlags(reader, &m_runOffScreen, &m_loop);
    m_speed = float(reader->GetFloat());
    float offset[3];
    for (float& axis : offset) axis = float(reader->GetFloat());
    m_offset = {offset[0], offset[1], offset[2]};
    m_delete = reader->GetBool();
    m_deleteEmptyParent = reader->GetBool();
    m_matPosAtInit = reader->GetBool();
    m_relative = reader->GetBool();
    m_msgActivate = reader->GetWord();
    if (NextEntryIs(reader, DBLK_LONG)) {
      m_deactivate = reader->GetBool();
      m_autoStart = reader->GetBool();
      m_frameStart = reader->GetInt();
      m_frameEnd = reader->GetInt();
      if (NextEntryIs(reader, DBLK_FLOAT)) m_maxKeyDistance = float(reader->GetFloat());
      if (NextEntryIs(reader, DBLK_LONG)) m_expandBounds = reader->GetInt() != 0;
    }
  }
  // Only cameras have a use for a key distance.
  if (!dynamic_cast<ZCAMERA*>(owner)) m_maxKeyDistance = -1.0f;
  if (auto* light = dynamic_cast<ZLIGHT*>(owner)) light->MakeDynamic();
}

// Init -------------------------------------------------------------------------------------------------

void ZGEOM_MatPosAnim::OnInit() {
  const void* chunk = KeysChunk();
  ZGEOM* owner = GetAttachedGeom();
  if (!chunk || !owner) return;
  ZTime now = EngineNow();
  // The player has to be started before Rebase and the frame range, which both work on it. Rebase
  // at this same time finds the player at its start, hence the first key. It also replaces
  // m_offset, so the offset from the properties counts only for an animation that is not relative.
  m_player.Start(chunk, now, m_loop, m_speed);
  m_base.SetIdentity();
  if (m_relative) Rebase(now);
  // A 0 in either limit means that none was given, and the player keeps its own.
  if (m_frameStart != 0) m_player.SetFrameStart(float(m_frameStart));
  if (m_frameEnd != 0) m_player.SetFrameEnd(float(m_frameEnd));
  if (m_matPosAtInit) {
    // The first key as it stands, without base or key rotation.
    ZMat3 key;
    ZVec3 position;
    m_player.GetMatPos(now, &key, &position);
    owner->SetMatPos(key, position + m_offset);
  }
  if (!m_autoStart) {
    // Waiting for the activation message; from then on the view does not matter.
    m_runOffScreen = true;
    ClearTimerFlags(EVENT_FRAME, false);
    m_running = false;
  }
  MarkAnimatedPlacement(owner);
  RegisterMessageNames();
  // Frames stay off until the camera-enter message. m_running remains true here, which is what
  // lets OnMessage act on that message.
  if (!m_runOffScreen) {
    SetViewNotify(owner, true);
    ClearTimerFlags(EVENT_FRAME, false);
  }
}

void ZGEOM_MatPosAnim::RegisterMessageNames() {
  // The ids fill the struct by position, so this order must match the order of the fields in
  // Messages.
  m_messages = {EngineMessageId("FrameStart"),       EngineMessageId("FrameEnd"),
                EngineMessageId("FrameCurrent"),     EngineMessageId("MSG_GetMatPosFrameNr"),
                EngineMessageId("StopAnim"),         EngineMessageId("ForceStopAnim"),
                EngineMessageId("ContinueAnim"),     EngineMessageId("RunOffScreen"),
                EngineMessageId("ReloadRelativePos")};
}

void ZGEOM_MatPosAnim::Rebase(ZTime t) {
  ZGEOM* owner = GetAttachedGeom();
  ZMat3 matrix;
  ZVec3 position;
  owner->GetWorldMatPos(&matrix, &position);
  // SetMatPos takes a placement in the parent's space, so the base and offset have to be worked
  // out there too.
  if (ZGEOM* parent = owner->GetParent()) parent->WorldToLocalMatPos(&matrix, &position);
  ZMat3 firstKey;
  ZVec3 firstPosition;
  m_player.GetMatPos(t, &firstKey, &firstPosition);
  // With the geom at x = 10, a first key at x = 4 and no key rotation, the offset is 6; a later
  // key at x = 9 then places the geom at 15. For the matrix, the transposed first key serves as
  // its inverse, so that base × first key gives the geom's matrix again.
  m_offset = position - m_keyRotation.LocalToParent(firstPosition);
  Mat3MultiplyTransposedTo(m_base, matrix, firstKey);
}

// Playing ----------------------------------------------------------------------------------------------

float ZGEOM_MatPosAnim::PlaceAt(ZTime t) {
  ZMat3 key;
  ZVec3 position;
  // The geom is placed even when the frame comes back negative, so the placement the player gives
  // at its end is still shown before the caller ends the animation.
  float frame = m_player.GetMatPos(t, &key, &position);
  position = m_keyRotation.LocalToParent(position) + m_offset;
  ZMat3 matrix;
  Mat3MultiplyTo(matrix, m_base, key);
  if (ZGEOM* owner = GetAttachedGeom()) owner->SetMatPos(matrix, position);
  return frame;
}

void ZGEOM_MatPosAnim::OnFrameUpdate() {
  if (PlaceAt(ZTimeSub(EngineNow(), ZTimeSetSeconds(m_delay))) < 0.0f) EndAnimation();
}

void ZGEOM_MatPosAnim::EndAnimation() {
  // Must come before the call below, which may delete this routine. Once false, a camera-enter
  // message no longer restarts the frames of an ended animation.
  if (!m_delete && !m_deactivate) m_running = false;
  ::EndAnimation(this, {m_delete, m_deleteEmptyParent, m_deactivate});
}

void ZGEOM_MatPosAnim::SetRunOffScreen(bool on) {
  // Turning it off changes only the flag: frames already registered go on, and the view messages
  // count again while m_running is true.
  if (on) UpdateTimer(EVENT_FRAME);
  m_runOffScreen = on;
}

// Messages ---------------------------------------------------------------------------------------------

int ZGEOM_MatPosAnim::OnMessage(u16 message, uword data) {
  // View messages are ignored while the routine runs off screen, and also after a stop or an end,
  // so that coming into view does not revive it.
  bool watched = !m_runOffScreen && m_running;
  if (message == ZEngineDataBase::MsgCamEnter) {
    if (watched) UpdateTimer(EVENT_FRAME);
  } else if (message == ZEngineDataBase::MsgCamLeave) {
    // Only a message that did stop something ends here. View messages go on to HandleCommand, so
    // one of them can also serve as the activation message.
    if (watched) ClearTimerFlags(EVENT_FRAME, false);
  } else if (HandleStop(message)) {
    return 0;
  }
  HandleCommand(message, data);
  return 0;
}

bool ZGEOM_MatPosAnim::HandleStop(u16 message) {
  if (IsMessage(message, m_messages.stopAnim) && !Stopped(m_stopTime)) {
    // The stop time is what ContinueAnim later checks for; while it is set, a second StopAnim is
    // not taken as a stop.
    m_stopTime = EngineNow();
    ClearTimerFlags(EVENT_FRAME, false);
    m_running = false;
    return true;
  }
  if (IsMessage(message, m_messages.forceStopAnim)) {
    // Ends the frames only. m_running and the stop time stay, so a watched animation starts again
    // at the next camera-enter message, and ContinueAnim has no new stop to answer.
    ClearTimerFlags(EVENT_FRAME, false);
    return true;
  }
  return false;
}

void ZGEOM_MatPosAnim::HandleCommand(u16 message, uword data) {
  if (IsMessage(message, m_messages.continueAnim) && Stopped(m_stopTime)) {
    // The start time stays: the animation goes on where the clock now stands.
    m_stopTime = 0;
    // Stopped at 2 s and continued at 5 s, the animation resumes as if it had played all 5 s.
    UpdateTimer(EVENT_FRAME);
    m_running = true;
  } else if (IsMessage(message, m_msgActivate)) {
    Activate();
  } else if (IsMessage(message, m_messages.getFrameNr)) {
    WriteFrameNumber(data);
  } else if (IsMessage(message, m_messages.frameStart)) {
    m_player.SetFrameStart(float(DataInt(data)));
  } else if (IsMessage(message, m_messages.frameEnd)) {
    m_player.SetFrameEnd(float(DataInt(data)));
  } else if (IsMessage(message, m_messages.runOffScreen)) {
    SetRunOffScreen(data != 0);
  } else if (IsMessage(message, m_messages.frameCurrent)) {
    JumpToFrame(DataInt(data));
  } else if (IsMessage(message, m_messages.reloadRelativePos)) {
    // At the start time the player gives the first key, so the geom's present place becomes that
    // of the first key. The next line then moves it on to the current key, and an end reached
    // there is left to the next frame update.
    Rebase(m_player.GetStartTime());
    PlaceAt(ZTimeSub(EngineNow(), ZTimeSetSeconds(m_delay)));
  }
}

void ZGEOM_MatPosAnim::Activate() {
  m_running = true;
  // Playing begins again from the start, also when the animation was already under way.
  m_player.SetStartTime(EngineNow());
  UpdateTimer(EVENT_FRAME);
  // Places the geom within the message instead of a frame later. It stays last because it may end
  // the animation and delete this routine.
  OnFrameUpdate();
}

// The frame is only meaningful while the animation updates; the cell is written only when it is
// a live record of the sender.
void ZGEOM_MatPosAnim::WriteFrameNumber(uword data) {
  float* cell = ZMsgRecord<float>::From(data);
  if (!cell) return;
  if (!UpdatesFrames()) {
    *cell = -1.0f;
    return;
  }
  // Only the frame is wanted; the key is thrown away and the geom does not move.
  ZMat3 key;
  ZVec3 position;
  *cell = m_player.GetMatPos(EngineNow(), &key, &position);
}

// The frame's time is taken as a time of the clock: the player measures it from its start time.
void ZGEOM_MatPosAnim::JumpToFrame(s32 frame) {
  // Frame 50 at speed 25 is 2 s. The start time is left alone, so if frames are updating, the next
  // update puts the geom back at the clock's own place.
  if (PlaceAt(ZTimeSetSeconds(float(frame) / m_speed)) < 0.0f) EndAnimation();
}

// Bounds -----------------------------------------------------------------------------------------------

void ZGEOM_MatPosAnim::OnNotify(uword a, uword b, uword c, uword) {
  auto* matrix = reinterpret_cast<ZMat3*>(a);
  auto* centre = reinterpret_cast<ZVec3*>(b);
  auto* halfSize = reinterpret_cast<ZVec3*>(c);
  if (matrix && centre && halfSize) GetRoutineBounds(matrix, centre, halfSize);
}

void ZGEOM_MatPosAnim::GetRoutineBounds(ZMat3* matrix, ZVec3* centre, ZVec3* halfSize) {
  ZGEOM* owner = GetAttachedGeom();
  ZBaseGeom* node = owner ? owner->GetNode() : nullptr;
  if (!m_expandBounds || !node) return;
  // A player of its own keeps the query from disturbing the state of m_player. It gets no frame
  // range.
  ZRunMatPosAnim sweep;
  sweep.Start(KeysChunk(), EngineNow(), m_loop, m_speed);
  sweep.GetAnimBounds(centre, halfSize, node->GetBoundCenter(), node->GetBoundSize(), m_relative);
  *matrix = node->GetMat();
  // Turns both results from the parent's space into world space, so the matrix and the centre must
  // be filled in before it.
  owner->LocalToWorldMatPos(matrix, centre);
}

// Copy, save and load ----------------------------------------------------------------------------------

void ZGEOM_MatPosAnim::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* from = dynamic_cast<ZGEOM_MatPosAnim*>(other);
  // A routine of another class hands over only what the base class copies. The player is not
  // copied either: OnInit starts one for the copy.
  if (!from) return;
  m_msgActivate = from->m_msgActivate;
  m_offset = from->m_offset;
  m_base = from->m_base;
  m_delete = from->m_delete;
  m_deactivate = from->m_deactivate;
  m_deleteEmptyParent = from->m_deleteEmptyParent;
  m_runOffScreen = from->m_runOffScreen;
  m_keyRotation = from->m_keyRotation;
  m_stopTime = from->m_stopTime;
  m_delay = from->m_delay;
  m_running = from->m_running;
  m_maxKeyDistance = from->m_maxKeyDistance;
  m_loop = from->m_loop;
  m_matPosAtInit = from->m_matPosAtInit;
  m_relative = from->m_relative;
  m_speed = from->m_speed;
  m_autoStart = from->m_autoStart;
  m_frameStart = from->m_frameStart;
  m_frameEnd = from->m_frameEnd;
  m_expandBounds = from->m_expandBounds;
}

bool ZGEOM_MatPosAnim::SaveState(ZSaveGame* writer) {
  // The fields are written without names, so LoadState must read them in exactly this order and
  // with the same types; a field added to one needs its place in the other.
  ZRoutineBase::SaveState(writer);
  writer->Write(m_offset)->Write(m_base);
  WriteFlag(writer, m_delete);
  WriteFlag(writer, m_deactivate);
  WriteFlag(writer, m_deleteEmptyParent);
  writer->Write(m_msgActivate)->Write(m_keyRotation)->Write(s32(m_stopTime))->Write(m_delay);
  WriteFlag(writer, m_runOffScreen);
  writer->Write(m_maxKeyDistance);
  WriteFlag(writer, m_loop);
  WriteFlag(writer, m_matPosAtInit);
  WriteFlag(writer, m_relative);
  writer->Write(m_speed);
  WriteFlag(writer, m_autoStart);
  writer->Write(m_frameStart)->Write(m_frameEnd);
  WriteFlag(writer, m_running);
  m_player.Save(writer);
  return true;
}

bool ZGEOM_MatPosAnim::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_offset);
  reader->Read(&m_base);
  ReadFlag(reader, &m_delete);
  ReadFlag(reader, &m_deactivate);
  ReadFlag(reader, &m_deleteEmptyParent);
  reader->Read(&m_msgActivate);
  reader->Read(&m_keyRotation);
  // Read through a 32-bit local because SaveState writes the time as s32.
  s32 stopTime = 0;
  reader->Read(&stopTime);
  m_stopTime = stopTime;
  reader->Read(&m_delay);
  ReadFlag(reader, &m_runOffScreen);
  reader->Read(&m_maxKeyDistance);
  ReadFlag(reader, &m_loop);
  ReadFlag(reader, &m_matPosAtInit);
  ReadFlag(reader, &m_relative);
  reader->Read(&m_speed);
  ReadFlag(reader, &m_autoStart);
  reader->Read(&m_frameStart);
  reader->Read(&m_frameEnd);
  ReadFlag(reader, &m_running);
  // The player gets its keys from the geom's chunk before its saved state is read into it.
  m_player.SetChunk(KeysChunk());
  m_player.Load(reader);
  RegisterMessageNames();
  return true;
}
