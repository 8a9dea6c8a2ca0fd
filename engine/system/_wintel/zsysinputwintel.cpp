/*
 * Builds the lists of keyboards, mice and game controllers from what the DirectInput-style device
 * layer reports, and keeps the controller list current while the program runs. Enumeration hands
 * each found instance to a type filter, which makes a device object for the supported kinds and
 * logs most of the others. The constructor enumerates first and initialises afterwards, so the
 * lists are filled before the base class goes through them. Each update compares the layer's
 * change count with the one last followed and enumerates again only when they differ. Acquiring
 * and unacquiring run over the same three lists.
 */
#include "engine/system/_wintel/zsysinputwintel.h"

#include <new>
#include <vector>

#include "engine/system/_wintel/wintelgamecontroller.h"
#include "engine/system/_wintel/wintelkeyboard.h"
#include "engine/system/_wintel/wintelmouse.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

// The text goes in as an argument of "%s", so a percent sign in it is printed and not read as a
// format.
void Log(const char* text) { SysCom->SetSource(ZSRC)->Printf("%s", text); }

void LogUnknown(const PDIDeviceInstance& instance) {
  SysCom->SetSource(ZSRC)->Printf("SysInput: Found unknown input-device %s. Ignoring!", instance.productName);
}

}  // namespace

ZSysInputWintel::ZSysInputWintel() {
  // On failure the pointer is left null, which the enumeration, the change check and the
  // destructor test for. InitDevices still runs then and passes the null on.
  if (PDIFailed(PDirectInput8Create(nullptr, PDIRECTINPUT_VERSION, &m_directInput))) {
    if (m_directInput) m_directInput->Release();
    m_directInput = nullptr;
  }
  if (m_directInput) EnumerateDevices();
  InitDevices();
}

ZSysInputWintel::~ZSysInputWintel() {
  // The devices go before the interface they were initialised with.
  ReleaseDevices();
  if (m_directInput) m_directInput->Release();
  m_directInput = nullptr;
}

void ZSysInputWintel::EnumerateDevices() {
  if (!m_directInput) return;
  // The count is read before enumerating: a device that arrives during the enumeration leaves the
  // stored count behind, so the next update looks again.
  m_deviceChanges = m_directInput->GetDeviceChangeCount();
  m_directInput->EnumDevices(0, EnumerateCallback, this, 0);
}

bool ZSysInputWintel::EnumerateCallback(const PDIDeviceInstance* instance, void* context) {
  static_cast<ZSysInputWintel*>(context)->OnDeviceFound(*instance);
  return true;
}

bool ZSysInputWintel::CollectCallback(const PDIDeviceInstance* instance, void* context) {
  // The record is copied into the caller's vector, so the controller list is changed only after
  // the enumeration has ended.
  static_cast<std::vector<PDIDeviceInstance>*>(context)->push_back(*instance);
  return true;
}

// Controllers come and go while the program runs; keyboards and mice stay those found at start.
void ZSysInputWintel::FollowDeviceChanges() {
  if (!m_directInput || m_directInput->GetDeviceChangeCount() == m_deviceChanges) return;
  m_deviceChanges = m_directInput->GetDeviceChangeCount();
  std::vector<PDIDeviceInstance> attached;
  m_directInput->EnumDevices(0, CollectCallback, &attached, 0);
  for (const PDIDeviceInstance& instance : attached) {
    if (IsControllerType(instance.devType) && !HoldsController(instance.instance)) PlugController(instance);
  }
}

// Must agree with the cases in OnDeviceFound that make a game controller; otherwise a pad accepted
// at start would be ignored when plugged in later, or the reverse. For a HID device the subtype
// alone decides.
bool ZSysInputWintel::IsControllerType(u32 devType) {
  if (devType & PDIDEVTYPE_HID) {
    u32 subtype = PDIDevSubtypeOf(devType);
    return subtype == PDI8DEVTYPEGAMEPAD_LIMITED || subtype == PDI8DEVTYPEGAMEPAD_STANDARD;
  }
  return PDIDevTypeOf(devType) == PDI8DEVTYPE_GAMEPAD;
}

// Compares identity only, not connection: a pulled controller that still has its place in the list
// counts as held.
bool ZSysInputWintel::HoldsController(const PDIGuid& instance) const {
  for (int i = 0; i < m_controllerCount; ++i) {
    if (static_cast<WintelGameController*>(m_controllers[i])->GetInstance() == instance) return true;
  }
  return false;
}

// A controller plugged in takes the number of the first one pulled out, so that a player who plugs
// theirs back in plays on with the same number; else it gets the next number.
void ZSysInputWintel::PlugController(const PDIDeviceInstance& instance) {
  WintelGameController* controller = NewController(instance);
  if (!controller) return;
  SysCom->SetSource(ZSRC)->Printf("SysInput: Game controller \"%s\" plugged in.", instance.productName);
  // Finds the first disconnected controller. With 0 connected, 1 pulled and 2 connected, slot ends
  // at 1 and that entry is replaced, the count staying 3. With all three connected, slot ends at 3
  // and the controller is appended.
  int slot = 0;
  while (slot < m_controllerCount && m_controllers[slot]->IsConnected()) ++slot;
  if (slot < m_controllerCount) {
    m_controllers[slot]->Release();
    delete m_controllers[slot];
    m_controllers[slot] = controller;
  } else if (!AddDevice(controller)) {
    // The list did not take the controller, so it is still owned here.
    delete controller;
    return;
  }
  // InitDevices covered only the devices present at start, so a late one is initialised singly and
  // then given the current controller flag.
  controller->Init(m_directInput);
  if (SysInterface) controller->SetEnabled(SysInterface->GetDeviceFlag(DEVICEFLAG_CONTROLLER));
}

void ZSysInputWintel::OnDeviceFound(const PDIDeviceInstance& instance) {
  u32 type = PDIDevTypeOf(instance.devType);
  // Every HID subtype returns inside this switch, so the plain device types below are reached only
  // without the HID flag.
  if (instance.devType & PDIDEVTYPE_HID) {
    switch (PDIDevSubtypeOf(instance.devType)) {
      case PDI8DEVTYPEGAMEPAD_LIMITED:
        Log("SysInput: Found HID input-device \"DI8DEVTYPEGAMEPAD_LIMITED\".");
        CreateDevice(INPUTDEVICE_GAMECONTROLLER, instance);
        return;
      case PDI8DEVTYPEGAMEPAD_STANDARD:
        CreateDevice(INPUTDEVICE_GAMECONTROLLER, instance);
        return;
      case PDI8DEVTYPEGAMEPAD_TILT:
        Log("SysInput: Found HID input-device \"DI8DEVTYPEGAMEPAD_TILT\". Not supported.");
        return;
      default:
        LogUnknown(instance);
        return;
    }
  }
  switch (type) {
    case PDI8DEVTYPE_DEVICE:
      Log("SysInput: Found unknown device.");
      return;
    case PDI8DEVTYPE_MOUSE:
      Log("SysInput: Found input-device \"Mouse\".");
      CreateDevice(INPUTDEVICE_MOUSE, instance);
      return;
    case PDI8DEVTYPE_KEYBOARD:
      Log("SysInput: Found input-device \"Keyboard\".");
      CreateDevice(INPUTDEVICE_KEYBOARD, instance);
      return;
    case PDI8DEVTYPE_GAMEPAD:
      Log("SysInput: Found input-device \"Gamepad\".");
      CreateDevice(INPUTDEVICE_GAMECONTROLLER, instance);
      return;
    case PDI8DEVTYPE_DRIVING:
      Log("SysInput: Found input-device \"Driving wheel\". Not supported");
      return;
    case PDI8DEVTYPE_FLIGHT:
      Log("SysInput: Found input-device \"Flight stick\". Not supported");
      return;
    case PDI8DEVTYPE_1STPERSON:
      Log("SysInput: Found input-device \"DI8DEVTYPE_1STPERSON\". Not supported.");
      return;
    case PDI8DEVTYPE_DEVICECTRL:
      Log("SysInput: Found input-device \"DI8DEVTYPE_DEVICECTRL\". Not supported.");
      return;
    case PDI8DEVTYPE_SCREENPOINTER:
      Log("SysInput: Found input-device \"Screenpointer\". Not supported");
      return;
    case PDI8DEVTYPE_SUPPLEMENTAL:
      Log("SysInput: Found input-device \"Supplemental\". Not supported.");
      return;
    default:
      LogUnknown(instance);
      return;
  }
}

void ZSysInputWintel::CreateDevice(s32 kind, const PDIDeviceInstance& instance) {
  // Both arrays are indexed by kind, so the INPUTDEVICE_ constants must number keyboard, mouse and
  // game controller 0, 1 and 2. A new kind needs an entry in each array and a branch below.
  int counts[] = {m_keyboardCount, m_mouseCount, m_controllerCount};
  int limits[] = {MaxKeyboards, MaxMice, MaxGameControllers};
  // A device beyond the limit is dropped without a log line.
  if (counts[kind] >= limits[kind]) return;
  ZInputDevice* device = nullptr;
  if (kind == INPUTDEVICE_KEYBOARD) {
    device = Named(new (std::nothrow) WintelKeyboard(instance.instance), "WintelKeyboard", instance);
  } else if (kind == INPUTDEVICE_MOUSE) {
    device = Named(new (std::nothrow) WintelMouse(instance.instance), "WintelMouse", instance);
  } else {
    device = NewController(instance);
  }
  if (device) AddDevice(device);
}

// Passes null through, so the result of a nothrow new can be given to it directly, and returns the
// caller's own device type, so NewController needs no cast.
template <class Device>
Device* ZSysInputWintel::Named(Device* device, const char* className, const PDIDeviceInstance& instance) {
  if (!device) return nullptr;
  device->SetName(className);
  device->SetName(instance.productName);
  return device;
}

WintelGameController* ZSysInputWintel::NewController(const PDIDeviceInstance& instance) {
  return Named(new (std::nothrow) WintelGameController(instance.instance), "WintelGameController", instance);
}

void ZSysInputWintel::InitDevices() { InitDevicesWith(m_directInput); }

void ZSysInputWintel::ReleaseDevices() { ZSysInput::ReleaseDevices(); }

void ZSysInputWintel::Update() {
  // Comes before the base update, so that a controller plugged in since the last one is already in
  // the list when the devices are read.
  FollowDeviceChanges();
  ZSysInput::Update();
}

// The device objects stay in their lists, so a later AcquireAll can take them again.
void ZSysInputWintel::Detach() { UnacquireAll(); }

void ZSysInputWintel::AcquireAll() { AcquireDevices(true); }

void ZSysInputWintel::UnacquireAll() { AcquireDevices(false); }

void ZSysInputWintel::AcquireDevices(bool acquire) {
  // Every device in these lists was made by this class, so each kind has its platform class.
  for (int i = 0; i < m_keyboardCount; ++i) {
    auto* keyboard = static_cast<WintelKeyboard*>(m_keyboards[i]);
    // The cast gives both branches type void. It also drops the result of Acquire: a device that
    // cannot be acquired is not reported here, and the loop goes on to the next.
    acquire ? (void)keyboard->Acquire() : keyboard->Unacquire();
  }
  for (int i = 0; i < m_mouseCount; ++i) {
    auto* mouse = static_cast<WintelMouse*>(m_mice[i]);
    acquire ? (void)mouse->Acquire() : mouse->Unacquire();
  }
  // Pulled controllers that still hold their number are included, as connection is not tested.
  for (int i = 0; i < m_controllerCount; ++i) {
    auto* controller = static_cast<WintelGameController*>(m_controllers[i]);
    acquire ? (void)controller->Acquire() : controller->Unacquire();
  }
}
