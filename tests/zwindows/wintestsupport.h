// Shared set-up of the window toolkit suite: a running scene with a render window, a 2D camera and
// a window system read from its properties, the input actions over a synthetic keyboard and pad,
// frames driven at a fixed step, and probe classes that record what the toolkit asks of them.
#pragma once

#include <string>
#include <vector>

#include "engine/geomsbase/zstdobj.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwindow.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwingroupmousegroup.h"
#include "engine/zwindows/zwinpickquery.h"
#include "tests/camera/cameratestsupport.h"

class ZSysInputWintel;

// What the probes saw, in order: "<name>:<event type>:<value1>:<value2>" for GUI events,
// "<name>:<operation>" for the control operations.
extern std::vector<std::string> g_winLog;

constexpr int WinTestWidth = 640;
constexpr int WinTestHeight = 480;

// Type identifiers of the probe classes.
enum : u32 {
  TestTypeWinProbe = 0x107F51,
  TestTypeControlProbe = 0x107F52,
  TestTypeWinBox = 0x207F53,
  TestTypeListenerProbe = 0x207F54,
};

// A toolkit group that records the events it is given and handles the types of its mask.
class WinProbe : public ZWINGROUP {
 public:
  using ZWINGROUP::ZWINGROUP;
  bool HandleEvent(ZWinEvent* event) override;
  u32 handles = 0;
  // Deleted (with its node) by the first event it sees.
  bool deleteOnEvent = false;
};

// A control that records the system's calls and events, and handles the types of its mask.
class ControlProbe : public ZCONTROL {
 public:
  using ZCONTROL::ZCONTROL;
  bool HandleEvent(ZWinEvent* event) override;
  void OnPointerLeave() override;
  void OnFocus(bool clicked) override;
  void OnPress(bool first) override;
  void OnRelease() override;
  ZCONTROL* GetNeighbour(int direction) override;
  u32 handles = 0;
  u32 neighbour = 0;
  bool deleteOnClick = false;
};

// A window object: a rectangle of the given half size around its position, picked in screen
// fractions of the camera; keeps the alpha it was given.
class WinBox : public ZSTDOBJ, public ZWinObjInterface {
 public:
  WinBox(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  void PickTest(ZWinPickQuery* query, const ZVec3& offset, const ZMat3& matrix) override;
  void InvalidatePlacement() override { ++invalidated; }
  u8 GetTypeBit() override { return typeBit; }
  void SetAlpha(u8 value) override { alpha = value; }
  float halfSize = 10.0f;
  u8 typeBit = 1;
  u8 alpha = 0;
  int invalidated = 0;
  int pickTests = 0;
};

// A plain geom that records the GUI events it hears as a listener and handles the types of its mask.
class ListenerProbe : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  void* OnMessage(u32 message, uword data) override;
  u32 handles = 0;
};

// A layer routine that records the handlers called.
class ZWINGROUP_LayerProbe : public ZWINGROUP_MouseGroup {
 public:
  bool OnCommand(u32 value) override;
  bool OnKeyDown(u32 key) override;
  bool OnKey(u32 key) override;
  bool OnClick(float x, float y) override;
  bool OnShow(u32 replaced, bool pushed) override;
};

class WinTest : public CameraTest {
 protected:
  static constexpr float FrameSeconds = 0.01f;

  // The scene's room: node count and object bytes.
  explicit WinTest(u32 nodes = 128, u32 objectBytes = 1 << 17);
  ~WinTest() override;

  // A window system with its camera, read from its properties and set up as its scene would.
  ZWINDOWS* AddSystem(const char* name, ZGEOM* parent = nullptr, bool useActionMaps = true,
                      ZGEOM* pointer = nullptr);
  // Geoms of the probe classes and toolkit classes below the parent.
  template <class T>
  T* AddAs(const char* name, const char* className, ZGEOM* parent) {
    return static_cast<T*>(Add(name, className, parent));
  }
  WinProbe* AddProbe(const char* name, ZGEOM* parent) { return AddAs<WinProbe>(name, "WinProbe", parent); }
  ControlProbe* AddControl(const char* name, ZGEOM* parent) {
    return AddAs<ControlProbe>(name, "ControlProbe", parent);
  }
  // A window read from its properties (default focus, optional system) and initialised.
  ZWINDOW* AddWindow(const char* name, ZGEOM* parent, ZGEOM* defaultFocus = nullptr,
                     ZGEOM* systemRef = nullptr);
  // One frame of FrameSeconds: the devices, the input actions, the window system, then the end of
  // the frame's input.
  void Frame();
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  void Key(unsigned directCode, bool down);
  void PadButton(int button, bool down);
  void MoveMouse(float x, float y);
  void SetButton(bool down);
  // The name of what the pointer picks, set at (x, y) in the window system's pixels; empty for nothing.
  std::string PickedName(float x, float y);

  ZRenderDraw* screen = nullptr;
  ZWINDOWS* windows = nullptr;
  ZSysInputWintel* input = nullptr;
  int pad = 0;
  float time = 10.0f;
};

std::string EventText(const char* name, u32 type, u32 value1, u32 value2);
