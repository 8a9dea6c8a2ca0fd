// Synthetic devices and input for the DirectInput stand-in: tests (and tools) add devices that are
// enumerated alongside the machine's, and feed key, mouse and controller data that reaches the
// devices exactly as input from SDL does.
#pragma once

#include <cstdint>

// Whether the machine's devices (SDL's keyboard, mouse, game controllers and joysticks) are
// enumerated; on by default. Tests turn it off so that only their synthetic devices exist.
void PlatformDInputUseSystemDevices(bool use);

// Foreground state the devices see: 1 in the foreground, 0 not, -1 (the default) follows the
// window's input focus (always in the foreground without a display).
void PlatformDInputForceForeground(int state);

// A synthetic device of the given type (PDIMakeDevType), with a product name and, for joysticks
// and game controllers, its axis and button counts. Returns its identifier (above 0), or 0 when
// the counts are out of range (axes 0..8, buttons 0..128).
int PlatformDInputAddVirtualDevice(std::uint32_t devType, const char* productName, int axes, int buttons);
// The device is unplugged: devices created for it report lost input and cannot be acquired.
void PlatformDInputRemoveVirtualDevice(int id);
void PlatformDInputRemoveAllVirtualDevices();
// Raw controller input: axis by number (the order of PDIAxis), -32768..32767; buttons by number.
void PlatformDInputSetVirtualAxis(int id, int axis, int value);
void PlatformDInputSetVirtualButton(int id, int button, bool down);
// A game controller plugged in through SDL itself, as a person plugs one in: SDL's virtual joystick
// of the controller kind, which SDL maps through its controller database. Answers SDL's instance
// id of the joystick, or -1 when SDL's controller support is not running or refuses.
int PlatformDInputPlugSdlController();
// Pulls that joystick out again; false when it is not plugged.
bool PlatformDInputPullSdlController(int instanceId);
// Whether the name is one of SDL's game controller buttons ("a", "dpup", "start" ...) or axes
// ("leftx", "righttrigger" ...), as its controller database names them.
bool PlatformDInputIsSdlControllerControl(const char* name);
// Moves a control of a joystick plugged in through PlatformDInputPlugSdlController, as a hand on the
// controller does: a button is pressed for a value other than 0, an axis takes the value
// (-32768..32767). False when the joystick is not plugged or the name is no control.
bool PlatformDInputSetSdlControllerControl(int instanceId, const char* name, int value);
// The motor levels a program last set on a synthetic controller; false for an unknown device.
bool PlatformDInputGetVirtualRumble(int id, float* low, float* high);

// Keyboard input, by DirectInput key code, to every keyboard.
void PlatformDInputFeedKey(unsigned directCode, bool down);
// Keyboard input as SDL reports it: mapped to the DirectInput code; AltGr (right Alt reporting
// the mode key) arrives as left Control plus right Alt. Unknown scan codes are dropped.
void PlatformDInputFeedSdlKey(int sdlScancode, int sdlKeycode, bool down);
// Mouse input to every mouse: movement in counts, the wheel in notches (positive away from the
// user), buttons 0 left, 1 right, 2 middle, 3 fourth.
void PlatformDInputFeedMouseMotion(int dx, int dy);
void PlatformDInputFeedMouseWheel(int notches);
void PlatformDInputFeedMouseButton(int button, bool down);
