#include "tools/samplescene/sampledemo.h"

#include "LWGui/zwindowlinkmenu.h"
#include "tools/samplescene/samplewindowscene.h"
#include "tools/scenewriter/localewriter.h"

SampleDemo::SampleDemo(SampleWindowScene& s, int system) : m_scene(s) {
  // A link menu whose one button starts the first demo; published under its name, by which the
  // level controller finds it.
  const int window = s.Window(WindowName, system, "ZWINDOW_LinkMenu", [this](DBLKWriter& w) {
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i == 0 ? m_scene.Ref(m_button) : 0);
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(0);
    w.WriteGeomRef(0);
    w.WriteString("");
    w.WriteString(WindowName);
    for (s32 value : {0, 0, s32(ZWINDOW_LinkMenu::ModePlain)}) w.WriteLong(value);  // no back
  });
  const int overlay = s.scene().Find("Overlay", window);
  s.Text("Title", overlay, "Menu/Sample/Demo", TitleAt);
  m_button =
      s.Button("PlayDemo", overlay, s32(ZWINDOW_LinkMenu::CommandDemo2A), "Menu/Sample/PlayDemo", ButtonAt);
  s.SetFocus(WindowName, m_button);
}

void SampleDemo::AddLocale(LocaleNode& menu) {
  menu.Node("Sample").Leaf("Demo", "Demo").Leaf("PlayDemo", "Play the demo level");
}
