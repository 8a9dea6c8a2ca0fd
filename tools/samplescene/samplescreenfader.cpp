/*
 * Adds a black square that covers the window scene, with routines that fade it, and builds the
 * script that clears it. Add puts the square into the scene; WriteScript separately writes the
 * script's bytes below the project folder.
 */
#include "tools/samplescene/samplescreenfader.h"

#include "tools/samplescene/samplescriptbuilder.h"
#include "tools/samplescene/samplewindowscene.h"

namespace {

// Fades its own object in: the cover it runs on clears.
class OpeningScript : public SampleScriptBuilder {
 public:
  OpeningScript() : SampleScriptBuilder("SampleOpening") {
    const u32 geom = OwnInterface("Geom_If");
    const u32 self = m_s.DataWord();
    const Label main = m_s.NewLabel();
    EnterMain(main);
    m_s.Bind(main);
    StoreSelf(geom, self);
    SendMessage(self, "FadeIn", SampleScreenFader::OpeningMilliseconds);
    Idle();
  }
};

}  // namespace

int SampleScreenFader::Add(SampleWindowScene& s, int system, Start start, u32 texture) {
  const int cover = s.BlackSquare(Name, system, Layer, start == Start::Black, texture);
  s.AddRoutine(cover, "FadeToBlack", [](DBLKWriter& w) { w.WriteGroup(); });
  s.AddRoutine(cover, "RegisterSceneValName", [](DBLKWriter& w) { w.WriteGroup(); });
  // Only a cover that starts black carries the opening script. The block merely names ScriptFile,
  // so WriteScript has to be called as well for a scene started this way.
  if (start == Start::Black) s.scene()[cover].script = SampleScriptBlock(ScriptFile, {});
  return cover;
}

std::string SampleScreenFader::ScriptFileBytes() { return OpeningScript().File(); }

bool SampleScreenFader::WriteScript(const std::string& projectFolder) {
  return WriteSampleScript(projectFolder, ScriptFile, ScriptFileBytes());
}
