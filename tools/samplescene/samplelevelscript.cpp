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

// Method indices of the interfaces the scripts call.
constexpr u16 ScriptPrintMethod = 0;  // Engine_If
constexpr u16 GetSceneIntMethod = 1;  // Scene_If
constexpr u16 QueuePushSceneMethod = 12;
constexpr u16 QueuePopSceneMethod = 13;
constexpr u16 DistanceBetweenObjectsMethod = 22;
constexpr u16 SendMessageToObjectMethod = 37;
constexpr u16 BoxCheckInsideMethod = 8;  // Geom_If
constexpr u16 GetSceneRefMethod = 18;
constexpr u16 MoveToSceneLocationMethod = 12;  // Actor_If
constexpr u16 IsDeadMethod = 13;               // LWTools_If
constexpr u16 ConcatenateMethod = 6;           // String "=##Str"
// The kind of an imported symbol that takes an integer the scene's script block gives.
constexpr u32 ImportedInteger = 36;

// Seconds of game time between two looks at the guards, at the exit box and at a guard's walk.
constexpr float GuardsInterval = 0.5f;
constexpr float ExitInterval = 0.25f;
constexpr float WalkInterval = 0.5f;
// A script with nothing left to do sleeps in steps this long.
constexpr float IdleInterval = 3600.0f;

// What both scripts are made of: their data words, the calls on the interfaces and the jumps.
class ScriptBuilder {
 public:
  explicit ScriptBuilder(const char* imageName) : m_s(imageName) {
    m_s.SetCurrentEventSlot(m_s.DataWord());
    m_s.SetControlWordSlot(m_s.DataWord());
  }

  std::string File() const { return m_s.File(); }

 protected:
  // A data word bound to the script's own object through the interface when the process starts.
  u32 OwnInterface(const char* type) {
    u32 word = m_s.DataWord();
    m_s.ReferenceGlobal(word, type);
    return word;
  }
  // A data word the scene's script block fills with the value declared under the name.
  u32 Imported(const char* name) {
    u32 word = m_s.DataWord();
    m_s.AddSymbol({.kind = ImportedInteger, .dataOffset = word, .name = name});
    return word;
  }
  // Starts the state "Main" at the label from the entry.
  void EnterMain(Label main) {
    Label entry = m_s.NewLabel();
    m_s.SetEntry(entry);
    m_s.State("Main", main);
    m_s.Bind(entry);
    m_s.Op(STARTSTATE).Code(main).Op(END);
  }
  void CallOn(u32 interfaceWord, const char* method, u16 index, u32 callWord) {
    m_s.Op(CALLNV).U16(u16(interfaceWord)).U16(m_s.String(method)).U16(index).S32(s32(callWord));
  }
  // A method of a shared interface ("Scene_If", "Engine_If", "LWTools_If").
  void CallShared(const char* type, const char* method, u16 index, u32 callWord) {
    m_s.Op(CALLN).U16(m_s.String(type)).U16(m_s.String(method)).U16(index).S32(s32(callWord));
  }
  // Pushes whether the character of the slot is dead.
  void IsDead(u32 slot) {
    Load(slot);
    CallShared("LWTools_If", "IsDead", IsDeadMethod, CallWord(1, 1, true));
  }
  void Sleep(float seconds) { m_s.Op(SLEEPI).S32(1).F32(seconds); }
  // Sleeps for good: the script has nothing left to do.
  void Idle() {
    Label idle = m_s.Here();
    Sleep(IdleInterval);
    Jump(idle);
  }
  void Jump(Label label) { m_s.Op(JMP).Code(label); }
  void JumpIfTrue(Label label) { m_s.Op(JT).Code(label).S32(1); }
  void Load(u32 slot) { m_s.Op(LOADI).U16(u16(slot)); }
  void Store(u32 slot) { m_s.Op(STOREI).U16(u16(slot)); }

  PpoAssembler m_s;
};

// The level script, op by op.
class LevelScript : public ScriptBuilder {
 public:
  LevelScript() : ScriptBuilder("SampleLevel") {
    m_geom = OwnInterface("Geom_If");
    m_self = m_s.DataWord();
    m_guardA = Imported(SampleLevelScript::GuardA);
    m_guardB = Imported(SampleLevelScript::GuardB);
    m_exitBox = Imported(SampleLevelScript::ExitBox);
    Label main = m_s.NewLabel();
    EnterMain(main);
    m_s.Bind(main);
    Start();
    WaitForGuards();
    WaitForExit();
    Finish();
    Idle();
  }

 private:
  void Start() {
    CallOn(m_geom, "GetSceneRef", GetSceneRefMethod, CallWord(1, 0));
    Store(m_self);
    Notify(SampleLevelScript::ObjectiveMessage);
  }
  // Until both guards are dead.
  void WaitForGuards() {
    Label look = m_s.Here(), down = m_s.NewLabel();
    IsDead(m_guardA);
    IsDead(m_guardB);
    m_s.Op(ANDI);
    JumpIfTrue(down);
    Sleep(GuardsInterval);
    Jump(look);
    m_s.Bind(down);
    Notify(SampleLevelScript::GuardsDownMessage);
  }
  // Until the hero stands in the exit box.
  void WaitForExit() {
    Label look = m_s.Here(), inside = m_s.NewLabel();
    Load(m_exitBox);
    m_s.Op(PUSHS).U16(m_s.String("VanguardGround"));
    CallShared("Scene_If", "GetSceneInt", GetSceneIntMethod, CallWord(1, 1, true));
    CallOn(m_geom, "BoxCheckInside", BoxCheckInsideMethod, CallWord(1, 2));
    JumpIfTrue(inside);
    Sleep(ExitInterval);
    Jump(look);
    m_s.Bind(inside);
  }
  // Reports the met objective and leaves for the menu: the running scene goes, the loader comes.
  void Finish() {
    m_s.Op(BEGINCRIT);
    // The debug print takes a String object, not a plain text: the text joined to nothing is one.
    m_s.Op(PUSHS).U16(m_s.String(SampleLevelScript::ObjectiveMetText)).Op(PUSHS).U16(m_s.String(""));
    m_s.Op(NEWDEF).Text("String");
    m_s.Op(CALLN)
        .U16(m_s.String("String"))
        .U16(m_s.String("=##Str"))
        .U16(ConcatenateMethod)
        .S32(CallWord(1, 2));
    CallShared("Engine_If", "ScriptPrint", ScriptPrintMethod, CallWord(0, 1, true));
    Notify(SampleLevelScript::MetMessage);
    CallShared("Scene_If", "QueuePopScene", QueuePopSceneMethod, CallWord(0, 0, true));
    m_s.Op(PUSHS).U16(m_s.String(SampleLevelScript::MenuScene));
    CallShared("Scene_If", "QueuePushScene", QueuePushSceneMethod, CallWord(0, 1, true));
    m_s.Op(ENDCRIT);
  }
  // Sends the message to the script's own object, whose show-message routine shows its notice.
  void Notify(const char* message) {
    Load(m_self);
    m_s.Op(PUSHS).U16(m_s.String(message));
    m_s.Op(PUSHI).S32(0);
    CallShared("Scene_If", "SendMessageToObject", SendMessageToObjectMethod, CallWord(0, 3, true));
  }

  u32 m_geom = 0;
  u32 m_self = 0;
  u32 m_guardA = 0;
  u32 m_guardB = 0;
  u32 m_exitBox = 0;
};

// The names under which the guard's script block gives its markers.
constexpr const char* Marker1Name = "Marker1";
constexpr const char* Marker2Name = "Marker2";

// The guard's patrol, op by op: walk to the target marker, look every half second whether it is
// there (or dead, or too long on the way), then swap the markers and walk again.
class GuardScript : public ScriptBuilder {
 public:
  GuardScript() : ScriptBuilder("SampleGuard") {
    m_actor = OwnInterface("Actor_If");
    m_geom = OwnInterface("Geom_If");
    m_self = m_s.DataWord();
    m_target = Imported(Marker1Name);
    m_other = Imported(Marker2Name);
    m_looks = m_s.DataWord();
    Label main = m_s.NewLabel(), walk = m_s.NewLabel(), turn = m_s.NewLabel(), dead = m_s.NewLabel();
    EnterMain(main);
    m_s.Bind(main);
    CallOn(m_geom, "GetSceneRef", GetSceneRefMethod, CallWord(1, 0));
    Store(m_self);

    m_s.Bind(walk);
    Load(m_target);
    CallOn(m_actor, "MoveToSceneLocation", MoveToSceneLocationMethod, CallWord(0, 1));
    m_s.Op(PUSHI).S32(0);
    Store(m_looks);
    Label look = m_s.Here();
    Sleep(WalkInterval);
    IsDead(m_self);
    JumpIfTrue(dead);
    Load(m_self);
    Load(m_target);
    CallShared("Scene_If", "getDistanceBetweenObjects", DistanceBetweenObjectsMethod, CallWord(1, 2, true));
    m_s.Op(PUSHF).F32(SampleGuardScript::ArriveDistance).Op(LTF);
    JumpIfTrue(turn);
    Load(m_looks);
    m_s.Op(PUSHI).S32(1).Op(ADDI);
    Store(m_looks);
    Load(m_looks);
    m_s.Op(PUSHI).S32(SampleGuardScript::MaxLooks).Op(GTI);
    JumpIfTrue(turn);
    Jump(look);

    // The other marker becomes the target.
    m_s.Bind(turn);
    Load(m_target);
    Load(m_other);
    Store(m_target);
    Store(m_other);
    Jump(walk);

    m_s.Bind(dead);
    Idle();
  }

 private:
  u32 m_actor = 0;
  u32 m_geom = 0;
  u32 m_self = 0;
  u32 m_target = 0;
  u32 m_other = 0;
  u32 m_looks = 0;
};

// A script block: the file's name, the declarations of the values, then the objects' references.
std::vector<u8> ScriptBlock(const char* fileName, const std::vector<std::pair<const char*, u32>>& refs) {
  std::string declarations;
  for (const auto& [name, ref] : refs) declarations += std::string("int ") + name + ";";
  return SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteString(fileName);
    w.WriteString(declarations.c_str());
    for (const auto& [name, ref] : refs) w.WriteGeomRef(ref);
  });
}

// A show-message routine's section: the text's locale key and the message that shows it.
void WriteNotice(DBLKWriter& w, const char* key, u32 message) {
  w.WriteString(key);
  w.WriteMsg(message);
  w.WriteGroup();
}

}  // namespace

bool WriteSampleScript(const std::string& projectFolder, const char* fileName, const std::string& bytes) {
  std::string relative = fileName;
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  std::filesystem::path path = std::filesystem::path(projectFolder) / relative;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out.flush());
}

std::vector<u8> SampleLevelScript::Block(u32 guardA, u32 guardB, u32 exitBox) {
  return ScriptBlock(FileName, {{GuardA, guardA}, {GuardB, guardB}, {ExitBox, exitBox}});
}

std::string SampleLevelScript::File() { return LevelScript().File(); }

void SampleLevelScript::AddLocale(LocaleNode& root) {
  LocaleNode& node = root.Node("SampleObjective");
  node.Leaf("Start", ObjectiveTextEn);
  node.Leaf("GuardsDown", GuardsDownTextEn);
  node.Leaf("Met", MetTextEn);
}

int SampleLevelScript::Add(SceneWriter& scene, int parent) {
  const int object = scene.Add(ObjectName, GEOMTYPE_ZSTDOBJ, parent);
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

void SampleLevelScript::Finish(SceneWriter& scene, int object, int guardA, int guardB, int exitBox) {
  scene[object].script = Block(scene.GeomRef(guardA), scene.GeomRef(guardB), scene.GeomRef(exitBox));
}

std::vector<u8> SampleGuardScript::Block(u32 marker1, u32 marker2) {
  return ScriptBlock(FileName, {{Marker1Name, marker1}, {Marker2Name, marker2}});
}

std::string SampleGuardScript::File() { return GuardScript().File(); }

void SampleGuardScript::Finish(SceneWriter& scene, int guard, int marker1, int marker2) {
  scene[guard].script = Block(scene.GeomRef(marker1), scene.GeomRef(marker2));
}
