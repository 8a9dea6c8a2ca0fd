// Toolkit objects written into a scene: the sample's menus and option windows are built from them.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LWGui/cbasewindow.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"
#include "engine/zwindows/zwinevent.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/scenewriter/fontwriter.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/scenewriter.h"

class TexturePackWriter;

// Toolkit objects in a scene. Blocks naming other objects are written once every object is in
// place (an object added later before another in the tree moves its GeomRef), so each object's
// properties are kept as sections to fill at the end (Finish).
class SampleWindowScene {
 public:
  using Fill = std::function<void(DBLKWriter&)>;
  // The black texture black squares are drawn with in a scene of its own.
  static constexpr u32 CoverTexture = 4;

  // A control's look a window object belongs to, by the number of its type bit: the normal look
  // (type bit 1) and the highlighted one (type bit 8), shown while the control has the focus.
  // A slider's track is drawn in the look that is always shown (type bit 0x80).
  enum class Look : s32 { Normal = 0, Highlighted = 3, Track = 7 };

  // A scene of its own; the font is written into its primitives.
  SampleWindowScene() : SampleWindowScene(m_ownScene, m_ownPrims, FontTexture) {}
  // Objects in another scene, the font written into its primitives and drawn with the texture id
  // (a texture of the small bitmap font the scene holds). A scene has one sprite holder: the other
  // scene gives it (the display's).
  SampleWindowScene(SceneWriter& scene, PrimBufferWriter& prims, u32 fontTexture)
      : m_scene(scene), m_prims(prims), m_addsSpriteHolder(&scene == &m_ownScene) {
    m_fontResource = WriteSpriteResource(
        m_prims, FontResourceData(SmallBitmapFont::LineHeight, SmallBitmapFont::LineHeight,
                                  SmallBitmapFont::Glyphs(fontTexture), {}));
  }
  SceneWriter& scene() { return m_scene; }
  PrimBufferWriter& prims() { return m_prims; }
  u32 Ref(int index) const { return m_scene.GeomRef(index); }

  // An object whose properties are the sections written by the fill, then the routines' sections.
  int Add(const char* name, u32 typeId, int parent, ZVec3 at, Fill fill) {
    const int index = m_scene.Add(name, typeId, parent);
    m_scene[index].position = at;
    m_fills.emplace_back(index, std::move(fill));
    return index;
  }

  // The window system with its camera and the font its texts use; answers the window system. A
  // window system that is the whole picture (a scene of menus alone) clears the screen each frame;
  // one drawn over a level leaves the level's picture below it.
  enum class Screen { Whole, OverLevel };
  int AddWindowSystem(const char* name, Screen screen = Screen::Whole) {
    if (m_addsSpriteHolder) m_scene.Add("Sprites", WINTYPE_ZWINOBJSPRITEHOLDER);
    const int system = WindowSystem(name, screen);
    // The font comes first: texts find it while they read their properties.
    m_font = Add("Font", WINTYPE_ZTTFONT, system, {}, [this](DBLKWriter& w) {
      WinObjSection(w);
      w.WriteGroup();
      w.WriteString("SmallFont");
      w.WriteLong(s32(m_fontResource));
      w.WriteGroup();
    });
    return system;
  }

  // Texts take the font of the window system another writer added to the scene.
  void UseFontOf(int system) { m_font = m_scene.Find("Font", system); }

  // A window system with the camera of its own that draws its tree, in the order of the priority
  // among the render window's cameras; one that is the whole picture clears it to the colour.
  int WindowSystem(const char* name, Screen screen, s32 priority = 0,
                   const SampleFrontEndNames::Rgb& back = {0, 0, 0}) {
    const int camera = m_scene.Add("WindowCamera", CameraTypeId);
    m_scene[camera].properties = CameraProperties(priority, back);
    return Add(name, WINTYPE_ZWINDOWS, -1, {}, [this, camera, screen](DBLKWriter& w) {
      w.WriteGroup();
      w.WriteGeomRef(Ref(camera));
      const auto pointer = m_pointers.find(m_filling);
      w.WriteGeomRef(pointer == m_pointers.end() ? 0 : Ref(pointer->second));
      w.WriteGeomRef(0);  // modal window
      w.WriteLong(1);     // drawn
      // The camera override has the camera clear colour and depth before it draws the tree.
      w.WriteLong(screen == Screen::Whole ? 1 : 0);
      w.WriteGroup();
    });
  }

  // The window system's pointer: an arrow whose tip is the pointer's place, drawn over the windows
  // (the font's layer is 8). The window system shows it once the mouse has moved it. It is of the
  // look that is always shown, which picking passes over: the pointer never hides what lies under it.
  // Its texture is the scene's own (a scene of its own) or the one of the id that the other scene's
  // texture pack holds (AddPointerTexture).
  int Pointer(int system, u32 texture = PointerTexture) {
    const u32 resource = WriteSpriteResource(m_prims, PointerData(texture));
    m_showsPointer = true;
    const int pointer = Add("Pointer", WINTYPE_ZWINPIC, system, {}, [resource](DBLKWriter& w) {
      for (s32 v : {s32(Look::Track), 1, 255, 0, PointerLayer}) w.WriteLong(v);
      w.WriteGroup();
      w.WriteLong(s32(resource));
      w.WriteGroup();
    });
    m_pointers[system] = pointer;
    return pointer;
  }
  // The pointer's texture, given the id.
  static void AddPointerTexture(TexturePackWriter& pack, u32 id);
  // The black squares' texture, given the id.
  static void AddBlackTexture(TexturePackWriter& pack, u32 id);

  // Runs the routine on an object added before, its section written after the object's own.
  void AddRoutine(int index, const char* routine, Fill section) {
    m_scene[index].routines.emplace_back(routine, 0.0f);
    for (auto& [object, fill] : m_fills) {
      if (object == index)
        fill = [own = std::move(fill), section](DBLKWriter& w) {
          own(w);
          section(w);
        };
    }
  }

  int Group(const char* name, int parent, ZVec3 at = {}) {
    return Add(name, WINTYPE_ZWINGROUP, parent, at, [](DBLKWriter& w) { w.WriteGroup(); });
  }

  // A text showing the source: a key of the localized texts, or "%" and the text itself; white, or
  // the look's colour when it is a control's look.
  int Text(const char* name, int parent, const char* source, ZVec3 at = {}, Look look = Look::Normal) {
    return Add(name, WINTYPE_ZCHAROBJ, parent, at, [this, source, look](DBLKWriter& w) {
      WinObjSection(w, look);
      w.WriteString(source);
      w.WriteGeomRef(Ref(m_font));
      const SampleFrontEndNames::Rgb colour =
          look == Look::Highlighted ? SampleFrontEndNames::FocusColour : SampleFrontEndNames::TextColour;
      for (int c : {colour.r, colour.g, colour.b}) w.WriteFloat(float(c));
      w.WriteGroup();
    });
  }

  // A text that wraps its lines at the width (pixels; 0: no wrapping), as the windows that set its
  // width ask for.
  int WrappedText(const char* name, int parent, const char* source, ZVec3 at, s32 width) {
    const int text = Text(name, parent, source, at);
    m_scene[text].typeId = WINTYPE_ZLINEOBJ;
    for (auto& [object, fill] : m_fills) {
      if (object == text)
        fill = [own = std::move(fill), width](DBLKWriter& w) {
          own(w);
          w.WriteLong(width);
          w.WriteGroup();
        };
    }
    return text;
  }

  // A picture of the loading screens, its resource written into the primitives; the scene's texture
  // pack holds its texture.
  int Picture(const char* name, int parent, ZVec3 at) {
    const u32 resource = WriteSpriteResource(m_prims, SampleFrontEndNames::LoaderPictureData());
    m_showsPicture = true;
    return Add(name, WINTYPE_ZWINPIC, parent, at, [resource](DBLKWriter& w) {
      WinObjSection(w);
      w.WriteLong(s32(resource));
      w.WriteGroup();
    });
  }

  // A black square of 16 pixels drawn on the layer (0-16, the font's is 8) with the texture (black
  // throughout: the scene's own in a scene of its own, else one its texture pack holds); the screen
  // fader scales it over the screen. The texture is black, not the picture's colour alone: a window
  // object's alpha sets its pictures' colour to its own (white) with that alpha. Shown when opaque
  // is set, else hidden.
  int BlackSquare(const char* name, int parent, s32 layer, bool opaque, u32 texture = CoverTexture) {
    const u32 resource = WriteSpriteResource(
        m_prims, PictureResourceData({{0, 0, 0, 0, 1, 1, 0, 16, 16, 0xFF000000}}, {{texture, 1, 0}}));
    m_showsCover = m_showsCover || texture == CoverTexture;
    const int square = Add(name, WINTYPE_ZWINPIC, parent, {}, [resource, layer](DBLKWriter& w) {
      for (s32 v : {s32(Look::Normal), 1, 255, 0, layer}) w.WriteLong(v);
      w.WriteGroup();
      w.WriteLong(s32(resource));
      w.WriteGroup();
    });
    if (!opaque) m_scene[square].nodeFlags = ZBaseGeom::Hidden;
    return square;
  }

  // A line or marker object (drawn by the windows that size it).
  int Marker(const char* name, int parent, ZVec3 at = {}, Look look = Look::Normal) {
    return Add(name, WINTYPE_ZWINOBJ, parent, at, [look](DBLKWriter& w) { WinObjSection(w, look); });
  }

  // A button of the command value with its text: white, and in the focus colour while the button
  // has the focus (its highlighted look, which the window system's focus pulse fades in and out).
  int Button(const char* name, int parent, s32 value, const char* source, ZVec3 at = {}) {
    const int button = BareButton(name, parent, value, at);
    Text("Text", button, source);
    Text("Text", button, source, {}, Look::Highlighted);
    return button;
  }

  // A button a window aligns after another by the other's text: its texts' names end in "Locked",
  // so they move with it (an alignment moves the other children of a group back where they were).
  int AlignedButton(const char* name, int parent, s32 value, const char* source, ZVec3 at = {}) {
    const int button = BareButton(name, parent, value, at);
    Text("TextLocked", button, source);
    Text("TextLocked", button, source, {}, Look::Highlighted);
    return button;
  }

  // A button of the command value whose looks its caller adds.
  int BareButton(const char* name, int parent, s32 value, ZVec3 at = {}) {
    return Add(name, WINTYPE_ZBUTTON, parent, at, [this, value](DBLKWriter& w) {
      w.WriteGroup();
      ControlSection(w, value);
      for (s32 v : {0, 0, 0, 0}) w.WriteLong(v);
      w.WriteGroup();
    });
  }

  // An edit control showing its text in its own text object; the arrow key down leads from it to
  // the control below (an index, -1 for none; read when the blocks are filled).
  int EditControl(const char* name, int parent, ZVec3 at, const int& below) {
    const int edit = Add(name, WINTYPE_ZEDITCONTROL, parent, at, [this, &below](DBLKWriter& w) {
      w.WriteGroup();
      w.WriteLong(1);
      w.WriteLong(0);
      w.WriteLong(0);
      for (int direction = 0; direction < 4; ++direction)  // left, right, up, down
        w.WriteGeomRef(direction == 3 && below >= 0 ? Ref(below) : 0);
      w.WriteGroup();
      w.WriteGeomRef(Ref(m_font));
      w.WriteLong(0);           // kept value
      w.WriteLong(0xFFFFFFFF);  // caret colour
      w.WriteLong(0);           // width limit: set by its window
      w.WriteGroup();
    });
    Text("Text", edit, "% ");
    return edit;
  }

  // A window with its overlay and back button; the routine's section follows the window's. The
  // default focus is set by SetFocus. The window names the window system it lies in: one that names
  // none takes the system created last, which in a scene of several is not always its own.
  int Window(const char* name, int parent, const char* routine, Fill routineFill) {
    const int system = SystemOf(parent);
    const int window =
        Add(name, WINTYPE_ZWINDOW, parent, {}, [this, name, system, routineFill](DBLKWriter& w) {
          w.WriteGroup();
          w.WriteGeomRef(m_focus.count(name) ? Ref(m_focus.at(name)) : 0);
          w.WriteGeomRef(system < 0 ? 0 : Ref(system));
          w.WriteGroup();
          routineFill(w);
          w.WriteGroup();
        });
    m_scene[window].routines = {{routine, 0.0f}};
    const int overlay = Group("Overlay", window);
    Add("PCBackButton", WINTYPE_ZBUTTON, overlay, {560, 420, 0}, [this](DBLKWriter& w) {
      w.WriteGroup();
      ControlSection(w, s32(CBaseWindow::CommandBack));
      for (s32 v : {0, 0, 0, 0}) w.WriteLong(v);
      w.WriteGroup();
    });
    return window;
  }
  void SetFocus(const char* window, int control) { m_focus[window] = control; }

  // Links the controls into a column: Up and Down lead from each to the next, around the ends.
  void Column(const std::vector<int>& controls) {
    const size_t count = controls.size();
    for (size_t i = 0; i < count; ++i) {
      m_neighbours.try_emplace(controls[i], std::array<int, 4>{-1, -1, -1, -1});
      m_neighbours[controls[i]][Up] = controls[(i + count - 1) % count];
      m_neighbours[controls[i]][Down] = controls[(i + 1) % count];
    }
  }

  // Links the controls into a row: Left and Right lead from each to the next, around the ends.
  void Row(const std::vector<int>& controls) {
    const size_t count = controls.size();
    for (size_t i = 0; i < count; ++i) {
      m_neighbours.try_emplace(controls[i], std::array<int, 4>{-1, -1, -1, -1});
      m_neighbours[controls[i]][Left] = controls[(i + count - 1) % count];
      m_neighbours[controls[i]][Right] = controls[(i + 1) % count];
    }
  }

  // A slider of the value (the option it sets) over positions minimum..maximum in steps: a knob
  // moved along a track (a row of dashes), and a label beside it showing what the window writes.
  int Slider(const char* name, int parent, s32 value, s32 minimum, s32 maximum, s32 steps, ZVec3 at) {
    const int label = Text("Label", parent, "% ", {at.x + SliderTrack + 24, at.y, 0});
    const int slider = Add(name, WINTYPE_ZSLIDER, parent, at, [=, this](DBLKWriter& w) {
      w.WriteGroup();
      ControlSection(w, value);
      for (s32 v : {minimum, maximum, steps}) w.WriteLong(v);
      w.WriteFloat(SliderTrack);
      WriteRefTab(w, {Ref(label)});
      w.WriteGroup();
    });
    // The track the slider lays out is a marker without a size, so it keeps the length given; the
    // dashes show it.
    Marker("Track", slider, {}, Look::Track);
    Text("Dashes", slider, SliderTrackText);
    Button("Knob", slider, 0, "%#");
    return slider;
  }

  // A scroll area of the size: its own camera draws what it holds, moved by its scrolling.
  int ScrollArea(const char* name, int parent, ZVec3 at, s32 width, s32 height) {
    return Add(name, WINTYPE_ZSCROLLAREA, parent, at, [=, this](DBLKWriter& w) {
      w.WriteGroup();
      ControlSection(w, 0);
      for (s32 v : {width, height, 0}) w.WriteLong(v);  // no scroll bar
      w.WriteGroup();
    });
  }

  // A link menu's block: its buttons and the windows of its links (up to six each, -1 for none), the
  // name it is published by, whether back leaves it and its mode. The indices are read as the blocks
  // are filled, once the scene holds every object.
  using Indices = std::shared_ptr<std::vector<int>>;
  static Indices NewIndices(std::vector<int> indices = {}) {
    return std::make_shared<std::vector<int>>(std::move(indices));
  }
  Fill LinkMenuBlock(Indices buttons, Indices links, const char* published, s32 canPop, s32 mode) {
    return [this, buttons, links, published, canPop, mode](DBLKWriter& w) {
      for (const Indices& list : {buttons, links})
        for (size_t i = 0; i < 6; ++i)
          w.WriteGeomRef(i < list->size() && (*list)[i] >= 0 ? Ref((*list)[i]) : 0);
      w.WriteGeomRef(0);
      w.WriteString("");
      w.WriteString(published);
      for (s32 value : {canPop, 0, mode}) w.WriteLong(value);  // no help group
    };
  }

  // A plain geom running a routine without properties (the level controller).
  int RoutineHolder(const char* name, const char* routine) {
    const int holder = Add(name, GEOMTYPE_ZGROUP, -1, {}, [](DBLKWriter& w) {
      w.WriteGroup();
      w.WriteGroup();
    });
    m_scene[holder].routines = {{routine, 0.0f}};
    return holder;
  }

  // Fills every object's properties.
  void Finish() {
    for (auto& [index, fill] : m_fills) {
      m_filling = index;
      m_scene[index].properties = SceneWriter::Block(fill);
    }
    m_fills.clear();
  }

  // A table of the objects' references (a list's entries, a slider's labels).
  static void WriteRefTab(DBLKWriter& w, const std::vector<u32>& refs) {
    std::vector<u8> bytes;
    for (u32 ref : refs)
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(u8(ref >> shift));
    w.WritePayload(DBLK_GEOMREFTAB, bytes.data(), u32(bytes.size()));
  }

  // Finishes the scene and writes its parts to folder/base.*; more adds the textures of objects the
  // scene holds besides the toolkit's.
  bool Write(const std::filesystem::path& folder, const std::string& base, std::vector<u8> locale,
             const std::function<void(TexturePackWriter&)>& more = {});

 private:
  // The font's texture in a scene of its own, and the type of the toolkit's camera.
  static constexpr u32 FontTexture = 1;
  // The pointer's texture in a scene of its own (after the font's and the loading screens' picture's),
  // its side in pixels and its layer.
  static constexpr u32 PointerTexture = 3;
  static constexpr int PointerSide = 16;
  static constexpr s32 PointerLayer = 16;
  static std::vector<u8> PointerData(u32 texture) {
    const float side = float(PointerSide);
    return PictureResourceData({{0, 0, 0, 0, 1, 1, 0, side, side, 0xFFFFFFFF}}, {{texture, 1, 0}});
  }
  static constexpr u32 CameraTypeId = 0x400003;
  // A control's neighbours in the order its block holds them: left, right, up, down.
  enum { Left, Right, Up, Down };
  // The track's text, and how far the knob moves along it: twelve dashes of the small font.
  static constexpr const char* SliderTrackText = "%------------";
  static constexpr float SliderTrack = 88;

  // The look (the type bit's number), blended drawing, opaque, no alignment.
  static void WinObjSection(DBLKWriter& w, Look look = Look::Normal) {
    for (s32 v : {s32(look), 1, 255, 0}) w.WriteLong(v);
    w.WriteGroup();
  }
  // Shown, enabled, the command value and the neighbours a Column gave the control being filled
  // (the others are linked by their windows).
  void ControlSection(DBLKWriter& w, s32 value) {
    w.WriteLong(1);
    w.WriteLong(0);
    w.WriteLong(value);
    const auto linked = m_neighbours.find(m_filling);
    if (linked != m_neighbours.end())
      for (int neighbour : linked->second) w.WriteGeomRef(neighbour < 0 ? 0 : Ref(neighbour));
    w.WriteGroup();
  }

 public:
  // The toolkit's camera: near enough for the texts it places 6 units in front of it. Cameras of
  // the render window draw in the order of their priority, lowest first; the back colour is the one
  // a camera that clears clears to.
  static std::vector<u8> CameraProperties(s32 priority = 0,
                                          const SampleFrontEndNames::Rgb& back = {0, 0, 0}) {
    return SceneWriter::Block([priority, back](DBLKWriter& w) {
      w.WriteFloat(SampleSceneNames::CameraNear);
      w.WriteFloat(6000);
      for (s32 c : {back.r, back.g, back.b}) w.WriteLong(c);
      w.WriteFloat(100);
      w.WriteFloat(70);
      for (s32 window : {0, 1, priority}) w.WriteLong(window);  // drawn in render window 1
      w.WriteLong(0);
      w.WriteLong(0);  // no fog
      w.WriteFloat(900);
      w.WriteFloat(2400);
    });
  }

 private:
  // The window system the object of the index lies in, -1 when it lies in none.
  int SystemOf(int index) {
    while (index >= 0 && m_scene[index].typeId != WINTYPE_ZWINDOWS) index = m_scene[index].parent;
    return index;
  }

  SceneWriter m_ownScene;
  PrimBufferWriter m_ownPrims;
  SceneWriter& m_scene;
  PrimBufferWriter& m_prims;
  bool m_addsSpriteHolder = true;
  bool m_showsPicture = false;
  bool m_showsPointer = false;
  bool m_showsCover = false;
  u32 m_fontResource = 0;
  int m_font = -1;
  std::vector<std::pair<int, Fill>> m_fills;
  std::map<std::string, int> m_focus;
  std::map<int, int> m_pointers;  // each window system's pointer
  std::map<int, std::array<int, 4>> m_neighbours;
  int m_filling = -1;  // the object whose block Finish is filling
};
