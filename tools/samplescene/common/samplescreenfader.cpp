#include "tools/samplescene/common/samplescreenfader.h"

#include "engine/Skein_Engine/scriptopcodes.h"
#include "tools/samplescene/common/samplescriptbuilder.h"
#include "tools/samplescene/common/samplewindowscene.h"

namespace {

using ScriptOp::CallWord;

constexpr u16 GetGlobalIntMethod = 4;  // Engine_If
constexpr u16 SetGlobalIntMethod = 7;

// A cover's script: the cover it runs on clears from black. A level's starts black and clears in
// OpeningMilliseconds. The menu's starts clear, so that the menu shows even without its script, and
// turns black and clears the same way only when the scene before was left on black. Both set the
// value that said so back to 0: it speaks of the scene just left.
class OpeningScript : public SampleScriptBuilder {
 public:
  OpeningScript(const char* imageName, bool afterBlackOnly) : SampleScriptBuilder(imageName) {
    const u32 geom = OwnInterface("Geom_If");
    const u32 self = m_s.DataWord();
    const Label main = m_s.NewLabel(), idle = m_s.NewLabel();
    EnterMain(main);
    m_s.Bind(main);
    StoreSelf(geom, self);
    if (afterBlackOnly) {
      PushLeftOnBlackName();
      CallShared("Engine_If", "GetGlobalInt", GetGlobalIntMethod, CallWord(1, 1, true));
      JumpIfFalse(idle);
    }
    PushLeftOnBlackName();
    PushInt(0);
    CallShared("Engine_If", "SetGlobalInt", SetGlobalIntMethod, CallWord(0, 2, true));
    if (afterBlackOnly) SendMessage(self, "FadeOut", 0);
    SendMessage(self, "FadeIn", SampleScreenFader::OpeningMilliseconds);
    m_s.Bind(idle);
    Idle();
  }

 private:
  void PushLeftOnBlackName() { m_s.Op(ScriptOp::PUSHS).U16(m_s.String(CBaseWindow::LeftOnBlackName)); }
};

}  // namespace

int SampleScreenFader::Add(SampleWindowScene& s, int system, Start start, u32 texture) {
  const int cover = s.BlackSquare(Name, system, Layer, start == Start::Black, texture);
  s.AddRoutine(cover, "FadeToBlack", [](DBLKWriter& w) { w.WriteGroup(); });
  s.AddRoutine(cover, "RegisterSceneValName", [](DBLKWriter& w) { w.WriteGroup(); });
  if (start == Start::Black) s.scene()[cover].script = SampleScriptBlock(ScriptFile, {});
  if (start == Start::BlackAfterLevel) s.scene()[cover].script = SampleScriptBlock(MenuScriptFile, {});
  return cover;
}

std::string SampleScreenFader::ScriptFileBytes() { return OpeningScript("SampleOpening", false).File(); }

std::string SampleScreenFader::MenuScriptFileBytes() {
  return OpeningScript("SampleMenuOpening", true).File();
}

bool SampleScreenFader::WriteScript(const std::string& projectFolder) {
  return WriteSampleScript(projectFolder, ScriptFile, ScriptFileBytes()) &&
         WriteSampleScript(projectFolder, MenuScriptFile, MenuScriptFileBytes());
}
