/*
 * Ties a timed event to its cut sequence list and finds the objects its work applies to. OnStart
 * joins the list and keeps the list's geom as a handle; GetList looks the routine up from that
 * handle each time, so LeaveList copes with a list that is gone. Loading restores just the frame
 * here, and PostLoad runs OnStart again to rebuild the rest. The finders try the list's copies
 * first, then fall back on borrowed objects and substitutes for a name, or on the original object
 * for a reference.
 */
#include "engine/eventsbase/ccutsequenceevent.h"

#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ccutsequencelist.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

namespace {

// A null geom or a missing name never matches, so the searches can pass in dead keys and nameless
// geoms unchecked.
bool NameIs(ZGEOM* geom, const char* name) {
  return geom && geom->GetName() && name && StrCmpNoCase(geom->GetName(), name) == 0;
}

// The last key of the table whose geom has the name; null when none has.
ZGEOM* LastKeyNamed(REFTAB* table, const char* name) {
  if (!table) return nullptr;
  for (int i = table->GetCount() - 1; i >= 0; --i) {
    ZGEOM* geom = ZGEOM::GeomOf(u32(table->GetAt(i)));
    if (NameIs(geom, name)) return geom;
  }
  return nullptr;
}

// The copy of the source in the duplicate table; null when the source was not copied.
ZGEOM* CopyOf(REFTAB* duplicates, u32 source) {
  if (!duplicates || !source) return nullptr;
  for (int i = 0; i < duplicates->GetCount(); ++i) {
    const uword* record = duplicates->GetRecordAt(i);
    if (u32(record[CCutSequenceList::WordSource]) != source) continue;
    // A record whose copy no longer resolves is passed over, since a later record may hold another
    // copy of the same source.
    if (ZGEOM* copy = ZGEOM::GeomOf(u32(record[0]))) return copy;
  }
  return nullptr;
}

}  // namespace

// Null passes through, so a finder can hand over a failed search without testing it.
ZGEOM* CutSequenceActor(ZGEOM* geom) {
  if (!geom || !geom->IsGroup()) return geom;
  ZIKLNKOBJ* character = CCutSequenceList::FindIKObject(geom);
  return character ? character : geom;
}

CCutSequenceEvent::~CCutSequenceEvent() { LeaveList(); }

void CCutSequenceEvent::ReadRoutineProperties(ZGEOM*, DBREAD* reader) { ReadEventProperties(reader); }

void CCutSequenceEvent::ReadEventProperties(DBREAD* reader) { m_frame = reader->GetInt(); }

CCutSequenceList* CCutSequenceEvent::FindList() {
  ZGEOM* geom = GetAttachedGeom();
  return geom ? dynamic_cast<CCutSequenceList*>(geom->FindEvent("CutSequenceList")) : nullptr;
}

void CCutSequenceEvent::ReportNoList() {
  ZGEOM* geom = GetAttachedGeom();
  SysCom->SetSource(ZSRC)->Printf("WARNING:(CCutSequenceEvent::Init2): no CCutSequenceList found for %s",
                                  geom ? geom->GetShownName() : "NULL");
}

CCutSequenceList* CCutSequenceEvent::GetList() const {
  ZGEOM* geom = ZGEOM::GeomOf(m_listGeom);
  return geom ? dynamic_cast<CCutSequenceList*>(geom->FindEvent("CutSequenceList")) : nullptr;
}

void CCutSequenceEvent::OnStart() {
  CCutSequenceList* list = FindList();
  if (!list) {
    ReportNoList();
    MarkForRemoval();
    return;
  }
  if (m_frame >= 0) {
    // Leaving first keeps a second start, as after a load, from entering the event twice. The
    // handle is taken from the list's own geom because an overridden FindList may answer a list
    // elsewhere.
    LeaveList();
    list->AddEvent(this);
    m_listGeom = ZGEOM::RefOf(list->GetAttachedGeom());
  }
  m_substituteList = SceneRef("rCutSequenceObjects");
}

void CCutSequenceEvent::OnDeinit() { LeaveList(); }

// Runs from both OnDeinit and the destructor; zeroing the handle marks the event as joined to
// nothing.
void CCutSequenceEvent::LeaveList() {
  if (CCutSequenceList* list = GetList()) list->RemoveEvent(this);
  m_listGeom = 0;
}

void CCutSequenceEvent::PostLoad(int pass) {
  if (pass == 0) OnStart();
}

bool CCutSequenceEvent::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_frame);
  return true;
}

bool CCutSequenceEvent::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_frame);
  return true;
}

// Finding objects ----------------------------------------------------------------------------------

ZGEOM* CCutSequenceEvent::FindObjectByName(REFTAB* duplicates, REFTAB* borrowed, const char* name) {
  if (!name || !*name) return nullptr;
  ZGEOM* found = LastKeyNamed(duplicates, name);
  if (!found) found = LastKeyNamed(borrowed, name);
  if (!found) {
    if (auto* substitutes = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_substituteList))) {
      for (int i = substitutes->GetMemberCount() - 1; i >= 0 && !found; --i) {
        ZGEOM* entry = ZGEOM::GeomOf(substitutes->GetMember(i));
        if (NameIs(entry, name)) found = entry;
      }
    }
  }
  return CutSequenceActor(found);
}

ZGEOM* CCutSequenceEvent::FindObjectByRef(REFTAB* duplicates, u32 ref) {
  ZGEOM* found = CopyOf(duplicates, ref);
  if (!found) {
    ZGEOM* object = ZGEOM::GeomOf(ref);
    // SubstituteFor dereferences its argument, so a reference that resolves to nothing has to end
    // here.
    if (!object) return nullptr;
    // A child of a copied group lives on as the copy's first child.
    ZGEOM* parentCopy = CopyOf(duplicates, ZGEOM::RefOf(object->GetParent()));
    ZBaseGeom* child = parentCopy ? parentCopy->GetNode()->GetFirstChild() : nullptr;
    found = child && child->GetOwner() ? child->GetOwner() : object;
  }
  // Substitution comes after the copy is chosen, so an inactive copy can be replaced as well.
  return CutSequenceActor(SubstituteFor(found));
}

ZGEOM* CCutSequenceEvent::SubstituteFor(ZGEOM* object) {
  auto* substitutes = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_substituteList));
  if (!substitutes || !object->GetNode()->Has(ZBaseGeom::Inactive)) return object;
  // A linked object goes by the name of the group that holds it.
  ZGEOM* named = dynamic_cast<ZLNKOBJ*>(object) ? object->GetParent() : object;
  const char* name = named ? named->GetName() : nullptr;
  // Searched from the front, while FindObjectByName goes from the back: of two entries with the
  // same name this takes the first and that one the last.
  for (int i = 0; i < substitutes->GetMemberCount(); ++i) {
    ZGEOM* entry = ZGEOM::GeomOf(substitutes->GetMember(i));
    if (NameIs(entry, name)) return entry;
  }
  return object;
}

ZGEOM* CCutSequenceEvent::FindTarget(REFTAB* duplicates, REFTAB* borrowed, u32 ref, const std::string& name) {
  // A reference decides alone: when it resolves to nothing the name is not tried, even if one is
  // given.
  if (ref) return FindObjectByRef(duplicates, ref);
  if (!name.empty()) return FindObjectByName(duplicates, borrowed, name.c_str());
  return nullptr;
}
