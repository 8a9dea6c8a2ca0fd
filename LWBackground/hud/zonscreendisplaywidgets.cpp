// The display as a scene object: its class record, publication, initialisation, the attachment to
// its player's camera, and the widgets it makes and lays out for one player or split screen.
#include <cstdio>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwcameraclass.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/cconsolecommand.h"

// Builds one player's display and keeps its widgets in step with the display's state. PostInit
// reads the settings, makes the widgets and marker copies, then hangs the display's node on a
// camera; a saved game's Load repeats only the settings and the widgets. The settings come first
// because the screen size and the multiplayer switch decide the layout. Widgets are owned by their
// slots, while the lists beside them fix the order in which Save and Load walk the records. The
// Apply methods copy health, charisma and squad state into the widgets and do nothing before these
// exist.
ZGEOM_CLASSINFO(ZOnScreenDisplay, "ZSTDOBJ", ZOnScreenDisplay::TypeId, 0);

// Life cycle ---------------------------------------------------------------------------------------

void ZOnScreenDisplay::PreInit() {
  ZSTDOBJ::PreInit();
  Publish();
}

void ZOnScreenDisplay::PostInit() {
  ZSTDOBJ::PostInit();
  ActivateDisplay();
}

// Without a system interface the update still runs, with no time passing.
void ZOnScreenDisplay::FrameUpdate() { Update(SysInterface ? SysInterface->GetTimeDelta() : 0.0f); }

// Puts the display's ref, not its pointer, into the scene's table under a name for its player, so
// that it can be looked up by name.
void ZOnScreenDisplay::Publish() {
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return;
  // Hero numbers 2 to 4 give places 1 to 3; 1 and any number out of range share place 0.
  const int player = m_heroNumber >= 2 && m_heroNumber <= 4 ? m_heroNumber - 1 : 0;
  database->GetSceneCom()->SetLongTyped(PublishedNames[player], s32(RefOf(this)), COMTYPE_GEOMREF);
}

void ZOnScreenDisplay::ActivateDisplay() {
  AddClassCall(EVENT_FRAME, 0);
  ReadSettings();
  MakeWidgets();
  // The refs stand in the order ReadProperties stored them: scout vertical, scout horizontal,
  // defend vertical, defend horizontal.
  MakeOrderMarkerPools(m_markerModelRefs[0], m_markerModelRefs[1], m_markerModelRefs[2],
                       m_markerModelRefs[3]);
  m_lastCameraRef = 0;
  AttachToCamera();
  ReadPlayerCount();
}

// Runs at activation and again at each load, so it must bear repeating. Without a render window
// the screen size keeps its former value.
void ZOnScreenDisplay::ReadSettings() {
  if (ZRenderDraw* window = FirstRenderWindow()) {
    m_screen[0] = float(window->GetWidth());
    m_screen[1] = float(window->GetHeight());
  }
  m_multiplayer = CProfileStore::GetLong("Multiplayer", 0) != 0 ? 1 : 0;
  m_playerCount = CProfileStore::GetLong("MP_NumberOfPlayers", 1);
  char slotKey[32];
  // Profile keys count players from 0: hero number 1 reads MP_Player0Slot. The longest int still
  // fits, with 9 + 11 + 4 characters and the terminator making 25 of the 32 bytes.
  std::snprintf(slotKey, sizeof slotKey, "MP_Player%dSlot", m_heroNumber - 1);
  m_playerSlot = CProfileStore::GetLong(slotKey, 0);
  RegisterConsoleVariable();
  // When no such camera is published, the ref found earlier stays.
  if (auto* camera = dynamic_cast<ZLWCameraClass*>(FindPublished(ZLWCameraClass::PublishedName)))
    m_objectCameraRef = RefOf(camera);
}

// Null when there is no database, when the ref is 0 or when the geom behind it is gone; the caller
// has to check the type itself.
ZGEOM* ZOnScreenDisplay::FindPublished(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (database) database->GetSceneCom()->GetLongValue(name, &ref);
  return ref ? GeomOf(u32(ref)) : nullptr;
}

// The character list's ref is not written by SaveState, so PostLoad comes here to fetch it again.
// Without game data it is 0.
void ZOnScreenDisplay::ReadPlayerCount() {
  ZLWGameData* data = ZLWGameData::Get();
  m_characterListRef = data ? RefOf(data->trackLinkList) : 0;
  m_playerCount = CProfileStore::GetLong("MP_NumberOfPlayers", 1);
}

void ZOnScreenDisplay::PostLoad() {
  ZSTDOBJ::PostLoad();
  ReadPlayerCount();
}

// One variable per display: each binds its own value and withdraws only its own command.
void ZOnScreenDisplay::RegisterConsoleVariable() {
  // ReadSettings comes here again on every load; the first command is kept and no second one is
  // made.
  if (m_disableCrossHairCommand) return;
  // The command is given the address of the member, so it must not stay registered after the
  // display is gone.
  m_disableCrossHairCommand =
      new CConsoleCommandFloat("DisableCrossHair", "Hide the crosshair.", &m_disableCrossHair, SwitchRange);
  if (SysInterface) SysInterface->RegisterConsoleCommand(m_disableCrossHairCommand);
}

// The hero's camera draws the display; without a hero the window's first root geom does, so each
// player's HUD is drawn by that player's camera only.
void ZOnScreenDisplay::AttachToCamera() {
  // The same mapping as in Publish, so the display is published for the player whose hero it
  // follows.
  const int player = m_heroNumber >= 2 && m_heroNumber <= 4 ? m_heroNumber - 1 : 0;
  ZGEOM* hero = VanguardGround(player);
  m_heroRef = RefOf(hero);
  ZGEOM* cameraGeom = nullptr;
  if (auto* lwHero = dynamic_cast<ZLWHERO*>(hero)) cameraGeom = lwHero->GetCameraGeom();
  // Only a missing hero falls back to the window's root. A hero of another class leaves the camera
  // null, and nothing is attached.
  if (!hero) {
    ZRenderDraw* window = FirstRenderWindow();
    cameraGeom = window ? GeomOf(window->GetRootGeom(0)) : nullptr;
  }
  auto* camera = dynamic_cast<ZCAMERA*>(cameraGeom);
  m_playCameraRef = RefOf(camera);
  AttachNodeTo(camera);
}

// Adds the display to this camera as well; the play camera's attachment and m_playCameraRef stay
// as they are.
void ZOnScreenDisplay::SetWindowCamera(ZGEOM* camera) {
  m_windowCameraRef = RefOf(camera);
  AttachNodeTo(dynamic_cast<ZCAMERA*>(camera));
}

// May be called repeatedly for the same camera: a node already in its list is not added again. A
// camera whose places are all taken is left unchanged, without a report.
void ZOnScreenDisplay::AttachNodeTo(ZCAMERA* camera) {
  if (!camera || !GetNode()) return;
  for (int i = 0; i < camera->GetAttachedCount(); ++i)
    if (camera->GetAttachedNode(i) == GetNode()) return;
  if (camera->GetAttachedCount() < ZCAMERA::MaxAttachedNodes) camera->AddAttachedNode(GetNode());
}

// Widgets ------------------------------------------------------------------------------------------

const ZOSDTexture* ZOnScreenDisplay::Texture(const char* name) const {
  // The pointer leads into the display's own table, so it is good only as long as the display. A
  // name that is not a texture gives null.
  const int index = TextureIndex(name);
  return index < 0 ? nullptr : &m_textures[index];
}

// Builds a whole new set beside the old one and installs it at the end. The layout in use decides
// which widgets get saved records, so a record must be loaded with the same multiplayer setting it
// was saved with.
void ZOnScreenDisplay::MakeWidgets(TextObjects objects) {
  auto w = std::make_unique<Widgets>();
  // Without a parent a text widget makes no objects of its own.
  const u32 parent = objects == TextObjects::Make ? m_widgetParentRef : 0, font = m_fontRef;
  // The single-player widgets join the same list as the common ones, behind them; changing the
  // order of these calls or of the makers' lines changes the order of the saved records.
  MakeCommonWidgets(*w, parent, font);
  if (m_multiplayer)
    MakeSplitScreenWidgets(*w, parent, font);
  else
    MakeSinglePlayerWidgets(*w, parent, font);
  MakePlayWidgets(*w);
  // Done while the old widgets still exist; the move below destroys them.
  m_drawCache.Forget();
  m_widgets = std::move(w);
  m_lastCameraRef = 0;
  m_iconListsFilled = false;
  m_itemTextShown = false;
  // The new bars start with no size and the default look, so the state kept in the display is put
  // into them now. These calls work on m_widgets and must follow the move.
  ApplyHealthBar();
  ApplyCharismaBar();
  ApplySquadBar();
  ApplyBloodFlash();
  // With an index of -1 the icon keeps the EmptyHands texture it was made with.
  if (m_itemTexture >= 0) m_widgets->itemIcon->SetTexture(m_textures[m_itemTexture].handle);
}

namespace {

// The slot owns the widget and the list only points to it, so a slot may be filled once per set:
// filling it again would leave a dead pointer in the list. Moving the set keeps the pointers good,
// as the widgets themselves stay where they are.
template <class T, class... Args>
T* Make(std::unique_ptr<T>& slot, std::vector<ZOSDWidget*>& list, Args&&... args) {
  slot = std::make_unique<T>(std::forward<Args>(args)...);
  list.push_back(slot.get());
  return slot.get();
}

ZOSDIcon* MakeIcon(std::unique_ptr<ZOSDIcon>& slot, std::vector<ZOSDWidget*>& list,
                   const ZOSDTexture* texture, int capacity, int width, int height) {
  ZOSDIcon* icon = Make(slot, list, capacity);
  icon->Create(texture, 0, 0, width, height);
  return icon;
}

// The frame is created without a size or place; the size is set here and the place is left to the
// caller.
ZOSDFrame* MakeFrame(std::unique_ptr<ZOSDFrame>& slot, std::vector<ZOSDWidget*>& list,
                     const ZOSDTexture* texture, s32 width, s32 height) {
  ZOSDFrame* frame = Make(slot, list);
  frame->Create(texture, 0, 0, 0, 0);
  frame->SetWidth(width);
  frame->SetHeight(height);
  return frame;
}

ZOSDText* MakeText(std::unique_ptr<ZOSDText>& slot, std::vector<ZOSDWidget*>& list, u32 parent, u32 font) {
  ZOSDText* text = Make(slot, list, 1);
  text->Create(parent, font, nullptr, true);
  return text;
}

}  // namespace

// The widgets of both layouts; positions are those of one player, the split-screen layout moves
// and halves some of them afterwards.
void ZOnScreenDisplay::MakeCommonWidgets(Widgets& w, u32 parent, u32 font) {
  const ZOSDTexture* borders = Texture("imgBorders");
  auto& list = w.always;
  const bool split = m_multiplayer != 0;
  ZOSDIcon* item = MakeIcon(w.itemIcon, list, Texture("EmptyHands"), 1, 102, 64);
  item->SetAnchor(2, 1, split ? 58 : 48, 34, ZOSDIcon::All);
  if (split) item->SetScale(0.5f, ZOSDIcon::All);
  ZOSDFrame* itemFrame = MakeFrame(w.itemFrame, list, borders, split ? 64 : 102, split ? 32 : 64);
  itemFrame->SetFrameAnchor(2, 1, 48, 34);
  ZOSDText* itemText = MakeText(w.itemText, list, parent, font);
  itemText->SetAnchor(2, 1, split ? 109 : 141, split ? 61 : 82);
  itemText->SetVisible(false);

  ZOSDIcon* health = MakeIcon(w.healthBar, list, Texture("hlthInd"), 1, 0, 0);
  // The bar is 8 pixels high and starts 4 pixels inside its 16-pixel frame at 48, 34, which leaves
  // 4 pixels above and below. Moving one means moving the other.
  health->SetAnchor(1, 1, 52, 38, ZOSDIcon::All);
  ZOSDFrame* healthFrame = MakeFrame(w.healthFrame, list, borders, split ? 64 : 128, 16);
  healthFrame->SetFramePosition(48.0f, 34.0f);

  for (size_t i = 0; i < w.squadIcons.size(); ++i) {
    ZOSDIcon* icon = MakeIcon(w.squadIcons[i], list, Texture("csNone"), 1, 0, 0);
    // Split screen uses one row, 12 pixels apart. One player gets rows of six: icon 7 is in column
    // 1 of row 1, at 43 + 21 = 64 and 72 + 24 = 96.
    const int n = int(i);
    if (split) {
      icon->SetScale(0.5f, ZOSDIcon::All);
      icon->SetAnchor(1, 1, 48 + 12 * n, 53, ZOSDIcon::All);
    } else {
      icon->SetAnchor(1, 1, 43 + 21 * (n % 6), 72 + 24 * (n / 6), ZOSDIcon::All);
    }
    icon->SetVisible(false);
  }

  ZOSDFrame* progressFrame = MakeFrame(w.progressFrame, list, borders, 128, 16);
  progressFrame->SetFrameAnchor(3, 2, 0, 99);
  progressFrame->SetVisible(false);
  ZOSDIcon* progress = MakeIcon(w.progressBar, list, Texture("imgProgressIdc"), 1, 0, 0);
  progress->SetTextureRect(0, 5, 128, 9, ZOSDIcon::All);
  progress->SetColour(ProgressColour, ZOSDIcon::All);
  // The same anchor as the progress frame, so the two stay together.
  progress->SetAnchor(3, 2, 0, 99, ZOSDIcon::All);
  progress->SetVisible(false);

  ZOSDText* prompt = MakeText(w.promptText, list, parent, font);
  prompt->SetAnchor(3, 2, 0, 49);
  prompt->SetVisible(false);
  MakeText(w.wheelText, list, parent, font)->SetAnchor(3, 3, 0, 0);
  // The map's text takes the help font; the other texts here take the general one.
  MakeText(w.mapText, list, parent, m_helpFontRef)->SetVisible(false);

  ZOSDFadingTextBox* hint = Make(w.hintBox, list);
  hint->Create(parent, font, borders, 8, nullptr);
  hint->SetAnchor(1, 1, 48, 130);
  ZOSDDialogBox* dialog = Make(w.dialogBox, list);
  dialog->Create(parent, font, nullptr, true, borders);
  ZOSDIconPanel* bomb = Make(w.bombTimer, list);
  bomb->Create(Texture("ivOnBombC4"), borders, parent, font);
  bomb->SetAnchor(2, 1, 48, 101);
  bomb->SetVisible(false);

  ZOSDIcon* flash = MakeIcon(w.bloodFlash, list, Texture("imgBloodScreen"), 1, 0, 0);
  flash->SetAnchor(1, 1, 0, 0, ZOSDIcon::All);
  flash->SetSize(int(m_screen[0]), int(m_screen[1]));
  flash->SetColour(BloodFlashColour, ZOSDIcon::All);
  // Strength and visibility come from the running value, so a flash under way survives a rebuild
  // of the widgets.
  flash->SetAlpha(m_bloodFlash, ZOSDIcon::All);
  flash->SetVisible(m_bloodFlash > 0.0f);
}

void ZOnScreenDisplay::MakeSinglePlayerWidgets(Widgets& w, u32 parent, u32 font) {
  auto& list = w.always;
  ZOSDIcon* charisma = MakeIcon(w.charismaBar, list, Texture("hlthInd"), 1, 0, 0);
  charisma->SetColour(CharismaColour, ZOSDIcon::All);
  // Bar and frame both sit 22 pixels below their health counterparts, which keeps the 4-pixel
  // margin.
  charisma->SetAnchor(1, 1, 52, 60, ZOSDIcon::All);
  MakeFrame(w.charismaFrame, list, Texture("imgBorders"), 128, 16)->SetFramePosition(48.0f, 56.0f);
  ZOSDTextBox* notices = Make(w.noticeBox, list, 1);
  notices->Create(parent, font, Texture("imgBorders"), 3, nullptr);
  notices->SetAnchor(1, 1, 183, 34);
  notices->SetWidth(300);
  notices->SetHeight(16);
  notices->SetLineSeconds(NoticeSeconds);
}

void ZOnScreenDisplay::MakeSplitScreenWidgets(Widgets& w, u32 parent, u32 font) {
  auto& list = w.split;
  ZOSDFrame* frame = MakeFrame(w.timerFrame, list, Texture("imgBorders"), TimerFrameWidth, TimerFrameHeight);
  frame->SetFrameAnchor(2, 1, TimerFrameRight, TimerFrameTop);
  frame->SetVisible(false);
  // A text anchored to the right edge is placed by its left end, which stands inside the frame.
  ZOSDText* text = MakeText(w.timerText, list, parent, font);
  text->SetAnchor(2, 1, TimerFrameRight + TimerFrameWidth - TimerTextInset, TimerFrameTop);
  text->SetText("0");
  text->SetVisible(false);
  // One widget holds all the overlays; LayOutBloodOverlays sizes and places each by its index.
  MakeIcon(w.bloodOverlays, list, Texture("imgBloodScreen"), BloodOverlays, 0, 0)->SetVisible(false);
  LayOutBloodOverlays();
}

// The two overlays cover the halves of the player's part of the screen. Drawn in his own view (a
// split screen's half or quarter, laid out in its own pixels) that part is the view; drawn over the
// whole window it is the upper or lower half with two players, a quarter with more. A slot outside
// 0-3 has no part and shows none.
void ZOnScreenDisplay::LayOutBloodOverlays(ZViewBase* view) {
  ZOSDIcon* overlays = m_widgets ? m_widgets->bloodOverlays.get() : nullptr;
  if (!overlays || m_playerSlot < 0 || m_playerSlot > 3) return;
  float viewWidth = 0.0f, viewHeight = 0.0f;
  ZOSDWidget::LayoutSize(view, &viewWidth, &viewHeight);
  // A view smaller than the window in either direction counts as the player's own; a width of 0 is
  // treated as the whole window.
  const bool ownView = viewWidth > 0.0f && (viewWidth < m_screen[0] || viewHeight < m_screen[1]);
  const int width = int(m_screen[0]), height = int(m_screen[1]);
  int left = 0, top = 0, partWidth = width, partHeight = height / 2;
  if (ownView) {
    partWidth = int(viewWidth);
    partHeight = int(viewHeight);
  } else if (m_playerCount <= 2) {
    // In a 640 by 480 window slot 1 gets the lower half: top 240, with two overlays of 320 by 240
    // side by side.
    top = (m_playerSlot % 2) * partHeight;
  } else {
    // Slots run row by row: in a 640 by 480 window slot 3 gets left 320 and top 240, with overlays
    // 160 wide at 320 and 480.
    partWidth = width / 2;
    left = (m_playerSlot % 2) * partWidth;
    top = (m_playerSlot / 2) * partHeight;
  }
  for (int i = 0; i < BloodOverlays; ++i) {
    overlays->SetSizeAt(partWidth / 2, partHeight, i);
    overlays->SetAnchor(1, 1, left + i * (partWidth / 2), top, i);
  }
  overlays->SetColour(BloodFlashColour, ZOSDIcon::All);
}

void ZOnScreenDisplay::MakePlayWidgets(Widgets& w) {
  static constexpr const char* WheelTextures[WheelIcons] = {
      "imgWrench", "imgMolotov", "imgMedic", "imgMagnum", "imgGunBeretta92", "imgBinocular", "imgGrenade",
      "imgC4",     "imgAK",      "imgBison", "imgRPG7V",  "imgSpas",         "imgDragunov",  "imgPKMSN2"};
  for (int i = 0; i < WheelIcons; ++i) {
    // The icon's place in wheelIcons is the texture's place in the table above, so the two orders
    // belong together.
    ZOSDIcon* icon = MakeIcon(w.wheelIcons[size_t(i)], w.play, Texture(WheelTextures[i]), 1, 0, 0);
    if (m_multiplayer) icon->SetScale(0.5f, ZOSDIcon::All);
    icon->SetVisible(false);
  }
  for (s32 kind = 1; kind < ProjectedIconKinds; ++kind) {
    // The index is used unchecked, so every kind from 1 up needs a texture name that the template
    // contains. Kind 0 gets no widget and its slot stays empty.
    const int texture = ProjectedIconTexture(kind);
    ZOSDIcon* list = MakeIcon(w.iconLists[size_t(kind)], w.play, &m_textures[texture],
                              kind == ItemIconKind ? ItemIcons : IconsPerKind, 0, 0);
    // Nothing is shown until the list is filled; MakeWidgets marks the lists as unfilled for the
    // same reason.
    list->SetShownCount(0);
  }
  // Map icons are drawn only in the map view, never with the play widgets.
  std::vector<ZOSDWidget*> mapList;
  // The list is local and dropped here, while the slots keep the icons. They are therefore in none
  // of the lists that Save and Load walk. The red texture only stands in until ShowMapIconWidget
  // sets the one for the icon's kind.
  for (auto& slot : w.mapIcons) MakeIcon(slot, mapList, Texture("imgPrimaryRed"), 1, 0, 0)->SetVisible(false);
}

// Bars ---------------------------------------------------------------------------------------------

void ZOnScreenDisplay::ApplyHealthBar() {
  ZOSDIcon* bar = m_widgets ? m_widgets->healthBar.get() : nullptr;
  // With no health value to show, the bar keeps its last size and colour.
  if (!bar || m_health == NoHealth) return;
  bar->SetSizeAt(int(HealthBarWidth(m_health, m_multiplayer != 0)), 8, 0);
  bar->SetColour(HealthBarColour(m_health), ZOSDIcon::All);
}

void ZOnScreenDisplay::ApplyCharismaBar() {
  // Only the single-player layout makes this bar; in split screen the slot is empty and nothing
  // happens.
  ZOSDIcon* bar = m_widgets ? m_widgets->charismaBar.get() : nullptr;
  // The value is a percentage of 120 pixels: 50 gives 60. A full bar from 52 ends at 172, 4 pixels
  // short of its frame's end at 176.
  if (bar) bar->SetSizeAt(int(float(GetCharismaBarValue()) * 0.01f * 120.0f), 8, 0);
}

void ZOnScreenDisplay::ApplySquadBar() {
  if (!m_widgets) return;
  static constexpr const char* IconTextures[SquadIconKinds] = {"csAttack", "csHold", "csFollow", "csNone",
                                                               "csWounded"};
  for (int i = 0; i < SquadIcons; ++i) {
    ZOSDIcon* icon = m_widgets->squadIcons[size_t(i)].get();
    const bool shown = i < m_squadCount;
    icon->SetVisible(shown);
    // Only entries below the squad count are read, and each must be a valid index into the names
    // above. The lookup's result is used unchecked, so those names must stay in the template.
    if (shown) icon->SetTexture(Texture(IconTextures[m_squadIcons[i]])->handle);
  }
}
