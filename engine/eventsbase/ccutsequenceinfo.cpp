/*
 * Parses the setup data of a cut sequence and hands it out on request. Both routines read their
 * kept property section in a fixed order, so the reads must follow the order in which the values
 * were stored. A request carries a query record whose answer becomes a pointer into the routine
 * itself, not a copy: it is good only while that routine lives, and its values change when the
 * section is read again. The message ids are looked up during reading and are 0 before that, which
 * is why both message handlers turn message 0 away first.
 */
#include "engine/eventsbase/ccutsequenceinfo.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zstring.h"

// The class records keep the routines' scene names.
ZROUT_CLASSINFO(ZLIST_CutSequence, "CutSequence", "ZLIST", 1,
                EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE | EVENT_KEEPDATA);
extern "C" ZROUTCLASSINFO ZLIST_CutSequenceInfo_ClassInfo;
ZROUTCLASSINFO ZLIST_CutSequenceInfo_ClassInfo("ZLIST_CutSequenceInfo", sizeof(CCutSequenceInfo),
                                               "CutSequenceInfo", "ZLIST", 0,
                                               EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE | EVENT_KEEPDATA,
                                               &RoutineFactory<CCutSequenceInfo>);

namespace {

// Reads the kept property section again through the reading function.
template <class Read>
void ReadKeptSection(ZEventBase* routine, Read read) {
  // Without a kept block the reading function is not called, and the routine's fields stay as they
  // are.
  u32 size = 0;
  if (u8* kept = routine->GetDataBlock(&size)) {
    DBREAD reader(kept, kept + size);
    read(&reader);
  }
}

// A value of another type is stepped over and read as an empty text, so the properties behind it
// are still taken from their own places.
const char* TextOrEmpty(DBREAD* reader) {
  if (reader->PeekType() != DBLK_STRING) {
    reader->Skip();
    return "";
  }
  const char* text = reader->GetString();
  return text ? text : "";
}

}  // namespace

// ZLIST_CutSequence --------------------------------------------------------------------------------

void ZLIST_CutSequence::RegisterMessages() {
  m_msgRequestData = EngineMessageId("CutSequenceRequestData");
  m_msgPause = EngineMessageId("Pause");
  m_msgUnPause = EngineMessageId("UnPause");
}

void ZLIST_CutSequence::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  RegisterMessages();
  m_timing.startFrame = float(reader->GetFloat());
  m_timing.endFrame = float(reader->GetFloat());
  m_timing.restore = reader->GetBool() ? 1 : 0;
}

void ZLIST_CutSequence::ReadKept() {
  ReadKeptSection(this, [this](DBREAD* reader) { ReadRoutineProperties(GetAttachedGeom(), reader); });
}

void ZLIST_CutSequence::OnInit() { ReadKept(); }

void ZLIST_CutSequence::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  if (auto* timing = dynamic_cast<ZLIST_CutSequence*>(other)) {
    m_timing = timing->m_timing;
    // The copy may not have read a section of its own yet. With its ids still at 0 it would answer
    // no request.
    RegisterMessages();
  }
}

int ZLIST_CutSequence::OnMessage(u16 message, uword data) {
  if (message == 0) return 0;
  if (message == m_msgRequestData) {
    if (auto* query = ZMsgRecord<CutSequenceTimingQuery>::From(data)) query->answer = &m_timing;
  } else if (message == m_msgPause || message == m_msgUnPause) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZLIST_CutSequence does not pause (%s)",
                                    GetAttachedGeom()->GetShownName());
  }
  return 0;
}

bool ZLIST_CutSequence::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  ReadKept();
  return true;
}

// CCutSequenceInfo ---------------------------------------------------------------------------------

void CCutSequenceInfo::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_msgRequestInfo = EngineMessageId("CutSequenceRequestInfo");
  // Starting from a default record also drops the pointers into m_name and m_animation before
  // those strings are assigned anew.
  m_record = CutSequenceInfoRecord{};
  m_name = TextOrEmpty(reader);
  m_record.position = u32(reader->GetInt());
  m_animation = TextOrEmpty(reader);
  m_record.animStart = float(reader->GetFloat());
  m_record.animEnd = float(reader->GetFloat());
  m_record.item = u32(reader->GetInt());
  m_record.kill = reader->GetBool() ? 1 : 0;
  m_record.keepPosition = reader->GetBool() ? 1 : 0;
  m_record.hideHandItems = reader->GetBool() ? 1 : 0;
  Derive();
}

// Has to run after each change to the strings, because assigning a std::string may move its text
// and leave the old c_str() dangling. hasRange is set for 10 to 40 and also for 40 to 10, but not
// for 10 to 10.
void CCutSequenceInfo::Derive() {
  m_record.name = m_name.c_str();
  m_record.animation = m_animation.c_str();
  // The reference is resolved at this moment: one that finds no geom yet counts as no position
  // until the section is read again.
  m_record.hasPosition = ZGEOM::GeomOf(m_record.position) ? 1 : 0;
  m_record.hasRange = m_record.animEnd - m_record.animStart != 0.0f ? 1 : 0;
  m_record.hasAnimation = m_animation.empty() ? 0 : 1;
}

void CCutSequenceInfo::ReadKept() {
  ReadKeptSection(this, [this](DBREAD* reader) { ReadRoutineProperties(GetAttachedGeom(), reader); });
}

void CCutSequenceInfo::OnInit() {
  ReadKept();
  if (!m_name.empty()) return;
  ZGEOM* owner = GetAttachedGeom();
  SysCom->SetSource(ZSRC)->Printf("WARNING(CCutSequenceInfo::Init) No name associated with info for %s",
                                  owner->GetShownName());
  ZBaseGeom* node = owner->GetNode();
  node->Delete();
  node->Release();
}

void CCutSequenceInfo::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* info = dynamic_cast<CCutSequenceInfo*>(other);
  if (!info) return;
  m_msgRequestInfo = info->m_msgRequestInfo;
  m_record = info->m_record;
  m_name = info->m_name;
  m_animation = info->m_animation;
  // The record copied above still points into the other info's strings. This turns it to the
  // copies held here.
  Derive();
}

int CCutSequenceInfo::OnMessage(u16 message, uword data) {
  if (message == 0 || message != m_msgRequestInfo) return 0;
  auto* query = ZMsgRecord<CutSequenceInfoQuery>::From(data);
  // On a null or different name the query is left untouched, so an answer given by another info is
  // not overwritten.
  if (query && query->name && StrCmpNoCase(query->name, m_name.c_str()) == 0) query->answer = &m_record;
  return 0;
}

bool CCutSequenceInfo::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  ReadKept();
  return true;
}
