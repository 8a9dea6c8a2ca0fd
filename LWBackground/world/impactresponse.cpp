// The impact response.
#include "LWBackground/impactresponse.h"

#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

ZROUT_CLASSINFO(ImpactResponse, "ImpactResponse", "ZSTDOBJ", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

void ImpactResponse::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_msgProjectileHit = EngineMessageId("ProjectileHit");
  SMALLREFTAB table;
  if (NextEntryIs(reader, DBLK_GEOMREFTAB)) reader->GetRefTab(&table);
  // Both entries are optional, and reading replaces what was there: without a table the recipients
  // end up empty, and without a string so does the text.
  m_recipients.clear();
  for (int i = 0; i < table.GetCount(); ++i) m_recipients.push_back(u32(table.GetAt(i)));
  const char* text = NextEntryIs(reader, DBLK_STRING) ? reader->GetString() : nullptr;
  // A std::string must not be built from a null pointer, hence the empty literal.
  m_text = text ? text : "";
}

void ImpactResponse::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ImpactResponse*>(other);
  if (!source) return;
  m_msgProjectileHit = source->m_msgProjectileHit;
  m_recipients = source->m_recipients;
  m_text = source->m_text;
}

int ImpactResponse::OnMessage(u16 message, uword data) {
  if (!IsMessage(message, m_msgProjectileHit)) return 0;
  if (const ZProjectileHitRecord* hit = ZMsgRecord<ZProjectileHitRecord>::From(data))
    Respond(hit->weaponTemplate);
  return 0;
}

void ImpactResponse::Respond(u32 weaponTemplate) {
  ZGEOM* geom = GetAttachedGeom();
  if (!geom) return;
  // The reference is taken while the geom exists, so the loop can ask about it after a handler has
  // deleted the geom.
  const u32 own = ZGEOM::RefOf(geom);
  // The recipients' handlers may change the list, or delete this geom: the list is taken first.
  const std::vector<u32> recipients = m_recipients;
  // The event carries the address of these characters, so the copy has to outlive the sends even
  // if a handler changes m_text.
  const std::string text = m_text;
  ZMsgRecord<const char> sentText(text.c_str());
  // A template that no longer resolves is sent as 0.
  ZScriptEventSender event(EventName, {own, sentText, ZGEOM::GeomOf(weaponTemplate) ? weaponTemplate : 0u});
  for (u32 ref : recipients) {
    event.SendTo(ZGEOM::GeomOf(ref), geom);
    // Once the geom is gone it can no longer act as sender, and the remaining recipients are not
    // told.
    if (!ZGEOM::RefAlive(own)) return;
  }
}

// Saved state ------------------------------------------------------------------------------------

bool ImpactResponse::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // After the base record, two recipients and the text "door" take 4 + 8 + 8 + 4 + 4 = 28 bytes.
  // LoadState depends on this order.
  writer->Write(u32(m_recipients.size()));
  for (u32 ref : m_recipients) writer->Write(ref);
  writer->Write(m_kept[0])->Write(m_kept[1])->Write(u32(m_text.size()));
  writer->WriteBytes(m_text.data(), u32(m_text.size()));
  return true;
}

bool ImpactResponse::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  u32 count = 0;
  reader->Read(&count);
  // The limit is tested before the vector is sized, so a damaged count cannot ask for a huge
  // block.
  if (count > MaxRecipients) return reader->SetFailed(), false;
  std::vector<u32> recipients(count);
  for (u32& ref : recipients) reader->Read(&ref);
  u32 kept[2] = {};
  u32 length = 0;
  reader->Read(&kept[0]);
  reader->Read(&kept[1]);
  reader->Read(&length);
  // This also catches a failure in the earlier reads, before the length is used to size the text.
  if (reader->HasFailed() || length > MaxTextLength) return reader->SetFailed(), false;
  std::string text(length, '\0');
  reader->ReadBytes(text.data(), length);
  if (reader->HasFailed()) return false;
  // The text ends at its first zero, as it did when it was read from the properties.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  // The record was read into locals and nothing can fail from here on, so the members change
  // together or not at all.
  m_recipients = std::move(recipients);
  m_kept[0] = kept[0];
  m_kept[1] = kept[1];
  m_text = std::move(text);
  return true;
}
