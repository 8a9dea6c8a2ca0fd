/*
 * Packs an event's name and arguments into one record at construction and delivers that record on
 * each SendTo, so one sender can serve several targets.
 */
#include "engine/Skein_Engine/zscripteventsender.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"

ZScriptEventSender::ZScriptEventSender(const char* eventName, std::initializer_list<Argument> arguments,
                                       Name name)
    : m_name(name) {
  m_record.words[0] = reinterpret_cast<uword>(eventName);
  Z_CHECK(arguments.size() <= ScriptEventArgumentWords);
  // Word 0 holds the name's address, so arguments fill words 1 up to and including
  // ScriptEventArgumentWords.
  u32 word = 1;
  for (const Argument& argument : arguments) {
    if (word > ScriptEventArgumentWords) break;
    m_record.words[word++] = argument.Word();
  }
}

u16 ZScriptEventSender::MessageId() const {
  const char* eventName = reinterpret_cast<const char*>(m_record.words[0]);
  return EngineMessageId(m_name == Name::Own ? eventName : "ScriptEvent");
}

int ZScriptEventSender::SendTo(ZGEOM* target, ZGEOM* sender) {
  if (!target || !m_record.words[0]) return 0;
  // The registration has to last until ReceiveMessage returns.
  ZMsgRecord<ScriptEventRecord> sent(&m_record);
  return target->ReceiveMessage(MessageId(), sent.Data(), sender);
}
