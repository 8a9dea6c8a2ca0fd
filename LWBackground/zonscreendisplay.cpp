// The display's frame state and operations.
#include "LWBackground/zonscreendisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/system/zsyscom.h"

// The starting icon agrees with m_hasItemClass being false, so a first InventoryAdd(nullptr) can
// return early with the right icon already in place.
ZOnScreenDisplay::ZOnScreenDisplay() : m_itemTexture(TextureIndex("EmptyHands")) {
  // Kind 0 is skipped because AddProjectedIcon refuses it. The reserved sizes equal the limits
  // checked there, so filling a list does not reallocate it.
  for (s32 kind = 1; kind < ProjectedIconKinds; ++kind)
    m_icons[size_t(kind)].reserve(kind == ItemIconKind ? ItemIcons : IconsPerKind);
}

ZOnScreenDisplay::~ZOnScreenDisplay() = default;

void ZOnScreenDisplay::Update(float frameTime) {
  if (m_mode != ModeOff) {
    float seconds;
    // Counter 3 holds the bits of a float, so the time is copied out, added to as a float and
    // copied back; an integer addition would garble it.
    std::memcpy(&seconds, &m_stats[3], sizeof seconds);
    seconds += frameTime;
    std::memcpy(&m_stats[3], &seconds, sizeof seconds);
  }
  UpdateHealthBlink(frameTime);
  UpdatePrompt(frameTime);
}

// Statistics ---------------------------------------------------------------------------------------

void ZOnScreenDisplay::AddStat(int index, s32 value) {
  // A negative value wraps in the unsigned addition and so lowers the counter: 5 plus -2 gives 3.
  if (m_mode != ModeOff) m_stats[index] += u32(value);
}

void ZOnScreenDisplay::SetStats(const u32 (&stats)[StatCount]) { std::copy_n(stats, StatCount, m_stats); }

void ZOnScreenDisplay::GetStats(u32 (&stats)[StatCount]) const { std::copy_n(m_stats, StatCount, stats); }

// Health -------------------------------------------------------------------------------------------

void ZOnScreenDisplay::SetHealthBar(float value) {
  if (value == m_health) return;
  m_health = std::clamp(value, 0.0f, 1.0f);
}

void ZOnScreenDisplay::UpdateHealthBlink(float frameTime) {
  // The negated test also keeps the bar visible for a NaN. The blink timer is left as it is, so a
  // later drop in health resumes the blink where it stopped.
  if (!(m_health < BlinkHealth)) {
    m_healthVisible = true;
    return;
  }
  m_blinkTimer += frameTime;
  // The remainder is kept so that the rhythm holds at any frame rate: 0.25 plus a frame of 0.1
  // gives 0.35, which becomes 0.05, and the bar is shown again.
  if (m_blinkTimer >= BlinkPeriod) m_blinkTimer = std::fmod(m_blinkTimer, BlinkPeriod);
  m_healthVisible = m_blinkTimer < BlinkShown;
}

float ZOnScreenDisplay::HealthBarWidth(float value, bool splitScreen) {
  if (value <= 0.0f) return 0.0f;
  // The extra pixel keeps a sliver visible at the smallest positive health. Half health is 60.5
  // pixels wide, or 28.5 in split screen; full health is 120 or 56.
  return std::min(value, 1.0f) * (splitScreen ? 55.0f : 119.0f) + 1.0f;
}

u32 ZOnScreenDisplay::HealthBarColour(float value) {
  auto channel = [](float level) { return u32(std::clamp(level, 0.0f, 1.0f) * 255.0f); };
  // Red stays full up to half health and green from there on, so 0.25 gives 0xFFFF7F00, 0.5 gives
  // yellow and 0.75 gives 0xFF7FFF00.
  const u32 red = value <= 0.5f ? 255u : channel(2.0f - 2.0f * value);
  const u32 green = value <= 0.5f ? channel(2.0f * value) : 255u;
  return 0xFF000000u | red << 16 | green << 8;
}

// Prompt -------------------------------------------------------------------------------------------

void ZOnScreenDisplay::ShowActionPrompt(const char* text) {
  if (!text) return;
  if (!m_hasPrompt || m_promptText != text) {
    m_promptText = text;
    m_hasPrompt = true;
    m_promptAlpha = 1.0f;
    m_promptVisible = true;
  }
  // Exactly 1 tells UpdatePrompt that the prompt was asked for since its last step. Callers repeat
  // the call each frame to hold the prompt; the same text does not restart its pulse.
  m_promptTime = 1.0f;
}

void ZOnScreenDisplay::UpdatePrompt(float frameTime) {
  if (m_promptTime == 1.0f) {
    m_promptTime -= frameTime;
    m_promptPulse = (m_promptPulse + s32(frameTime * 1000.0f)) % 1000;
    const float phase = float(m_promptPulse) * 0.001f;
    // The pulse counts milliseconds from 0 to 999 and swings the alpha between 1 and 0.5: 0 gives
    // 1, 250 gives 0.75 and 500 gives 0.5.
    m_promptAlpha = (std::cos(2.0f * std::numbers::pi_v<float> * phase) + 1.0f) * 0.25f + 0.5f;
    return;
  }
  // Without a new request the remaining time doubles as the alpha, so the prompt fades out over
  // about a second.
  m_promptTime -= frameTime;
  m_promptAlpha = std::max(m_promptTime, 0.0f);
  if (m_promptTime < 0.0f) {
    m_promptVisible = false;
    m_hasPrompt = false;
  }
}

// Bars and icons -----------------------------------------------------------------------------------

void ZOnScreenDisplay::AddSquadBarIcon(s32 icon) {
  if (icon < 0 || icon >= SquadIconKinds || m_squadCount >= SquadIcons) return;
  m_squadIcons[m_squadCount++] = icon;
}

void ZOnScreenDisplay::InventoryAdd(const char* itemClass) {
  // Compared by text: a freed name's address can come back holding another class.
  if (m_hasItemClass == (itemClass != nullptr) && (!itemClass || m_itemClass == itemClass)) return;
  // The class is remembered before its icon is looked up, so repeated calls with an unknown class
  // log it once and leave the former icon showing.
  m_hasItemClass = itemClass != nullptr;
  m_itemClass = itemClass ? itemClass : "";
  const int texture = ItemIconTexture(itemClass);
  if (texture < 0) {
    ZLOG("IMPORTANT: ZOnScreenDisplay::InventoryAdd -> unknown inventory item [%s]", itemClass);
    return;
  }
  m_itemTexture = texture;
}

void ZOnScreenDisplay::ClearIconLists() {
  for (std::vector<ProjectedIcon>& list : m_icons) list.clear();
}

void ZOnScreenDisplay::AddProjectedIcon(const ZVec3& position, s32 kind, float scale, u32 colour) {
  if (kind <= 0 || kind >= ProjectedIconKinds) return;
  std::vector<ProjectedIcon>& list = m_icons[size_t(kind)];
  if (list.size() < size_t(kind == ItemIconKind ? ItemIcons : IconsPerKind))
    list.push_back({position, scale, colour});
}

s32 ZOnScreenDisplay::AddMapIcon(const ZVec3& position, s32 kind, u8 project, u32 label) {
  if (kind < 0 || kind >= MapIconKinds || m_mapIconCount >= MapIcons) return -1;
  m_mapIcons[m_mapIconCount] = {position, kind, project, label};
  // ProjectMapIcons does its work only while this flag is set, and clears it afterwards.
  m_mapIconsChanged = true;
  return m_mapIconCount++;
}
