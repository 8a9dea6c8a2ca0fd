/*
 * Small helpers that question or message scene objects, collect a list's members and read a world
 * placement. A null object is accepted by each: it gives the preset word, no message, an empty
 * vector or the identity placement at the origin.
 */
#include "LWInterfaces/lwtoolsaids.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"

namespace LWToolsAids {

u32 Ask(ZGEOM* target, const char* message, u32 word) {
  if (!target) return word;
  ZMsgRecord<u32> record(&word);
  target->ReceiveMessage(EngineMessageId(message), record.Data(), nullptr);
  return word;
}

void SendWords(ZGEOM* target, const char* name, std::initializer_list<ZScriptEventSender::Argument> words) {
  if (target && name) ZScriptEventSender(name, words, ZScriptEventSender::Name::Own).SendTo(target);
}

std::vector<u32> MemberRefs(ZLIST* list) {
  std::vector<u32> refs;
  if (!list) return refs;
  const int count = list->GetMemberCount();
  // A negative count would turn into a huge size_t, so it reserves 0 instead.
  refs.reserve(size_t(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) refs.push_back(list->GetMember(i));
  return refs;
}

void WorldMatPos(ZGEOM* geom, ZMat3* mat, ZVec3* pos) {
  mat->SetIdentity();
  *pos = {0.0f, 0.0f, 0.0f};
  if (geom) geom->GetWorldMatPos(mat, pos);
}

}  // namespace LWToolsAids
