// A mortar and its five-man crew on a group: once every member has reported "READY" the crew plays
// its firing animations together and the group is activated, which fires the shell. Ready flags
// stay set, so the crew fires round after round as soon as the previous animations have ended; a
// "NOTREADY" holds the next round, and from a carrier it also hides the shell.
#pragma once

#include <array>

#include "engine/geomsbase/zroutinebase.h"

class ZLWMortar : public ZRoutineBase {
 public:
  static constexpr int Crew = 5;
  // Members 2 to 5 play these when the crew fires; member 1 only reports.
  static constexpr const char* FiringAnims[Crew - 1] = {"M_Turner1", "M_Grenade_Carrier_K2",
                                                        "M_Grenade_Carrier_K3", "M_Grenade_Rep_K4"};

  // The five members' GeomRefs, then the shell geom's.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  int OnMessage(u16 message, uword data) override;
  void OnFrameUpdate() override;
  // The spare byte, the five ready flags and the spare word.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  bool IsReady(int member) const { return m_ready[size_t(member)] != 0; }

 private:
  void RegisterMessages();
  // The member's index (0-4) the reference names; -1 for none.
  int MemberOf(u32 ref) const;
  bool AllReady() const;
  bool CrewStillFiring() const;
  void Fire();
  void SetShellHidden(bool hidden);

  std::array<u32, Crew> m_members{};
  u32 m_shell = 0;
  std::array<u8, Crew> m_ready{};
  u8 m_spareByte = 0;
  u32 m_spareWord = 0;
  u16 m_msgReady = 0;
  u16 m_msgNotReady = 0;
};
