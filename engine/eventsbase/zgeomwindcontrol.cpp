/*
 * Moves bendable meshes by writing one float per element into the renderer's draw data. The
 * control reads its element table, gives each element geom a WindElement on init, then each frame
 * eases the common strength and calls ApplyWind for elements that have a draw entry. A WindElement
 * calls the same ApplyWind from its view message. An element's save holds the control geom only by
 * reference, and PostLoad turns that back into a pointer.
 */
#include "engine/eventsbase/zgeomwindcontrol.h"

#include <bit>
#include <cmath>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

ZROUT_CLASSINFO(ZGEOM_WindControl, "WindControl", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);
ZROUT_CLASSINFO(ZSTDOBJ_WindElement, "WindElement", "ZSTDOBJ", 100, EVENT_INIT | EVENT_MESSAGE);

// ZGEOM_WindControl --------------------------------------------------------------------------------

ZGEOM_WindControl::ZGEOM_WindControl() : m_elements(new REFTAB(ElementRecords, 0)) {}

ZGEOM_WindControl::~ZGEOM_WindControl() { delete m_elements; }

void ZGEOM_WindControl::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  if (NextEntryIs(reader, DBLK_GEOMREFTAB)) reader->GetRefTab(m_elements);
}

void ZGEOM_WindControl::OnInit() {
  ZGEOM* owner = GetAttachedGeom();
  // The index moves on only past an element that resolved; after a removal the same index is tried
  // again against the smaller count.
  for (int i = 0; i < m_elements->GetCount();) {
    ZGEOM* element = GeomOfRef(s32(m_elements->GetAt(i)));
    if (!element) {
      m_elements->Remove(m_elements->GetAt(i));
      continue;
    }
    ++i;
    auto* routine = dynamic_cast<ZSTDOBJ_WindElement*>(element->CreateEvent("WindElement", 100));
    if (!routine) continue;
    // Init comes before SetControl because OnInit clears the control; the other order would leave
    // the element without one.
    routine->CallTimed(EVENT_INIT, uword(element), 0);
    routine->SetControl(owner, this);
  }
}

void ZGEOM_WindControl::OnFrameUpdate() {
  m_phaseTime += SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  if (m_phaseTime > m_period) {
    // The old target becomes the new starting point as the phase returns to 0, so the strength
    // does not jump. Going from 0 to 1, a phase of 5 in a period of 10 gives 0.5.
    m_lastStrength = m_targetStrength;
    m_targetStrength = EngineRandomUnit();
    m_phaseTime = 0.0f;
  }
  m_strength = m_lastStrength + (m_targetStrength - m_lastStrength) * m_phaseTime / m_period;
  for (int i = 0; i < m_elements->GetCount(); ++i) {
    ZGEOM* element = GeomOfRef(s32(m_elements->GetAt(i)));
    ZBaseGeom* node = element ? element->GetNode() : nullptr;
    if (node && node->Has(ZBaseGeom::HasDrawEntry)) ApplyWind(node);
  }
}

void ZGEOM_WindControl::ApplyWind(ZBaseGeom* node) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  if (!node || !prims) return;
  const ZVec3& pos = node->GetPos();
  // A position whose coordinates add up to 300 runs 3 s ahead, so elements in different places
  // need not sway in step.
  float offset = (pos.x + pos.y + pos.z) * 0.01f;
  u32 base = 0, unused = 0, flags = 0;
  if (!prims->GetMeshCounts(node->GetPrimitive(), &base, &unused, &flags) || !(flags & 1)) return;
  // Bit 0 of the flags is the switch tested above and the remaining bits are n: flags of 9 give n
  // = 4. With base 10 and strength 0.5 the value then swings between 12 and 16.
  float n = float(flags >> 1);
  ZTime t = ZTimeAddSeconds(EngineNow(), offset);
  float value = std::sin(float(t) / 1024.0f) * m_strength * n + (n + float(s32(base)));
  prims->SetDrawItemWord(node, std::bit_cast<u32>(value));
}

bool ZGEOM_WindControl::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_elements);
  // m_strength is left out, since the next frame update works it out again from these four.
  writer->Write(m_phaseTime)->Write(m_period)->Write(m_lastStrength)->Write(m_targetStrength);
  return true;
}

bool ZGEOM_WindControl::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  m_elements->Clear();
  reader->Read(m_elements);
  reader->Read(&m_phaseTime);
  reader->Read(&m_period);
  reader->Read(&m_lastStrength);
  reader->Read(&m_targetStrength);
  return true;
}

// ZSTDOBJ_WindElement ------------------------------------------------------------------------------

void ZSTDOBJ_WindElement::OnInit() {
  m_controlRef = 0;
  m_control = nullptr;
  SetViewNotify(GetAttachedGeom(), true);
}

void ZSTDOBJ_WindElement::SetControl(ZGEOM* controlGeom, ZGEOM_WindControl* control) {
  m_controlRef = ZGEOM::RefOf(controlGeom);
  m_control = control;
}

int ZSTDOBJ_WindElement::OnMessage(u16 message, uword) {
  // The pointer is used only while the control geom's reference still resolves.
  if (message != ZEngineDataBase::MsgCamEnter || !m_control || !GeomOfRef(s32(m_controlRef))) return 0;
  ZGEOM* owner = GetAttachedGeom();
  if (owner) m_control->ApplyWind(owner->GetNode());
  return 0;
}

bool ZSTDOBJ_WindElement::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_controlRef);
  return true;
}

bool ZSTDOBJ_WindElement::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_controlRef);
  // A pointer from before the load means nothing now; the element ignores its view messages until
  // PostLoad has set it again.
  m_control = nullptr;
  return true;
}

void ZSTDOBJ_WindElement::PostLoad(int pass) {
  ZRoutineBase::PostLoad(pass);
  ZGEOM* controlGeom = GeomOfRef(s32(m_controlRef));
  m_control = controlGeom ? dynamic_cast<ZGEOM_WindControl*>(controlGeom->FindEvent("WindControl")) : nullptr;
}
