// Keyboard and controller input of the window system: the action maps and the key scan with repeat.
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwindowskeymaps.h"

bool ZWINDOWS::SetActionMap(s32 id) {
  if (!m_useActionMaps) return false;
  // Must come before m_mapId changes, because the release finds the old map by that id.
  ReleaseActionMap();
  if (!ZWindowsKeyMaps::MapName(id)) {
    SysCom->SetSource(ZSRC)->Printf("Trying to set invalid map ID(%d) in ZWINDOWS::SetActionMap", int(id));
    // An invalid id falls back to the first player's map, and the call still returns true.
    id = FirstMapId;
  }
  const char* name = ZWindowsKeyMaps::MapName(id);
  if (ZInputActions* actions = EngineInputActions(); actions && !actions->FindActionMap(name)) {
    actions->AddActionMap(ZWindowsKeyMaps::Receiver(id), name);
    // Set only for a map added here; one the input actions already had is not released by this
    // window system.
    m_mapOwned = actions->FindActionMap(name) != nullptr;
  }
  m_mapId = id;
  return true;
}

void ZWINDOWS::ReleaseActionMap() {
  if (!m_useActionMaps || !m_mapOwned) return;
  m_mapOwned = 0;
  if (ZInputActions* actions = EngineInputActions())
    actions->ReleaseActionMapByName(ZWindowsKeyMaps::MapName(m_mapId));
}

ZActionMap* ZWINDOWS::GetActionMap() {
  ZInputActions* actions = EngineInputActions();
  const char* name = ZWindowsKeyMaps::MapName(m_mapId);
  return actions && name ? actions->FindActionMap(name) : nullptr;
}

bool ZWINDOWS::IsKeyDown(int key, ZActionMap* map) {
  if (key < WINKEY_DOWN) {
    ZKeyRecord* record = SysInterface ? SysInterface->GetKeyRecord(key) : nullptr;
    return record && (record->flags & KEYREC_DOWN);
  }
  if (!map) return false;
  ZInputActions* actions = map->GetOwner();
  // Navigation codes start at 256, so 260 gives index 4: ZW_SELECT or ZW_PAD_SELECT, either of
  // which holds the key down.
  const int index = key - WINKEY_DOWN;
  return actions->IsActive(map->FindAction(ZWindowsKeyMaps::KeyActionNames[index])) ||
         actions->IsActive(map->FindAction(ZWindowsKeyMaps::PadActionNames[index]));
}

void ZWINDOWS::UpdateKeys() {
  const float frame = SysInterface ? SysInterface->GetRealFrameDuration() : 0.0f;
  // Without a map the navigation keys read as up, so one that was held gets its key-up event.
  ZActionMap* map = m_useActionMaps ? GetActionMap() : nullptr;
  for (int key = 0; key < WINKEY_COUNT; ++key) {
    // Zero means the key is up; otherwise it is the time held, less what the repeats took off.
    float& timer = m_keyTimers[key];
    if (IsKeyDown(key, map)) {
      if (timer == 0.0f) {
        SendEvent(WINEVENT_KEYDOWN, u32(key), 0, GetFocus());
      } else if (timer > FirstRepeat) {
        // Taking off the interval sets the pace: with frames of 0.02 s the timer goes from 0.72 to
        // 0.66 and passes 0.7 again about three frames later.
        timer -= RepeatInterval;
        SendEvent(WINEVENT_KEYREPEAT, u32(key), 0, GetFocus());
      }
      timer += frame;
    } else if (timer != 0.0f) {
      // The focus is looked up at each event, so the key-up may reach another control than the
      // key-down did.
      SendEvent(WINEVENT_KEYUP, u32(key), 0, GetFocus());
      timer = 0.0f;
    }
  }
}
