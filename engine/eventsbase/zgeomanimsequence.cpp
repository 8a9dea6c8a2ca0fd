/*
 * Moves between three reference tables by set difference, so an object held by both sides of a
 * switch is left untouched. Activate switches from pre to run, notes the clock and asks for frame
 * events; OnFrameUpdate waits for the run time to pass, switches from run to post and drops those
 * events. SetPostLevel makes both switches at once with no wait. Objects are named by reference
 * and resolved when used, as a receiver may delete them; m_copies ties a template to the copy that
 * stands for it.
 */
#include "engine/eventsbase/zgeomanimsequence.h"

#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/zengineclock.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

// EVENT_FRAME is absent here because frames matter only during a run: Activate turns them on and
// OnFrameUpdate turns them off.
ZROUT_CLASSINFO(ZGEOM_AnimSequence, "AnimSequence", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_MESSAGE | EVENT_KEEPDATA);

namespace {

// The references of a table, taken before receivers may change anything.
std::vector<u32> RefsOf(REFTAB* table) {
  std::vector<u32> refs;
  for (int i = 0; i < table->GetCount(); ++i) refs.push_back(u32(table->GetAt(i)));
  return refs;
}

// The references of a that b does not hold.
std::vector<u32> Difference(REFTAB* a, REFTAB* b) {
  std::vector<u32> refs;
  for (u32 ref : RefsOf(a)) {
    if (!b->Contains(ref)) refs.push_back(ref);
  }
  return refs;
}

}  // namespace

// The last table is built with 1 where the others have 0: its records carry a word after the
// reference, record[1], which holds the copy's reference.
ZGEOM_AnimSequence::ZGEOM_AnimSequence()
    : m_msgPostLevel(EngineMessageId("SetPostLevel")),
      m_pre(new REFTAB(SetRecords, 0)),
      m_run(new REFTAB(SetRecords, 0)),
      m_post(new REFTAB(SetRecords, 0)),
      m_copies(new REFTAB(SetRecords, 1)) {}

ZGEOM_AnimSequence::~ZGEOM_AnimSequence() {
  delete m_pre;
  delete m_run;
  delete m_post;
  delete m_copies;
}

void ZGEOM_AnimSequence::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  if (!NextEntryIs(reader, DBLK_GEOMREFTAB)) return;
  for (REFTAB* set : {m_pre, m_run, m_post}) reader->GetRefTab(set);
  m_originalAlign = u32(reader->GetInt());
  m_sequenceAlign = u32(reader->GetInt());
  m_msgActivate = reader->GetWord();
  // The stored length is in frames: 50 frames become 50 * 0.04 = 2 seconds.
  m_runTime = float(reader->GetFloat()) * SecondsPerFrame;
  m_duplicate = reader->GetBool();
}

// Switching --------------------------------------------------------------------------------------------

void ZGEOM_AnimSequence::Switch(REFTAB* from, REFTAB* to) {
  // With from {A, B} and to {B, C}, A is left, C is entered and B gets no call. Leaving comes
  // first, and the second difference is taken after it.
  for (u32 ref : Difference(from, to)) Leave(ref);
  for (u32 ref : Difference(to, from)) Enter(ref);
}

void ZGEOM_AnimSequence::Leave(u32 ref) {
  ZGEOM* geom = ZGEOM::GeomOf(ref);
  if (!geom) return;
  if (!m_duplicate) {
    geom->Deactivate();
    return;
  }
  // The template itself is not touched, only its copy. The record stays in the map, and PlaceCopy
  // writes the next copy's reference over it.
  uword* record = m_copies->FindRecord(ref);
  if (ZGEOM* copy = record ? ZGEOM::GeomOf(u32(record[1])) : nullptr) delete copy;
}

void ZGEOM_AnimSequence::Enter(u32 ref) {
  ZGEOM* geom = ZGEOM::GeomOf(ref);
  if (geom && m_duplicate) geom = PlaceCopy(geom, ref);
  if (!geom) return;
  geom->Activate();
  geom->Initialise();
}

ZGEOM* ZGEOM_AnimSequence::PlaceCopy(ZGEOM* original, u32 ref) {
  ZGEOM* owner = GetAttachedGeom();
  auto* parent = dynamic_cast<ZGROUP*>(owner ? owner->GetParent() : nullptr);
  ZGEOM* copy = original->DuplicateInto(parent, nullptr, nullptr, nullptr, true);
  if (!copy) return nullptr;
  // One record per template, naming its latest copy: a set entered again is left again with the
  // copy it brought in.
  uword* record = m_copies->FindRecord(ref);
  if (!record) record = m_copies->Add(ref);
  record[1] = ZGEOM::RefOf(copy);
  return copy;
}

// Messages and frames ----------------------------------------------------------------------------------

int ZGEOM_AnimSequence::OnMessage(u16 message, uword) {
  if (IsMessage(message, m_msgActivate)) {
    Activate();
  } else if (IsMessage(message, m_msgPostLevel)) {
    SetPostLevel();
  }
  return 0;
}

void ZGEOM_AnimSequence::Activate() {
  if (m_running) return;
  Switch(m_pre, m_run);
  UpdateTimer(EVENT_FRAME);
  m_startTime = EngineNow();
  m_running = true;
}

void ZGEOM_AnimSequence::SetPostLevel() {
  // Going through the run set gives its objects their enter and leave too: with pre {A}, run {B}
  // and post {C}, A is left, B entered and left, then C entered.
  Switch(m_pre, m_run);
  Switch(m_run, m_post);
  u16 frameCurrent = EngineMessageId("FrameCurrent");
  for (u32 ref : RefsOf(m_post)) {
    if (ZGEOM* object = ZGEOM::GeomOf(ref)) SendFrameToTree(object, frameCurrent);
  }
}

void ZGEOM_AnimSequence::SendFrameToTree(ZGEOM* object, u16 frameCurrent) {
  // The tree is taken first: an animation sent to its end may delete its geom, or its group.
  std::vector<u32> tree;
  for (ZBaseGeom* node = object->GetNode(); node; object->GetNextChild(&node)) {
    if (ZGEOM* geom = node->GetOwner()) tree.push_back(ZGEOM::RefOf(geom));
  }
  ZGEOM* sender = GetAttachedGeom();
  u32 senderRef = ZGEOM::RefOf(sender);
  for (u32 ref : tree) {
    // A receiver may delete the routine's own geom, and sender is a bare pointer to it, so its
    // reference is tested before each send.
    if (senderRef && !ZGEOM::RefAlive(senderRef)) return;
    if (ZGEOM* geom = ZGEOM::GeomOf(ref)) sender->SendMessage(geom, frameCurrent, uword(PostLevelFrame));
  }
}

void ZGEOM_AnimSequence::OnFrameUpdate() {
  if (!m_running) return;
  ZTime end = ZTimeAdd(m_startTime, ZTimeSecondsToTicks(m_runTime));
  // The end tick still counts as running: a run of 2 seconds ends on the first frame whose clock
  // is past the start plus 2 seconds.
  if (EngineNow() <= end) return;
  Switch(m_run, m_post);
  ClearTimerFlags(EVENT_FRAME, false);
  m_running = false;
}

// Copy, save and load ----------------------------------------------------------------------------------

void ZGEOM_AnimSequence::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* from = dynamic_cast<ZGEOM_AnimSequence*>(other);
  if (!from) return;
  m_msgActivate = from->m_msgActivate;
  m_msgPostLevel = from->m_msgPostLevel;
  AppendRefTab(m_pre, from->m_pre);
  AppendRefTab(m_run, from->m_run);
  AppendRefTab(m_post, from->m_post);
  AppendRefTab(m_copies, from->m_copies);
  m_originalAlign = from->m_originalAlign;
  m_sequenceAlign = from->m_sequenceAlign;
  m_runTime = from->m_runTime;
  m_duplicate = from->m_duplicate;
  m_startTime = from->m_startTime;
  m_running = from->m_running;
}

bool ZGEOM_AnimSequence::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(s32(m_startTime));
  WriteFlag(writer, m_running);
  writer->WriteRefTabRecords(m_copies);
  return true;
}

bool ZGEOM_AnimSequence::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  s32 startTime = 0;
  reader->Read(&startTime);
  m_startTime = startTime;
  ReadFlag(reader, &m_running);
  // Records made before the load are dropped first, so that they do not mix with the saved pairs.
  m_copies->Clear();
  reader->ReadRefTabRecords(m_copies);
  return true;
}
