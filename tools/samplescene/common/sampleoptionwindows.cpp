/*
 * Builds the option windows: a link menu, the windows its buttons open, and the English texts they
 * show. The constructor does the building through AddMenu, whose table calls one Add method per
 * link; such a method makes its window, puts controls in the window's overlay, sets the focus and
 * hands back the window's index for the menu to refer to. Indices that a window's data needs are
 * kept in members, and the writer lambdas given to Window read them through this. Those members
 * are often filled after the Window call, so the lambdas must run later, while the instance still
 * exists at the same address. AddLocale touches no members and supplies the texts for the keys
 * used here.
 */
#include "tools/samplescene/common/sampleoptionwindows.h"

#include <iterator>
#include <string>
#include <vector>

#include "LWGui/cbasewindow.h"
#include "LWGui/ccontroller.h"
#include "LWGui/zwindowautosave.h"
#include "LWGui/zwindowbuttonmenu.h"
#include "LWGui/zwindowcontrollera.h"
#include "LWGui/zwindowmousemenupc.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// The graphics window's sliders, by the option each one sets.
constexpr s32 DrawDistanceSlider = 3;
constexpr s32 GammaSlider = 12;
// Gamma: the slider's value is a hundred times the screen's brightness factor (the option is its
// inverse); ten steps of 0.1 from 0.4 to 1.3 hold the default 0.8 (gamma 1.25).
constexpr s32 GammaLow = 40, GammaHigh = 130, GammaSteps = 10;
// Mouse speed: twenty steps of 0.05.
constexpr s32 MouseSteps = 20;
// Volumes 0 to 100 in steps of ten.
constexpr s32 VolumeSteps = 11;
// The controller switches' buttons send commands of their own: any command but "Next" toggles the
// focused switch.
constexpr s32 SwitchCommandFirst = 2;

constexpr ZVec3 TitleAt = {264, 80, 0};

// Rows count from 0, so row 0 is the first position itself; z is set to 0 whatever the first
// position holds.
ZVec3 Row(ZVec3 first, int row) {
  return {first.x, first.y + float(row) * SampleOptionWindows::RowHeight, 0};
}

}  // namespace

// Everything is built here, so the system the windows hang under must already be in the scene. The
// place decides only how many links the menu gets.
SampleOptionWindows::SampleOptionWindows(SampleWindowScene& scene, int system, Place place) : m_s(scene) {
  AddMenu(system, place);
}

// Looks up the overlay by name below the window, so it can only be called once Window has made
// that window.
void SampleOptionWindows::Title(int window, const char* key) {
  m_s.Text("Title", m_s.scene().Find("Overlay", window), key, TitleAt);
}

// Gives the button's index back because callers put it last in their column, and the key window
// also writes a reference to it.
int SampleOptionWindows::AcceptButton(int window) {
  return m_s.Button("Accept", m_s.scene().Find("Overlay", window), s32(CBaseWindow::CommandSelect),
                    "Menu/Sample/Accept", AcceptAt);
}

// A link menu that can be left with back; its links open the windows below.
void SampleOptionWindows::AddMenu(int system, Place place) {
  // The order of the writes is the layout the window's data is read in: all buttons, then all
  // links, then the fixed fields. Buttons and links are filled further down, after this call. A
  // negative index is written as reference 0, so slots without a link must hold a negative number,
  // as happens in a level.
  m_menu = m_s.Window(MenuName, system, "ZWINDOW_LinkMenu", [this](DBLKWriter& w) {
    for (int button : m_buttons) w.WriteGeomRef(button < 0 ? 0 : m_s.Ref(button));
    for (int link : m_links) w.WriteGeomRef(link < 0 ? 0 : m_s.Ref(link));
    w.WriteGeomRef(0);
    w.WriteString("");
    w.WriteString("");
    for (s32 value : {1, 0, 0}) w.WriteLong(value);  // back allowed, no help group, a plain menu
  });
  Title(m_menu, "Menu/Sample/Options");
  const int overlay = m_s.scene().Find("Overlay", m_menu);
  struct Link {
    const char* name;
    const char* label;
    int (SampleOptionWindows::*add)(int system);
  };
  // The position in this table ties a link together: it is the button's command, its row, and its
  // slot in both member arrays. Sound, at 2, sends command 2, stands in row 2 and opens the window
  // in m_links[2].
  std::vector<Link> links = {{"Graphics", "Menu/Sample/Graphics", &SampleOptionWindows::AddGraphics},
                             {"Mouse", "Menu/Sample/Mouse", &SampleOptionWindows::AddMouse},
                             {"Sound", "Menu/Sample/Sound", &SampleOptionWindows::AddSound},
                             {"AutoSave", "Menu/Sample/AutoSave", &SampleOptionWindows::AddAutoSave},
                             {"Keys", "Menu/Sample/Keys", &SampleOptionWindows::AddKeys},
                             {"Controller", "Menu/Sample/Controller", &SampleOptionWindows::AddController}};
  // A level keeps the first four links, up to AutoSave, and loses Keys and Controller, whose
  // windows are then never made. The cut goes by position, so a link meant for levels must stand
  // before Keys.
  if (place == Place::Level) links.erase(links.begin() + 4, links.end());
  for (size_t i = 0; i < links.size(); ++i) {
    m_buttons[i] = m_s.Button(links[i].name, overlay, s32(i), links[i].label, Row(FirstLinkAt, int(i)));
    m_links[i] = (this->*links[i].add)(system);
  }
  // The two pointers make a range over the buttons just filled: six in the full menu, four in a
  // level. The unused slots stay out of the column.
  m_s.Column({m_buttons, m_buttons + links.size()});
  m_s.SetFocus(MenuName, m_buttons[0]);
}

int SampleOptionWindows::AddGraphics(int system) {
  const int window = m_s.Window(GraphicsName, system, "ZWINDOW_GraphicsMenu", [](DBLKWriter&) {});
  Title(window, "Menu/Sample/Graphics");
  const int overlay = m_s.scene().Find("Overlay", window);
  // The names stand 130 to the left of the sliders, at x 70, where the mouse and sound windows
  // have theirs too.
  constexpr ZVec3 first = {200, 160, 0};
  m_s.Text("DistanceName", overlay, "Menu/Sample/DrawDistance", {first.x - 130, first.y, 0});
  m_s.Text("GammaName", overlay, "Menu/Sample/Gamma", {first.x - 130, first.y + 40, 0});
  // Four positions from 0 to 3, one for each of the draw distance texts in AddLocale, from very
  // near to far.
  const int distance = m_s.Slider("DrawDistance", overlay, DrawDistanceSlider, 0, 3, 4, first);
  // Ten positions have nine gaps between them, so each step is (130 - 40) / 9 = 10. The default of
  // 0.8 is the value 80, the fifth position.
  const int gamma =
      m_s.Slider("Gamma", overlay, GammaSlider, GammaLow, GammaHigh, GammaSteps, {first.x, first.y + 40, 0});
  const int accept = AcceptButton(window);
  m_s.Column({distance, gamma, accept});
  m_s.SetFocus(GraphicsName, distance);
  return window;
}

// The mouse window finds its slider and button by the names of their groups.
int SampleOptionWindows::AddMouse(int system) {
  // The writer is empty because this window gets no references. The group names MouseSpeed and
  // Buttons, and the names of the controls in them, are therefore what ties the window to its
  // parts and can't be changed freely.
  const int window = m_s.Window(MouseName, system, "ZWINDOW_MouseMenuPC", [](DBLKWriter&) {});
  Title(window, "Menu/Sample/Mouse");
  const int overlay = m_s.scene().Find("Overlay", window);
  const int speedGroup = m_s.Group("MouseSpeed", overlay, {200, 160, 0});
  m_s.Text("SpeedName", overlay, "Menu/Sample/MouseSpeed", {70, 160, 0});
  // Twenty steps need 21 positions, 0 to 20; at 0.05 a step the top one is 20 * 0.05 = 1.
  const int speed = m_s.Slider("Slider", speedGroup, 0, 0, MouseSteps, MouseSteps + 1, {});
  const int buttons = m_s.Group("Buttons", overlay, {70, 200, 0});
  const int invert = m_s.Button("InvertMouse", buttons, s32(ZWINDOW_MouseMenuPC::CommandInvertMouse), "% ");
  const int accept = AcceptButton(window);
  m_s.Column({speed, invert, accept});
  m_s.SetFocus(MouseName, invert);
  return window;
}

int SampleOptionWindows::AddSound(int system) {
  const int window = m_s.Window(SoundName, system, "ZWINDOW_SoundMenu", [](DBLKWriter&) {});
  Title(window, "Menu/Sample/Sound");
  const int overlay = m_s.scene().Find("Overlay", window);
  // The sliders' offsets count from this group, while the names are placed in the overlay. The
  // third slider, at 80 below the group's 160, thus lines up with its name at 160 + 80 = 240.
  const int sliders = m_s.Group("Sliders", overlay, {200, 160, 0});
  static constexpr const char* Names[3][2] = {
      {"Effects", "Menu/Sample/Effects"}, {"Music", "Menu/Sample/Music"}, {"Speech", "Menu/Sample/Speech"}};
  std::vector<int> column;
  for (int i = 0; i < 3; ++i) {
    m_s.Text("VolumeName", overlay, Names[i][1], {70, 160 + 40.0f * float(i), 0});
    // The loop's index is the slider's number, so the order of Names decides which volume a slider
    // sets. Eleven positions over 0 to 100 lie 10 apart.
    column.push_back(m_s.Slider(Names[i][0], sliders, i, 0, 100, VolumeSteps, {0, 40.0f * float(i), 0}));
  }
  column.push_back(AcceptButton(window));
  m_s.Column(column);
  m_s.SetFocus(SoundName, column[0]);
  return window;
}

int SampleOptionWindows::AddAutoSave(int system) {
  // The button is made only after this call, so the lambda reads the member when it runs instead
  // of capturing the index now.
  const int window = m_s.Window(AutoSaveName, system, "ZWINDOW_AutoSave",
                                [this](DBLKWriter& w) { w.WriteGeomRef(m_s.Ref(m_autoSaveButton)); });
  Title(window, "Menu/Sample/AutoSave");
  const int overlay = m_s.scene().Find("Overlay", window);
  m_autoSaveButton = m_s.Button("Toggle", overlay, s32(ZWINDOW_AutoSave::CommandToggle), "% ", {200, 160, 0});
  m_s.Column({m_autoSaveButton, AcceptButton(window)});
  m_s.SetFocus(AutoSaveName, m_autoSaveButton);
  return window;
}

// The rows are copies of a template the window keeps hidden: a button holding the action's name
// (Text4, and Text9 in the focus colour) and four key slots (Text0-3, and Text5-8 in the focus
// colour), which the window places.
int SampleOptionWindows::AddKeys(int system) {
  // Five references in a fixed order: scroll up, scroll down, the row template twice, then Accept.
  const int window = m_s.Window(KeysName, system, "ZWINDOW_ButtonMenu", [this](DBLKWriter& w) {
    for (int object : {m_keysUp, m_keysDown, m_keysTemplate, m_keysTemplate, m_keysAccept})
      w.WriteGeomRef(m_s.Ref(object));
  });
  const int overlay = m_s.scene().Find("Overlay", window);
  const int subWindow = m_s.Group("SubWindow", overlay);
  m_s.ScrollArea("ScrollArea", subWindow, KeyRowsAt, 520, 360);
  m_keysTemplate = m_s.BareButton("Row", overlay, 0);
  for (int layer = 0; layer < 2; ++layer) {
    const auto look = layer == 0 ? SampleWindowScene::Look::Normal : SampleWindowScene::Look::Highlighted;
    // The number is slot + 5 * layer: the name's slot 4 gives Text4 in the normal look and Text9
    // in the highlighted one. Both layers must keep the same slot order for the pairs to match.
    for (int slot = 0; slot < 5; ++slot)
      m_s.Text(("Text" + std::to_string(slot + 5 * layer)).c_str(), m_keysTemplate, "% ", {}, look);
  }
  m_keysUp = m_s.Button("ScrollUp", overlay, s32(ZWINDOW_ButtonMenu::CommandScrollUp), "%^", {40, 30, 0});
  m_keysDown =
      m_s.Button("ScrollDown", overlay, s32(ZWINDOW_ButtonMenu::CommandScrollDown), "%v", {40, 400, 0});
  m_keysAccept = AcceptButton(window);
  // How a key is changed, above the list.
  m_s.Text("Help", overlay, "Menu/Sample/KeysHelp", {60, 4, 0});
  m_s.SetFocus(KeysName, m_keysAccept);
  return window;
}

// The switches' window leads on with "Next" to the control set-up window.
int SampleOptionWindows::AddController(int system) {
  // This window is no link of the menu; it is reached only through the reference written below, so
  // its index goes into a member instead of m_links.
  m_controlSetup = AddControlSetup(system);
  const int window = m_s.Window(ControllerName, system, "ZWINDOW_ControllerA", [this](DBLKWriter& w) {
    // The fourth switch is written apart from the first three, after the player and the set-up
    // window. Writing all four in one loop would shift the fields that follow.
    for (int i : {0, 1, 2}) w.WriteGeomRef(m_s.Ref(m_switches[i]));
    w.WriteLong(0);  // player 1
    w.WriteGeomRef(m_s.Ref(m_controlSetup));
    w.WriteGeomRef(m_s.Ref(m_switches[3]));
  });
  Title(window, "Menu/Sample/Controller");
  const int overlay = m_s.scene().Find("Overlay", window);
  std::vector<int> column;
  for (int i = 0; i < 4; ++i) {
    // The switches send commands 2 to 5, which must stay clear of CommandNext, or a switch would
    // lead on instead of toggling.
    m_switches[i] = m_s.Button(("Switch" + std::to_string(i)).c_str(), overlay, SwitchCommandFirst + i, "% ",
                               Row({200, 150, 0}, i));
    column.push_back(m_switches[i]);
  }
  // Row 5 leaves row 4 empty, a gap between the switches in rows 0 to 3 and this button.
  column.push_back(m_s.Button("Next", overlay, s32(ZWINDOW_ControllerA::CommandNext), "Menu/Sample/Next",
                              Row({200, 150, 0}, 5)));
  column.push_back(AcceptButton(window));
  m_s.Column(column);
  m_s.SetFocus(ControllerName, m_switches[0]);
  return window;
}

int SampleOptionWindows::AddControlSetup(int system) {
  const int window = m_s.Window(ControlSetupName, system, "ZWINDOW_Controller", [this](DBLKWriter& w) {
    w.WriteGeomRef(m_s.Ref(m_setupButton));
    w.WriteGeomRef(m_s.Ref(m_setupTexts));
    w.WriteLong(0);  // player 1
  });
  Title(window, "Menu/Sample/ControlSetup");
  const int overlay = m_s.scene().Find("Overlay", window);
  m_setupButton = m_s.Button("Setting", overlay, s32(CController::CommandStep), "% ", {200, 150, 0});
  m_setupTexts = m_s.Group("Explained", overlay, {200, 190, 0});
  // The text carries the same name as the leaf Move, which AddLocale puts under both
  // ControlModeAPS2 and ControlModeBPS2, one explanation per control mode.
  m_s.Text("Move", m_setupTexts, "% ");
  m_s.Column({m_setupButton, AcceptButton(window)});
  m_s.SetFocus(ControlSetupName, m_setupButton);
  return window;
}

// The node passed in must be the one named Menu, since the windows ask for keys such as
// Menu/Sample/Options and only the part after Menu/ is added here.
void SampleOptionWindows::AddLocale(LocaleNode& menu) {
  // The key window names the mouse's inputs by their place in the mouse's list.
  static constexpr const char* MouseInputs[] = {
      "Left mouse button", "Right mouse button", "Middle mouse button", "Mouse button 4",
      "Mouse button 5",    "Mouse wheel up",     "Mouse wheel down",    "Mouse up",
      "Mouse down",        "Mouse right",        "Mouse left"};
  LocaleNode& mouse = menu.Node("MouseButtons");
  // Keys count from 1 while the array counts from 0: the left button is Button1 and the last
  // entry, mouse left, is Button11. Moving an entry gives its text to another input.
  for (size_t i = 0; i < std::size(MouseInputs); ++i)
    mouse.Leaf("Button" + std::to_string(i + 1), MouseInputs[i]);
  menu.Node("Sample")
      .Leaf("Options", "Options")
      .Leaf("Graphics", "Graphics")
      .Leaf("Mouse", "Mouse")
      .Leaf("Sound", "Sound")
      .Leaf("AutoSave", "Auto-save")
      .Leaf("Keys", "Keys")
      .Leaf("Controller", "Controller")
      .Leaf("ControlSetup", "Control set-up")
      .Leaf("Accept", "Accept")
      .Leaf("Next", "Next")
      .Leaf("KeysHelp",
            "Choose an action with the arrows or the mouse, press Return or click,\n"
            "then press the new key. Tab moves between the list and Accept.")
      .Leaf("DrawDistance", "Draw distance")
      .Leaf("Gamma", "Brightness")
      .Leaf("MouseSpeed", "Speed")
      .Leaf("Effects", "Effects")
      .Leaf("Music", "Music")
      .Leaf("Speech", "Speech");
  menu.Node("HelpText")
      .Leaf("DDVeryNear", "Very near")
      .Leaf("DDNear", "Near")
      .Leaf("DDNormal", "Normal")
      .Leaf("DDFar", "Far")
      .Leaf("InvertMouse", "Invert mouse:")
      .Leaf("Yes", "Yes")
      .Leaf("No", "No")
      .Leaf("On", "On")
      .Leaf("Off", "Off")
      .Leaf("Enabled", "On")
      .Leaf("Disabled", "Off")
      .Leaf("PressButton_PC", "Press a key")
      .Leaf("Unassigned", "None")
      .Leaf("ControlModeA_PS2", "Free look")
      .Leaf("ControlModeB_PS2", "Camera behind");
  menu.Node("Buttons").Leaf("AutoSave", "Auto-save").Leaf("ControlSetup", "Control");
  menu.Node("Controls")
      .Leaf("InvertV", "Invert up and down")
      .Leaf("InvertH", "Invert left and right")
      .Leaf("Rumble", "Rumble")
      .Leaf("AutoLevel", "Level the camera");
  // The %d is a placeholder for the player's number and must stay in the text.
  menu.Node("Headers").Leaf("ControllerPlayer", "Player %d").Leaf("ControlModePlayer", "Player %d");
  menu.Node("ControlModeAPS2").Leaf("Move", "The mouse turns the view.");
  menu.Node("ControlModeBPS2").Leaf("Move", "The camera follows the hero.");
  static constexpr const char* Actions[][2] = {
      {"MoveForward", "Forward"}, {"MoveBackward", "Back"},       {"MoveRight", "Right"},
      {"MoveLeft", "Left"},       {"Crouch", "Crouch"},           {"WalkModifier", "Walk"},
      {"Jump", "Jump"},           {"FireWeapon", "Fire"},         {"UseItem", "Use"},
      {"CloseCombat", "Punch"},   {"NextWeapon", "Next weapon"},  {"PreviousWeapon", "Previous weapon"},
      {"ShowMap", "Map"},         {"OpenInventory", "Inventory"}, {"PrecisionAim", "Aim"},
      {"Defend", "Hold"},         {"Follow", "Follow"},           {"Attack", "Attack"}};
  LocaleNode& actions = menu.Node("Actions");
  // The first of each pair is the action's key and must stay as it is; only the second is shown
  // and may be reworded.
  for (const auto& [key, text] : Actions) actions.Leaf(key, text);
}
