/*
 * Holds a fence gate's state and passes its opening or its alarm on to lists of geoms. The data
 * block fills the lists, OnInit enters the gate into the game data, and FreePrisoners and
 * ActivateLinked then send through SendToAll. A receiver may delete the gate in the middle of such
 * a call, so both methods take the gate's handle first and ask FromHandle between their two sends
 * whether the object still lives before they touch a member again.
 */
#include "LWBackground/fencegate.h"

#include <vector>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zliveset.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_FenceGate = FenceGate;
ZROUT_CLASSINFO(ZGEOM_FenceGate, "FenceGate", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_MESSAGE | EVENT_KEEPDATA);

namespace {

// The gates alive, so that a handle is taken back only as one of them.
ZLiveSet<FenceGate>& LiveGates() {
  static ZLiveSet<FenceGate> live;
  return live;
}

// An optional list: read only when the next entry is one.
void ReadOptionalTable(DBREAD* reader, REFTAB* table) {
  // The test leaves the reader where it is when the entry is something else. A block with a single
  // table after the open message therefore fills the prisoners and leaves the linked objects
  // empty.
  if (reader->PeekType() == DBLK_GEOMREFTAB) reader->GetRefTab(table);
}

}  // namespace

FenceGate::FenceGate() {
  m_msgPostLevel = LevelObjects::Message("SetPostLevel");
  m_msgElectricityOn = LevelObjects::Message("SetElectricityOn");
  m_msgElectricityOff = LevelObjects::Message("SetElectricityOff");
  LiveGates().Add(this);
}

FenceGate::~FenceGate() {
  LiveGates().Remove(this);
  ZGameData::ForgetInGameData(this);
}

FenceGate* FenceGate::FromHandle(REF handle) { return LiveGates().FromHandle(handle); }

REF FenceGate::GetHandle() { return SysMem ? SysMem->RefOf(this) : 0; }

void FenceGate::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  // Read again when a saved game is loaded: the lists start empty each time.
  for (REFTAB* table : {&m_openReceivers, &m_prisoners, &m_linked}) table->Clear();
  reader->GetString();
  reader->GetInt();
  m_electrified = reader->GetBool() ? 1 : 0;
  m_gate = u32(reader->GetInt());
  reader->GetRefTab(&m_openReceivers);
  m_msgOpen = reader->GetWord();
  ReadOptionalTable(reader, &m_prisoners);
  ReadOptionalTable(reader, &m_linked);
}

void FenceGate::OnInit() {
  ZLWGameData* data = ZLWGameData::Get();
  if (data && !data->fenceGates.Contains(this)) data->fenceGates.AppendOrWarn(this, "fence gates");
}

bool FenceGate::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_electrified)->Write(m_open)->Write(s32(m_gate));
  return true;
}

bool FenceGate::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  s32 gate = 0;
  reader->Read(&m_electrified);
  reader->Read(&m_open);
  reader->Read(&gate);
  m_gate = u32(gate);
  return true;
}

int FenceGate::OnMessage(u16 message, uword data) {
  (void)data;
  // Zero is turned away first, since it would match any of the message fields that holds 0.
  if (!message) return 0;
  if (message == m_msgPostLevel) {
    // The flag is set even when the gate geom no longer resolves; then just the animation jump is
    // left out.
    m_open = 1;
    if (ZGEOM* gate = ZGEOM::GeomOf(m_gate))
      gate->ReceiveMessage(LevelObjects::Message("FrameCurrent"), OpenFrame, GetAttachedGeom());
  } else if (message == m_msgElectricityOn) {
    m_electrified = 1;
  } else if (message == m_msgElectricityOff) {
    m_electrified = 0;
  }
  return 0;
}

void FenceGate::SendToAll(REFTAB& table, u16 message, uword data) {
  if (!message) return;
  std::vector<u32> targets;
  // The references are copied out before the first send, because a receiver may change the table
  // or delete the routine that owns it. From here on the table is not touched.
  for (int i = 0; i < table.GetCount(); i++) targets.push_back(u32(table.GetAt(i)));
  for (u32 ref : targets)
    if (ZGEOM* target = ZGEOM::GeomOf(ref)) target->ReceiveMessage(message, data, nullptr);
}

void FenceGate::FreePrisoners(bool open) {
  if (!open) return;
  m_open = 1;
  const REF self = GetHandle();
  const u16 msgOpen = m_msgOpen;
  SendToAll(m_prisoners, LevelObjects::Message("Prisoner_Follow"), self);
  // A prisoner may have deleted the gate's geom, and this routine with it.
  if (FromHandle(self) != this) return;
  // The receivers come after the prisoners, and the open message is sent from a local copy. The
  // gate may be gone when this returns, so no member may be used below.
  SendToAll(m_openReceivers, msgOpen, self);
}

void FenceGate::ActivateLinked() {
  const REF self = GetHandle();
  const u16 activate = LevelObjects::Message("Activate");
  SendToAll(m_prisoners, activate, self);
  if (FromHandle(self) != this) return;
  SendToAll(m_linked, activate, 0);
}
