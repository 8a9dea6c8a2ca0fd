/*
 * Reads and writes the per-player options in the profile store and passes switch changes on to the
 * configuration, the hero or its camera helper. Reads go through option objects built once at
 * static initialization, while writes form their key on the spot; both use KeyOf, so prefix and
 * index agree. Switch numbers and player indices serve directly as table positions, which is why
 * the range checks come first.
 */
#include "LWGui/ccontrollersettings.h"

#include <cstdio>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zlwgamedata.h"
#include "LWGui/cbasewindow.h"
#include "LWGui/optionwindows.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zoptionnumber.h"
#include "engine/zstdlib/zformatfromdata.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zwingroup.h"

namespace {

// The order must match the Switch enum, since the enum value is the index: 2 gives "Rumble". A new
// switch needs an entry here and in SwitchOptions, which would otherwise hold an empty vector at
// that position.
constexpr const char* SwitchPrefixes[CControllerSettings::SwitchCount] = {
    "InvertVertical", "InvertHorizontal", "Rumble", "AutoLevel"};

// The values as the user gives them among the options, one per player; the windows store numbers.
std::vector<ZOptionNumber> PlayerOptions(const char* prefix, const ZSettingRange& range) {
  // Filled in player order, so element 2 belongs to player 2.
  std::vector<ZOptionNumber> options;
  for (int player = 0; player < CControllerSettings::Players; ++player) {
    char key[32];
    CControllerSettings::KeyOf(key, sizeof key, prefix, player);
    options.emplace_back(key, range);
  }
  return options;
}

constexpr ZSettingRange SwitchRange = {0.0, 1.0};
// Built during static initialization, whose order across source files is not fixed, so another
// file's static initializer cannot rely on these tables.
const std::vector<ZOptionNumber> SwitchOptions[CControllerSettings::SwitchCount] = {
    PlayerOptions(SwitchPrefixes[0], SwitchRange), PlayerOptions(SwitchPrefixes[1], SwitchRange),
    PlayerOptions(SwitchPrefixes[2], SwitchRange), PlayerOptions(SwitchPrefixes[3], SwitchRange)};
// Aim, classic and auto-strafe (CController).
const std::vector<ZOptionNumber> ControlSettingOptions = PlayerOptions("ControlSettingP", {0.0, 2.0});

}  // namespace

const char* CControllerSettings::SwitchPrefix(Switch which) {
  return which >= 0 && which < SwitchCount ? SwitchPrefixes[which] : "";
}

// The longest key here, "InvertHorizontal3", takes 18 bytes with its terminator. A buffer too
// small would cut off the digit, and the players would then share one key.
void CControllerSettings::KeyOf(char* out, unsigned size, const char* prefix, int player) {
  snprintf(out, size, "%s%i", prefix, player);
}

bool CControllerSettings::GetSwitch(Switch which, int player, bool byDefault) {
  // The check must precede the cast to size_t, which would turn a negative index into a huge one.
  if (!IsPlayer(player) || which < 0 || which >= SwitchCount) return false;
  return CProfileStore::TakeGivenLong(SwitchOptions[which][size_t(player)], byDefault ? 1 : 0) != 0;
}

s32 CControllerSettings::GetControlSetting(int player) {
  if (!IsPlayer(player)) return 0;
  return CProfileStore::TakeGivenLong(ControlSettingOptions[size_t(player)], 0);
}

ZGEOM* CControllerSettings::Hero(int player) {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->GetHero(player) : nullptr;
}

ZCamHelper* CControllerSettings::CamHelperOf(ZGEOM* hero) {
  ZCamHelper* found = nullptr;
  if (!hero) return nullptr;
  // The callback returns true only while nothing is found. Stopping at the first hit matters
  // because each call overwrites the result, and a later routine of another type would reset it to
  // null.
  hero->ForEachEvent([&found](ZEventBase* routine) {
    found = dynamic_cast<ZCamHelper*>(routine);
    return found == nullptr;
  });
  return found;
}

void CControllerSettings::SendToHero(int player, const char* message, bool on) {
  ZGEOM* hero = Hero(player);
  if (!hero) return;
  s32 value = on ? 1 : 0;
  // Value and record live on the stack, so a receiver has to take the number during the call.
  ZMsgRecord<s32> record(&value);
  hero->SendMessage(hero, EngineMessageId(message), record.Data());
}

void CControllerSettings::ApplySwitch(Switch which, int player, bool on) {
  if (!IsPlayer(player) || which < 0 || which >= SwitchCount) return;
  char key[32];
  KeyOf(key, sizeof key, SwitchPrefix(which), player);
  // Stored before any hero is looked up, so the choice is kept even when nobody can receive it
  // yet.
  CProfileStore::PutFlag(key, on);
  switch (which) {
    case SWITCH_INVERTVERTICAL:
      // The configuration holds one value: the last player applied decides it.
      if (CConfiguration* configuration = UserConfiguration()) configuration->SetInvertMouse(on);
      SendToHero(player, "Msg_InvertVertical", on);
      break;
    case SWITCH_INVERTHORIZONTAL:
      SendToHero(player, "Msg_InvertHorizontal", on);
      break;
    case SWITCH_AUTOLEVEL:
      if (ZCamHelper* helper = CamHelperOf(Hero(player))) helper->SetAutoLevel(on);
      break;
    default:
      break;
  }
}

void CControllerSettings::ShowPlayerHeader(ZGEOM* overlay, const char* key, int player) {
  ZWINGROUP* group = AsWinGroup(overlay);
  // A missing group or child ends up as null here, because dynamic_cast passes null through, and
  // the header is left alone.
  auto* header = dynamic_cast<ZCHAROBJ*>(group ? group->FindChild("HeaderText") : nullptr);
  if (!header) return;
  char text[CBaseWindow::HeaderTextSize];
  ZFormatFromData(text, sizeof text, CBaseWindow::LocalizedText("Menu/Headers", key), {s32(player + 1)});
  header->SetText(text);
}
