/*
 * Derives a character's hostile and own-team masks from a fixed table indexed by team id.
 * Construction and SetTeam go through UpdateMasks, while Load restores the saved masks without
 * recomputing them. IsOut looks past the record to its owner.
 */
#include "LWBackground/teammember.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsextend/zctrliklnkobj.h"

namespace {

// Hostile and own-team masks by team id; ids past the table are hostile to nobody and in no team.
struct TeamMasks {
  u32 hostile;
  u32 own;
};
// Team 4 has 0xE8, bits 3, 5, 6 and 7: every multiplayer team but itself.
constexpr TeamMasks MasksByTeam[] = {
    {0x02, 0x01}, {0x01, 0x02}, {0x00, 0x00}, {0xF0, 0x00},
    {0xE8, 0x00}, {0xD8, 0x00}, {0xB8, 0x00}, {0x78, 0x00},
};
constexpr s32 TeamCount = s32(sizeof(MasksByTeam) / sizeof(MasksByTeam[0]));

}  // namespace

TeamMember::TeamMember(ZLNKOBJ* owner, s32 teamId) : m_owner(owner), m_teamId(teamId) { UpdateMasks(); }

void TeamMember::SetTeam(s32 teamId) {
  m_teamId = teamId;
  UpdateMasks();
}

void TeamMember::UpdateMasks() {
  const TeamMasks masks = m_teamId >= 0 && m_teamId < TeamCount ? MasksByTeam[m_teamId] : TeamMasks{};
  // The peaceful role clears only the hostility; the own-team mask stays.
  m_hostileMask = m_role == RolePeaceful ? 0 : masks.hostile;
  m_ownTeamMask = masks.own;
}

void TeamMember::Save(ZSaveGame* writer) const {
  writer->Write(m_teamId)->Write(m_role)->Write(m_hostileMask)->Write(m_ownTeamMask);
}

void TeamMember::Load(ZLoadGame* reader) {
  reader->ReadRecord(&m_teamId, &m_role, &m_hostileMask, &m_ownTeamMask);
}

bool TeamMember::IsOut(const TeamMember* member) {
  // A null record, or an owner of another class, counts as not out.
  auto* character = member ? dynamic_cast<ZCTRLIKLNKOBJ*>(member->m_owner) : nullptr;
  return character && character->IsDead();
}
