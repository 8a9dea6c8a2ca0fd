// The sound module with the recording synth as its driver: options and driver choice, the sound
// thread and the frames it takes, the file frame, the sender's checks, the replies and the fatal
// conditions of the sound thread reaching the hook on the main thread.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/system/cconfiguration.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/audio/audiotestsupport.h"

namespace {

using Strings = std::vector<std::string>;

// A REMOVECHAINS record of the size (its ids all 0).
std::vector<u8> RemoveChainsRecord(u32 size) {
  // The size must be at least 12, the 8-byte head and the 4-byte count. What remains is ids of 4
  // bytes each, so a size of 20 gives a count of 2.
  std::vector<u8> record(size, 0);
  SynthCmdRemoveChains head{{SYNTHCMD_REMOVECHAINS, size}, (size - 12) / 4};
  memcpy(record.data(), &head, sizeof head);
  return record;
}

// Options -------------------------------------------------------------------------------------------

struct StreamOption {
  const char* value;  // null: the option is absent
  int streams;
};

class StreamOptionTest : public ModuleTest, public ::testing::WithParamInterface<StreamOption> {};

// The count is held at the nearer limit, so 0 becomes 1 and 9 becomes 4; without the option the
// synth gets the full four.
TEST_P(StreamOptionTest, NumberOfStreamsIsKeptWithinOneToFour) {
  if (GetParam().value) system->SetOption("NumberOfStreams", GetParam().value);
  Initialize();
  ASSERT_NE(module->Synth(), nullptr);
  EXPECT_EQ(module->Synth()->GetStreamCount(), GetParam().streams);
}

INSTANTIATE_TEST_SUITE_P(Values, StreamOptionTest,
                         ::testing::Values(StreamOption{"0", 1}, StreamOption{"9", 4},
                                           StreamOption{nullptr, 4}));

struct VoiceOption {
  const char* value;
  int driverVoices;
  int passed;  // to SetVoiceCount: the voices less the four the synth keeps apart
};

class VoiceOptionTest : public ModuleTest, public ::testing::WithParamInterface<VoiceOption> {};

// The driver's voices limit the request before the four are taken off: 100 asked of a driver with
// 32 passes 28, of one with 8 passes 4. A request of 2 passes 0 and not a negative number, and 0
// gives the same 12 as no option at all.
TEST_P(VoiceOptionTest, NumSoundBuffersChoosesTheVoices) {
  system->CreateConfiguration();
  if (GetParam().value) system->SetOption("NumSoundBuffers", GetParam().value);
  RecordingSynth::Info().voices3D = GetParam().driverVoices;
  Initialize();
  ASSERT_NE(module->Synth(), nullptr);
  EXPECT_EQ(module->Synth()->voiceCountAsked, GetParam().passed);
  EXPECT_EQ(module->Synth()->GetVoiceCount(), std::min(GetParam().passed, GetParam().driverVoices));
}

INSTANTIATE_TEST_SUITE_P(Values, VoiceOptionTest,
                         ::testing::Values(VoiceOption{"0", 32, 12}, VoiceOption{nullptr, 32, 12},
                                           VoiceOption{"2", 32, 0}, VoiceOption{"100", 32, 28},
                                           VoiceOption{"100", 8, 4}));

// The listener modes are 0 to 3, and the frame takes the mode as an integer: from the options and
// from the console alike, any other number is refused, said, and the mode stays as it was.
TEST_F(ModuleTest, AListenerModeOutsideZeroToThreeIsRefused) {
  ZConsole console;
  system->SetConsole(&console);
  module = std::make_unique<TestModule>();  // registers its console variables
  system->CreateConfiguration();
  // One below the smallest 32-bit integer, so a conversion made before the range check would
  // overflow.
  system->SetOption("ListenerMode", "-2147483649");
  Initialize();
  EXPECT_EQ(module->GetListenerMode(), 3.0f);
  EXPECT_TRUE(
      log.Contains("ERROR: ListenerMode needs a finite number from 0 to 3: '-2147483649'; it stays 3"));
  // 1e11 does not fit a 32-bit integer, -1 and 4 lie just outside the range, and nan makes every
  // ordered comparison false, so a check for "too small or too large" alone would let it through.
  for (const char* line : {"ListenerMode 1e11", "ListenerMode -1", "ListenerMode nan", "ListenerMode 4"}) {
    system->ExecuteConsoleLine(line);
    EXPECT_EQ(module->GetListenerMode(), 3.0f) << line;
  }
  system->ExecuteConsoleLine("ListenerMode 1");
  EXPECT_EQ(module->GetListenerMode(), 1.0f);
  // The module registered its variables with the local console, so it goes while that console
  // still exists.
  module.reset();
  system->SetConsole(nullptr);
}

TEST_F(ModuleTest, WithoutAnEnabledDriverTheInstallationFailsAndNothingIsSent) {
  system->SetOption("EnableDirectSound", "0");
  Initialize();
  EXPECT_TRUE(log.Contains("ERROR: ZDllSound::Initialize() - Install synth failed"));
  EXPECT_EQ(module->GetSynthCount(), 0);
  EXPECT_EQ(module->GetSynthInfo(0), nullptr);
  EXPECT_EQ(module->FindSynthInfo(nullptr), nullptr);
  u8* frame = ZSynthHandOver::CmdFrameBuffer();
  // The pattern marks the start of the shared frame. A record begun by one of the calls below
  // would overwrite some of it, so 64 untouched bytes at the end show that nothing was written,
  // although the file calls and Update report success.
  memset(frame, 0xAB, 64);
  module->PushScene("Town");
  module->SendCommand(SYNTHCMD_PAUSEALLBUFFERS);
  EXPECT_TRUE(module->SetStreamFileName(0, "streams.wav"));
  EXPECT_TRUE(module->LoadWaveBank(10, "Town.wav"));
  EXPECT_TRUE(module->Update());
  module->PopScene();
  EXPECT_EQ(std::count(frame, frame + 64, 0xAB), 64);
  EXPECT_TRUE(module->IsCmdFrameFree());
}

TEST_F(ModuleTest, ADriverThatCannotBeMadeOrOpenedFailsTheInstallation) {
  // A lambda without captures can still use a static. It is set back to 0 on each run because its
  // initializer runs only once, and a repeated test would otherwise never see the first make.
  static int makes = 0;
  makes = 0;
  // The probe's object is made; the one to install is not.
  SetSynthFactory(SYNTHDRIVER_DIRECTSOUND, [] { return makes++ == 0 ? MakeRecordingSynth() : nullptr; });
  Initialize();
  EXPECT_EQ(module->GetSynthCount(), 1);
  EXPECT_EQ(module->GetSynth(), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: ZDllSoundWintel::InstallSynth() - no driver object for DirectSound"));
  EXPECT_TRUE(log.Contains("Install synth failed"));
  module->SendCommand(SYNTHCMD_PUSHSCENE);  // does not wait for a frame nobody takes

  SetSynthFactory(SYNTHDRIVER_DIRECTSOUND, MakeRecordingSynth);
  // The second way to fail: the driver object can be made now, but its initialization answers no.
  // The module must not keep such a synth.
  RecordingSynth::initAnswer = false;
  log.Clear();
  EXPECT_FALSE(module->InstallSynth());
  EXPECT_EQ(module->GetSynth(), nullptr);
}

TEST_F(ModuleTest, TheConfigurationChoosesTheDriverAndTheFirstStandsInForAnUnknownOne) {
  // Static because the local class below may not use automatic variables of the function, and
  // because the module's answers are compared with the address of this one info.
  static SynthInfo openAL = [] {
    SynthInfo info = RecordingSynth::DefaultInfo();
    strcpy(info.id, "OpenAL");
    strcpy(info.displayName, "Recording OpenAL");
    return info;
  }();
  struct OpenALSynth : RecordingSynth {
    SynthInfo* GetInfo() override { return &openAL; }
  };
  ScopedSynthFactory openALFactory(SYNTHDRIVER_OPENAL, []() -> ZSynthWintel* { return new OpenALSynth(); });
  system->SetOption("EnableOpenAL", "1");
  system->CreateConfiguration();
  // Spelled unlike the id "OpenAL" on purpose, as is "OPENAL" in the look-up below: the match
  // ignores case.
  system->GetConfiguration()->SetOption("SoundRender", "openal");
  Initialize();
  EXPECT_EQ(module->GetSynthCount(), 2);
  EXPECT_EQ(module->GetSynth()->GetInfo(), &openAL);
  EXPECT_EQ(module->FindSynthInfoId("OPENAL"), 1u);
  EXPECT_EQ(module->FindSynthInfo("none such"), &RecordingSynth::Info());
  EXPECT_TRUE(log.Contains("Name Recording OpenAL 3D Hardware voices 32 EAX support 0"));
  EXPECT_TRUE(log.Contains("Synth: Name Recording OpenAL (id=OpenAL) 3d Sources=32 EAX=0 "));
  // No driver has this name, so the next installation falls back to the first info, the
  // DirectSound one, in place of the OpenAL synth that is running.
  system->GetConfiguration()->SetOption("SoundRender", "Glass harmonica");
  EXPECT_TRUE(module->InstallSynth());
  EXPECT_EQ(module->GetSynth()->GetInfo(), &RecordingSynth::Info());
  module->StopSynth();
}

struct FlushOption {
  const char* value;
  u8 switches;
};

class FlushOptionTest : public ModuleTest, public ::testing::WithParamInterface<FlushOption> {};

TEST_P(FlushOptionTest, DpFlushSetsTheVodezaPowerSwitches) {
  // With this factory gone, the driver enabled below is the one whose info receives the switches.
  SetSynthFactory(SYNTHDRIVER_DIRECTSOUND, nullptr);
  ScopedSynthFactory vodezaPower(SYNTHDRIVER_VODEZAPOWER, MakeRecordingSynth);
  system->SetOption("EnableVodezaPower", "1");
  if (GetParam().value) system->SetOption("Dp_Flush", GetParam().value);
  Initialize();
  // The switches are read back from the info's hardwareVoices field. An unknown word and a missing
  // option both end at 15, the same as "all".
  EXPECT_EQ(RecordingSynth::Info().hardwareVoices, GetParam().switches);
}

INSTANTIATE_TEST_SUITE_P(Values, FlushOptionTest,
                         ::testing::Values(FlushOption{"DEFAULT", 3}, FlushOption{"Engine", 2},
                                           FlushOption{"allbutlistener", 7}, FlushOption{"all", 15},
                                           FlushOption{"sometimes", 15}, FlushOption{nullptr, 15}));

// The sound thread ------------------------------------------------------------------------------------

TEST_F(ModuleTest, PushSceneReturnsOnceTheSoundThreadRanTheCommand) {
  Initialize();
  module->PushScene("Town");
  // Read without any wait in between: the command can only be listed here if PushScene itself
  // waited for the sound thread.
  std::vector<RecordingSynth::Executed> executed = module->Synth()->GetExecuted();
  ASSERT_FALSE(executed.empty());
  EXPECT_EQ(executed.back().type, SYNTHCMD_PUSHSCENE);
  EXPECT_STREQ(module->GetSceneName().c_str(), "Town");
  module->PopScene();
  EXPECT_EQ(module->Synth()->GetExecuted().back().type, SYNTHCMD_POPSCENE);
}

TEST_F(ModuleTest, StopSynthJoinsTheThreadAfterItTerminatedAndThenDeletesTheSynth) {
  Initialize();
  module->StopSynth();
  EXPECT_EQ(module->GetSynth(), nullptr);
  EXPECT_FALSE(module->IsSynthInstalled());
  // The probe's object comes and goes first.
  EXPECT_EQ(SynthLog().Take(), (Strings{"made", "deleted", "made", "terminate", "close", "deleted"}));
  // Take emptied the log above, so the empty list that follows shows that a second stop neither
  // closes nor deletes anything again.
  module->StopSynth();
  EXPECT_EQ(SynthLog().Take(), Strings{});
}

TEST_F(ModuleTest, ASoundThreadThatOutlivesTheJoinIsWaitedForBeforeTheSynthGoes) {
  // The synth holds on to the frames it takes until the module has given up the timed join and says
  // so: only then can the thread end, however slowly the machine runs either thread.
  static std::atomic<bool> held{false};
  // Keeps the sound thread inside a frame for as long as held is set, so the thread cannot see the
  // request to end and the timed join has to run out.
  struct StuckSynth : RecordingSynth {
    void ProcessCmdFrame() override {
      while (held) PThread::Sleep(1);
      RecordingSynth::ProcessCmdFrame();
    }
  };
  ScopedSynthFactory stuck(SYNTHDRIVER_DIRECTSOUND, []() -> ZSynthWintel* { return new StuckSynth(); });
  Initialize();
  ASSERT_TRUE(module->WaitForCmdFrame());  // no frame of the start-up left in the thread
  held = true;
  // Runs for each logged text and acts once, on the message about the join. "released" is noted
  // before held is cleared; the other way round, the freed thread could log "terminate" first and
  // the order checked below would depend on chance.
  log.SetHook([](const char* text) {
    if (!held || !strstr(text, "did not end within")) return;
    SynthLog().Add("released");
    held = false;
  });
  module->SetSoundThreadJoinTime(10);
  module->StopSynth();
  log.SetHook(nullptr);
  EXPECT_FALSE(held);
  EXPECT_TRUE(log.Contains(
      "ERROR: ZDllSoundWintel::StopSynth() - the sound thread did not end within 10 ms, waiting for it"));
  Strings events = SynthLog().Take();
  // Must hold before the last four are taken, since end() - 4 on a shorter list would be invalid.
  // Only the tail is compared because the probe and the start-up have logged events of their own.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(Strings(events.end() - 4, events.end()), (Strings{"released", "terminate", "close", "deleted"}));
}

TEST_F(ModuleTest, AThousandFramesRunThroughTheThreadEachOnceInOrder) {
  constexpr u32 Frames = 1000;
  module->SetSoundThreadPeriod(0);
  Initialize();
  for (u32 i = 1; i <= Frames; ++i) {
    // There is one shared frame, so each round waits until the thread has given it back; beginning
    // earlier would overwrite commands still being read.
    ASSERT_TRUE(module->WaitForCmdFrame());
    module->BeginCmdFrame();
    // The size 12 is the 8-byte head and the 4-byte word that carries the running number.
    ASSERT_TRUE(module->AddCmd(SynthCmdWord{{SYNTHCMD_PAUSESOUND, 12}, i}));
    ASSERT_TRUE(module->SendCmdFrameBuffer());
  }
  // Without this last wait the thousandth frame might still be running when the executed records
  // are read.
  ASSERT_TRUE(module->WaitForCmdFrame());
  std::vector<u32> ids;
  for (const RecordingSynth::Executed& record : module->Synth()->GetExecuted()) {
    // Filters out what the start-up sent, so that the ids left must be exactly 1 to 1000: a lost
    // frame, a repeated one or a swap would each show.
    if (record.type == SYNTHCMD_PAUSESOUND) ids.push_back(record.word);
  }
  ASSERT_EQ(ids.size(), Frames);
  for (u32 i = 0; i < Frames; ++i) EXPECT_EQ(ids[i], i + 1);
}

TEST_F(ModuleTest, AHandedFrameWakesTheSoundThreadBeforeItsPeriodEnds) {
  // A period longer than the hang guard: only the hand-over can start the passes after the first.
  module->SetSoundThreadPeriod(4 * HangGuardMilliseconds);
  Initialize();
  for (u32 i = 1; i <= 3; ++i) {
    ASSERT_TRUE(WaitUntil([&] { return module->IsCmdFrameFree(); }));
    module->BeginCmdFrame();
    ASSERT_TRUE(module->AddCmd(SynthCmdWord{{SYNTHCMD_PAUSESOUND, 12}, i}));
    ASSERT_TRUE(module->SendCmdFrameBuffer());
  }
  // The third frame has to be finished too before the records are counted.
  ASSERT_TRUE(WaitUntil([&] { return module->IsCmdFrameFree(); }));
  int paused = 0;
  for (const RecordingSynth::Executed& record : module->Synth()->GetExecuted())
    paused += record.type == SYNTHCMD_PAUSESOUND;
  EXPECT_EQ(paused, 3);
}

TEST_F(ModuleTest, AFrameEndingAtTheBufferEndIsSentAndNothingLongerIs) {
  Initialize();
  ASSERT_TRUE(module->WaitForCmdFrame());
  module->BeginCmdFrame();
  // One record of 65,528 bytes: the end record ends at byte 65,536.
  std::vector<u8> whole = RemoveChainsRecord(SynthCmdFrameSize - 8);
  ASSERT_TRUE(module->AddCmd(whole.data(), u32(whole.size())));
  EXPECT_TRUE(module->SendCmdFrameBuffer());
  ASSERT_TRUE(module->WaitForCmdFrame());
  // The record's 65,528 bytes less head and count, 12 bytes, leave 65,516 bytes or 16,379 ids; the
  // synth has to have seen them all.
  EXPECT_EQ(module->Synth()->removedChains, int(SynthCmdFrameSize - 8 - 12) / 4);

  // A record that would push the end record past the buffer is not written.
  module->BeginCmdFrame();
  std::vector<u8> longer = RemoveChainsRecord(SynthCmdFrameSize - 4);
  // 65,532 bytes and the 8 of the end record make 65,540, four too many. The position staying 0
  // shows that the refusal came before any byte was written.
  EXPECT_FALSE(module->AddCmd(longer.data(), u32(longer.size())));
  EXPECT_EQ(module->m_cmdWriter.GetPosition(), 0u);
  // A frame whose end lies one byte past the buffer is refused by the sender.
  module->m_cmdWriter.position = s32(SynthCmdFrameSize - 7);
  EXPECT_FALSE(module->SendCmdFrameBuffer());
  EXPECT_TRUE(log.Contains("ERROR ZDllSound::SendCmdFrameBuffer() CmdFrame buffer overflow size 65529"));
  EXPECT_TRUE(module->IsCmdFrameFree());
}

TEST_F(ModuleTest, TheFileCommandsTravelInOneFrameAndReturnOnceLoaded) {
  Initialize();
  EXPECT_TRUE(module->SetStreamFileName(0, "streams.wav"));
  EXPECT_TRUE(module->LoadWaveHeaders(48, "Town.whd"));
  // The bank comes last and sends the frame the two calls before it have filled. It returns after
  // the load, so the checks below need no wait.
  EXPECT_TRUE(module->LoadWaveBank(200, "Town.wav"));
  RecordingSynth* synth = module->Synth();
  EXPECT_EQ(synth->GetFrames().back(),
            (std::vector<u32>{SYNTHCMD_SETSTREAMFILENAME, SYNTHCMD_LOADWAVEHEADERS, SYNTHCMD_LOADWAVEBANK}));
  EXPECT_EQ(synth->GetRecords(), (Strings{"stream streams.wav", "headers 48 Town.whd", "bank 200 Town.wav"}));
  EXPECT_EQ(synth->GetWaveHeaderSize(), 48u);
  EXPECT_EQ(synth->GetWaveBankSize(), 200u);
}

TEST_F(ModuleTest, AMissingWaveBankSendsNothingOfItsOwnButWhatWasAddedBeforeIt) {
  Initialize();
  // The count is taken first, so that an unchanged number after the failed load proves that no
  // frame went out.
  size_t frames = module->Synth()->GetFrames().size();
  EXPECT_FALSE(module->LoadWaveBank(-1, "Town.wav"));
  EXPECT_EQ(module->Synth()->GetFrames().size(), frames);
  // Headers without a stream file start a frame of their own; the missing bank still sends them.
  EXPECT_TRUE(module->LoadWaveHeaders(48, "Town.whd"));
  EXPECT_FALSE(module->LoadWaveBank(-1, "Town.wav"));
  EXPECT_EQ(module->Synth()->GetFrames().back(), std::vector<u32>{SYNTHCMD_LOADWAVEHEADERS});
  EXPECT_FALSE(module->LoadWaveHeaders(-1, "Town.whd"));
  // As many characters as the path field has bytes leaves no room for the closing zero, which
  // makes this the shortest path that is refused.
  std::string tooLong(SynthCmdPathSize, 'x');
  EXPECT_FALSE(module->SetStreamFileName(0, tooLong.c_str()));
  EXPECT_TRUE(log.Contains("ERROR: ZDllSound - file path too long"));
}

TEST_F(ModuleTest, FaultsOfTheSoundThreadReachTheHookOnTheMainThread) {
  // Faults are only counted on the sound thread; the check that calls the hook sits in
  // ProcessSynthReplies, which runs on the test's thread, where a failure can be caught.
  ScopedFatalHook hook;
  Initialize();
  ASSERT_TRUE(module->WaitForCmdFrame());
  module->BeginCmdFrame();
  // A head alone, without the word that would name a sound; the synth counts it as one fault.
  ASSERT_TRUE(module->AddCmd(SynthCmdPlain{{SYNTHCMD_STOPSOUND, 8}}));
  ASSERT_TRUE(module->SendCmdFrameBuffer());
  ASSERT_TRUE(module->WaitForCmdFrame());
  EXPECT_CHECK_FAILS(module->ProcessSynthReplies(), "soundThreadFaults == 0");
  EXPECT_TRUE(log.Contains("ERROR: ZDllSound::ProcessSynthReplies() - 1 faults on the sound thread"));
  module->ProcessSynthReplies();  // counted once
}

TEST_F(ModuleTest, StartsTheSoundThreadDroppedAreReportedInAWarningWithoutTheHook) {
  // In this mode the hook only counts its calls, so the 0 expected further down proves that a
  // dropped start is no fatal condition.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  Initialize();
  ASSERT_TRUE(module->WaitForCmdFrame());
  module->BeginCmdFrame();
  // The zeroed record leaves waveHeader at 0, which is the reason the synth gives for dropping the
  // start.
  SynthCmdStartSound2D start{};
  start.common.head = {SYNTHCMD_STARTSOUND2D, sizeof start};
  start.common.startRequest = 1;
  start.common.soundId = 7;
  ASSERT_TRUE(module->AddCmd(&start, sizeof start));
  ASSERT_TRUE(module->SendCmdFrameBuffer());
  ASSERT_TRUE(module->WaitForCmdFrame());
  module->ProcessSynthReplies();
  EXPECT_TRUE(log.Contains("sound 7 dropped: no wave header, or an empty one"));
  EXPECT_TRUE(
      log.Contains("WARNING: ZDllSound::ProcessSynthReplies() - 1 sound starts dropped on the sound thread"));
  EXPECT_EQ(hook.calls(), 0);
  // Emptied so that the search below can only find a warning from the second call.
  log.Clear();
  module->ProcessSynthReplies();
  EXPECT_FALSE(log.Contains("sound starts dropped")) << "counted once";
}

TEST_F(ModuleTest, PauseAllSoundBuffersGoesThroughTheInstalledModule) {
  Initialize();
  system->InstallSound(module.get());
  PauseAllSoundBuffers();
  // The pause has to be carried out by the sound thread before it can be the last executed record.
  ASSERT_TRUE(module->WaitForCmdFrame());
  EXPECT_EQ(module->Synth()->GetExecuted().back().type, SYNTHCMD_PAUSEALLBUFFERS);
  system->InstallSound(nullptr);
}

TEST_F(ModuleTest, ReloadSynthCarriesTheSceneWavesToTheNewSynth) {
  // There is no synth to reload yet, and the call must say so instead of making one.
  EXPECT_FALSE(module->ReloadSynth());
  Initialize();
  module->SetStreamFileName(0, "streams.wav");
  module->LoadWaveHeaders(48, "Town.whd");
  module->LoadWaveBank(200, "Town.wav");
  // The address is kept, not the contents: finding the same block in the new synth shows that it
  // was handed on and not read from the file again.
  const u8* headers = module->Synth()->GetWaveHeaderBlock();
  EXPECT_TRUE(module->ReloadSynth());
  RecordingSynth* synth = module->Synth();
  ASSERT_NE(synth, nullptr);
  EXPECT_EQ(synth->GetWaveHeaderBlock(), headers);
  EXPECT_EQ(synth->GetWaveHeaderSize(), 48u);
  EXPECT_EQ(synth->GetWaveBankSize(), 200u);
  EXPECT_EQ(synth->GetStreamFilePath(), "streams.wav");
  EXPECT_EQ(static_cast<RecordingStreamer*>(synth->GetStreamer())->file, "streams.wav");
  // The new synth runs on its own thread.
  module->PushScene("Town");
  EXPECT_EQ(module->Synth()->GetExecuted().back().type, SYNTHCMD_PUSHSCENE);

  // No new synth: the blocks are freed, once.
  RecordingSynth::initAnswer = false;
  EXPECT_FALSE(module->ReloadSynth());
  EXPECT_EQ(module->GetSynth(), nullptr);
}

// Sending and replies on the test's thread ---------------------------------------------------------

TEST_F(ModuleTest, TheSenderRefusesAFrameNeverBegunAndAFrameWithoutItsEnd) {
  // The counting hook returns, so the failed check does not end the test and the state after it
  // can be examined.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  // No synth or thread was started. The flag alone makes the sender act, and nobody takes the
  // frame away while the test damages it.
  module->SetSynthInstalled(true);
  EXPECT_FALSE(module->SendCmdFrameBuffer());
  EXPECT_TRUE(log.Contains("ERROR: ZDllSound::SendCmdFrameBuffer() Command array uninitialized"));
  module->BeginCmdFrame();
  ASSERT_TRUE(module->AddCmd(SynthCmdPlain{{SYNTHCMD_PUSHSCENE, 8}}));
  // The PUSHSCENE record fills bytes 0 to 7, so this overwrites exactly the end record behind it.
  memset(ZSynthHandOver::CmdFrameBuffer() + 8, 0x55, 8);
  EXPECT_FALSE(module->SendCmdFrameBuffer());
  // One call in all: the frame never begun was refused with a log line only, the damaged one also
  // reached the hook.
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_TRUE(log.Contains("ERROR: ZDllSound::SendCmdFrameBuffer() - Command frame corrupt"));
  EXPECT_TRUE(log.Contains("Check failed: endRecordInPlace"));
  // The hook returned: the frame is still not handed over.
  EXPECT_TRUE(module->IsCmdFrameFree());
  module->SetSynthInstalled(false);
}

// Writes a reply frame as the sound thread would and hands it to the module.
void HandReplies(const std::vector<SynthCmdWord>& replies) {
  // There is one reply buffer, and writing into it is allowed only while the module is not due to
  // read it.
  ASSERT_TRUE(ZSynthHandOver::IsReplyBufferFree());
  ZSynthFrameWriter writer(ZSynthHandOver::ReplyFrameBuffer(), SynthReplyFrameSize);
  writer.Begin();
  for (const SynthCmdWord& reply : replies) ASSERT_TRUE(writer.Append(reply));
  // Signalled last, once the frame is complete, because the reader may use it from this moment on.
  ZSynthHandOver::SignalReplyReady();
}

TEST_F(ModuleTest, RepliesReachTheirSoundsAndUnknownOnesAreLoggedAndSkipped) {
  HandReplies({{{SYNTHCMD_STREAMPENDING, 12}, 3},
               {{SYNTHCMD_SOURCESTARTED, 12}, 4},
               {{0x4242, 12}, 0},
               {{SYNTHCMD_SOURCESTOPPED, 12}, 5}});
  module->ProcessSynthReplies();
  EXPECT_EQ(module->replies,
            (std::vector<Reply>{
                {SYNTHCMD_STREAMPENDING, 3}, {SYNTHCMD_SOURCESTARTED, 4}, {SYNTHCMD_SOURCESTOPPED, 5}}));
  EXPECT_TRUE(log.Contains("ZDllSound::ProcessSynthCmdUnknown SynthCmd type=16962 size=12"));
  // The frame was handed back empty; an empty one changes nothing.
  HandReplies({});
  module->replies.clear();
  module->ProcessSynthReplies();
  EXPECT_EQ(module->replies, std::vector<Reply>{});
  EXPECT_TRUE(ZSynthHandOver::IsReplyBufferFree());
}

TEST_F(ModuleTest, ADamagedReplyFrameIsHandedBackBeforeTheHook) {
  ScopedFatalHook hook;
  ASSERT_TRUE(ZSynthHandOver::IsReplyBufferFree());
  // A size of 6 is less than the 8-byte head itself, so no valid record can have it.
  SynthCmdHead bad{SYNTHCMD_SOURCESTOPPED, 6};
  memcpy(ZSynthHandOver::ReplyFrameBuffer(), &bad, sizeof bad);
  ZSynthHandOver::SignalReplyReady();
  EXPECT_CHECK_FAILS(module->ProcessSynthReplies(), "replyFault == nullptr");
  // A buffer kept back here would block every later reply, so it has to be free although the check
  // failed.
  EXPECT_TRUE(ZSynthHandOver::IsReplyBufferFree());
}

TEST_F(ModuleTest, PushSceneEmptiesAWaitingReplyFrame) {
  HandReplies({{{SYNTHCMD_SOURCESTOPPED, 12}, 5}});
  // The waiting reply belongs to the time before this scene; if it were kept, it could reach a
  // sound of the new scene that has the same id.
  module->PushScene("Town");
  module->ProcessSynthReplies();
  EXPECT_EQ(module->replies, std::vector<Reply>{});
  EXPECT_TRUE(ZSynthHandOver::IsReplyBufferFree());
}

TEST_F(ModuleTest, PausingTwiceIsOnePause) {
  module->Pause(true);
  module->Pause(true);
  EXPECT_TRUE(module->IsPaused());
  // Pauses are not counted: one resume ends both calls above.
  module->Pause(false);
  EXPECT_FALSE(module->IsPaused());
  EXPECT_EQ(module->GetPauseTime(), 0);
}

}  // namespace
