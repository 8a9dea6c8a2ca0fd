// A fence gate the hero can open. Opening it (FreePrisoners, from the hero's open-fence state) marks
// it open, tells the prisoners behind it to follow ("Prisoner_Follow") and the open receivers that
// it is open (its open message). While electrified the hero's state calls ActivateLinked instead:
// the prisoners and the linked objects get "Activate" and the gate stays shut. "SetElectricityOn"
// and "SetElectricityOff" switch the electricity; "SetPostLevel" puts the gate into its open state
// (the gate geom's animation at frame 1000) without freeing anyone.
//
// Messages that name the gate carry its memory handle (FromHandle takes it back), never an
// address. Every target is kept as a GeomRef and resolved at the send; what no longer resolves is
// skipped. Each pass sends to the members as they were when it began.
//
// The gate enters the game data's fence-gate list at its initialisation, once (a loaded game has
// listed it already), and leaves it when it goes; a full list refuses it with a warning.
//
// Saved state: electrified (byte), open (byte), gate GeomRef (int32). The lists come from the data
// block and are not saved.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/reftab.h"

class FenceGate : public ZRoutineBase {
 public:
  // The frame the gate's animation jumps to in its open state.
  static constexpr uword OpenFrame = 1000;

  // Registers "SetPostLevel", "SetElectricityOn" and "SetElectricityOff".
  FenceGate();
  // Leaves the game data's list.
  ~FenceGate() override;

  // A text and a number (unused), electrified, gate GeomRef, open receivers, open message; then the
  // prisoners and the linked objects, each only when the next entry is a reference table.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Enters the game data's fence-gate list unless it is listed already.
  void OnInit() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  int OnMessage(u16 message, uword data) override;

  // Nothing when open is false; else the gate is open, the prisoners follow and the receivers are
  // told.
  void FreePrisoners(bool open);
  // The prisoners and the linked objects get "Activate"; the gate stays as it is.
  void ActivateLinked();

  bool IsOpen() const { return m_open != 0; }
  bool IsElectrified() const { return m_electrified != 0; }
  u32 GetGateRef() const { return m_gate; }
  u16 GetOpenMessage() const { return m_msgOpen; }
  int GetPrisonerCount() { return m_prisoners.GetCount(); }
  int GetLinkedCount() { return m_linked.GetCount(); }
  int GetOpenReceiverCount() { return m_openReceivers.GetCount(); }
  // The gate's memory handle, the data word of its messages.
  REF GetHandle();

  // The live gate a handle names; null for a handle of anything else.
  static FenceGate* FromHandle(REF handle);

 private:
  // The message to every geom of the table, as the table held them now; no sender.
  static void SendToAll(REFTAB& table, u16 message, uword data);

  u8 m_electrified = 0;
  u32 m_gate = 0;
  REFTAB m_openReceivers{16, 0};
  u16 m_msgOpen = 0;
  REFTAB m_prisoners{16, 0};
  REFTAB m_linked{16, 0};
  u8 m_open = 0;
  u16 m_msgPostLevel = 0;
  u16 m_msgElectricityOn = 0;
  u16 m_msgElectricityOff = 0;
};
