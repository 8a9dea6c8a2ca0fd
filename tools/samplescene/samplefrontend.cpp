#include "tools/samplescene/samplefrontend.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LWGui/cfilewindow.h"
#include "LWGui/zwindowlinkmenu.h"
#include "LWGui/zwindowloadmenu.h"
#include "LWGui/zwindownewmenu.h"
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zwindows/zwinevent.h"
#include "tools/samplescene/samplelevelsound.h"
#include "tools/samplescene/samplescene.h"
#include "tools/scenewriter/fontwriter.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/texturepackwriter.h"

namespace {

namespace fs = std::filesystem;

constexpr u32 CameraTypeId = 0x400003;
constexpr u32 FontTexture = 1;
constexpr u32 PictureTexture = SampleFrontEnd::LoaderPictureTexture;
constexpr int PictureSide = SampleFrontEnd::LoaderPictureSide;
constexpr const char* Letters =
    "A\nB\nC\nD\nE\nF\nG\nH\nI\nJ\nK\nL\nM\nN\nO\nP\nQ\nR\nS\nT\nU\nV\nW\nX\nY\nZ";
constexpr int LetterCount = 26;
// The game menu's commands: the links (the new-profile menu, the load menu) and leaving the program.
constexpr s32 CommandFirstLink = 0;
constexpr s32 CommandSecondLink = 1;
constexpr s32 CommandQuit = 900;
// The load menu's screens: the one that saves a new profile, the one that loads the profiles.
constexpr s32 AutoSaveNewProfile = 0;
constexpr s32 LoadProfiles = 1;

using Fill = std::function<void(DBLKWriter&)>;

// The loading screens' picture: a gold diamond on a clear ground.
void AddPictureTexture(TexturePackWriter& pack) {
  std::vector<u32> pixels(size_t(PictureSide) * PictureSide, 0);
  const int half = PictureSide / 2;
  for (int y = 0; y < PictureSide; ++y) {
    for (int x = 0; x < PictureSide; ++x) {
      if (std::abs(x - half) + std::abs(y - half) < half)
        pixels[size_t(y) * PictureSide + size_t(x)] = 0xFFFFC828;
    }
  }
  ZTextureRGBA texture(pixels.data(), PictureSide, PictureSide, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  texture.SetIndex(PictureTexture);
  texture.SetName("LoadPicture");
  pack.Add(texture);
}

}  // namespace

// Toolkit objects in a scene. Blocks naming other objects are written once every object is in
// place (an object added later before another in the tree moves its GeomRef), so each object's
// properties are kept as sections to fill at the end (Finish).
class SampleWindowScene {
 public:
  // A control's look a window object belongs to, by the number of its type bit: the normal look
  // (type bit 1) and the highlighted one (type bit 8), shown while the control has the focus.
  enum class Look : s32 { Normal = 0, Highlighted = 3 };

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

  // A window system with the camera of its own that draws its tree.
  int WindowSystem(const char* name, Screen screen) {
    const int camera = m_scene.Add("WindowCamera", CameraTypeId);
    m_scene[camera].properties = CameraProperties();
    return Add(name, WINTYPE_ZWINDOWS, -1, {}, [this, camera, screen](DBLKWriter& w) {
      w.WriteGroup();
      w.WriteGeomRef(Ref(camera));
      w.WriteGeomRef(0);  // pointer
      w.WriteGeomRef(0);  // modal window
      w.WriteLong(1);     // drawn
      // The camera override has the camera clear colour and depth before it draws the tree.
      w.WriteLong(screen == Screen::Whole ? 1 : 0);
      w.WriteGroup();
    });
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
      const SampleFrontEnd::Rgb colour =
          look == Look::Highlighted ? SampleFrontEnd::FocusColour : SampleFrontEnd::TextColour;
      for (int c : {colour.r, colour.g, colour.b}) w.WriteFloat(float(c));
      w.WriteGroup();
    });
  }

  // A picture of the loading screens, its resource written into the primitives; the scene's texture
  // pack holds its texture.
  int Picture(const char* name, int parent, ZVec3 at) {
    const u32 resource = WriteSpriteResource(m_prims, SampleFrontEnd::LoaderPictureData());
    m_showsPicture = true;
    return Add(name, WINTYPE_ZWINPIC, parent, at, [resource](DBLKWriter& w) {
      WinObjSection(w);
      w.WriteLong(s32(resource));
      w.WriteGroup();
    });
  }

  // A line or marker object (drawn by the windows that size it).
  int Marker(const char* name, int parent, ZVec3 at = {}) {
    return Add(name, WINTYPE_ZWINOBJ, parent, at, [](DBLKWriter& w) { WinObjSection(w); });
  }

  // A button of the command value with its text: white, and in the focus colour while the button
  // has the focus (its highlighted look, which the window system's focus pulse fades in and out).
  int Button(const char* name, int parent, s32 value, const char* source, ZVec3 at = {}) {
    const int button = Add(name, WINTYPE_ZBUTTON, parent, at, [value](DBLKWriter& w) {
      w.WriteGroup();
      ControlSection(w, value);
      for (s32 v : {0, 0, 0, 0}) w.WriteLong(v);
      w.WriteGroup();
    });
    Text("Text", button, source);
    Text("Text", button, source, {}, Look::Highlighted);
    return button;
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
  // default focus is set by SetFocus.
  int Window(const char* name, int parent, const char* routine, Fill routineFill) {
    const int window = Add(name, WINTYPE_ZWINDOW, parent, {}, [this, name, routineFill](DBLKWriter& w) {
      w.WriteGroup();
      w.WriteGeomRef(m_focus.count(name) ? Ref(m_focus.at(name)) : 0);
      w.WriteGroup();
      routineFill(w);
      w.WriteGroup();
    });
    m_scene[window].routines = {{routine, 0.0f}};
    const int overlay = Group("Overlay", window);
    Add("PCBackButton", WINTYPE_ZBUTTON, overlay, {560, 420, 0}, [](DBLKWriter& w) {
      w.WriteGroup();
      ControlSection(w, s32(CBaseWindow::CommandBack));
      for (s32 v : {0, 0, 0, 0}) w.WriteLong(v);
      w.WriteGroup();
    });
    return window;
  }
  void SetFocus(const char* window, int control) { m_focus[window] = control; }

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
    for (auto& [index, fill] : m_fills) m_scene[index].properties = SceneWriter::Block(fill);
    m_fills.clear();
  }

  // Finishes the scene and writes its parts to folder/base.*.
  bool Write(const fs::path& folder, const std::string& base, std::vector<u8> locale) {
    Finish();
    TexturePackWriter pack;
    SmallBitmapFont::AddTexture(pack, FontTexture);
    if (m_showsPicture) AddPictureTexture(pack);
    m_scene.SetPart("prm", m_prims.Part());
    m_scene.SetPart("tex", pack.Part());
    m_scene.SetPart("loc", std::move(locale));
    std::error_code error;
    fs::create_directories(folder, error);
    return !error && m_scene.Write(folder.string(), base);
  }

 private:
  // The look (the type bit's number), blended drawing, opaque, no alignment.
  static void WinObjSection(DBLKWriter& w, Look look = Look::Normal) {
    for (s32 v : {s32(look), 1, 255, 0}) w.WriteLong(v);
    w.WriteGroup();
  }
  // Shown, enabled, the command value; neighbours are linked by the windows.
  static void ControlSection(DBLKWriter& w, s32 value) {
    w.WriteLong(1);
    w.WriteLong(0);
    w.WriteLong(value);
    w.WriteGroup();
  }
  // The toolkit's camera: near enough for the texts it places 6 units in front of it.
  static std::vector<u8> CameraProperties() {
    return SceneWriter::Block([](DBLKWriter& w) {
      w.WriteFloat(SampleScene::CameraNear);
      w.WriteFloat(6000);
      for (s32 c : {0, 0, 0}) w.WriteLong(c);
      w.WriteFloat(100);
      w.WriteFloat(70);
      for (s32 window : {0, 1, 0}) w.WriteLong(window);  // drawn in render window 1
      w.WriteLong(0);
      w.WriteLong(0);  // no fog
      w.WriteFloat(900);
      w.WriteFloat(2400);
    });
  }

  SceneWriter m_ownScene;
  PrimBufferWriter m_ownPrims;
  SceneWriter& m_scene;
  PrimBufferWriter& m_prims;
  bool m_addsSpriteHolder = true;
  bool m_showsPicture = false;
  u32 m_fontResource = 0;
  int m_font = -1;
  std::vector<std::pair<int, Fill>> m_fills;
  std::map<std::string, int> m_focus;
};

namespace {

// The menus' texts: the windows' own keys and the labels of this front end.
std::vector<u8> MenuLocale() {
  LocaleNode tree;
  LocaleNode& menu = tree.Node("Menu");
  menu.Node("HelpText")
      .Leaf("Letters", Letters)
      .Leaf("PlayerName2", SampleFrontEnd::DefaultPlayerName)
      .Leaf("VeryEasy", "Difficulty: Very easy")
      .Leaf("Easy", "Difficulty: Easy")
      .Leaf("Medium", "Difficulty: Medium")
      .Leaf("Hard", "Difficulty: Hard")
      .Leaf("SaveGameNumber", "Profile %d of %d")
      .Leaf("Profiles", "Profiles");  // the profiles folder's name
  LocaleNode& buttons = menu.Node("Buttons");
  for (const char* key : {"Ok", "No", "Yes", "RetryLoading", "RemoveCorruptedFile"}) buttons.Leaf(key, key);
  buttons.Leaf("Space", "Space").Leaf("Delete", "Delete");
  LocaleNode& pc = menu.Node("FileMessages").Node("PC");
  pc.Leaf("Saving", "Saving the profile...")
      .Leaf("SaveComplete", "Profile saved.")
      .Leaf("SearchingForProfiles", "Looking for profiles...")
      .Leaf("Loading", "Loading...")
      .Leaf("LoadComplete", "Loaded.")
      .Leaf("SaveError", "The profile could not be saved.")
      .Leaf("InfSpace", "There is no room for the profile.")
      .Leaf("CouldNotCreate", "The profile could not be created.")
      .Leaf("CouldNotCreate2", "Check that the documents folder can be written.")
      .Leaf("UnknownError", "Something went wrong.")
      .Leaf("ProfileExist", "A profile named %s exists already. Replace it?")
      .Leaf("NoProfiles", "There are no profiles.")
      .Leaf("LoadError", "A profile could not be loaded.")
      .Leaf("CorruptedData2", "The file %s is damaged.")
      .Leaf("DeleteConfirmation", "Remove the profile?")
      .Leaf("Deleting", "Removing the profile...")
      .Leaf("DeleteComplete", "Profile removed.");
  LocaleNode& sample = menu.Node("Sample");
  sample.Leaf("Title", "LarkspurWarden")
      .Leaf("NewProfile", "New profile")
      .Leaf("LoadProfile", "Load profile")
      .Leaf("Quit", "Quit")
      .Leaf("Name", "Name:")
      .Leaf("Loading", "Loading");
  return tree.Bytes();
}

// A scene whose loading screen swaps itself for the scene named.
bool WriteLoader(const fs::path& folder, const std::string& base, const char* next) {
  SampleWindowScene loader;
  const int system = loader.AddWindowSystem("LoaderZWindows");
  const int screen = loader.Add("LoadScreen", WINTYPE_ZWINGROUP, system, {}, [next](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteString(next);
    w.WriteGroup();
  });
  loader.scene()[screen].routines = {{"ZWINGROUP_LoadScreen", 0.0f}};
  const int objects = loader.Group("LoadObjects", screen);
  loader.Picture(SampleFrontEnd::LoaderPicture, objects, {304, 150, 0});
  loader.Text("LoadInfo1", objects, "Menu/Sample/Loading", {280, 200, 0});
  return loader.Write(folder, base, MenuLocale());
}

// What a load menu window shows: its message with three buttons, the profile and its buttons.
void FileWindowContent(SampleWindowScene& s, int window) {
  const int overlay = s.scene().Find("Overlay", window);
  {
    const int fileButtons = s.Group("FileButtons", overlay, {200, 300, 0});
    // The message's answers: each button sends the window the command of its place.
    s.Button("Button1", fileButtons, s32(CFileWindow::CommandButton1), "% ");
    s.Button("Button2", fileButtons, s32(CFileWindow::CommandButton2), "% ");
    s.Button("Button3", fileButtons, s32(CFileWindow::CommandButton3), "% ");
    const int message = s.Group("FileMessage", overlay, {190, 150, 0});
    s.Text("Message", message, "% ");
    s.Marker("TopLine", message);
    s.Marker("ButtonLine", message);
    const int content = s.Group("WindowContent", overlay);
    s.Marker("SaveDeviceInfo", content);
    s.Marker("LoadBar", content, {64, 139, 0});
    s.Text("SaveGameNumber", content, "% ");
    const int profile = s.Group("Profile", content);
    for (const char* name : {"InfoZone", "InfoDifficulty", "InfoCharisma", "HelpZone", "HelpCharisma",
                             "HelpGameComplete", "HelpDifficulty"})
      s.Text(name, profile, "% ");
    const int buttons = s.Group("Buttons", content);
    for (const char* arrow : {"ArrowLeft", "ArrowRight"})
      s.Marker("Normal", s.Button(arrow, buttons, 0, "% "));
    // The profile shown, and below it the button that continues its game.
    s.Button("ActivateButton", buttons, 1, "% ", {0, 60, 0});
    s.Button("Profile", buttons, 0, "% ", {0, 20, 0});
  }
}

}  // namespace

bool SampleFrontEnd::Write(const std::string& projectFolder) {
  const fs::path scenes = fs::path(projectFolder) / "SCENES";
  if (!WriteLoader(scenes, LoaderScene, MenuScene)) return false;
  std::string loader = FirstLevelLoader;
  for (char& c : loader)
    if (c == '\\') c = '/';
  const fs::path loaderPath = scenes / loader;
  if (!WriteLoader(loaderPath.parent_path(), loaderPath.filename().string(), LevelScene)) return false;

  SampleWindowScene s;
  s.RoutineHolder("Level", "ZGEOM_ZLWLevelController");
  const int system = s.AddWindowSystem("StartupZWindows");
  // Every object below is in place before the blocks naming them are filled (WindowScene::Write).
  int newMenu = -1, loadMenu = -1, gameButtons[3] = {};
  int master = -1, nameText = -1, difficulty = -1, nameLine = -1, ok = -1, cursorBar = -1, cursor = -1,
      keyboard = -1, edit = -1;

  // The game menu: the first window the level controller opens in the front end. It leads to the
  // new-profile menu or the load menu, or ends the program, and cannot be left with back.
  const int game = s.Window(GameMenu, system, "ZWINDOW_LinkMenu", [&](DBLKWriter& w) {
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i < 3 ? s.Ref(gameButtons[i]) : 0);
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i == 0 ? s.Ref(newMenu) : i == 1 ? s.Ref(loadMenu) : 0);
    w.WriteGeomRef(0);
    w.WriteString("");
    w.WriteString("rGameMenu");
    for (s32 value : {0, 0, 0}) w.WriteLong(value);  // no back, no help group, a plain menu
  });
  {
    const int overlay = s.scene().Find("Overlay", game);
    s.Text("Title", overlay, "Menu/Sample/Title", TitleAt);
    gameButtons[0] =
        s.Button("NewProfile", overlay, CommandFirstLink, "Menu/Sample/NewProfile", NewProfileAt);
    gameButtons[1] =
        s.Button("LoadProfile", overlay, CommandSecondLink, "Menu/Sample/LoadProfile", LoadProfileAt);
    gameButtons[2] = s.Button("Quit", overlay, CommandQuit, "Menu/Sample/Quit", QuitAt);
    s.SetFocus(GameMenu, gameButtons[0]);
  }

  // The new-profile menu: the name (offered, edited or typed on the keyboard), the difficulty and OK.
  newMenu = s.Window(NewMenu, system, "ZWINDOW_NewMenu", [&](DBLKWriter& w) {
    for (int index : {master, nameText, -1, difficulty, nameLine, ok, cursorBar, -1, cursor, keyboard, edit})
      w.WriteGeomRef(index < 0 ? 0 : s.Ref(index));
  });
  {
    const int overlay = s.scene().Find("Overlay", newMenu);
    master = s.Text("Master", overlay, "Menu/Sample/Name", {120, 80, 0});
    nameText = s.Text("NameText", overlay, "% ", {180, 80, 0});
    difficulty = s.Group("Difficulty", overlay, {120, 110, 0});
    s.Text("Text", difficulty, "% ");
    nameLine = s.Marker("NameLine", overlay, {180, 92, 0});
    ok = s.Button("Ok", overlay, s32(ZWINDOW_NewMenu::CommandOk), "Menu/Buttons/Ok", SampleFrontEnd::OkAt);
    cursorBar = s.Marker("CursorBar", overlay, {180, 80, 0});
    cursor = s.Marker("Cursor", overlay, {180, 80, 0});
    // The keyboard's frame is the layout's: the menu places Space and Delete at a height of that
    // frame, and only the keys stand where the letters begin.
    keyboard = s.Group("Keyboard", overlay);
    const int buffer = s.Group("Buffer", keyboard);
    // One button a letter, and Space and Delete.
    for (int i = 0; i < LetterCount + 2; ++i)
      s.Button(("Key" + std::to_string(i)).c_str(), buffer, 0, "% ", SampleFrontEnd::FirstKeyAt);
    edit = s.EditControl("NameEdit", overlay, {180, 80, 0}, ok);
    s.SetFocus(NewMenu, ok);
  }

  // The auto-save screen of a new profile: it saves the profile, then the level starts.
  FileWindowContent(s, s.Window(AutoSaveMenu, system, "ZWINDOW_LoadMenu",
                                [](DBLKWriter& w) { w.WriteLong(AutoSaveNewProfile); }));
  // The load menu: it loads every profile of the profiles folder and shows them one by one; a
  // damaged file is said, with the choice to try again or to remove it.
  loadMenu = s.Window(LoadMenu, system, "ZWINDOW_LoadMenu", [](DBLKWriter& w) { w.WriteLong(LoadProfiles); });
  FileWindowContent(s, loadMenu);
  // The menus' own sounds as they show, hide and take a choice.
  SampleLevelSound::DescribeMenu(s.scene());
  return s.Write(scenes, MenuScene, MenuLocale());
}

SampleLevelEndWindow::SampleLevelEndWindow(SceneWriter& scene, PrimBufferWriter& prims, u32 fontTexture)
    : m_windows(std::make_unique<SampleWindowScene>(scene, prims, fontTexture)) {
  SampleWindowScene& s = *m_windows;
  const int system = s.AddWindowSystem("LevelZWindows", SampleWindowScene::Screen::OverLevel);
  m_window = s.Window(Name, system, "ZWINDOW_LinkMenu", [this](DBLKWriter& w) {
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i == 0 ? m_windows->Ref(m_button) : 0);
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(0);
    w.WriteGeomRef(0);
    w.WriteString("");
    w.WriteString("rLevelEnd");
    for (s32 value : {0, 0, 0}) w.WriteLong(value);  // no back, no help group, a plain menu
  });
  const int overlay = s.scene().Find("Overlay", m_window);
  m_button = s.Button("BackToMenu", overlay, s32(ZWINDOW_LinkMenu::CommandMainMenu), BackKey, {250, 220, 0});
  s.SetFocus(Name, m_button);
  AddDeadMenu(system);
  // The dialog reads no properties; it finds its square and its text by name.
  const int dialog =
      s.Window(ControllerDialogName, system, "ZWINDOW_ZLWMissingControllerDialog", [](DBLKWriter&) {});
  const int dialogOverlay = s.scene().Find("Overlay", dialog);
  s.Marker("BlackSquare", dialogOverlay);
  s.Text("Message", dialogOverlay, "% ", {120, 200, 0});
}

SampleLevelEndWindow::~SampleLevelEndWindow() = default;

// The dead menu's first button is a quick-load link (to link 0, the quick-load screen): the menu
// leaves it out while the level has no quick save to go back to.
void SampleLevelEndWindow::AddDeadMenu(int system) {
  SampleWindowScene& s = *m_windows;
  // The blocks are filled at Finish: they read the members, set by then.
  const int dead = s.Window(DeadMenuName, system, "ZWINDOW_LinkMenu", [this](DBLKWriter& w) {
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i < 2 ? m_windows->Ref(m_deadButtons[i]) : 0);
    for (int i = 0; i < 6; ++i) w.WriteGeomRef(i == 0 ? m_windows->Ref(m_quickLoad) : 0);
    w.WriteGeomRef(0);
    w.WriteString("");
    w.WriteString(DeadMenuName);
    for (s32 value : {0, 0, 0}) w.WriteLong(value);  // no back, no help group, a plain menu
  });
  const int overlay = s.scene().Find("Overlay", dead);
  s.Text("Title", overlay, DeadKey, {270, 160, 0});
  m_deadButtons[0] = s.Button("LoadLastSave", overlay, s32(ZWINDOW_LinkMenu::QuickLoadLinkBase),
                              LoadLastSaveKey, {250, 220, 0});
  m_deadButtons[1] =
      s.Button("BackToMenu", overlay, s32(ZWINDOW_LinkMenu::CommandMainMenu), BackKey, {250, 250, 0});
  s.SetFocus(DeadMenuName, m_deadButtons[0]);
  // The quick-load screen asks before it loads the level's quick save.
  m_quickLoad = s.Window(QuickLoadName, system, "ZWINDOW_LoadMenu",
                         [](DBLKWriter& w) { w.WriteLong(ZWINDOW_LoadMenu::TypeQuickLoad); });
  FileWindowContent(s, m_quickLoad);
}

void SampleLevelEndWindow::Finish() { m_windows->Finish(); }

void SampleLevelEndWindow::AddLocale(LocaleNode& menu) {
  menu.Node("Sample")
      .Leaf("BackToMenu", BackTextEn)
      .Leaf("Dead", DeadTextEn)
      .Leaf("LoadLastSave", LoadLastSaveTextEn);
  LocaleNode& buttons = menu.Node("Buttons");
  for (const char* key : {"Ok", "No", "Yes"}) buttons.Leaf(key, key);
  menu.Node("FileMessages")
      .Node("PC")
      .Leaf("LoadConfirmationQuick", "Load the last quick save?")
      .Leaf("SearchingForQuickSave", "Looking for the quick save...")
      .Leaf("Loading", "Loading...")
      .Leaf("NoQuickSave", "There is no quick save.")
      .Leaf("LoadError", "The quick save could not be loaded.")
      .Leaf("UnknownError", "Something went wrong.");
}

void SampleLevelEndWindow::AddHelpLocale(LocaleNode& help) {
  help.Leaf("ControllerMissing", ControllerMissingEn);
}
