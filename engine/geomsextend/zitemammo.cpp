/*
 * Extends the plain item with a projectile count that is saved, loaded, read and copied right
 * after the base class has handled its own part, and that adding and subtracting keep within 32
 * bits.
 */
#include "engine/geomsextend/zitemammo.h"

#include <algorithm>
#include <cstdint>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZItemAmmo, "ZItem", ZItemAmmo::TypeId, 0);

u32 ZItemAmmo::TemplateTypeId() { return ZItemTemplateAmmo::TypeId; }

bool ZItemAmmo::Save(ZSaveGame* writer) {
  if (!ZItem::Save(writer)) return false;
  writer->Write(m_count);
  return true;
}

bool ZItemAmmo::Load(ZLoadGame* reader) {
  if (!ZItem::Load(reader)) return false;
  reader->Read(&m_count);
  return true;
}

void ZItemAmmo::ReadProperties(DBLK* block) {
  ZItem::ReadProperties(block);
  // A value of another type leaves the count as it was, but the section is still passed.
  if (block->GetType() == DBLK_LONG) block->GetInts(&m_count, 1);
  block->NextGroup();
}

void ZItemAmmo::CopyFrom(ZGEOM* other) {
  ZItem::CopyFrom(other);
  if (auto* source = dynamic_cast<ZItemAmmo*>(other)) m_count = source->m_count;
}

namespace {

// Counts from data or scripts may be anything: the sum stays within the count's range.
s32 Bounded(s64 value) { return s32(std::clamp<s64>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

s32 ZItemAmmo::AddCount(s32 n) {
  // Widening before the addition keeps it from overflowing: 2147483647 plus 1 is clamped back to
  // 2147483647.
  m_count = Bounded(s64(m_count) + n);
  return n;
}

s32 ZItemAmmo::SubCount(s32 n) {
  m_count = Bounded(s64(m_count) - n);
  return n;
}
