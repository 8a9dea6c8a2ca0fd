// The mortar crew routine.
#include "LWBackground/zlwmortar.h"

#include <algorithm>

#include "LWBackground/levelobjectaids.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGROUP_ZLWMortar = ZLWMortar;
ZROUT_CLASSINFO(ZGROUP_ZLWMortar, "ZLWMortar", "ZGROUP", 0,
                EVENT_INIT | EVENT_START | EVENT_FRAME | EVENT_MESSAGE);

namespace {

// Null both for a reference with no geom behind it and for a geom that is not a ZLNKOBJ, so
// callers need just one test.
ZLNKOBJ* CharacterOf(u32 ref) { return dynamic_cast<ZLNKOBJ*>(ZGEOM::GeomOf(ref)); }

}  // namespace

// Called from both ReadRoutineProperties and CopyFrom, because a copied routine has to know its
// message ids without having read any properties.
void ZLWMortar::RegisterMessages() {
  m_msgReady = LevelObjects::Message("READY");
  m_msgNotReady = LevelObjects::Message("NOTREADY");
}

void ZLWMortar::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  RegisterMessages();
  // The reading order is fixed by the level data, and the position in m_members gives each man his
  // role.
  for (u32& member : m_members) member = u32(reader->GetInt());
  m_shell = u32(reader->GetInt());
}

// Copies the set-up but not the ready flags: readiness belongs to the running routine.
void ZLWMortar::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZLWMortar*>(other);
  if (!source) return;
  RegisterMessages();
  m_members = source->m_members;
  m_shell = source->m_shell;
}

int ZLWMortar::MemberOf(u32 ref) const {
  // Zero is turned away first, since an unfilled member slot also holds 0 and would otherwise
  // match.
  if (ref == 0) return -1;
  const auto found = std::find(m_members.begin(), m_members.end(), ref);
  return found == m_members.end() ? -1 : int(found - m_members.begin());
}

int ZLWMortar::OnMessage(u16 message, uword data) {
  const bool ready = IsMessage(message, m_msgReady);
  if (!ready && !IsMessage(message, m_msgNotReady)) return 0;
  // The message data is the reference of the reporting member. Reports from anyone outside the
  // crew are ignored.
  const int member = MemberOf(u32(data));
  if (member < 0) return 0;
  m_ready[size_t(member)] = ready ? 1 : 0;
  // The carriers (the third and fourth members) take the shell away with them.
  if (!ready && (member == 2 || member == 3)) SetShellHidden(true);
  return 0;
}

bool ZLWMortar::AllReady() const {
  return std::all_of(m_ready.begin(), m_ready.end(), [](u8 flag) { return flag != 0; });
}

bool ZLWMortar::CrewStillFiring() const {
  // Starts at 1 because the first member has no firing animation; member i plays FiringAnims[i -
  // 1], so member 2 plays entry 1. Missing characters do not hold up the round.
  for (int i = 1; i < Crew; i++) {
    ZLNKOBJ* member = CharacterOf(m_members[size_t(i)]);
    if (member && member->IsPlayingAnim(FiringAnims[i - 1], 0)) return true;
  }
  return false;
}

void ZLWMortar::SetShellHidden(bool hidden) {
  if (ZGEOM* shell = ZGEOM::GeomOf(m_shell)) shell->SetHidden(hidden);
}

void ZLWMortar::Fire() {
  // A carrier's NOTREADY may have hidden the shell, so it is shown again before the round starts.
  SetShellHidden(false);
  for (int i = 1; i < Crew; i++) {
    ZLNKOBJ* member = CharacterOf(m_members[size_t(i)]);
    if (member) member->PlayAnim(member->FindAnim(FiringAnims[i - 1]), 1, 0.0f, -1.0f, 1.0f);
  }
  if (ZGEOM* group = GetAttachedGeom())
    group->ReceivePostedMessage(LevelObjects::Message("Activate"), 0, group);
}

void ZLWMortar::OnFrameUpdate() {
  // The flags are not cleared after a shot. The animations Fire starts are what CrewStillFiring
  // finds on later frames, and that spaces the rounds.
  if (!AllReady() || CrewStillFiring()) return;
  Fire();
}

bool ZLWMortar::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // The order of these writes is the saved format. LoadState must read the same fields in the same
  // order, spare ones included, or everything after them shifts.
  writer->Write(m_spareByte);
  for (u8 flag : m_ready) writer->Write(flag);
  writer->Write(m_spareWord);
  return true;
}

// Reads back what SaveState wrote; the properties stay those of the scene.
bool ZLWMortar::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_spareByte);
  for (u8& flag : m_ready) reader->Read(&flag);
  reader->Read(&m_spareWord);
  return true;
}
