/*
 * Keeps the data shared by one kind of item and makes the items: CreateItem builds an item, binds
 * it to the template and runs its initialisation. The state table, filled by AddStateGeom or Load,
 * is walked through ForEachStateGeom by the state queries and the collecting methods.
 * RequestAnimName and SendSetState reach the routines on state geoms through SendToRoutine. Geoms
 * are kept as GeomRefs and resolved at use, so a geom that has gone is noticed instead of being
 * reached through a stale pointer.
 */
#include "engine/geomsextend/zitemtemplate.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemstateroutine.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

ZGEOM_CLASSINFO(ZItemTemplate, "ZGROUP", ZItemTemplate::TypeId, 0);

namespace {

// State table: 16 records a block, the state geom's GeomRef as extra word.
constexpr int StateTableRecords = 16;
// State 7, IS_LASTITEM, has a name but cannot be registered through a mask.
constexpr int MaxMaskedState = IS_EXTRA2;

// Indexed directly by the state number, so the order must follow ZItemState.
const char* const StateNames[] = {"IS_NORMAL",    "IS_HIDE",   "IS_SHOW",   "IS_ACTIVATE",
                                  "IS_ACTIVATE2", "IS_EXTRA1", "IS_EXTRA2", "IS_LASTITEM"};

// Searches direct children only and ignores case; the first match wins. Nodes without an owner and
// geoms without a name are skipped before the comparison.
ZGEOM* NamedChild(ZGROUP* group, const char* name) {
  for (ZBaseGeom* child = group->GetFirstChild(); child; child = child->GetNextSibling()) {
    ZGEOM* geom = child->GetOwner();
    if (geom && geom->GetName() && StrCmpNoCase(geom->GetName(), name) == 0) return geom;
  }
  return nullptr;
}

}  // namespace

const char* ItemStateName(s32 state) {
  return state >= IS_NORMAL && state <= IS_LASTITEM ? StateNames[state] : "Unknown state";
}

// The table belongs to the template, which deletes it in its destructor. The two message ids are
// looked up once here and reused for every send.
ZItemTemplate::ZItemTemplate(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZGROUP(info, name, node),
      m_stateTable(new REFTAB(StateTableRecords, 1)),
      m_setStateMessage(EngineMessageId("MSG_ITEMSETSTATE")),
      m_animNameMessage(EngineMessageId("MSG_ITEMGETANIMNAME")) {}

ZItemTemplate::~ZItemTemplate() { delete m_stateTable; }

// Saved games --------------------------------------------------------------------------------------

bool ZItemTemplate::Save(ZSaveGame* writer) {
  // The group record must come first because Load reads in the same order. Hands, size, pictures
  // and material are not written here; ReadProperties sets them.
  if (!ZGROUP::Save(writer)) return false;
  writer->Write(m_stateTable);
  return true;
}

bool ZItemTemplate::Load(ZLoadGame* reader) {
  if (!ZGROUP::Load(reader)) return false;
  reader->Read(m_stateTable);
  return !reader->HasFailed();
}

// Properties ---------------------------------------------------------------------------------------

void ZItemTemplate::ReadProperties(DBLK* block) {
  ZGROUP::ReadProperties(block);
  s32 values[5] = {};
  block->GetInts(values, 5);
  // Numbers outside the enumeration fall back to a defined value: hands of 3 become IH_NONE, and a
  // size other than 1 becomes ITEMSIZE_SMALL.
  m_hands = values[0] >= IH_NONE && values[0] <= IH_TWOHANDED ? ZItemHands(values[0]) : IH_NONE;
  m_size = values[1] == ITEMSIZE_LARGE ? ITEMSIZE_LARGE : ITEMSIZE_SMALL;
  m_inventoryPicture = u32(values[2]);
  m_pointerPicture = u32(values[3]);
  m_pointerContextPicture = u32(values[4]);
  // Cleared first, so that reading a block without a sound reference does not keep an earlier
  // material.
  m_material = 0;
  if (block->GetType() == DBLK_SNDREF) {
    s32 material = 0;
    block->GetInts(&material, 1);
    m_material = u32(material);
  }
  // Ends the template's section whether or not a material was there; derived templates start
  // reading their own section after this.
  block->NextGroup();
}

void ZItemTemplate::CopyFrom(ZGEOM* other) {
  ZGROUP::CopyFrom(other);
  // The group part is copied from whatever is given, the item values only from an item template.
  // The state table is left as it is, so the source's state geoms are not registered here.
  auto* source = other && other->IsKindOf(TypeId) ? dynamic_cast<ZItemTemplate*>(other) : nullptr;
  if (!source) return;
  m_hands = source->m_hands;
  m_size = source->m_size;
  m_inventoryPicture = source->m_inventoryPicture;
  m_pointerPicture = source->m_pointerPicture;
  m_pointerContextPicture = source->m_pointerContextPicture;
  m_material = source->m_material;
}

void ZItemTemplate::PreInit() {
  ZGROUP::PreInit();
  ZBaseGeom* node = GetNode();
  // A template without a node passes unchecked.
  if (!node || node->Has(ZBaseGeom::Inactive)) return;
  SysCom->SetSource(ZSRC)->Printf("Error: %s Item template not marked INACTIVE in editor!\n", GetShownName());
  // The object is gone after this line, so nothing may touch a member afterwards; the message
  // above needs the name and therefore comes first.
  delete this;
}

// Items --------------------------------------------------------------------------------------------

ZItem* ZItemTemplate::CreateItem(ZGROUP* parent, u32 tag) {
  (void)tag;
  if (!parent) return nullptr;
  ZGEOM* made = parent->CreateChild(GetShownName(), GetItemClassName(), false, true);
  ZItem* item = dynamic_cast<ZItem*>(made);
  if (!item) {
    // A class of that name that makes no item is no item class.
    delete made;
    return nullptr;
  }
  // The reference is taken while the item surely exists. The steps below may delete it, and only
  // the reference can then tell, as the pointer would dangle.
  u32 ref = RefOf(item);
  item->SetTemplate(RefOf(this));
  // The initialisation a scene load gives its objects: reset, the initialised mark, then the
  // post-initialisation, which may remove an item that does not fit its template.
  if (!RefAlive(ref)) return nullptr;
  // The template is bound before this, so both initialisation steps can already ask for it.
  item->PreInit();
  if (!RefAlive(ref)) return nullptr;
  item->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
  item->PostInit();
  return RefAlive(ref) ? item : nullptr;
}

// State geoms --------------------------------------------------------------------------------------

template <class Visit>
void ZItemTemplate::ForEachStateGeom(Visit visit) {
  // The visit returns false to end the walk. Dead records are dropped only as far as the walk
  // gets, so one that stops early leaves later ones in the table.
  REFTABITER it;
  m_stateTable->StartLoop(&it);
  while (uword* record = m_stateTable->GetNextRecordNoCheck(&it)) {
    ZGEOM* geom = GeomOf(u32(record[1]));
    if (!geom) {
      m_stateTable->RemoveAt(&it);
      continue;
    }
    if (!visit(s32(record[0]), geom)) return;
  }
}

// Adds one record for each set bit: mask 5 (binary 101) gives records for states 0 and 2, both
// with the same GeomRef. The loop ends once no higher bits remain, and bits above 6 are ignored.
void ZItemTemplate::AddStateGeom(ZGEOM* geom, u32 mask) {
  u32 ref = RefOf(geom);
  for (s32 state = 0; state <= MaxMaskedState && (mask >> state) != 0; ++state) {
    if (mask & (1u << state)) m_stateTable->Add(uword(state))[1] = ref;
  }
}

ZEventBase* ZItemTemplate::StateRoutineOf(ZGEOM* stateGeom) {
  return stateGeom ? stateGeom->FindEvent(StateRoutinePattern) : nullptr;
}

// A geom without a matching routine gets nothing, and the caller is not told. The message is cut
// to its low 16 bits.
void ZItemTemplate::SendToRoutine(ZGEOM* stateGeom, u32 message, uword data) {
  // A message event takes the data first and the message second.
  if (ZEventBase* routine = StateRoutineOf(stateGeom))
    routine->CallTimed(EVENT_MESSAGE, data, message & 0xFFFF);
}

void ZItemTemplate::RequestAnimName(CCom* values) {
  if (!values) return;
  s32 state = IS_NORMAL;
  values->GetLongValue("lState", &state);
  // A routine may change the table while it answers: the geoms are collected first.
  REFTAB geoms(16, 0);
  CollectStateGeoms(&geoms, state, nullptr);
  ZMsgRecord<CCom> record(values);
  for (int i = 0; i < geoms.GetCount(); ++i) {
    // Resolved again for each send, because an earlier routine's answer may have removed a geom
    // collected before.
    if (ZGEOM* geom = GeomOf(u32(geoms.GetAt(i)))) SendToRoutine(geom, m_animNameMessage, record.Data());
  }
}

void ZItemTemplate::SendSetState(ZItem* item, ZGEOM* stateGeom) {
  if (item) SendToRoutine(stateGeom, m_setStateMessage, uword(RefOf(item)));
}

REFTAB* ZItemTemplate::GetAvailableStates() {
  auto* states = new REFTAB(32, 0);
  ForEachStateGeom([&](s32 state, ZGEOM*) {
    // Several geoms may serve one state: records for states 0, 0 and 2 give a table of 0 and 2.
    states->AddOnce(uword(state));
    return true;
  });
  return states;
}

bool ZItemTemplate::HasState(s32 state, const char* name) {
  bool found = false;
  ForEachStateGeom([&](s32 key, ZGEOM* geom) {
    // Holds the result for the current record only; the walk stops at the first match, so a later
    // record cannot overwrite a true result.
    found = key == state && (!name || StrCmpNoCase(geom->GetShownName(), name) == 0);
    return !found;
  });
  return found;
}

void ZItemTemplate::CollectStateGeoms(REFTAB* out, s32 state, const char* pattern) {
  if (!out) return;
  ForEachStateGeom([&](s32 key, ZGEOM* geom) {
    // Uses the shown name, so a pattern is also tried against the substitute name of an unnamed
    // geom.
    if (key == state && (!pattern || WildcardCompare(geom->GetShownName(), pattern) == 0))
      out->Add(RefOf(geom));
    return true;
  });
}

void ZItemTemplate::CollectActiveStateGeoms(REFTAB* out) {
  if (!out) return;
  ForEachStateGeom([&](s32, ZGEOM* geom) {
    // Matching the name pattern is not enough: a routine that is no ZItemStateRoutine is passed
    // over.
    auto* routine = dynamic_cast<ZItemStateRoutine*>(StateRoutineOf(geom));
    // A geom registered under several states is visited once for each, yet must be listed once.
    if (routine && routine->IsMainStateGeom()) out->AddOnce(RefOf(geom));
    return true;
  });
}

// Position boxes -----------------------------------------------------------------------------------

ZGEOM* ZItemTemplate::GetHandBox() {
  ZGEOM* box = NamedChild(this, "PosBox_Hand");
  return box ? box : this;
}

ZGEOM* ZItemTemplate::GetCenterBox() {
  ZGEOM* box = NamedChild(this, "PosBox_Center");
  return box ? box : this;
}

// Unlike the hand and center boxes there is no fallback, so callers must handle null.
ZGEOM* ZItemTemplate::GetCameraBox() { return NamedChild(this, "PosBox_Camera"); }
