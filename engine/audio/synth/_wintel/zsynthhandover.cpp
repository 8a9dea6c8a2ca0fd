#include "engine/audio/synth/_wintel/zsynthhandover.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/win/pwinevent.h"

namespace {

alignas(16) u8 g_cmdFrame[SynthCmdFrameSize];
alignas(16) u8 g_replyFrame[SynthReplyFrameSize];

PEvent g_cmdFrameEvent(PEvent::ManualReset, true);
PEvent g_replyFreeEvent(PEvent::AutoReset, true);
PEvent g_replyReadyEvent(PEvent::AutoReset, false);

// Wakes a sound thread waiting between its passes when a command frame is handed to it, so a main
// thread waiting for the frame to come back does not wait out the rest of the pass's sleep.
std::mutex g_handOverMutex;
std::condition_variable g_handedOver;

}  // namespace

u8* ZSynthHandOver::CmdFrameBuffer() { return g_cmdFrame; }

u8* ZSynthHandOver::ReplyFrameBuffer() { return g_replyFrame; }

void ZSynthHandOver::CreateModuleEvents() {
  g_replyFreeEvent.Create(PEvent::AutoReset, true);
  g_cmdFrameEvent.Create(PEvent::ManualReset, true);
}

void ZSynthHandOver::CreateSynthEvent() { g_replyReadyEvent.Create(PEvent::AutoReset, false); }

bool ZSynthHandOver::IsCmdFrameFree() { return g_cmdFrameEvent.TryWait(); }

void ZSynthHandOver::HandCmdFrameToSynth() {
  g_cmdFrameEvent.Reset();
  // Taken once so that a sound thread between its test of the frame and its wait sees the notice.
  { std::lock_guard<std::mutex> lock(g_handOverMutex); }
  g_handedOver.notify_all();
}

bool ZSynthHandOver::IsCmdFramePending() { return !g_cmdFrameEvent.TryWait(); }

void ZSynthHandOver::WaitForCmdFrame(unsigned milliseconds) {
  std::unique_lock<std::mutex> lock(g_handOverMutex);
  g_handedOver.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return IsCmdFramePending(); });
}

void ZSynthHandOver::ReleaseCmdFrame() { g_cmdFrameEvent.Set(); }

bool ZSynthHandOver::IsReplyBufferFree() { return g_replyFreeEvent.TryWait(); }

void ZSynthHandOver::SignalReplyReady() { g_replyReadyEvent.Set(); }

bool ZSynthHandOver::IsReplyReady() { return g_replyReadyEvent.TryWait(); }

void ZSynthHandOver::ReleaseReplyBuffer() { g_replyFreeEvent.Set(); }
