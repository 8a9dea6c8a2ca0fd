#include "engine/audio/synth/_wintel/zsynthhandover.h"

#include "platform/win/pwinevent.h"

namespace {

alignas(16) u8 g_cmdFrame[SynthCmdFrameSize];
alignas(16) u8 g_replyFrame[SynthReplyFrameSize];

PEvent g_cmdFrameEvent(PEvent::ManualReset, true);
PEvent g_replyFreeEvent(PEvent::AutoReset, true);
PEvent g_replyReadyEvent(PEvent::AutoReset, false);

}  // namespace

u8* ZSynthHandOver::CmdFrameBuffer() { return g_cmdFrame; }

u8* ZSynthHandOver::ReplyFrameBuffer() { return g_replyFrame; }

void ZSynthHandOver::CreateModuleEvents() {
  g_replyFreeEvent.Create(PEvent::AutoReset, true);
  g_cmdFrameEvent.Create(PEvent::ManualReset, true);
}

void ZSynthHandOver::CreateSynthEvent() { g_replyReadyEvent.Create(PEvent::AutoReset, false); }

bool ZSynthHandOver::IsCmdFrameFree() { return g_cmdFrameEvent.TryWait(); }

void ZSynthHandOver::HandCmdFrameToSynth() { g_cmdFrameEvent.Reset(); }

bool ZSynthHandOver::IsCmdFramePending() { return !g_cmdFrameEvent.TryWait(); }

void ZSynthHandOver::ReleaseCmdFrame() { g_cmdFrameEvent.Set(); }

bool ZSynthHandOver::IsReplyBufferFree() { return g_replyFreeEvent.TryWait(); }

void ZSynthHandOver::SignalReplyReady() { g_replyReadyEvent.Set(); }

bool ZSynthHandOver::IsReplyReady() { return g_replyReadyEvent.TryWait(); }

void ZSynthHandOver::ReleaseReplyBuffer() { g_replyFreeEvent.Set(); }
