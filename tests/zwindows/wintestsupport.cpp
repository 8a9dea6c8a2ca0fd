/*
 * Runs a window toolkit scene without real input devices and logs what the toolkit asks of its
 * probe objects. The constructor sets up virtual devices, the input object, the actions, a render
 * window and a window system read from a property block. A test then changes key, pad or mouse
 * state and calls Frame, which carries that state through the input actions into the window
 * system. The probes append text to the global g_winLog, which tests compare with expected lines,
 * and answer by their handles mask. The destructor takes the set-up down and gives the platform
 * input layer its normal settings back.
 */
#include "tests/zwindows/wintestsupport.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/_wintel/zsysinputwintel.h"
#include "engine/system/zinputactions.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "platform/dinput/pdinput.h"
#include "platform/dinput/pdinputfeed.h"

std::vector<std::string> g_winLog;

ZGEOM_CLASSINFO(WinProbe, "ZWINGROUP", TestTypeWinProbe, 0);
ZGEOM_CLASSINFO(ControlProbe, "ZCONTROL", TestTypeControlProbe, 0);
ZGEOM_CLASSINFO(WinBox, "ZSTDOBJ", TestTypeWinBox, 0);
ZGEOM_CLASSINFO(ListenerProbe, "ZSTDOBJ", TestTypeListenerProbe, 0);
ZROUT_CLASSINFO(ZWINGROUP_LayerProbe, "LayerProbe", "ZWINGROUP", 1, 0x825);

// Tests build expected lines with this as well, so both sides share one format: type 1 with values
// 7 and 0 on "window" gives "window:1:7:0".
std::string EventText(const char* name, u32 type, u32 value1, u32 value2) {
  return std::string(name) + ":" + std::to_string(type) + ":" + std::to_string(value1) + ":" +
         std::to_string(value2);
}

namespace {

void Record(ZGEOM* geom, const ZWinEvent& event) {
  g_winLog.push_back(EventText(geom->GetShownName(), event.type, event.value1, event.value2));
}

void Record(ZGEOM* geom, const char* operation) {
  g_winLog.push_back(std::string(geom->GetShownName()) + ":" + operation);
}

}  // namespace

bool WinProbe::HandleEvent(ZWinEvent* event) {
  Record(this, *event);
  // Deleting the node destroys this probe too, so the event is logged first and the method returns
  // without touching a member again.
  if (deleteOnEvent) {
    GetNode()->Delete();
    return false;
  }
  // The mask is tested bit by bit: with handles left at 0 the event is logged but reported as not
  // handled.
  return (handles & event->type) != 0;
}

bool ControlProbe::HandleEvent(ZWinEvent* event) {
  Record(this, *event);
  // Unlike WinProbe, this reports the event as handled when the control deletes itself, and it
  // does so for a click alone.
  if (deleteOnClick && event->type == WINEVENT_CLICK) {
    GetNode()->Delete();
    return true;
  }
  return (handles & event->type) != 0;
}

void ControlProbe::OnPointerLeave() { Record(this, "leave"); }
void ControlProbe::OnFocus(bool clicked) { Record(this, clicked ? "focus(click)" : "focus"); }
void ControlProbe::OnPress(bool first) { Record(this, first ? "press" : "held"); }
void ControlProbe::OnRelease() { Record(this, "release"); }
ZCONTROL* ControlProbe::GetNeighbour(int) { return AsControl(GeomOf(neighbour)); }

void WinBox::PickTest(ZWinPickQuery* query, const ZVec3& offset, const ZMat3&) {
  ++pickTests;
  // The box's position is in pixels of a camera that fills the screen.
  const ZVec3 at = offset + GetNode()->GetPos();
  // The query is in fractions from the screen's centre, so x = 0 becomes pixel 320. A box at 320
  // with half size 10 is hit from 310 to 330, both edges included.
  const float x = (query->x + 0.5f) * float(WinTestWidth), y = (query->y + 0.5f) * float(WinTestHeight);
  if (std::abs(x - at.x) <= halfSize && std::abs(y - at.y) <= halfSize)
    query->Offer(RefOf(this), {x, y, at.z});
}

void* ListenerProbe::OnMessage(u32 message, uword data) {
  ZWinEvent* event = message == WinEventMessage ? ZMsgRecord<ZWinEvent>::From(data) : nullptr;
  if (!event) return ZSTDOBJ::OnMessage(message, data);
  Record(this, *event);
  // A listener reports handling through the event's own field; the return value is the same
  // whether or not the mask matches.
  if (handles & event->type) event->handled = 1;
  return this;
}

bool ZWINGROUP_LayerProbe::OnCommand(u32 value) {
  g_winLog.push_back("layer:command:" + std::to_string(value));
  return true;
}
bool ZWINGROUP_LayerProbe::OnKeyDown(u32 key) {
  g_winLog.push_back("layer:keydown:" + std::to_string(key));
  return false;
}
bool ZWINGROUP_LayerProbe::OnKey(u32 key) {
  g_winLog.push_back("layer:key:" + std::to_string(key));
  return true;
}
bool ZWINGROUP_LayerProbe::OnClick(float x, float y) {
  g_winLog.push_back("layer:click:" + std::to_string(int(x)) + ":" + std::to_string(int(y)));
  return true;
}
bool ZWINGROUP_LayerProbe::OnShow(u32 replaced, bool pushed) {
  g_winLog.push_back("layer:show:" + std::to_string(replaced) + ":" + std::to_string(pushed));
  return false;
}

WinTest::WinTest(u32 nodes, u32 objectBytes) : CameraTest(nodes, objectBytes) {
  // The log is global and outlives a fixture, so lines from an earlier test are dropped before
  // anything here can write to it.
  g_winLog.clear();
  PlatformDInputUseSystemDevices(false);
  PlatformDInputForceForeground(1);
  PlatformDInputAddVirtualDevice(PDIMakeDevType(PDI8DEVTYPE_KEYBOARD, PDI8DEVTYPEKEYBOARD_PCENH, false),
                                 "Board", 0, 0);
  pad = PlatformDInputAddVirtualDevice(PDIMakeDevType(PDI8DEVTYPE_GAMEPAD, PDI8DEVTYPEGAMEPAD_STANDARD, true),
                                       "Pad", 4, 16);
  system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, true);
  input = new ZSysInputWintel();
  input->AcquireAll();
  system->CreateInputActions();
  screen = CameraTest::AddWindow(WinTestWidth, WinTestHeight);
  // The clocks count 1024 ticks to the second, so 10240 is the 10 seconds that the member time
  // starts from, and the first Frame moves on from there without a jump.
  system->SetClockTime(10240);
  system->SetEngineTime(10240);
  system->SetRealFrameDuration(FrameSeconds);
  windows = AddSystem("Windows");
}

WinTest::~WinTest() {
  // The geoms go first, while the input actions and the input object still exist.
  DeleteGeoms();
  system->DeleteInputActions();
  delete input;
  PlatformDInputRemoveAllVirtualDevices();
  PlatformDInputForceForeground(-1);
  PlatformDInputUseSystemDevices(true);
}

ZWINDOWS* WinTest::AddSystem(const char* name, ZGEOM* parent, bool useActionMaps, ZGEOM* pointer) {
  ZCAMERA* camera = AddCamera((std::string(name) + "Camera").c_str());
  // This local hides the fixture's member of the same name for the rest of the method.
  auto* system = static_cast<ZWINDOWS*>(Add(name, "ZWINDOWS", parent));
  DBLKWriter writer(nullptr, 0);
  writer.WriteGroup();  // the group's section
  writer.WriteGeomRef(Ref(camera));
  writer.WriteGeomRef(Ref(pointer));
  writer.WriteGeomRef(0);  // modal window
  writer.WriteLong(1);     // draw enabled
  writer.WriteLong(0);     // camera override
  writer.WriteLong(useActionMaps ? 1 : 0);
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  system->ReadProperties(&block);
  // The writer's memory is released by hand, and not before ReadProperties has gone through it.
  EngineFree(writer.GetBlock());
  system->Initialise();
  return system;
}

ZWINDOW* WinTest::AddWindow(const char* name, ZGEOM* parent, ZGEOM* defaultFocus, ZGEOM* systemRef) {
  auto* window = static_cast<ZWINDOW*>(Add(name, "ZWINDOW", parent));
  DBLKWriter writer(nullptr, 0);
  writer.WriteGroup();
  writer.WriteGeomRef(Ref(defaultFocus));
  // Without a system reference the field is left out altogether, not written as 0, so the section
  // ends after the default focus.
  if (systemRef) writer.WriteGeomRef(Ref(systemRef));
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  window->ReadProperties(&block);
  EngineFree(writer.GetBlock());
  return window;
}

void WinTest::Frame() {
  time += FrameSeconds;
  // Ticks are cut to whole numbers from the running time: 10.01 s gives 10250, not 10250.24. A
  // frame therefore advances the clock by 10 or 11 ticks, without the loss adding up.
  const s32 ticks = s32(time * 1024.0f);
  system->SetClockTime(ticks);
  system->SetEngineTime(ticks);
  // The order matters: devices are read first, the actions are worked out from them, the window
  // system uses the actions, and the frame's input is closed last.
  SysInput->Update();
  system->GetInputActions()->Update();
  if (windows) windows->Update();
  system->EndFrameInput();
}

void WinTest::Key(unsigned directCode, bool down) { PlatformDInputFeedKey(directCode, down); }

void WinTest::PadButton(int button, bool down) { PlatformDInputSetVirtualButton(pad, button, down); }

void WinTest::MoveMouse(float x, float y) {
  system->GetMousePosition()[0] = x;
  system->GetMousePosition()[1] = y;
}

void WinTest::SetButton(bool down) {
  ZKeyRecord* record = system->GetKeyRecord(WINKEY_LBUTTON);
  // Only the down bit changes; the record's other flags stay as they were.
  record->flags = down ? u8(record->flags | KEYREC_DOWN) : u8(record->flags & ~KEYREC_DOWN);
}

std::string WinTest::PickedName(float x, float y) {
  const float position[2] = {x, y};
  // This moves the system's pointer as well as asking what lies under it, so it is not a pure
  // query.
  ZGEOM* hit = ZGEOM::GeomOf(windows->SetMousePos(position));
  return hit ? hit->GetName() : "";
}
