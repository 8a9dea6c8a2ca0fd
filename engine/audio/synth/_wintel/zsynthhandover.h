// The two frames the sound module (main thread) and the synth (sound thread) share, and the three
// events that hand them over. The buffers are static and never freed; their bytes are touched only
// by the thread that owns them:
// - the command frame belongs to the main thread while CmdFrameEvent (manual reset) is signalled
//   and to the sound thread while it is not;
// - the reply frame is free while ReplyFreeEvent (auto reset) is signalled, being written by the
//   sound thread after its poll took that event, and the module's while ReplyReadyEvent (auto
//   reset) is signalled, until the module sets ReplyFreeEvent again.
// Every wait is a zero-time poll. The module creates the first two events when it initialises, the
// synth the third when it opens.
#pragma once

#include "engine/audio/synth/synthcmd.h"

class ZSynthHandOver {
 public:
  // The shared buffers: SynthCmdFrameSize and SynthReplyFrameSize bytes.
  static u8* CmdFrameBuffer();
  static u8* ReplyFrameBuffer();

  // CmdFrameEvent (signalled: the main thread owns the command frame) and ReplyFreeEvent
  // (signalled); only while no sound thread runs.
  static void CreateModuleEvents();
  // ReplyReadyEvent, not signalled; only while no sound thread runs.
  static void CreateSynthEvent();

  // Main thread: whether the command frame is the main thread's.
  static bool IsCmdFrameFree();
  // Main thread: the command frame goes to the sound thread.
  static void HandCmdFrameToSynth();
  // Sound thread: whether a command frame waits for it.
  static bool IsCmdFramePending();
  // Sound thread: returns once a command frame waits for it, at the latest after the milliseconds.
  static void WaitForCmdFrame(unsigned milliseconds);
  // Sound thread: the command frame goes back to the main thread.
  static void ReleaseCmdFrame();
  // Sound thread: takes the reply frame when the module gave it back.
  static bool IsReplyBufferFree();
  // Sound thread: the written reply frame goes to the module.
  static void SignalReplyReady();
  // Main thread: takes the reply frame when a reply waits.
  static bool IsReplyReady();
  // Main thread: the reply frame goes back to the sound thread.
  static void ReleaseReplyBuffer();
};
