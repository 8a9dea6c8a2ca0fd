// The distance rings of the action controller: keeper actions by their distance from a reference
// geom, ring after ring in one array, corrected one ring per update.
#include <algorithm>
#include <utility>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/action.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float NoUpperBound = 1e38f;
constexpr ZVec3 Origin = {0.0f, 0.0f, 0.0f};

// The world position of the reference geom; false when it has no node.
bool ReferencePosition(u32 ref, ZVec3* position) {
  ZEngineDataBase* database = EngineDataBase();
  ZBaseGeom* node = database && ref ? database->NodeFromRef(ref) : nullptr;
  if (!node) return false;
  *position = node->LocalToWorldPoint(Origin);
  return true;
}

}  // namespace

ZDistCheck::ZDistCheck() {
  std::fill(std::begin(m_ringEnd), std::end(m_ringEnd), -1);
  std::fill(std::begin(m_accumulators), std::end(m_accumulators), 1.0f);
}

void ZDistCheck::CopyRingsFrom(const ZDistCheck& other) {
  std::copy(std::begin(other.m_entries), std::end(other.m_entries), std::begin(m_entries));
  std::copy(std::begin(other.m_ringEnd), std::end(other.m_ringEnd), std::begin(m_ringEnd));
  std::copy(std::begin(other.m_accumulators), std::end(other.m_accumulators), std::begin(m_accumulators));
}

int ZDistCheck::RingOf(int index) const {
  if (index < 0) return -1;
  for (int ring = 0; ring < Rings; ++ring) {
    if (index <= m_ringEnd[ring]) return ring;
  }
  return -1;
}

float ZDistCheck::LowerBound(int ring) { return ring <= 0 ? 0.0f : BaseDistance * float(1 << (ring - 1)); }

float ZDistCheck::UpperBound(int ring) {
  return ring >= Rings - 1 ? NoUpperBound : BaseDistance * float(1 << ring);
}

bool ZDistCheck::Add(REF ref) {
  if (GetCount() >= MaxEntries) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: The action rings are full (%d entries): action %u left out",
                                    MaxEntries, ref);
    return false;
  }
  m_entries[++m_ringEnd[Rings - 1]] = ref;
  m_accumulators[Rings - 1] = 1.0f;
  return true;
}

int ZDistCheck::Find(REF ref) const {
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    if (m_entries[i] == ref) return i;
  }
  return -1;
}

void ZDistCheck::Swap(int a, int b) { std::swap(m_entries[a], m_entries[b]); }

// Passed outward to the very end: in each ring from its own on, it trades places with the ring's
// last entry, and the ring ends one place earlier.
void ZDistCheck::Remove(int index) {
  const int ring = RingOf(index);
  if (ring < 0) return;
  for (int r = ring; r < Rings; ++r) {
    Swap(index, m_ringEnd[r]);
    index = m_ringEnd[r]--;
  }
  m_entries[index] = 0;
}

bool ZDistCheck::OwnerPosition(REF ref, ZVec3* position) {
  auto* action = dynamic_cast<CAction*>(RoutineFromRef(ref));
  ZGEOM* owner = action ? action->GetAttachedGeom() : nullptr;
  if (!owner) return false;
  *position = owner->LocalToWorldPoint(Origin);
  return true;
}

void ZDistCheck::Resort(REF ref) {
  int index = Find(ref);
  ZVec3 reference, owner;
  if (index < 0 || !ReferencePosition(m_reference, &reference)) return;
  if (!OwnerPosition(ref, &owner)) {
    Remove(index);
    return;
  }
  const float distance = Vec3Distance(reference, owner);
  for (int ring = RingOf(index); ring > 0 && LowerBound(ring) > distance; --ring) {
    const int start = RingStart(ring);
    Swap(index, start);
    ++m_ringEnd[ring - 1];
    index = start;
  }
}

int ZDistCheck::Update() {
  int chosen = 0;
  for (int ring = 0; ring < Rings; ++ring) {
    m_accumulators[ring] += 1.0f / (BaseDistance * float(1 << ring) + 1.0f);
    if (m_accumulators[ring] > m_accumulators[chosen]) chosen = ring;
  }
  m_accumulators[chosen] = 0.0f;
  ZVec3 position;
  if (ReferencePosition(m_reference, &position)) SortRing(chosen, position);
  return chosen;
}

void ZDistCheck::SortRing(int ring, const ZVec3& position) {
  const float lower = LowerBound(ring), upper = UpperBound(ring);
  int index = RingStart(ring);
  while (index <= m_ringEnd[ring]) {
    ZVec3 owner;
    if (!OwnerPosition(m_entries[index], &owner)) {
      Remove(index);
      continue;
    }
    const float distance = Vec3Distance(position, owner);
    if (ring > 0 && distance < lower) {
      // Into the inner ring, whose end grows by the first place of this one; the entry that came
      // into its place is examined next.
      Swap(index, RingStart(ring));
      ++m_ringEnd[ring - 1];
      m_accumulators[ring - 1] = 1.0f;
      index = std::max(index, RingStart(ring));
    } else if (ring < Rings - 1 && distance > upper) {
      // Out past the end of this ring; the last entry comes here and is examined next.
      Swap(index, m_ringEnd[ring]);
      --m_ringEnd[ring];
    } else {
      ++index;
    }
  }
}
