// The synth on one thread: command frames executed record by record, voices chosen and stolen by
// priority, chain blocks, the id lists and the reply frame, and damaged frames counted as faults.
#include "engine/audio/synth/zsynth.h"

#include "engine/audio/synth/zsoundbuffer.h"
#include "engine/audio/synth/zsynthlistener.h"
#include "tests/audio/audiotestsupport.h"

namespace {

using Replies = std::vector<Reply>;
using Ids = std::vector<u32>;

TEST_F(SynthTest, AFrameOfOnlyTheEndRecordChangesNothing) {
  Run([] {});
  EXPECT_EQ(ActiveIds(), Ids{});
  EXPECT_EQ(synth.TakeFaultCount(), 0);
  synth.Update();
  EXPECT_EQ(TakeReplies(), Replies{});
}

TEST_F(SynthTest, StartsTakeVoicesAndAKnownIdOnlyUpdatesItsVoice) {
  Run([&] {
    // The arguments are the id, the priority and the wave header, then the start request and the
    // loop flag; left out, the last two ask for a start.
    AddStart(7, 5, StaticWave);
    // No header, or a header without data: dropped.
    AddStart(8, 5, 0);
    AddStart(9, 5, WaveWithoutData);
    // Neither a start request nor looping: nothing to start.
    AddStart(10, 5, StaticWave, 0, 0);
  });
  EXPECT_EQ(ActiveIds(), Ids{7});
  // A second start for id 7 updates its voice, whatever its start request says.
  Run([&] { AddStart(7, 9, StaticWave, 0, 0); });
  EXPECT_EQ(ActiveIds(), Ids{7});
  // The priority of the second record has replaced the 5 of the first, which shows the voice was
  // updated, not started anew.
  EXPECT_EQ(synth.GetVoice(0)->GetPriority(), 9u);
  EXPECT_EQ(synth.TakeFaultCount(), 0);
}

TEST_F(SynthTest, StartsWithoutAWaveAreDroppedWithALineAndCountedOnce) {
  Run([&] {
    AddStart(8, 5, 0);
    AddStart(9, 5, WaveWithoutData);
    // An update of a sound that never started is no new start.
    AddStart(8, 5, 0, 0, 1);
  });
  EXPECT_EQ(ActiveIds(), Ids{});
  // Two, not three: the repeated record for id 8 carries no start request and isn't counted.
  // Taking the count also resets it, so the next call gives 0.
  EXPECT_EQ(synth.TakeDroppedStartCount(), 2);
  EXPECT_EQ(synth.TakeDroppedStartCount(), 0);
  EXPECT_EQ(synth.TakeFaultCount(), 0) << "damaged data, not a damaged frame";
  EXPECT_TRUE(log.Contains(
      "ERROR: ZSynth::StartSound() - sound 8 dropped: no wave header, or an empty one (wave header 0)"));
  EXPECT_TRUE(log.Contains("sound 9 dropped: no wave header, or an empty one (wave header 144)"));
}

TEST_F(SynthTest, EqualPriorityOnAFullVoiceSetDropsTheSoundAndHigherStealsTheLowest) {
  Run([&] {
    // Fills every voice, with id 3 alone at the lower priority 2.
    for (u32 id = 1; id <= Voices; ++id) AddStart(id, id == 3 ? 2 : 5, StaticWave);
  });
  // Priority 2 only equals the lowest one playing, and a steal needs a higher one.
  Run([&] { AddStart(50, 2, StaticWave); });
  EXPECT_EQ(ActiveIds(), (Ids{1, 2, 3, 4}));
  EXPECT_EQ(synth.GetActiveVoiceCount(), Voices);
  Run([&] { AddStart(51, 3, StaticWave); });
  // Id 51 sits in the third place because it took over the voice of id 3.
  EXPECT_EQ(ActiveIds(), (Ids{1, 2, 51, 4}));
  // The stolen sound is not reported stopped: the module decides when a sound is over.
  synth.Update();
  for (const Reply& reply : TakeReplies()) EXPECT_NE(reply.first, SYNTHCMD_SOURCESTOPPED);
}

class StreamedVoicesTest : public SynthTest {
 protected:
  // Eight voices, of which four play streams with priorities 5 to 8. Every stream slot is taken
  // while four voices are still free.
  StreamedVoicesTest() : SynthTest(8) {
    Run([&] {
      for (u32 id = 1; id <= 4; ++id) AddStart(id, 4 + id, StreamedWave);
    });
  }
};

TEST_F(StreamedVoicesTest, AFifthStreamOfEqualPriorityTakesAFreeVoice) {
  // Priority 5 equals that of the lowest stream, id 1, so nothing is stolen and the sound goes to
  // the fifth voice.
  Run([&] { AddStart(9, 5, StreamedWave); });
  EXPECT_EQ(ActiveIds(), (Ids{1, 2, 3, 4, 9}));
}

TEST_F(StreamedVoicesTest, AFifthStreamOfHigherPriorityStealsTheLowestStream) {
  // Priority 6 beats id 1 with its 5. The new stream takes that voice, and with it the stream
  // slot, although free voices remain.
  Run([&] { AddStart(9, 6, StreamedWave); });
  EXPECT_EQ(ActiveIds(), (Ids{9, 2, 3, 4}));
}

TEST_F(SynthTest, StreamedWavesWithoutAStreamerAreDropped) {
  struct NoStreamer : RecordingSynth {
    // Reports success without making a streamer, so Initialize passes and the synth runs with
    // none.
    bool CreateStreamer() override { return true; }
  } plain;
  ASSERT_TRUE(plain.Initialize());
  GiveWaveHeaders(&plain);
  Begin();
  AddStart(1, 5, StreamedWave);
  // The frame is built with the fixture's helpers but executed by this synth, so Run, which would
  // use the fixture's own, is not called.
  plain.ProcessCmdFrame();
  EXPECT_FALSE(plain.GetVoice(0)->IsActive());
  EXPECT_EQ(plain.TakeDroppedStartCount(), 1);
  EXPECT_TRUE(log.Contains("sound 1 dropped: a streamed wave without a streamer"));
  plain.Close();
}

TEST_F(SynthTest, StreamedVoicesReportPendingOnceThenStartedAndRemovalsStopped) {
  struct SlowVoice : RecordingVoice {
    using RecordingVoice::RecordingVoice;
    void Service() override {
      // The base class runs first because it may set m_ready itself; the line after it then holds
      // a streamed voice back until the test sets `ready`.
      ZSoundBuffer::Service();
      if (IsStreamed()) m_ready = ready;
    }
    bool ready = false;
  };
  struct SlowSynth : RecordingSynth {
    ZSoundBuffer* CreateVoice() override { return new SlowVoice(this); }
  } slow;
  // Set before Initialize, which makes the voices through CreateVoice.
  slow.SetVoiceCount(2);
  ASSERT_TRUE(slow.Initialize());
  GiveWaveHeaders(&slow);
  Begin();
  AddStart(5, 1, StreamedWave);
  AddStart(6, 1, StaticWave);
  slow.ProcessCmdFrame();
  slow.Update();
  slow.Update();
  // Two updates, one report: the wait is announced once, and the static sound 6 announces nothing.
  EXPECT_EQ(TakeReplies(), (Replies{{SYNTHCMD_STREAMPENDING, 5}}));
  // The cast holds because CreateVoice makes nothing but SlowVoice objects; voice 0 plays id 5,
  // the first one started.
  static_cast<SlowVoice*>(slow.GetVoice(0))->ready = true;
  slow.Update();
  EXPECT_EQ(TakeReplies(), (Replies{{SYNTHCMD_SOURCESTARTED, 5}}));
  Begin();
  AddRemove(6);
  AddRemove(77);  // no voice: no reply
  slow.ProcessCmdFrame();
  slow.Update();
  EXPECT_EQ(TakeReplies(), (Replies{{SYNTHCMD_SOURCESTOPPED, 6}}));
  slow.Close();
}

TEST_F(SynthTest, StopsHeldWhileTheReplyBufferIsBusyAreReportedOnceLater) {
  synth.Update();  // the reply frame is now the module's, unread
  Run([&] {
    AddStart(3, 1, StaticWave);
    AddStart(4, 1, StaticWave);
  });
  Run([&] {
    AddRemove(3);
    AddRemove(4);
  });
  // The frame from the first update has not been taken yet, so neither of these updates may write
  // over it; the two stops stay in the synth's list.
  synth.Update();
  synth.Update();
  EXPECT_EQ(TakeReplies(), Replies{});  // the first, empty reply
  // The buffer is free again, so this update sends both held stops in the order they happened and
  // empties the list.
  synth.Update();
  EXPECT_EQ(TakeReplies(), (Replies{{SYNTHCMD_SOURCESTOPPED, 3}, {SYNTHCMD_SOURCESTOPPED, 4}}));
  synth.Update();
  EXPECT_EQ(TakeReplies(), Replies{});
}

TEST_F(SynthTest, RepliesThatDoNotFitTheReplyFrameWaitForTheNext) {
  constexpr u32 Stops = 700;  // an 8,192-byte frame holds 682 of them and its end record
  for (u32 id = 1; id <= Stops; ++id) synth.ReportStopped(id);
  synth.Update();
  Replies first = TakeReplies();
  synth.Update();
  Replies second = TakeReplies();
  // A stop takes 12 bytes and the end record 8: 682 * 12 + 8 = 8192, an exact fit. The other 18 go
  // into the second frame.
  EXPECT_EQ(first.size(), 682u);
  ASSERT_EQ(first.size() + second.size(), Stops);
  for (u32 i = 0; i < Stops; ++i) {
    // The second frame goes on where the first ended: index 682 is its first reply and must carry
    // id 683.
    const Reply& reply = i < first.size() ? first[i] : second[i - first.size()];
    EXPECT_EQ(reply, Reply(SYNTHCMD_SOURCESTOPPED, i + 1));
  }
}

TEST_F(SynthTest, AnIdPastAFullListIsDroppedWithALogLine) {
  // One id more than the list holds; the newest is dropped and the ones already waiting are kept.
  for (u32 id = 1; id <= ZSynth::StoppedIdCapacity + 1; ++id) synth.ReportStopped(id);
  EXPECT_TRUE(log.Contains("ERROR: ZSynth - stopped id list full, id 4097 dropped"));
  size_t reported = 0;
  // 4096 ids at 682 a frame need seven frames, six full ones and a last one with 4; the eighth
  // pass would show any repeat.
  for (int pass = 0; pass < 8; ++pass) {
    synth.Update();
    reported += TakeReplies().size();
  }
  EXPECT_EQ(reported, size_t(ZSynth::StoppedIdCapacity));
}

TEST_F(SynthTest, PopSceneFreesEveryVoiceWithoutReportingStops) {
  Run([&] {
    AddStart(1, 1, StaticWave);
    AddStart(2, 1, StreamedWave);
  });
  Run([&] { AddPlain(SYNTHCMD_POPSCENE); });
  EXPECT_EQ(ActiveIds(), Ids{});
  // The scene's wave headers go with its voices, so a later start needs a new header file.
  EXPECT_EQ(synth.GetWaveHeaderBlock(), nullptr);
  // Once only: of the two voices just the streamed one held a stream slot.
  EXPECT_EQ(static_cast<RecordingStreamer*>(synth.GetStreamer())->releases, 1);
  synth.Update();
  EXPECT_EQ(TakeReplies(), Replies{});
}

TEST_F(SynthTest, PausesListenerMuteAndTermination) {
  Run([&] {
    AddStart(1, 1, StaticWave);
    AddStart(2, 1, StaticWave);
    // Id 2 plays on voice 1, so voice 0 must run on.
    AddWord(SYNTHCMD_PAUSESOUND, 2);
  });
  EXPECT_FALSE(synth.GetVoice(0)->IsPaused());
  EXPECT_TRUE(synth.GetVoice(1)->IsPaused());
  // 68 bytes: the 8-byte head, nine floats of orientation, three of position and 12 bytes left at
  // zero. The middle row of the orientation is the up vector checked below.
  SynthCmdUpdateListener listener{{SYNTHCMD_UPDATELISTENER, 68}, {0, 0, 1, 0, 1, 0, 1, 0, 0}, {5, 6, 7}, {}};
  Run([&] {
    AddPlain(SYNTHCMD_PAUSEALLBUFFERS);
    // A failed ASSERT inside a lambda leaves only the lambda; the test itself goes on.
    ASSERT_TRUE(frame.Append(listener));
  });
  EXPECT_TRUE(synth.GetVoice(0)->IsPaused());
  EXPECT_EQ(synth.GetListener()->Position()[2], 7.0f);
  EXPECT_EQ(synth.GetListener()->UpRow()[1], 1.0f);
  Run([&] { AddPlain(SYNTHCMD_REMOVEALL); });
  EXPECT_EQ(ActiveIds(), Ids{});
  // Removing every sound leaves the synth running; only the terminate command ends it.
  EXPECT_TRUE(synth.IsRunning());
  Run([&] { AddPlain(SYNTHCMD_TERMINATE); });
  EXPECT_FALSE(synth.IsRunning());
}

TEST_F(SynthTest, ADiscErrorIsReportedOnceUntilTheCommandClearsIt) {
  synth.RaiseDiscError();
  synth.Update();
  EXPECT_EQ(TakeReplies(), (Replies{{SYNTHCMD_DVDERROR, 0}}));
  synth.Update();
  EXPECT_EQ(TakeReplies(), Replies{});
  // The same number serves in both directions: as a reply it reports the error, as a command it
  // clears it.
  Run([&] { AddPlain(SYNTHCMD_DVDERROR); });
  synth.Update();
  EXPECT_EQ(TakeReplies(), Replies{});
}

// Chain blocks ---------------------------------------------------------------------------------------

void AddValueFilter(ZSynthFrameWriter* frame, u32 type, float value) {
  // 20 bytes are the 8-byte head and three words. The helper returns void because ASSERT_TRUE
  // needs that, and a failure leaves only the helper.
  ASSERT_TRUE(frame->Append(SynthCmdFilterValue{{type, 20}, 0, value, 0}));
}

TEST_F(SynthTest, AChainBlockInstallsItsChainsAndSkipsOtherRecordsInside) {
  Run([&] {
    AddPlain(SYNTHCMD_STARTCHAINS);
    ASSERT_TRUE(frame.Append(SynthCmdChainBegin{{SYNTHCMD_CHAINBEGIN, 16}, 7, 99}));
    AddValueFilter(&frame, SYNTHCMD_FILTEROCCL, 0.5f);
    AddValueFilter(&frame, SYNTHCMD_FILTEREXCLUSION, 0.0f);  // no filter the synth knows: skipped
    ASSERT_TRUE(frame.Append(SynthCmdFilterDefaultReverb{{SYNTHCMD_FILTERDEFAULTREVERB, 12}, 0}));
    AddPlain(SYNTHCMD_CHAINEND);
    // The second chain has no begin record; its elements are gathered all the same and closed by
    // the next chain end.
    AddValueFilter(&frame, SYNTHCMD_FILTEROBSTRUCTION, -300.0f);
    AddPlain(SYNTHCMD_CHAINEND);
    AddPlain(SYNTHCMD_FILTERCHAINSEND);
  });
  ASSERT_EQ(synth.GetChainCount(), 2);
  const ZSynth::FilterChain& first = synth.GetChain(0);
  EXPECT_EQ(first.flag, 7u);
  EXPECT_EQ(first.word, 99u);
  // Two, since the exclusion record between them left no element behind, not even an empty one.
  ASSERT_EQ(first.elementCount, 2);
  EXPECT_EQ(first.elements[0].kind, ZSynth::CHAINELEMENT_OCCLUSION);
  EXPECT_EQ(first.elements[1].kind, ZSynth::CHAINELEMENT_DEFAULTREVERB);
  EXPECT_EQ(first.elements[1].record, nullptr);
  EXPECT_EQ(synth.GetChain(1).elements[0].kind, ZSynth::CHAINELEMENT_OBSTRUCTION);
  // Each line gives the chain's index and its number of elements, written as the chains are handed
  // to the driver.
  EXPECT_EQ(synth.GetRecords(), (std::vector<std::string>{"chain 0 of 2", "chain 1 of 1"}));
  EXPECT_EQ(synth.TakeFaultCount(), 0);
  // A block without chains leaves none.
  Run([&] {
    AddPlain(SYNTHCMD_STARTCHAINS);
    AddPlain(SYNTHCMD_FILTERCHAINSEND);
  });
  EXPECT_EQ(synth.GetChainCount(), 0);
}

TEST_F(SynthTest, ChainsAndElementsPastThirtyTwoAreIgnoredWithALogLine) {
  Run([&] {
    AddPlain(SYNTHCMD_STARTCHAINS);
    for (int i = 0; i < 33; ++i) AddValueFilter(&frame, SYNTHCMD_FILTEROCCL, 1.0f);
    AddPlain(SYNTHCMD_CHAINEND);
    // With the first chain this makes 34 chain ends; each of these closes an empty chain, which
    // still counts toward the limit of 32.
    for (int i = 0; i < 33; ++i) AddPlain(SYNTHCMD_CHAINEND);
    AddPlain(SYNTHCMD_FILTERCHAINSEND);
  });
  EXPECT_EQ(synth.GetChainCount(), ZSynth::MaxChains);
  EXPECT_EQ(synth.GetChain(0).elementCount, ZSynth::MaxChainElements);
  EXPECT_TRUE(log.Contains("ERROR: ZSynth - chain 0: elements past 32 ignored"));
  EXPECT_TRUE(log.Contains("ERROR: ZSynth - chains past 32 ignored"));
  // Going over a limit is logged but is no fault: the records themselves are well formed.
  EXPECT_EQ(synth.TakeFaultCount(), 0);
}

TEST_F(SynthTest, RemoveChainsHandsEveryIdToTheDriver) {
  Begin();
  // A 12-byte head and three ids of 4 bytes, 24 in all.
  u8 record[12 + 3 * 4];
  SynthCmdRemoveChains head{{SYNTHCMD_REMOVECHAINS, sizeof record}, 3};
  memcpy(record, &head, sizeof head);
  memset(record + sizeof head, 0, 12);
  ASSERT_TRUE(frame.Append(record, sizeof record));
  head.count = 4;  // more ids than the record holds: refused
  memcpy(record, &head, sizeof head);
  ASSERT_TRUE(frame.Append(record, sizeof record));
  Execute();
  // Only the first record reached the driver. The second claims four ids, which need 28 bytes, and
  // is refused as a whole, so its three ids are not handed over either.
  EXPECT_EQ(synth.removedChains, 3);
  EXPECT_EQ(synth.TakeFaultCount(), 1);
}

// Faults -------------------------------------------------------------------------------------------

TEST_F(SynthTest, UnknownCommandsAndFiltersOutsideAChainBlockAreFaultsAndTheFrameGoesOn) {
  Run([&] {
    // Its size is valid although the synth has no use for the type, so the walk can step over it
    // to the next record. That's why the start at the end of the frame still runs.
    AddPlain(SYNTHCMD_STOPSOUND);
    AddValueFilter(&frame, SYNTHCMD_FILTEREXCLUSION, 0.0f);
    AddStart(1, 1, StaticWave);
  });
  EXPECT_EQ(synth.TakeFaultCount(), 2);
  EXPECT_EQ(synth.TakeFaultCount(), 0);
  EXPECT_EQ(ActiveIds(), Ids{1});
  // Byte 8 lies just after the 8-byte stop record; 67 and 20 are the type and size of the filter
  // record.
  EXPECT_TRUE(log.Contains("ERROR: ZSynth::ProcessCmdFrame() - unknown command: type 67, size 20 at byte 8"));
}

struct DamagedFrame {
  const char* name;
  std::vector<u32> words;  // the frame's first words; the rest of the buffer stays as it was
  // Part of the log line that names the fault.
  const char* fault;
};

class DamagedFrameTest : public SynthTest, public ::testing::WithParamInterface<DamagedFrame> {};

TEST_P(DamagedFrameTest, EndsTheFrameAsAFault) {
  std::vector<u32> words = GetParam().words;
  u8* buffer = ZSynthHandOver::CmdFrameBuffer();
  // Whatever follows the damage reads as end records; records filling the whole buffer leave no
  // room for one.
  SynthCmdHead filler =
      words.empty() ? SynthCmdHead{SYNTHCMD_PAUSEALLBUFFERS, 8} : SynthCmdHead{SYNTHCMD_END, SYNTHCMD_END};
  // Filling the whole buffer makes the result independent of what earlier frames left there. The
  // empty case gets valid pause records up to the last byte, so the walk reaches the end of the
  // buffer without an end record.
  for (u32 at = 0; at < SynthCmdFrameSize; at += 8) memcpy(buffer + at, &filler, sizeof filler);
  if (!words.empty()) memcpy(buffer, words.data(), words.size() * sizeof(u32));
  Execute();
  EXPECT_EQ(synth.TakeFaultCount(), 1);
  EXPECT_TRUE(log.Contains(GetParam().fault));
  u32 first;
  memcpy(&first, buffer, sizeof first);
  // The end record at the front keeps a damaged frame from being executed a second time.
  EXPECT_EQ(first, SYNTHCMD_END);  // consumed all the same
}

// A size must be a multiple of 4 and at least 8; 4 and 10 break one rule each and share a message.
// 116 passes both, so the last case is caught only by comparing it with the size of a start
// record.
INSTANTIATE_TEST_SUITE_P(
    Frames, DamagedFrameTest,
    ::testing::Values(DamagedFrame{"SizeBelowEight", {SYNTHCMD_PAUSEALLBUFFERS, 4}, "size below 8"},
                      DamagedFrame{"SizeNotAMultipleOfFour", {SYNTHCMD_PAUSEALLBUFFERS, 10}, "size below 8"},
                      DamagedFrame{"RecordPastTheBuffer", {SYNTHCMD_PAUSEALLBUFFERS, 0x20000}, "runs past"},
                      DamagedFrame{"NoEndRecord", {}, "no end record"},
                      DamagedFrame{
                          "StartRecordTooShort", {SYNTHCMD_STARTSOUND3D, 116, 0}, "record too short"}),
    [](const ::testing::TestParamInfo<DamagedFrame>& info) { return info.param.name; });

TEST_F(SynthTest, AFilePathWithoutItsEndIsRefused) {
  SynthCmdFile file;
  // Fills the path to its last byte, so it has no terminating zero. The head and the file size are
  // overwritten too and must be set after this.
  memset(&file, 'x', sizeof file);
  file.head = SynthCmdHead{SYNTHCMD_LOADWAVEHEADERS, sizeof file};
  file.fileSize = 10;
  Begin();
  ASSERT_TRUE(frame.Append(file));
  Execute();
  EXPECT_EQ(synth.TakeFaultCount(), 1);
  // The refusal comes before the driver is called, so no load was recorded.
  EXPECT_EQ(synth.GetRecords(), std::vector<std::string>{});
}

}  // namespace
