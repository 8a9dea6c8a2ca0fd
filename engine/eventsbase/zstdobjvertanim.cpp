/*
 * Plays two kinds of animation through the primitive control, which is asked for the layout or the
 * texture count again on each frame update, so nothing learned about the primitive is cached here.
 * The vertex animation works out its frame from the time since m_startTime, so updates can be
 * missed without the animation falling behind. The texture animation adds a step to the frame it
 * holds, so its position depends on the updates it got. View and activation messages switch the
 * vertex animation's frame updates on and off, while both routines keep m_currentFrame so that it
 * can be shown again without computing it.
 */
#include "engine/eventsbase/zstdobjvertanim.h"

#include <bit>
#include <cmath>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zscalar.h"

ZROUT_CLASSINFO(ZSTDOBJ_VertAnim, "VertAnim", "ZSTDOBJ", 100,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);
ZROUT_CLASSINFO(ZSTDOBJ_TextureAnim, "TextureAnim", "ZSTDOBJ", 100,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

// Null when the routine is attached to no geom, which PrimitiveOf turns into the number 0.
ZBaseGeom* NodeOf(ZRoutineBase* routine) {
  ZGEOM* owner = routine->GetAttachedGeom();
  return owner ? owner->GetNode() : nullptr;
}

u32 PrimitiveOf(ZRoutineBase* routine) {
  ZBaseGeom* node = NodeOf(routine);
  return node ? node->GetPrimitive() : 0;
}

// x mod m in [0, m) for m > 0.
s64 Wrap(s64 x, s64 m) { return ((x % m) + m) % m; }

}  // namespace

// ZSTDOBJ_VertAnim -------------------------------------------------------------------------------------

ZSTDOBJ_VertAnim::ZSTDOBJ_VertAnim() : m_msgRunWhenPaused(EngineMessageId("Msg_RunWhenPaused")) {}

void ZSTDOBJ_VertAnim::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // The fields come in two groups, each read only when the next entry has the type the group
  // starts with. Data that ends early leaves the remaining members at their defaults, such as
  // m_autoStart at true. Within a group the order of the reads is the data format and must not
  // change.
  if (!NextEntryIs(reader, DBLK_LONG)) return;
  ReadPlayFlags(reader, &m_runOffScreen, &m_loop);
  m_speed = float(reader->GetFloat());
  m_delete = reader->GetBool();
  m_deleteEmptyParent = reader->GetBool();
  m_msgActivate = reader->GetWord();
  m_forceUpdate = reader->GetBool();
  if (!NextEntryIs(reader, DBLK_LONG)) return;
  m_deactivate = reader->GetBool();
  m_autoStart = reader->GetBool();
  m_frameStart = reader->GetInt();
  m_frameEnd = reader->GetInt();
}

void ZSTDOBJ_VertAnim::StartPlaying() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  MarkAnimatedPlacement(owner);
  // Without auto start the frame updates are given up here, until a message asks for them again.
  if (!m_autoStart) ClearTimerFlags(EVENT_FRAME, false);
  m_startTime = EngineNow();
  ZVertexAnimLayout layout;
  if (!ReadLayout(&layout)) return;
  m_currentFrame = float(layout.firstFrame);
  // The view messages have to be asked for: a routine that may not run off screen drops its frame
  // updates just below, and MsgCamEnter brings them back.
  SetViewNotify(owner, true);
  if (!m_runOffScreen) ClearTimerFlags(EVENT_FRAME, false);
}

// The layout is written only on success. The unsigned counts become signed, so a value past the
// signed range turns negative and is caught by the tests for 0 or less in OnFrameUpdate.
bool ZSTDOBJ_VertAnim::ReadLayout(ZVertexAnimLayout* layout) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  u32 first = 0, step = 0, count = 0;
  if (!prims || !prims->GetMeshCounts(PrimitiveOf(this), &first, &step, &count)) {
    MarkForRemoval();
    return false;
  }
  *layout = {s32(first), s32(step), s32(count)};
  return true;
}

ZTime ZSTDOBJ_VertAnim::Clock() const {
  if (!SysInterface) return 0;
  return m_runWhenPaused ? ZTime(SysInterface->GetClockTime()) : SysInterface->GetEngineTime();
}

void ZSTDOBJ_VertAnim::OnFrameUpdate() {
  ZVertexAnimLayout layout;
  if (!ReadLayout(&layout)) return;
  // A single key, and a layout without steps or keys, shows one frame only.
  if (layout.keyCount <= 1 || layout.frameStep <= 0) return;
  // Positions in 1/1024 frames.
  s64 elapsed = s32(ZTimeSub(Clock(), m_startTime));
  s64 first = s64(layout.firstFrame) * 1024;
  // Ticks of 1/1024 s times whole frames per second are 1/1024 frames: 2048 ticks at speed 25 give
  // 51200, which is 50 frames. The speed loses its fraction, so 0.5 stands still. The 64-bit
  // product of two 32-bit factors cannot overflow.
  s64 position = elapsed * TruncToInt32(m_speed) + first;
  // Counted in key intervals, not frames. The early return above leaves at least two keys and a
  // positive step, so the span is 1024 or more and neither Wrap nor the division by the step
  // divides by zero.
  s64 span = s64(layout.keyCount - 1) * 1024;
  // The position counts frames, so the span is multiplied by the step: five keys two frames apart
  // end after 8 frames, at 8192 past the first.
  if (!m_loop && position > first + span * layout.frameStep) {
    EndAnimation();
    return;
  }
  // With first frame 0, step 2 and five keys the span is 4096. Position 10240 (frame 10) is 5120
  // in key units, wraps to 1024 and shows frame 2. Wrap also brings a position before the first
  // frame into the range.
  s64 keyPosition = Wrap((position - first) / layout.frameStep, span);
  ShowFrame(float(keyPosition) / 1024.0f * float(layout.frameStep) + float(layout.firstFrame));
}

void ZSTDOBJ_VertAnim::ShowFrame(float frame) {
  // Kept even without a primitive control, since MsgCamEnter shows this frame again and the saved
  // game stores it.
  m_currentFrame = frame;
  ZPrimControlBase* prims = GetRendererPrimControl();
  // The draw record keeps the frame as a float in its word.
  if (prims) prims->SetDrawItemWord(NodeOf(this), std::bit_cast<u32>(frame));
}

// The leading :: reaches the shared function, which the member of the same name would otherwise
// hide.
void ZSTDOBJ_VertAnim::EndAnimation() { ::EndAnimation(this, {m_delete, m_deleteEmptyParent, m_deactivate}); }

int ZSTDOBJ_VertAnim::OnMessage(u16 message, uword) {
  if (message == ZEngineDataBase::MsgCamEnter) {
    if (!m_runOffScreen) UpdateTimer(EVENT_FRAME);
    ShowFrame(m_currentFrame);
  } else if (message == ZEngineDataBase::MsgCamLeave) {
    // Only the updates stop. The start time stays, so after the return to view the animation
    // continues where the clock has got to, not where it was last seen.
    if (!m_runOffScreen) ClearTimerFlags(EVENT_FRAME, false);
  } else if (IsMessage(message, m_msgActivate)) {
    GetAttachedGeom()->Activate();
    UpdateTimer(EVENT_FRAME);
    // Must be set before the OnFrameUpdate call below, which measures from it. With the old start
    // time a non-looping animation could end at once instead of playing again.
    m_startTime = EngineNow();
    m_currentFrame = 0.0f;
    OnFrameUpdate();
  } else if (IsMessage(message, m_msgRunWhenPaused)) {
    m_runWhenPaused = true;
    UpdateTimer(EVENT_RUNWHILEPAUSED);
  }
  return 0;
}

void ZSTDOBJ_VertAnim::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* from = dynamic_cast<ZSTDOBJ_VertAnim*>(other);
  if (!from) return;
  m_loop = from->m_loop;
  m_delete = from->m_delete;
  m_deleteEmptyParent = from->m_deleteEmptyParent;
  m_forceUpdate = from->m_forceUpdate;
  m_msgActivate = from->m_msgActivate;
  m_speed = from->m_speed;
  m_runOffScreen = from->m_runOffScreen;
  m_deactivate = from->m_deactivate;
  m_frameStart = from->m_frameStart;
  m_frameEnd = from->m_frameEnd;
  m_autoStart = from->m_autoStart;
  // Comes last because it acts on the m_autoStart and m_runOffScreen just copied. It also gives
  // the copy a start time and first frame of its own instead of the other routine's progress.
  StartPlaying();
}

// The order and width of these writes are the saved format. LoadState reads the same sequence, the
// base class part first, so a field added to one must go to the same place in the other.
bool ZSTDOBJ_VertAnim::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_msgActivate);
  WriteFlag(writer, m_forceUpdate);
  WriteFlag(writer, m_delete);
  WriteFlag(writer, m_deleteEmptyParent);
  WriteFlag(writer, m_deactivate);
  writer->Write(s32(m_startTime))->Write(m_speed);
  WriteFlag(writer, m_loop);
  writer->Write(m_currentFrame);
  WriteFlag(writer, m_autoStart);
  return true;
}

bool ZSTDOBJ_VertAnim::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_msgActivate);
  ReadFlag(reader, &m_forceUpdate);
  ReadFlag(reader, &m_delete);
  ReadFlag(reader, &m_deleteEmptyParent);
  ReadFlag(reader, &m_deactivate);
  s32 startTime = 0;
  reader->Read(&startTime);
  m_startTime = startTime;
  reader->Read(&m_speed);
  ReadFlag(reader, &m_loop);
  reader->Read(&m_currentFrame);
  ReadFlag(reader, &m_autoStart);
  return true;
}

// ZSTDOBJ_TextureAnim ----------------------------------------------------------------------------------

void ZSTDOBJ_TextureAnim::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  if (NextEntryIs(reader, DBLK_FLOAT)) m_speed = float(reader->GetFloat());
}

void ZSTDOBJ_TextureAnim::OnInit() { SetViewNotify(GetAttachedGeom(), true); }

void ZSTDOBJ_TextureAnim::OnFrameUpdate() {
  ZPrimControlBase* prims = GetRendererPrimControl();
  u32 count = 0;
  if (!prims || !prims->GetTextureListLength(PrimitiveOf(this), &count)) {
    MarkForRemoval();
    return;
  }
  // Without a system interface the step is 0 and the frame holds still.
  float step = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  // With 8 frames, speed 25 and a step of 0.04 s, frame 7.5 moves on by 1 to 8.5 and wraps to 0.5.
  // The fraction is kept, so steps shorter than a frame still add up.
  m_currentFrame = std::fmod(step * m_speed + m_currentFrame, float(count));
  ShowFrame();
}

void ZSTDOBJ_TextureAnim::ShowFrame() {
  if (ZPrimControlBase* prims = GetRendererPrimControl())
    prims->SetPrimInstLevel(NodeOf(this), m_currentFrame);
}

int ZSTDOBJ_TextureAnim::OnMessage(u16 message, uword) {
  if (message == ZEngineDataBase::MsgCamEnter) ShowFrame();
  return 0;
}

bool ZSTDOBJ_TextureAnim::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_currentFrame);
  return true;
}

bool ZSTDOBJ_TextureAnim::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_currentFrame);
  return true;
}
