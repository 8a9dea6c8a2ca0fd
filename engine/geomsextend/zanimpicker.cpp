/*
 * Keeps animation variables with a key and a weight in a reference table and chooses which one
 * plays. Entries come in through Add; a pick walks them in table order and leaves its choice in
 * m_current, whose header NextPhase then reads to advance the phase. Both Pick methods stamp the
 * time, and Reset compares that stamp with the engine clock.
 */
#include "engine/geomsextend/zanimpicker.h"

#include <cmath>
#include <cstring>

#include "engine/eventsbase/ztime.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zanimfile.h"

namespace {

constexpr int EntryRecords = 8;
constexpr int EntryExtraWords = 2;
constexpr ZTime RepickDelay = 4096;

}  // namespace

ZAnimPicker::ZAnimPicker() : m_entries(new REFTAB(EntryRecords, EntryExtraWords)) {}

ZAnimPicker::~ZAnimPicker() { delete m_entries; }

ZAnimVariable* ZAnimPicker::VariableOf(const uword* record) {
  return reinterpret_cast<ZAnimVariable*>(record[0]);
}

float ZAnimPicker::WeightOf(const uword* record) {
  const u32 bits = u32(record[2]);
  float weight;
  memcpy(&weight, &bits, sizeof weight);
  return weight;
}

int ZAnimPicker::GetEntryCount() const { return m_entries->GetCount(); }

void ZAnimPicker::Reset() {
  if (ZTime(s32(m_lastPickTime * 1024.0f)) == EngineNow()) return;
  m_current = nullptr;
  m_repickTime = ZTimeToSeconds(ZTimeAdd(EngineNow(), RepickDelay));
}

void ZAnimPicker::Add(ZAnimVariable* variable, s32 key, float weight) {
  if (!variable || !*variable) return;
  m_totalWeight += weight;
  uword* record = m_entries->Add(reinterpret_cast<uword>(variable));
  u32 bits;
  memcpy(&bits, &weight, sizeof bits);
  // Going through u32 keeps a negative key from filling the upper half of a wider word; readers
  // cast back to s32, so -1 is found again as -1.
  record[1] = uword(u32(key));
  record[2] = uword(bits);
}

float ZAnimPicker::NextPhase(float phase) {
  const ZAnimRecord* header = m_current ? *m_current : nullptr;
  if (!header) return 0.0f;
  const s32 frames = header->LastFrame() - header->FirstFrame();
  if (frames == 0) return phase;
  const float step = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  // At 30 frames a second, a step of 0.5 s over 60 frames adds 0.25, so phase 0.9 becomes 1.15 and
  // wraps to 0.15.
  const float next = phase + float(header->FramesPerSecond()) * step / float(frames);
  return next - std::floor(next);
}

ZAnimVariable* ZAnimPicker::Pick(s32 key) {
  m_lastPickTime = EngineSeconds();
  REFTABITER it;
  m_entries->StartLoop(&it);
  while (uword* record = m_entries->GetNextRecord(&it)) {
    if (s32(u32(record[1])) != key) continue;
    m_current = VariableOf(record);
    break;
  }
  return m_current;
}

ZAnimVariable* ZAnimPicker::EntryFor(s32 key) const {
  REFTABITER it;
  m_entries->StartLoop(&it);
  while (uword* record = m_entries->GetNextRecord(&it))
    if (s32(u32(record[1])) == key) return VariableOf(record);
  return nullptr;
}

ZAnimVariable* ZAnimPickerRandom::Pick(float phase) {
  m_lastPickTime = EngineSeconds();
  const float next = NextPhase(phase);
  if (m_current && next > phase) return m_current;
  // Read as signed, the difference is negative while the re-pick time lies ahead.
  const bool early = s32(ZTimeSub(EngineNow(), ZTime(s32(m_repickTime * 1024.0f)))) < 0;
  const float r = early || !SysInterface ? 0.0f : SysInterface->RandomFloat(__FILE__, __LINE__);
  const float target = r * m_totalWeight;
  const int count = m_entries->GetCount();
  float sum = 0.0f;
  int index = 0;
  REFTABITER it;
  m_entries->StartLoop(&it);
  while (uword* record = m_entries->GetNextRecord(&it)) {
    sum += WeightOf(record);
    // With weights 1 and 3 and r at 0.5 the target is 2, so the sums 1 and 4 choose the second
    // entry. The last entry is taken whatever the sum, so float rounding cannot end the loop
    // without a choice.
    if (++index == count || sum >= target) {
      m_current = VariableOf(record);
      break;
    }
  }
  return m_current;
}
