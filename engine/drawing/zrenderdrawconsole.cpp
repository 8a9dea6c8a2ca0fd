// The console variables of a render window: the system interface's debug values, the window's
// cursor switch, the renderer module's frame-rate byte and the font size of the on-screen text.
#include <string>

#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"

namespace {

// r_font_size: "x" or "x,y" sets the font size (one number sets both), nothing prints it. A size
// outside FontSizeRange leaves both as they were.
class FontSizeCommand : public CConsoleCommand {
 public:
  explicit FontSizeCommand(ZRenderDraw* window)
      : CConsoleCommand("r_font_size", "Controls the font size of on screen text. 1.0 is normal size"),
        m_window(window) {}

  void Execute(const char* text) override {
    float size[2] = {0.0f, 0.0f};
    m_window->GetFontSize(size);
    if (IsBlankSetting(text)) {
      SysCom->SetSource(ZSRC)->Printf("Fontsize = %f,%f", double(size[0]), double(size[1]));
      return;
    }
    const std::string both = text;
    const size_t comma = both.find(',');
    if (!ReadSetting(GetName(), both.substr(0, comma).c_str(), ZRenderDraw::FontSizeRange, &size[0])) return;
    size[1] = size[0];
    if (comma != std::string::npos &&
        !ReadSetting(GetName(), both.substr(comma + 1).c_str(), ZRenderDraw::FontSizeRange, &size[1]))
      return;
    m_window->SetFontSize(size);
  }

 private:
  ZRenderDraw* m_window;
};

}  // namespace

void ZRenderDraw::RegisterConsoleVariables() {
  if (SysInterface) {
    m_commands.push_back(std::make_unique<CConsoleCommandFloat>(
        "ip_debug", "When set, debug keys and on screen text are available", SysInterface->DebugValue(),
        SwitchRange));
    m_commands.push_back(std::make_unique<CConsoleCommandFloat>(
        "ip_timers", "When set, performance timers are displayed in screen", SysInterface->TimersValue(),
        SwitchRange));
    // From a standstill to a hundred times the normal pace.
    m_commands.push_back(std::make_unique<CConsoleCommandFloat>(
        "ip_timemultiplier", "Controls speed of the game. 1.0 is normal time",
        SysInterface->TimeMultiplierValue(), ZSettingRange{0.0, 100.0}));
  }
  m_commands.push_back(std::make_unique<CConsoleCommandFloat>(
      "r_show_cursor", "When set, the system cursor is displayed", &m_cursorVisible, SwitchRange));
  if (SysInterface) {
    m_commands.push_back(std::make_unique<CConsoleCommandBool>(
        "ip_displaymemory", "Shows a graph of the memory used", SysInterface->MemoryDisplayValue()));
  }
  if (ZRenderBaseDll* renderer = GetRenderModule()) {
    m_commands.push_back(
        std::make_unique<CConsoleCommandBool>("r_show_frame_rate", "shows current frame rate on screen",
                                              renderer->OptionByte(RENDEROPT_SHOW_FRAME_RATE)));
  }
  m_commands.push_back(std::make_unique<FontSizeCommand>(this));
  if (!SysInterface) return;
  for (auto& command : m_commands) SysInterface->RegisterConsoleCommand(command.get());
}

void ZRenderDraw::UnregisterConsoleVariables() {
  if (SysInterface) {
    for (auto& command : m_commands) SysInterface->UnregisterConsoleCommand(command.get());
  }
  m_commands.clear();
}
