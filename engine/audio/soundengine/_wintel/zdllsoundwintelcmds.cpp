// The frame writers of this platform: the chain block that gives the synth the sound graph's
// filter chains, the start and update records of the audible objects and the listener record.
// The chain block is measured first and written only when it fits whole, so the synth never meets
// a chain block without its end.
#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/audio/synth/_wintel/zeaxreverb.h"
#include "engine/system/zsyscom.h"

namespace {

// Returns the record's size in both modes, so the measuring pass and the writing pass run through
// the same code and cannot disagree about a record's length. The result does not tell whether
// AddCmd took the record.
template <class Record>
u32 Put(ZDllSound* module, const Record& record, bool count) {
  if (!count) module->AddCmd(record);
  return sizeof record;
}

SynthCmdFilterValue FilterValue(u32 type, float value) {
  return SynthCmdFilterValue{{type, sizeof(SynthCmdFilterValue)}, 0, value, 0};
}

SynthCmdFilterReverb FilterReverb(const SynthReverbRecord& reverb) {
  return SynthCmdFilterReverb{{SYNTHCMD_FILTERREVERB, sizeof(SynthCmdFilterReverb)}, 0, reverb};
}

}  // namespace

// Walks the graph twice: the first pass only adds up bytes, the second appends. The size stays
// right only if the chains, their items and the reverb lookups do not change between the passes.
// When the room is short nothing has been appended yet, so the frame keeps what it already held.
void ZDllSoundWintel::AddChainCommands() {
  if (!GetSoundGraph()) return;
  const u32 size = WriteChainBlock(true);
  if (!m_cmdWriter.HasRoomFor(size)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZDllSoundWintel::AddChainCommands - no room for the chains");
    return;
  }
  WriteChainBlock(false);
}

// A graph without chains still yields the start and end records. A chain without items yields its
// begin and end records.
u32 ZDllSoundWintel::WriteChainBlock(bool count) {
  const ZSoundGraph* graph = GetSoundGraph();
  u32 size = Put(this, SynthCmdPlain{{SYNTHCMD_STARTCHAINS, sizeof(SynthCmdPlain)}}, count);
  for (int i = 0; i < graph->GetChainCount(); ++i) {
    const SoundChain& chain = graph->GetChains()[i];
    size += Put(
        this,
        SynthCmdChainBegin{{SYNTHCMD_CHAINBEGIN, sizeof(SynthCmdChainBegin)}, chain.newFlag, u32(chain.word)},
        count);
    for (int item = 0; item < chain.count; ++item) size += WriteChainItem(chain.items[item], count);
    size += Put(this, SynthCmdPlain{{SYNTHCMD_CHAINEND, sizeof(SynthCmdPlain)}}, count);
  }
  return size + Put(this, SynthCmdPlain{{SYNTHCMD_FILTERCHAINSEND, sizeof(SynthCmdPlain)}}, count);
}

// Returns 0 for an item that gets no record. The measuring pass takes the same branch, so a
// skipped item is missing from the size as well as from the frame.
u32 ZDllSoundWintel::WriteChainItem(const SoundChainItem& item, bool count) {
  ZSoundGraph* graph = GetSoundGraph();
  SynthReverbRecord reverb;
  switch (item.kind) {
    case ZSoundGraph::ITEM_OCCLUSION:
      return Put(this, FilterValue(SYNTHCMD_FILTEROCCL, graph->GetOpenness(item.value)), count);
    case ZSoundGraph::ITEM_OBSTRUCTION:
      return Put(this, FilterValue(SYNTHCMD_FILTEROBSTRUCTION, item.parameter), count);
    case ZSoundGraph::ITEM_DEFAULTREVERB:
      // Put counts this record by sizeof, so the literal 12 in its head has to match that size.
      return Put(this, SynthCmdFilterDefaultReverb{{SYNTHCMD_FILTERDEFAULTREVERB, 12}, 0}, count);
    case ZSoundGraph::ITEM_REVERB:
      return FindReverb(u32(item.value), &reverb) ? Put(this, FilterReverb(reverb), count) : 0;
    // Blends the item's reverb towards the graph's morph target. The blend is done on EAX listener
    // properties, so both ends are converted first and the result is converted back. If either
    // reverb is unknown, the item is skipped.
    case ZSoundGraph::ITEM_REVERBMORPH: {
      SynthReverbRecord target;
      if (!FindReverb(u32(item.value), &reverb) || !FindReverb(graph->GetMorphTarget(), &target)) return 0;
      Eax3ListenerProperties morphed;
      InterpolateEaxListener(ReverbToEaxListener(reverb), ReverbToEaxListener(target), graph->GetMorphRatio(),
                             false, &morphed);
      EaxListenerToReverb(morphed, &reverb);
      return Put(this, FilterReverb(reverb), count);
    }
    default:
      SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSoundWintel::AddChainCommands - unknown chain item %d",
                                      item.kind);
      Z_FAIL("a known chain item");
      return 0;
  }
}

// Fields of the common part that are not set here keep the caller's values. On false, size is
// untouched but volume and pitch are already overwritten, so the command must not be sent.
bool ZDllSoundWintel::FillStartCommand(const ZSoundObject& record, SynthCmdStartSound3D* command, u32* size) {
  SynthCmdStartSound& common = command->common;
  // Gains multiply: group 0.5, master 0.8, volume 1.0 and factor 0.5 give 0.2. Pitch is a sum
  // instead.
  common.volume = GetGroupGain(record.group) * GetMasterVolume() * (record.volume * record.volumeFactor);
  common.pitch = GetGroupParameter(record.group) + record.pitch;
  // A range test, so it depends on the order of the sound type values.
  if (record.type >= SOUNDTYPE_2D_CULLED && record.type <= SOUNDTYPE_SUB_WOFFER) {
    SynthCmdStartSound2D flat;
    // Built in a local because common refers into the command that the memcpy overwrites. The 2D
    // record must not be larger than the 3D one.
    flat.common = common;
    flat.common.head = {SYNTHCMD_STARTSOUND2D, sizeof flat};
    flat.common.voiceMode = SYNTHVOICE_2D;
    flat.pan = record.pan;
    memcpy(command, &flat, sizeof flat);
    *size = sizeof flat;
    return true;
  }
  const bool panned = record.type == SOUNDTYPE_3D_PAN;
  if (!panned && record.type != SOUNDTYPE_3D && record.type != SOUNDTYPE_3D_HIGH) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZDllSoundWintel::FillStartCommand - sound type %d", record.type);
    // Cannot hold in this branch, which excludes SOUNDTYPE_3D, so the check always fails here.
    Z_CHECK(record.type == SOUNDTYPE_3D);
    return false;
  }
  common.head = {SYNTHCMD_STARTSOUND3D, sizeof *command};
  common.voiceMode = panned ? SYNTHVOICE_3DPANNED : SYNTHVOICE_3D;
  command->minDistance = record.minDistance * record.distanceScale;
  command->maxDistance = record.maxDistance;
  command->coneInside = record.coneInside;
  command->coneOutside = record.coneOutside;
  // A stored value of -6 is sent as -600 for plain 3D sounds and as -6 for panned ones.
  command->coneOutsideVolume = panned ? record.coneOutsideVolume : record.coneOutsideVolume * 100.0f;
  const ZVec3& direction = record.worldDirection;
  const ZVec3& position = record.worldPosition;
  command->cone[0] = direction.x, command->cone[1] = direction.y, command->cone[2] = direction.z;
  command->position[0] = position.x, command->position[1] = position.y, command->position[2] = position.z;
  // The listener record also carries zero velocity, so the synth is told of no motion on either
  // side.
  command->velocity[0] = command->velocity[1] = command->velocity[2] = 0.0f;
  *size = sizeof *command;
  return true;
}

void ZDllSoundWintel::AddListenerCommand() {
  SynthCmdUpdateListener record;
  record.head = {SYNTHCMD_UPDATELISTENER, sizeof record};
  const ZMat3& mat = GetListenerMatrix();
  for (int row = 0; row < 3; ++row) {
    // Stored row by row: row 1, column 2 lands at index 5.
    for (int column = 0; column < 3; ++column) record.orientation[row * 3 + column] = mat.At(row, column);
  }
  const ZVec3& position = GetListenerPosition();
  record.position[0] = position.x, record.position[1] = position.y, record.position[2] = position.z;
  record.velocity[0] = record.velocity[1] = record.velocity[2] = 0.0f;
  AddCmd(record);
}
