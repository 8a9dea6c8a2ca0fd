// The level controller's demo mode and the front end's start: the demo mode comes from the "Demo"
// option, lives across scenes in the global value "DemoMode", and is switched on the front-end
// menu by the key sequence J, A, B, U; the demo levels get their fixed start.
#include <cstring>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwcheats.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/drawing/zragdollpool.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zwindows.h"

namespace {

constexpr const char* DemoMapName = "DemoToggle";
constexpr const char* ToggleDemoName = "ToggleDemo";
// The one startup parameter that opens the credits instead of the game menu.
constexpr s32 StartupCredits = 6;
// The startup parameter of a game started over from the loader because a saved game could not be
// loaded, and the file status the load error window then says (a failed read).
constexpr s32 StartupAfterFailedLoad = 2;
constexpr s32 FailedReadStatus = 10;
// The demo that shows none of the demo-7A extras and cannot be switched off.
constexpr s32 FixedDemo = 3;

const ZInputActionDesc DemoActions[] = {
    {ToggleDemoName, ACTIVATION_PRESS, "0", "0", "K_J>K_A>K_B>K_U", nullptr, ACTIONDESC_SEQUENCE},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

class DemoActionReceiver : public ZActionMapReceiver {
 public:
  const ZInputActionDesc* GetActionTable() override { return DemoActions; }
  bool StartsEnabled() override { return true; }
};

DemoActionReceiver g_demoReceiver;

bool DemoValue(const char* name) { return CProfileStore::GetLong(name) != 0; }

}  // namespace

void ZLWLevelController::StartMenu() {
  if (ZInputActions* actions = EngineInputActions()) {
    actions->AddActionMap(&g_demoReceiver, DemoMapName);
    m_demoActionMap = actions->FindActionMap(DemoMapName);
    m_demoAction = m_demoActionMap ? m_demoActionMap->FindAction(ToggleDemoName) : nullptr;
  }
  if (DemoValue("DemoMode")) m_demoMode = 1;
  if (!m_demoMode && OpenLoadError()) return;
  const char* window = m_demoMode                                             ? "DemoStart"
                       : ZEngineDataBase::GetStartupParam() == StartupCredits ? "CreditsMenu"
                                                                              : "rGameMenu";
  OpenWindow(window);
}

bool ZLWLevelController::OpenLoadError() {
  ZGEOM* window = ZLWGameData::FindNamed("rLoadError");
  if (ZEngineDataBase::GetStartupParam() != StartupAfterFailedLoad || !window) return false;
  // Said once: the next return to the menu opens the game menu.
  ZEngineDataBase::SetStartupParam(0);
  s32 status = FailedReadStatus;
  ZMsgRecord<s32> record(&status);
  GetAttachedGeom()->SendMessage(window, Message("Msg_SetFileStatus"), record.Data());
  OpenWindow("rLoadError");
  return true;
}

void ZLWLevelController::ReleaseDemoActionMap() {
  ZInputActions* actions = EngineInputActions();
  if (actions && m_demoActionMap && actions->FindActionMap(DemoMapName) == m_demoActionMap)
    actions->ReleaseActionMap(m_demoActionMap);
  m_demoActionMap = nullptr;
  m_demoAction = nullptr;
}

void ZLWLevelController::ToggleDemo() {
  if (!IsMenuLevel() || m_demoNumber == FixedDemo) return;
  auto* windows = dynamic_cast<ZWINDOWS*>(ZLWGameData::FindNamed("StartupZWindows"));
  if (!windows) return;
  for (size_t open = windows->GetWindowStack().size(); open > 0; open--) windows->PopWindow();
  m_demoMode = m_demoMode ? 0 : 1;
  if (!m_demoMode)
    for (const char* name : {"DEMO2A", "DEMO7A", "DEMO9A"}) CProfileStore::PutLong(name, 0);
  CProfileStore::PutLong("DemoMode", m_demoMode);
  OpenWindow(m_demoMode ? "DemoStart" : "rGameMenu");
}

void ZLWLevelController::ResetPlayState() {
  if (SysInterface) SysInterface->SetTimeMultiplier(1.0f);
  if (ZEngineDataBase* database = EngineDataBase()) database->SetCheatFlag(0);
  ZLWCheats::Invisible() = 0.0f;
  ZLWCheats::GodMode() = 0.0f;
  ZRenderBaseDll* renderer = GetRenderModule();
  if (ZRagdollPool* ragdolls = renderer ? renderer->GetRagdollPool() : nullptr) {
    ragdolls->SetNailgun(0.0f);
    ragdolls->SetFlymo(1.0f);
  }
}

// The demo levels start with fixed charisma, and the 7A demo with its helipad done and no sewers.
void ZLWLevelController::StartDemoLevels() {
  CPlayerStats* stats = m_profile.GetStats();
  if (DemoValue("DEMO2A")) {
    stats->SetCharismaExperience(0);
    stats->SetCharismaLevel(3);
  }
  if (!DemoValue("DEMO7A")) {
    ActivateNamed("Demo", false);
    return;
  }
  stats->SetCharismaExperience(50);
  stats->SetCharismaLevel(6);
  SetMissionVar("C07B_Helipad", 1);
  if (ZLWGameData* data = ZLWGameData::Get()) data->openSewers.count = 0;
  if (m_demoNumber == 2) ActivateNamed("E3PressDisable", false);
  if (m_demoNumber == 1) m_profile.GetMissions()->HideMission("C07A_Flag");
}
