/*
 * Emits the op sequences shared by the sample scripts, and writes the finished bytes and the
 * scene-side block that names a script. A derived constructor reserves its interface words first,
 * then calls EnterMain, binds the main label and appends the body. The helpers append to the one
 * assembler m_s, so the order of calls is the order of execution, and values pass between them on
 * the script's stack or through data word slots.
 */
#include "tools/samplescene/common/samplescriptbuilder.h"

#include <filesystem>
#include <fstream>

#include "engine/Skein_Engine/scriptopcodes.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

using namespace ScriptOp;

// An index is written into the call beside the method's name, so the two have to change together.
constexpr u16 GetSceneRefMethod = 18;  // Geom_If
constexpr u16 IsDeadMethod = 13;       // LWTools_If
constexpr u16 GetSceneIntMethod = 1;   // Scene_If
constexpr u16 DistanceBetweenObjectsMethod = 22;
constexpr u16 SendMessageToObjectMethod = 37;
constexpr u16 BoxCheckInsideMethod = 8;  // Geom_If
constexpr u16 StackIndexMethod = 1;      // the event being handled
constexpr u16 ScriptPrintMethod = 0;     // Engine_If
constexpr u16 ConcatenateMethod = 6;     // String "=##Str"
// The kind of an imported symbol that takes an integer the scene's script block gives.
constexpr u32 ImportedInteger = 36;

}  // namespace

bool WriteSampleScript(const std::string& projectFolder, const char* fileName, const std::string& bytes) {
  std::string relative = fileName;
  // Splits the engine's form into folder and file on platforms where a backslash is no separator:
  // "SCRIPTS\\X.ppo" becomes "SCRIPTS/X.ppo".
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  std::filesystem::path path = std::filesystem::path(projectFolder) / relative;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  // A folder that already exists sets no error.
  if (error) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // A failed open or write leaves the stream failed, so this one check covers opening, writing and
  // flushing.
  return bool(out.flush());
}

std::vector<u8> SampleScriptBlock(const char* fileName,
                                  const std::vector<std::pair<const char*, u32>>& refs) {
  std::string declarations;
  // The reference {"Place", 7} declares "int Place;" and the loop below writes 7 at the same
  // position.
  for (const auto& [name, ref] : refs) declarations += std::string("int ") + name + ";";
  return SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteString(fileName);
    w.WriteString(declarations.c_str());
    for (const auto& [name, ref] : refs) w.WriteGeomRef(ref);
  });
}

SampleScriptBuilder::SampleScriptBuilder(const char* imageName) : m_s(imageName) {
  m_event = m_s.DataWord();
  m_s.SetCurrentEventSlot(m_event);
  m_s.SetControlWordSlot(m_s.DataWord());
}

u32 SampleScriptBuilder::OwnInterface(const char* type) {
  u32 word = m_s.DataWord();
  m_s.ReferenceGlobal(word, type);
  return word;
}

u32 ImportedWord(PpoAssembler& script, const char* name) {
  u32 word = script.DataWord();
  script.AddSymbol({.kind = ImportedInteger, .dataOffset = word, .name = name});
  return word;
}

u32 SampleScriptBuilder::Imported(const char* name) { return ImportedWord(m_s, name); }

void SampleScriptBuilder::EnterMain(Label main, const std::vector<PpoHandler>& handlers) {
  // The entry only starts the state and ends. The main label and those of the handlers are still
  // to be bound by the caller.
  Label entry = m_s.NewLabel();
  m_s.SetEntry(entry);
  m_s.State("Main", main, {.handlers = handlers});
  m_s.Bind(entry);
  m_s.Op(STARTSTATE).Code(main).Op(END);
}

void SampleScriptBuilder::CallOn(u32 interfaceWord, const char* method, u16 index, u32 callWord) {
  m_s.Op(CALLNV).U16(u16(interfaceWord)).U16(m_s.String(method)).U16(index).S32(s32(callWord));
}

void SampleScriptBuilder::StoreVector(const u32* words) {
  // The last result lies on top, so it is stored first: for 1, 2, 3 pushed in that order, words[2]
  // takes 3 and words[0] takes 1.
  for (int i = 2; i >= 0; --i) m_s.Op(ScriptOp::STOREF).U16(u16(words[i]));
}

void SampleScriptBuilder::CallShared(const char* type, const char* method, u16 index, u32 callWord) {
  // The interface is named in the op itself, so no data word has to be reserved for it. The call
  // word gives the number of results, then of arguments.
  m_s.Op(CALLN).U16(m_s.String(type)).U16(m_s.String(method)).U16(index).S32(s32(callWord));
}

void SampleScriptBuilder::StoreSelf(u32 geomInterface, u32 slot) {
  CallOn(geomInterface, "GetSceneRef", GetSceneRefMethod, CallWord(1, 0));
  Store(slot);
}

void SampleScriptBuilder::FindHero(u32 slot) {
  m_s.Op(PUSHS).U16(m_s.String("VanguardGround"));
  CallShared("Scene_If", "GetSceneInt", GetSceneIntMethod, CallWord(1, 1, true));
  Store(slot);
}

void SampleScriptBuilder::DistanceBetween(u32 slot1, u32 slot2) {
  Load(slot1);
  Load(slot2);
  CallShared("Scene_If", "getDistanceBetweenObjects", DistanceBetweenObjectsMethod, CallWord(1, 2, true));
}

void SampleScriptBuilder::IsDead(u32 slot) {
  Load(slot);
  CallShared("LWTools_If", "IsDead", IsDeadMethod, CallWord(1, 1, true));
}

void SampleScriptBuilder::IsInsideBox(u32 geomInterface, u32 boxSlot, u32 objectSlot) {
  Load(boxSlot);
  Load(objectSlot);
  CallOn(geomInterface, "BoxCheckInside", BoxCheckInsideMethod, CallWord(1, 2));
}

void SampleScriptBuilder::JumpUnlessHeroAliveInside(u32 geomInterface, u32 zoneSlot, u32 heroSlot,
                                                    Label away) {
  // The slot is refreshed on both ways out, and a dead hero leaves before the box is tested.
  FindHero(heroSlot);
  IsDead(heroSlot);
  JumpIfTrue(away);
  IsInsideBox(geomInterface, zoneSlot, heroSlot);
  JumpIfFalse(away);
}

void SampleScriptBuilder::SendMessage(u32 slot, const char* message, s32 data) {
  // Object, message and data are pushed in this order, the three arguments the call word counts;
  // no result is left to store.
  Load(slot);
  m_s.Op(PUSHS).U16(m_s.String(message));
  PushInt(data);
  CallShared("Scene_If", "SendMessageToObject", SendMessageToObjectMethod, CallWord(0, 3, true));
}

void SampleScriptBuilder::Sleep(float seconds) { m_s.Op(SLEEPI).S32(1).F32(seconds); }

void SampleScriptBuilder::Idle() {
  // The label stands before the sleep, so the script wakes each 3600 seconds only to sleep again.
  // Code appended after this loop is reached only through a label.
  Label idle = m_s.Here();
  Sleep(IdleInterval);
  Jump(idle);
}

void SampleScriptBuilder::Jump(Label label) { m_s.Op(JMP).Code(label); }
void SampleScriptBuilder::JumpIfTrue(Label label) { m_s.Op(JT).Code(label).S32(1); }
// The label may be bound later, as a script does that jumps ahead to its idle loop.
void SampleScriptBuilder::JumpIfFalse(Label label) { m_s.Op(JF).Code(label).S32(1); }
void SampleScriptBuilder::Load(u32 slot) { m_s.Op(LOADI).U16(u16(slot)); }
void SampleScriptBuilder::Store(u32 slot) { m_s.Op(STOREI).U16(u16(slot)); }
void SampleScriptBuilder::PushInt(s32 value) { m_s.Op(PUSHI).S32(value); }

void SampleScriptBuilder::EventArgument(s32 index) {
  PushInt(index);
  // Goes through the word the constructor set as the current event's slot, so it has meaning only
  // while a handler runs.
  CallOn(m_event, "stackIdx", StackIndexMethod, CallWord(1, 1));
}

void SampleScriptBuilder::Print(const char* text) {
  // The debug print takes a String object, not a plain text: the text joined to nothing is one.
  m_s.Op(PUSHS).U16(m_s.String(text)).Op(PUSHS).U16(m_s.String(""));
  m_s.Op(NEWDEF).Text("String");
  m_s.Op(CALLN)
      .U16(m_s.String("String"))
      .U16(m_s.String("=##Str"))
      .U16(ConcatenateMethod)
      .S32(CallWord(1, 2));
  // The joined String, the one result of the call above, is the print's one argument.
  CallShared("Engine_If", "ScriptPrint", ScriptPrintMethod, CallWord(0, 1, true));
}
