/*
 * Implements the recording doubles for actor tests and builds the property block that a scene
 * gives an actor. An actor's overrides first note the call and then pass it on to ZLWActor, so the
 * game's own handling still runs; only a set hit zone replaces it. Messages go through a recorder
 * that finds the name in the scene database and copies the record for the kinds registered
 * beforehand. The HUD double only writes text lines.
 */
#include "tests/lwbackground/lwactortestsupport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "LWBackground/se_projectilehit.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblkwriter.h"

ZGEOM_CLASSINFO(RecordingActor, "ZLWActor", RecordingActor::TypeId, 0);

namespace {

// Message names are kept in lower case.
std::string Lower(std::string text) {
  // The character is taken as unsigned because tolower is undefined for negative values other than
  // EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

void MessageRecorder::AddCopier(const char* name, std::function<std::vector<u8>(uword)> copier) {
  // Stored under the lower-case name, the form Note looks up. Registering a name again replaces
  // its copier.
  m_copiers[Lower(name)] = std::move(copier);
}

void MessageRecorder::Note(u32 message, uword data) {
  ZEngineDataBase* database = EngineDataBase();
  const char* name = database ? database->GetMessageName(u16(message)) : nullptr;
  // With no database or no name for the number, the message is still kept, under "?".
  RecordedMessage recorded{Lower(name ? name : "?"), data, {}};
  auto copier = m_copiers.find(recorded.name);
  // The bytes are copied during delivery, so a test can read them even if the sender's record is
  // gone by then.
  if (copier != m_copiers.end()) recorded.record = copier->second(data);
  messages.push_back(std::move(recorded));
}

std::vector<RecordedMessage> MessageRecorder::Named(const char* name) const {
  std::vector<RecordedMessage> found;
  for (const RecordedMessage& message : messages)
    if (message.name == Lower(name)) found.push_back(message);
  return found;
}

RecordingActor::RecordingActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZLWActor(info, name, node) {
  // Registered in the constructor, so these records are copied from the first message on. Other
  // kinds keep only their name and data word.
  received.Copy<GoalEntry>("Msg_NewGoal");
  received.Copy<SE_ProjectileHit>("SE_ProjectileHit");
}

void RecordingActor::GetHitZone(u32* result, const ZVec3& point, const ZVec3& direction) {
  if (hitZone) {
    *result = *hitZone;
    return;
  }
  ZLWActor::GetHitZone(result, point, direction);
}

void RecordingActor::DoHandAction(s32 type, u32 ref) {
  ZGEOM* item = GeomOf(ref);
  handActions.push_back(std::to_string(type) + " " + (item ? item->GetShownName() : "-"));
  ZLWActor::DoHandAction(type, ref);
}

ZLnkAnimJob* RecordingActor::PlayAnim(const ZAnimRecord* header, u32 flags, float startFrame, float endFrame,
                                      float speed) {
  // A null header leaves no entry, yet the call still goes on to the game actor.
  if (header) playedAnims.emplace_back(header->Name());
  return ZLWActor::PlayAnim(header, flags, startFrame, endFrame, speed);
}

u32 RecordingActor::PlayVoice(s32 category) {
  voices.push_back(category);
  return ZLWActor::PlayVoice(category);
}

void* RecordingActor::OnMessage(u32 message, uword data) {
  // Noted before it is handled, so a message stands ahead of those its handling causes.
  received.Note(message, data);
  return ZLWActor::OnMessage(message, data);
}

void RecordingActor::SendScriptMessage(u32 message, uword data) {
  toScript.Note(message, data);
  ZLWActor::SendScriptMessage(message, data);
}

void RecordingOSD::AddSquadIcon(ZGEOM* character, s32 icon, float time) {
  char line[128];
  // %g gives six significant digits, so a float 0.1 widened to double reads as "0.1". Longer lines
  // are cut to the buffer.
  snprintf(line, sizeof line, "add %s %d %g", character ? character->GetShownName() : "-", int(icon),
           double(time));
  calls.emplace_back(line);
}

void RecordingOSD::RemoveSquadIcon(ZGEOM* character) {
  calls.push_back(std::string("remove ") + (character ? character->GetShownName() : "-"));
}

std::vector<u8> ActorBlock(const ActorProperties& p) {
  return SceneWriter::Block([&p](DBLKWriter& w) {
    // The linked object's animation sets, the IK, control and hands sections.
    if (!p.animSet.empty()) w.WriteString(p.animSet.c_str());
    // The first group closes the animation sets, even when none is named; the other three are the
    // empty sections after it.
    for (int section = 0; section < 4; section++) w.WriteGroup();
    // The engine actor's: activate and deactivate messages, no reference table, sound set, speech,
    // two move-type records.
    w.WriteMsg(0);
    w.WriteMsg(0);
    w.WriteEmpty(DBLK_GEOMREFTAB);
    w.WriteLong(p.soundSet);
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteGroup();
    // The game actor's.
    w.WriteLong(0);
    w.WriteLong(p.team);
    w.WriteGeomRef(p.weaponTemplate);
    w.WriteLong(p.weaponInHand);
    // Nothing is written in place of an absent second template: the two longs below then follow
    // weaponInHand directly.
    if (p.hasSecondTemplate) w.WriteGeomRef(p.secondTemplate);
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteGroup();
  });
}
