/*
 * Hands path requests out in the order they came in, from slots allocated once for the queue's
 * lifetime. Push writes at the tail and Pop advances the head, both wrapping at the capacity;
 * equal indices mean empty, which is why one slot stays vacant. First and Next share a cursor kept
 * in the queue, so only one walk can be under way at a time. Save and Load must keep the same
 * field order.
 */
#include "engine/pathfinder/cpathrequestqueue.h"

#include <cstring>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/zmalloc.h"

CPathRequestQueue::CPathRequestQueue()
    : m_requests(static_cast<PathRequest*>(EngineAlloc(sizeof(PathRequest) * Capacity))) {
  // Save writes unused slots too, so they need defined contents from the start.
  memset(m_requests, 0, sizeof(PathRequest) * Capacity);
}

CPathRequestQueue::~CPathRequestQueue() { EngineFree(m_requests); }

bool CPathRequestQueue::Push(const PathRequest& request) {
  if (IsFull()) return false;
  m_requests[m_tail] = request;
  // Wraps at the end: a tail of 49 becomes (49 + 1) % 50 = 0.
  m_tail = (m_tail + 1) % m_capacity;
  return true;
}

bool CPathRequestQueue::Peek(PathRequest* request) const {
  if (IsEmpty()) return false;
  *request = m_requests[m_head];
  return true;
}

bool CPathRequestQueue::Pop(PathRequest* request) {
  if (!Peek(request)) return false;
  // The popped slot keeps its contents until a later Push overwrites it.
  m_head = (m_head + 1) % m_capacity;
  return true;
}

PathRequest* CPathRequestQueue::First() {
  m_cursor = m_head;
  return Next();
}

PathRequest* CPathRequestQueue::Next() {
  // The tail is read afresh on each call, so a request pushed during a walk is still reached.
  if (m_cursor == m_tail) return nullptr;
  PathRequest* request = &m_requests[m_cursor];
  m_cursor = (m_cursor + 1) % m_capacity;
  return request;
}

void CPathRequestQueue::Save(ZSaveGame* writer) const {
  writer->Write(m_capacity)->Write(m_head)->Write(m_tail);
  // Writing all slots, pending or not, keeps the indices valid as saved and the record the same
  // length.
  for (s32 i = 0; i < m_capacity; ++i) {
    const PathRequest& r = m_requests[i];
    writer->Write(r.number)->Write(r.requester)->Write(r.start)->Write(r.goal);
    for (s32 word : r.reserved) writer->Write(word);
    writer->Write(r.maxCost)
        ->Write(r.noStartPoint)
        ->Write(r.noGoalPoint)
        ->Write(r.padding[0])
        ->Write(r.padding[1]);
  }
}

bool CPathRequestQueue::Load(ZLoadGame* reader) {
  s32 capacity = 0, head = 0, tail = 0;
  reader->Read(&capacity);
  reader->Read(&head);
  reader->Read(&tail);
  // The slots are a fixed array: another capacity, or a head or tail outside it, is a damaged save.
  if (capacity != Capacity || head < 0 || head >= capacity || tail < 0 || tail >= capacity) {
    m_head = m_tail = 0;
    return false;
  }
  for (s32 i = 0; i < m_capacity; ++i) {
    PathRequest& r = m_requests[i];
    reader->Read(&r.number);
    reader->Read(&r.requester);
    reader->Read(&r.start);
    reader->Read(&r.goal);
    for (s32& word : r.reserved) reader->Read(&word);
    reader->Read(&r.maxCost);
    reader->Read(&r.noStartPoint);
    reader->Read(&r.noGoalPoint);
    reader->Read(&r.padding[0]);
    reader->Read(&r.padding[1]);
    // They held run-time state of the old session.
    r.reserved[0] = r.reserved[1] = r.reserved[2] = 0;
  }
  // The indices are set only after the slots are filled. The cursor is not saved, as First sets
  // it.
  m_head = head;
  m_tail = tail;
  return true;
}
