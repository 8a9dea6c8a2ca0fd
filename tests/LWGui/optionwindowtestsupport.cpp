/*
 * Sets up and drives an option window for the tests. The constructor puts the file system object,
 * the class infos, the fake renderer and the configuration in place, and the destructor takes down
 * what it made. In between, a test loads its options, attaches a routine to a window, adds
 * controls to the overlay, then opens the window and sends it keys. These steps share the window,
 * overlay and routine pointers, so the window has to exist before Open, Back or Select. Frames run
 * in Run, which moves the shared clock forward.
 */
#include "tests/LWGui/optionwindowtestsupport.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zwindows/zcharobj.h"
#include "tests/LWGui/routinetestsupport.h"

OptionWindowTest::OptionWindowTest(u32 nodes, u32 objectBytes) : WinObjTest(nodes, objectBytes) {
  // The options file is written through the file system object.
  files = new ZSysFileWintel();
  ZEngineDataBase::ResolveClassInfos();
  screen->SetSize(Width, Height);
  renderer = std::make_unique<FakeRenderer>();
  renderer->SetSize(Width, Height);
  // Accepting writes the files unless a game controller is in use; the toolkit's suite uses one.
  system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, false);
  system->InstallConfiguration(&configuration);
}

OptionWindowTest::~OptionWindowTest() {
  // Geoms are deleted first, while the configuration, the renderer and the file system object
  // still exist.
  DeleteGeoms();
  // The system was given the address of a member, so it is cleared before that member is
  // destroyed.
  system->InstallConfiguration(nullptr);
  renderer.reset();
  delete files;
}

void OptionWindowTest::LoadOptions(const std::string& lines) {
  dir.Write("game.ini", "ConfigFile " + dir.File("controls.xml") + "\n" + lines);
  system->ProcessIniFile(("@" + dir.File("game.ini")).c_str());
  system->ReadOptions();
  configuration.Load();
}

ZEventBase* OptionWindowTest::AttachRoutine(const char* className) {
  routine = window->CreateEvent(className, 0);
  EXPECT_NE(routine, nullptr) << className;
  routine->CallTimed(EVENT_INIT, 0, 0);
  routine->CallTimed(EVENT_START, 0, 0);
  return routine;
}

ZEventBase* OptionWindowTest::AttachRoutine(const char* className,
                                            const std::function<void(DBLKWriter&)>& properties) {
  routine = window->CreateEvent(className, 0);
  EXPECT_NE(routine, nullptr) << className;
  // EXPECT_NE records the failure without ending the function, so a null routine has to leave
  // here.
  if (!routine) return nullptr;
  ReadAndStartRoutine(routine, properties);
  return routine;
}

ZGROUP* OptionWindowTest::Group(const char* name) {
  if (ZGEOM* group = overlay->FindChild(name)) return static_cast<ZGROUP*>(group);
  return static_cast<ZGROUP*>(Add(name, "ZWINGROUP", overlay));
}

ZSlider* OptionWindowTest::AddSlider(const char* name, ZGEOM* parent, s32 id, s32 minimum, s32 maximum) {
  auto* slider = static_cast<ZSlider*>(Add(name, "ZSlider", parent));
  Add("Knob", "ZBUTTON", slider)->Initialise();
  auto* label = AddText("Label", "", "ZCHAROBJ", slider);
  DBLKWriter writer(nullptr, 0);
  writer.WriteGroup();
  writer.WriteLong(1);  // visible
  writer.WriteLong(0);  // not disabled
  writer.WriteLong(id);
  writer.WriteGroup();
  writer.WriteLong(minimum);
  writer.WriteLong(maximum);
  // Both ends count: 0 to 10 gives 11 steps.
  writer.WriteLong(maximum - minimum + 1);
  writer.WriteLong(100);  // track length
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  slider->ReadProperties(&block);
  EngineFree(writer.GetBlock());
  slider->Initialise();
  slider->GetLabels()->Add(Ref(label));
  return slider;
}

ZBUTTON* OptionWindowTest::AddButton(const char* name, ZGEOM* parent, s32 value) {
  auto* button = static_cast<ZBUTTON*>(Add(name, "ZBUTTON", parent));
  AddText("Text", "", "ZCHAROBJ", button);
  button->Initialise();
  button->SetValue(value);
  return button;
}

std::string OptionWindowTest::Label(ZGEOM* control) {
  auto* group = static_cast<ZGROUP*>(control);
  for (ZBaseGeom* child = group->GetFirstChild(); child; child = child->GetNextSibling()) {
    // The first direct child that is a text object wins. A null text reads as "", which stays
    // distinct from a control without a text child.
    if (auto* text = dynamic_cast<ZCHAROBJ*>(child->GetOwner()))
      return text->GetText() ? text->GetText() : "";
  }
  return "(no label)";
}

void OptionWindowTest::Run(s32 ticks) {
  // The end is fixed once and the clock moves in frames of 16 ticks, so it may pass the end:
  // Run(20) makes two frames and adds 32, while Run(1024) makes exactly 64. Zero ticks run no
  // frame.
  for (const s32 end = now + ticks; now < end;) {
    now += 16;
    system->SetEngineTime(now);
    database->RunFrameList();
  }
}

void OptionWindowTest::Open() {
  windows->PushWindow(window);
  Run(1024);
}

void OptionWindowTest::Back() {
  windows->SendEvent(WINEVENT_KEYDOWN, CBaseWindow::KeyBack, 0, window);
  Run(1024);
}

void OptionWindowTest::Select() {
  windows->SendEvent(WINEVENT_COMMAND, CBaseWindow::CommandSelect, 0, window);
  Run(1024);
}

std::string OptionWindowTest::Option(const char* name) {
  zstring value;
  return configuration.GetOptionText(name, &value) ? value.c_str() : "(none)";
}

s32 OptionWindowTest::GlobalLong(const char* name) {
  s32 value = 0;
  GlobalCom.GetLongValue(name, &value);
  return value;
}
