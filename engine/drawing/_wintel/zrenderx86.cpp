// The processor-side render window: construction with its console variables, the renderer options,
// fog and gamma, and the per-frame flush. The overlays: zrenderx86overlay.cpp.
#include "engine/drawing/_wintel/zrenderx86.h"

#include <cstdlib>
#include <new>

#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"

// Written by SetFog and through the address given to the r_fog command, so both change the same
// value.
float ZRenderX86::s_fogSwitch = 1.0f;
float ZRenderX86::s_drawModeDisplay = 0.0f;

namespace {

// The order must follow the DebugColour enumeration, because GetDebugColour indexes the window's
// copy with it.
constexpr u32 DebugColours[DEBUGCOLOUR_COUNT] = {0x80FF0000, 0x8000FF00, 0x800000FF,
                                                 0x80FFFF00, 0x8000FFFF, 0x80FF00FF};

// r_gamma: a value sets the window's gamma, none prints it.
class GammaCommand : public CConsoleCommand {
 public:
  // The window pointer is not owned: the window holds this command in m_gammaCommand and releases
  // it in its destructor.
  explicit GammaCommand(ZRenderX86* window)
      : CConsoleCommand("r_gamma", "Adjust the gamma ramp for the screen"), m_window(window) {}

  void Execute(const char* text) override {
    if (!IsBlankSetting(text)) {
      // Starts from the present gamma, and SetGamma runs only if ReadGamma accepts the text, so
      // rejected text changes nothing.
      float gamma = m_window->GetGamma();
      if (ZRenderBaseDll::ReadGamma(text, "r_gamma", &gamma)) m_window->SetGamma(gamma);
    } else {
      SysCom->SetSource(ZSRC)->Printf("gamma=%f", double(m_window->GetGamma()));
    }
  }

 private:
  ZRenderX86* m_window;
};

}  // namespace

ZRenderX86::ZRenderX86(void* instance, PWindow* ownerWindow)
    : m_instance(instance), m_ownerWindow(ownerWindow), m_self(this) {
  for (int i = 0; i < DEBUGCOLOUR_COUNT; ++i) m_debugColours[i] = DebugColours[i];
  // The non-throwing new may give null, which RegisterCommand accepts; the window then works
  // without that command.
  RegisterCommand(&m_gammaCommand, new (std::nothrow) GammaCommand(this));
  RegisterCommand(&m_fogCommand, new (std::nothrow) CConsoleCommandFloat(
                                     "r_fog", "When cleared, fog is not drawn", &s_fogSwitch, SwitchRange));
  // The draw modes are two bits (texturing off, lighting off) that the views read as a word.
  RegisterCommand(&m_drawModesCommand, new (std::nothrow) CConsoleCommandFloat(
                                           "r_show_draw_modes", "shows all draw modes used on screen",
                                           &s_drawModeDisplay, ZSettingRange{0.0, 3.0}));
}

// The unique pointers alone would delete the commands without unregistering them, so each goes
// through ReleaseCommand first.
ZRenderX86::~ZRenderX86() {
  ReleaseCommand(&m_fogCommand);
  ReleaseCommand(&m_gammaCommand);
  ReleaseCommand(&m_drawModesCommand);
}

// The slot takes ownership even when there is no SysInterface to register with. It should be empty
// beforehand, since reset deletes an earlier command without unregistering it.
void ZRenderX86::RegisterCommand(std::unique_ptr<CConsoleCommand>* slot, CConsoleCommand* command) {
  slot->reset(command);
  if (command && SysInterface) SysInterface->RegisterConsoleCommand(command);
}

void ZRenderX86::ReleaseCommand(std::unique_ptr<CConsoleCommand>* slot) {
  // Unregistering must come before the delete, while the pointer is still valid. The slot ends up
  // null, so a second release does nothing.
  if (*slot && SysInterface) SysInterface->UnregisterConsoleCommand(slot->get());
  slot->reset();
}

// Options -------------------------------------------------------------------------------------------

void ZRenderX86::SetRenderOption(int kind, const void* value) {
  if (!value) return;
  // The kind alone decides how the untyped value is read, float for gamma and s32 for the detail
  // level, so the caller must pass the matching type.
  if (kind == RENDEROPTION_GAMMA) SetGamma(*static_cast<const float*>(value));
  if (kind == RENDEROPTION_LEVEL_OF_DETAIL) BuildDetailTable(*static_cast<const s32*>(value));
}

void ZRenderX86::GetRenderOption(int kind, void* out) {
  ZRenderBaseDll* renderer = GetRenderModule();
  // Only the level of detail comes from the window itself and works without a renderer module;
  // this test lets the other cases use renderer unchecked.
  if (!out || (!renderer && kind != RENDEROPTION_LEVEL_OF_DETAIL)) return;
  s32* value = static_cast<s32*>(out);
  switch (kind) {
    case RENDEROPTION_ANISOTROPY:
      *value = renderer->GetAnisotropy();
      break;
    case RENDEROPTION_ANTIALIAS:
      *value = renderer->GetAntialias();
      break;
    // The module stores a disable option, so the answer is inverted: option set gives 0, clear
    // gives 1. Bump mapping below works the same way.
    case RENDEROPTION_DXT:
      *value = renderer->GetOption(RENDEROPT_DISABLE_DXT) ? 0 : 1;
      break;
    case RENDEROPTION_EMBM:
      *value = renderer->GetOption(RENDEROPT_DISABLE_EMBM) ? 0 : 1;
      break;
    case RENDEROPTION_TRILINEAR:
      *value = renderer->GetOption(RENDEROPT_TRILINEAR);
      break;
    case RENDEROPTION_LEVEL_OF_DETAIL:
      *value = GetLevelOfDetail();
      break;
    default:
      break;
  }
}

bool ZRenderX86::SetFog(bool on) {
  // The old state is read before it is overwritten, so a caller can switch fog off for a while and
  // pass the answer back to restore it.
  bool wasOn = s_fogSwitch != 0.0f;
  s_fogSwitch = on ? 1.0f : 0.0f;
  return wasOn;
}

void ZRenderX86::SetGamma(float gamma) {
  if (ZRenderBaseDll* renderer = GetRenderModule()) renderer->SetGammaValue(gamma);
}

float ZRenderX86::GetGamma() {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer ? renderer->GetGammaValue() : 1.0f;
}

// Frame ---------------------------------------------------------------------------------------------

bool ZRenderX86::BeginFrame() {
  // The base's step runs first, so the draw base is tested in the state that step leaves it in.
  ZRenderDraw::BeginFrame();
  ZDrawBase* drawBase = GetDrawBase();
  if (drawBase && !drawBase->IsInitialised()) drawBase->Flush();
  return true;
}
