#include "tools/samplescene/samplelevelscript.h"

#include <filesystem>
#include <fstream>

#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scriptasm/ppoassembler.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;
using S = SampleLevelScript;

// Method indices of the interfaces the script calls.
constexpr u16 ScriptPrintMethod = 0;  // Engine_If
constexpr u16 GetSceneIntMethod = 1;  // Scene_If
constexpr u16 QueuePushSceneMethod = 12;
constexpr u16 QueuePopSceneMethod = 13;
constexpr u16 FindObjectMethod = 20;
constexpr u16 SendMessageToObjectMethod = 37;
constexpr u16 BoxCheckInsideMethod = 8;  // Geom_If
constexpr u16 GetSceneRefMethod = 18;
constexpr u16 IsDeadMethod = 13;      // LWTools_If
constexpr u16 ConcatenateMethod = 6;  // String "=##Str"

// Seconds of game time between two looks at the guards and at the exit box.
constexpr float GuardsInterval = 0.5f;
constexpr float ExitInterval = 0.25f;
// The script has nothing left to do once it has asked for the menu.
constexpr float IdleInterval = 3600.0f;

// The level script, op by op.
class LevelScript {
 public:
  LevelScript() : m_s("SampleLevel") {
    m_s.SetCurrentEventSlot(m_s.DataWord());
    m_s.SetControlWordSlot(m_s.DataWord());
    m_geom = m_s.DataWord();
    // Bound to the script's own object when the process starts.
    m_s.ReferenceGlobal(m_geom, "Geom_If");
    m_self = m_s.DataWord();
    m_guardA = m_s.DataWord();
    m_guardB = m_s.DataWord();
    m_exitBox = m_s.DataWord();
    Assemble();
  }

  std::string File() const { return m_s.File(); }

 private:
  // The entry starts "Main", which runs the objective's three stages in turn.
  void Assemble() {
    Label entry = m_s.NewLabel(), main = m_s.NewLabel();
    m_s.SetEntry(entry);
    m_s.State("Main", main);
    m_s.Bind(entry);
    m_s.Op(STARTSTATE).Code(main).Op(END);
    m_s.Bind(main);
    Start();
    WaitForGuards();
    WaitForExit();
    Finish();
  }
  // Finds the level's objects and shows the objective.
  void Start() {
    m_s.Op(BEGINCRIT);
    FindObject(S::GuardAPath, m_guardA);
    FindObject(S::GuardBPath, m_guardB);
    FindObject(S::ExitBoxPath, m_exitBox);
    m_s.Op(CALLNV).U16(u16(m_geom)).U16(m_s.String("GetSceneRef")).U16(GetSceneRefMethod).S32(CallWord(1, 0));
    Store(m_self);
    Notify(S::ObjectiveMessage);
    m_s.Op(ENDCRIT);
  }
  // Until both guards are dead.
  void WaitForGuards() {
    Label look = m_s.Here(), down = m_s.NewLabel();
    IsDead(m_guardA);
    IsDead(m_guardB);
    m_s.Op(ANDI);
    JumpIfTrue(down);
    m_s.Op(SLEEPI).S32(1).F32(GuardsInterval);
    m_s.Op(JMP).Code(look);
    m_s.Bind(down);
    Notify(S::GuardsDownMessage);
  }
  // Until the hero stands in the exit box.
  void WaitForExit() {
    Label look = m_s.Here(), inside = m_s.NewLabel();
    Load(m_exitBox);
    m_s.Op(PUSHS).U16(m_s.String("VanguardGround"));
    CallScene("GetSceneInt", GetSceneIntMethod, CallWord(1, 1, true));
    m_s.Op(CALLNV).U16(u16(m_geom)).U16(m_s.String("BoxCheckInside")).U16(BoxCheckInsideMethod);
    m_s.S32(CallWord(1, 2));
    JumpIfTrue(inside);
    m_s.Op(SLEEPI).S32(1).F32(ExitInterval);
    m_s.Op(JMP).Code(look);
    m_s.Bind(inside);
  }
  // Reports the met objective and leaves for the menu: the running scene goes, the loader comes.
  void Finish() {
    m_s.Op(BEGINCRIT);
    // The debug print takes a String object, not a plain text: the text joined to nothing is one.
    m_s.Op(PUSHS).U16(m_s.String(S::ObjectiveMetText)).Op(PUSHS).U16(m_s.String(""));
    m_s.Op(NEWDEF).Text("String");
    m_s.Op(CALLN)
        .U16(m_s.String("String"))
        .U16(m_s.String("=##Str"))
        .U16(ConcatenateMethod)
        .S32(CallWord(1, 2));
    m_s.Op(CALLN).U16(m_s.String("Engine_If")).U16(m_s.String("ScriptPrint")).U16(ScriptPrintMethod);
    m_s.S32(CallWord(0, 1, true));
    Notify(S::MetMessage);
    CallScene("QueuePopScene", QueuePopSceneMethod, CallWord(0, 0, true));
    m_s.Op(PUSHS).U16(m_s.String(S::MenuScene));
    CallScene("QueuePushScene", QueuePushSceneMethod, CallWord(0, 1, true));
    m_s.Op(ENDCRIT);
    Label idle = m_s.Here();
    m_s.Op(SLEEPI).S32(1).F32(IdleInterval);
    m_s.Op(JMP).Code(idle);
  }

  void FindObject(const char* path, u32 slot) {
    m_s.Op(PUSHS).U16(m_s.String(path));
    CallScene("FindObject", FindObjectMethod, CallWord(1, 1, true));
    Store(slot);
  }
  // Pushes whether the character of the slot is dead.
  void IsDead(u32 slot) {
    Load(slot);
    m_s.Op(CALLN).U16(m_s.String("LWTools_If")).U16(m_s.String("IsDead")).U16(IsDeadMethod);
    m_s.S32(CallWord(1, 1, true));
  }
  // Sends the message to the script's own object, whose show-message routine shows its notice.
  void Notify(const char* message) {
    Load(m_self);
    m_s.Op(PUSHS).U16(m_s.String(message));
    m_s.Op(PUSHI).S32(0);
    CallScene("SendMessageToObject", SendMessageToObjectMethod, CallWord(0, 3, true));
  }
  void CallScene(const char* method, u16 index, u32 callWord) {
    m_s.Op(CALLN).U16(m_s.String("Scene_If")).U16(m_s.String(method)).U16(index).S32(s32(callWord));
  }
  void JumpIfTrue(Label label) { m_s.Op(JT).Code(label).S32(1); }
  void Load(u32 slot) { m_s.Op(LOADI).U16(u16(slot)); }
  void Store(u32 slot) { m_s.Op(STOREI).U16(u16(slot)); }

  PpoAssembler m_s;
  u32 m_geom = 0;
  u32 m_self = 0;
  u32 m_guardA = 0;
  u32 m_guardB = 0;
  u32 m_exitBox = 0;
};

// A show-message routine's section: the text's locale key and the message that shows it.
void WriteNotice(DBLKWriter& w, const char* key, u32 message) {
  w.WriteString(key);
  w.WriteMsg(message);
  w.WriteGroup();
}

}  // namespace

std::vector<u8> SampleLevelScript::Block() {
  return SceneWriter::Block([](DBLKWriter& w) { w.WriteString(FileName); });
}

std::string SampleLevelScript::File() { return LevelScript().File(); }

bool SampleLevelScript::Write(const std::string& projectFolder) {
  std::string relative = FileName;
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  std::filesystem::path path = std::filesystem::path(projectFolder) / relative;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string bytes = File();
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out.flush());
}

void SampleLevelScript::AddLocale(LocaleNode& root) {
  LocaleNode& node = root.Node("SampleObjective");
  node.Leaf("Start", ObjectiveTextEn);
  node.Leaf("GuardsDown", GuardsDownTextEn);
  node.Leaf("Met", MetTextEn);
}

int SampleLevelScript::Add(SceneWriter& scene, int parent) {
  const int object = scene.Add(ObjectName, GEOMTYPE_ZSTDOBJ, parent);
  scene[object].script = Block();
  const struct {
    const char* key;
    u32 message;
  } notices[] = {{ObjectiveKey, scene.AddMessage(ObjectiveMessage)},
                 {GuardsDownKey, scene.AddMessage(GuardsDownMessage)},
                 {MetKey, scene.AddMessage(MetMessage)}};
  scene[object].properties = SceneWriter::Block([&](DBLKWriter& w) {
    for (const auto& notice : notices) WriteNotice(w, notice.key, notice.message);
  });
  for (size_t i = 0; i < std::size(notices); ++i)
    scene[object].routines.push_back({"ZGEOM_LWShowMessage", 0.0f});
  return object;
}
