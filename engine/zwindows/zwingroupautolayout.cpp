/*
 * Turns a list of geom references into positions: OnFrameUpdate calls Layout at the first frame
 * and then clears its own frame event. The list and the three settings come from the property
 * block, from CopyFrom or from LoadState, and Layout only reads them. Objects are looked up by
 * reference at layout time, so no pointer is kept between frames. LoadState has to read its fields
 * in the order SaveState writes them.
 */
#include "engine/zwindows/zwingroupautolayout.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zwindows/zscrollarea.h"
#include "engine/zwindows/zwingroup.h"

ZROUT_CLASSINFO(ZWINGROUP_AutoLayout, "AutoLayout", "ZWINGROUP", 10, 0x15);

namespace {

// The most objects a saved layout may list: a save that says more is damaged.
constexpr u32 MostSavedRefs = 0x10000;

}  // namespace

void ZWINGROUP_AutoLayout::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_refs.clear();
  // An empty block leaves the list cleared and the other settings as they were, so Layout then
  // moves nothing.
  if (reader->PeekType() == DBLK_END) return;
  SMALLREFTAB refs;
  reader->GetRefTab(&refs);
  for (int i = 0; i < refs.GetCount(); ++i) m_refs.push_back(u32(refs.GetAt(i)));
  m_spacing = reader->GetInt();
  m_horizontal = reader->GetBool();
  m_fixedStep = reader->GetBool();
}

void ZWINGROUP_AutoLayout::CopyFrom(ZEventBase* other) {
  if (auto* source = dynamic_cast<ZWINGROUP_AutoLayout*>(other)) {
    m_refs = source->m_refs;
    m_spacing = source->m_spacing;
    m_horizontal = source->m_horizontal;
    m_fixedStep = source->m_fixedStep;
  }
  ZRoutineBase::CopyFrom(other);
}

void ZWINGROUP_AutoLayout::OnFrameUpdate() {
  Layout();
  ClearTimerFlags(EVENT_FRAME, false);
}

void ZWINGROUP_AutoLayout::Layout() {
  // A scroll area's contents start at its scroll position; other groups start at 0.
  ZScrollArea* area = AsScrollArea(GetAttachedGeom());
  float start = area ? std::trunc(area->GetScroll()) : 0.0f;
  const int axis = m_horizontal ? 0 : 1;
  for (u32 ref : m_refs) {
    ZGEOM* object = ZGEOM::GeomOf(ref);
    ZBaseGeom* node = object ? object->GetNode() : nullptr;
    // An object that is gone takes no room: start stays put and the next one closes the gap.
    if (!node) continue;
    ZVec3 pos = node->GetPos();
    (axis == 0 ? pos.x : pos.y) = start;
    object->SetPos(pos);
    // The bound size is a half extent, hence the doubling. With start 10, half extent 20.25 and
    // spacing 5 the next start is trunc(40.5 + 5 + 10) = 55; a fixed step would give 15.
    const float size = 2.0f * (axis == 0 ? node->GetBoundSize().x : node->GetBoundSize().y);
    start = m_fixedStep ? start + float(m_spacing) : std::trunc(size + float(m_spacing) + start);
  }
}

bool ZWINGROUP_AutoLayout::SaveState(ZSaveGame* writer) {
  if (!ZRoutineBase::SaveState(writer)) return false;
  writer->Write(s32(m_refs.size()));
  for (u32 ref : m_refs) writer->Write(ref);
  writer->Write(m_spacing)->Write(u8(m_horizontal))->Write(u8(m_fixedStep));
  return true;
}

bool ZWINGROUP_AutoLayout::LoadState(ZLoadGame* reader) {
  if (!ZRoutineBase::LoadState(reader)) return false;
  s32 count = 0;
  reader->Read(&count);
  // Tested before the clear, so a bad count leaves the old list in place.
  if (count < 0 || u32(count) > MostSavedRefs) return false;
  m_refs.clear();
  for (s32 i = 0; i < count && !reader->HasFailed(); ++i) {
    u32 ref = 0;
    reader->Read(&ref);
    m_refs.push_back(ref);
  }
  u8 horizontal = 0, fixedStep = 0;
  reader->Read(&m_spacing);
  reader->Read(&horizontal);
  reader->Read(&fixedStep);
  m_horizontal = horizontal != 0;
  m_fixedStep = fixedStep != 0;
  return !reader->HasFailed();
}
