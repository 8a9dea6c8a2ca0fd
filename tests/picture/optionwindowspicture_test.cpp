// The sample's options windows at 640 x 480 as a person reaches them from the game menu, each
// compared with a reference picture of its own in tests/data ("options-<window>-640x480.tga"): the
// options menu, then each window the menu leads to, and the control set-up window that the
// controller window's "Next" opens. The run takes the picture itself (Ctrl+F12, pic0001.tga) once the
// window has opened.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/optionwindowkeys.h"
#include "tests/common/programrun.h"
#include "tests/picture/picturesupport.h"
#include "tools/samplescene/frontend/samplefrontend.h"

namespace {

using Keys = OptionWindowKeys;

struct Shown {
  const char* name;
  std::string (*keys)(int* frame);  // from the game menu to the window; *frame: when it is open
};

std::string Menu(int* frame) {
  const std::string script = Keys::ToOptionsMenu(frame);
  *frame += Keys::Gap;
  return script;
}
template <Keys::Window W>
std::string Window(int* frame) {
  return Keys::Open(W, frame);
}
// "Next" stands below the controller window's four switches.
std::string ControlSetup(int* frame) {
  std::string script = Keys::Open(Keys::Controller, frame);
  for (int i = 0; i < 4; ++i, *frame += 10) script += Keys::Press(*frame, "Down");
  script += Keys::Press(*frame, "Return");
  *frame += Keys::Gap;
  return script;
}

class OptionWindowsPicture : public ::testing::TestWithParam<Shown> {};

TEST_P(OptionWindowsPicture, TheWindowMatchesItsReference) {
  int frame = Keys::MenuAt;
  const std::string script = GetParam().keys(&frame) + ProgramRun::Step(frame, "tap Ctrl+F12");
  ProgramRun run;
  run.Scene(SampleFrontEnd::LoaderScene)
      .Script(script)
      .Option("Resolution 640x480")
      .Option("AutoExit " + std::to_string((frame + 10) * ProgramRun::FrameStep))
      .HangGuard(600);
  ASSERT_EQ(run.Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  ExpectMatchesReference(run, "pic0001.tga", std::string("options-") + GetParam().name + "-640x480.tga", 640,
                         480);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, OptionWindowsPicture,
    testing::Values(Shown{"menu", Menu}, Shown{"graphics", Window<Keys::Graphics>},
                    Shown{"mouse", Window<Keys::Mouse>}, Shown{"sound", Window<Keys::Sound>},
                    Shown{"autosave", Window<Keys::AutoSave>}, Shown{"keys", Window<Keys::Keys>},
                    Shown{"controller", Window<Keys::Controller>}, Shown{"controlsetup", ControlSetup}),
    [](const testing::TestParamInfo<Shown>& info) { return std::string(info.param.name); });

}  // namespace
