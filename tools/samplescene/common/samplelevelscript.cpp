#include "tools/samplescene/common/samplelevelscript.h"

#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

// Method indices of the interfaces the scripts call.
constexpr u16 GetSceneIntMethod = 1;     // Scene_If
constexpr u16 BoxCheckInsideMethod = 8;  // Geom_If

// Seconds of game time between two looks at the guards and at the exit box.
constexpr float GuardsInterval = 0.5f;
constexpr float ExitInterval = 0.25f;

// The level script, op by op.
class LevelScript : public SampleScriptBuilder {
 public:
  LevelScript() : SampleScriptBuilder("SampleLevel") {
    m_geom = OwnInterface("Geom_If");
    m_self = m_s.DataWord();
    m_guardA = Imported(SampleLevelScript::GuardA);
    m_guardB = Imported(SampleLevelScript::GuardB);
    m_exitBox = Imported(SampleLevelScript::ExitBox);
    m_endWindow = Imported(SampleLevelScript::EndWindow);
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
    StoreSelf(m_geom, m_self);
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
  // Reports the met objective and, once its notice has been read, opens the level's end window,
  // whose button has the level controller leave the level for the menu (the HUD shows no notices
  // while a window is open).
  void Finish() {
    m_s.Op(BEGINCRIT);
    Print(SampleLevelScript::ObjectiveMetText);
    Notify(SampleLevelScript::MetMessage);
    m_s.Op(ENDCRIT);
    Sleep(SampleLevelScript::EndWindowDelay);
    SendMessage(m_endWindow, SampleLevelScript::OpenWindowMessage);
  }
  // Sends the message to the script's own object, whose show-message routine shows its notice.
  void Notify(const char* message) { SendMessage(m_self, message); }
  u32 m_geom = 0;
  u32 m_self = 0;
  u32 m_guardA = 0;
  u32 m_guardB = 0;
  u32 m_exitBox = 0;
  u32 m_endWindow = 0;
};

// A show-message routine's section: the text's locale key and the message that shows it.
void WriteNotice(DBLKWriter& w, const char* key, u32 message) {
  w.WriteString(key);
  w.WriteMsg(message);
  w.WriteGroup();
}

}  // namespace

std::vector<u8> SampleLevelScript::Block(u32 guardA, u32 guardB, u32 exitBox, u32 endWindow) {
  return SampleScriptBlock(FileName,
                           {{GuardA, guardA}, {GuardB, guardB}, {ExitBox, exitBox}, {EndWindow, endWindow}});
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

void SampleLevelScript::Finish(SceneWriter& scene, int object, int guardA, int guardB, int exitBox,
                               int endWindow) {
  scene[object].script =
      Block(scene.GeomRef(guardA), scene.GeomRef(guardB), scene.GeomRef(exitBox), scene.GeomRef(endWindow));
}
