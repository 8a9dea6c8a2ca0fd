// The engine database's frame: keys, sound replies, scripts, timers and per-frame updates, the moved
// nodes, drawing, the sound update, the end-of-frame action, scene requests, auto exit and the pause.
#include <cstdio>

#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/movednodelist.h"
#include "engine/enginedata/updateprofiler.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zcontrolshortcut.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zwindows/zwindowobject.h"
#include "platform/win/pwinkeys.h"

namespace {

constexpr int QuickSaveSlot = 1;
constexpr u32 TimerUpdateColour = 0x8F0FFF;
constexpr u32 FrameUpdateColour = 0xFFFFFF;
// The memory display's first text row.
constexpr int MemoryDisplayRow = 17;

}  // namespace

void ZEngineDataBase::Frame(int draw) {
  if (SysInterface) SysInterface->ClearBusyFlag();
  HandleFrameKeys();
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->ProcessSynthReplies();
  if (ScriptEngine && !m_paused) ScriptEngine->Update();
  UpdateProfiler::Get().BlankLines();
  // An action set before the frame began is not this frame's.
  m_pendingAction = nullptr;

  u32 previousColour = SysMem ? SysMem->SetColour(TimerUpdateColour) : 0;
  TimerUpdate();
  if (SysMem) SysMem->SetColour(FrameUpdateColour);
  RunFrameList();
  if (SysMem) {
    SysMem->SetColour(previousColour);
    SysMem->DrawAreas(MemoryDisplayRow);
  }
  if (m_movedNodes) m_movedNodes->ProcessMovedNodes();

  if (draw && SysInterface) {
    for (ZWindowObject* window = SysInterface->GetWindowObjects(); window; window = window->GetNext())
      window->RenderFrame();
  }
  SoundUpdate();
  if (SysCom) SysCom->SendProfileData();
  if (ZPendingAction* action = m_pendingAction) {
    m_pendingAction = nullptr;
    RunPendingAction(action);
  }
  if (SysInterface) SysInterface->SetBusyFlag();
  ProcessSceneRequests(1);
  CheckAutoExit();
  UpdatePause();
}

void ZEngineDataBase::HandleFrameKeys() {
  if (!SysInterface) return;
  if (ControlShortcut(SysInterface, 'S')) SaveGame(QuickSaveSlot);
  if (ControlShortcut(SysInterface, 'L')) LoadGame(QuickSaveSlot);
  if (SysInterface->KeyPressed(VK_PAUSE)) SetPaused(!m_paused);
}

void ZEngineDataBase::RunPendingAction(ZPendingAction* action) {
  ZSoundDllBase* sound = EngineSoundModule();
  if (sound) sound->Pause(true);
  action->Run();
  // The action's time is not a frame.
  if (SysInterface) SysInterface->ResetFrameTimer();
  if (sound) sound->Pause(false);
}

void ZEngineDataBase::SoundUpdate() {
  ZSoundDllBase* sound = EngineSoundModule();
  if (!sound) return;
  sound->UpdateSoundEvents();
  ZProfileScope timed("SoundEngine");
  sound->Update();
}

void ZEngineDataBase::CheckAutoExit() {
  if (!SysInterface || !SysInterface->IsAutoExitDue()) return;
  SysCom->SetSource(ZSRC)->Printf("\nAutoExit OK!\n");
  printf("\nAutoExit OK!\n");
  fflush(stdout);
  SysInterface->SetAutoExitTime(0.0f);
  SysInterface->RequestQuit();
}

void ZEngineDataBase::UpdatePause() {
  if (m_pauseRequested == m_paused) return;
  if (SysInterface) {
    // The engine time stands still while paused; afterwards it continues from where it stopped.
    if (m_pauseRequested) {
      m_pauseStart = SysInterface->GetGameTicks();
    } else {
      SysInterface->AddTimeOffset(s32(u32(m_pauseStart) - u32(SysInterface->GetGameTicks())));
    }
  }
  m_paused = m_pauseRequested;
}
