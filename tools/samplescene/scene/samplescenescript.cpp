#include "tools/samplescene/scene/samplescenescript.h"

#include "engine/Skein_Engine/scriptopcodes.h"
#include "tools/samplescene/common/samplescriptbuilder.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scriptasm/ppoassembler.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

// Method indices of the interfaces the script calls.
constexpr u16 GetWorldPosMethod = 2;  // Geom_If
constexpr u16 ScriptPrintMethod = 0;  // Engine_If
constexpr u16 ConcatenateMethod = 6;  // String "=##Str"
constexpr float LogInterval = 1.0f;   // seconds of game time

// The crate's script, op by op.
class CrateScript {
 public:
  CrateScript() : m_s("Crate") {
    m_s.SetCurrentEventSlot(m_s.DataWord());
    m_s.SetControlWordSlot(m_s.DataWord());
    m_geom = m_s.DataWord();
    // Bound to the script's own geom when the process starts.
    m_s.ReferenceGlobal(m_geom, "Geom_If");
    for (u32& word : m_position) word = m_s.DataWord();
    Assemble();
  }

  std::string File() const { return m_s.File(); }

 private:
  // The constructor starts "Main": a loop that logs the position and sleeps, with a handler of the
  // console's event.
  void Assemble() {
    Label entry = m_s.NewLabel(), main = m_s.NewLabel(), answer = m_s.NewLabel();
    m_s.SetEntry(entry);
    m_s.State("Main", main, {.handlers = {{SampleSceneScript::EventName, answer}}});
    m_s.Bind(entry);
    m_s.Op(STARTSTATE).Code(main).Op(END);
    m_s.Bind(main);
    // In one run, so the lines keep their second apart whatever the run budget.
    m_s.Op(BEGINCRIT);
    LogPosition();
    m_s.Op(ENDCRIT);
    m_s.Op(SLEEPI).S32(1).F32(LogInterval);
    m_s.Op(JMP).Code(main);
    m_s.Bind(answer);
    m_s.Op(PUSHS).U16(m_s.String(SampleSceneScript::AnswerText)).Op(PUSHEVENTNAME);
    Join();
    Print();
    m_s.Op(YIELD);
  }
  // Reads the geom's world position into the three data words and prints "Crate is at (x, y, z)".
  void LogPosition() {
    m_s.Op(CALLNV).U16(u16(m_geom)).U16(m_s.String("GetWorldPos")).U16(GetWorldPosMethod).S32(CallWord(3, 0));
    // The results lie x, y, z upwards.
    for (int i = 2; i >= 0; --i) m_s.Op(STOREF).U16(u16(m_position[i]));
    m_s.Op(PUSHS).U16(m_s.String(SampleSceneScript::PositionText));
    for (int i = 0; i < 3; ++i) {
      if (i > 0) AppendText(", ");
      m_s.Op(LOADF).U16(u16(m_position[i])).Op(CAST).Text("String");
      Join();
    }
    AppendText(")");
    Print();
  }
  void AppendText(const char* text) {
    m_s.Op(PUSHS).U16(m_s.String(text));
    Join();
  }
  // The two values on top of the stack become one new String.
  void Join() {
    m_s.Op(NEWDEF).Text("String");
    m_s.Op(CALLN).U16(m_s.String("String")).U16(m_s.String("=##Str")).U16(ConcatenateMethod);
    m_s.S32(CallWord(1, 2));
  }
  // Prints the value on top of the stack through the engine's debug print.
  void Print() {
    m_s.Op(CALLN).U16(m_s.String("Engine_If")).U16(m_s.String("ScriptPrint")).U16(ScriptPrintMethod);
    m_s.S32(CallWord(0, 1, true));
  }

  PpoAssembler m_s;
  u32 m_geom = 0;
  u32 m_position[3] = {};
};

}  // namespace

std::vector<u8> SampleSceneScript::Block() {
  return SceneWriter::Block([](DBLKWriter& w) { w.WriteString(FileName); });
}

std::string SampleSceneScript::File() { return CrateScript().File(); }

bool SampleSceneScript::Write(const std::string& projectFolder) {
  return WriteSampleScript(projectFolder, FileName, File());
}
