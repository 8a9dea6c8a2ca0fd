/*
 * Turns command frames into playing voices and filter chains, and what the voices do back into
 * reply records. ProcessCmdFrame walks a frame record by record; a start looks up its wave header,
 * finds or steals a voice and hands it the record. Update then services the voices, and started,
 * pending and stopped ids wait in three lists until a reply frame is free. The voice array is
 * packed: its first m_allocatedVoices entries are non-null, which the loops rely on. Chain
 * elements point into the command frame and are not copies.
 */
#include "engine/audio/synth/zsynth.h"

#include <cstring>

#include "engine/audio/synth/zsoundbuffer.h"
#include "engine/audio/synth/zsoundstreamer.h"
#include "engine/audio/synth/zsynthlistener.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// An id reply is a head of 8 bytes plus one word, 12 bytes; the disc error reply is a bare head.
constexpr u32 ReplySize = sizeof(SynthCmdWord);
constexpr u32 DiscErrorReplySize = sizeof(SynthCmdPlain);

// The filter records of a chain block: the element each makes and the size it needs.
struct ChainFilter {
  u32 type;
  s32 kind;
  u32 size;
};
// The size is the least a record may have, checked in AddChainElement; the default reverb needs no
// more than a head.
constexpr ChainFilter ChainFilters[] = {
    {SYNTHCMD_FILTEROCCL, ZSynth::CHAINELEMENT_OCCLUSION, sizeof(SynthCmdFilterValue)},
    {SYNTHCMD_FILTERREVERB, ZSynth::CHAINELEMENT_REVERB, sizeof(SynthCmdFilterReverb)},
    {SYNTHCMD_FILTERDEFAULTREVERB, ZSynth::CHAINELEMENT_DEFAULTREVERB, sizeof(SynthCmdPlain)},
    {SYNTHCMD_FILTEROBSTRUCTION, ZSynth::CHAINELEMENT_OBSTRUCTION, sizeof(SynthCmdFilterValue)},
};

const ChainFilter* FindChainFilter(u32 type) {
  for (const ChainFilter& filter : ChainFilters) {
    if (filter.type == type) return &filter;
  }
  return nullptr;
}

}  // namespace

ZSynth::ZSynth() {}

// The derived driver is already destroyed here, so a virtual call would reach only the base's
// version; the non-virtual ReleaseOwned does the work. Close has to run earlier, while the driver
// is whole.
ZSynth::~ZSynth() { ReleaseOwned(); }

// Life ----------------------------------------------------------------------------------------------

bool ZSynth::Open() {
  if (!InitDriver()) return false;
  AllocateBuffers();
  CreateStreamer();
  SetRunning(true);
  return true;
}

bool ZSynth::AllocateBuffers() {
  // A repeated call starts over: the old voices go first, so none leaks and the count restarts at
  // 0.
  DeleteVoices();
  int count = m_voiceCount > 0 ? m_voiceCount : 0;
  // The extra entry keeps the array at least one long even with no voices; the trailing () sets
  // the entries to null.
  m_voices = new ZSoundBuffer*[size_t(count) + 1]();
  for (int i = 0; i < count; ++i) {
    // A voice that CreateVoice could not make is skipped without leaving a gap: with 16 asked for
    // and one failing, entries 0 to 14 are filled and m_allocatedVoices is 15.
    if (ZSoundBuffer* voice = CreateVoice()) m_voices[m_allocatedVoices++] = voice;
  }
  SysCom->SetSource(ZSRC)->Printf("Allocated %d buffers", m_allocatedVoices);
  AfterAllocateHook();
  return true;
}

void ZSynth::Close() {
  ResetSceneState();
  if (m_streamer) m_streamer->Close();
  ReleaseOwned();
}

// Pointers are set to null as their objects go, because this runs twice when Close is followed by
// the destructor.
void ZSynth::ReleaseOwned() {
  delete m_streamer;
  m_streamer = nullptr;
  m_streamFilePath.clear();
  m_waveHeaders.Free();
  delete m_listener;
  m_listener = nullptr;
  DeleteVoices();
}

void ZSynth::DeleteVoices() {
  if (!m_voices) return;
  for (int i = 0; i < m_allocatedVoices; ++i) delete m_voices[i];
  delete[] m_voices;
  m_voices = nullptr;
  m_allocatedVoices = 0;
}

void ZSynth::SetListener(ZSynthListener* listener) {
  // The synth owns the listener it is given, so the one before is deleted; the new one must be a
  // different object.
  delete m_listener;
  m_listener = listener;
}

void ZSynth::SetStreamer(ZSoundStreamer* streamer) {
  delete m_streamer;
  m_streamer = streamer;
}

void ZSynth::SetCmdFrame(u8* frame, u32 capacity) {
  m_cmdFrame = frame;
  m_cmdCapacity = capacity;
}

// The buffer stays the caller's. Replacing the writer drops the old write position, so
// ResetReplyBuffer has to begin the new frame before replies are added.
void ZSynth::SetReplyFrame(u8* frame, u32 capacity) { m_reply = ZSynthFrameWriter(frame, capacity); }

ZSoundBuffer* ZSynth::GetVoice(int index) const {
  return m_voices && index >= 0 && index < m_allocatedVoices ? m_voices[index] : nullptr;
}

// Scenes and waves -------------------------------------------------------------------------------------

void ZSynth::OnPushScene() {
  // The reply frame is written only in Update, where the synth owns it; the module empties a ready
  // reply frame itself when it pushes the scene.
  m_discErrorReported = false;
}

void ZSynth::OnPopScene() { ResetSceneState(); }

void ZSynth::ResetSceneState() {
  m_waveHeaders.Free();
  m_streamFilePath.clear();
  m_chainCount = 0;
  for (int i = 0; i < m_allocatedVoices; ++i) {
    m_voices[i]->Stop();
    m_voices[i]->Free();
  }
  // The slots are given back only after the loop above has stopped and freed the voices that used
  // them.
  if (m_streamer) m_streamer->ReleaseAll();
  // The voices stopped here belong to the scene that went: none of them is reported.
  m_started.count = m_stopped.count = m_pending.count = 0;
}

const WaveHeader* ZSynth::GetWaveHeader(u32 offset) {
  if (offset == 0 || !m_waveHeaders.Data() || offset % 4 != 0) return nullptr;
  // The sum is made in 64 bits: an offset of 0xFFFFFFFC plus the header size would wrap in 32 bits
  // and pass as a small number.
  if (u64(offset) + sizeof(WaveHeader) > m_waveHeaders.Size()) return nullptr;
  return reinterpret_cast<const WaveHeader*>(m_waveHeaders.Data() + offset);
}

float ZSynth::GetWaveLength(const WaveHeader* header) {
  if (!header || header->sampleRate == 0 || header->channels == 0) return 0.0f;
  // frameCount covers all channels together, hence the second division: 96000 frames at 48000 Hz
  // in 2 channels last 1 second.
  return float(header->frameCount) / float(header->sampleRate) / float(header->channels);
}

bool ZSynth::SetStreamFileName(u32 size, const char* path) {
  (void)size;
  if (!path) return true;
  // The path is kept even when the streamer then fails to open it; without a streamer, keeping it
  // counts as success.
  m_streamFilePath = path;
  return !m_streamer || m_streamer->OpenFile(path);
}

// The command frame ------------------------------------------------------------------------------------

void ZSynth::ProcessCmdFrame() {
  if (!m_cmdFrame) return;
  ZSynthFrameReader reader(m_cmdFrame, m_cmdCapacity);
  SynthCmdView record;
  while (reader.Next(&record)) ExecuteRecord(record, &reader);
  // A damaged frame is found only on reaching the damage, so the records before it have been
  // executed. The view passed here is made up, with type and size 0, to carry the byte position
  // into the log.
  if (reader.GetFault()) {
    Fault(reader.GetFault(), SynthCmdView{0, 0, reader.GetPosition(), nullptr});
  }
  // Done after a fault too, so the same frame is not executed again.
  MarkFrameConsumed(m_cmdFrame, m_cmdCapacity);
}

void ZSynth::ExecuteRecord(const SynthCmdView& record, ZSynthFrameReader* reader) {
  switch (record.type) {
    case SYNTHCMD_STARTSOUND2D:
    case SYNTHCMD_STARTSOUND3D:
      return StartSound(record);
    case SYNTHCMD_REMOVESOUND:
      return RemoveSound(record);
    case SYNTHCMD_REMOVEALL:
      return RemoveAll();
    case SYNTHCMD_UPDATELISTENER:
      return UpdateListener(record);
    case SYNTHCMD_STARTCHAINS:
      // The reader goes along because the block's records follow in the same frame; RunChainBlock
      // takes them off it, and the walk resumes behind the block.
      return RunChainBlock(record, reader);
    case SYNTHCMD_REMOVECHAINS:
      return RemoveChainsCommand(record);
    case SYNTHCMD_PAUSESOUND:
      return PauseSound(record);
    case SYNTHCMD_PUSHSCENE:
      // A disc error that still stands is reported again after a push, since only its reported
      // flag is cleared.
      return OnPushScene();
    case SYNTHCMD_POPSCENE:
      return OnPopScene();
    case SYNTHCMD_LOADWAVEBANK:
    case SYNTHCMD_LOADWAVEHEADERS:
    case SYNTHCMD_SETSTREAMFILENAME:
      return FileCommand(record);
    case SYNTHCMD_MUTEALL: {
      SynthCmdWord mute;
      if (!record.Read(&mute)) return Fault("record too short", record);
      return MuteAll(mute.value);
    }
    case SYNTHCMD_TERMINATE:
      // Only clears the flag; the remaining records of this frame are still executed.
      return SetRunning(false);
    case SYNTHCMD_DVDERROR:
      m_discError = m_discErrorReported = false;
      return;
    case SYNTHCMD_PAUSEALLBUFFERS:
      return PauseAll();
    default:
      return Fault("unknown command", record);
  }
}

void ZSynth::StartSound(const SynthCmdView& record) {
  // Checked against the struct of the record's own type, because ApplyCommand receives the data
  // and the type but no size.
  u32 required =
      record.type == SYNTHCMD_STARTSOUND2D ? sizeof(SynthCmdStartSound2D) : sizeof(SynthCmdStartSound3D);
  SynthCmdStartSound start;
  if (record.size < required || !record.Read(&start)) return Fault("record too short", record);
  const WaveHeader* header = GetWaveHeader(start.waveHeader);
  if (!header || header->dataOffset == 0) return DropStart(start, "no wave header, or an empty one");
  if (header->IsStreamed() && !m_streamer) return DropStart(start, "a streamed wave without a streamer");
  // A sound that has its voice only updates it, whatever its start request says.
  if (ZSoundBuffer* voice = FindActiveVoice(start.soundId))
    return voice->ApplyCommand(record.data, record.type);
  // A plain update of a sound without a voice ends here. A looping sound goes on even without a
  // start request, so it can get a voice later when one comes free.
  if (start.startRequest == 0 && start.looping == 0) return;
  // Every voice plays a sound of at least its priority: the start yields, as priorities decide.
  ZSoundBuffer* voice = ChooseVoice(start.priority, header, 1);
  if (!voice) return;
  voice->SetLooping(start.looping != 0);
  // A voice whose Create failed is freed at once, and the record is applied only after Create
  // succeeded.
  if (!voice->Create(header, s32(start.voiceMode))) {
    voice->Free();
    return DropStart(start, "no stream slot or device buffer for its voice");
  }
  voice->ApplyCommand(record.data, record.type);
}

void ZSynth::DropStart(const SynthCmdStartSound& start, const char* why) {
  // Only the request itself counts: a looping sound asks again every frame.
  if (start.startRequest == 0) return;
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZSynth::StartSound() - sound %u dropped: %s (wave header %u)",
                                  start.soundId, why, start.waveHeader);
  ++m_droppedStarts;
}

ZSoundBuffer* ZSynth::FindActiveVoice(u32 soundId) {
  for (int i = 0; i < m_allocatedVoices; ++i) {
    if (m_voices[i]->IsActive() && m_voices[i]->GetSoundId() == soundId) return m_voices[i];
  }
  return nullptr;
}

void ZSynth::RemoveSound(const SynthCmdView& record) {
  SynthCmdRemoveSound remove;
  if (!record.Read(&remove)) return Fault("record too short", record);
  for (int i = 0; i < m_allocatedVoices; ++i) {
    // Goes on after a match, unlike FindActiveVoice, so that every active voice with this id
    // stops.
    if (m_voices[i]->IsActive() && m_voices[i]->GetSoundId() == remove.soundId) m_voices[i]->Stop();
  }
}

void ZSynth::RemoveAll() {
  // Idle voices are freed as well, and ids already queued for replies stay queued, unlike in
  // ResetSceneState.
  for (int i = 0; i < m_allocatedVoices; ++i) m_voices[i]->Free();
}

void ZSynth::UpdateListener(const SynthCmdView& record) {
  SynthCmdUpdateListener update;
  if (!record.Read(&update)) return Fault("record too short", record);
  if (m_listener) m_listener->Update(update);
}

// Fills m_chains in place from index 0, overwriting the previous block. `chain` is the index being
// filled and moves on only at a chain end; `elements` counts the filters accepted for it.
void ZSynth::RunChainBlock(const SynthCmdView& start, ZSynthFrameReader* reader) {
  int chain = 0;
  int elements = 0;
  bool dropped = false;
  SynthCmdView record;
  while (reader->Next(&record)) {
    switch (record.type) {
      case SYNTHCMD_CHAINBEGIN: {
        SynthCmdChainBegin begin;
        if (!record.Read(&begin)) {
          Fault("record too short", record);
        } else if (chain < MaxChains) {
          m_chains[chain].flag = begin.flag;
          m_chains[chain].word = begin.word;
        }
        break;
      }
      case SYNTHCMD_CHAINEND:
        // A chain is installed once its element count is known. With 33 chains in a block, 0 to 31
        // are installed, the last only sets `dropped`, and the count ends at 32.
        if (chain < MaxChains) {
          m_chains[chain].elementCount = elements;
          InstallChain(m_chains[chain], chain);
          ++chain;
        } else {
          dropped = true;
        }
        elements = 0;
        break;
      case SYNTHCMD_FILTERCHAINSEND:
        if (dropped) SysCom->SetSource(ZSRC)->Printf("ERROR: ZSynth - chains past %d ignored", MaxChains);
        m_chainCount = chain;
        ChainsComplete();
        ShowChains();
        return;
      default:
        // Filters join the chain; other records have no place in a chain block.
        if (const ChainFilter* filter = FindChainFilter(record.type))
          AddChainElement(record, filter->kind, filter->size, chain, &elements);
        break;
    }
  }
  // The frame ended (or broke off) inside the block: the chains of the block stand as they are.
  m_chainCount = chain;
  // ChainsComplete is not called on this path. If the reader stopped on damage, ProcessCmdFrame
  // logs that as well, so one broken block can count as two faults.
  Fault("chain block without SYNTHCMD_FILTERCHAINSEND", start);
}

void ZSynth::AddChainElement(const SynthCmdView& record, s32 kind, u32 requiredSize, int chain,
                             int* elements) {
  if (record.size < requiredSize) return Fault("record too short", record);
  if (chain >= MaxChains) return;
  if (*elements >= MaxChainElements) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZSynth - chain %d: elements past %d ignored", chain,
                                    MaxChainElements);
    return;
  }
  // The element keeps a pointer into the command frame, so InstallChain must take what it needs
  // while the frame is being executed.
  const u8* data = kind == CHAINELEMENT_DEFAULTREVERB ? nullptr : record.data;
  m_chains[chain].elements[(*elements)++] = ChainElement{data, kind};
}

void ZSynth::RemoveChainsCommand(const SynthCmdView& record) {
  SynthCmdRemoveChains remove;
  if (!record.Read(&remove)) return Fault("record too short", record);
  // Dividing the space left avoids the overflow that count * 4 could have: with 8 bytes behind the
  // struct, 2 ids fit and a count of 3 is a fault.
  if (remove.count > (record.size - sizeof remove) / sizeof(u32))
    return Fault("count past the record", record);
  RemoveChains(record.data + sizeof remove, remove.count);
}

void ZSynth::PauseSound(const SynthCmdView& record) {
  SynthCmdWord pause;
  if (!record.Read(&pause)) return Fault("record too short", record);
  if (ZSoundBuffer* voice = FindActiveVoice(pause.value)) voice->SetPause(true);
}

void ZSynth::PauseAll() {
  for (int i = 0; i < m_allocatedVoices; ++i) {
    if (m_voices[i]->IsActive()) m_voices[i]->SetPause(true);
  }
}

void ZSynth::FileCommand(const SynthCmdView& record) {
  // The path is copied out of the frame and must end inside its field.
  SynthCmdFile file;
  if (!record.Read(&file)) return Fault("record too short", record);
  if (!memchr(file.path, 0, sizeof file.path)) return Fault("path without its end", record);
  switch (record.type) {
    case SYNTHCMD_LOADWAVEBANK:
      LoadWaveBankFile(file.fileSize, file.path);
      break;
    case SYNTHCMD_LOADWAVEHEADERS:
      // An empty path leaves the present header block as it is.
      if (!file.path[0]) break;
      LoadWaveHeaderFile(file.fileSize, file.path);
      break;
    default:
      SetStreamFileName(file.fileSize, file.path);
      break;
  }
}

void ZSynth::Fault(const char* what, const SynthCmdView& record) {
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZSynth::ProcessCmdFrame() - %s: type %u, size %u at byte %u", what,
                                  record.type, record.size, record.offset);
  // Atomic, as the main thread takes and clears the count while the sound thread adds to it.
  ++m_faults;
}

// Voices -------------------------------------------------------------------------------------------------

ZSoundBuffer* ZSynth::ChooseVoice(u32 priority, const WaveHeader* header, int flag) {
  (void)flag;
  ZSoundBuffer* firstFree = nullptr;
  ZSoundBuffer* lowestStream = nullptr;
  ZSoundBuffer* lowestStatic = nullptr;
  int streams = 0;
  // Counted afresh on each call, before the new sound has its voice, so GetActiveVoiceCount tells
  // the state at the latest choice.
  m_activeVoices = 0;
  for (int i = 0; i < m_allocatedVoices; ++i) {
    ZSoundBuffer* voice = m_voices[i];
    if (!voice->IsActive()) {
      if (!firstFree) firstFree = voice;
      continue;
    }
    ++m_activeVoices;
    // On equal priority the earlier voice is kept.
    ZSoundBuffer*& lowest = voice->IsStreamed() ? lowestStream : lowestStatic;
    if (voice->IsStreamed()) ++streams;
    if (!lowest || voice->GetPriority() < lowest->GetPriority()) lowest = voice;
  }
  // A streamed wave may steal here even when another voice is free, as the limit is on streams.
  // With streamed priorities 5, 3, 3 and 9, a new sound of 4 takes the first voice of 3.
  // lowestStream is non-null because streams were counted.
  if (header && header->IsStreamed() && streams == MaxStreamedVoices) {
    return priority > lowestStream->GetPriority() ? lowestStream : firstFree;
  }
  if (firstFree) return firstFree;
  // Every voice plays: only a sound of lower priority gives its voice up. With none that is not
  // streamed (or no voices at all) the new sound is dropped.
  return lowestStatic && priority > lowestStatic->GetPriority() ? lowestStatic : nullptr;
}

void ZSynth::UpdateBuffers() {
  for (int i = 0; i < m_allocatedVoices; ++i) {
    ZSoundBuffer* voice = m_voices[i];
    if (!voice->IsActive()) continue;
    // Service comes before the checks, so data that arrived is seen in the same pass.
    voice->Service();
    if (voice->IsStarted() || voice->IsPaused()) continue;
    // Only streamed sounds are reported as started or pending; a streamed one that is not ready is
    // reported pending once, then started in a later pass.
    if (voice->IsReady()) {
      voice->Start();
      if (voice->IsStreamed()) AddId(&m_started, voice->GetSoundId());
    } else if (voice->IsStreamed() && !voice->IsPendingReported()) {
      AddId(&m_pending, voice->GetSoundId());
      voice->SetPendingReported();
    }
  }
}

void ZSynth::ReportStopped(u32 soundId) { AddId(&m_stopped, soundId); }

void ZSynth::AddId(IdList* list, u32 soundId) {
  if (list->count >= list->capacity) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZSynth - %s id list full, id %u dropped", list->name, soundId);
    return;
  }
  list->ids[list->count++] = soundId;
}

// Replies ------------------------------------------------------------------------------------------------

void ZSynth::Update() {
  UpdateBuffers();
  // While the module holds the reply frame, the voices are still serviced and their ids stay in
  // the lists for a later pass.
  if (!IsReplyBufferFree()) return;
  ResetReplyBuffer();
  WriteReplies();
  m_reply.WriteEnd();
  HandOverReplies();
}

void ZSynth::ResetReplyBuffer() {
  if (m_reply.frame) m_reply.Begin();
}

bool ZSynth::HandOverReplies() {
  SignalReplyReady();
  return true;
}

void ZSynth::WriteReplies() {
  BeforeRepliesHook();
  if (!m_reply.IsBegun()) return;
  bool discErrorDue = m_discError && !m_discErrorReported;
  // Room is held back for the disc error, so a long queue of ids cannot crowd it out.
  u32 reserve = discErrorDue ? DiscErrorReplySize : 0;
  // Later kinds wait while an earlier one still has ids queued, so the reply order holds.
  if (WriteIdReplies(&m_pending, SYNTHCMD_STREAMPENDING, &m_reply, reserve) &&
      WriteIdReplies(&m_started, SYNTHCMD_SOURCESTARTED, &m_reply, reserve)) {
    WriteIdReplies(&m_stopped, SYNTHCMD_SOURCESTOPPED, &m_reply, reserve);
  }
  // Marked as reported only when the record went in; otherwise the next reply frame tries again.
  if (discErrorDue && m_reply.AppendPlain(SYNTHCMD_DVDERROR)) m_discErrorReported = true;
}

bool ZSynth::WriteIdReplies(IdList* list, u32 type, ZSynthFrameWriter* writer, u32 reserve) {
  int written = 0;
  // HasRoomFor also counts the end record. In an empty 40-byte frame with 8 bytes reserved, two
  // ids fit (12 + 20 + 8 = 40), a third does not, and the disc error then fills the reserve.
  while (written < list->count && writer->HasRoomFor(ReplySize + reserve)) {
    writer->Append(SynthCmdWord{{type, ReplySize}, list->ids[written]});
    ++written;
  }
  list->count -= written;
  // The source and target ranges may overlap, which memmove allows and memcpy does not.
  memmove(list->ids, list->ids + written, size_t(list->count) * sizeof(u32));
  return list->count == 0;
}
