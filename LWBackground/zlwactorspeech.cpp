// The game actor's speech part: the subtitle text key of a spoken line and the heard sounds it
// hands its script.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/audio/soundengine/zsoundeventlist.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zsyscom.h"

namespace {

// The kinds of heard sound event.
enum HeardKind : u32 { HeardShot = 1, HeardIgnored = 2, HeardPain = 3, HeardStep = 4, HeardUndefined = 5 };
// These continue the numbering of the heard kinds above, so the switch in HandleSoundEvent can
// test one event type against both enums.
enum : u32 { HeardImpact = 6, HeardDeath = 7 };
constexpr float ShotReach = 1500.0f;
constexpr float StepReach = 1000.0f;
constexpr float ImpactReach = 1500.0f;
constexpr size_t ExtensionLength = 4;

}  // namespace

// Subtitles -------------------------------------------------------------------------------------------

void ZLWActor::SubtitleTextKey(const char* waveName, char* key, size_t size) {
  // A null key or zero size leaves nowhere to write even the terminator.
  if (!key || size == 0) return;
  // Emptied first, so each early return below leaves a valid empty string.
  key[0] = '\0';
  // The key starts at the second slash and keeps it: "a/b/hello.wav" gives "/hello.wav", 10
  // characters, of which the first 6 are copied as "/hello". A null name or fewer than two slashes
  // gives the empty key.
  const char* first = waveName ? strchr(waveName, '/') : nullptr;
  const char* second = first ? strchr(first + 1, '/') : nullptr;
  if (!second) return;
  const size_t length = strlen(second);
  // A part no longer than its extension gives the empty key, never a negative length.
  if (length <= ExtensionLength) return;
  // The last four characters are cut without checking that they are an extension; a key longer
  // than the buffer is truncated.
  std::snprintf(key, size, "%.*s", int(length - ExtensionLength), second);
}

// Special animations -------------------------------------------------------------------------------

s32 ZLWActor::ReplaceSpecialAnim(const char* move, s32 offset) {
  // Zero means no replacement, so it cannot be used to clear a slot.
  if (offset == 0) return 0;
  const ZAnimRecord** slot = nullptr;
  if (move && strcasecmp(move, "cc_punch") == 0) slot = &m_punchAnim;
  if (move && strcasecmp(move, "cc_kick") == 0) slot = &m_kickAnim;
  if (!slot) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ReplaceSpecialAnim() called with unknown special move: '%s'",
                                    move ? move : "");
    return 0;
  }
  // Read before the slot is overwritten, so the caller can keep the earlier id and pass it back
  // later.
  const s32 old = AnimToId(*slot);
  *slot = AnimFromId(offset);
  return old;
}

// Heard sounds ---------------------------------------------------------------------------------------

void ZLWActor::HandleSoundEvent(const ZHeardSoundEvents& events) {
  TeamMember* own = GetTeamMember();
  for (int i = 0; i < events.count; i++) {
    const ZHeardSoundEvent& event = events.entries[i];
    auto* source = dynamic_cast<ZPlayer*>(GeomOf(event.first));
    if (!source) continue;
    const TeamMember* sourceTeam = source->GetTeamMember();
    // Judged from the listener's side. If either team is missing this is false, which silences
    // shots and footsteps but not pain, impacts or deaths.
    const bool hostile = own && sourceTeam && own->IsHostileTo(sourceTeam->GetTeamId());
    const char* message = nullptr;
    switch (event.type) {
      case HeardShot:
        if (event.distance <= ShotReach && hostile) message = "Msg_Sound_Shot";
        break;
      case HeardIgnored:
        break;
      case HeardPain:
        message = "Msg_Sound_Pain";
        break;
      case HeardStep:
        // Footsteps have the strictest test: only listeners of team 1 react, and only to hostile
        // sources within reach.
        if (event.distance <= StepReach && GetTeamId() == 1 && hostile) message = "Msg_Sound_FootStep";
        break;
      case HeardUndefined:
        SysCom->SetSource(ZSRC)->Printf("WARNING: undefined sound event");
        // Drops the remaining events of the batch too, whereas an unknown type in the default case
        // skips just itself.
        return;
      case HeardImpact:
        if (event.distance <= ImpactReach) message = "Msg_Sound_Impact";
        break;
      case HeardDeath:
        message = "Msg_Sound_Die";
        break;
      default:
        break;
    }
    // A hostile shot at distance 1500 passes and reaches the script as 15; one at 1501 stops here.
    if (!message) continue;
    // Position, distance / 100, the source and the event's last word, as the script reads them.
    ZScriptEventSender heard(message,
                             {event.position.x, event.position.y, event.position.z, event.distance * 0.01f,
                              event.first, event.second},
                             ZScriptEventSender::Name::Own);
    heard.SendTo(this, this);
  }
}
