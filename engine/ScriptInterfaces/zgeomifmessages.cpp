// Geom_If: named engine messages from the own object to the object of argument 0. Argument 1 is the
// message name, registered on first use; the arguments after it make the message's data: nothing,
// one word, or the address of a ScriptMessageRecord on the stack (live for the call only). Addresses
// (the record's, each text's) are registered for the send, so receivers can tell them from the
// numbers a script may send in their place. A target that names no object is left to the send,
// which then delivers nothing.
#include <bit>
#include <optional>

#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"

// Items of the data, one letter per word from argument 2 on: 'v' the argument's payload, 't' its
// text, 'o' the text of an object argument, 'f' an integer argument as a float, '0' a zero word
// (no argument).
struct ZGeomIf::MessageShape {
  enum class Data { None, Word, Record };
  const char* items;
  Data data;
  bool post = false;
  bool nameFromObject = false;
};

namespace {

constexpr u32 FirstDataArgument = 2;

// The texts of one send, each registered while the send lasts.
using SentTexts = std::optional<ZMsgRecord<const char>>[ScriptMessageRecord::MaxWords];

uword TextWord(const char* text, std::optional<ZMsgRecord<const char>>& sent) {
  if (!text) return 0;
  sent.emplace(text);
  return sent->Data();
}

uword ItemWord(ScriptCall& c, char item, u32* argument, std::optional<ZMsgRecord<const char>>& sent) {
  switch (item) {
    case '0':
      return 0;
    case 't':
      return TextWord(c.Text((*argument)++), sent);
    case 'o':
      return TextWord(c.ObjectText((*argument)++), sent);
    case 'f':
      return std::bit_cast<u32>(float(c.Int((*argument)++)));
    default:
      return c.Payload((*argument)++);
  }
}

}  // namespace

void ZGeomIf::SendShapedMessage(ScriptCall& c, const MessageShape& shape) {
  ZGEOM* own = GetBoundGeom();
  if (!own) return;
  u32 target = u32(c.Int(0));
  u16 message = EngineMessageId(shape.nameFromObject ? c.ObjectText(1) : c.Text(1));
  if (!message) return;
  ScriptMessageRecord record;
  SentTexts texts;
  u32 argument = FirstDataArgument;
  for (u32 i = 0; shape.items[i] && i < ScriptMessageRecord::MaxWords; ++i)
    record.words[i] = ItemWord(c, shape.items[i], &argument, texts[i]);
  ZMsgRecord<ScriptMessageRecord> sent(&record);
  uword data = 0;
  if (shape.data == MessageShape::Data::Word) data = record.words[0];
  if (shape.data == MessageShape::Data::Record) data = sent.Data();
  if (shape.post) {
    own->PostMessageToRef(target, message, data);
  } else {
    own->SendMessageToRef(target, message, data);
  }
}

void ZGeomIf::MessageToRef(ScriptCall& c) { SendShapedMessage(c, {"", MessageShape::Data::None}); }

void ZGeomIf::MessageToRefValue(ScriptCall& c) { SendShapedMessage(c, {"v", MessageShape::Data::Word}); }

void ZGeomIf::MessageToRefPair(ScriptCall& c) { SendShapedMessage(c, {"vv", MessageShape::Data::Record}); }

void ZGeomIf::MessageToRefTriple(ScriptCall& c) { SendShapedMessage(c, {"vvv", MessageShape::Data::Record}); }

void ZGeomIf::MessageToRefWord(ScriptCall& c) { SendShapedMessage(c, {"v", MessageShape::Data::Record}); }

void ZGeomIf::MessageToRefText(ScriptCall& c) { SendShapedMessage(c, {"t", MessageShape::Data::Word}); }

void ZGeomIf::MessageToRefWordText(ScriptCall& c) {
  SendShapedMessage(c, {"vt", MessageShape::Data::Record});
}

void ZGeomIf::MessageToRefPairText(ScriptCall& c) {
  SendShapedMessage(c, {"vvt", MessageShape::Data::Record});
}

void ZGeomIf::PostToRefValue(ScriptCall& c) { SendShapedMessage(c, {"v", MessageShape::Data::Word, true}); }

void ZGeomIf::SendRefMessage0(ScriptCall& c) { SendShapedMessage(c, {"0", MessageShape::Data::Record}); }

void ZGeomIf::SendRefMessage1(ScriptCall& c) { SendShapedMessage(c, {"v", MessageShape::Data::Record}); }

// Both texts come from objects.
void ZGeomIf::SendRefMessageText(ScriptCall& c) {
  SendShapedMessage(c, {"o", MessageShape::Data::Word, false, true});
}

void ZGeomIf::SendRefMessage2(ScriptCall& c) { SendShapedMessage(c, {"vv", MessageShape::Data::Record}); }

void ZGeomIf::SendRefMessage3(ScriptCall& c) { SendShapedMessage(c, {"vvv", MessageShape::Data::Record}); }

void ZGeomIf::SendRefMessage4(ScriptCall& c) { SendShapedMessage(c, {"vvvv", MessageShape::Data::Record}); }

void ZGeomIf::SendRefMessage5(ScriptCall& c) { SendShapedMessage(c, {"vvvvv", MessageShape::Data::Record}); }

// Seven payloads, then the last argument, an integer, as a float.
void ZGeomIf::SendRefMessage8(ScriptCall& c) {
  SendShapedMessage(c, {"vvvvvvvf", MessageShape::Data::Record});
}

void ZGeomIf::PostRefMessage1(ScriptCall& c) {
  SendShapedMessage(c, {"v", MessageShape::Data::Record, true});
}
