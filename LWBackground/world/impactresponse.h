// Lets level scripts react when a scene object is shot (targets on a shooting range, a bell, a sign
// that opens a door): every "ProjectileHit" its geom receives becomes the script event
// "IMPACTRESPONSE_Hit", sent as "ScriptEvent" from its geom to each recipient in list order, with
// the geom itself, the routine's text and the weapon's item template (the object words are
// GeomRefs, 0 for none). The text travels as a copy made for the hit and registered as a
// ZMsgRecord<const char> for the sends; it is freed when the last recipient has been told.
//
// Saved state (32-bit little-endian words): the recipient count and GeomRefs, two words kept for
// the record's layout, the text's length and its characters without terminator. A load refuses
// counts and lengths beyond the limits below.
#pragma once

#include <string>
#include <vector>

#include "engine/geomsbase/zroutinebase.h"

class ImpactResponse : public ZRoutineBase {
 public:
  static constexpr const char* EventName = "IMPACTRESPONSE_Hit";
  static constexpr u32 MaxRecipients = 4096;
  static constexpr u32 MaxTextLength = 65536;

  // The recipients (a geom reference table) and the text; registers "ProjectileHit".
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  // False, the routine as it was, when the record is damaged.
  bool LoadState(ZLoadGame* reader) override;

  const std::vector<u32>& GetRecipients() const { return m_recipients; }
  const std::string& GetText() const { return m_text; }

 private:
  // Tells every recipient of the hit by the weapon's template (GeomRef).
  void Respond(u32 weaponTemplate);

  std::vector<u32> m_recipients;
  u32 m_kept[2] = {};
  std::string m_text;
  u16 m_msgProjectileHit = 0;
};
