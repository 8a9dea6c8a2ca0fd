// The hero's saved record: after the engine player's, every field in a fixed order, field by field,
// little-endian; texts as a length with the terminator (0 for none) and their bytes. Loading takes the
// same order back, refuses counts beyond the tables and texts beyond the stream, and binds the squad
// record again by its index.
#include <string>

#include "LWBackground/teammember.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

// Saved record -----------------------------------------------------------------------------------------

bool ZLWHERO::Save(ZSaveGame* writer) {
  if (!ZPlayer::Save(writer)) return false;
  SaveRecord(writer);
  return !writer->HasFailed();
}

bool ZLWHERO::Load(ZLoadGame* reader) { return ZPlayer::Load(reader) && LoadRecord(reader); }

void ZLWHERO::SaveRecord(ZSaveGame* writer) {
  const char* action = m_currentActionName.length() ? m_currentActionName.c_str() : nullptr;
  writer->Write(m_blood)->Write(m_stateA)->Write(m_weaponKind)->Write(m_weaponKindItem);
  writer->Write(m_weaponKindMounted)->Write(m_stateB)->Write(m_stateC)->Write(m_storedGeom);
  writer->Write(m_timeStamps[0])->Write(m_timeStamps[1])->Write(action);

  writer->Write(m_pain)->Write(m_aimInProgress)->Write(m_stateByte)->Write(m_canPickUp);
  writer->Write(m_maxArmour)->Write(m_armour)->Write(m_maxHealth)->Write(m_health);
  writer->Write(m_maxCharisma)->Write(m_charisma);
  for (float timer : m_timers) writer->Write(timer);
  writer->Write(m_deathTime)->Write(m_respawnDelay);

  writer->Write(m_backItem)->Write(m_propertyRef)->Write(m_propertyGeom);
  for (int i = 0; i < 2; i++) writer->Write(m_cameraBoneMat[i])->Write(m_cameraBonePos[i]);
  writer->Write(m_hitReaction)->Write(m_lastDroppedItem)->Write(m_stateByte2)->Write(m_spawnPointList);
  writer->Write(m_storedPosition)->Write(m_fire)->Write(m_fireTap)->Write(m_actionButton);
  writer->Write(m_stateBytes[0])->Write(m_stateBytes[1])->Write(m_camera)->Write(u8(0));
  writer->Write(m_playerNumber)->Write(m_inheritedVector)->Write(m_lastDroppedItem);
  writer->Write(m_angles)->Write(m_tuning)->Write(m_hitReactionPending);
  writer->Write(m_viewValues[0])->Write(m_viewValues[1])->Write(m_tutorial)->Write(m_sewer);

  writer->Write(u32(m_followerCount));
  for (int i = 0; i < m_followerCount; i++) {
    const ZLWHeroFollower& f = m_followers[size_t(i)];
    writer->Write(f.actor)->Write(f.assignedPosition)->Write(f.lastUpdateTime)->Write(f.lastPushTime);
    writer->Write(f.mode)->Write(f.sneakState)->Write(f.position)->Write(f.slot);
  }
  writer->Write(u32(m_slotCount));
  for (int i = 0; i < m_slotCount; i++) {
    const ZLWHeroFollowSlot& slot = m_slots[size_t(i)];
    writer->Write(slot.position)->Write(slot.valid)->Write(slot.value);
  }

  writer->Write(m_lastHeroPosition)->Write(m_smoothedVelocity)->Write(m_pathFinder);
  writer->Write(m_followRadius)->Write(m_gatherDistance)->Write(m_gatherTarget)->Write(m_slotCursor);
  writer->Write(m_backOffset)->Write(m_recruitCall)->Write(m_commandVoiceOffset);
  if (TeamMember* team = GetTeamMember()) {
    team->Save(writer);
  } else {
    TeamMember(this, -1).Save(writer);
  }
  writer->Write(m_squadIndex);
}

bool ZLWHERO::LoadRecord(ZLoadGame* reader) {
  reader->ReadRecord(&m_blood, &m_stateA, &m_weaponKind, &m_weaponKindItem, &m_weaponKindMounted, &m_stateB,
                     &m_stateC, &m_storedGeom, &m_timeStamps[0], &m_timeStamps[1]);
  if (!LoadText(reader, &m_currentActionName)) return false;

  reader->ReadRecord(&m_pain, &m_aimInProgress, &m_stateByte, &m_canPickUp, &m_maxArmour, &m_armour,
                     &m_maxHealth, &m_health, &m_maxCharisma, &m_charisma);
  reader->ReadRecord(&m_timers[0], &m_timers[1], &m_timers[2], &m_deathTime, &m_respawnDelay);

  reader->ReadRecord(&m_backItem, &m_propertyRef, &m_propertyGeom);
  for (int i = 0; i < 2; i++) {
    reader->Read(&m_cameraBoneMat[i]);
    reader->Read(&m_cameraBonePos[i]);
  }
  reader->ReadRecord(&m_hitReaction, &m_lastDroppedItem, &m_stateByte2, &m_spawnPointList);
  reader->Read(&m_storedPosition);
  u8 alwaysZero = 0;
  reader->ReadRecord(&m_fire, &m_fireTap, &m_actionButton, &m_stateBytes[0], &m_stateBytes[1], &m_camera,
                     &alwaysZero, &m_playerNumber);
  reader->Read(&m_inheritedVector);
  reader->Read(&m_lastDroppedItem);
  reader->Read(&m_angles);
  reader->ReadRecord(&m_tuning, &m_hitReactionPending, &m_viewValues[0], &m_viewValues[1], &m_tutorial,
                     &m_sewer);
  if (!LoadFollowers(reader) || !LoadSlots(reader)) return false;

  reader->Read(&m_lastHeroPosition);
  reader->Read(&m_smoothedVelocity);
  reader->ReadRecord(&m_pathFinder, &m_followRadius, &m_gatherDistance, &m_gatherTarget, &m_slotCursor,
                     &m_backOffset, &m_recruitCall, &m_commandVoiceOffset);
  if (!GetTeamMember()) SetTeamMember(new TeamMember(this, -1));
  GetTeamMember()->Load(reader);
  reader->Read(&m_squadIndex);
  // Only players 1-4 exist; any other number is damage.
  if (m_playerNumber < 1 || m_playerNumber > MaxPlayers) reader->SetFailed();
  if (reader->HasFailed()) return false;
  m_actionButton = 0;
  BindSquadAfterLoad();
  return true;
}

// A length below zero or beyond the stream fails the load; 0 stands for no text.
bool ZLWHERO::LoadText(ZLoadGame* reader, zstring* text) {
  s32 length = 0;
  reader->Read(&length);
  *text = "";
  if (length == 0) return !reader->HasFailed();
  const void* bytes = nullptr;
  if (length > 0) reader->GetDataPointer(&bytes, u32(length));
  if (!bytes) {
    reader->SetFailed();
    return false;
  }
  // The stored terminator is not trusted: the text ends at the record's last byte at the latest.
  std::string copy(static_cast<const char*>(bytes), size_t(length) - 1);
  *text = copy.c_str();
  return !reader->HasFailed();
}

bool ZLWHERO::LoadFollowers(ZLoadGame* reader) {
  u32 count = 0;
  reader->Read(&count);
  if (count > u32(MaxFollowers)) {
    reader->SetFailed();
    return false;
  }
  m_followerCount = 0;
  for (u32 i = 0; i < count; i++) {
    ZLWHeroFollower f;
    reader->Read(&f.actor);
    reader->Read(&f.assignedPosition);
    reader->ReadRecord(&f.lastUpdateTime, &f.lastPushTime, &f.mode, &f.sneakState);
    reader->Read(&f.position);
    reader->Read(&f.slot);
    m_followers[size_t(m_followerCount++)] = f;
  }
  return !reader->HasFailed();
}

bool ZLWHERO::LoadSlots(ZLoadGame* reader) {
  u32 count = 0;
  reader->Read(&count);
  if (count > u32(FollowSlots)) {
    reader->SetFailed();
    return false;
  }
  m_slotCount = 0;
  for (u32 i = 0; i < count; i++) {
    ZLWHeroFollowSlot& slot = m_slots[size_t(m_slotCount++)];
    reader->Read(&slot.position);
    reader->ReadRecord(&slot.valid, &slot.value);
  }
  return !reader->HasFailed();
}

// The squad index names the game data's record again; the hero registers as its player's hero.
void ZLWHERO::BindSquadAfterLoad() {
  ZLWGameData* data = ZLWGameData::Get();
  if (!data) return;
  // An index beyond the squad array names no squad. One within it is kept: the game data's squads
  // are restored after the scene's objects, and the index is looked up at each use.
  if (m_squadIndex < -1 || m_squadIndex >= ZLWGameData::iMaxSquads) m_squadIndex = -1;
  if (m_playerNumber >= 1 && m_playerNumber <= MaxPlayers) data->SetHero(m_playerNumber - 1, this);
}
