// The sound graph's frame: the chain table Update rebuilds for the listener and the sounds of
// other rooms, the reverb morph near a gate and the hearing test of sound events (see
// zsoundgraph.h). The table never grows past MaxChains and a chain never past MaxChainItems.
#include <algorithm>
#include <cmath>

#include "engine/audio/soundengine/zdllsound.h"
#include "engine/audio/soundengine/zsoundgraph.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgate.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

// Beyond this many units from its nearest gate the listener hears its own room only.
constexpr float MorphReach = 200.0f;

bool IsRootRoom(ZROOM* room) {
  ZEngineDataBase* database = EngineDataBase();
  return room && database && room == database->GetRootGroup();
}

}  // namespace

// Values and parameters are left out on purpose: an obstruction that moves from 0.8 to 0.6 as the
// listener walks stays the same chain, so it is not removed and added again.
bool SoundChain::SameItems(const SoundChain& other) const {
  if (count != other.count) return false;
  for (s32 i = 0; i < count; ++i) {
    if (keys[i] != other.keys[i] || items[i].kind != other.items[i].kind) return false;
  }
  return true;
}

void ZSoundGraph::Update(ZDllSound* module, ZROOM* listenerRoom, const ZVec3& listener,
                         std::vector<REF>* candidates, std::vector<REF>* audible) {
  m_previousCount = m_chainCount;
  // The old table must be saved before the count is reset, as PlaceChain and CollectRemovedChains
  // compare against it.
  std::copy(m_chains, m_chains + m_chainCount, m_previous);
  m_chainCount = 0;
  m_tableFullLogged = false;
  m_listenerRoomIndex = listenerRoom ? listenerRoom->GetSoundGraphIndex() : -1;
  // Runs before any sound is routed, so the listener's chain takes index 0, which RouteRecord
  // hands to sounds in the listener's room.
  StartListenerChain(listenerRoom, listener, module->GetEnvironmentMorph());
  size_t kept = 0;
  for (REF id : *candidates) {
    ZSoundObject* record = module->GetSoundObject(id);
    if (!record) continue;
    // A record that RouteRecord accepts without setting a chain keeps this zero and is heard
    // unfiltered.
    record->chainCount = 0;
    if (RouteRecord(module, record, listenerRoom, listener))
      audible->push_back(id);
    else
      (*candidates)[kept++] = id;
  }
  candidates->resize(kept);
  CollectRemovedChains();
}

void ZSoundGraph::StartListenerChain(ZROOM* listenerRoom, const ZVec3& listener, bool morph) {
  m_morph = false;
  m_morphRatio = 0.0f;
  m_morphTarget = 0;
  if (morph && listenerRoom)
    m_morph = FindListenerNode(listenerRoom, listener, &m_morphTarget, &m_morphRatio);
  SoundChain chain = {};
  const u32 reverb = listenerRoom ? listenerRoom->GetReverbReference() : 0;
  chain.count = 1;
  if (reverb) {
    // The kind is part of the comparison in SameItems, so starting or ending a morph makes a new
    // chain even though the reverb is the same.
    chain.items[0] = {s32(reverb), m_morph ? ITEM_REVERBMORPH : ITEM_REVERB, 0.0f};
    chain.keys[0] = s32(reverb);
  } else {
    chain.items[0] = {DefaultReverbMarker, ITEM_DEFAULTREVERB, 0.0f};
    chain.keys[0] = DefaultReverbMarker;
  }
  PlaceChain(chain);
}

bool ZSoundGraph::RouteRecord(ZDllSound* module, ZSoundObject* record, ZROOM* listenerRoom,
                              const ZVec3& listener) {
  ZGEOM* parent = ZGEOM::GeomOf(record->parent);
  if (!parent || m_routes.empty()) return true;
  // No room at all and the root room both count as outside. There, sounds are routed even without
  // the occludable flag, unless they carry the skip flag.
  const bool listenerOutside = !listenerRoom || IsRootRoom(listenerRoom);
  if ((record->flags & SOUNDFLAG_SKIPOUTSIDE) && listenerOutside) return true;
  if (m_suspend || !((record->flags & SOUNDFLAG_OCCLUDABLE) || listenerOutside)) return true;
  ZROOM* sourceRoom = module->GetGeomRoom(parent);
  const bool inListenerRoom =
      sourceRoom == listenerRoom ||
      ((record->flags & SOUNDFLAG_ROOMS) &&
       module->GetLinkPool().Contains(record->audibleRooms, ZGEOM::RefOf(listenerRoom)));
  s32 index = 0;
  if (!inListenerRoom) {
    SoundChain chain = {};
    const s32 sourceIndex = sourceRoom ? sourceRoom->GetSoundGraphIndex() : -1;
    int count = 0;
    // A missing source room gives index -1, for which RoutesBetween finds nothing. Past this line
    // sourceRoom is therefore not null.
    if (!FindPath(sourceIndex, m_listenerRoomIndex, listener, chain.items, chain.keys, &count)) return false;
    chain.count = count;
    const u32 reverb = sourceRoom->GetReverbReference();
    if (reverb && chain.count < MaxChainItems) {
      chain.items[chain.count] = {s32(reverb), ITEM_REVERB, 0.0f};
      chain.keys[chain.count++] = s32(reverb);
    }
    index = PlaceChain(chain);
    // With the table full the sound is reported as having no path and stays among the candidates.
    if (index < 0) return false;
  }
  record->chains[0] = index;
  record->chainCount = 1;
  return true;
}

// The search for an equal chain comes before the limit test, so sounds can still share chains when
// the table is full. A chain placed at 2 that stood at 4 in the frame before gets flag 0 and word
// 4; one without a match keeps flag 1 and word 2.
s32 ZSoundGraph::PlaceChain(const SoundChain& chain) {
  for (s32 i = 0; i < m_chainCount; ++i) {
    if (m_chains[i].SameItems(chain)) return i;
  }
  if (m_chainCount == MaxChains) {
    // Logged once per Update, which resets the flag.
    if (!m_tableFullLogged)
      SysCom->SetSource(ZSRC)->Printf("WARNING: ZSoundGraph::Update - more than %d chains, sounds dropped",
                                      MaxChains);
    m_tableFullLogged = true;
    return -1;
  }
  SoundChain& placed = m_chains[m_chainCount];
  placed = chain;
  placed.newFlag = 1;
  placed.word = m_chainCount;  // the synth keys a new chain by its position
  for (s32 i = 0; i < m_previousCount; ++i) {
    if (m_previous[i].SameItems(chain)) {
      placed.newFlag = 0;
      placed.word = i;
      break;
    }
  }
  return m_chainCount++;
}

// Needs the finished table of this frame. If the previous one held A, B, C and this one holds A
// and C, the list is just 1.
void ZSoundGraph::CollectRemovedChains() {
  m_removedChains.clear();
  for (s32 i = 0; i < m_previousCount; ++i) {
    const SoundChain* begin = m_chains;
    const SoundChain* end = m_chains + m_chainCount;
    if (std::none_of(begin, end, [&](const SoundChain& chain) { return chain.SameItems(m_previous[i]); }))
      m_removedChains.push_back(i);
  }
}

// Follows the same order as Update: save the old table, place chain 0, then list what is gone.
void ZSoundGraph::SetDefaultReverbChain() {
  m_previousCount = m_chainCount;
  std::copy(m_chains, m_chains + m_chainCount, m_previous);
  m_chainCount = 0;
  m_morph = false;
  SoundChain chain = {};
  chain.count = 1;
  chain.items[0] = {DefaultReverbMarker, ITEM_DEFAULTREVERB, 0.0f};
  chain.keys[0] = DefaultReverbMarker;
  PlaceChain(chain);
  CollectRemovedChains();
}

bool ZSoundGraph::FindListenerNode(ZROOM* listenerRoom, const ZVec3& listener, u32* target, float* ratio) {
  REFTAB* gates = listenerRoom ? listenerRoom->GetGateTable() : nullptr;
  if (m_routes.empty() || !gates || gates->GetCount() == 0) return false;
  ZGATE* nearest = nullptr;
  float nearestDistance = 0.0f;
  REFTABITER it;
  gates->StartLoop(&it);
  // The end of the table shows in the iterator's block, not in the returned reference.
  for (uword ref = gates->GetNextNoCheck(&it); it.block; ref = gates->GetNextNoCheck(&it)) {
    auto* gate = dynamic_cast<ZGATE*>(ZGEOM::GeomOf(u32(ref)));
    if (!gate) continue;
    // Squared distances are enough to find the nearest; the root is taken once, below.
    const float distance = (gate->GetNode()->LocalToWorldPoint(gate->GetCentre()) - listener).LengthSq();
    if (!nearest || distance < nearestDistance) nearest = gate, nearestDistance = distance;
  }
  // The room beyond is the parent room of the first gate linked to the nearest one. Without a link
  // there is no morph.
  REFTAB* sides = nearest ? nearest->GetLinkedGates() : nullptr;
  ZGEOM* side = sides && sides->GetCount() > 0 ? ZGEOM::GeomOf(u32(sides->GetAt(0))) : nullptr;
  if (!side) return false;
  ZROOM* beyond = dynamic_cast<ZROOM*>(ZDllSound::FindParentRoom(side));
  // With the gate fully open, 100 units away gives d = 0.5 and a ratio of (1 - 0.25) x 0.5 =
  // 0.375. At the gate itself it is 0.5, an even mix, and at 200 it reaches 0.
  const float d = std::sqrt(nearestDistance) / MorphReach;
  if (!beyond || d > 1.0f) return false;
  *target = beyond->GetReverbReference();
  *ratio = GetOpenness(nearest->GetExitIndex()) * (1.0f - d * d) * 0.5f;
  return true;
}

bool ZSoundGraph::RoomTest(const ZVec3& listener, const ZVec3& event, s32 sourceRoom, s32 listenerRoom,
                           int mode, float* distance) {
  (void)sourceRoom, (void)listenerRoom, (void)mode;
  // Straight-line distance, whatever rooms lie between; a null pointer means the caller does not
  // want it.
  if (distance) *distance = (event - listener).Length();
  return true;
}
