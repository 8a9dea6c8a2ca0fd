// The display's frame state and operations.
#include "LWBackground/zonscreendisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"

// Keeps one player's HUD state and passes it on to the widgets that draw it. Callers' setters
// store a value and, through the Apply helpers or directly, push it into m_widgets. Update then
// advances whatever runs on time: level time, blood flash, boxes, health blink, wheel and prompt.
// m_widgets is null until the display is initialised in a scene, so code that reaches a widget
// tests it first, while the stored state changes either way. Projected and map icons are only
// collected here, with flags that tell the later projection steps that the lists changed.
ZOnScreenDisplay::ZOnScreenDisplay(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZSTDOBJ(info, name, node), m_itemTexture(TextureIndex("EmptyHands")) {
  // Reserving the full limit up front means refilling a list after ClearIconLists allocates
  // nothing. Kind 0 is skipped because AddProjectedIcon refuses it.
  for (s32 kind = 1; kind < ProjectedIconKinds; ++kind)
    m_icons[size_t(kind)].reserve(kind == ItemIconKind ? ItemIcons : IconsPerKind);
}

ZOnScreenDisplay::ZOnScreenDisplay() : ZOnScreenDisplay(nullptr, nullptr, nullptr) {}

ZOnScreenDisplay::~ZOnScreenDisplay() {
  // The widgets' text objects are geoms of the scene: they go before the display's node.
  m_widgets.reset();
  ReleaseTextureSprites();
  // The command is unregistered before the delete below frees it. SysInterface may already be null
  // at shutdown, and then only the delete remains.
  if (SysInterface && m_disableCrossHairCommand)
    SysInterface->UnregisterConsoleCommand(m_disableCrossHairCommand);
  delete m_disableCrossHairCommand;
}

// Only the level time stops while the HUD is off; flash, blink, wheel and prompt keep running in
// every mode.
void ZOnScreenDisplay::Update(float frameTime) {
  if (m_mode != ModeOff) {
    float seconds;
    // Counter 3 holds a float's bits in a u32 array. Copying the bytes out and back keeps them
    // intact, where a numeric conversion would destroy them and a pointer cast would break the
    // aliasing rules.
    std::memcpy(&seconds, &m_stats[3], sizeof seconds);
    seconds += frameTime;
    std::memcpy(&m_stats[3], &seconds, sizeof seconds);
  }
  UpdateBloodFlash(frameTime);
  UpdateWidgets(frameTime);
  UpdateHealthBlink(frameTime);
  UpdateWheel(frameTime);
  UpdatePrompt(frameTime);
}

void ZOnScreenDisplay::UpdateWidgets(float frameTime) {
  (void)frameTime;
  // The notice box alone is tested below because split screen has none; the dialog and hint boxes
  // come with every widget set.
  if (!m_widgets) return;
  // The boxes count their own times.
  if (m_widgets->noticeBox) m_widgets->noticeBox->Update();
  m_widgets->dialogBox->Update();
  m_widgets->hintBox->Update();
}

void ZOnScreenDisplay::UpdateBloodFlash(float frameTime) {
  if (m_bloodFlash > 0.0f) m_bloodFlash = std::max(m_bloodFlash - frameTime, 0.0f);
  ApplyBloodFlash();
}

// Flashes add up but stop at 1: 0.7 followed at once by 0.5 gives 1.0, not 1.2. UpdateBloodFlash
// takes off 1 per second, so a flash lasts a second at most.
void ZOnScreenDisplay::SetFadeValue(float value) {
  m_bloodFlash = std::min(m_bloodFlash + value, 1.0f);
  ApplyBloodFlash();
}

// In split screen the player's two overlays show the flash over the player's part of the screen;
// a player slot outside 0-3 has no part and shows none.
void ZOnScreenDisplay::ApplyBloodFlash() {
  if (!m_widgets) return;
  const bool shown = m_bloodFlash > 0.0f;
  m_widgets->bloodFlash->SetAlpha(m_bloodFlash, ZOSDIcon::All);
  m_widgets->bloodFlash->SetVisible(shown);
  if (ZOSDIcon* overlays = m_widgets->bloodOverlays.get()) {
    overlays->SetAlpha(m_bloodFlash, ZOSDIcon::All);
    overlays->SetVisible(shown && m_playerSlot >= 0 && m_playerSlot <= 3);
  }
}

// Selection wheel ----------------------------------------------------------------------------------

void ZOnScreenDisplay::UpdateWheel(float frameTime) {
  if (m_wheelClosing) {
    m_wheelBlinkTime += frameTime;
    if (m_wheelBlinkTime <= WheelBlinkSeconds) {
      const s32 milliseconds = s32(m_wheelBlinkTime * 1000.0f);
      // The chosen segment is lit for the first half of each 100 ms: at 130 ms the remainder 30
      // lights it, at 170 ms the remainder 70 shows WheelNone.
      m_wheelSegment = milliseconds % 100 < 50 ? m_rememberedSegment : WheelNone;
    } else {
      m_wheelClosing = 0;
    }
  }
  // Zero means that no deselect is pending, so the delay is put back to exactly 0 when it runs
  // out.
  if (m_deselectDelay != 0.0f) {
    m_deselectDelay -= frameTime;
    if (m_deselectDelay < 0.0f) {
      m_deselectDelay = 0.0f;
      m_wheelSegment = WheelCentre;
    }
  }
}

void ZOnScreenDisplay::SetInventoryCounts(const s32 (&counts)[InventoryCountValues]) {
  std::copy_n(counts, InventoryCountValues, m_inventory);
}

// m_wheelSegment is left unchanged here, because OpenInventoryWheel reads the choice through
// ApplyWheelSelection right after closing. The blink overwrites it only from the next Update on,
// hence the copy in m_rememberedSegment.
void ZOnScreenDisplay::SetWheelOpen(u8 open) {
  if (m_wheelOpen && !open && m_wheelSegment != WheelCentre) {
    m_wheelClosing = 1;
    m_wheelBlinkTime = 0.0f;
    m_rememberedSegment = m_wheelSegment;
  }
  m_wheelOpen = open ? 1 : 0;
}

void ZOnScreenDisplay::SelectSegment(s32 segment) {
  if (!m_wheelOpen || segment == m_wheelSegment || segment < 0 || segment > WheelCentre) return;
  // A different outer segment lights at once and drops a pending deselect, so crossing the centre
  // quickly does not lose the highlight. Repeated calls for the centre do not restart a running
  // delay, or a caller reporting it each frame would hold it off forever.
  if (segment != WheelCentre) {
    m_wheelSegment = segment;
    m_deselectDelay = 0.0f;
  } else if (m_deselectDelay == 0.0f) {
    m_deselectDelay = DeselectSeconds;
  }
}

void ZOnScreenDisplay::SetWheelText(const char* text) {
  if (m_widgets) m_widgets->wheelText->SetText(text ? text : "");
}

// Statistics ---------------------------------------------------------------------------------------

void ZOnScreenDisplay::AddStat(int index, s32 value) {
  // The value is added as u32, so a negative one subtracts by wrapping. Index 3 must not come
  // through here: an integer added to float bits would corrupt the level time.
  if (m_mode != ModeOff) m_stats[index] += u32(value);
}

// Copies the raw words, counter 3's float bits included, and unlike AddStat works while the HUD is
// off.
void ZOnScreenDisplay::SetStats(const u32 (&stats)[StatCount]) { std::copy_n(stats, StatCount, m_stats); }

void ZOnScreenDisplay::GetStats(u32 (&stats)[StatCount]) const { std::copy_n(m_stats, StatCount, stats); }

// Health -------------------------------------------------------------------------------------------

void ZOnScreenDisplay::SetHealthBar(float value) {
  // m_health starts at NoHealth, far above the clamped range, so the first real value always gets
  // past this test and reaches the bar, even a full 1.0.
  if (value == m_health) return;
  m_health = std::clamp(value, 0.0f, 1.0f);
  ApplyHealthBar();
}

void ZOnScreenDisplay::UpdateHealthBlink(float frameTime) {
  if (!(m_health < BlinkHealth)) {
    m_healthVisible = true;
  } else {
    m_blinkTimer += frameTime;
    // Keeps the remainder instead of restarting at 0, so the rhythm holds at uneven frame rates:
    // 0.32 s becomes 0.02 s.
    if (m_blinkTimer >= BlinkPeriod) m_blinkTimer = std::fmod(m_blinkTimer, BlinkPeriod);
    m_healthVisible = m_blinkTimer < BlinkShown;
  }
  if (m_widgets) m_widgets->healthBar->SetVisible(m_healthVisible);
}

// The extra pixel keeps a sliver visible for any health above zero. Half health gives 0.5 x 119 +
// 1 = 60.5 pixels, or 28.5 in split screen; anything above 1 counts as full.
float ZOnScreenDisplay::HealthBarWidth(float value, bool splitScreen) {
  if (value <= 0.0f) return 0.0f;
  return std::min(value, 1.0f) * (splitScreen ? 55.0f : 119.0f) + 1.0f;
}

// Runs from red through yellow at 0.5 to green. Health 0.25 keeps red at 255 with green 127
// (0xFFFF7F00); 0.75 has red 127 with green 255 (0xFF7FFF00).
u32 ZOnScreenDisplay::HealthBarColour(float value) {
  auto channel = [](float level) { return u32(std::clamp(level, 0.0f, 1.0f) * 255.0f); };
  const u32 red = value <= 0.5f ? 255u : channel(2.0f - 2.0f * value);
  const u32 green = value <= 0.5f ? channel(2.0f * value) : 255u;
  return 0xFF000000u | red << 16 | green << 8;
}

// Prompt -------------------------------------------------------------------------------------------

void ZOnScreenDisplay::ShowActionPrompt(const char* text) {
  if (!text) return;
  // The same text shown again only renews the time, so the pulse runs on. ClearMessage drops
  // m_hasPrompt, which makes even the same text count as new.
  if (!m_hasPrompt || m_promptText != text) {
    m_promptText = text;
    m_hasPrompt = true;
    m_promptAlpha = 1.0f;
    m_promptVisible = true;
    if (m_widgets) m_widgets->promptText->SetText(text);
  }
  m_promptTime = 1.0f;
  ApplyPrompt();
}

void ZOnScreenDisplay::ApplyPrompt() {
  if (!m_widgets) return;
  m_widgets->promptText->SetVisible(m_promptVisible);
  m_widgets->promptText->SetAlpha(m_promptAlpha);
}

void ZOnScreenDisplay::UpdatePrompt(float frameTime) {
  // Exactly 1.0 means ShowActionPrompt was called since the last update, so a prompt renewed every
  // frame stays in this pulsing branch. Once the calls stop, the code below fades it out over the
  // rest of the second.
  if (m_promptTime == 1.0f) {
    m_promptTime -= frameTime;
    m_promptPulse = (m_promptPulse + s32(frameTime * 1000.0f)) % 1000;
    const float phase = float(m_promptPulse) * 0.001f;
    // The cosine is mapped to 0.5-1.0 over a period of 1000 ms: pulse 0 gives 1.0, 250 gives 0.75
    // and 500 gives 0.5.
    m_promptAlpha = (std::cos(2.0f * std::numbers::pi_v<float> * phase) + 1.0f) * 0.25f + 0.5f;
    ApplyPrompt();
    return;
  }
  m_promptTime -= frameTime;
  m_promptAlpha = std::max(m_promptTime, 0.0f);
  if (m_promptTime < 0.0f) {
    m_promptVisible = false;
    m_hasPrompt = false;
  }
  ApplyPrompt();
}

// Bars and icons -----------------------------------------------------------------------------------

void ZOnScreenDisplay::SetCharismaBar(s32 value) {
  m_charisma = std::clamp(value, 0, 100);
  ApplyCharismaBar();
}

void ZOnScreenDisplay::ResetSquadBar() {
  m_squadCount = 0;
  ApplySquadBar();
  // The charisma bar is applied again because GetCharismaBarValue depends on the squad count: 100
  // with 12 icons, the stored value otherwise.
  ApplyCharismaBar();
}

void ZOnScreenDisplay::AddSquadBarIcon(s32 icon) {
  if (icon < 0 || icon >= SquadIconKinds || m_squadCount >= SquadIcons) return;
  m_squadIcons[m_squadCount++] = icon;
  ApplySquadBar();
  ApplyCharismaBar();
}

void ZOnScreenDisplay::ShowActionProgress(float value) {
  if (!m_widgets) return;
  const float width = value * 120.0f;
  m_widgets->progressFrame->SetVisible(true);
  ZOSDIcon* bar = m_widgets->progressBar.get();
  bar->SetVisible(true);
  bar->SetSizeAt(int(width), 9, 0);
  // The offset is half the unfilled width, to the left: value 0.25 makes the bar 30 wide at -45,
  // value 1 makes it 120 wide at 0. The value is used unclamped, so callers pass 0-1.
  bar->SetAnchor(3, 2, int(-(120.0f - width) / 2.0f), 99, ZOSDIcon::All);
}

void ZOnScreenDisplay::HideActionProgress() {
  if (!m_widgets) return;
  m_widgets->progressFrame->SetVisible(false);
  m_widgets->progressBar->SetVisible(false);
}

// Texts and boxes ----------------------------------------------------------------------------------

void ZOnScreenDisplay::ShowDialogText(const char* speaker, const char* text, float time) {
  if (m_widgets) m_widgets->dialogBox->ShowText(speaker, text, time);
}

void ZOnScreenDisplay::ShowHintBox(const char* text, u8 once) {
  if (!m_widgets || !text) return;
  m_widgets->hintBox->SetHold(once != 0);
  m_widgets->hintBox->Show(text, 0xFFFFFFFFu);
}

void ZOnScreenDisplay::CloseHintBox() {
  if (m_widgets) m_widgets->hintBox->Close();
}

void ZOnScreenDisplay::ShowNotice(const char* text, u32 colour) {
  if (m_widgets && m_widgets->noticeBox && text) m_widgets->noticeBox->AddText(text, colour);
}

void ZOnScreenDisplay::SetItemText(const char* text) {
  // Null and empty text only hide the row; the widget keeps its old text until a non-empty one
  // replaces it.
  SetItemTextVisible(text && *text);
  if (m_widgets && text && *text) m_widgets->itemText->SetText(text);
}

void ZOnScreenDisplay::SetItemTextVisible(u8 visible) {
  m_itemTextShown = visible != 0;
  if (!m_widgets) return;
  m_widgets->itemText->SetVisible(m_itemTextShown);
  if (m_multiplayer) m_widgets->itemFrame->SetHeight(m_itemTextShown ? 44 : 32);
}

void ZOnScreenDisplay::ShowMultiplayerTimer(const char* text) {
  if (!m_widgets || !m_widgets->timerText) return;
  ZLWGameData* data = ZLWGameData::Get();
  // Player numbers start at 1 and hero indices at 0. Without game data or a ZLWActor hero the
  // pointer is null and the timer takes the other colour.
  auto* hero = dynamic_cast<ZLWActor*>(data ? data->GetHero(m_heroNumber - 1) : nullptr);
  m_widgets->timerFrame->SetVisible(true);
  m_widgets->timerText->SetVisible(true);
  m_widgets->timerText->SetColour(hero && hero->GetTeamId() == 3 ? TimerColourTeam3 : TimerColourOther);
  m_widgets->timerText->SetText(text ? text : "");
}

void ZOnScreenDisplay::ShowBombTimer(const char* text) {
  if (!m_widgets || !m_widgets->bombTimer) return;
  m_widgets->bombTimer->SetVisible(text != nullptr);
  if (text) m_widgets->bombTimer->SetText(text);
}

void ZOnScreenDisplay::InventoryAdd(const char* itemClass) {
  // Compared by text: a freed name's address can come back holding another class.
  if (m_hasItemClass == (itemClass != nullptr) && (!itemClass || m_itemClass == itemClass)) return;
  // The flag tells empty hands (null) from a class whose name is empty. Both are stored before the
  // icon lookup, so an unknown class repeated every frame is logged once, and the previous icon
  // stays.
  m_hasItemClass = itemClass != nullptr;
  m_itemClass = itemClass ? itemClass : "";
  const int texture = ItemIconTexture(itemClass);
  if (texture < 0) {
    ZLOG("IMPORTANT: ZOnScreenDisplay::InventoryAdd -> unknown inventory item [%s]", itemClass);
    return;
  }
  m_itemTexture = texture;
  if (m_widgets) m_widgets->itemIcon->SetTexture(m_textures[texture].handle);
}

// Clearing keeps each list's capacity, and the flag makes the next fill look at the icons again.
void ZOnScreenDisplay::ClearIconLists() {
  for (std::vector<ProjectedIcon>& list : m_icons) list.clear();
  m_iconsTouched = true;
}

void ZOnScreenDisplay::AddProjectedIcon(const ZVec3& position, s32 kind, float scale, u32 colour) {
  if (kind <= 0 || kind >= ProjectedIconKinds) return;
  std::vector<ProjectedIcon>& list = m_icons[size_t(kind)];
  // An icon over the limit is dropped silently: 256 for ItemIconKind, 12 for the other kinds.
  if (list.size() < size_t(kind == ItemIconKind ? ItemIcons : IconsPerKind))
    list.push_back({position, scale, colour});
  m_iconsTouched = true;
}

s32 ZOnScreenDisplay::AddMapIcon(const ZVec3& position, s32 kind, u8 project, u32 label) {
  if (kind < 0 || kind >= MapIconKinds || m_mapIconCount >= MapIcons) return -1;
  m_mapIcons[m_mapIconCount] = {position, kind, project, label};
  m_mapIconsChanged = true;
  // Returns the index before counting up: the first icon gets 0, the 24th gets 23.
  return m_mapIconCount++;
}
