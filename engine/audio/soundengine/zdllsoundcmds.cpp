// The portable frame writers of the per-frame pass: removals, the chains to remove, the start and
// update records of the audible objects in ascending priority, and the reverb lookup the chain
// writer uses. Records are appended only when they and the end record fit the frame.
#include <cstring>

#include "engine/audio/soundengine/zdllsound.h"
#include "engine/system/zsyscom.h"

namespace {

// Wave identifiers that name no playable wave.
bool IsPlayableWaveWord(u32 word) { return word > 1; }

// Bytes of a room object's reverb and where an environment definition keeps it.
constexpr u32 EnvironmentDefinitionSize = 228;
constexpr u32 EnvironmentReverbOffset = 132;
static_assert(EnvironmentReverbOffset + sizeof(SynthReverbRecord) == EnvironmentDefinitionSize);

}  // namespace

void ZDllSound::BuildCmdFrame(const std::vector<REF>& candidates, REFTAB* stopList) {
  REFTABITER it;
  stopList->StartLoop(&it);
  for (uword id = stopList->GetNextNoCheck(&it); it.block; id = stopList->GetNextNoCheck(&it))
    AddRemoval(REF(id));
  for (REF id : candidates) AddRemoval(id);
  AddRemoveChains();
  AddChainCommands();
  AddSourceCommands();
  AddListenerCommand();
}

void ZDllSound::AddRemoval(REF id) {
  // A removal that does not fit goes with the next frame that is sent.
  if (!AddCmd(SynthCmdRemoveSound{{SYNTHCMD_REMOVESOUND, sizeof(SynthCmdRemoveSound)}, u32(id), 0}))
    m_deferredStopList.AddOnce(id);
}

void ZDllSound::AddRemoveChains() {
  if (!m_graph || m_graph->GetRemovedChains().empty()) return;
  const std::vector<s32>& removed = m_graph->GetRemovedChains();
  u8 record[sizeof(SynthCmdRemoveChains) + 4 * ZSoundGraph::MaxChains];
  const u32 count = u32(std::min<size_t>(removed.size(), ZSoundGraph::MaxChains));
  const SynthCmdRemoveChains head{{SYNTHCMD_REMOVECHAINS, u32(sizeof head + 4 * count)}, count};
  memcpy(record, &head, sizeof head);
  for (u32 i = 0; i < count; ++i) memcpy(record + sizeof head + 4 * i, &removed[i], 4);
  AddCmd(record, head.head.size);
}

void ZDllSound::AddSourceCommands() {
  int written = 0;
  for (REF id : m_priorityIds) {
    if (written++ == MaxSourceCommands) break;
    AddSourceCommand(id);
  }
}

bool ZDllSound::AddSourceCommand(REF id) {
  ZSoundObject* record = m_objects.GetObject(id);
  if (!record) return false;
  const u8* wave = m_bank.GetWave(m_bank.GetObject(record->sound));
  if (!wave) {
    const char* name = m_bank.GetNameByOffset(record->sound);
    SysCom->SetSource(ZSRC)->Printf("Warning: ZDllSound::AddSourceCommands couldn't get Wave for %s",
                                    name ? name : "(null)");
    return false;
  }
  const u32 waveWord = ZSoundBank::GetWaveWord(wave);
  if (!IsPlayableWaveWord(waveWord)) return false;
  SynthCmdStartSound3D command;
  memset(&command, 0, sizeof command);
  const bool start = record->state == SOUNDSTATE_TOSTART;
  SynthCmdStartSound& common = command.common;
  common.startRequest = start ? 1 : 0;
  common.chain = record->chainCount > 0 ? record->chains[0] : -1;
  common.priority = u32(record->priority);
  common.looping = record->flags & SOUNDFLAG_LOOPING ? 1 : 0;
  common.soundId = u32(id);
  common.waveHeader = waveWord & ~1u;
  common.voiceMode = u32(record->type);
  u32 size = 0;
  if (!FillStartCommand(*record, &command, &size) || !AddCmd(&command, size)) return false;
  // A start that did not fit stays due and goes with the next frame.
  if (start) record->state = SOUNDSTATE_PLAYING;
  return true;
}

bool ZDllSound::FindReverb(u32 reference, SynthReverbRecord* out) {
  if (IsEnvironmentDefinitionOn()) {
    u32 size = 0;
    const u8* block = ResolveEnvironmentHandle(reference, &size);
    if (!block || size != EnvironmentDefinitionSize) return false;
    memcpy(out, block + EnvironmentReverbOffset, sizeof *out);
    return true;
  }
  const u8* room = m_bank.GetObject(reference);
  if (ZSoundBank::KindOf(room) != SOUNDBANK_ROOM) return false;
  memcpy(out, room, sizeof *out);
  return true;
}
