// What the two files of the tools interface share: questions to scene objects through an in/out
// data word, messages under a script-given name that carry words to scripts, the members of a list
// taken before a walk sends anything, and world placements.
//
// Every function resolves its objects at the call and keeps nothing.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZGEOM;
class ZLIST;

namespace LWToolsAids {

// Sends the message to the target with a data word (in a ZMsgRecord scope) preset to the word, and
// answers the word as the target left it: the preset when the target does not answer.
u32 Ask(ZGEOM* target, const char* message, u32 word);
// The message of that name (registered when new) to the target as a ScriptEventRecord {name,
// words...} (ZScriptEventSender under the event's own name), so that a script receives the words as
// its arguments and routines read the record.
// Nothing without a target or a name.
void SendWords(ZGEOM* target, const char* name, std::initializer_list<ZScriptEventSender::Argument> words);
// The GeomRefs of the list's members in order, taken now; empty for null.
std::vector<u32> MemberRefs(ZLIST* list);
// The geom's world rows and position.
void WorldMatPos(ZGEOM* geom, ZMat3* mat, ZVec3* pos);

}  // namespace LWToolsAids
